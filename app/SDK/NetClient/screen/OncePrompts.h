#pragma once
#include <memory>
#include <string>

namespace platform {
class View;
}
class QRBPopTipView;

// Hints shown once per device: each key's user-default flag is "1" (or
// absent) until the user has seen the hint and "0" afterwards, for every
// account on the device. Main thread only.

// Shows the pop-tip hint of a known key at its place by the anchor view
// (some keys need none) unless it was seen; an unknown key, an empty text or
// key show nothing. Returns the bubble shown.
std::shared_ptr<QRBPopTipView> showOnceTip(const std::string& text, const std::string& key,
    const std::shared_ptr<platform::View>& anchor);

// Views a screen hangs on an anchor for the hints that need a second view:
// "cellButton" (the button a hint points at inside the anchor) and
// "showmemberview" (the anchor of the hint that follows). Held weakly.
void setOnceTipAttachedView(const platform::View& anchor, const std::string& name,
    const std::shared_ptr<platform::View>& view);
std::shared_ptr<platform::View> onceTipAttachedView(const platform::View& anchor, const std::string& name);
void removeOnceTipAttachedViews(const platform::View& anchor);

constexpr const char* kShowTaskPopTipFeature = "showTaskPopTipFeature";
