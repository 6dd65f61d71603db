#pragma once
#include <functional>
#include <memory>
#include <string>

namespace platform {
class Image;
class View;
}
class QZCustomAlertView;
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

// Shows the card of a key: the version notices ("newVersionNotify",
// "newEnterpriseVersionNotify", "newMustUpgradeVersionNotify") every time,
// the new-feature cards ("show…FeatureCard") until seen. The button of a
// feature card marks it seen (some then point at the tip anchor); the button
// of a version notice opens the new version: the release notes' address for
// "newVersionNotify" (only a web address), the download address otherwise.
// The must-upgrade notice cannot be closed. Returns the card shown.
std::shared_ptr<QZCustomAlertView> showFeatureCard(const std::string& title, const std::string& key,
    const std::shared_ptr<platform::Image>& picture, const std::string& text, const std::string& buttonTitle,
    const std::shared_ptr<platform::View>& tipAnchor, const std::string& releaseNotesUrl = {});

// The version check above this layer learns here that its notice closed.
void setVersionNoticeClosedHandler(std::function<void()> handler);

constexpr const char* kShowAdminInviteFeature = "ShowAdminInviteFeature";
constexpr const char* kShowTaskPopTipFeature = "showTaskPopTipFeature";
