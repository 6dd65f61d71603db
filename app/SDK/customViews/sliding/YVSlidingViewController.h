#pragma once
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

class YVSlidingViewTransition;

// A row of child screens in a horizontal paging scroll view, one a page, each
// page W + 20 wide so a 20-point gap follows every child. Children are made
// when their page comes within two pages of the one shown and then stay
// until removeAllChildViewControllers(). A subclass gives the number of pages
// and makes each page's child; the container reports each page shown and
// drives the transition with the scroll progress.
class YVSlidingViewController : public platform::ViewController, public platform::ScrollViewDelegate {
public:
    static constexpr double kPageGap = 20;

    // --- What a subclass provides ---
    virtual std::int64_t numberOfViewController() { return 0; }
    // A new child for the page, or none for an index outside the pages.
    virtual std::shared_ptr<platform::ViewController> viewControllerForIndex(std::int64_t) { return nullptr; }
    virtual void didShowPage(std::int64_t, const std::shared_ptr<platform::ViewController>&) { }

    // --- The container ---
    // Jumps there without animation, whatever the flag.
    void scrollToPage(std::int64_t page, bool animated);
    // The content size from the number of pages; call again when it changes.
    void configScrollView();
    // Drops every child and loads those around the current page again.
    void removeAllChildViewControllers();
    std::shared_ptr<platform::ViewController> childViewControllerForIndex(std::int64_t index) const;
    std::int64_t calculateCurrentPage() const;

    std::shared_ptr<YVSlidingViewTransition> animator() const { return animator_; }
    void setAnimator(std::shared_ptr<YVSlidingViewTransition> animator) { animator_ = std::move(animator); }
    std::int64_t currentPage() const { return currentPage_; }
    void setCurrentPage(std::int64_t page) { currentPage_ = page; }
    std::shared_ptr<platform::ScrollView> scrollView();
    double beginOffset() const { return beginOffset_; }
    const std::set<std::string>& pageSet() const { return pageSet_; }

    void viewDidLoad() override;

    void scrollViewWillBeginDragging(platform::ScrollView&) override;
    void scrollViewDidScroll(platform::ScrollView&) override;
    void scrollViewDidEndDecelerating(platform::ScrollView&) override;

private:
    double pageWidth() const;
    void resetViewControllers();
    void addChildViewControllerForIndex(std::int64_t index);
    int slideDirection() const;
    platform::View* pageView(std::int64_t index) const;

    std::shared_ptr<YVSlidingViewTransition> animator_;
    std::int64_t currentPage_ = 0;
    std::shared_ptr<platform::ScrollView> scrollView_;
    double beginOffset_ = 0;
    std::set<std::string> pageSet_;
};
