/*
 * Runs free functions for progress HUDs, toasts, overlays and view geometry against a real window
 * and reads the result back from the view tree. The HUD calls do their work later on the main
 * loop, so a test calls, lets the driver settle and then looks, while a toast asked for on the
 * main thread is up when the call returns. Time comes from a virtual clock that a test moves by
 * hand. The loading count, the network override and the device version outlive a single fixture,
 * so the tests that change them bring them back before they end.
 */
#include "SDK/NetClient/screen/ProgressFunctions.h"

#include "SDK/customViews/AlertBox.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <atomic>
#include <filesystem>
#include <thread>

using platform::ProgressHUD;
using platform::Rect;
using platform::View;

namespace {

// A screen with a right bar button in a navigation stack, in the key window,
// on a virtual clock.
class ProgressFunctionsTest : public apptest::AppTest {
protected:
    // Builds the screen completely before the window shows it, then settles once, so a test starts
    // from a finished layout with no work left over from showing the window.
    ProgressFunctionsTest()
    {
        screen->setTitle("审批");
        screen->view()->setBackgroundColor(platform::Color::whiteColor());
        screen->navigationItem().setRightBarButtonItem(
            std::make_shared<platform::BarButtonItem>("提交", platform::BarButtonItemStyle::Plain));
        window->setRootViewController(platform::NavigationController::create(screen));
        window->makeKeyAndVisible();
        driver.settle();
    }

    // Returns the whole list rather than the first HUD, so a test can tell one HUD from two
    // stacked on the same view.
    std::vector<std::shared_ptr<ProgressHUD>> hudsOf(const std::shared_ptr<View>& view) const
    {
        return ProgressHUD::allHUDsForView(view.get());
    }
    std::shared_ptr<platform::BarButtonItem> rightButton() const { return screen->navigationItem().rightBarButtonItem(); }

    // The order of these members matters: the clock exists before anything that could start a
    // timer and is destroyed last, and the driver is built from the window declared just above it.
    testsupport::VirtualClock clock;
    std::shared_ptr<platform::ViewController> screen = std::make_shared<platform::ViewController>();
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    platform::testing::ScreenDriver driver { window };
};

} // namespace

TEST_F(ProgressFunctionsTest, HudFromAWorkerThreadShowsAndHidesOnTheMainThread)
{
    auto view = screen->view();
    // Joining here also shows that the call does not wait for the main thread. The main loop is
    // not turning during the join, so a call that waited for it would never return.
    std::thread([view] { showHudInView(view, "加载中"); }).join();
    EXPECT_TRUE(hudsOf(view).empty()) << "the work waits for the main loop";
    // Turning the loop lets the queued work run; the condition then sees exactly one HUD on the
    // view.
    ASSERT_TRUE(testsupport::runUntil([&] { return hudsOf(view).size() == 1; }));
    EXPECT_EQ(hudsOf(view)[0]->labelText(), "加载中");
    driver.settle();
    EXPECT_TRUE(driver.isShown("加载中"));

    std::thread([view] { hideHudInView(view); }).join();
    ASSERT_TRUE(testsupport::runUntil([&] { return hudsOf(view).empty(); }));
    driver.settle();
    EXPECT_FALSE(driver.isShown("加载中"));
    // This search covers the whole window, so it would also find a HUD that had left the view's
    // own list but was still on screen.
    EXPECT_EQ(driver.find<ProgressHUD>(), nullptr);
}

TEST_F(ProgressFunctionsTest, ShowThenHideOnOneThreadRunInCallOrder)
{
    // The hide is called while no HUD exists yet. It works because it queues behind the show; a
    // hide that ran at once would find nothing, and the HUD would then come up and stay.
    auto view = screen->view();
    showHudInView(view, "加载中");
    EXPECT_TRUE(hudsOf(view).empty()) << "never inside the call";
    hideHudInView(view);
    driver.settle();
    EXPECT_EQ(driver.find<ProgressHUD>(), nullptr);

    // Many shows and hides from several threads end with nothing shown.
    std::vector<std::thread> threads;
    // Four threads with 25 pairs each queue 100 shows and 100 hides in an unknown mix. Each hide
    // still follows the show of its own thread, so the last job in the queue is a hide whatever
    // the mix.
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([view] {
            for (int j = 0; j < 25; ++j) {
                showHudInView(view, "加载中");
                hideHudInView(view);
            }
        });
    // All calls must be queued before the loop is drained, or a late show could arrive after the
    // check.
    for (auto& t : threads)
        t.join();
    driver.settle();
    EXPECT_EQ(driver.find<ProgressHUD>(), nullptr);
}

TEST_F(ProgressFunctionsTest, AbsentViewPutsTheHudOnTheAppWindow)
{
    // With neither a view nor a text, the HUD falls back to the window and covers its full bounds.
    showHudInView(nullptr);
    driver.settle();
    ASSERT_EQ(hudsOf(window).size(), 1u);
    EXPECT_TRUE(hudsOf(window)[0]->label()->isHidden()) << "no text, no label";
    EXPECT_EQ(hudsOf(window)[0]->frame(), window->bounds());

    // Show and hide treat a null view differently: show falls back to the window, hide does
    // nothing. Whoever shows a HUD without a view has to pass the window to take it down, as the
    // next hide does.
    hideHudInView(nullptr);
    driver.settle();
    EXPECT_EQ(hudsOf(window).size(), 1u) << "an absent view hides nothing";
    hideHudInView(window);
    driver.settle();
    EXPECT_TRUE(hudsOf(window).empty());
}

TEST_F(ProgressFunctionsTest, GlobalLoadingIsCounted)
{
    // The count goes 1, 2, 1 before the loop turns. It is above zero, so a HUD is up, and the
    // second show has not stacked another one. The next hide brings it to 0 and the HUD goes.
    showGlobalLoading();
    showGlobalLoading();
    hideGlobalLoading();
    driver.settle();
    EXPECT_EQ(hudsOf(window).size(), 1u) << "two shows, one hide: still up, and only one";
    hideGlobalLoading();
    driver.settle();
    EXPECT_TRUE(hudsOf(window).empty());

    // A stray hide leaves no debt: the next show shows.
    hideGlobalLoading();
    showGlobalLoading();
    driver.settle();
    EXPECT_EQ(hudsOf(window).size(), 1u);
    hideGlobalLoading();
    driver.settle();
    EXPECT_TRUE(hudsOf(window).empty());

    // Counted from other threads too.
    std::thread([] { showGlobalLoading(); showGlobalLoading(); }).join();
    std::thread([] { hideGlobalLoading(); }).join();
    driver.settle();
    EXPECT_EQ(hudsOf(window).size(), 1u);
    std::thread([] { hideGlobalLoading(); }).join();
    driver.settle();
    EXPECT_TRUE(hudsOf(window).empty());
}

TEST_F(ProgressFunctionsTest, GlobalHideLeavesAnotherHudOnTheWindow)
{
    // Both HUDs go to the same window, so the global hide has to take away its own HUD and not
    // simply whatever it finds there. The text tells which of the two is left.
    showHudInView(nullptr, "上传中");
    showGlobalLoading();
    hideGlobalLoading();
    driver.settle();
    ASSERT_EQ(hudsOf(window).size(), 1u);
    EXPECT_EQ(hudsOf(window)[0]->labelText(), "上传中");
    // Takes down the remaining HUD so that the window is empty when the test ends.
    hideHudInView(window);
    driver.settle();
}

TEST_F(ProgressFunctionsTest, RightButtonIsBlockedWhileTheHudShows)
{
    // A view deep in the screen finds the screen along its responder chain.
    auto inner = std::make_shared<View>(Rect(0, 0, 200, 200));
    screen->view()->addSubview(inner);
    showHudBlockingRightButton(inner, "提交中");
    EXPECT_TRUE(rightButton()->isEnabled()) << "scheduled, not done in the call";
    driver.settle();
    EXPECT_FALSE(rightButton()->isEnabled());
    // The HUD sits on the view that was passed in, even though the button it blocks belongs to the
    // screen above.
    EXPECT_EQ(hudsOf(inner).size(), 1u);
    EXPECT_TRUE(driver.isShown("提交中"));

    // Hiding from a worker restores the button and removes the HUD once the main loop has run;
    // both are checked after the settle for that reason.
    std::thread([inner] { hideHudUnblockingRightButton(inner); }).join();
    driver.settle();
    EXPECT_TRUE(rightButton()->isEnabled());
    EXPECT_TRUE(hudsOf(inner).empty());

    // Without a view there is no screen: the HUD goes on the window.
    showHudBlockingRightButton(nullptr);
    driver.settle();
    EXPECT_TRUE(rightButton()->isEnabled());
    EXPECT_EQ(hudsOf(window).size(), 1u);
    hideHudUnblockingRightButton(window);
    driver.settle();
    EXPECT_TRUE(hudsOf(window).empty());
}

TEST_F(ProgressFunctionsTest, ShowToastShowsTheBoxForTwoSeconds)
{
    showToast("已保存");
    EXPECT_EQ(driver.toastText(), "已保存") << "at once on the main thread";
    // Two seconds of display plus 0.3 for the box to go away. The virtual clock makes this
    // immediate in real time.
    clock.advance(2.3);
    EXPECT_EQ(driver.visibleToast(), nullptr);

    // An empty text and the offline text are both swallowed. The check above has shown that no
    // toast is left, so one seen here could come only from this loop.
    for (const char* nothing : { "", AlertBox::kOfflineText }) {
        showToast(nothing);
        EXPECT_EQ(driver.visibleToast(), nullptr) << nothing;
    }
}

TEST_F(ProgressFunctionsTest, ShowToastOffTheMainThreadWaitsUntilShown)
{
    // Written by the worker and read by the main thread while both run, hence atomic.
    std::atomic<bool> returned { false };
    std::thread worker([&] {
        showToast("同步完成");
        returned = true;
    });
    // No turn of the loop after the worker returned: the box was already up.
    ASSERT_TRUE(testsupport::runUntil([&] { return returned.load(); }));
    EXPECT_EQ(driver.toastText(), "同步完成");
    worker.join();
}

TEST_F(ProgressFunctionsTest, NetworkToastOnlyWithoutNetwork)
{
    // The override sits on a shared object and would carry over into later tests, so the last line
    // of this test clears it.
    auto& reachability = platform::Reachability::shared();
    reachability.setOverride(platform::NetworkStatus::ReachableViaWiFi);
    toastIfNetworkUnavailable();
    EXPECT_EQ(driver.visibleToast(), nullptr);

    reachability.setOverride(platform::NetworkStatus::NotReachable);
    toastIfNetworkUnavailable();
    EXPECT_EQ(driver.toastText(), kNetworkPoorRetryLater);
    // This toast stays for 1.5 seconds, shorter than the two of a plain toast, with the same 0.3
    // for going away.
    clock.advance(1.5 + 0.3);
    EXPECT_EQ(driver.visibleToast(), nullptr);
    reachability.setOverride(std::nullopt);
}

TEST_F(ProgressFunctionsTest, TapOverlayConfirmsOnTapAndCancelsOnPan)
{
    struct Case {
        bool showHint;
        const char* cancelMessage;
    };
    // The hint flag governs two things at once: the hint text above the content and the toast
    // after a cancel. With the flag off, neither appears.
    for (const Case c : { Case { true, kTapOverlayCancelled }, Case { false, nullptr } }) {
        SCOPED_TRACE(c.showHint);
        // The content spans y 467 to 667, the bottom of the window. Points at y 200 and 400
        // therefore fall on the grey, and y 560 falls on the content.
        auto content = std::make_shared<View>(Rect(0, 467, 375, 200));
        content->setBackgroundColor(platform::Color::whiteColor());
        int taps = 0;
        std::shared_ptr<View> tappedOverlay;
        auto overlay = showTapOverlay(content, c.showHint, [&](const std::shared_ptr<View>& o) {
            ++taps;
            tappedOverlay = o;
        });
        driver.settle();
        EXPECT_EQ(overlay->frame(), Rect(0, 0, 375, 667));
        EXPECT_DOUBLE_EQ(overlay->alpha(), 0.9);
        const auto& subs = window->subviews();
        ASSERT_GE(subs.size(), 2u);
        // Later subviews are drawn on top and get touches first. The overlay comes directly below
        // the content, so it covers the screen without taking the content's touches.
        EXPECT_EQ(subs[subs.size() - 2], overlay);
        EXPECT_EQ(subs.back(), content) << "the content lies above the overlay";

        auto hint = driver.findText(kTapOverlayHint);
        EXPECT_EQ(hint != nullptr, c.showHint);
        if (hint) {
            // The hint starts 40 points above the content: the content's top is at 667 - 200 =
            // 467, so the hint's is at 427.
            EXPECT_EQ(hint->frame().origin.y, 667 - 200 - 40);
            EXPECT_NEAR(hint->frame().center().x, 375 / 2.0, 0.5);
        }

        // A tap on the grey confirms and leaves removing to the callback.
        ASSERT_TRUE(driver.tapAt({ 180, 200 }));
        EXPECT_EQ(taps, 1);
        EXPECT_EQ(tappedOverlay, overlay);
        // The overlay has to be in place still, as the next tap and the drag below use the same
        // one.
        EXPECT_EQ(overlay->superview(), window);
        // A tap on the content is the content's own.
        ASSERT_TRUE(driver.tapAt({ 180, 560 }));
        EXPECT_EQ(taps, 1);

        // A pan on the grey cancels. Unlike a tap it removes both overlay and content by itself,
        // and the callback must not run, so the count stays at 1.
        driver.drag({ 180, 200 }, { 180, 400 });
        driver.settle();
        EXPECT_EQ(taps, 1) << "a pan is no tap";
        EXPECT_EQ(overlay->superview(), nullptr);
        EXPECT_EQ(content->superview(), nullptr);
        if (c.cancelMessage) {
            EXPECT_EQ(driver.toastText(), c.cancelMessage);
            // Lets the cancel toast go before the next case, which expects that no toast appears.
            clock.advance(1.3);
        }
        EXPECT_EQ(driver.visibleToast(), nullptr);
    }
}

TEST_F(ProgressFunctionsTest, DimmerCentresTheViewAndGoesWithIt)
{
    auto card = std::make_shared<View>(Rect(0, 0, 275, 180));
    card->setBackgroundColor(platform::Color::whiteColor());
    card->setCornerRadius(8);
    showCenteredOnDimmer(card);
    // The dimmer is reached through the card, because showing the card wraps it in a new
    // container.
    auto dimmer = card->superview();
    ASSERT_TRUE(dimmer);
    EXPECT_EQ(dimmer->superview(), window);
    EXPECT_EQ(dimmer->frame(), Rect(0, 0, 375, 667));
    EXPECT_EQ(dimmer->backgroundColor(), platform::Color::rgb(50, 50, 50, 120 / 255.0));
    // The card keeps its size and is centred without rounding: x is (375 - 275) / 2 = 50 and y is
    // (667 - 180) / 2 = 243.5.
    EXPECT_EQ(card->frame(), Rect(50, 243.5, 275, 180));

    // One call undoes both steps of showing: the dimmer leaves the window and the card leaves the
    // dimmer, so the card could be shown again.
    removeWithContainer(card);
    EXPECT_EQ(dimmer->superview(), nullptr);
    EXPECT_EQ(card->superview(), nullptr);
    removeWithContainer(card);  // nothing left to take away
}

TEST_F(ProgressFunctionsTest, CentresAlongTheChosenAxesOnly)
{
    struct Case {
        bool horizontally, vertically;
        Rect expected;
    };
    // The parent's own origin of (10, 10) must not enter the result, since a child's frame is in
    // its parent's coordinates. The centred values are (300 - 50) / 2 = 125 and (200 - 20) / 2 =
    // 90; counting the origin would give 135 and 100.
    auto parent = std::make_shared<View>(Rect(10, 10, 300, 200));
    auto child = std::make_shared<View>();
    parent->addSubview(child);
    for (const auto& c : { Case { true, true, Rect(125, 90, 50, 20) }, Case { true, false, Rect(125, 5, 50, 20) },
             Case { false, true, Rect(7, 90, 50, 20) }, Case { false, false, Rect(7, 5, 50, 20) } }) {
        // Put back for every case, or an axis left alone would keep the value the previous case
        // gave it.
        child->setFrame(Rect(7, 5, 50, 20));
        centerInSuperview(*child, c.horizontally, c.vertically);
        EXPECT_EQ(child->frame(), c.expected) << c.horizontally << c.vertically;
    }
    // A view without a superview has nothing to be centred in and keeps its frame.
    auto orphan = std::make_shared<View>(Rect(7, 5, 50, 20));
    centerInSuperview(*orphan, true, true);
    EXPECT_EQ(orphan->frame(), Rect(7, 5, 50, 20));
}

TEST_F(ProgressFunctionsTest, FindsTheFocusedTextInputDepthFirst)
{
    auto root = screen->view();
    auto outerField = std::make_shared<platform::TextField>(Rect(10, 10, 200, 30));
    auto level1 = std::make_shared<View>(Rect(0, 50, 375, 200));
    auto level2 = std::make_shared<View>(Rect(0, 0, 375, 100));
    auto textView = std::make_shared<platform::TextView>(Rect(0, 0, 300, 80));
    // The outer field is added first, so a depth-first search meets it before the text view and
    // must go on past it while it has no focus.
    root->addSubview(outerField);
    root->addSubview(level1);
    level1->addSubview(level2);
    level2->addSubview(textView);

    EXPECT_EQ(findFirstResponder(root), nullptr);
    ASSERT_TRUE(textView->becomeFirstResponder());
    EXPECT_EQ(findFirstResponder(root), textView) << "nested two levels, past an unfocused field";
    EXPECT_EQ(findFirstResponder(textView), textView);
    // The search covers the given view and what lies below it. Focus elsewhere in the window does
    // not count.
    EXPECT_EQ(findFirstResponder(outerField), nullptr);
    // Focus moves from the text view to this field, and the same search from the root now ends at
    // the field.
    ASSERT_TRUE(outerField->becomeFirstResponder());
    EXPECT_EQ(findFirstResponder(root), outerField);
    EXPECT_EQ(findFirstResponder(nullptr), nullptr);
}

TEST_F(ProgressFunctionsTest, EnclosingTableViewIsTheViewOrItsNearestTableAncestor)
{
    auto outer = std::make_shared<platform::TableView>(Rect(0, 0, 375, 600));
    auto inner = std::make_shared<platform::TableView>(Rect(0, 0, 375, 200));
    auto deep = std::make_shared<View>(Rect(0, 0, 10, 10));
    auto holder = std::make_shared<View>(Rect(0, 0, 100, 100));
    // The chain is outer, holder, inner, deep. The holder lies between the two tables and gets the
    // outer one, because the search goes up from a view and never down into its children.
    outer->addSubview(holder);
    holder->addSubview(inner);
    inner->addSubview(deep);
    EXPECT_EQ(enclosingTableView(deep), inner);
    EXPECT_EQ(enclosingTableView(inner), inner);
    EXPECT_EQ(enclosingTableView(holder), outer);
    EXPECT_EQ(enclosingTableView(std::make_shared<View>()), nullptr);
    EXPECT_EQ(enclosingTableView(nullptr), nullptr);
}

TEST_F(ProgressFunctionsTest, ScrolledToTopAndBottom)
{
    struct Case {
        double offsetY, contentHeight, frameHeight;
        bool top, bottom;
    };
    // The top is reached at an offset of 0 or less, the bottom when offset plus frame height is at
    // least the content height. With 1000 of content and a frame of 400, 300 + 400 = 700 is short
    // of the end and 600 + 400 = 1000 is on it.
    const Case cases[] = {
        { 0, 1000, 400, true, false },
        { 300, 1000, 400, false, false },
        { 600, 1000, 400, false, true },
        { 650, 1000, 400, false, true },  // bounced past the end
        { -40, 1000, 400, true, false },  // pulled down
        { 0, 300, 400, true, true },      // content shorter than the frame
        { 0, 400, 400, true, true },
    };
    for (const auto& c : cases) {
        platform::ScrollView scroll(Rect(0, 0, 375, c.frameHeight));
        scroll.setContentSize({ 375, c.contentHeight });
        // A scroll view's position is the origin of its bounds, so this sets the offset directly,
        // including values beyond either end.
        scroll.setBounds(Rect(0, c.offsetY, 375, c.frameHeight));
        EXPECT_EQ(isScrolledToTop(scroll), c.top) << c.offsetY << " of " << c.contentHeight;
        EXPECT_EQ(isScrolledToBottom(scroll), c.bottom) << c.offsetY << " of " << c.contentHeight;
    }
}

TEST_F(ProgressFunctionsTest, GrowingAViewMovesTheSiblingsAfterIt)
{
    auto parent = std::make_shared<View>(Rect(0, 0, 375, 600));
    // The old right edge is 10 + 100 = 110 and the old bottom 10 + 50 = 60. A sibling that starts
    // at or past one of these edges moves by the growth on that axis; the two axes are judged
    // separately.
    auto view = std::make_shared<View>(Rect(10, 10, 100, 50));
    auto right = std::make_shared<View>(Rect(110, 10, 40, 50));     // starts at the old right edge
    auto farRight = std::make_shared<View>(Rect(200, 300, 40, 50));
    auto overlapping = std::make_shared<View>(Rect(100, 10, 40, 50));
    auto below = std::make_shared<View>(Rect(10, 60, 100, 30));     // starts at the old bottom
    auto left = std::make_shared<View>(Rect(0, 0, 10, 10));
    for (auto& v : { view, right, farRight, overlapping, below, left })
        parent->addSubview(v);

    // The width grows by 20. The overlapping sibling starts at 100, before the old edge of 110,
    // and stays where it is.
    setFrameShiftingSiblings(*view, Rect(10, 10, 120, 50));
    EXPECT_EQ(view->frame(), Rect(10, 10, 120, 50));
    EXPECT_EQ(right->frame(), Rect(130, 10, 40, 50));
    EXPECT_EQ(farRight->frame(), Rect(220, 300, 40, 50));
    EXPECT_EQ(overlapping->frame(), Rect(100, 10, 40, 50));
    EXPECT_EQ(below->frame(), Rect(10, 60, 100, 30)) << "the height did not change";
    EXPECT_EQ(left->frame(), Rect(0, 0, 10, 10));

    // The height grows by 30 from the old bottom of 60. The right sibling starts at y 10, above
    // that edge, so it keeps its place.
    setFrameShiftingSiblings(*view, Rect(10, 10, 120, 80));
    EXPECT_EQ(below->frame(), Rect(10, 90, 100, 30));
    EXPECT_EQ(farRight->frame(), Rect(220, 330, 40, 50));
    EXPECT_EQ(right->frame(), Rect(130, 10, 40, 50));

    // Shrinking moves them back; growth of 0.1 or less moves nothing.
    setFrameShiftingSiblings(*view, Rect(10, 10, 100, 80));
    EXPECT_EQ(right->frame(), Rect(110, 10, 40, 50));
    setFrameShiftingSiblings(*view, Rect(10, 10, 100.05, 80.1));
    EXPECT_EQ(right->frame(), Rect(110, 10, 40, 50));
    EXPECT_EQ(below->frame(), Rect(10, 90, 100, 30));
    // The view itself takes the new frame exactly, even when the change is too small to move its
    // siblings.
    EXPECT_EQ(view->frame(), Rect(10, 10, 100.05, 80.1));
}

TEST_F(ProgressFunctionsTest, ResizingAroundTheBottomRightMovesTheSiblingsBeforeIt)
{
    auto parent = std::make_shared<View>(Rect(0, 0, 375, 600));
    auto view = std::make_shared<View>(Rect(200, 200, 100, 50));
    auto left = std::make_shared<View>(Rect(150, 200, 50, 50));    // ends at the old left edge
    auto above = std::make_shared<View>(Rect(200, 100, 100, 100)); // ends at the old top
    auto right = std::make_shared<View>(Rect(300, 200, 50, 50));
    auto under = std::make_shared<View>(Rect(200, 250, 100, 50));
    for (auto& v : { view, left, above, right, under })
        parent->addSubview(v);

    // The fixed corner is (300, 250), so the new origin is 300 - 120 = 180 and 250 - 60 = 190. The
    // left sibling ends at the old left edge of 200 and moves left by 20; the one above ends at
    // the old top of 200 and moves up by 10.
    setSizeKeepingBottomRight(*view, 120, 60);
    EXPECT_EQ(view->frame(), Rect(180, 190, 120, 60)) << "the bottom-right corner stays";
    EXPECT_EQ(left->frame(), Rect(130, 200, 50, 50));
    EXPECT_EQ(above->frame(), Rect(200, 90, 100, 100));
    EXPECT_EQ(right->frame(), Rect(300, 200, 50, 50));
    EXPECT_EQ(under->frame(), Rect(200, 250, 100, 50));
}

TEST_F(ProgressFunctionsTest, PictureAboveTitleInsets)
{
    auto& device = platform::Device::current();
    // The version belongs to the shared device and is restored at the end. The checks in between
    // are EXPECTs, which do not leave the test, so the restore is reached even after a failure.
    const auto version = device.systemVersion();
    auto buttonPtr = std::make_shared<platform::Button>(Rect(0, 0, 80, 80));
    auto& button = *buttonPtr;
    button.setImage(platform::Image::solid({ 30, 24 }, platform::Color::black()));
    button.setTitle("拍照");
    button.titleLabel()->setFont(platform::Font::systemFont(12));
    // The picture and the title label need real frames, because the older branch takes its sizes
    // from them.
    button.layoutIfNeeded();
    const auto title = platform::measureText("拍照", platform::Font::systemFont(12), 0, 1);

    // The system version picks the branch. Here the title moves left by the picture's width of 30
    // and down by its height plus a gap, 24 + 6 = 30. The picture's insets use the measured text
    // size.
    device.setSystemVersion("10.3.3");
    layoutImageAboveTitle(button);
    EXPECT_EQ(button.titleEdgeInsets(), (platform::EdgeInsets { -75, -30, -30, 0 }));
    EXPECT_EQ(button.imageEdgeInsets(), (platform::EdgeInsets { -75 - (title.height + 6), 0, 0, -title.width }));

    device.setSystemVersion("6.1");
    // Both sizes are read before the second call, so the expected insets come from the frames that
    // call starts with.
    const auto pictureFrame = button.imageView()->frame().size;
    const auto titleFrame = button.titleLabel()->frame().size;
    layoutImageAboveTitle(button);
    EXPECT_EQ(button.titleEdgeInsets(), (platform::EdgeInsets { 0, -pictureFrame.width, -(pictureFrame.height + 6), 0 }));
    EXPECT_EQ(button.imageEdgeInsets(), (platform::EdgeInsets { -(titleFrame.height + 6), 0, 0, -titleFrame.width }));
    device.setSystemVersion(version);
}

TEST_F(ProgressFunctionsTest, EnablesEveryButtonButNotInsideButtons)
{
    auto root = std::make_shared<View>(Rect(0, 0, 375, 600));
    auto direct = std::make_shared<platform::Button>(Rect(0, 0, 50, 30));
    auto holder = std::make_shared<View>(Rect(0, 40, 375, 100));
    auto nested = std::make_shared<platform::Button>(Rect(0, 0, 50, 30));
    auto outerButton = std::make_shared<platform::Button>(Rect(0, 200, 200, 60));
    auto insideButton = std::make_shared<platform::Button>(Rect(0, 0, 50, 30));
    root->addSubview(direct);
    root->addSubview(holder);
    holder->addSubview(nested);
    root->addSubview(outerButton);
    outerButton->addSubview(insideButton);
    // Everything starts disabled, so a button found enabled afterwards was reached by the search.
    // The nested one lies below a plain view and is reached; the one inside a button is not.
    for (auto& b : { direct, nested, outerButton, insideButton })
        b->setEnabled(false);

    enableAllButtons(*root);
    EXPECT_TRUE(direct->isEnabled());
    EXPECT_TRUE(nested->isEnabled());
    EXPECT_TRUE(outerButton->isEnabled());
    EXPECT_FALSE(insideButton->isEnabled()) << "the search does not go into buttons";
}

TEST_F(ProgressFunctionsTest, RendersAScreenWithALabelledHud)
{
    auto list = std::make_shared<platform::Label>(Rect(16, 84, 343, 24));
    list->setText("请假申请 · 王小明 · 待审批");
    screen->view()->addSubview(list);
    showHudInView(screen->view(), "加载中");
    driver.settle();
    // The picture goes to a folder under the working directory, and creating that folder is no
    // error if it already exists.
    const auto dir = std::filesystem::current_path() / "screens";
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(driver.screenshot((dir / "screen_with_hud.png").string()));
    // The HUD has to stay up until the screenshot is taken, so hiding comes after it.
    hideHudInView(screen->view());
    driver.settle();
}

TEST_F(ProgressFunctionsTest, RendersTheTapOverlayUnderItsContent)
{
    auto content = std::make_shared<View>(Rect(0, 507, 375, 160));
    content->setBackgroundColor(platform::Color::whiteColor());
    auto prompt = std::make_shared<platform::Label>(Rect(16, 16, 343, 24));
    prompt->setText("确认删除这条记录？");
    content->addSubview(prompt);
    // The callback is empty because no tap is made; the overlay is needed only for its looks and
    // is removed by hand at the end.
    auto overlay = showTapOverlay(content, true, [](const std::shared_ptr<View>&) { });
    driver.settle();
    const auto dir = std::filesystem::current_path() / "screens";
    std::filesystem::create_directories(dir);
    const auto path = (dir / "tap_overlay.png").string();
    ASSERT_TRUE(driver.screenshot(path));
    auto image = platform::Image::fromFile(path);
    ASSERT_TRUE(image);
    // The picture may have more than one pixel per point, so points are turned into pixels with
    // the ratio of its width to the 375 points of the window.
    const double scale = double(image->pixelWidth()) / 375;
    // Dark grey over the screen, the content white above it.
    EXPECT_NEAR(image->colorAt(int(300 * scale), int(300 * scale)).r, 0.9 / 3 + 0.1, 0.03);
    EXPECT_GT(image->colorAt(int(300 * scale), int(600 * scale)).r, 0.95);
    overlay->removeFromSuperview();
    content->removeFromSuperview();
}
