#pragma once
#include "platform/foundation/Json.h"
#include "platform/ui/ViewController.h"
#include "shell/NavigatorTabBarDelegate.h"

#include <array>
#include <memory>
#include <optional>
#include <string>

class NavigatorTabBar;
class OAAppDelegate;

// The root screen of the signed-in interface: four tab screens (workbench,
// conversations, shared posts, contacts), each made on first need and shown
// one at a time above the tab bar. The frame is itself the screen the
// navigation controller shows, so it copies the shown tab's bar items into
// its own navigation item. Badges and new-feature dots of the tabs are kept
// in the key/value table and announced with "tabBadge_change". Main thread.
class NavigatorController : public platform::ViewController, public NavigatorTabBarDelegate {
public:
    // The tabs by index; kWorkMenuTab is the work menu, never a shown tab.
    enum Tab : int { kWorkbenchTab = 0, kChatTab = 1, kWorkPostTab = 2, kContactTab = 3, kWorkMenuTab = 4 };
    static constexpr int kTabCount = 4;

    // The screens of the tabs, by class name: each is made with no argument
    // (a factory of std::monostate in the screen registry); a placeholder
    // stands in until the subsystem registers one.
    static constexpr std::array<const char*, kTabCount> kTabScreens = { "QZWorkConsoleViewController",
        "QZThreadViewController", "QZWorkPostViewController", "QZContactBookViewController" };
    static constexpr std::array<const char*, kTabCount> kTabTitles = { "工作台", "企信", "分享", "通讯录" };
    // The usage code recorded for a tap on each tab.
    static constexpr std::array<const char*, kTabCount> kTabUsageCodes = { "M10479", "M10480", "M10490", "M10502" };

    static constexpr const char* kTabBadgeChangeNotification = "tabBadge_change";
    // printf-style with the tab index.
    static constexpr const char* kTabBadgeKeyFormat = "kNOtificationTabBadgeChange_%d";

    // Makes the bar, loads the view and selects tab 0.
    static std::shared_ptr<NavigatorController> create();
    NavigatorController();
    ~NavigatorController() override;

    // --- Tabs ---
    // 4 shows the work menu and changes nothing else; any other index
    // outside 0 to 4 selects tab 1.
    void setSelectedTab(int index);
    int selectedTabIndex() const { return selectedTab_; }
    int selectedTab() const { return selectedTab_; }
    int previousTab() const { return previousTab_; }
    // The tab's screen, made first when `createIfNeeded`; none for an index
    // outside 0 to 3.
    std::shared_ptr<platform::ViewController> viewControllerForTab(int index, bool createIfNeeded = true);
    // The shown tab's screen, never made here.
    std::shared_ptr<platform::ViewController> currentViewController();
    std::shared_ptr<platform::ViewController> meController() const { return screens_[kWorkbenchTab]; }
    std::shared_ptr<platform::ViewController> chatController() const { return screens_[kChatTab]; }
    std::shared_ptr<platform::ViewController> workController() const { return screens_[kWorkPostTab]; }
    std::shared_ptr<platform::ViewController> contactController() const { return screens_[kContactTab]; }
    bool popToRootIfNeededAtTabIndex(int /*index*/) const { return true; }

    // Copies the shown tab screen's bar items and title into the frame's own
    // navigation item and applies the application's status-bar style.
    void updateNaviBar();

    // --- Badges and new-feature dots ---
    // The dictionary is also the notification's user info; the frame is its
    // object.
    // Shows the badge (a non-empty text other than "0" also removes the
    // tab's dot), stores {"index", "badge"} under the tab's key and posts
    // "tabBadge_change"; the last two for any index.
    void setTabBadge(int index, const std::string& badge);
    // Held back while the tab's stored badge is a count (not "" or "0");
    // otherwise shows or hides the dot, stores {"index", "feature"} and posts.
    void setTabFeature(int index, bool feature);
    // The badge text the bar's item shows; none for an index outside it.
    std::optional<std::string> badgeForTab(int index) const;
    // The stored record of a tab, if any.
    static std::optional<Json> storedTabRecord(int index);
    static std::string tabBadgeKey(int index);

    std::shared_ptr<NavigatorTabBar> tabBar() const { return tabBar_; }
    // The delegate asked to show the work menu for index 4.
    void setAppDelegate(const std::weak_ptr<OAAppDelegate>& delegate) { appDelegate_ = delegate; }

    // --- Screen ---
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    // --- NavigatorTabBarDelegate ---
    void tabBarDidSelectTab(NavigatorTabBar& tabBar, int index) override;

private:
    std::shared_ptr<NavigatorTabBar> tabBar_;
    std::array<std::shared_ptr<platform::ViewController>, kTabCount> screens_;
    int selectedTab_ = -1;
    int previousTab_ = -1;
    std::weak_ptr<OAAppDelegate> appDelegate_;
};
