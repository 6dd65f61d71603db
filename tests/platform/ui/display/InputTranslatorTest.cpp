// The mouse as one finger (and Ctrl for a second), the wheel, and the keys,
// as the window's input turns them into the phone's touches and typing.
#include "../ScreenFixture.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopoverActionSheet.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/display/InputTranslator.h"

using namespace platform;

namespace {

// Seconds per frame, by which the drags and the pinch below advance the clock.
constexpr double kTranslatorFrame = 1.0 / 60;

class InputTranslatorTest : public ScreenFixture {
protected:
    // `root` has its initializer run before this body, so it already exists when it is shown.
    InputTranslatorTest() { show(root); }

    // A press where the pointer stays, held for `seconds` on the clock.
    void click(Point p, double seconds)
    {
        input.pointerDown(p);
        // The clock moves while the finger is still down, which is what lets a long press be
        // recognized before the release.
        clock.advance(seconds);
        input.pointerUp(p);
    }

    // The pointer goes `by` points per frame for `frames` frames, reporting
    // `samples` positions in each (a fast mouse reports several).
    void drag(Point from, Point by, int frames, int samples)
    {
        // The finger is left down at the end: the caller lifts it with `pointerUp`, and can hold
        // it still first.
        input.pointerDown(from);
        Point p = from;
        for (int f = 0; f < frames; ++f) {
            for (int s = 1; s <= samples; ++s) {
                // One frame's time and distance are split evenly among the samples, so the speed
                // stays the same. With 4 samples and a step of -20, the pointer reports -5, -10,
                // -15 and -20, each 1/240 of a second after the last.
                clock.advance(kTranslatorFrame / samples);
                input.pointerMoved({ p.x + by.x * s / samples, p.y + by.y * s / samples });
            }
            p = { p.x + by.x, p.y + by.y };
        }
    }

    std::shared_ptr<ViewController> root = std::make_shared<ViewController>();
    // The callback reads `window` when it is called, not when the translator is built.
    InputTranslator input { [this] { return window; } };
};

struct TranslatorTextDelegate : TextFieldDelegate {
    bool textFieldShouldReturn(TextField&) override
    {
        ++returns;
        return true;
    }
    int returns = 0;
};

} // namespace

TEST_F(InputTranslatorTest, AClickShorterThanTheLongPressTimeIsATapAndASecondIsALongPress)
{
    auto target = std::make_shared<View>(Rect(50, 100, 200, 200));
    root->view()->addSubview(target);
    int taps = 0, doubleTaps = 0, longPresses = 0;
    auto tap = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++taps; });
    auto doubleTap = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++doubleTaps; });
    doubleTap->setNumberOfTapsRequired(2);
    // A single tap counts only once the double tap has failed, so two quick clicks give one double
    // tap and no single ones. It also means that a lone click isn't counted at the moment of its
    // release.
    tap->requireGestureRecognizerToFail(doubleTap);
    auto press = std::make_shared<LongPressGestureRecognizer>([&](GestureRecognizer& g) {
        // The handler can run for other states of the same press, so only the start is counted.
        if (g.state() == GestureState::Began)
            ++longPresses;
    });
    for (auto& r : std::initializer_list<std::shared_ptr<GestureRecognizer>> { tap, doubleTap, press })
        target->addGestureRecognizer(r);

    struct Case {
        const char* name;
        std::vector<double> holds;  // how long each click presses
        double gap;                 // between clicks
        int taps, doubleTaps, longPresses;
    };
    // The gap decides the last two cases: 0.2 seconds still joins the clicks into a double tap,
    // while 0.5 seconds leaves two single ones.
    const std::vector<Case> cases = {
        { "a short click", { 0.1 }, 0, 1, 0, 0 },
        { "a press of a second", { 1.0 }, 0, 0, 0, 1 },
        { "two quick clicks", { 0.05, 0.05 }, 0.2, 0, 1, 0 },
        { "two clicks apart", { 0.05, 0.05 }, 0.5, 2, 0, 0 },
    };
    for (const auto& c : cases) {
        taps = doubleTaps = longPresses = 0;
        for (std::size_t i = 0; i < c.holds.size(); ++i) {
            if (i > 0)
                clock.advance(c.gap);
            click({ 150, 200 }, c.holds[i]);
        }
        // Gives the waiting single tap time to be counted, and keeps this case's last click from
        // pairing with the first click of the next case.
        clock.advance(1);
        EXPECT_EQ(taps, c.taps) << c.name;
        EXPECT_EQ(doubleTaps, c.doubleTaps) << c.name;
        EXPECT_EQ(longPresses, c.longPresses) << c.name;
    }
}

TEST_F(InputTranslatorTest, ADragScrollsAndAFlickDeceleratesOnTheClock)
{
    auto scroll = std::make_shared<ScrollView>(root->view()->bounds());
    scroll->setContentSize({ 375, 5000 });
    root->view()->addSubview(scroll);
    struct Case {
        const char* name;
        int samplesPerFrame;
        double stillBeforeLift;
        bool flings;
    };
    const std::vector<Case> cases = {
        { "a flick", 1, 0, true },
        { "a flick reported four times a frame", 4, 0, true },
        { "a drag held still before lifting", 1, 0.2, false },
    };
    for (const auto& c : cases) {
        // The cases share one scroll view, so each starts again from the top.
        scroll->setContentOffset({ 0, 0 });
        // Ten frames of 20 points take the finger from y 500 to y 300, where it is lifted below.
        // The content moves up by the same 200 points.
        drag({ 200, 500 }, { 0, -20 }, 10, c.samplesPerFrame);
        // A flick waits 0 seconds here. The 0.2 seconds of the other case let the finger's speed
        // die away, so its lift starts no fling.
        clock.advance(c.stillBeforeLift);
        const double dragged = scroll->contentOffset().y;
        EXPECT_NEAR(dragged, 200, 5) << c.name << ": the content follows the finger";
        input.pointerUp({ 200, 300 });
        // The clock doesn't move between the lift and these checks: the offset already reads its
        // final value, about 200 + 420 = 620, while the deceleration is still running. Code that
        // waits for the scroll to end has to ask `isDecelerating`, not compare offsets.
        if (c.flings) {
            // 20 points a frame is 1200 points a second, however often the
            // mouse reports; the content goes on by a fraction of a second's.
            EXPECT_NEAR(scroll->contentOffset().y, dragged + 1200 * 0.35, 1) << c.name;
            EXPECT_TRUE(scroll->isDecelerating()) << c.name;
            // Runs the deceleration to its end, so that the check after the branch holds for both
            // kinds of case.
            clock.advance(ScrollView::kDecelerationDuration);
        } else {
            EXPECT_DOUBLE_EQ(scroll->contentOffset().y, dragged) << c.name;
        }
        EXPECT_FALSE(scroll->isDecelerating()) << c.name;
    }
}

TEST_F(InputTranslatorTest, TheWheelScrollsTheScrollViewUnderThePointerWithinItsContent)
{
    auto outer = std::make_shared<ScrollView>(root->view()->bounds());
    outer->setContentSize({ 375, 1000 });
    auto strip = std::make_shared<ScrollView>(Rect(0, 100, 375, 100));
    strip->setContentSize({ 2000, 100 });
    auto plain = std::make_shared<View>(Rect(0, 300, 375, 100));
    outer->addSubview(strip);
    outer->addSubview(plain);
    root->view()->addSubview(outer);
    // The furthest the page can scroll: for a view 667 points high this is 1000 - 667 = 333.
    const double range = 1000 - outer->bounds().height();

    EXPECT_TRUE(input.wheel({ 100, 350 }, 0, 3 * InputTranslator::kWheelStep)) << "a plain view scrolls its scroll view";
    // Three steps moved the page by 120 points, so one wheel step is 40 points.
    EXPECT_EQ(outer->contentOffset(), (Point { 0, 120 }));
    // With the page scrolled by 120, the strip at content y 100 to 200 shows at -20 to 80, and the
    // pointer at y 30 is over it.
    EXPECT_TRUE(input.wheel({ 100, 150 - 120 }, 0, 40)) << "a strip that scrolls only sideways leaves the wheel to the page";
    EXPECT_EQ(strip->contentOffset(), (Point { 0, 0 }));
    EXPECT_EQ(outer->contentOffset(), (Point { 0, 160 }));
    // The page is now at 160, so the strip shows at -60 to 40 and y 20 still hits it.
    EXPECT_TRUE(input.wheel({ 100, 20 }, 120, 0)) << "sideways it is the strip's";
    EXPECT_EQ(strip->contentOffset(), (Point { 120, 0 }));
    EXPECT_TRUE(input.wheel({ 100, 350 }, 0, 10'000));
    EXPECT_EQ(outer->contentOffset(), (Point { 0, range })) << "kept within the content";
    // The result tells whether something scrolled, not whether a scroll view lies under the
    // pointer.
    EXPECT_FALSE(input.wheel({ 100, 350 }, 0, 40)) << "at the end nothing moves";
    EXPECT_TRUE(input.wheel({ 100, 350 }, 0, -10'000));
    EXPECT_EQ(outer->contentOffset(), (Point { 0, 0 }));
}

TEST_F(InputTranslatorTest, CtrlDragIsTwoFingersThatPinch)
{
    auto target = std::make_shared<View>(root->view()->bounds());
    root->view()->addSubview(target);
    auto pinch = std::make_shared<PinchGestureRecognizer>();
    target->addGestureRecognizer(pinch);
    // The middle of a 375 by 667 screen. The second finger mirrors the first through this point,
    // so the test places its pointer relative to it.
    const Point centre { 375.0 / 2, 667.0 / 2 };

    // Ctrl is passed only with the press. The moves and the release don't repeat it, and the
    // second finger stays until the pointer goes up.
    input.pointerDown({ centre.x - 50, centre.y }, true);
    EXPECT_EQ(window->numberOfTouches(), 2u);
    for (int i = 1; i <= 10; ++i) {
        clock.advance(kTranslatorFrame);
        // The fingers start 50 points either side of the centre, 100 apart. Ten moves of 5 points
        // put them 100 either side, 200 apart, hence a scale of 2.
        input.pointerMoved({ centre.x - 50 - 5 * i, centre.y });
    }
    EXPECT_NEAR(pinch->scale(), 2, 0.01) << "the other finger went the other way";
    input.pointerUp({ centre.x - 100, centre.y });
    // One release lifts both fingers; a touch left behind would turn the next plain press into a
    // two-finger one.
    EXPECT_EQ(window->numberOfTouches(), 0u);

    input.pointerDown({ centre.x - 50, centre.y });
    EXPECT_EQ(window->numberOfTouches(), 1u) << "without Ctrl, one finger";
    input.pointerUp({ centre.x - 50, centre.y });
}

TEST_F(InputTranslatorTest, TypedTextAndTheEditingKeysGoToTheFirstResponder)
{
    auto field = std::make_shared<TextField>(Rect(20, 100, 300, 40));
    auto delegate = std::make_shared<TranslatorTextDelegate>();
    field->setDelegate(delegate);
    root->view()->addSubview(field);
    int keyboardShown = 0;
    auto observer = NotificationCenter::defaultCenter().addObserver(this, kKeyboardWillShowNotification,
        [&](const Notification&) { ++keyboardShown; });

    // Typing reports false when no view takes it, so the caller can tell that the text went
    // nowhere.
    EXPECT_FALSE(input.text("a")) << "nothing has the focus";
    // The focus comes from a real click on the field, which is also what brings up the keyboard
    // notice counted below.
    click({ 100, 120 }, 0.1);
    ASSERT_TRUE(field->isFirstResponder());
    EXPECT_EQ(keyboardShown, 1) << "screens hear that the keyboard comes up, as on the phone";
    EXPECT_TRUE(input.text("ab"));
    EXPECT_TRUE(input.text("你好"));
    // Backspace takes off a whole character, not a byte: "ab你好" becomes "ab你", though 好 is three
    // bytes in UTF-8.
    EXPECT_TRUE(input.key(InputTranslator::Key::Backspace));
    EXPECT_EQ(field->text(), "ab你");
    EXPECT_TRUE(input.key(InputTranslator::Key::Return));
    EXPECT_EQ(delegate->returns, 1);
    // The handler refers to the local counter, so it is removed before the test returns.
    NotificationCenter::defaultCenter().removeObserver(observer);
}

TEST_F(InputTranslatorTest, EscapeIsTheBackGesture)
{
    auto first = std::make_shared<ViewController>();
    auto second = std::make_shared<ViewController>();
    auto nav = NavigationController::create(first);
    show(nav);
    nav->pushViewController(second, false);
    driver.settle();

    // Escape follows the same switch as the swipe: with the recognizer disabled the key does
    // nothing and reports false, and the pushed screen stays.
    nav->interactivePopGestureRecognizer()->setEnabled(false);
    EXPECT_FALSE(input.key(InputTranslator::Key::Escape)) << "a screen that turned the back gesture off stays";
    nav->interactivePopGestureRecognizer()->setEnabled(true);
    EXPECT_TRUE(input.key(InputTranslator::Key::Escape));
    driver.settle();
    EXPECT_EQ(nav->topViewController(), first);

    auto sheet = std::make_shared<ViewController>();
    // The sheet is a plain controller with no navigation stack of its own, so Escape has nothing
    // to pop there and dismisses it instead.
    nav->presentViewController(sheet, false);
    driver.settle();
    EXPECT_TRUE(input.key(InputTranslator::Key::Escape)) << "a presented screen without a stack is closed";
    driver.settle();
    EXPECT_EQ(nav->presentedViewController(), nullptr);
    EXPECT_FALSE(input.key(InputTranslator::Key::Escape)) << "the first screen has nothing to go back to";
}

TEST_F(InputTranslatorTest, EscapeDoesNotGoBackFromUnderACardLaidOverTheWholeStack)
{
    auto first = std::make_shared<ViewController>();
    auto second = std::make_shared<ViewController>();
    auto nav = NavigationController::create(first);
    show(nav);
    nav->pushViewController(second, false);
    driver.settle();
    // A notice's dimming view over the stack, bar and all, as a one-time
    // card lays it: it takes the finger, and so the swipe back.
    auto dimming = std::make_shared<View>(nav->view()->bounds());
    // The pan recognizer is what makes this view claim the finger, as a real card would.
    dimming->addGestureRecognizer(std::make_shared<PanGestureRecognizer>());
    nav->view()->addSubview(dimming);
    driver.settle();
    EXPECT_FALSE(input.key(InputTranslator::Key::Escape));
    driver.settle();
    EXPECT_EQ(nav->topViewController(), second) << "went back from under the card, leaving it over the screen before";
    // With the view gone the same key works again, which shows that the view alone held it back.
    dimming->removeFromSuperview();
    EXPECT_TRUE(input.key(InputTranslator::Key::Escape));
    driver.settle();
    EXPECT_EQ(nav->topViewController(), first);
}

TEST_F(InputTranslatorTest, EscapeClosesAPoppedUpMenuAndTheNextClickReachesTheScreen)
{
    auto target = std::make_shared<View>(Rect(0, 300, 375, 200));
    root->view()->addSubview(target);
    int taps = 0;
    target->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++taps; }));
    int chosen = 0;
    auto menu = PopoverActionSheet::create("");
    menu->addEntry("发起聊天", [&](PopoverActionSheet&) { ++chosen; });
    // A failed ASSERT inside a lambda leaves only the lambda, so the calls are wrapped in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    auto open = [&] {
        menu->showAtPoint({ 300, 64 }, root->view());
        driver.settle();
        ASSERT_TRUE(menu->isVisible());
    };
    auto clickTarget = [&] {
        click({ 100, 400 }, 0.05);
        // Time for the tap to be recognized, and to keep one click apart from the next.
        clock.advance(1);
    };

    ASSERT_NO_FATAL_FAILURE(open());
    clickTarget();
    EXPECT_FALSE(menu->isVisible());
    // The click lands inside the target, so a count of 0 means that the open menu swallowed it.
    EXPECT_EQ(taps, 0) << "a click beside an open menu only closes it";

    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_TRUE(input.key(InputTranslator::Key::Escape));
    driver.settle();
    EXPECT_FALSE(menu->isVisible()) << "Escape closes the menu";
    clickTarget();
    // Something left over the screen after Escape would swallow this click just as the open menu
    // did the earlier one.
    EXPECT_EQ(taps, 1) << "the first click after Escape reaches the screen";
    EXPECT_EQ(chosen, 0);
    EXPECT_FALSE(input.key(InputTranslator::Key::Escape)) << "nothing else to close";
}

TEST_F(InputTranslatorTest, AClickOnAnItemOfTheShownEditMenuIsThatItemsAndNotTheScreens)
{
    auto bubble = std::make_shared<View>(Rect(40, 300, 200, 60));
    root->view()->addSubview(bubble);
    int taps = 0;
    bubble->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++taps; }));
    std::vector<std::string> chosen;
    // The edit menu is shared by the whole process, so its items and visibility outlast the test
    // unless they are cleared, as they are further down.
    auto& menu = MenuController::shared();
    menu.setMenuItems({ { "转发", [&] { chosen.push_back("转发"); } }, { "收藏", [&] { chosen.push_back("收藏"); } } });
    // The rectangle is in the bubble's own coordinates, which is why its bounds are passed and not
    // its frame.
    menu.setTargetRect(bubble->bounds(), bubble);
    menu.setMenuVisible(true);
    driver.settle();
    // Where the item shows: the menu's item found by walking across its bar
    // above the bubble.
    std::optional<Point> favourite;
    // Steps of 2 points over the 60 points above the bubble's top edge at y 300, stopping at the
    // first hit. The click point is moved 4 points further in so that it doesn't sit on the item's
    // edge.
    for (double x = 0; x < 375 && !favourite; x += 2)
        for (double y = 240; y < 300 && !favourite; y += 2)
            if (menu.itemAt(*window, { x, y }) == std::optional<std::string>("收藏"))
                favourite = Point { x + 4, y + 4 };
    ASSERT_TRUE(favourite) << "the item shows nowhere above its bubble";

    click(*favourite, 0.05);
    clock.advance(1);
    // Exactly one entry: the click ran its own item once and left the other alone.
    EXPECT_EQ(chosen, std::vector<std::string> { "收藏" }) << "the click on the item did nothing";
    EXPECT_FALSE(menu.isMenuVisible());
    EXPECT_EQ(taps, 0) << "the screen under the menu got the click too";

    // Pressed on the item and released off it: nothing.
    menu.setMenuVisible(true);
    input.pointerDown(*favourite);
    clock.advance(0.05);
    // The item is chosen on release, so letting go at y 600 picks nothing and leaves the menu
    // open.
    input.pointerUp({ favourite->x, 600 });
    EXPECT_EQ(chosen.size(), 1u);
    EXPECT_TRUE(menu.isMenuVisible());
    menu.setMenuVisible(false);
    menu.setMenuItems({});
    // With no menu shown the same place is the screen's again.
    click({ 100, 330 }, 0.05);
    clock.advance(1);
    // The first tap the bubble has counted: neither the click on the item nor the press that was
    // dragged off it reached it.
    EXPECT_EQ(taps, 1);
}

TEST_F(InputTranslatorTest, AHigherWindowTakesTheTouchesWhereItShowsSomething)
{
    auto below = std::make_shared<View>(root->view()->bounds());
    root->view()->addSubview(below);
    int belowTaps = 0, aboveTaps = 0;
    below->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++belowTaps; }));
    // A banner window over the top of the screen, clear below its banner.
    auto banner = std::make_shared<Window>(Rect(0, 0, 375, 100));
    banner->setWindowLevel(Window::kLevelStatusBar);
    auto strip = std::make_shared<View>(Rect(0, 50, 375, 50));
    strip->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++aboveTaps; }));
    banner->addSubview(strip);
    banner->makeVisible();
    // Showing the banner leaves the fixture's window key, so the touches below go to the banner
    // because of its level and place, not because it has the key.
    ASSERT_TRUE(window->isKeyWindow());

    // Unlike the fixture's `input`, this translator isn't tied to a window, so it has to find the
    // one under each press itself.
    InputTranslator screen;
    // The first point falls on the strip, at y 50 to 100 of the banner. The second lies below the
    // banner's 100 points and goes to the view underneath, so each counter ends at 1.
    for (Point p : { Point { 100, 75 }, Point { 100, 300 } }) {
        screen.pointerDown(p);
        clock.advance(0.05);
        screen.pointerUp(p);
        clock.advance(1);
    }
    EXPECT_EQ(aboveTaps, 1);
    EXPECT_EQ(belowTaps, 1);
    banner->setHidden(true);
}
