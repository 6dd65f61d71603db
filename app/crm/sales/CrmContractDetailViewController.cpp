/*
 * Shows one contract as a header above two tabs, its payment plans and its payment records, and
 * reloads it when the contract list is reported as changed. contract_ has to be set before the
 * view loads, which controllerForContract takes care of. viewDidLoad wires up the views and ends
 * with refresh, whose answer goes to loadSuccess or loadFailed unless a newer load has started.
 * The selected tab, kept in isPlanView_, decides whether the add button creates a plan or a
 * record.
 */
#include "crm/sales/CrmContractDetailViewController.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/screen/OncePrompts.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "crm/foundation/views/CrmColors.h"
#include "crm/sales/CrmContract.h"
#include "crm/sales/CrmContractDic.h"
#include "crm/sales/CrmContractInfoViewController.h"
#include "crm/sales/CrmContractParts.h"
#include "crm/sales/CrmContractPaymentPlan.h"
#include "crm/sales/CrmContractPaymentPlanInfoController.h"
#include "crm/sales/CrmContractPaymentPlanTableViewController.h"
#include "crm/sales/CrmContractPaymentRecord.h"
#include "crm/sales/CrmContractPaymentRecordInfoController.h"
#include "crm/sales/CrmContractPaymentRecordTableViewController.h"
#include "crm/sales/CrmContractScreens.h"
#include "crm/sales/CrmSlideSwitchContractView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationItem.h"

namespace crmcontractdetail {

// The last header line starts at 66 and is 22 high, so it ends at 88 and leaves 8 points below it.
constexpr double kHeaderHeight = 96;

} // namespace crmcontractdetail

std::shared_ptr<CrmContractDetailViewController> CrmContractDetailViewController::controllerForContract(
    const std::shared_ptr<CrmContract>& contract)
{
    auto screen = std::make_shared<CrmContractDetailViewController>();
    // The screen works on its own copy, so changes to it do not reach the caller's record. With no
    // contract given, an empty one stands in: contract_ is never null here, and refresh does
    // nothing because there is no id.
    screen->contract_ = contract ? contract->copyContract() : std::make_shared<CrmContract>(Json::object());
    return screen;
}

CrmContractDetailViewController::~CrmContractDetailViewController()
{
    // The observer is registered under this raw pointer, so it has to be removed before the
    // address stops being valid.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void CrmContractDetailViewController::loadView()
{
    const auto bounds = platform::MainScreen::bounds();
    auto view = std::make_shared<platform::View>(bounds);
    const double w = bounds.width();
    header_ = std::make_shared<platform::View>(platform::Rect(0, 0, w, crmcontractdetail::kHeaderHeight));
    header_->setBackgroundColor(platform::Color::whiteColor());
    header_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    header_->setAccessibilityIdentifier("crmContractHeader");
    // Adds one header line and returns its value label. With a caption, the caption takes 15 to 85
    // and the value starts at 85; without one, the value starts at 15 in bold. The 30 points taken
    // off keep the text clear of the right edge. Capturing by reference is fine because the lambda
    // is used only within loadView.
    const auto line = [&](double y, double size, platform::Color color, const char* caption, const char* id) {
        if (caption) {
            auto title = std::make_shared<platform::Label>(platform::Rect(15, y, 70, 22));
            title->setFont(platform::Font::systemFont(size));
            title->setTextColor(platform::Color::rgb(139, 144, 151));
            title->setText(caption);
            header_->addSubview(title);
        }
        const double left = caption ? 85 : 15;
        auto label = std::make_shared<platform::Label>(platform::Rect(left, y, w - left - 30, 22));
        label->setFont(caption ? platform::Font::systemFont(size) : platform::Font::boldSystemFont(size));
        label->setTextColor(color);
        label->setAccessibilityIdentifier(id);
        header_->addSubview(label);
        return label;
    };
    cpyName_ = line(12, 17, platform::Color::rgb(51, 51, 51), nullptr, "crmContractName");
    customerName_ = line(42, 14, platform::Color::rgb(51, 51, 51), "客户", "crmContractCustomer");
    customerSignedName_ = line(66, 14, platform::Color::rgb(51, 51, 51), "负责人", "crmContractOwner");
    view->addSubview(header_);
    // The tabs fill what is left under the header after a gap of 8: on a screen 568 high they
    // start at 104 and are 464 high.
    sliderSwitchView_ = std::make_shared<CrmSlideSwitchContractView>(platform::Rect(
        0, crmcontractdetail::kHeaderHeight + 8, w, bounds.height() - crmcontractdetail::kHeaderHeight - 8));
    sliderSwitchView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    sliderSwitchView_->setBackgroundColor(platform::Color::whiteColor());
    view->addSubview(sliderSwitchView_);
    setView(view);
}

void CrmContractDetailViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    setTitle(kTitle);
    view()->setBackgroundColor(platform::Color::rgb(244, 246, 248));
    setEdgesForExtendedLayout(0);

    auto self = std::static_pointer_cast<CrmContractDetailViewController>(shared_from_this());
    // The handlers below are stored in objects this screen holds, so a strong pointer in them
    // would form a cycle and the screen would never be freed.
    std::weak_ptr<CrmContractDetailViewController> weak = self;
    header_->setUserInteractionEnabled(true);
    header_->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer&) {
        if (auto screen = weak.lock())
            screen->tapContractName();
    }));
    // Shows the names the caller already had, so the header is not blank while the first load
    // runs.
    setupHeader();

    auto add = std::make_shared<platform::BarButtonItem>(platform::BarButtonSystemItem::Add, [weak](platform::BarButtonItem&) {
        if (auto screen = weak.lock())
            screen->addPaymentInfo();
    });
    add->setAccessibilityLabel("crmContractAdd");
    navigationItem().setRightBarButtonItem(add);

    platform::NotificationCenter::defaultCenter().addObserver(this, CrmContractInfoViewController::kContractListChanged,
        [weak](const platform::Notification&) {
            if (auto screen = weak.lock())
                screen->refresh();
        });

    sliderSwitchView_->setTabItemNormalColor(platform::SlideSwitchView::colorFromHexRGB("1d1d1d"));
    sliderSwitchView_->setTabItemSelectedColor(platform::SlideSwitchView::colorFromHexRGB("2888E5"));
    if (auto shadow = bundleImage("crm_slider_shadow.png"))
        sliderSwitchView_->setShadowImage(shadow->resizableImage({ 0, 0, 4, 0 }));
    sliderSwitchView_->iconForTab = [](int index) {
        return bundleImage(index == 0 ? "crm_contract_plan_icon" : "crm_contract_record_icon");
    };
    paymentPlanListView_ = std::make_shared<CrmContractPaymentPlanTableViewController>();
    paymentPlanListView_->setContract(contract_);
    paymentPlanListView_->setTitle("回款计划");
    paymentRecodeListView_ = std::make_shared<CrmContractPaymentRecordTableViewController>();
    paymentRecodeListView_->setContract(contract_);
    paymentRecodeListView_->setTitle("回款记录");
    addChildViewController(paymentPlanListView_);
    addChildViewController(paymentRecodeListView_);
    // The plans must stay first: iconForTab and slideSwitchViewDidSelectTab both take index 0 to
    // mean the plan tab.
    sliderSwitchView_->setViewArray({ paymentPlanListView_, paymentRecodeListView_ });
    sliderSwitchView_->setDelegate(std::static_pointer_cast<platform::SlideSwitchViewDelegate>(self));
    sliderSwitchView_->buildUI();
    // Set by hand so that the add button matches the first tab before any selection has been
    // reported.
    isPlanView_ = true;
    refresh();
}

void CrmContractDetailViewController::viewDidAppear(bool animated)
{
    QZViewController::viewDidAppear(animated);
    showOnceTip(kTip, "crmAddPayment", nullptr);
}

void CrmContractDetailViewController::setupHeader()
{
    cpyName_->setText(contract_->name());
    customerName_->setText(contract_->customerName());
    customerSignedName_->setText(contract_->customerOwnerName());
}

// Does nothing for a contract without an id, or once the screen has decided to close.
void CrmContractDetailViewController::refresh()
{
    if (closing_ || !contract_->contractId())
        return;
    showHudInView(view(), "");
    // Numbers each load so that only the latest answer counts. If loads 1 and 2 are both under
    // way, latestLoad_ is 2 and the answer to 1 is dropped, whichever arrives first; the answer to
    // 2 then hides the progress display.
    const std::uint64_t load = ++latestLoad_;
    std::weak_ptr<CrmContractDetailViewController> weak
        = std::static_pointer_cast<CrmContractDetailViewController>(shared_from_this());
    CrmContractDic::contractDetailForContractId(contract_->contractId(),
        [weak, load](const std::shared_ptr<CrmContract>& loaded) {
            auto self = weak.lock();
            if (self && load == self->latestLoad_)
                self->loadSuccess(loaded);
        },
        [weak, load](const std::string& message, const std::string& status) {
            auto self = weak.lock();
            if (self && load == self->latestLoad_)
                self->loadFailed(message, status);
        });
}

// An answer without a contract keeps the one on show but still counts as a load, so a later
// failure other than status "0" will not close the screen.
void CrmContractDetailViewController::loadSuccess(const std::shared_ptr<CrmContract>& contract)
{
    loadedOnce_ = true;
    if (contract)
        contract_ = contract;
    setupHeader();
    hideHudInView(view());
}

void CrmContractDetailViewController::loadFailed(const std::string& message, const std::string& status)
{
    hideHudInView(view());
    if (!message.empty())
        AlertBox::showMessage(message, 2);
    // A reload that failed on the way or at the server keeps what is shown;
    // a first load that failed, or access refused, leaves the contract.
    if (loadedOnce_ && status != "0")
        return;
    // Set before the delay starts, so a change notification arriving in the meantime cannot begin
    // another load on a screen about to go.
    closing_ = true;
    std::weak_ptr<CrmContractDetailViewController> weak
        = std::static_pointer_cast<CrmContractDetailViewController>(shared_from_this());
    // The wait leaves time to read the message. The weak pointer covers the user leaving first, in
    // which case nothing is removed.
    platform::RunLoop::main().schedule(kCloseDelay, [weak] {
        if (auto self = weak.lock())
            crmcontract::removeScreen(self);
    });
}

// Gives no stage until the plan list has loaded, because a number worked out from a list not yet
// read could repeat an existing stage. addPaymentInfo then leaves the stage unset.
std::optional<std::int64_t> CrmContractDetailViewController::maxPlanStage() const
{
    if (!paymentPlanListView_ || !paymentPlanListView_->hasLoaded())
        return std::nullopt;
    return crmcontract::proposedStage(paymentPlanListView_->stages());
}

// Works from the record list alone, so plans and records are numbered independently.
std::optional<std::int64_t> CrmContractDetailViewController::maxRecordStage() const
{
    if (!paymentRecodeListView_ || !paymentRecodeListView_->hasLoaded())
        return std::nullopt;
    return crmcontract::proposedStage(paymentRecodeListView_->stages());
}

// Checks the right that belongs to the selected tab before creating anything. The new plan or
// record gets the contract's id and, if known, a proposed stage, and is then handed to its editor;
// nothing is saved here.
void CrmContractDetailViewController::addPaymentInfo()
{
    if (isPlanView_) {
        if (!contract_->hasAuthorization(CrmContract::kPlanCreateCode)) {
            AlertBox::showMessage(kNoPlanRight, 2);
            return;
        }
        auto plan = std::make_shared<CrmContractPaymentPlan>();
        plan->setContractId(contract_->contractId());
        if (auto stage = maxPlanStage())
            plan->setStage(std::to_string(*stage));
        auto editor = std::make_shared<CrmContractPaymentPlanInfoController>();
        editor->setPlan(plan);
        openViewController(editor);
        return;
    }
    // Reached only on the record tab, since the plan branch above returns on both of its paths.
    if (!contract_->hasAuthorization(CrmContract::kRecordCreateCode)) {
        AlertBox::showMessage(kNoRecordRight, 2);
        return;
    }
    auto record = std::make_shared<CrmContractPaymentRecord>();
    record->setContractId(contract_->contractId());
    if (auto stage = maxRecordStage())
        record->setStage(std::to_string(*stage));
    auto editor = std::make_shared<CrmContractPaymentRecordInfoController>();
    editor->setRecord(record);
    openViewController(editor);
}

// Passes on the contract now held, which after a successful load is the loaded one and not the
// copy the screen was opened with.
void CrmContractDetailViewController::tapContractName()
{
    trackEvent("M10264");
    auto editor = std::make_shared<CrmContractInfoViewController>();
    editor->setContract(contract_);
    openViewController(editor);
}

// Only tracks the event. isPlanView_ is left alone until the selection has actually happened, so
// the add button goes on matching the old tab until then.
void CrmContractDetailViewController::slideSwitchViewWillSelectTab(platform::SlideSwitchView&, int)
{
    trackEvent("M10267");
}

void CrmContractDetailViewController::slideSwitchViewDidSelectTab(platform::SlideSwitchView&, int index)
{
    isPlanView_ = index == 0;
}
