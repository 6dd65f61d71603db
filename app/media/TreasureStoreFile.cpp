/*
 * Adds a file to the signed-in user's favourites, with the same steps as for a picture: check,
 * refuse through the handler, or post to "favorites".
 */
#include "media/TreasureStore.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "files/WorkFile.h"

void TreasureStore::treasureFileByCurrentUser(const WorkFile& file)
{
    treasureFileByCurrentUser(file, defaultComposeDoneBlock);
}

void TreasureStore::treasureFileByCurrentUser(const WorkFile& file, ApiCompletion handler)
{
    const std::string creator = QZUser::isLogin() ? QZUser::currentUser().userId() : std::string();
    // Only the file id and the user are required; an empty name or address is still sent.
    if (file.fileId().empty() || creator.empty()) {
        if (handler)
            handler(nullptr, std::string(kFailedText), std::nullopt);
        return;
    }
    // The length travels as text, so 2048 bytes go out as "2048".
    const Json body { { "favoriteObjectType", kFileObjectType },
                      { "objectCreatedById", creator },
                      { "msgObject", { { "id", file.fileId() }, { "name", file.name() },
                                       { "length", std::to_string(file.length()) }, { "url", file.urlStr() } } } };
    apiRequest("favorites", ApiRequestMethod::POST, body, std::move(handler));
}
