/*
 * Exercises touch, focus and text editing through the fixture's window, driver and virtual clock.
 * Touches are either sent to the window by hand or produced by the driver, and because time is
 * virtual, press durations and tap intervals can be checked just before and just after their
 * limits. Callbacks append to local lists or counters, which the tests then compare with the
 * expected order and number of events.
 */
#include "ScreenFixture.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextField.h"

using namespace platform;

class Input : public ScreenFixture {
protected:
    void SetUp() override
    {
        root = std::make_shared<ViewController>();
        show(root);
    }
    std::shared_ptr<ViewController> root;
};

// A form that slides up by the keyboard's height while a field has focus, as
// the product's forms do with the keyboard notifications.
TEST_F(Input, KeyboardNotificationsMoveAViewOnFocus)
{
    auto form = std::make_shared<View>(Rect(0, 0, 375, 667));
    auto name = std::make_shared<TextField>(Rect(20, 560, 335, 40));
    name->setPlaceholder("姓名");
    auto other = std::make_shared<TextField>(Rect(20, 610, 335, 40));
    other->setPlaceholder("电话");
    form->addSubview(name);
    form->addSubview(other);
    root->view()->addSubview(form);
    std::vector<std::string> seen;
    double duration = 0;
    auto& center = NotificationCenter::defaultCenter();
    // Both handlers capture locals by reference and the fixture has no TearDown, so the
    // removeObserver at the end of the test must run before those locals go.
    center.addObserver(this, kKeyboardWillShowNotification, [&](const Notification& n) {
        seen.push_back("show");
        duration = Keyboard::animationDuration(n);
        // The offset is relative, so each show notification would lift the form by another
        // keyboard height. One show gives y = -kHeight, and the hide handler puts back an absolute
        // frame.
        View::animate(duration, [&] { form->setFrame(form->frame().offsetBy(0, -Keyboard::endFrame(n).height())); });
    });
    center.addObserver(this, kKeyboardWillHideNotification, [&](const Notification&) {
        seen.push_back("hide");
        form->setFrame(Rect(0, 0, 375, 667));
    });

    EXPECT_TRUE(driver.tap("姓名"));
    EXPECT_TRUE(name->isFirstResponder());
    EXPECT_TRUE(window->isKeyboardShown());
    EXPECT_EQ(form->frame().y(), -Keyboard::kHeight);
    EXPECT_GT(duration, 0);
    // The keyboard's top edge is at the bottom of the screen minus its height.
    EXPECT_EQ(window->keyboardFrame().y(), 667 - Keyboard::kHeight);

    name->resignFirstResponder();
    EXPECT_EQ(form->frame().y(), 0);
    EXPECT_FALSE(window->isKeyboardShown());
    EXPECT_EQ(seen, (std::vector<std::string> { "show", "hide" }));
    center.removeObserver(this);
}

TEST_F(Input, FieldDelegateCanRefuseEditsAndSeesRanges)
{
    struct Limit : TextFieldDelegate {
        std::vector<TextRange> ranges;
        // An empty string is a deletion and passes. Otherwise the edit must start with a digit and
        // the resulting length must fit: with 11 digits in place, 11 - 0 + 1 = 12 is refused. A
        // digit is one byte and one UTF-16 unit, so size() and r.length count alike while the text
        // holds digits.
        bool textFieldShouldChangeCharacters(TextField& f, TextRange r, const std::string& s) override
        {
            ranges.push_back(r);
            // Eleven digits at most, in UTF-16 units.
            return s.empty() || (s[0] >= '0' && s[0] <= '9' && f.text().size() - r.length + s.size() <= 11);
        }
    };
    auto limit = std::make_shared<Limit>();
    auto field = std::make_shared<TextField>(Rect(20, 100, 300, 40));
    field->setPlaceholder("手机号");
    field->setDelegate(limit);
    int changes = 0;
    field->addTarget(ControlEvent::EditingChanged, [&](Control&) { ++changes; });
    root->view()->addSubview(field);

    // Of the 14 characters, the letter is refused as a non-digit and the closing 99 as digits
    // twelve and thirteen, which leaves 11 accepted edits. Refused ones send no EditingChanged.
    EXPECT_TRUE(driver.typeInto(field, "138a0013800099"));
    EXPECT_EQ(field->text(), "13800138000");
    EXPECT_EQ(changes, 11);
    EXPECT_EQ(limit->ranges[1], (TextRange { 1, 0 }));
    field->deleteBackward();
    EXPECT_EQ(field->text(), "1380013800");
    EXPECT_EQ(limit->ranges.back(), (TextRange { 10, 1 }));
    // Deleting a surrogate pair takes both units at once.
    field->setText("a😀");
    field->deleteBackward();
    EXPECT_EQ(field->text(), "a");
    // The letter is unit 0 and the emoji units 1 and 2, hence location 1 and length 2. setText put
    // the letter in although the delegate would have refused it as typing.
    EXPECT_EQ(limit->ranges.back(), (TextRange { 1, 2 }));
}

TEST_F(Input, LongPressFiresOnlyAfterItsDurationOnTheClock)
{
    auto target = std::make_shared<View>(Rect(50, 100, 200, 80));
    target->setAccessibilityIdentifier("bubble");
    root->view()->addSubview(target);
    std::vector<GestureState> states;
    auto press = std::make_shared<LongPressGestureRecognizer>([&](GestureRecognizer& g) { states.push_back(g.state()); });
    press->setMinimumPressDuration(0.8);
    target->addGestureRecognizer(press);

    Point p { 150, 140 };
    window->sendTouch(Touch::Phase::Began, p);
    // This stops just short of the 0.8 s minimum; the next 0.02 s brings the press to 0.81 s, and
    // the recogniser begins while the finger is still down.
    clock.advance(0.79);
    EXPECT_TRUE(states.empty());
    clock.advance(0.02);
    EXPECT_EQ(states, (std::vector<GestureState> { GestureState::Began }));
    window->sendTouch(Touch::Phase::Ended, p);
    EXPECT_EQ(states, (std::vector<GestureState> { GestureState::Began, GestureState::Ended }));

    // Released too early: nothing, even when the clock runs on afterwards.
    states.clear();
    window->sendTouch(Touch::Phase::Began, p);
    clock.advance(0.5);
    window->sendTouch(Touch::Phase::Ended, p);
    clock.advance(5);
    EXPECT_TRUE(states.empty());

    EXPECT_TRUE(driver.longPress(driver.findId("bubble"), 1.0));
    EXPECT_EQ(states.size(), 2u);
}

TEST_F(Input, SingleTapWaitsForTheDoubleTapToFail)
{
    auto target = std::make_shared<View>(Rect(50, 100, 200, 80));
    root->view()->addSubview(target);
    int singles = 0, doubles = 0;
    auto doubleTap = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++doubles; });
    doubleTap->setNumberOfTapsRequired(2);
    auto singleTap = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++singles; });
    // This dependency holds the first tap back: the single tap is reported only after the
    // multi-tap interval has passed without a second one.
    singleTap->requireGestureRecognizerToFail(doubleTap);
    target->addGestureRecognizer(singleTap);
    target->addGestureRecognizer(doubleTap);

    Point p { 150, 140 };
    window->sendTouch(Touch::Phase::Began, p);
    window->sendTouch(Touch::Phase::Ended, p);
    EXPECT_EQ(singles, 0);
    clock.advance(TapGestureRecognizer::kMultiTapInterval);
    EXPECT_EQ(singles, 1);

    EXPECT_TRUE(driver.doubleTap(target));
    clock.advance(1);
    EXPECT_EQ(doubles, 1);
    EXPECT_EQ(singles, 1);
}

TEST_F(Input, ButtonEventsFollowTheFinger)
{
    auto button = std::make_shared<Button>(Rect(100, 100, 120, 44), ButtonType::System);
    button->setTitle("登录");
    root->view()->addSubview(button);
    std::vector<std::string> events;
    button->addTarget(ControlEvent::TouchDown, [&](Control&) { events.push_back("down"); });
    button->addTarget(ControlEvent::TouchUpInside, [&](Control&) { events.push_back("up inside"); });
    button->addTarget(ControlEvent::TouchUpOutside, [&](Control&) { events.push_back("up outside"); });
    // A tap on an ancestor's recogniser does not steal the button's tap.
    int backgroundTaps = 0;
    root->view()->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++backgroundTaps; }));

    EXPECT_TRUE(driver.tap("登录"));
    // The finger goes down at the button's centre and lifts 256 points below its bottom edge at y
    // = 144, so the press ends as an up outside.
    driver.drag({ 160, 122 }, { 160, 400 });
    button->setEnabled(false);
    driver.tap("登录");  // a disabled button sends nothing
    EXPECT_EQ(events, (std::vector<std::string> { "down", "up inside", "down", "up outside" }));
    EXPECT_EQ(backgroundTaps, 0);
}

// A finger that stays down past the press, then moves with the clock running
// (timers fire between moves), and ends lifted or cancelled.
TEST_F(Input, LongPressThenMoveDrivesTheRecogniserWithTheClockRunning)
{
    auto target = std::make_shared<View>(Rect(50, 100, 200, 80));
    root->view()->addSubview(target);
    struct Seen {
        GestureState state;
        Point at;
        double time;
    };
    std::vector<Seen> seen;
    auto press = std::make_shared<LongPressGestureRecognizer>([&](GestureRecognizer& g) {
        // Locations are taken in the root view, which matches the coordinates of the driver's
        // path; in the target's own, (100, 140) would read (50, 40).
        seen.push_back({ g.state(), g.locationInView(root->view().get()), clock.now() });
    });
    target->addGestureRecognizer(press);
    int ticks = 0;
    auto tick = RunLoop::main().scheduleRepeating(1.0 / 60, [&] { ++ticks; });

    struct Case {
        bool cancel;
        GestureState last;
    };
    for (const Case c : { Case { false, GestureState::Ended }, Case { true, GestureState::Cancelled } }) {
        SCOPED_TRACE(c.cancel);
        seen.clear();
        ticks = 0;
        platform::testing::ScreenDriver::PressAndMove how;
        how.stepsPerLeg = 4;
        // Together with the eight steps this makes 8/60 + 0.5, about 0.63 s or 38 ticks, so the
        // check for 35 below leaves room for rounding.
        how.restSeconds = 0.5;
        how.cancel = c.cancel;
        ASSERT_TRUE(driver.longPressAndMove({ 100, 140 }, { { 200, 140 }, { 200, 300 } }, how));
        // One Began, four Changed on each of the two legs and the final state make 10. A shortfall
        // has to end the test here, because seen[1] and seen[2] are read below.
        ASSERT_GE(seen.size(), 10u);
        EXPECT_EQ(seen.front().state, GestureState::Began);
        EXPECT_EQ(seen.front().at, (Point { 100, 140 }));
        EXPECT_EQ(seen[1].state, GestureState::Changed);
        // The first leg covers 100 points in four steps, so each step is 25 points.
        EXPECT_EQ(seen[1].at, (Point { 125, 140 }));
        // Each move comes a tick after the one before.
        EXPECT_GT(seen[2].time, seen[1].time);
        EXPECT_EQ(seen.back().state, c.last);
        EXPECT_EQ(seen.back().at, (Point { 200, 300 }));
        // Eight steps of 1/60 s and half a second of rest: the timer ran.
        EXPECT_GE(ticks, 35);
    }
    // The timer's callback captures ticks by reference and sits on the main run loop, so it must
    // be cancelled before the test returns.
    RunLoop::main().cancel(tick);
}
