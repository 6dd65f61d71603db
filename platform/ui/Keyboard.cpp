/*
 * Reads keyboard frames and the animation duration out of a notification's userInfo, writes frames
 * in the same form, and holds the system keyboard's height for the whole process in an atomic.
 */
#include "platform/ui/Keyboard.h"

#include <atomic>
#include <cmath>

namespace platform {

namespace {

std::atomic<double> gSystemKeyboardHeight { Keyboard::kHeight };

Rect readRect(const Json& info, const char* key)
{
    if (!info.is_object() || !info.contains(key))
        return {};
    const Json& r = info[key];
    // Each number is checked by itself, so {"x": 5, "width": "a"} gives x 5 and zeros for the rest
    // instead of throwing.
    auto num = [&](const char* k) { return r.is_object() && r.contains(k) && r[k].is_number() ? r[k].get<double>() : 0.0; };
    return Rect(num("x"), num("y"), num("width"), num("height"));
}

} // namespace

Rect Keyboard::endFrame(const Notification& n) { return readRect(n.userInfo, kKeyboardFrameEndUserInfoKey); }
Rect Keyboard::beginFrame(const Notification& n) { return readRect(n.userInfo, kKeyboardFrameBeginUserInfoKey); }

double Keyboard::animationDuration(const Notification& n)
{
    const Json& info = n.userInfo;
    if (info.is_object() && info.contains(kKeyboardAnimationDurationUserInfoKey)
        && info[kKeyboardAnimationDurationUserInfoKey].is_number())
        return info[kKeyboardAnimationDurationUserInfoKey].get<double>();
    return 0;
}

Json Keyboard::frameJson(const Rect& r)
{
    // These keys must stay the ones readRect looks up.
    return Json { { "x", r.x() }, { "y", r.y() }, { "width", r.width() }, { "height", r.height() } };
}

double Keyboard::systemKeyboardHeight() { return gSystemKeyboardHeight.load(); }

void Keyboard::setSystemKeyboardHeight(double height)
{
    // NaN, infinite and negative heights are stored as 0, so readers never meet them.
    gSystemKeyboardHeight.store(std::isfinite(height) && height > 0 ? height : 0);
}

} // namespace platform
