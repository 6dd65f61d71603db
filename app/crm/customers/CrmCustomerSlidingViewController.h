#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "SDK/customViews/sliding/YVSlidingViewController.h"

class CrmCustomer;
namespace platform {
struct Notification;
}

// A page of the swipe view: it loads its customer only when shown.
class CrmCustomerSlidingPage {
public:
    virtual ~CrmCustomerSlidingPage() = default;
    virtual void showData() = 0;
};

// The customers' detail pages side by side: pages of the current customer
// and two on each side, more asked of the opener near the end, and a page
// closed up when its customer leaves the list. The list is the opener's own.
class CrmCustomerSlidingViewController : public YVSlidingViewController {
public:
    using CustomerList = std::vector<std::shared_ptr<CrmCustomer>>;

    static std::shared_ptr<CrmCustomerSlidingViewController> controllerForCusomters(
        const std::shared_ptr<CustomerList>& customers, std::int64_t showIndex, std::function<void()> loadMoreBlock);
    static std::shared_ptr<CrmCustomerSlidingViewController> controllerForOpenSeaCusomters(
        const std::shared_ptr<CustomerList>& customers, std::int64_t showIndex, std::function<void()> loadMoreBlock);
    ~CrmCustomerSlidingViewController() override;

    const std::shared_ptr<CustomerList>& customers() const { return customers_; }
    std::int64_t showingIndex() const { return showingIndex_; }
    int mode() const { return mode_; }
    // How many pages were made (benchmarks and tests).
    std::int64_t pagesBuilt() const { return pagesBuilt_; }

    std::int64_t numberOfViewController() override;
    std::shared_ptr<platform::ViewController> viewControllerForIndex(std::int64_t index) override;
    void didShowPage(std::int64_t index, const std::shared_ptr<platform::ViewController>& page) override;
    void onCustomerRemoved(const platform::Notification& notification);

    void viewDidLoad() override;
    // Pushed, it leaves the screen below an empty back title: its own back
    // button shows only the arrow.
    void viewWillAppear(bool animated) override;
    void didReceiveMemoryWarning() override { removeAllChildViewControllers(); }
    void scrollViewWillBeginDragging(platform::ScrollView& scroll) override;

private:
    std::shared_ptr<CustomerList> customers_;
    std::int64_t showingIndex_ = 0;
    std::function<void()> loadMoreBlock_;
    int mode_ = 0;
    std::int64_t pagesBuilt_ = 0;
};
