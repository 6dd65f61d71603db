/*
 * Lets the user swipe through customer detail pages built on demand from a list shared with the
 * opener. The sliding base class asks for pages by index, and building one near the end also calls
 * loadMoreBlock_. When a page is shown, its title and button move into this screen's bar and it is
 * told to load. A notification that a customer moved to the open sea closes the gap with an
 * animation and then rebuilds the pages from the shared list.
 */
#include "crm/customers/CrmCustomerSlidingViewController.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/sliding/YVSlidingViewNormalTransition.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/customers/CrmCustomerDetailController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"

namespace {

constexpr const char* kMoveToOpenSea = "crmCustomerMoveToOpenSea";

} // namespace

std::shared_ptr<CrmCustomerSlidingViewController> CrmCustomerSlidingViewController::controllerForCusomters(
    const std::shared_ptr<CustomerList>& customers, std::int64_t showIndex, std::function<void()> loadMoreBlock)
{
    auto controller = std::make_shared<CrmCustomerSlidingViewController>();
    // The pointer is shared, not the contents copied, so customers the opener adds or removes show
    // up here. A null list becomes an empty one, which lets the other methods use customers_
    // unchecked.
    controller->customers_ = customers ? customers : std::make_shared<CustomerList>();
    controller->showingIndex_ = showIndex;
    controller->loadMoreBlock_ = std::move(loadMoreBlock);
    controller->mode_ = 0;
    return controller;
}

std::shared_ptr<CrmCustomerSlidingViewController> CrmCustomerSlidingViewController::controllerForOpenSeaCusomters(
    const std::shared_ptr<CustomerList>& customers, std::int64_t showIndex, std::function<void()> loadMoreBlock)
{
    auto controller = controllerForCusomters(customers, showIndex, std::move(loadMoreBlock));
    controller->mode_ = 1;
    return controller;
}

CrmCustomerSlidingViewController::~CrmCustomerSlidingViewController()
{
    // The observer is registered under the raw this pointer, so the entry has to go before the
    // object does.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void CrmCustomerSlidingViewController::viewDidLoad()
{
    YVSlidingViewController::viewDidLoad();
    view()->setBackgroundColor(platform::Color::black());
    setAnimator(std::make_shared<YVSlidingViewNormalTransition>());
    std::weak_ptr<CrmCustomerSlidingViewController> weak
        = std::static_pointer_cast<CrmCustomerSlidingViewController>(shared_from_this());
    platform::NotificationCenter::defaultCenter().addObserver(this, kMoveToOpenSea, [weak](const platform::Notification& n) {
        if (auto self = weak.lock())
            self->onCustomerRemoved(n);
    });
    scrollToPage(showingIndex_, false);
}

std::int64_t CrmCustomerSlidingViewController::numberOfViewController()
{
    return static_cast<std::int64_t>(customers_->size());
}

std::shared_ptr<platform::ViewController> CrmCustomerSlidingViewController::viewControllerForIndex(std::int64_t index)
{
    configScrollView();
    // With 20 customers, index 15 asks for nothing (20 < 20 is false), while index 16 does (20 <
    // 21). The count is taken before the block runs, so customers it adds at once are not seen
    // until the next call.
    const auto count = static_cast<std::int64_t>(customers_->size());
    // Near the end (or past it) the opener is asked for more; it sends one
    // request at a time however often it is asked.
    if (count < index + 5 && loadMoreBlock_)
        loadMoreBlock_();
    // An index outside the list yields no page; didShowPage and onCustomerRemoved both accept a
    // null page.
    if (index < 0 || index >= count)
        return nullptr;
    auto customer = (*customers_)[static_cast<std::size_t>(index)];
    ++pagesBuilt_;
    // Each page is the customer's detail, loading when shown.
    if (mode_ == 1)
        return CrmCustomerDetailController::controllerWithOpenSeaCustomer(customer);
    return CrmCustomerDetailController::controllerForSlidingWithCustomer(customer);
}

void CrmCustomerSlidingViewController::viewWillAppear(bool animated)
{
    YVSlidingViewController::viewWillAppear(animated);
    auto navigation = navigationController();
    // Only a push onto the stack passes this test; coming back from a screen above leaves the back
    // titles alone.
    if (!navigation || !isMovingToParentViewController())
        return;
    const auto stack = navigation->viewControllers();
    const auto at = std::find(stack.begin(), stack.end(), shared_from_this());
    // The first screen of the stack has nothing below it, so at - 1 would be out of range.
    if (at != stack.end() && at != stack.begin())
        (*(at - 1))->navigationItem().setBackBarButtonItem(
            std::make_shared<platform::BarButtonItem>("", platform::BarButtonItemStyle::Plain));
}

void CrmCustomerSlidingViewController::didShowPage(std::int64_t, const std::shared_ptr<platform::ViewController>& page)
{
    if (!page)
        return;
    // The bar shows the title and the button of the page in view.
    navigationItem().setTitleView(page->navigationItem().titleView());
    // A page without a button clears the one left by the previous page.
    navigationItem().setRightBarButtonItem(page->navigationItem().rightBarButtonItem());
    if (auto sliding = std::dynamic_pointer_cast<CrmCustomerSlidingPage>(page))
        sliding->showData();
}

void CrmCustomerSlidingViewController::scrollViewWillBeginDragging(platform::ScrollView& scroll)
{
    YVSlidingViewController::scrollViewWillBeginDragging(scroll);
    trackEvent("M10521");
}

// Counts on the shared list having lost the customer already, while the child pages still stand at
// their old positions.
void CrmCustomerSlidingViewController::onCustomerRemoved(const platform::Notification&)
{
    if (customers_->empty()) {
        AlertBox::showMessage("该公海已经没有客户了", 2);
        popOrDismissTop(true);
        return;
    }
    const auto current = calculateCurrentPage();
    if (current < 0)
        return;
    // Example: five customers become four. At page 2, next is 3 and that page slides in. At the
    // last page, 4, next is 5, cut to 3, so the previous page slides in instead.
    auto next = current + 1;
    if (next >= static_cast<std::int64_t>(customers_->size()))
        next = static_cast<std::int64_t>(customers_->size()) - 1;
    auto currentPage = childViewControllerForIndex(current);
    auto nextPage = childViewControllerForIndex(next);
    std::weak_ptr<CrmCustomerSlidingViewController> weak
        = std::static_pointer_cast<CrmCustomerSlidingViewController>(shared_from_this());
    // Runs after the animation. The page is clamped to the shorter list, 4 becoming min(4, 3) = 3,
    // and the children are dropped because they were built for the old positions.
    const auto rebuild = [weak, current](bool) {
        if (auto self = weak.lock()) {
            self->setCurrentPage(std::min<std::int64_t>(current, static_cast<std::int64_t>(self->customers_->size()) - 1));
            self->scrollToPage(self->currentPage(), false);
            self->removeAllChildViewControllers();
        }
    };
    // With one customer left and page 0 in view, next is cut back to 0, the same page, so there is
    // nothing to animate.
    if (!currentPage || !nextPage || nextPage == currentPage) {
        rebuild(true);
        return;
    }
    auto moving = nextPage->view();
    moving->setShadowColor(platform::Color::black());
    moving->setShadowOpacity(0.3);
    moving->setShadowRadius(5);
    moving->setShadowOffset({ 0, 3 });
    const auto target = currentPage->view()->frame();
    platform::View::animate(0.35, [moving, target] { moving->setFrame(target); }, rebuild);
}
