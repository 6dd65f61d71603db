/*
 * Runs a paging container inside a window and checks which pages it loads, where it places them
 * and what it reports. The fixture makes a ten-page pager the root controller, and tests move it
 * by call, by setting the offset or by a simulated drag. The pager subclass supplies the children
 * and logs requests and reports, so a test reads the logs after a step and clears them when just
 * the next step matters. The transition's angles and fades are checked apart from the pager, on
 * plain views.
 */
#include "SDK/customViews/sliding/YVSlidingViewController.h"
#include "SDK/customViews/sliding/YVSlidingViewCoverflowTransition.h"
#include "SDK/customViews/sliding/YVSlidingViewNormalTransition.h"

#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// Pages of a label each; records what the container asks and reports.
class PagerOfLabels : public YVSlidingViewController {
public:
    std::int64_t numberOfViewController() override { return pages; }
    std::shared_ptr<platform::ViewController> viewControllerForIndex(std::int64_t index) override
    {
        // Logged before the range check, so requests for pages that do not exist are recorded too.
        asked.push_back(index);
        // The container has to take null as "no child here": it asks beyond both ends and must
        // leave such indexes out of its page set.
        if (index < 0 || index >= pages || refused.count(index))
            return nullptr;
        auto child = std::make_shared<platform::ViewController>();
        auto label = std::make_shared<platform::Label>(platform::Rect(20, 40, 200, 30));
        label->setText("第" + std::to_string(index) + "页");
        child->view()->addSubview(label);
        return child;
    }
    void didShowPage(std::int64_t page, const std::shared_ptr<platform::ViewController>& child) override
    {
        shown.emplace_back(page, child);
    }

    // The container keys its pages by text. Numbers make the expected sets easy to write, and
    // std::stoll throws if a key is not a number.
    std::set<std::int64_t> loadedPages() const
    {
        std::set<std::int64_t> loaded;
        for (const auto& key : pageSet())
            loaded.insert(std::stoll(key));
        return loaded;
    }

    // Read afresh at each request. After changing it, call configScrollView() or
    // removeAllChildViewControllers() before checking the content width.
    std::int64_t pages = 10;
    std::set<std::int64_t> refused;
    std::vector<std::int64_t> asked;
    // Holds the children strongly, so a page stays alive here even after the container drops it.
    std::vector<std::pair<std::int64_t, std::shared_ptr<platform::ViewController>>> shown;
};

// Remembers every call of the transition.
class RecordingTransition : public YVSlidingViewTransition {
public:
    struct Call {
        // Raw pointers kept for comparison, not to be followed. The source is null in the call for
        // a settled page.
        platform::View* source;
        platform::View* destination;
        double progress;
        int direction;
    };
    void updateSourceView(platform::View* source, platform::View* destination, double progress,
                          int direction) override
    {
        calls.push_back({ source, destination, progress, direction });
    }
    std::vector<Call> calls;
};

class SlidingTest : public apptest::AppTest {
protected:
    SlidingTest()
    {
        window->setRootViewController(pager);
        window->makeKeyAndVisible();
        driver.settle();
    }

    double width() { return pager->view()->bounds().size.width; }
    // Distance from the start of one page to the next; page n begins at n * page(). A 375-point
    // view with a gap of 20 gives 395.
    double page() { return width() + YVSlidingViewController::kPageGap; }

    // Declared first, so the clock exists before the window and pager are built and goes after
    // them. The driver comes last because it needs the window.
    testsupport::VirtualClock clock;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<PagerOfLabels> pager = std::make_shared<PagerOfLabels>();
    platform::testing::ScreenDriver driver { window };
};

} // namespace

TEST_F(SlidingTest, PagesAreWiderByTheGapAndChildrenSitByTag)
{
    auto scroll = pager->scrollView();
    // A paging scroll view stops at multiples of its own width, so it must be wider than the
    // screen by the gap for each stop to meet a page start.
    EXPECT_EQ(scroll->frame(), platform::Rect(0, 0, width() + 20, pager->view()->bounds().size.height));
    EXPECT_DOUBLE_EQ(scroll->contentSize().width, page() * 10);
    EXPECT_TRUE(scroll->isPagingEnabled());

    pager->scrollToPage(3, true);
    EXPECT_EQ(scroll->contentOffset().x, page() * 3) << "jumps even when asked to animate";
    // Two neighbours are loaded on either side: 3 - 2 to 3 + 2.
    EXPECT_EQ(pager->loadedPages(), (std::set<std::int64_t> { 1, 2, 3, 4, 5 }));
    auto third = pager->childViewControllerForIndex(3);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->view()->tag(), 3);
    EXPECT_EQ(third->view()->frame(), platform::Rect(page() * 3, 0, width(), pager->view()->bounds().size.height));
    // Exactly one report also shows that nothing was reported during setup.
    ASSERT_EQ(pager->shown.size(), 1u);
    EXPECT_EQ(pager->shown[0].first, 3);
    EXPECT_EQ(pager->shown[0].second, third);
    EXPECT_TRUE(driver.isShown("第3页"));

    pager->pages = 0;
    pager->configScrollView();
    EXPECT_EQ(scroll->contentSize().width, 0);
}

TEST_F(SlidingTest, OnePageAsksAroundItAndAsksAgainForARefusedPage)
{
    pager->pages = 1;
    pager->configScrollView();
    pager->scrollToPage(0, false);
    // The range of two on either side is not clipped to the page count, so page 0 asks for -2 to
    // 2. Nothing was cleared before, so setup asked for no page.
    EXPECT_EQ(pager->asked, (std::vector<std::int64_t> { -2, -1, 0, 1, 2 }));
    EXPECT_EQ(pager->loadedPages(), (std::set<std::int64_t> { 0 }));
    EXPECT_EQ(pager->childViewControllers().size(), 1u);

    // Loaded pages are not asked again; a page that had no child is.
    pager->pages = 3;
    pager->refused = { 2 };
    pager->configScrollView();
    pager->asked.clear();
    pager->scrollToPage(1, false);
    // The range around page 1 is -1 to 3. Page 0 is already loaded and is skipped; 2 is refused
    // and 3 lies past the end.
    EXPECT_EQ(pager->asked, (std::vector<std::int64_t> { -1, 1, 2, 3 }));
    pager->refused.clear();
    pager->asked.clear();
    pager->scrollToPage(1, false);
    // Page 1 now has a child and drops out. A null answer is not remembered, so -1, 2 and 3 are
    // asked again.
    EXPECT_EQ(pager->asked, (std::vector<std::int64_t> { -1, 2, 3 }));
    EXPECT_EQ(pager->loadedPages(), (std::set<std::int64_t> { 0, 1, 2 }));
}

// The offset divided by page() is rounded to the nearest whole number, a half going up: 2.4 gives
// 2 and 2.5 gives 3.
TEST_F(SlidingTest, CurrentPageIsTheOneWhoseMiddleIsNearest)
{
    auto scroll = pager->scrollView();
    struct Case {
        double offset;
        std::int64_t page;
    } cases[] = {
        { 0, 0 }, { page() / 2 - 0.5, 0 }, { page() / 2, 1 }, { page(), 1 }, { page() * 2.4, 2 }, { page() * 2.5, 3 },
    };
    for (const auto& c : cases) {
        scroll->setContentOffset({ c.offset, 0 });
        EXPECT_EQ(pager->calculateCurrentPage(), c.page) << c.offset;
    }
}

TEST_F(SlidingTest, DragToTheNextPageDrivesTheTransitionAndLoadsFurther)
{
    auto transition = std::make_shared<RecordingTransition>();
    // Scrolling comes before the animator is set, so the first recorded call belongs to the drag.
    pager->scrollToPage(3, false);
    pager->setAnimator(transition);
    const auto third = pager->childViewControllerForIndex(3)->view().get();
    const auto fourth = pager->childViewControllerForIndex(4)->view().get();

    const platform::Point middle = window->bounds().center();
    // The finger travels 240 points to the left, which brings in the page with the higher index.
    driver.drag({ middle.x + 120, middle.y }, { middle.x - 120, middle.y });
    clock.advance(1);
    driver.settle();

    EXPECT_EQ(pager->currentPage(), 4);
    // Still the offset where the drag began, not where it ended.
    EXPECT_EQ(pager->beginOffset(), page() * 3);
    // Page 4 needs 2 to 6; page 1 stays from the earlier scroll, since moving on does not unload
    // distant pages.
    EXPECT_EQ(pager->loadedPages(), (std::set<std::int64_t> { 1, 2, 3, 4, 5, 6 }));
    ASSERT_FALSE(pager->shown.empty());
    EXPECT_EQ(pager->shown.back().first, 4);

    // One call while sliding and one on settling are the least that can come. How many fall
    // between is left open, so just their range is checked.
    ASSERT_GE(transition->calls.size(), 2u);
    const auto& sliding = transition->calls.front();
    EXPECT_EQ(sliding.source, third);
    EXPECT_EQ(sliding.destination, fourth);
    EXPECT_EQ(sliding.direction, 1);
    for (const auto& call : transition->calls) {
        EXPECT_GE(call.progress, 0);
        EXPECT_LE(call.progress, 1);
    }
    const auto& settled = transition->calls.back();
    EXPECT_EQ(settled.source, nullptr);
    EXPECT_EQ(settled.destination, fourth);
    EXPECT_EQ(settled.progress, 1);
}

TEST_F(SlidingTest, CoverflowTurnsAndFadesByProgressAndDirection)
{
    using Turn = YVSlidingViewCoverflowTransition;
    constexpr double degree = std::numbers::pi / 180;
    struct Case {
        double progress;
        int direction;
        // With direction 1 the source turns 20 * progress degrees and the destination -20 * (1 -
        // progress); direction 0 flips both signs. Alpha runs from 1 to 0.6 for the source and
        // back up for the destination, so both are 0.8 halfway.
        double sourceDegrees, sourceAlpha, destinationDegrees, destinationAlpha;
    } cases[] = {
        { 0, 1, 0, 1, -20, 0.6 },
        { 0.5, 1, 10, 0.8, -10, 0.8 },
        { 0.5, 0, -10, 0.8, 10, 0.8 },
        { 1, 0, -20, 0.6, 0, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.progress << " " << c.direction);
        EXPECT_NEAR(Turn::sourceTurn(c.progress, c.direction).radians, c.sourceDegrees * degree, 1e-12);
        EXPECT_NEAR(Turn::sourceTurn(c.progress, c.direction).alpha, c.sourceAlpha, 1e-12);
        EXPECT_NEAR(Turn::destinationTurn(c.progress, c.direction).radians, c.destinationDegrees * degree, 1e-12);
        EXPECT_NEAR(Turn::destinationTurn(c.progress, c.direction).alpha, c.destinationAlpha, 1e-12);
    }

    // On screen: a turned page looks narrower and fades; a settled page
    // stands flat and opaque again.
    auto source = std::make_shared<platform::View>(platform::Rect(0, 0, 375, 600));
    auto destination = std::make_shared<platform::View>(platform::Rect(395, 0, 375, 600));
    YVSlidingViewCoverflowTransition coverflow;
    coverflow.updateSourceView(source.get(), destination.get(), 0.5, 1);
    EXPECT_LT(source->transform().sx, 1);
    EXPECT_DOUBLE_EQ(source->alpha(), 0.8);
    EXPECT_DOUBLE_EQ(destination->alpha(), 0.8);
    // The same destination was left turned and faded by the call above, so this shows that
    // settling resets it, even with a null source.
    coverflow.updateSourceView(nullptr, destination.get(), 1, 1);
    EXPECT_TRUE(destination->transform().isIdentity());
    EXPECT_DOUBLE_EQ(destination->alpha(), 1);

    YVSlidingViewNormalTransition normal;
    auto untouched = std::make_shared<platform::View>(platform::Rect(0, 0, 375, 600));
    normal.updateSourceView(untouched.get(), nullptr, 0.5, 1);
    EXPECT_TRUE(untouched->transform().isIdentity());
    EXPECT_EQ(untouched->alpha(), 1);
}

TEST_F(SlidingTest, RemovingAllChildrenRebuildsAroundTheCurrentPage)
{
    pager->scrollToPage(5, false);
    auto before = pager->childViewControllerForIndex(5);
    pager->pages = 6;
    pager->removeAllChildViewControllers();
    EXPECT_EQ(pager->scrollView()->contentSize().width, page() * 6);
    // Around page 5 the range is 3 to 7, but 6 and 7 no longer exist with six pages.
    EXPECT_EQ(pager->loadedPages(), (std::set<std::int64_t> { 3, 4, 5 }));
    auto after = pager->childViewControllerForIndex(5);
    ASSERT_TRUE(after);
    // The test still holds the old child, so its address cannot be reused and a different pointer
    // means a new object.
    EXPECT_NE(after, before);
    EXPECT_EQ(before->parentViewController(), nullptr);
    EXPECT_EQ(before->view()->superview(), nullptr);
    EXPECT_EQ(pager->shown.back().first, 5);
    EXPECT_EQ(pager->shown.back().second, after);
}
