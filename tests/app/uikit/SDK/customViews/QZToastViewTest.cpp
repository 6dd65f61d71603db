/*
 * Checks banners that wait in one app-wide queue and are shown one after another. A toast is
 * built, given its callbacks, then handed over with toastInView; it slides in, stays for its
 * duration, slides out, and the next follows after a short pause. Leaving has two separate
 * moments: isDismissed turns true when the slide-out begins, while onDismiss and the removal from
 * the view come when it ends. The tests step a virtual clock to just before and just after these
 * moments, so the times in them are sums of the phases.
 */
#include "SDK/customViews/QZToastView.h"

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <filesystem>
#include <thread>

using platform::Rect;

namespace {

// A list of rows to show toasts over.
class ToastTestRows : public platform::TableViewDataSource {
public:
    int numberOfRows(platform::TableView&, int) override { return 12; }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath& path) override
    {
        auto cell = std::make_shared<platform::TableViewCell>();
        cell->textLabel()->setText("审批单 " + std::to_string(path.row + 1) + " · 待处理");
        return cell;
    }
};

// A key window whose screen shows a list, on a virtual clock. Toasts left
// over from a test are let run out so the app-wide queue starts empty.
class QZToastViewTest : public apptest::AppTest {
protected:
    QZToastViewTest()
    {
        screen->view()->setBackgroundColor(platform::Color::whiteColor());
        table = std::make_shared<platform::TableView>(screen->view()->bounds());
        table->setDataSource(rows);
        screen->view()->addSubview(table);
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        driver.settle();
    }
    ~QZToastViewTest() override
    {
        // A default toast takes 11.2 s including its pause, so a 12 s step is enough to finish
        // one. The limit of 50 rounds keeps a queue that never empties from hanging the run.
        for (int i = 0; i < 50 && !QZToastView::queuedToasts().empty(); ++i)
            clock.advance(12);
    }

    // Builds the toast without queueing it, so a test can still set callbacks, duration and insets
    // before toastInView.
    std::shared_ptr<QZToastView> toast(const std::string& message)
    {
        auto t = QZToastView::create();
        t->setMessage(message);
        return t;
    }
    std::shared_ptr<platform::View> target() const { return screen->view(); }
    // Stays true during the slide-out, because the toast keeps its superview until that ends. Use
    // isDismissed to tell whether it is leaving.
    bool onScreen(const QZToastView& t) const { return t.superviewPtr() == target().get(); }
    // Seconds since the clock's default start, which lets tests write times from zero. advanceTo
    // subtracts this from its target, so its small extra does not add up: after advanceTo(9.49)
    // the time is 9.49001, and advanceTo(9.5) then moves 0.01 to 9.50001. Targets have to be given
    // in rising order.
    double elapsed() const { return clock.now() - testsupport::VirtualClock::kDefaultStart; }
    // Moves the clock to `seconds` after the test began (a hair past it, so
    // sums of durations that round below it have fired).
    void advanceTo(double seconds) { clock.advance(seconds - elapsed() + 1e-5); }

    // Declared first, so it is in place before the window and driver are built and outlives them.
    testsupport::VirtualClock clock;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<platform::ViewController> screen = std::make_shared<platform::ViewController>();
    std::shared_ptr<ToastTestRows> rows = std::make_shared<ToastTestRows>();
    std::shared_ptr<platform::TableView> table;
    platform::testing::ScreenDriver driver { window };
};

} // namespace

TEST_F(QZToastViewTest, ComesFromTheInterfaceWithItsDefaults)
{
    auto t = toast("已开启新消息提醒");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->duration(), 8.0);
    EXPECT_EQ(t->insets(), platform::EdgeInsets {});
    // Stops the test here if a part is missing, since the lines below dereference these pointers.
    ASSERT_TRUE(t->messageLabel() && t->containerView() && t->closeButton() && t->containerViewTopConstraint());
    EXPECT_EQ(t->messageLabel()->text(), "已开启新消息提醒");
    EXPECT_TRUE(t->messageLabel()->adjustsFontSizeToFitWidth());
    EXPECT_TRUE(t->openAccessoryBtton()->isHidden()) << "nothing to open yet";
    // Setting a handler is what reveals the accessory button.
    t->setOnOpenAccessory([](QZToastView&) { });
    EXPECT_FALSE(t->openAccessoryBtton()->isHidden());

    // Without a view nothing is queued.
    t->toastInView(nullptr);
    EXPECT_TRUE(QZToastView::queuedToasts().empty());
    EXPECT_EQ(driver.visibleToast(), nullptr);
}

TEST_F(QZToastViewTest, ThreeAtOnceFollowOneAnotherOnTheClock)
{
    std::vector<std::shared_ptr<QZToastView>> toasts { toast("第一条"), toast("第二条"), toast("第三条") };
    std::vector<std::pair<std::string, double>> gone;
    for (auto& t : toasts) {
        // Records when the callback runs, which is the end of the slide-out and not its start.
        t->setOnDismiss([&](QZToastView& v) { gone.emplace_back(v.message(), elapsed()); });
        t->toastInView(target());
    }
    // Handing over does not remove a toast from the queue; the one being shown stays at the front
    // until it is gone.
    EXPECT_EQ(QZToastView::queuedToasts(), toasts);

    // 1.5 s in, 8 s shown, 1.5 s out, 0.2 s pause: 11.2 s a toast.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Starts fall at 0, 11.2 and 22.4 s.
        const double start = 11.2 * i;
        if (i > 0) {
            advanceTo(start - 0.01);
            EXPECT_FALSE(onScreen(*toasts[i])) << "still in the pause";
            EXPECT_EQ(driver.visibleToast(), nullptr);
        }
        advanceTo(start);
        ASSERT_TRUE(onScreen(*toasts[i]));
        EXPECT_EQ(driver.toastText(), toasts[i]->message());
        EXPECT_EQ(QZToastView::queuedToasts().front(), toasts[i]);
        for (std::size_t j = i + 1; j < toasts.size(); ++j)
            EXPECT_EQ(toasts[j]->superview(), nullptr) << "waiting toasts are not on screen";

        // The slide-in and the display time add up to 1.5 + 8 = 9.5 s, so this is the last
        // hundredth before the toast starts to leave.
        advanceTo(start + 9.49);
        EXPECT_FALSE(toasts[i]->isDismissed()) << "shown for its 8 s after the slide-in";
        advanceTo(start + 9.5);
        EXPECT_TRUE(toasts[i]->isDismissed());
        EXPECT_TRUE(onScreen(*toasts[i])) << "sliding out";
        // The banner is 56 high, so this offset puts it wholly above its own top edge. The
        // constant already has its final value while the slide is still running.
        EXPECT_DOUBLE_EQ(toasts[i]->containerViewTopConstraint()->constant(), -56) << "slides above its top edge";
        advanceTo(start + 11.0);
        EXPECT_EQ(toasts[i]->superview(), nullptr);
    }
    // The end of each slide-out: 0 + 11, 11.2 + 11 and 22.4 + 11.
    const std::vector<std::pair<std::string, double>> expected { { "第一条", 11.0 }, { "第二条", 22.2 }, { "第三条", 33.4 } };
    ASSERT_EQ(gone.size(), expected.size());
    for (std::size_t i = 0; i < gone.size(); ++i) {
        EXPECT_EQ(gone[i].first, expected[i].first);
        // The tolerance is tighter than the 1e-5 that advanceTo adds, so the callback has to see
        // the clock at its own due time and not at the end of the step.
        EXPECT_NEAR(gone[i].second, expected[i].second, 1e-6);
    }
    // The time is now 33.4, the very end of the last slide-out, so the queue empties without
    // waiting for another pause.
    EXPECT_TRUE(QZToastView::queuedToasts().empty());
}

TEST_F(QZToastViewTest, TapWhileSlidingInLeavesAtOnce)
{
    auto first = toast("点击查看设置");
    auto second = toast("下一条");
    double tappedAt = -1, dismissedAt = -1;
    int taps = 0, dismissals = 0;
    first->setOnTap([&](QZToastView& t) {
        ++taps;
        tappedAt = elapsed();
        EXPECT_TRUE(t.isDismissed()) << "the slide-out has begun before the block";
    });
    first->setOnDismiss([&](QZToastView&) {
        ++dismissals;
        dismissedAt = elapsed();
    });
    first->toastInView(target());
    second->toastInView(target());

    // The driver lets animations end before it taps, so the tap lands here
    // as the toast's recogniser would deliver it.
    clock.advance(0.5);
    first->tapOnToast();
    // Reaches 2.0 s, which is the tap at 0.5 plus the full slide-out of 1.5. The tap does not wait
    // for the slide-in to finish.
    clock.advance(1.5);
    EXPECT_EQ(taps, 1);
    EXPECT_NEAR(tappedAt, 0.5, 1e-6);
    EXPECT_NEAR(dismissedAt, 2.0, 1e-6) << "onDismiss once the 1.5 s slide-out is complete";
    EXPECT_EQ(first->superview(), nullptr);
    EXPECT_EQ(first->onDismiss(), nullptr) << "cleared after it ran";

    // The timer of the first showing still fires later and changes nothing.
    advanceTo(2.19);
    EXPECT_FALSE(onScreen(*second));
    // The second toast starts one 0.2 s pause after the first is gone at 2.0.
    advanceTo(2.2);
    EXPECT_TRUE(onScreen(*second));
    // Past 9.5 s, when the first toast's display would have run out. The second began at 2.2 and
    // is due to leave at 11.7, so it must still be up; a stale timer acting on it would show here.
    advanceTo(11.0);
    EXPECT_EQ(dismissals, 1);
    EXPECT_FALSE(second->isDismissed());

    // A finger on the banner does the same.
    int secondTaps = 0;
    second->setOnTap([&](QZToastView&) { ++secondTaps; });
    ASSERT_TRUE(driver.tap(driver.findText("下一条")));
    EXPECT_EQ(secondTaps, 1);
    EXPECT_EQ(second->superview(), nullptr);
}

TEST_F(QZToastViewTest, ButtonsDismissAndRunTheirBlocksEvenWhileLeaving)
{
    struct Case {
        const char* what;
        const char* control;
        int taps, accessories;
    };
    // The counts are the block runs expected from a single press: closing runs neither block, and
    // the accessory button does not count as a tap on the banner.
    const Case cases[] = {
        { "close button", "close", 0, 0 },
        { "accessory button", "accessory", 0, 1 },
        { "banner", "banner", 1, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = toast("打开设置");
        int taps = 0, accessories = 0, dismissals = 0;
        t->setOnTap([&](QZToastView&) { ++taps; });
        t->setOnOpenAccessory([&](QZToastView&) { ++accessories; });
        t->setOnDismiss([&](QZToastView&) { ++dismissals; });
        t->toastInView(target());
        // Past the 1.5 s slide-in and well before the toast would leave by itself at 9.5 s, so the
        // press is what dismisses it.
        clock.advance(3);

        auto press = [&] {
            // Pressed without letting the screen settle, so the slide-out
            // can be watched.
            if (std::string(c.control) == "close")
                t->closeButton()->sendActionsForControlEvents(platform::ControlEvent::TouchUpInside);
            else if (std::string(c.control) == "accessory")
                t->openAccessoryBtton()->sendActionsForControlEvents(platform::ControlEvent::TouchUpInside);
            else
                t->tapOnToast();
        };
        press();
        EXPECT_TRUE(t->isDismissed());
        EXPECT_EQ(taps, c.taps);
        EXPECT_EQ(accessories, c.accessories);
        // A second press while it slides out runs the block again, and the
        // slide-out is not started over.
        clock.advance(1);
        press();
        EXPECT_EQ(taps, 2 * c.taps);
        EXPECT_EQ(accessories, 2 * c.accessories);
        // 1 + 0.5 = 1.5 s since the first press. Had the second press started the slide-out over,
        // the toast would still be here for another second.
        clock.advance(0.5);
        EXPECT_EQ(t->superview(), nullptr) << "gone 1.5 s after the first press";
        EXPECT_EQ(dismissals, 1);
        // Lets the 0.2 s pause pass, so the next case's toast is shown as soon as it is queued.
        clock.advance(1);
    }

    // A finger on the cross and on the arrow.
    for (const char* id : { "QZToastView.close", "QZToastView.accessory" }) {
        SCOPED_TRACE(id);
        auto t = toast("打开设置");
        int accessories = 0;
        t->setOnOpenAccessory([&](QZToastView&) { ++accessories; });
        t->toastInView(target());
        driver.settle();
        ASSERT_TRUE(driver.tap(id));
        EXPECT_EQ(t->superview(), nullptr);
        EXPECT_EQ(accessories, std::string(id) == "QZToastView.accessory" ? 1 : 0);
        clock.advance(1);
    }
}

TEST_F(QZToastViewTest, WaitingToastOfAClosedScreenIsSkipped)
{
    auto first = toast("第一条");
    auto orphan = toast("已关闭页面的提示");
    auto last = toast("第三条");
    int orphanBlocks = 0;
    orphan->setOnDismiss([&](QZToastView&) { ++orphanBlocks; });
    orphan->setOnTap([&](QZToastView&) { ++orphanBlocks; });

    first->toastInView(target());
    {
        // A screen that is closed while its toast waits.
        auto closedScreen = std::make_shared<platform::View>(Rect(0, 0, 375, 667));
        orphan->toastInView(closedScreen);
    }
    last->toastInView(target());

    // The same moment at which a direct successor of the first toast would start: the dropped one
    // costs neither display time nor a pause of its own.
    advanceTo(11.2);
    EXPECT_TRUE(onScreen(*last)) << "shown in the first's place, the orphan dropped";
    EXPECT_EQ(orphan->superview(), nullptr);
    EXPECT_EQ(QZToastView::queuedToasts(), std::vector { last });
    // The last toast is gone at 11.2 + 11 = 22.2 s, so at 30 s the queue is idle and the second
    // half can count from there.
    advanceTo(30);
    EXPECT_EQ(orphanBlocks, 0);

    // A screen that closes in the pause before its toast's turn.
    auto a = toast("甲");
    auto b = toast("乙");
    auto c = toast("丙");
    auto closing = std::make_shared<platform::View>(Rect(0, 0, 375, 667));
    a->toastInView(target());
    b->toastInView(closing);
    c->toastInView(target());
    // The toast before it is gone at 30 + 11 = 41.0 and the next turn is at 41.2, so 41.1 lies
    // inside the pause.
    advanceTo(30 + 11.1);
    closing.reset();
    advanceTo(30 + 11.2);
    EXPECT_EQ(b->superview(), nullptr);
    EXPECT_FALSE(onScreen(*c)) << "the next one keeps to its pause";
    // The turn at 41.2 finds its view gone and is spent, so the following toast waits one more
    // pause of 0.2 s. This differs from the first half, where the view had gone long before the
    // pause began.
    advanceTo(30 + 11.4);
    EXPECT_TRUE(onScreen(*c));
}

TEST_F(QZToastViewTest, DurationAndTopInsetPlaceTheToast)
{
    struct Case {
        double duration;
        platform::EdgeInsets insets;
        double top;
    };
    const Case cases[] = {
        { 2, {}, 0 },
        { 8, { 64, 0, 0, 0 }, 64 },
        { 8, { 64, 20, 30, 40 }, 64 },  // only the top inset counts
    };
    double start = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.duration);
        SCOPED_TRACE(c.insets.left);
        auto t = toast("已保存");
        t->setDuration(c.duration);
        t->setInsets(c.insets);
        t->toastInView(target());
        // Read straight after the hand-over, with no clock step: the frame is already in its final
        // place and the left, right and bottom insets have not changed its size.
        EXPECT_EQ(t->frame(), Rect(0, c.top, 375, 56));
        EXPECT_EQ(t->containerView()->frame(), Rect(0, 0, 375, 56));
        EXPECT_EQ(t->constraints2SuperView().size(), 4u);

        advanceTo(start + 1.5 + c.duration - 0.01);
        EXPECT_FALSE(t->isDismissed());
        advanceTo(start + 1.5 + c.duration);
        EXPECT_TRUE(t->isDismissed());
        // Slide-in and slide-out make 3 s, plus the duration and the pause: 5.2 s for the 2 s
        // toast and 11.2 s for the others. The next toast is then queued when its turn is free.
        start += 3 + c.duration + 0.2;
        advanceTo(start);
    }
}

TEST_F(QZToastViewTest, HandedOverFromWorkerThreadsEachShowsInItsTurn)
{
    constexpr int kThreads = 4, kEach = 3;
    // Filled on the main thread before the workers start. Each worker then walks just its own
    // inner list, so the lists need no lock; what the threads share is the toast queue.
    std::vector<std::vector<std::shared_ptr<QZToastView>>> byThread(kThreads);
    for (int i = 0; i < kThreads; ++i)
        for (int j = 0; j < kEach; ++j)
            byThread[i].push_back(toast("线程" + std::to_string(i) + "-" + std::to_string(j)));

    auto view = target();
    std::vector<std::thread> workers;
    for (int i = 0; i < kThreads; ++i)
        workers.emplace_back([&, i] {
            for (auto& t : byThread[i])
                t->toastInView(view);
        });
    for (auto& w : workers)
        w.join();

    // Read after the joins, when the hand-overs are complete. The order between threads is not
    // fixed, so the checks below look at the order within a thread.
    auto queue = QZToastView::queuedToasts();
    ASSERT_EQ(queue.size(), std::size_t(kThreads * kEach));
    // Each thread's toasts keep their order.
    for (const auto& mine : byThread) {
        // Positions of one thread's toasts in the queue; rising positions mean that their order
        // was kept, whatever lies between them.
        std::vector<std::size_t> at;
        for (const auto& t : mine)
            at.push_back(std::find(queue.begin(), queue.end(), t) - queue.begin());
        EXPECT_TRUE(std::is_sorted(at.begin(), at.end()));
    }
    // The head's first showing runs on the main thread.
    EXPECT_TRUE(testsupport::runUntil([&] { return onScreen(*queue.front()); }));

    // Turns are counted from the moment the head was seen on screen, because its first showing
    // does not happen inside the workers' calls.
    const double shownAt = elapsed();
    for (std::size_t i = 0; i < queue.size(); ++i) {
        SCOPED_TRACE(i);
        advanceTo(shownAt + 11.2 * double(i));
        int shown = 0;
        for (const auto& t : queue)
            shown += onScreen(*t) ? 1 : 0;
        // Counts over the whole queue, so two toasts overlapping would fail as surely as a missing
        // one.
        EXPECT_EQ(shown, 1);
        EXPECT_TRUE(onScreen(*queue[i]));
    }
}

TEST_F(QZToastViewTest, RendersAsABannerOverAList)
{
    auto t = toast("新版本已就绪，点击前往设置开启消息免打扰");
    t->setOnOpenAccessory([](QZToastView&) { });
    t->toastInView(target());
    // Goes past the 1.5 s slide-in, so the picture shows the banner at rest.
    clock.advance(2);
    driver.settle();

    const auto dir = std::filesystem::current_path() / "screens";
    std::filesystem::create_directories(dir);
    const auto path = (dir / "toast_over_list.png").string();
    ASSERT_TRUE(driver.screenshot(path));
    auto image = platform::Image::fromFile(path);
    ASSERT_TRUE(image);
    // Pixels per point, as the screen is 375 points wide; an image 750 wide gives 2. The banner is
    // sampled at y = 28, half of its 56 height, and the list at y = 200, well below it.
    const double scale = image->size().width / 375;
    // The banner is dark; the rows below it stay light.
    EXPECT_LT(image->colorAt(int(4 * scale), int(28 * scale)).r, 0.3);
    EXPECT_GT(image->colorAt(int(4 * scale), int(200 * scale)).r, 0.9);

    // The message keeps its size while two lines hold it; a longer one
    // shrinks to show whole instead of being cut off.
    EXPECT_EQ(t->messageLabel()->drawnFont().pointSize(), 14);
    // Not queued or shown: the shrunken font can be read from the label as soon as the message is
    // set.
    auto longer = toast("新版本已就绪，点击前往设置开启消息免打扰。关闭后仍可在设置里的新消息通知中随时重新开启或关闭");
    EXPECT_LT(longer->messageLabel()->drawnFont().pointSize(), 14);
}
