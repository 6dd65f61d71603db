#pragma once
#include <functional>
#include <memory>

namespace platform {
class Image;
class MediaPickerDelegate;
class ViewController;
}

// The user's own avatar, as the profile screens change it: a photo picked
// and cropped square, scaled for upload, uploaded as a file and named as the
// profile's "avatar"; the stored user then shows the new thumbnail. Main
// thread.
namespace avatarupload {

// How long the picker waits to open over a screen that is not the window's
// own root view (a menu may still be closing).
constexpr double kPickerDelay = 0.25;
constexpr double kMessageSeconds = 2;

// The picker, cropping square, with the delegate; presented by the screen
// when its view sits right in the window, else shortly after on the top-most
// screen.
void showSquarePicker(platform::ViewController& screen, const std::shared_ptr<platform::MediaPickerDelegate>& delegate,
                      bool showsCancelButton);

// Uploads the picked picture (scaled first) and makes it the avatar. A
// refusal on either step is shown in the message box; `done` hears whether
// the avatar was saved (the current user carries the new thumbnail then).
// Nothing is uploaded when the screen is gone once the picture is scaled.
void uploadAvatar(const std::shared_ptr<platform::Image>& picked, std::weak_ptr<const void> screen,
                  std::function<void(bool saved)> done);

} // namespace avatarupload
