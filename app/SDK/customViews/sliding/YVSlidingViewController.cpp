/*
 * Lays child screens side by side in a paging scroll view and keeps track of the page shown. A
 * jump or a settled scroll sets the current page, loads the children around it and then reports
 * it; the start of a drag sets and loads without reporting. Between these, scroll events only feed
 * the animator. The set of loaded page keys and the tags on the children's views must agree, since
 * the first stops a page being made twice and the second finds its child again.
 */
#include "SDK/customViews/sliding/YVSlidingViewController.h"

#include <cmath>

#include "SDK/customViews/sliding/YVSlidingViewTransition.h"

using platform::Rect;

double YVSlidingViewController::pageWidth() const
{
    // view() is not const, hence the cast. A 375-point view gives pages of 395.
    return const_cast<YVSlidingViewController*>(this)->view()->bounds().size.width + kPageGap;
}

std::shared_ptr<platform::ScrollView> YVSlidingViewController::scrollView()
{
    if (!scrollView_) {
        const Rect bounds = view()->bounds();
        scrollView_ = std::make_shared<platform::ScrollView>(
            Rect { 0, 0, bounds.size.width + kPageGap, bounds.size.height });
        scrollView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
        // shared_from_this() needs a shared_ptr to own the controller already, so this must not
        // run from a constructor. The cast crosses from the controller's type to the delegate
        // interface.
        scrollView_->setDelegate(std::dynamic_pointer_cast<platform::ScrollViewDelegate>(shared_from_this()));
        scrollView_->setPagingEnabled(true);
        scrollView_->setShowsHorizontalScrollIndicator(false);
        scrollView_->setShowsVerticalScrollIndicator(false);
        view()->addSubview(scrollView_);
    }
    return scrollView_;
}

void YVSlidingViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    pageSet_.clear();
    // Only sizes the scroll view. Children come with the first scrollToPage(),
    // removeAllChildViewControllers() or drag.
    configScrollView();
}

void YVSlidingViewController::configScrollView()
{
    auto scroll = scrollView();
    // A negative page count is taken as 0. Three pages in a 375-point view make a content width of
    // 1185.
    const double pages = static_cast<double>(std::max<std::int64_t>(numberOfViewController(), 0));
    scroll->setContentSize({ pageWidth() * pages, view()->bounds().size.height });
}

void YVSlidingViewController::scrollToPage(std::int64_t page, bool /*animated*/)
{
    // Set before the offset moves, so a scroll callback caused by the move already sees the new
    // page.
    currentPage_ = page;
    scrollView()->setContentOffset({ pageWidth() * static_cast<double>(page), 0 }, false);
    // Loading comes before the report, which looks the page's child up among those loaded.
    resetViewControllers();
    didShowPage(currentPage_, childViewControllerForIndex(currentPage_));
}

void YVSlidingViewController::removeAllChildViewControllers()
{
    configScrollView();
    // A copy: removing a child changes the list.
    const auto children = childViewControllers();
    for (const auto& child : children) {
        child->willMoveToParentViewController(nullptr);
        child->view()->removeFromSuperview();
        child->removeFromParentViewController();
    }
    // Without this the old keys would make the reload skip the pages just removed.
    pageSet_.clear();
    resetViewControllers();
    didShowPage(currentPage_, childViewControllerForIndex(currentPage_));
}

std::shared_ptr<platform::ViewController> YVSlidingViewController::childViewControllerForIndex(std::int64_t index) const
{
    std::shared_ptr<platform::ViewController> found;
    for (const auto& child : childViewControllers())
        if (child->isViewLoaded() && child->view()->tag() == index)
            found = child;
    return found;
}

std::int64_t YVSlidingViewController::calculateCurrentPage() const
{
    const double x = scrollView_ ? scrollView_->contentOffset().x : 0;
    const double page = pageWidth();
    // Picks the page nearest to the offset, changing over at half a page. With pages of 395,
    // offset 197 gives -1 + 1 = 0 and offset 200 gives 0 + 1 = 1.
    return static_cast<std::int64_t>(std::floor((x - page / 2) / page)) + 1;
}

void YVSlidingViewController::resetViewControllers()
{
    // The steps can run past either end, for example to -2 at page 0; viewControllerForIndex()
    // must return null there.
    for (int step = -2; step <= 2; ++step)
        addChildViewControllerForIndex(currentPage_ + step);
}

void YVSlidingViewController::addChildViewControllerForIndex(std::int64_t index)
{
    const std::string key = std::to_string(index);
    if (pageSet_.count(key))
        return;
    // A page that yields no child leaves no key behind, so it is asked for again the next time it
    // comes near.
    auto child = viewControllerForIndex(index);
    if (!child)
        return;
    const Rect bounds = view()->bounds();
    auto childView = child->view();
    childView->setTag(static_cast<int>(index));
    // With a 375-point view, page 2 starts at 790 and is 375 wide, which leaves the gap to its
    // right.
    childView->setFrame({ static_cast<double>(index) * pageWidth(), 0, bounds.size.width, bounds.size.height });
    scrollView()->addSubview(childView);
    addChildViewController(child);
    child->didMoveToParentViewController(this);
    pageSet_.insert(key);
}

int YVSlidingViewController::slideDirection() const
{
    return scrollView_ && scrollView_->contentOffset().x > beginOffset_ ? 1 : 0;
}

platform::View* YVSlidingViewController::pageView(std::int64_t index) const
{
    auto child = childViewControllerForIndex(index);
    return child ? child->view().get() : nullptr;
}

void YVSlidingViewController::scrollViewWillBeginDragging(platform::ScrollView& scroll)
{
    // Direction and progress are both measured from this offset until the next drag begins.
    beginOffset_ = scroll.contentOffset().x;
    currentPage_ = calculateCurrentPage();
    resetViewControllers();
}

void YVSlidingViewController::scrollViewDidScroll(platform::ScrollView& scroll)
{
    const int direction = slideDirection();
    platform::View* source = pageView(currentPage_);
    // The current page stays the one the drag started on, so the source is the page being left and
    // the destination its neighbour on the side of the movement.
    const std::int64_t destination = direction == 1 ? currentPage_ + 1 : currentPage_ - 1;
    platform::View* target =
        destination >= 0 && destination < numberOfViewController() ? pageView(destination) : nullptr;
    if (!animator_)
        return;
    const double width = scroll.frame().size.width;
    // A full page of travel is 1: from offset 395 to 592.5 on a 395-point scroll view is 0.5.
    // Longer travel is held at 1.
    double progress = width > 0 ? std::fabs((scroll.contentOffset().x - beginOffset_) / width) : 0;
    progress = std::min(progress, 1.0);
    animator_->updateSourceView(source, target, progress, direction);
}

void YVSlidingViewController::scrollViewDidEndDecelerating(platform::ScrollView&)
{
    currentPage_ = calculateCurrentPage();
    // A null source with progress 1 gives the page landed on its final look, whatever the last
    // scroll event left.
    if (animator_)
        animator_->updateSourceView(nullptr, pageView(currentPage_), 1, slideDirection());
    resetViewControllers();
    didShowPage(currentPage_, childViewControllerForIndex(currentPage_));
}
