#pragma once
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Geometry.h"

namespace platform {

// The on-screen keyboard's notifications, posted by the window when a text
// input becomes or stops being the first responder.
constexpr const char* kKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
constexpr const char* kKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
constexpr const char* kKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
constexpr const char* kKeyboardDidHideNotification = "UIKeyboardDidHideNotification";
constexpr const char* kKeyboardWillChangeFrameNotification = "UIKeyboardWillChangeFrameNotification";
// userInfo keys: frames as {"x","y","width","height"} in screen points.
constexpr const char* kKeyboardFrameBeginUserInfoKey = "UIKeyboardFrameBeginUserInfoKey";
constexpr const char* kKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
constexpr const char* kKeyboardAnimationDurationUserInfoKey = "UIKeyboardAnimationDurationUserInfoKey";
constexpr const char* kKeyboardAnimationCurveUserInfoKey = "UIKeyboardAnimationCurveUserInfoKey";

class Keyboard {
public:
    static constexpr double kHeight = 258;
    static constexpr double kAnimationDuration = 0.25;

    // Readers for the observers; a missing or malformed value gives an
    // empty rectangle or 0.
    static Rect endFrame(const Notification& notification);
    static Rect beginFrame(const Notification& notification);
    static double animationDuration(const Notification& notification);
    static Json frameJson(const Rect& rect);

    // The height of the system's own keyboard: the phone's (kHeight) at
    // first. In the desktop window the user types on the computer's
    // keyboard, which covers nothing, so that window sets it to 0 while it
    // is open. An input view of the app keeps its own height either way.
    static double systemKeyboardHeight();
    static void setSystemKeyboardHeight(double height);
};

} // namespace platform
