/*
 * Shows one tab's screen at a time beneath a shared tab bar. A tap reaches tabBarDidSelectTab(),
 * which calls setSelectedTab(); that swaps the views, and updateNaviBar() then copies the new
 * screen's bar content to this frame. Screens are made on first use by viewControllerForTab() and
 * kept in screens_. Badge counts and new-feature dots go to the bar, into the value cache as one
 * JSON record for each tab, and out as a notification.
 */
#include "shell/NavigatorController.h"

#include "OAAppDelegate.h"
#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/StoredValues.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "baseViewController/QZViewController.h"
#include "platform/foundation/JsonParse.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/View.h"
#include "shell/NavigatorTabBar.h"
#include "shell/QZPlaceholderViewController.h"
#include "shell/TestVC.h"

#include <nlohmann/json.hpp>

#include <variant>

std::shared_ptr<NavigatorController> NavigatorController::create()
{
    auto frame = std::make_shared<NavigatorController>();
    // The bar and its delegate come before the first view() call, because viewDidLoad() runs in it
    // and returns early without a bar.
    frame->tabBar_ = NavigatorTabBar::create();
    frame->tabBar_->setBackgroundColor(platform::Color::clear());
    frame->tabBar_->setAutoresizingMask(platform::Autoresizing::FlexibleTopMargin);
    frame->tabBar_->setDelegate(std::static_pointer_cast<NavigatorTabBarDelegate>(frame));
    // Loading the view selects the first tab; its screen lands below the bar.
    frame->view()->addSubview(frame->tabBar_);
    return frame;
}

NavigatorController::NavigatorController() = default;

NavigatorController::~NavigatorController() = default;

void NavigatorController::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    view()->setAutoresizingMask(view()->autoresizingMask() | platform::Autoresizing::FlexibleHeight);
    if (!tabBar_)
        return;
    const platform::Rect bar = tabBar_->frame();
    tabBar_->setFrame(platform::Rect(bar.origin.x, view()->bounds().size.height - bar.size.height, bar.size.width, bar.size.height));
    tabBar_->setSelectedTabIndex(kWorkbenchTab);
}

std::shared_ptr<platform::ViewController> NavigatorController::viewControllerForTab(int index, bool createIfNeeded)
{
    if (index < 0 || index >= kTabCount)
        return nullptr;
    // A reference into screens_, so the assignment below keeps the screen and later calls return
    // the same one with its state. With createIfNeeded false, a tab not yet made gives null.
    auto& screen = screens_[static_cast<std::size_t>(index)];
    if (!screen && createIfNeeded) {
        screen = QZPlaceholderViewController::screenOrPlaceholder(
            kTabScreens[static_cast<std::size_t>(index)], std::monostate {}, kTabTitles[static_cast<std::size_t>(index)]);
        if (index == kContactTab)
            screen->setTitle(kTabTitles[kContactTab]);
        // Until the workbench lands, its stand-in opens the Me page as the workbench would.
        if (index == kWorkbenchTab && std::dynamic_pointer_cast<QZPlaceholderViewController>(screen))
            screen->navigationItem().setRightBarButtonItem(std::make_shared<platform::BarButtonItem>("我", platform::BarButtonItemStyle::Plain,
                [](platform::BarButtonItem&) { presentOnTopAnimated(wrapInNavigationController(QZPlaceholderViewController::screenOrPlaceholder("QZMeViewController", std::monostate {}, "我")), true); }));
        // Its list of apps so far: the net disk's browser at the disk's root,
        // the punch clock, the calendar and field work, as its app grid would
        // open them.
        if (index == kWorkbenchTab && std::dynamic_pointer_cast<QZPlaceholderViewController>(screen))
            screen->navigationItem().setLeftBarButtonItems({
                std::make_shared<platform::BarButtonItem>("网盘", platform::BarButtonItemStyle::Plain,
                    [](platform::BarButtonItem&) { openViewController(QZPlaceholderViewController::screenOrPlaceholder(TestVC::kNetDiskRootVC, TestVC::NetDiskRootRequest {}, "网盘")); }),
                std::make_shared<platform::BarButtonItem>("考勤", platform::BarButtonItemStyle::Plain,
                    [](platform::BarButtonItem&) { openViewController(QZPlaceholderViewController::screenOrPlaceholder("QRBKaoqinViewController", std::monostate {}, "考勤")); }),
                std::make_shared<platform::BarButtonItem>("日程", platform::BarButtonItemStyle::Plain,
                    [](platform::BarButtonItem&) { openViewController(QZPlaceholderViewController::screenOrPlaceholder("OACalendarViewController", std::monostate {}, "日程")); }),
                std::make_shared<platform::BarButtonItem>("外勤", platform::BarButtonItemStyle::Plain,
                    [](platform::BarButtonItem&) { openViewController(QZPlaceholderViewController::screenOrPlaceholder("QZMyAttendanceViewController", std::monostate {}, "外勤")); }),
            });
        // The approvals card opens the pending list on "待我审批"; on the
        // right, beside "我", so the bar's middle stays free.
        if (index == kWorkbenchTab && std::dynamic_pointer_cast<QZPlaceholderViewController>(screen))
            screen->navigationItem().setRightBarButtonItems({ screen->navigationItem().rightBarButtonItem(),
                std::make_shared<platform::BarButtonItem>("审批", platform::BarButtonItemStyle::Plain,
                    [](platform::BarButtonItem&) { openViewController(QZPlaceholderViewController::screenOrPlaceholder("QZMyAllReviewViewController", true, "审批")); }) });
    }
    return screen;
}

std::shared_ptr<platform::ViewController> NavigatorController::currentViewController()
{
    return viewControllerForTab(selectedTab_, false);
}

void NavigatorController::setSelectedTab(int index)
{
    // This index stands for a menu, not a screen: selectedTab_ stays as it is and the present tab
    // remains in place.
    if (index == kWorkMenuTab) {
        if (auto delegate = appDelegate_.lock())
            delegate->showWorkMenu();
        return;
    }
    // As unsigned, a negative index turns into a huge one, so one comparison catches both ends: -1
    // and an index above kWorkMenuTab both land on the chat tab.
    if (static_cast<unsigned>(index) > static_cast<unsigned>(kWorkMenuTab))
        index = kChatTab;
    if (tabBar_ && tabBar_->selectedTabIndex() != index)
        tabBar_->updateSelectedTabIndex(index);

    // Tab screens get appearance calls from here only while this frame is on screen or coming on,
    // so they are not told they appeared inside a hidden frame.
    const bool onScreen = appearance() == Appearance::Appeared || appearance() == Appearance::Appearing;
    // The old screen is looked up before selectedTab_ changes, and is not created just to be
    // removed. Only its view leaves the hierarchy: the screen stays a child and in screens_, so
    // its state is there on return.
    if (index != selectedTab_) {
        auto old = viewControllerForTab(selectedTab_, false);
        if (old && old->isViewLoaded()) {
            if (onScreen)
                old->beginAppearanceTransition(false, true);
            old->view()->removeFromSuperview();
            if (onScreen)
                old->endAppearanceTransition();
        }
        previousTab_ = selectedTab_;
        selectedTab_ = index;
    }

    // Runs for an unchanged index as well, so a first selection that equals the starting
    // selectedTab_ still gets its screen made and shown.
    auto screen = viewControllerForTab(selectedTab_, true);
    if (!screen)
        return;
    if (screen->parentViewController().get() != this)
        addChildViewController(screen);
    auto screenView = screen->view();
    // Read before the view is put in again; otherwise selecting the tab already showing would send
    // it a second appearance.
    const bool wasShown = screenView->superviewPtr() == view().get();
    screenView->setFrame(view()->bounds());
    screenView->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    // During the first load the bar is not in the view yet, so the screen is simply added and
    // create() then lays the bar on top. Later the screen has to go in below the bar or it would
    // cover it.
    if (tabBar_ && tabBar_->superviewPtr() == view().get())
        view()->insertSubviewBelow(screenView, tabBar_.get());
    else
        view()->addSubview(screenView);
    if (onScreen && !wasShown) {
        screen->beginAppearanceTransition(true, false);
        screen->endAppearanceTransition();
    }
    updateNaviBar();
}

void NavigatorController::tabBarDidSelectTab(NavigatorTabBar&, int index)
{
    // Taken before setSelectedTab() changes it, to tell a second tap from a switch. A second tap
    // may pop the tab's navigation stack to its root; a switch calls tapOnMe() on the screen, or
    // on the root of its stack.
    const int previous = selectedTab_;
    setSelectedTab(index);
    auto screen = currentViewController();
    if (previous == index) {
        auto nav = std::dynamic_pointer_cast<platform::NavigationController>(screen);
        if (nav && popToRootIfNeededAtTabIndex(index))
            nav->popToRootViewController(true);
    } else if (auto qz = std::dynamic_pointer_cast<QZViewController>(screen)) {
        qz->tapOnMe();
    } else if (auto nav = std::dynamic_pointer_cast<platform::NavigationController>(screen)) {
        if (!nav->viewControllers().empty()) {
            if (auto first = std::dynamic_pointer_cast<QZViewController>(nav->viewControllers().front()))
                first->tapOnMe();
        }
    }
    if (index >= 0 && index < kTabCount)
        trackEvent(kTabUsageCodes[static_cast<std::size_t>(index)]);
}

// Copies the tab screen's buttons, title view and title into this frame's own navigation item. It
// is a copy of the moment: a screen that changes them later needs another call.
void NavigatorController::updateNaviBar()
{
    if (auto screen = currentViewController()) {
        auto& from = screen->navigationItem();
        auto& to = navigationItem();
        to.setLeftBarButtonItems(from.leftBarButtonItems());
        to.setRightBarButtonItems(from.rightBarButtonItems());
        to.setTitleView(from.titleView());
        to.setBackBarButtonItem(from.backBarButtonItem());
        setTitle(screen->title());
        to.setTitle(screen->title());
    }
    applyStatusBarStyle();
}

// Both setTabBadge() and setTabFeature() store under this key, so the later one replaces the
// other's record. The spelling is part of the stored key; changing it would lose sight of records
// already saved.
std::string NavigatorController::tabBadgeKey(int index)
{
    return std::string("kNOtificationTabBadgeChange_") + std::to_string(index);
}

std::optional<Json> NavigatorController::storedTabRecord(int index)
{
    auto text = cachedValue(tabBadgeKey(index));
    if (!text || text->empty())
        return std::nullopt;
    Json parsed = platform::parseJson(*text);
    if (!parsed.is_object())
        return std::nullopt;
    return parsed;
}

// Stored and announced even without a bar. An empty badge replaces the stored count, which lets
// setTabFeature() show its dot again.
void NavigatorController::setTabBadge(int index, const std::string& badge)
{
    if (tabBar_)
        tabBar_->setBadgeTextForTabIndex(badge, index);
    Json record = { { "index", index }, { "badge", badge } };
    setCachedValue(tabBadgeKey(index), record.dump());
    platform::NotificationCenter::defaultCenter().post(kTabBadgeChangeNotification, this, record);
}

void NavigatorController::setTabFeature(int index, bool feature)
{
    // A stored count holds the dot back. No count reads as the bar shows it:
    // an empty text, like "0", is none.
    if (auto stored = storedTabRecord(index)) {
        auto badge = stored->find("badge");
        if (badge != stored->end()) {
            // The text of a badge that is not a string comes from dump(): a number 3 gives "3" and
            // holds the dot back, while 0 and null give "0" and "null" and do not.
            const std::string text = badge->is_string() ? badge->get<std::string>() : badge->dump();
            if (!text.empty() && text != "0" && text != "null")
                return;
        }
    }
    if (tabBar_)
        tabBar_->setNewFeatureForTabIndex(feature, index);
    Json record = { { "index", index }, { "feature", feature } };
    setCachedValue(tabBadgeKey(index), record.dump());
    platform::NotificationCenter::defaultCenter().post(kTabBadgeChangeNotification, this, record);
}

std::optional<std::string> NavigatorController::badgeForTab(int index) const
{
    if (!tabBar_)
        return std::nullopt;
    return tabBar_->badgeTextForTabIndex(index);
}

void NavigatorController::viewWillAppear(bool animated)
{
    platform::ViewController::viewWillAppear(animated);
    if (auto nav = navigationController(); nav && nav->isNavigationBarHidden())
        nav->setNavigationBarHidden(false, true);
}

void NavigatorController::viewDidAppear(bool animated)
{
    platform::ViewController::viewDidAppear(animated);
    // Checked again without animation, for a bar that was hidden after viewWillAppear() ran.
    if (auto nav = navigationController(); nav && nav->isNavigationBarHidden())
        nav->setNavigationBarHidden(false, false);
}
