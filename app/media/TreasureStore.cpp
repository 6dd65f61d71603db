/*
 * Adds pictures and work objects to the user's favourites by posting a JSON body to "favorites".
 * Each method checks its input first and reports a refusal through the same kind of handler that
 * later gets the server's answer, so callers have one place to learn the outcome. The default
 * handler, set in the constructor, shows that outcome on screen.
 */
#include "media/TreasureStore.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Window.h"
#include "platform/foundation/RunLoop.h"

TreasureStore& TreasureStore::currentStore()
{
    // Built on the first call and kept until the program ends; C++ makes this initialisation
    // happen once even with several threads.
    static TreasureStore store;
    return store;
}

TreasureStore::TreasureStore()
{
    defaultComposeDoneBlock = [](const Json&, const std::optional<std::string>& message,
                                 const std::optional<std::string>&) {
        // The presence of a message alone marks a failure here; the other two arguments are
        // ignored.
        if (message) {
            AlertBox::showMessage(*message, 1);
            return;
        }
        auto window = platform::Window::keyWindow();
        if (!window)
            return;
        auto hud = platform::ProgressHUD::showHUDAddedTo(window, true);
        hud->setLabelText(kDoneText);
        // The timer holds only a weak pointer, so a display that has gone away within the second
        // is skipped.
        std::weak_ptr<platform::ProgressHUD> weak = hud;
        platform::RunLoop::main().schedule(1, [weak] {
            if (auto shown = weak.lock())
                shown->hide(true);
        });
    };
}

void TreasureStore::treasureImageByCurrentUserWithUrl(const std::string& url)
{
    treasureImageByCurrentUserWithUrl(url, defaultComposeDoneBlock);
}

void TreasureStore::treasureImageByCurrentUserWithUrl(const std::string& url, ApiCompletion handler)
{
    // An empty id stands for nobody signed in, so the single check below covers both cases.
    const std::string creator = QZUser::isLogin() ? QZUser::currentUser().userId() : std::string();
    if (url.empty() || creator.empty()) {
        if (handler)
            handler(nullptr, std::string(kFailedText), std::nullopt);
        return;
    }
    const Json body { { "favoriteObjectType", kImageObjectType },
                      { "objectCreatedById", creator },
                      { "msgObject", { { "url", url } } } };
    apiRequest("favorites", ApiRequestMethod::POST, body, std::move(handler));
}

void TreasureStore::treasureWorkItemWithItemId(const std::string& itemId, const std::string& creatorId,
                                               const std::string& type, const Json& payload)
{
    if (itemId.empty() || type.empty()) {
        if (defaultComposeDoneBlock)
            defaultComposeDoneBlock(nullptr, std::string(kFailedText), std::nullopt);
        return;
    }
    // The author id is sent as given, even when empty, unlike the id and the kind. A payload that
    // is not an object is replaced by {}.
    const Json body { { "favoriteObjectType", type }, { "favoriteObjectId", itemId },
                      { "objectCreatedById", creatorId },
                      { "msgObject", payload.is_object() ? payload : Json::object() } };
    apiRequest("favorites", ApiRequestMethod::POST, body, defaultComposeDoneBlock);
}
