#include "crm/customers/CrmCustomerSlidingViewController.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/sliding/YVSlidingViewNormalTransition.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/customers/CrmCustomerDic.h"
#include "crm/customers/CrmScreenRequests.h"
#include "crm/foundation/views/CrmColors.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"

namespace {

constexpr const char* kMoveToOpenSea = "crmCustomerMoveToOpenSea";
constexpr const char* kDetailScreen = "CrmCustomerDetailController";

} // namespace

CrmCustomerSlidingPlaceholder::CrmCustomerSlidingPlaceholder(std::shared_ptr<CrmCustomer> customer, bool openSea)
    : customer_(std::move(customer))
    , openSea_(openSea)
{
    auto title = std::make_shared<platform::Label>(platform::Rect(0, 0, 200, 44));
    title->setFont(platform::Font::boldSystemFont(17));
    title->setTextAlignment(platform::TextAlignment::Center);
    title->setText(customer_ ? customer_->name() : std::string());
    navigationItem().setTitleView(title);
}

void CrmCustomerSlidingPlaceholder::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    view()->setBackgroundColor(kCrmBackgroundColor);
    const double w = view()->bounds().width();
    nameLabel_ = std::make_shared<platform::Label>(platform::Rect(15, 80, w - 30, 30));
    nameLabel_->setFont(platform::Font::boldSystemFont(20));
    view()->addSubview(nameLabel_);
    detailLabel_ = std::make_shared<platform::Label>(platform::Rect(15, 120, w - 30, 120));
    detailLabel_->setFont(platform::Font::systemFont(14));
    detailLabel_->setNumberOfLines(0);
    detailLabel_->setTextColor(platform::Color::rgb(139, 144, 151));
    view()->addSubview(detailLabel_);
    fill();
}

void CrmCustomerSlidingPlaceholder::fill()
{
    if (!nameLabel_ || !customer_)
        return;
    nameLabel_->setText(customer_->name());
    std::string lines;
    const auto add = [&](const char* title, const std::string& value) {
        if (!value.empty())
            lines += std::string(title) + value + "\n";
    };
    add("客户状态：", customer_->statusName());
    add("负责人：", customer_->ownerName());
    add("电话：", customer_->phone());
    add("地址：", customer_->address());
    if (openSea_)
        add("公海：", customer_->openseaName());
    detailLabel_->setText(lines);
}

void CrmCustomerSlidingPlaceholder::showData()
{
    if (loaded_ || !customer_)
        return;
    loaded_ = true;
    std::weak_ptr<CrmCustomerSlidingPlaceholder> weak
        = std::static_pointer_cast<CrmCustomerSlidingPlaceholder>(shared_from_this());
    CrmCustomerDic::customerInfoForCustomerIdFromRemote(customer_->customerId(),
        [weak](const std::shared_ptr<CrmCustomer>& loaded) {
            if (auto self = weak.lock(); self && loaded) {
                self->customer_->copy(*loaded);
                self->fill();
            }
        },
        [](const std::string& message, const std::string&) {
            if (!message.empty())
                AlertBox::showMessage(message, 2);
        });
}

std::shared_ptr<CrmCustomerSlidingViewController> CrmCustomerSlidingViewController::controllerForCusomters(
    const std::shared_ptr<CustomerList>& customers, std::int64_t showIndex, std::function<void()> loadMoreBlock)
{
    auto controller = std::make_shared<CrmCustomerSlidingViewController>();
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
    const auto count = static_cast<std::int64_t>(customers_->size());
    // Near the end (or past it) the opener is asked for more; it sends one
    // request at a time however often it is asked.
    if (count < index + 5 && loadMoreBlock_)
        loadMoreBlock_();
    if (index < 0 || index >= count)
        return nullptr;
    auto customer = (*customers_)[static_cast<std::size_t>(index)];
    ++pagesBuilt_;
    if (ScreenFactoryRegistry::hasFactory(kDetailScreen)) {
        CrmCustomerDetailRequest request;
        request.customer = customer;
        request.needReloadCustomer = false;
        request.forSliding = true;
        request.openSea = mode_ == 1;
        if (auto page = ScreenFactoryRegistry::make(kDetailScreen, request))
            return page;
    }
    return std::make_shared<CrmCustomerSlidingPlaceholder>(customer, mode_ == 1);
}

void CrmCustomerSlidingViewController::didShowPage(std::int64_t, const std::shared_ptr<platform::ViewController>& page)
{
    if (!page)
        return;
    // The bar shows the title and the button of the page in view.
    navigationItem().setTitleView(page->navigationItem().titleView());
    navigationItem().setRightBarButtonItem(page->navigationItem().rightBarButtonItem());
    if (auto sliding = std::dynamic_pointer_cast<CrmCustomerSlidingPage>(page))
        sliding->showData();
}

void CrmCustomerSlidingViewController::scrollViewWillBeginDragging(platform::ScrollView& scroll)
{
    YVSlidingViewController::scrollViewWillBeginDragging(scroll);
    trackEvent("M10521");
}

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
    auto next = current + 1;
    if (next >= static_cast<std::int64_t>(customers_->size()))
        next = static_cast<std::int64_t>(customers_->size()) - 1;
    auto currentPage = childViewControllerForIndex(current);
    auto nextPage = childViewControllerForIndex(next);
    std::weak_ptr<CrmCustomerSlidingViewController> weak
        = std::static_pointer_cast<CrmCustomerSlidingViewController>(shared_from_this());
    const auto rebuild = [weak, current](bool) {
        if (auto self = weak.lock()) {
            self->setCurrentPage(std::min<std::int64_t>(current, static_cast<std::int64_t>(self->customers_->size()) - 1));
            self->scrollToPage(self->currentPage(), false);
            self->removeAllChildViewControllers();
        }
    };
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
