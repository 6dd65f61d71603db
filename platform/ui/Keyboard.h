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
};

} // namespace platform
