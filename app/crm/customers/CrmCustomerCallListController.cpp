/*
 * Shows a scrolling list of customers, with a call button on each row. viewDidLoad builds the
 * scroll view and the call component, then starts load(), whose reply ends in show() or in a
 * single message label. Both reply handlers hold the screen weakly, so a reply that comes after it
 * is gone does nothing. The screen is created by name once registerCrmCustomerCallList() has run.
 */
#include "crm/customers/CrmCustomerCallListController.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/customers/CrmCustomerDic.h"
#include "crm/customers/CrmCustomerSearchParam.h"
#include "crm/customers/CrmPhoneCallComponent.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

namespace {

using platform::Color;
using platform::Rect;

// Fits the 40 high call button with 8 above and below it.
constexpr double kRowHeight = 56;

} // namespace

CrmCustomerCallListController::CrmCustomerCallListController()
{
    setTitle("客户电话");
}

void CrmCustomerCallListController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(Color::rgb(244, 246, 248));
    list_ = std::make_shared<platform::ScrollView>(Rect(0, 0, root->bounds().width(), root->bounds().height()));
    list_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    root->addSubview(list_);
    calls_ = CrmPhoneCallComponent::create();
    // shared_from_this() needs an owning shared_ptr, so this can't move to the constructor.
    calls_->setDelegate(std::static_pointer_cast<platform::ViewController>(shared_from_this()));
    // Comes last because the reply handlers use list_ and calls_.
    load();
}

void CrmCustomerCallListController::load()
{
    CrmCustomerSearchParam param;
    param.searchMode = 5;
    param.limit = 20;
    std::weak_ptr<CrmCustomerCallListController> weak =
        std::static_pointer_cast<CrmCustomerCallListController>(shared_from_this());
    CrmCustomerDic::customersForParam(param,
        [weak](const std::vector<std::shared_ptr<CrmCustomer>>& customers) {
            if (auto self = weak.lock())
                self->show(customers);
        },
        [weak](const std::string& message, const std::string&) {
            auto self = weak.lock();
            if (!self)
                return;
            auto label = std::make_shared<platform::Label>(Rect(16, 16, self->list_->bounds().width() - 32, 40));
            // An empty message falls back to a fixed text, so that a failure never leaves a blank
            // screen.
            label->setText(message.empty() ? std::string("客户读取失败") : message);
            self->list_->addSubview(label);
        });
}

// Stacks the rows from top to bottom by a running y. It removes no earlier rows; load() runs once,
// from viewDidLoad.
void CrmCustomerCallListController::show(const std::vector<std::shared_ptr<CrmCustomer>>& customers)
{
    const double width = list_->bounds().width();
    double y = 8;
    for (const auto& customer : customers) {
        auto row = std::make_shared<platform::View>(Rect(8, y, width - 16, kRowHeight));
        row->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
        row->setBackgroundColor(Color::whiteColor());
        row->setCornerRadius(4);
        auto name = std::make_shared<platform::Label>(Rect(12, 8, width - 90, 22));
        name->setText(customer->name());
        name->setFont(platform::Font::systemFont(15));
        row->addSubview(name);
        auto detail = std::make_shared<platform::Label>(Rect(12, 30, width - 90, 18));
        detail->setText(customer->statusName() + "  " + customer->ownerName());
        detail->setFont(platform::Font::systemFont(12));
        detail->setTextColor(Color::rgb(153, 153, 153));
        row->addSubview(detail);
        // Placed in the row's coordinates: at width 320 the row is 304 wide and the button spans
        // 248 to 292, leaving 12 at the right. The name and detail labels end at 242, clear of it.
        auto call = std::make_shared<platform::Button>(Rect(width - 16 - 56, 8, 44, 40));
        call->setAutoresizingMask(platform::Autoresizing::FlexibleLeftMargin);
        call->setImage(bundleImage("select_contacts_icon_call"));
        call->setAccessibilityIdentifier("CrmCustomerCallList.call." + customer->name());
        // A customer without an id is bound as 0.
        calls_->setPhoneCallButton(call, 0, customer->customerId().value_or(0));
        row->addSubview(call);
        list_->addSubview(row);
        y += kRowHeight + 8;
    }
    // y already includes the gap after the last row: two rows give 8 + 2 * 64 = 136, and no
    // customers give 8.
    list_->setContentSize({ width, y });
}

void registerCrmCustomerCallList()
{
    // The factory ignores its string argument, as the screen takes no parameters.
    ScreenFactoryRegistry::registerFactory<std::string>(CrmCustomerCallListController::kScreenName,
        [](const std::string&) { return std::make_shared<CrmCustomerCallListController>(); });
}
