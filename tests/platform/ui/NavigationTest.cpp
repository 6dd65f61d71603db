/*
 * Drives navigation stacks, presentations, alerts and tabs through the fixture's driver and clock,
 * then checks what each step did. In most tests the controllers append their appearance calls to a
 * shared log, so the order across several screens can be compared as one list. Animated changes
 * are finished in two ways: driver.settle() lets them run out, while clock.advance() stops at a
 * chosen moment, for checks in the middle of a transition. The last test feeds a script to the
 * text console and looks at the controllers it leaves behind.
 */
#include "ScreenFixture.h"

#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TextField.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/testing/ConsoleDriver.h"

#include <sstream>

using namespace platform;
using Log = std::vector<std::string>;

class Navigation : public ScreenFixture { };

// The four cases run on one stack, each starting where the one before left it: A, then A B, A B C,
// A B, and A again. The expected lists depend on the order of the table, so moving a case breaks
// those after it. didLoad comes just with a screen's first showing: B returns from under C with
// willAppear and didAppear alone.
TEST_F(Navigation, PushAndPopCallAppearanceInPlatformOrder)
{
    Log log;
    auto a = std::make_shared<LoggingController>("A", log);
    auto nav = NavigationController::create(a);
    show(nav);
    // Nothing settles in between, so show() has to return with the root's appearance already
    // complete.
    EXPECT_EQ(log, (Log { "A.didLoad", "A.willAppear", "A.didAppear" }));

    struct Case {
        const char* name;
        std::function<void()> act;
        Log expected;
    };
    auto b = std::make_shared<LoggingController>("B", log);
    auto c = std::make_shared<LoggingController>("C", log);
    std::vector<Case> cases {
        { "animated push", [&] { nav->pushViewController(b, true); },
            { "B.didLoad", "A.willDisappear", "B.willAppear", "A.didDisappear", "B.didAppear" } },
        { "plain push", [&] { nav->pushViewController(c, false); },
            { "C.didLoad", "B.willDisappear", "C.willAppear", "B.didDisappear", "C.didAppear" } },
        { "animated pop", [&] { nav->popViewController(true); },
            { "C.willDisappear", "B.willAppear", "C.didDisappear", "B.didAppear" } },
        { "pop to root", [&] { nav->popToRootViewController(true); },
            { "B.willDisappear", "A.willAppear", "B.didDisappear", "A.didAppear" } },
    };
    for (auto& k : cases) {
        // Emptying the log first leaves the list with this step's calls alone. The settle below
        // lets the animated steps deliver their did calls before the comparison.
        log.clear();
        k.act();
        driver.settle();
        EXPECT_EQ(log, k.expected) << k.name;
    }
    // Two pushes, a pop and a pop to root leave 1 + 2 - 1 - 1 = 1 controller.
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(driver.topController(), a);
}

TEST_F(Navigation, AnimatedPushFinishesOnlyAfterTheTransitionOnTheClock)
{
    Log log;
    auto a = std::make_shared<LoggingController>("A", log);
    auto b = std::make_shared<LoggingController>("B", log);
    auto nav = NavigationController::create(a);
    show(nav);
    log.clear();
    nav->pushViewController(b, true);
    // The will calls are made inside the push itself; the did calls wait for the transition to
    // end.
    EXPECT_EQ(log.back(), "B.willAppear");
    clock.advance(ViewController::kTransitionDuration / 2);
    EXPECT_EQ(log.back(), "B.willAppear");
    // With the half already gone this makes 1.5 durations, so the check does not hang on the exact
    // end of the transition.
    clock.advance(ViewController::kTransitionDuration);
    EXPECT_EQ(log.back(), "B.didAppear");
    EXPECT_EQ(b->navigationController(), nav);
}

// While a pushed screen slides in over the old one, the old one is drawn only
// where the new one lets it show.
TEST_F(Navigation, OldScreenShowsDuringAPushOnlyWhereTheNewOneLetsItThrough)
{
    Log log;
    auto a = std::make_shared<LoggingController>("A", log);
    auto nav = NavigationController::create(a);
    show(nav);
    struct Case {
        const char* name;
        Color background;
        bool oldShown;
    };
    const std::vector<Case> cases {
        { "an opaque screen", Color::whiteColor(), false },
        { "a see-through screen", Color::clear(), true },
        { "a half-transparent screen", Color::whiteColor().withAlpha(0.5), true },
    };
    for (const auto& c : cases) {
        auto b = std::make_shared<LoggingController>("B", log);
        // Asking for the view creates it before the push, so its background is already set when
        // the transition decides whether the old screen stays visible.
        b->view()->setBackgroundColor(c.background);
        nav->pushViewController(b, true);
        // Being hidden and being removed are separate: the old view stays in the container for the
        // whole transition, even under an opaque screen, and is taken out when the transition
        // ends.
        EXPECT_EQ(a->view()->superview(), nav->view()) << c.name;
        EXPECT_EQ(!a->view()->isHidden(), c.oldShown) << c.name;
        clock.advance(ViewController::kTransitionDuration);
        EXPECT_EQ(a->view()->superview(), nullptr) << c.name;
        // The pop leaves A alone on the stack, so each case starts alike. A hidden flag left over
        // from the opaque case would show up here.
        nav->popViewController(false);
        driver.settle();
        EXPECT_EQ(a->view()->superview(), nav->view()) << c.name;
        EXPECT_FALSE(a->view()->isHidden()) << c.name << ": shown again when it comes back";
    }

    // A push that cuts the last one short shows the screen it covered again.
    auto b = std::make_shared<LoggingController>("B", log);
    auto c = std::make_shared<LoggingController>("C", log);
    b->view()->setBackgroundColor(Color::whiteColor());
    c->view()->setBackgroundColor(Color::whiteColor());
    nav->pushViewController(b, true);
    nav->pushViewController(c, true);
    // The second push ends the first one early. A gets its visible flag back at that moment, and B
    // takes over as the old screen hidden under the opaque C.
    EXPECT_FALSE(a->view()->isHidden());
    EXPECT_TRUE(b->view()->isHidden());
    clock.advance(ViewController::kTransitionDuration);
    // The flag is restored at the end of the transition, not when B next comes back.
    EXPECT_FALSE(b->view()->isHidden());
    nav->popToRootViewController(false);
    driver.settle();
    EXPECT_FALSE(a->view()->isHidden());

    // A screen that hid its own view keeps it hidden.
    a->view()->setHidden(true);
    // Restoring means putting back the flag found before the push. Simply showing the old view at
    // the end would pass the checks above and fail here.
    nav->pushViewController(b, true);
    clock.advance(ViewController::kTransitionDuration);
    nav->popViewController(false);
    driver.settle();
    EXPECT_TRUE(a->view()->isHidden());
}

// The controllers' names double as the texts looked for on screen. No settle follows goBack(), so
// the pop has to be complete by the time it returns.
TEST_F(Navigation, BackButtonPopsAndShowsPreviousTitle)
{
    Log log;
    auto a = std::make_shared<LoggingController>("通讯录", log);
    auto b = std::make_shared<LoggingController>("详情", log);
    auto nav = NavigationController::create(a);
    show(nav);
    nav->pushViewController(b, true);
    driver.settle();
    EXPECT_TRUE(driver.isShown("详情"));
    EXPECT_FALSE(driver.isShown("通讯录"));
    ASSERT_TRUE(driver.goBack());
    EXPECT_EQ(driver.topController(), a);
    EXPECT_TRUE(driver.isShown("通讯录"));
    // A popped controller must let go of its container, or it would still claim to be on a stack.
    EXPECT_EQ(b->navigationController(), nullptr);
}

TEST_F(Navigation, BarButtonItemRunsItsAction)
{
    Log log;
    auto a = std::make_shared<LoggingController>("A", log);
    int taps = 0;
    // The handler counts instead of setting a flag, so an action that ran twice for one tap would
    // give 2 and fail.
    a->navigationItem().setRightBarButtonItem(std::make_shared<BarButtonItem>("保存", BarButtonItemStyle::Plain,
        [&](BarButtonItem&) { ++taps; }));
    show(NavigationController::create(a));
    EXPECT_TRUE(driver.tap("保存"));
    EXPECT_EQ(taps, 1);
}

// Presenting orders the last two calls differently from a push: M.didAppear comes before
// A.didDisappear, while a push reports the covered screen's didDisappear first. Dismissing uses
// the same order as a pop.
TEST_F(Navigation, PresentAndDismissRunCompletionsAfterTheAnimation)
{
    Log log;
    auto a = std::make_shared<LoggingController>("A", log);
    auto m = std::make_shared<LoggingController>("M", log);
    show(NavigationController::create(a));
    log.clear();
    bool presented = false, dismissed = false;
    // The flag is read before and after the clock moves, which shows that the completion waits for
    // the animation and is not called from within presentViewController.
    a->presentViewController(m, true, [&] { presented = true; });
    EXPECT_FALSE(presented);
    // Exactly one duration is enough: reaching the end counts as finished, with no settle needed
    // for the completion or the did calls.
    clock.advance(ViewController::kTransitionDuration);
    EXPECT_TRUE(presented);
    EXPECT_EQ(driver.presentedController(), m);
    EXPECT_EQ(driver.topController(), m);
    EXPECT_EQ(log, (Log { "M.didLoad", "A.willDisappear", "M.willAppear", "M.didAppear", "A.didDisappear" }));

    // A second presentation from the same screen is refused while one shows.
    auto other = std::make_shared<ViewController>();
    // This request is not animated, so if it were accepted there would be no transition to wait
    // for before the next check.
    a->presentViewController(other, false);
    EXPECT_EQ(driver.presentedController(), m);

    log.clear();
    m->dismissViewController(true, [&] { dismissed = true; });
    EXPECT_FALSE(dismissed);
    clock.advance(ViewController::kTransitionDuration);
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(driver.presentedController(), nullptr);
    EXPECT_EQ(log, (Log { "M.willDisappear", "A.willAppear", "M.didDisappear", "A.didAppear" }));
}

TEST_F(Navigation, AlertAnsweredByTitleRunsThatHandlerOnly)
{
    auto root = std::make_shared<ViewController>();
    show(root);
    struct Case {
        AlertControllerStyle style;
        const char* answer;
        const char* expected;
    };
    for (auto k : { Case { AlertControllerStyle::Alert, "确定", "ok" }, Case { AlertControllerStyle::Alert, "取消", "cancel" },
             Case { AlertControllerStyle::ActionSheet, "删除", "delete" } }) {
        // Handlers append to this string, so two of them running would leave something like
        // "okcancel" and fail the comparison.
        std::string ran;
        auto alert = AlertController::create("提示", "确定要删除吗？", k.style);
        alert->addAction(AlertAction::create("取消", AlertActionStyle::Cancel, [&](AlertAction&) { ran += "cancel"; }));
        alert->addAction(AlertAction::create("确定", AlertActionStyle::Default, [&](AlertAction&) { ran += "ok"; }));
        alert->addAction(AlertAction::create("删除", AlertActionStyle::Destructive, [&](AlertAction&) { ran += "delete"; }));
        root->presentViewController(alert, true);
        driver.settle();
        ASSERT_EQ(driver.visibleAlert(), alert);
        EXPECT_TRUE(driver.isShown("确定要删除吗？"));
        // A title that no action has is refused and must leave the alert up, because the next line
        // answers that same alert.
        EXPECT_FALSE(driver.answerAlert("不存在"));
        EXPECT_TRUE(driver.answerAlert(k.answer));
        EXPECT_EQ(ran, k.expected);
        EXPECT_EQ(driver.visibleAlert(), nullptr);
    }
}

TEST_F(Navigation, AlertTextFieldTakesTypedText)
{
    auto root = std::make_shared<ViewController>();
    show(root);
    std::string entered;
    auto alert = AlertController::create("重命名", "", AlertControllerStyle::Alert);
    alert->addTextField([](TextField& f) { f.setPlaceholder("请输入名称"); });
    // The alert keeps its actions and an action keeps its handler, so capturing the alert by
    // shared pointer would form a cycle that is never freed. The handler locks the weak pointer
    // and relies on the alert being alive while it is answered.
    alert->addAction(AlertAction::create("确定", AlertActionStyle::Default,
        [&, weak = std::weak_ptr<AlertController>(alert)](AlertAction&) { entered = weak.lock()->textFields()[0]->text(); }));
    root->presentViewController(alert, true);
    driver.settle();
    // type() is not told which field to use, so the text has to find its way to the alert's one
    // field.
    EXPECT_TRUE(driver.type("项目A"));
    EXPECT_TRUE(driver.answerAlert("确定"));
    EXPECT_EQ(entered, "项目A");
}

// A sits in a navigation container inside its tab, so the calls have to pass through that
// container to reach it. B is loaded when its tab is first selected, after A.willDisappear,
// whereas a pushed screen loads before the old one hears anything. The swap finishes within
// setSelectedIndex(), as the log is read without settling.
TEST_F(Navigation, TabContainerSwapsChildrenWithAppearance)
{
    Log log;
    auto tabs = std::make_shared<TabBarController>();
    auto a = std::make_shared<LoggingController>("A", log);
    auto b = std::make_shared<LoggingController>("B", log);
    tabs->setViewControllers({ NavigationController::create(a), b });
    show(tabs);
    EXPECT_EQ(driver.topController(), a);
    log.clear();
    EXPECT_TRUE(tabs->setSelectedIndex(1));
    EXPECT_EQ(log, (Log { "A.willDisappear", "B.didLoad", "B.willAppear", "A.didDisappear", "B.didAppear" }));
    EXPECT_EQ(driver.topController(), b);
    // Two tabs give the indices 0 and 1, so 5 is refused through the return value.
    EXPECT_FALSE(tabs->setSelectedIndex(5));
}

// The console's "home" puts the app where a script can start from whatever
// screen the last one left: nothing presented (a sheet over a sheet too),
// every tab's stack at its first screen, the selected tab kept.
TEST_F(Navigation, HomeClosesWhatIsPresentedAndTakesEveryStackToItsFirstScreen)
{
    Log log;
    auto first = std::make_shared<LoggingController>("A", log);
    auto other = std::make_shared<LoggingController>("B", log);
    auto firstNav = NavigationController::create(first);
    auto otherNav = NavigationController::create(other);
    auto tabs = std::make_shared<TabBarController>();
    tabs->setViewControllers({ firstNav, otherNav });
    show(tabs);
    // The first tab gets its extra screen before the second is selected, so the command must also
    // empty a stack that is not on view.
    firstNav->pushViewController(std::make_shared<LoggingController>("A2", log), false);
    ASSERT_TRUE(tabs->setSelectedIndex(1));
    otherNav->pushViewController(std::make_shared<LoggingController>("B2", log), false);
    otherNav->pushViewController(std::make_shared<LoggingController>("B3", log), false);
    auto sheet = std::make_shared<LoggingController>("S", log);
    tabs->presentViewController(sheet, false);
    sheet->presentViewController(std::make_shared<LoggingController>("S2", log), false);
    driver.settle();

    // The second line has a word too many, to draw the error checked below; the last line ends the
    // run.
    std::istringstream in("home\nhome again\nquit\n");
    std::ostringstream out;
    platform::testing::ConsoleDriver(driver).run(in, out);
    EXPECT_EQ(out.str().find("error: home takes nothing after it"), out.str().rfind("error:")) << out.str();
    // The first and last positions differ as soon as "error:" occurs twice, so neither the plain
    // home nor quit may add an error of its own. The whole output is printed on failure.
    EXPECT_EQ(out.str().find("error:"), out.str().rfind("error:")) << out.str();
    EXPECT_EQ(tabs->presentedViewController(), nullptr);
    EXPECT_EQ(firstNav->viewControllers().size(), 1u);
    EXPECT_EQ(otherNav->viewControllers().size(), 1u);
    EXPECT_EQ(tabs->selectedIndex(), 1u);
    EXPECT_EQ(driver.topController(), other);
}
