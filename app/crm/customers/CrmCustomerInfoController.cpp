#include "crm/customers/CrmCustomerInfoController.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/categories/StringAdditions.h"
#include "SDK/categories/StringDateDisplay.h"
#include "SDK/customViews/AlertBox.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/customers/CrmCustomerDic.h"
#include "crm/foundation/forms/GNFormBaseCell.h"
#include "crm/foundation/forms/GNFormField.h"
#include "crm/foundation/forms/GNFormTableController.h"
#include "crm/foundation/forms/GNFormTextLimit.h"
#include "crm/foundation/forms/GnFormNoteCell.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

namespace {

// The limits of the customer's text rows, as its form gives them.
constexpr std::size_t kNameLimit = 100;
constexpr std::size_t kPhoneLimit = 30;
constexpr std::size_t kFaxLimit = 100;
constexpr std::size_t kUrlLimit = 200;
constexpr std::size_t kAddressLimit = 500;
constexpr std::size_t kZipcodeLimit = 100;
constexpr std::size_t kRemarksLimit = 1000;

std::optional<std::int64_t> createdIdOf(const Json& reply)
{
    const Json* data = reply.is_object() && reply.contains("data") ? &reply["data"] : nullptr;
    if (!data)
        return std::nullopt;
    if (data->is_number_integer())
        return data->get<std::int64_t>();
    if (data->is_string()) {
        const auto& text = data->get_ref<const std::string&>();
        if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        return std::stoll(text);
    }
    return std::nullopt;
}

void postCustomerChangedLater()
{
    platform::RunLoop::main().schedule(CrmCustomerInfoController::kChangedNoticeDelay,
        [] { platform::NotificationCenter::defaultCenter().post(CrmCustomerInfoController::kCustomerChanged); });
}

} // namespace

CrmCustomerInfoController::CrmCustomerInfoController()
    : customer_(std::make_shared<CrmCustomer>())
{
}

std::weak_ptr<CrmCustomerInfoController> CrmCustomerInfoController::weakEditor()
{
    return std::static_pointer_cast<CrmCustomerInfoController>(shared_from_this());
}

void CrmCustomerInfoController::setCustomer(const std::shared_ptr<CrmCustomer>& customer)
{
    auto copy = customer ? std::dynamic_pointer_cast<CrmCustomer>(customer->copyWithZone()) : nullptr;
    customer_ = copy ? copy : std::make_shared<CrmCustomer>();
    clampToLimits(*customer_);
    if (isViewLoaded())
        reloadData();
}

void CrmCustomerInfoController::clampToLimits(CrmCustomer& customer)
{
    customer.setName(gnCutToUtf16Length(customer.name(), kNameLimit));
    customer.setPhone(gnCutToUtf16Length(customer.phone(), kPhoneLimit));
    customer.setFax(gnCutToUtf16Length(customer.fax(), kFaxLimit));
    customer.setUrl(gnCutToUtf16Length(customer.url(), kUrlLimit));
    customer.setAddress(gnCutToUtf16Length(customer.address(), kAddressLimit));
    customer.setZipcode(gnCutToUtf16Length(customer.zipcode(), kZipcodeLimit));
    const GNValue& remarks = customer.remarks();
    if (remarks.isDictionary() && remarks["content"].isText()) {
        const std::string& content = remarks["content"].asText();
        std::string cut = gnCutToUtf16Length(content, kRemarksLimit);
        if (cut != content) {
            GNValue kept = remarks;
            kept.set("content", GNValue::text(std::move(cut)));
            customer.setRemarks(std::move(kept));
        }
    }
}

std::shared_ptr<GNForm> CrmCustomerInfoController::form() { return customer_; }

std::string CrmCustomerInfoController::getPageCode() const
{
    return customer_ && customer_->customerId() ? kPageCode : "";
}

void CrmCustomerInfoController::viewDidLoad()
{
    CrmBaseInfoController::viewDidLoad();
    initTitle();
    if (formStyle() != 0)
        loadCustomer();
}

void CrmCustomerInfoController::initTitle()
{
    setTitle(formStyle() == 0 ? kNewTitle : kInfoTitle);
}

void CrmCustomerInfoController::loadCustomer()
{
    const std::uint64_t generation = beginRecordLoad();
    auto weak = weakEditor();
    CrmCustomerDic::customerInfoForCustomerIdFromRemote(customer_->customerId(),
        [weak, generation](const std::shared_ptr<CrmCustomer>& loaded) {
            auto self = weak.lock();
            // A save or load started since: this record is already older
            // than what the user has.
            if (!self || !self->recordLoadLanded(generation))
                return;
            if (loaded) {
                self->customer_ = loaded;
                clampToLimits(*self->customer_);
            }
            self->reloadData();
            self->initTitle();
            self->addFooter();
        },
        [weak, generation](const std::string& message, const std::string&) {
            auto self = weak.lock();
            if (!self || !self->recordLoadLanded(generation))
                return;
            AlertBox::showMessage(message.empty() ? CrmCustomerDic::kRequestFailed : message, 2);
        });
}

void CrmCustomerInfoController::addFooter()
{
    auto table = tableView();
    if (footerLabel_ || !table)
        return;
    auto footer = std::make_shared<platform::View>(platform::Rect(0, 0, 320, 70));
    footer->setBackgroundColor(platform::Color::clear());
    footerLabel_ = std::make_shared<platform::Label>(platform::Rect(10, 10, 300, 16));
    footerLabel_->setFont(platform::Font::systemFont(12));
    footerLabel_->setTextColor(platform::Color::rgb(140, 145, 152));
    footerLabel_->setTextAlignment(platform::TextAlignment::Right);
    footerLabel_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    footerLabel_->setAccessibilityIdentifier("crmCustomerFooter");
    if (const auto& created = customer_->createdAt())
        footerLabel_->setText(kFooterPrefix + formatedDateStringStyle0(std::to_string(*created)));
    footer->addSubview(footerLabel_);
    table->setTableFooterView(footer);
}

bool CrmCustomerInfoController::beforeSaveForm()
{
    customer_->setName(trimWhitespaceAndNewlines(customer_->name()));
    if (customer_->name().empty()) {
        AlertBox::showMessage(kNameMissing, 2);
        return false;
    }
    clampToLimits(*customer_);
    return true;
}

void CrmCustomerInfoController::didSaveForm()
{
    outdateRecordLoads();
    const bool created = !customer_->customerId();
    auto weak = weakEditor();
    CrmCustomerDic::saveCustomerToRemote(*customer_,
        [weak, created](const Json& reply) {
            auto self = weak.lock();
            if (!self)
                return;
            AlertBox::showMessage(kSaved, 2);
            postCustomerChangedLater();
            if (created) {
                self->customer_->setCustomerId(createdIdOf(reply));
                self->afterSaveForm(true);
                if (qrb_isCurrentTopViewController(*self))
                    popOrDismissTop(true);
                if (self->didCreatedCustomer_)
                    self->didCreatedCustomer_(self->customer_);
                return;
            }
            self->continueSaves(true, [self] { self->loadCustomer(); });
        },
        [weak](const std::string& message, const std::string&) {
            auto self = weak.lock();
            if (!self)
                return;
            AlertBox::showMessage(message.empty() ? kSaveFailed : message, 2);
            self->continueSaves(false, nullptr);
        });
}

void CrmCustomerInfoController::willDisplayCell(platform::TableView& table, platform::TableViewCell& cell,
    const platform::IndexPath& indexPath)
{
    CrmBaseInfoController::willDisplayCell(table, cell, indexPath);
    auto* note = dynamic_cast<GnFormNoteCell*>(&cell);
    if (!note || formStyle() != 1)
        return;
    auto weak = weakEditor();
    note->valueDidChanged = [weak](GnFormNoteCell&) {
        if (auto self = weak.lock())
            self->saveWhenFree();
    };
}

void CrmCustomerInfoController::registerScreen()
{
    ScreenFactoryRegistry::registerFactory<std::shared_ptr<CrmCustomer>>("CrmCustomerInfoController",
        [](const std::shared_ptr<CrmCustomer>& customer) {
            auto editor = std::make_shared<CrmCustomerInfoController>();
            editor->setCustomer(customer);
            return editor;
        });
    ScreenFactoryRegistry::registerFactory<CrmCustomerInfoRequest>("CrmCustomerInfoController",
        [](const CrmCustomerInfoRequest& request) {
            auto editor = std::make_shared<CrmCustomerInfoController>();
            editor->setCustomer(request.customer);
            editor->setDidCreatedCustomer(request.didCreatedCustomer);
            return editor;
        });
    // The developer page's samples over the demo's customers: "新建客户",
    // "客户信息" (华东精密, the demo user's own) and "客户信息（只读）" (a
    // customer of an open sea).
    ScreenFactoryRegistry::registerFactory<std::string>("CrmCustomerInfoSample", [](const std::string& name) {
        auto customer = std::make_shared<CrmCustomer>();
        if (name == "客户信息")
            customer->setCustomerId(7001);
        else if (name == "客户信息（只读）")
            customer->setCustomerId(7903);
        auto editor = std::make_shared<CrmCustomerInfoController>();
        editor->setCustomer(customer);
        return editor;
    });
}
