/*
 * Checks the main frame with its four tabs: which screen a selection shows, what the old and new
 * screens are told and in which order, and how badges and new-feature dots are drawn, stored and
 * announced. Tests register recording screens for the tabs they care about, call showFrame and
 * then tap titles or call the frame directly. Results are read from the shared journal and usage
 * codes, from the views and from the stored badge records. Factories must be registered before
 * showFrame, as the frame makes the first tab's screen while it is being shown.
 */
#include "TabFrameFixture.h"

#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/StoredValues.h"
#include "SDK/customViews/BadgeView.h"
#include "platform/foundation/JsonParse.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "shell/NavigatorTabBar.h"
#include "shell/NavigatorTabBarItemView.h"
#include "shell/QZPlaceholderViewController.h"
#include "workbench/QZWorkConsoleViewController.h"
#include "workbench/WorkbenchScreens.h"

#include <nlohmann/json.hpp>

#include <set>

using tabframetest::RecordingScreen;

// Adds to the base fixture a recorder for badge notifications and helpers that read a badge from
// storage and from the bar, so both can be compared after one call.
class NavigatorControllerTest : public tabframetest::TabFrameFixture {
protected:
    // The notifications "tabBadge_change" carried, in order.
    std::vector<Json> observeBadgeChanges()
    {
        platform::NotificationCenter::defaultCenter().addObserver(this, NavigatorController::kTabBadgeChangeNotification,
            [this](const platform::Notification& note) {
                // The sender must be the current frame, so a notification from a frame already
                // replaced fails the test.
                EXPECT_EQ(note.object, frame.get());
                badgeChanges.push_back(note.userInfo);
            });
        return {};
    }
    void TearDown() override
    {
        // The center is shared, and the handler writes into this fixture; it has to go before the
        // fixture does. This also runs for tests that never observed.
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        TabFrameFixture::TearDown();
    }
    static Json stored(int index)
    {
        // Reads the record back from the cache, so tests see what was stored and not what the
        // frame holds in memory. With no record, empty text is parsed.
        return platform::parseJson(cachedValue(NavigatorController::tabBadgeKey(index)).value_or(""));
    }
    bool badgeShown(int index) const
    {
        // A badge view that was never made and one that is hidden both count as not shown.
        auto badge = frame->tabBar()->itemView(index)->badgeView();
        return badge && !badge->isHidden();
    }

    // Stays empty until observeBadgeChanges has run; each entry is the userInfo of one
    // notification.
    std::vector<Json> badgeChanges;
};

TEST_F(NavigatorControllerTest, ShowsTheWorkbenchFirstAboveFourTitledTabs)
{
    // The workbench as the app registers it.
    registerWorkbenchScreens();
    frame = delegate->createNavigatorController();
    navigation = wrapInNavigationController(frame);
    // Hidden beforehand, so that the visible bar checked below can only be the frame's doing.
    navigation->setNavigationBarHidden(true);
    window->setRootViewController(navigation);
    driver.settle();
    EXPECT_FALSE(navigation->isNavigationBarHidden()) << "the frame shows the bar it copies its items to";

    EXPECT_TRUE(std::dynamic_pointer_cast<QZWorkConsoleViewController>(frame->currentViewController()))
        << "not the workbench: " << driver.dump();
    EXPECT_EQ(frame->selectedTab(), 0);
    // No tab was shown before the first one, which is -1 and not 0.
    EXPECT_EQ(frame->previousTab(), -1);
    EXPECT_EQ(usageCodes, std::vector<std::string>({ "M10479" }));
    EXPECT_EQ(frame->navigationItem().title(), "工作台");
    EXPECT_EQ(navigation->topViewController(), frame);

    auto bar = frame->tabBar();
    ASSERT_EQ(bar->itemViews().size(), 4u);
    const char* titles[] = { "工作台", "企信", "分享", "通讯录" };
    // The four items share the bar's width equally, so item 2 starts at half of it.
    const double width = bar->bounds().size.width / 4;
    for (int i = 0; i < 4; ++i) {
        auto item = bar->itemView(i);
        EXPECT_EQ(item->item().title, titles[i]);
        EXPECT_EQ(item->itemIndex(), static_cast<unsigned>(i));
        EXPECT_DOUBLE_EQ(item->frame().origin.x, width * i) << "left to right in index order";
        EXPECT_EQ(item->isSelected(), i == 0);
        EXPECT_DOUBLE_EQ(item->selectedTitleLabel()->alpha(), i == 0 ? 1 : 0);
        EXPECT_DOUBLE_EQ(item->unSelectedTitleLabel()->alpha(), i == 0 ? 0 : 1);
        // Only the picture each tab shows is decoded.
        EXPECT_EQ(item->selectedImageView()->image() != nullptr, i == 0) << titles[i];
        EXPECT_EQ(item->unSelectedImageView()->image() != nullptr, i != 0) << titles[i];
    }
    // The launch decodes ahead exactly the pictures the new bar shows.
    std::set<std::shared_ptr<platform::Image>> shown { bar->backgroundView()->image() };
    for (const auto& item : bar->itemViews())
        shown.insert(item->isSelected() ? item->selectedImageView()->image() : item->unSelectedImageView()->image());
    std::set<std::shared_ptr<platform::Image>> decodedAhead;
    for (const auto& name : NavigatorTabBar::firstFramePictures())
        decodedAhead.insert(bundleImage(name));
    // The sets compare pointers, so this holds only if bundleImage hands out the very images the
    // bar uses. A picture missing from the list, or one too many, makes them differ.
    EXPECT_EQ(decodedAhead, shown);
    // Without this, pictures that failed to load would be null in both sets and still compare
    // equal.
    EXPECT_EQ(shown.count(nullptr), 0u);
    // The bar sits at the bottom of the frame, above the tab's screen.
    auto frameView = frame->view();
    EXPECT_DOUBLE_EQ(bar->frame().origin.y + bar->frame().size.height, frameView->bounds().size.height);
    EXPECT_DOUBLE_EQ(bar->frame().size.height, NavigatorTabBar::kHeight);
    EXPECT_EQ(frameView->subviews().back(), bar);
    EXPECT_EQ(frame->currentViewController()->view()->superview(), frameView);
    // Passing false asks without creating, so null shows that the chat screen does not exist yet.
    // The two calls after it allow creation and still get null, because their indexes lie outside
    // 0 to 3.
    EXPECT_FALSE(frame->viewControllerForTab(1, false)) << "made on first need only";
    EXPECT_FALSE(frame->viewControllerForTab(4));
    EXPECT_FALSE(frame->viewControllerForTab(-1));
}

TEST_F(NavigatorControllerTest, TappedTabShowsItsScreenAndTellsItAndTheOldOneInOrder)
{
    // Taken by reference and read only after the frame has shown the tab.
    auto& workbench = registerTab(0, "workbench");
    auto& chat = registerTab(1, "chat");
    auto& contacts = registerTab(3, "contacts");
    showFrame();
    // On launch the tab is selected before the frame itself appears, so tapOnMe comes first. On a
    // later tap the frame is already visible, and tapOnMe comes after didAppear.
    EXPECT_EQ(journal, std::vector<std::string>({ "workbench:tapOnMe", "workbench:willAppear", "workbench:didAppear" }))
        << "the frame's appearance reaches the shown tab";

    // A screen pushed over the frame hides the tab, popping it shows it again.
    journal.clear();
    navigation->pushViewController(std::make_shared<RecordingScreen>("detail"), false);
    driver.settle();
    navigation->popViewController(false);
    driver.settle();
    // Coming back is no selection: the tab gets its appearance calls but no second tapOnMe.
    EXPECT_EQ(journal, std::vector<std::string>({ "workbench:willDisappear", "workbench:didDisappear",
                           "workbench:willAppear", "workbench:didAppear" }));
    EXPECT_EQ(workbench->navigationController(), navigation);
    journal.clear();

    ASSERT_TRUE(driver.tap("企信"));
    // The old screen is fully gone before the new one starts to appear, so the two never overlap
    // in the journal.
    EXPECT_EQ(journal, std::vector<std::string>({ "workbench:willDisappear", "workbench:didDisappear", "chat:willAppear",
                           "chat:didAppear", "chat:tapOnMe" }));
    EXPECT_EQ(frame->selectedTab(), 1);
    EXPECT_EQ(frame->previousTab(), 0);
    EXPECT_EQ(frame->chatController(), chat);
    EXPECT_EQ(frame->tabBar()->selectedTabIndex(), 1);
    EXPECT_TRUE(frame->tabBar()->itemView(1)->isSelected());
    EXPECT_FALSE(frame->tabBar()->itemView(0)->isSelected());
    EXPECT_TRUE(frame->tabBar()->itemView(1)->selectedImageView()->image()) << "decoded as it shows";
    EXPECT_TRUE(frame->tabBar()->itemView(0)->unSelectedImageView()->image());
    EXPECT_FALSE(frame->meController()->view()->superview()) << "a left tab loses only its view";
    EXPECT_EQ(chat->navigationController(), navigation) << "a tab screen can push on the app's stack";
    EXPECT_EQ(frame->navigationItem().title(), "chat");

    ASSERT_TRUE(driver.tap("通讯录"));
    EXPECT_EQ(contacts->title(), "通讯录") << "the contact book is titled by the frame";
    EXPECT_EQ(frame->previousTab(), 1);
    // One code per selection, the one made at launch included, in the order the tabs were shown.
    EXPECT_EQ(usageCodes, std::vector<std::string>({ "M10479", "M10480", "M10502" }));
}

TEST_F(NavigatorControllerTest, TappingTheShownTabAgainReinsertsItAndRecordsAgain)
{
    registerTab(0, "workbench");
    registerTab(1, "chat");
    showFrame();
    ASSERT_TRUE(driver.tap("企信"));
    journal.clear();
    usageCodes.clear();

    ASSERT_TRUE(driver.tap("企信"));
    EXPECT_TRUE(journal.empty()) << "no disappearance and no tapOnMe";
    // Still the tab before chat: tapping chat twice does not make chat its own predecessor.
    EXPECT_EQ(frame->previousTab(), 0);
    EXPECT_EQ(usageCodes, std::vector<std::string>({ "M10480" }));
    auto frameView = frame->view();
    const auto& subviews = frameView->subviews();
    ASSERT_GE(subviews.size(), 2u);
    // The bar is the last subview and so on top; the screen put back must land right under it, or
    // it would cover the bar.
    EXPECT_EQ(subviews[subviews.size() - 2], frame->chatController()->view()) << "just below the bar";
}

TEST_F(NavigatorControllerTest, StackTabIsToldThroughItsFirstScreenAndPoppedOnASecondTap)
{
    auto first = std::make_shared<RecordingScreen>("posts", &journal);
    auto stack = platform::NavigationController::create(first);
    // A second screen lies on top, so the journal shows that the tap is told to the bottom screen,
    // and the later tap has something to pop.
    stack->pushViewController(std::make_shared<RecordingScreen>("post"), false);
    ScreenFactoryRegistry::registerFactory<std::monostate>(NavigatorController::kTabScreens[2],
        [stack](const std::monostate&) -> std::shared_ptr<platform::ViewController> { return stack; });
    showFrame();
    journal.clear();

    ASSERT_TRUE(driver.tap("分享"));
    // Searched for anywhere in the journal, since this test does not fix its place among the
    // appearance calls.
    EXPECT_NE(std::find(journal.begin(), journal.end(), "posts:tapOnMe"), journal.end());
    EXPECT_EQ(stack->viewControllers().size(), 2u) << "a first tap pops nothing";

    ASSERT_TRUE(driver.tap("分享"));
    EXPECT_EQ(stack->viewControllers().size(), 1u);
    EXPECT_EQ(usageCodes.back(), "M10490");
}

TEST_F(NavigatorControllerTest, IndexOutsideTheTabsSelectsChatAndFourOpensTheWorkMenu)
{
    struct Case {
        int index;
        int shownTab;
        bool workMenu;
    };
    // 7 and -1 match no tab and end at chat, tab 1. 4 is no tab either, but it opens the work menu
    // and leaves the workbench, tab 0, selected.
    const Case cases[] = { { 7, 1, false }, { -1, 1, false }, { 2, 2, false }, { 3, 3, false }, { 4, 0, true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        showFrame();
        frame->setTabBadge(0, "3");
        // Kept to show that selecting a tab leaves a stored badge as it was.
        const Json before = stored(0);
        frame->setSelectedTab(c.index);
        driver.settle();
        EXPECT_EQ(frame->selectedTab(), c.shownTab);
        EXPECT_EQ(frame->tabBar()->selectedTabIndex(), c.shownTab);
        EXPECT_EQ(stored(0), before);
        auto menu = delegate->workMenu();
        EXPECT_EQ(menu && menu->isViewLoaded() && menu->view()->window() == window.get(), c.workMenu);
        // The menu and the frame belong to the delegate and would carry over; each case starts
        // from a new frame.
        delegate->hideWorkMenu(false, [] { });
        delegate->releaseNavigatorController();
    }
}

TEST_F(NavigatorControllerTest, BadgeShowsCountsUpToNinetyNine)
{
    showFrame();
    struct Case {
        const char* text;
        const char* shown; // nullptr: hidden
    };
    // The cap starts above 99: "99" stays and "100" becomes "99+". Zero and empty text hide the
    // badge, while text that is no number is shown as it is.
    const Case cases[] = { { "150", "99+" }, { "100", "99+" }, { "99", "99" }, { "5", "5" }, { "0", nullptr },
        { "", nullptr }, { "abc", "abc" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        frame->setTabBadge(1, c.text);
        // Only the view is shortened: after "150" the frame still answers "150" while the badge
        // reads "99+".
        EXPECT_EQ(frame->badgeForTab(1), std::optional<std::string>(c.text)) << "the text as given";
        auto item = frame->tabBar()->itemView(1);
        EXPECT_EQ(badgeShown(1), c.shown != nullptr);
        if (c.shown) {
            EXPECT_EQ(item->badgeView()->text(), c.shown);
            // The badge starts 5 points right of the item's middle, and it must be the last
            // subview so that nothing covers it.
            EXPECT_DOUBLE_EQ(item->badgeView()->frame().origin.x, item->bounds().size.width * 0.5 + 5);
            EXPECT_EQ(item->subviews().back(), item->badgeView());
        }
    }
    // An index without a tab gives no value at all, which differs from the empty text of a tab
    // without a badge.
    EXPECT_EQ(frame->badgeForTab(4), std::nullopt);
    EXPECT_EQ(frame->badgeForTab(-1), std::nullopt);
}

TEST_F(NavigatorControllerTest, BadgesAndDotsAreStoredAnnouncedAndHoldEachOtherBack)
{
    showFrame();
    observeBadgeChanges();
    auto bar = frame->tabBar();

    frame->setTabFeature(2, true);
    EXPECT_TRUE(bar->hasNewFeature(2));
    // Set twice on purpose; the count by tag below would find 2 if the bar added a dot without
    // looking for one.
    frame->setTabFeature(2, true);
    auto item = bar->itemView(2);
    EXPECT_EQ(std::count_if(item->subviews().begin(), item->subviews().end(),
                  [](const auto& v) { return v->tag() == NavigatorTabBar::kNewFeatureTag; }),
        1) << "the dot is added once";

    // A count removes the dot and holds back later dots while stored.
    frame->setTabBadge(2, "5");
    EXPECT_FALSE(bar->hasNewFeature(2));
    EXPECT_EQ(stored(2), Json({ { "index", 2 }, { "badge", "5" } }));
    // Remembered before the refused call, so an unchanged size proves that the refusal also posted
    // nothing.
    const auto announced = badgeChanges.size();
    frame->setTabFeature(2, true);
    EXPECT_FALSE(bar->hasNewFeature(2));
    EXPECT_EQ(stored(2), Json({ { "index", 2 }, { "badge", "5" } })) << "nothing stored";
    EXPECT_EQ(badgeChanges.size(), announced) << "nothing posted";

    // A count of "0" is stored but counts as none, so the dot goes through and its record replaces
    // the badge record.
    frame->setTabBadge(2, "0");
    frame->setTabFeature(2, true);
    EXPECT_TRUE(bar->hasNewFeature(2));
    EXPECT_EQ(stored(2), Json({ { "index", 2 }, { "feature", true } }));
    frame->setTabFeature(2, false);
    EXPECT_FALSE(bar->hasNewFeature(2));

    // A dot record replaces the badge record, but the bar still refuses the
    // dot while its item shows a count.
    frame->setTabBadge(1, "8");
    PushHooks::shared().setTabFeature = nullptr;
    {
        // Overwrites only the record while the bar still shows "8". The frame finds no stored
        // count and stores the dot, so the refusal here comes from the bar item.
        setCachedValue(NavigatorController::tabBadgeKey(1), Json({ { "index", 1 }, { "feature", false } }).dump());
        frame->setTabFeature(1, true);
        EXPECT_FALSE(bar->hasNewFeature(1));
        EXPECT_EQ(stored(1), Json({ { "index", 1 }, { "feature", true } }));
    }

    // Any index is stored and announced, even without a bar item.
    frame->setTabBadge(6, "2");
    // The record and the notification carry the same object, and the key is built from whatever
    // index is given, negative ones too.
    EXPECT_EQ(stored(6), Json({ { "index", 6 }, { "badge", "2" } }));
    EXPECT_EQ(badgeChanges.back(), Json({ { "index", 6 }, { "badge", "2" } }));
    frame->setTabFeature(-3, true);
    EXPECT_EQ(stored(-3), Json({ { "index", -3 }, { "feature", true } }));

    // A cleared count holds nothing back, whether cleared with "0" or "".
    frame->setTabBadge(0, "7");
    frame->setTabBadge(0, "");
    frame->setTabFeature(0, true);
    EXPECT_TRUE(bar->hasNewFeature(0));
    // A count stored as a number still holds the dot back.
    frame->setTabFeature(0, false);
    // The opposite case to tab 1 above: the bar shows no count, so only the stored 4 can refuse
    // the dot. It also shows that the record may hold a number where the frame writes text.
    setCachedValue(NavigatorController::tabBadgeKey(0), std::string(R"({"index":0,"badge":4})"));
    frame->setTabFeature(0, true);
    EXPECT_FALSE(bar->hasNewFeature(0));

    // A stored record that is no JSON holds nothing back.
    setCachedValue(NavigatorController::tabBadgeKey(3), std::string("{\"badge\":"));
    frame->setTabFeature(3, true);
    EXPECT_TRUE(bar->hasNewFeature(3));
}

TEST_F(NavigatorControllerTest, LowerLayersReachTheCurrentFrameThroughTheirHooks)
{
    showFrame();
    setTabBadge(1, "120");
    // Through the hook the count is already shortened when it reaches the frame, so "120" is held
    // as "99+". A direct call to the frame keeps the text as given.
    EXPECT_EQ(frame->badgeForTab(1), "99+");
    PushHooks::shared().setTabFeature(2, true);
    EXPECT_TRUE(frame->tabBar()->hasNewFeature(2));

    // Logout drops the frame: the hooks reach nothing and break nothing.
    auto old = frame;
    delegate->releaseNavigatorController();
    setTabBadge(0, "4");
    PushHooks::shared().setTabFeature(0, true);
    EXPECT_EQ(old->badgeForTab(0), "");
    // The next sign-in's frame is the one reached.
    showFrame();
    // The hooks look up the current frame on each call; one bound to the first frame would leave
    // this badge empty.
    setTabBadge(0, "4");
    EXPECT_EQ(frame->badgeForTab(0), "4");
    EXPECT_EQ(delegate->navigatorController(), frame);
}

TEST_F(NavigatorControllerTest, BarItemsOfTheShownTabAreCopiedIntoTheFrame)
{
    auto& workbench = registerTab(0, "workbench");
    showFrame();
    // The actions are empty because only the identity of the buttons is compared: the frame must
    // show the same objects, not rebuilt ones.
    auto add = barButtonWithTitle("新建", [](platform::BarButtonItem&) { });
    auto back = barButtonWithTitle("返回", [](platform::BarButtonItem&) { });
    auto files = barButtonWithTitle("网盘", [](platform::BarButtonItem&) { });
    auto punch = barButtonWithTitle("考勤", [](platform::BarButtonItem&) { });
    workbench->navigationItem().setRightBarButtonItems(std::vector<std::shared_ptr<platform::BarButtonItem>> { add });
    workbench->navigationItem().setLeftBarButtonItems({ files, punch });
    workbench->navigationItem().setBackBarButtonItem(back);
    workbench->setTitle("我的工作台");
    // The items were changed after the tab was shown, so the frame is asked to copy them again.
    refreshNavigationBar();
    EXPECT_EQ(frame->navigationItem().rightBarButtonItems(), std::vector<std::shared_ptr<platform::BarButtonItem>> { add });
    EXPECT_EQ(frame->navigationItem().backBarButtonItem(), back);
    EXPECT_EQ(frame->navigationItem().title(), "我的工作台");
    EXPECT_TRUE(driver.isShown("新建"));
    EXPECT_EQ(frame->navigationItem().leftBarButtonItems(), std::vector<std::shared_ptr<platform::BarButtonItem>>({ files, punch }));
    EXPECT_TRUE(driver.isShown("网盘") && driver.isShown("考勤")) << "every item on the left, not the first alone";

    // Another tab brings its own (here: none).
    ASSERT_TRUE(driver.tap("企信"));
    // Empty lists have to be copied as well, or the workbench's buttons would stay in the bar
    // above the chat tab.
    EXPECT_TRUE(frame->navigationItem().rightBarButtonItems().empty());
    EXPECT_TRUE(frame->navigationItem().leftBarButtonItems().empty());
    EXPECT_EQ(frame->navigationItem().title(), "企信");
}

TEST_F(NavigatorControllerTest, RendersTheBarWithBadgesAndADot)
{
    registerTab(0, "workbench");
    showFrame();
    setTabBadge(0, "3");
    setTabBadge(1, "128");
    PushHooks::shared().setTabFeature(2, true);
    driver.settle();
    // Only the success of taking the picture is checked, not its content. It shows a plain count,
    // a shortened one and a dot side by side.
    ASSERT_TRUE(driver.screenshot("tab-frame-badges.png"));
    ASSERT_TRUE(driver.tap("通讯录"));
    ASSERT_TRUE(driver.screenshot("tab-frame-contacts.png"));
}

TEST_F(NavigatorControllerTest, TabScreenRegisteredForAnotherArgumentFallsBackToThePlaceholder)
{
    // Tab screens are made with no argument; a factory expecting one is not
    // called, and the tab still shows something that names what is missing.
    bool called = false;
    // The registry matches on the argument type as well as the name. The frame asks with
    // std::monostate, so this std::string factory does not fit, and the tab gets the placeholder
    // as if nothing were registered.
    ScreenFactoryRegistry::registerFactory<std::string>(NavigatorController::kTabScreens[1],
        [&called](const std::string&) -> std::shared_ptr<platform::ViewController> {
            called = true;
            return std::make_shared<RecordingScreen>("chat");
        });
    showFrame();
    ASSERT_TRUE(driver.tap("企信"));
    EXPECT_FALSE(called);
    auto placeholder = std::dynamic_pointer_cast<QZPlaceholderViewController>(frame->chatController());
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->missingScreen(), "QZThreadViewController");
    EXPECT_TRUE(driver.isShown("QZThreadViewController 尚未提供"));
}
