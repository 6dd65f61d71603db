/*
 * Checks how the application delegate brings the work menu over the tab frame and takes it away
 * again. Choosing the centre tab shows the menu as a child of the window's root while the selected
 * tab stays as it was. Hiding either slides it out on the virtual clock or removes it at once and
 * calls back. The first test uses a recording menu to see the order of events, the second the
 * app's real one.
 */
#include "TabFrameFixture.h"

#include "platform/ui/View.h"
#include "work/WorkFeedScreens.h"
#include "work/menu/WorkMenuController.h"

using tabframetest::RecordingScreen;

class WorkMenuTest : public tabframetest::TabFrameFixture {
protected:
    // The work feed's menu as it registers it, telling when it lays out its
    // buttons and when it will appear.
    std::shared_ptr<RecordingScreen> registerMenu()
    {
        // The factory hands out this one object each time, so the test's pointer and the
        // delegate's menu are the same screen.
        auto menu = std::make_shared<RecordingScreen>("menu", &journal);
        ScreenFactoryRegistry::registerFactory<std::monostate>(OAAppDelegate::kWorkMenuController,
            [menu](const std::monostate&) { return menu; });
        WorkMenuHook::shared().updateButtons = [this](platform::ViewController&) { journal.push_back("menu:updateButtons"); };
        return menu;
    }
    // Needs a menu that has been made; workMenu() is null before the first showing.
    double menuTop() const { return delegate->workMenu()->view()->frame().origin.y; }
    bool menuOnWindow() const
    {
        auto menu = delegate->workMenu();
        // isViewLoaded is asked before view(), so that the question is not what brings the view
        // into being.
        return menu && menu->isViewLoaded() && menu->view()->superviewPtr() == window.get();
    }
};

TEST_F(WorkMenuTest, SlidesInFromAboveTheWindowAndOutAgain)
{
    auto menu = registerMenu();
    showFrame();
    // From here on the journal holds only what the menu tab causes, so it can be compared as a
    // whole.
    journal.clear();
    const double height = window->bounds().size.height;

    frame->setSelectedTab(NavigatorController::kWorkMenuTab);
    EXPECT_EQ(journal, std::vector<std::string>({ "menu:updateButtons", "menu:willAppear", "menu:didAppear" }));
    EXPECT_TRUE(menuOnWindow());
    EXPECT_EQ(menu->parentViewController(), navigation) << "a child of the window's root";
    EXPECT_EQ(menu->view()->frame().size, window->bounds().size);
    EXPECT_DOUBLE_EQ(menuTop(), 0) << "the slide's end state";
    EXPECT_EQ(frame->selectedTab(), 0) << "the shown tab stays";

    // Sliding out takes 0.3 s, then the menu leaves the window and the root.
    delegate->hideWorkMenu(true);
    // The frame takes its final value as soon as the slide starts, while the removal waits for the
    // clock: at 0.29 s the menu is still on the window, at 0.31 s it is gone.
    EXPECT_DOUBLE_EQ(menuTop(), -height);
    EXPECT_TRUE(menuOnWindow());
    clock.advance(0.29);
    EXPECT_TRUE(menuOnWindow());
    clock.advance(0.02);
    EXPECT_FALSE(menuOnWindow());
    EXPECT_FALSE(menu->parentViewController());
    EXPECT_EQ(journal.back(), "menu:didDisappear");

    // With a completion it goes at once, then the completion runs.
    delegate->showWorkMenu();
    bool completed = false;
    // The completion runs inside this call, with the menu already off the window, so a caller can
    // open its next screen from there.
    delegate->hideWorkMenu(false, [&] {
        EXPECT_FALSE(menuOnWindow());
        completed = true;
    });
    EXPECT_TRUE(completed);
    EXPECT_FALSE(menu->parentViewController());
}

TEST_F(WorkMenuTest, TheCentreTabShowsTheAppsComposeMenuOverTheFrame)
{
    // The menu and the first tab as the app registers them.
    registerWorkFeedScreens();
    registerTab(0, "工作台");
    showFrame();
    frame->setSelectedTab(NavigatorController::kWorkMenuTab);
    driver.settle();
    auto menu = std::dynamic_pointer_cast<WorkMenuController>(delegate->workMenu());
    ASSERT_TRUE(menu) << "not the compose menu: " << driver.dump();
    EXPECT_TRUE(menuOnWindow());
    for (const char* entry : { "写汇报", "外勤签到", "新建任务", "发起审批" })
        EXPECT_TRUE(driver.isShown(entry)) << entry;
    ASSERT_TRUE(driver.screenshot("work-menu-open.png"));
    // Its close button takes it away through its holder, the shell.
    menu->onClose = [this] { delegate->hideWorkMenu(true); };
    ASSERT_TRUE(driver.tap("WorkMenu.close"));
    // The close button starts the animated way out, so the clock must pass the slide's duration
    // before the menu is gone.
    clock.advance(OAAppDelegate::kWorkMenuSlideDuration + 0.01);
    EXPECT_FALSE(menuOnWindow());
    EXPECT_EQ(frame->selectedTab(), 0);
    WorkMenuHook::shared().updateButtons = nullptr;
}

TEST_F(WorkMenuTest, HidingAMenuNeverShownStillCompletes)
{
    delegate->hideWorkMenu(true);
    delegate->menuAnimationFinish();
    clock.advance(1);
    bool completed = false;
    // Completion is expected at once even though animation is asked for: with no menu there is no
    // slide to wait for.
    delegate->hideWorkMenu(true, [&] { completed = true; });
    EXPECT_TRUE(completed) << "a caller waiting to open its screen is never left hanging";
    EXPECT_FALSE(delegate->workMenu());
}
