/*
 * Opens a square-cropping picker, and carries a chosen picture through three asynchronous steps:
 * scaling, file upload and the profile update. Each step starts only from the callback of the one
 * before, and the caller's done travels along by move until a failure or the final save calls it.
 * The local user is touched only after the server has accepted the new avatar.
 */
#include "account/AvatarUpload.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/MediaPicker.h"
#include "platform/ui/Window.h"

namespace avatarupload {

void showSquarePicker(platform::ViewController& screen, const std::shared_ptr<platform::MediaPickerDelegate>& delegate,
                      bool showsCancelButton)
{
    auto picker = std::make_shared<platform::MediaPicker>();
    picker->setSquareCrop(true);
    picker->setShowsCancelButton(showsCancelButton);
    picker->setDelegate(delegate);
    // The window is null for a view that is not in one, and a view nested deeper has another
    // parent; both cases take the delayed path.
    platform::Window* window = screen.view()->window();
    auto parent = screen.view()->superview();
    if (window && parent.get() == static_cast<platform::View*>(window)) {
        screen.presentViewController(picker, true);
        return;
    }
    platform::RunLoop::main().schedule(kPickerDelay, [picker] { presentOnTop(picker); });
}

namespace {

void saveUploaded(const Json& uploaded, std::function<void(bool)> done)
{
    // Kept from the upload reply because the profile reply's data is ignored: the server gets the
    // file's id, the local user its URL.
    const std::string imageUrl = jsonStringAtPath(uploaded, "imageUrl");
    apiRequest("profile", ApiRequestMethod::PUT, Json { { "avatar", jsonStringAtPath(uploaded, "id") } },
        [imageUrl, done = std::move(done)](const Json&, const std::optional<std::string>& message,
                                           const std::optional<std::string>&) {
            if (message) {
                AlertBox::showMessage(*message, kMessageSeconds);
                done(false);
                return;
            }
            auto& user = QZUser::currentUser();
            user.setThumbnail(imageUrl);
            user.save();
            done(true);
        });
}

} // namespace

void uploadAvatar(const std::shared_ptr<platform::Image>& picked, std::weak_ptr<const void> screen,
                  std::function<void(bool saved)> done)
{
    if (!done)
        done = [](bool) { };
    scaleImageForUploadAsync(picked, [screen = std::move(screen), done = std::move(done)](
                                         std::shared_ptr<platform::Image> scaled) mutable {
        // A vanished screen still gets done(false), so a caller can take down its loading
        // indicator.
        if (screen.expired()) {
            done(false);
            return;
        }
        uploadJpegImage(scaled, [done = std::move(done)](const Json& uploaded, const std::optional<std::string>& message,
                                                         const std::optional<std::string>&) mutable {
            // A reply without data counts as a failure even with no message, and then the offline
            // text is shown.
            if (message || isAbsent(uploaded)) {
                AlertBox::showMessage(message.value_or(AlertBox::kOfflineText), kMessageSeconds);
                done(false);
                return;
            }
            saveUploaded(uploaded, std::move(done));
        });
    });
}

} // namespace avatarupload
