/*
 * Runs the overlay that covers the app during the first synchronisation, from the decision to show
 * it to the one registration callback at its end. Progress comes from four named notifications
 * plus fillers that time adds while there is network; the fourth signal or a timeout ends the
 * overlay after a short delay. The fixture's clock is moved by hand and the screen settled after
 * each step, so an expectation sees a finished state. The overlay sits in the shared screen mask,
 * which is where the helpers look for it.
 */
#include "account/QRBLoginLoadingView.h"

#include "SDK/NetClient/StoredValues.h"
#include "app/account/AccountSetupFixture.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/ValueControls.h"
#include "platform/ui/ViewController.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using accounttest::AccountSetupFixture;

class QRBLoginLoadingViewTest : public AccountSetupFixture {
protected:
    // The label and the coloured background give the window a real app screen for the overlay to
    // cover and blur.
    void SetUp() override
    {
        AccountSetupFixture::SetUp();
        auto app = std::make_shared<platform::ViewController>();
        auto label = std::make_shared<platform::Label>(platform::Rect { 20, 100, 280, 30 });
        label->setText("工作台");
        app->view()->addSubview(label);
        app->view()->setBackgroundColor(platform::Color::rgb(200, 220, 240));
        window->setRootViewController(app);
        driver.settle();
    }

    // Returns what show() answered. The callback only counts, which lets the tests tell no
    // registration, one and a repeated one apart.
    bool showOverlay()
    {
        const bool shown = QRBLoginLoadingView::show([this] { ++registrations; });
        driver.settle();
        return shown;
    }
    // Null when the mask holds no content or content of another type.
    std::shared_ptr<QRBLoginLoadingView> overlay() const
    {
        return std::dynamic_pointer_cast<QRBLoginLoadingView>(QZScreenMaskView::sharedInstance()->contentView());
    }
    // Both halves are needed: the mask may be off screen while it still holds a view, or on screen
    // with another one.
    bool overlayOnScreen() const { return QZScreenMaskView::sharedInstance()->superview() != nullptr && overlay(); }
    // Moves the clock in the overlay's ticks, letting each settle.
    void pass(double seconds)
    {
        // The 1e-9 keeps rounding errors in the sum from adding one more tiny step, and min()
        // shortens the last step. With a tick of 0.5 s, pass(0.75) advances 0.5 and then 0.25.
        for (double done = 0; done + 1e-9 < seconds; done += QRBLoginLoadingView::kTickSeconds) {
            clock.advance(std::min(QRBLoginLoadingView::kTickSeconds, seconds - done));
            driver.settle();
        }
    }
    // Settling after the post lets the delivery reach the overlay before the caller checks it.
    void signal(const char* name)
    {
        platform::NotificationCenter::defaultCenter().post(name);
        driver.settle();
    }

    int registrations = 0;
};

TEST_F(QRBLoginLoadingViewTest, ShowsOnlyOnTheFirstSynchronisationWithNetwork)
{
    struct Case {
        const char* what;
        bool reachable;
        const char* contactVersion;
        const char* chatVersion;
        const char* notifyVersion;
        bool shows;
    };
    // Each row after the first changes a single condition, so a failure points to the one that was
    // ignored. "0" stands for never synchronised.
    const Case cases[] = {
        { "nothing synchronised yet", true, "0", "0", "0", true },
        { "no network", false, "0", "0", "0", false },
        { "the directory was synchronised before", true, "1765700000000", "0", "0", false },
        { "the chat list was synchronised before", true, "0", "42", "0", false },
        { "the notification centre was synchronised before", true, "0", "0", "7", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::Reachability::shared().setOverride(
            c.reachable ? platform::NetworkStatus::ReachableViaWiFi : platform::NetworkStatus::NotReachable);
        // All three versions are written in every row, otherwise the value of the row before would
        // decide this one.
        setCachedValue("contactVersion", std::string(c.contactVersion));
        setCachedValue("LastChatVersion", std::string(c.chatVersion));
        setCachedValue("notifyCenterLastestVersion", std::string(c.notifyVersion));
        // Asked before showOverlay(), because an overlay that is already up makes the answer
        // false.
        EXPECT_EQ(QRBLoginLoadingView::shouldShow(), c.shows);
        EXPECT_EQ(showOverlay(), c.shows);
        EXPECT_EQ(overlayOnScreen(), c.shows);
        if (c.shows) {
            EXPECT_FALSE(QRBLoginLoadingView::shouldShow()) << "one overlay at a time";
            EXPECT_FALSE(showOverlay());
        }
        // An overlay left up would make the later rows answer false for the wrong reason.
        // Dismissing the mask directly also skips the registration, which is why the count below
        // stays 0.
        QZScreenMaskView::sharedInstance()->dismiss();
    }
    EXPECT_EQ(registrations, 0) << "the caller registers the device when there is no overlay";
}

TEST_F(QRBLoginLoadingViewTest, CreepsWhileWaitingWithNetworkAndCyclesTheEllipsis)
{
    ASSERT_TRUE(showOverlay());
    auto view = overlay();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->hintLabel1()->text(), "正在加载数据0%");
    EXPECT_FLOAT_EQ(view->progressView()->progress(), 0);

    std::vector<std::string> dots;
    for (int tick = 0; tick < 8; ++tick) {
        pass(QRBLoginLoadingView::kTickSeconds);
        dots.push_back(view->hintLabel2()->text());
    }
    // The first tick shows no dots, and the text repeats after four ticks.
    EXPECT_EQ(dots, (std::vector<std::string> { "", ".", "..", "...", "", ".", "..", "..." }));

    pass(6);  // 10 s in all: a filler every 2 s
    // The values in these tests fit (signals + fillers) / (4 + fillers). Five fillers and no
    // signal give 5/9, which is 55.6 % and is cut to 55, not rounded to 56.
    EXPECT_FLOAT_EQ(view->progressView()->progress(), 5.0f / 9.0f);
    EXPECT_EQ(view->hintLabel1()->text(), "正在加载数据55%");
    EXPECT_TRUE(overlayOnScreen());
    const auto shot = (std::filesystem::current_path() / "account-login-loading.png").string();
    EXPECT_TRUE(driver.screenshot(shot));

    // Without network the bar stands still until the signals come.
    platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
    signal(QRBLoginLoadingView::kDidPullChatsAndMsgs);
    // With network these 10 s would bring five more fillers. Without it only the one signal
    // counts: (1 + 5) / (4 + 5) = 6/9.
    pass(10);
    EXPECT_FLOAT_EQ(view->progressView()->progress(), 6.0f / 9.0f);
    EXPECT_EQ(registrations, 0);
}

TEST_F(QRBLoginLoadingViewTest, TheFourSignalsEndItAndTheRegistrationFollowsOnce)
{
    ASSERT_TRUE(showOverlay());
    auto view = overlay();
    ASSERT_TRUE(view);
    // A name outside the four must not count; otherwise the three signals below would already
    // complete the bar.
    signal("kSomethingElse");
    for (const char* name : { QRBLoginLoadingView::kDidSynchronizeContact, QRBLoginLoadingView::kDidLoadNotifyCenterItems,
             QRBLoginLoadingView::kDidPullChatsAndMsgs })
        signal(name);
    // The clock has not moved, so there are no fillers and three signals of four give exactly
    // 0.75.
    EXPECT_FLOAT_EQ(view->progressView()->progress(), 0.75f);
    EXPECT_EQ(view->hintLabel1()->text(), "正在加载数据75%");

    signal(QRBLoginLoadingView::kDidUpdateMsglistWithContact);
    EXPECT_FLOAT_EQ(view->progressView()->progress(), 1.0f);
    EXPECT_EQ(view->hintLabel1()->text(), "数据加载成功");
    EXPECT_TRUE(view->hintLabel2()->isHidden());
    EXPECT_TRUE(view->hintLabel3()->isHidden());

    clock.advance(QRBLoginLoadingView::kDismissDelay - 0.05);
    driver.settle();
    EXPECT_TRUE(overlayOnScreen()) << "still there just before 0.8 s";
    EXPECT_EQ(registrations, 0);
    // A late repeat of a signal starts no second ending.
    signal(QRBLoginLoadingView::kDidSynchronizeContact);
    // This makes 0.85 s since the fourth signal but only 0.1 s since the repeat, so the overlay
    // goes only if the repeat did not restart the delay.
    clock.advance(0.1);
    driver.settle();
    EXPECT_FALSE(overlayOnScreen());
    EXPECT_EQ(registrations, 1);
    pass(5);
    EXPECT_EQ(registrations, 1);
}

// The synchronisations post their signals from worker threads; one arriving
// while the overlay ends and is freed must find nothing to touch.
TEST_F(QRBLoginLoadingViewTest, SignalsFromWorkerThreadsOutliveTheOverlaySafely)
{
    ASSERT_TRUE(showOverlay());
    // Held weakly so that the test does not keep the overlay alive; its release is part of what is
    // checked.
    std::weak_ptr<QRBLoginLoadingView> weak = overlay();
    std::atomic<bool> stop { false };
    // A steady stream, not a flood: a poster that never pauses outruns a main
    // thread that shares a loaded machine, and the overlay's own ending
    // would wait behind its deliveries.
    std::thread poster([&stop] {
        while (!stop) {
            // This is the fourth signal the overlay needs; the main thread posts the other three
            // below.
            platform::NotificationCenter::defaultCenter().post(QRBLoginLoadingView::kDidSynchronizeContact);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    for (const char* name : { QRBLoginLoadingView::kDidLoadNotifyCenterItems, QRBLoginLoadingView::kDidPullChatsAndMsgs,
             QRBLoginLoadingView::kDidUpdateMsglistWithContact })
        signal(name);
    // The worker's first signal completes the four; on a loaded machine the
    // worker may start only after the others were counted.
    ASSERT_TRUE(testsupport::runUntil([&] {
        // The lock lasts for one check only, so no strong reference is left when the overlay
        // should be freed.
        auto view = weak.lock();
        return view && view->progressView()->progress() == 1.0f;
    }));
    clock.advance(QRBLoginLoadingView::kDismissDelay + 0.1);
    driver.settle();
    EXPECT_FALSE(overlayOnScreen());
    // The result is not used here because the next line gives the verdict.
    testsupport::runUntil([&] { return weak.expired(); });
    EXPECT_TRUE(weak.expired()) << "the overlay is freed once it is gone";
    // The stream ends before the screen is let settle: settling waits for
    // every posted delivery, and a stream that goes on has no last one.
    stop = true;
    poster.join();
    driver.settle();
    // One registration, although the worker repeated its signal many times.
    EXPECT_EQ(registrations, 1);
}

TEST_F(QRBLoginLoadingViewTest, GivesUpAfterFiveMinutes)
{
    ASSERT_TRUE(showOverlay());
    auto view = overlay();
    signal(QRBLoginLoadingView::kDidSynchronizeContact);
    // Exactly at the limit the overlay is still waiting; it gives up one tick later.
    pass(QRBLoginLoadingView::kTimeoutSeconds);
    EXPECT_TRUE(overlayOnScreen());
    // With one signal the bar is at (1 + n) / (4 + n) after n fillers, below 1 for any n. About
    // 150 fillers in 300 s give 151/154, or 98 %.
    EXPECT_LT(view->progressView()->progress(), 1.0f) << "fillers never complete the bar";
    EXPECT_NE(view->hintLabel1()->text(), "数据加载超时");

    pass(QRBLoginLoadingView::kTickSeconds);
    EXPECT_EQ(view->hintLabel1()->text(), "数据加载超时");
    EXPECT_TRUE(view->hintLabel2()->isHidden());
    EXPECT_EQ(registrations, 0);
    pass(1);
    EXPECT_FALSE(overlayOnScreen());
    // A timeout registers the device just as a completed synchronisation does.
    EXPECT_EQ(registrations, 1);
}

TEST_F(QRBLoginLoadingViewTest, ShowsTheAppBlurredBehind)
{
    ASSERT_TRUE(showOverlay());
    auto view = overlay();
    EXPECT_FALSE(view->backgroundImageView()->image());
    // The picture comes only after the blur delay, so it is absent right after showing.
    pass(QRBLoginLoadingView::kBlurDelay);
    auto picture = view->backgroundImageView()->image();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size(), platform::MainScreen::bounds().size);
}

} // namespace
