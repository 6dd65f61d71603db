/*
 * Runs the form for a new contract and for an existing one. The screen edits contract_;
 * selectedCustomer_ and selectedOpportunity_ are built from it on demand and handed to the
 * choosers. With an id, viewDidLoad fetches the contract and puts the loaded one in its place. The
 * choosers answer through the methods ending in "Ending", which write into contract_ and call
 * changedByChoice to redraw and, in form style 1, to save. beforeSaveForm refuses what
 * checkContract rejects, and didSaveForm sends the contract. Callbacks hold the screen weakly, so
 * a late reply finds either a live screen or none.
 */
#include "crm/sales/CrmContractInfoViewController.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/categories/StringDateDisplay.h"
#include "SDK/customViews/AlertBox.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/customers/CrmScreenRequests.h"
#include "crm/foundation/forms/GNFormTableController.h"
#include "crm/sales/CrmContract.h"
#include "crm/sales/CrmContractDic.h"
#include "crm/sales/CrmContractParts.h"
#include "crm/sales/CrmContractScreens.h"
#include "crm/sales/CrmOpportunity.h"
#include "crm/sales/CrmSalesScreenRequests.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "shell/QZPlaceholderViewController.h"

// Named, not anonymous: the unity build joins this file with others.
namespace crmcontractinfoviewcontrollerfile {

// missingText("客户") gives "请填写客户内容".
std::string missingText(const char* what)
{
    return std::string("请填写") + what + "内容";
}

} // namespace crmcontractinfoviewcontrollerfile

using namespace crmcontractinfoviewcontrollerfile;

// contract_ is never null: it starts as an empty contract, setContract replaces null with a new
// one, and a load assigns only a real one. The other methods dereference it without a test and
// rely on this.
CrmContractInfoViewController::CrmContractInfoViewController()
    : contract_(std::make_shared<CrmContract>())
{
}

std::weak_ptr<CrmContractInfoViewController> CrmContractInfoViewController::weakSelf()
{
    // shared_from_this needs a shared_ptr that already owns the screen, so this must not be called
    // from the constructor.
    return std::static_pointer_cast<CrmContractInfoViewController>(shared_from_this());
}

void CrmContractInfoViewController::setContract(const std::shared_ptr<CrmContract>& contract)
{
    // The screen works on what copyContract returns and not on the caller's object. Before the
    // view is loaded there is nothing to redraw.
    contract_ = contract ? contract->copyContract() : std::make_shared<CrmContract>();
    if (isViewLoaded())
        reloadData();
}

std::shared_ptr<CrmCustomer> CrmContractInfoViewController::selectedCustomer()
{
    // Built at the first request from the contract's id and name, then kept; null when the
    // contract has no customer. Code that changes the contract's customer must also reset or
    // replace selectedCustomer_, or this returns the old one.
    if (!selectedCustomer_ && contract_->customerId()) {
        selectedCustomer_ = std::make_shared<CrmCustomer>(
            Json { { "id", *contract_->customerId() }, { "name", contract_->customerName() } });
    }
    return selectedCustomer_;
}

void CrmContractInfoViewController::setSelectedCustomer(const std::shared_ptr<CrmCustomer>& customer)
{
    selectedCustomer_ = customer ? std::static_pointer_cast<CrmCustomer>(customer->copyWithZone()) : nullptr;
}

std::shared_ptr<CrmOpportunity> CrmContractInfoViewController::selectedOpportunity()
{
    if (!selectedOpportunity_ && contract_->opportunityId()) {
        Json dict = { { "id", *contract_->opportunityId() }, { "name", contract_->opportunityName() },
            { "customerName", contract_->customerName() } };
        // A contract without a customer gives its opportunity the customer id -1.
        dict["customerId"] = contract_->customerId() ? Json(*contract_->customerId()) : Json(-1);
        selectedOpportunity_ = std::make_shared<CrmOpportunity>(dict);
    }
    return selectedOpportunity_;
}

std::shared_ptr<GNForm> CrmContractInfoViewController::form()
{
    // Asking for the form has a side effect: a selected customer is written into the contract
    // first. The member is read directly, so a customer that nobody has selected or asked for is
    // not built here.
    if (selectedCustomer_) {
        contract_->setCustomerId(selectedCustomer_->customerId());
        contract_->setCustomerName(selectedCustomer_->name());
    }
    return contract_;
}

void CrmContractInfoViewController::initGNForm()
{
    CrmBaseInfoController::initGNForm();
    // Lets a customer handed over by setSelectedCustomer before the form is set up appear in the
    // new contract.
    if (selectedCustomer_) {
        contract_->setCustomerId(selectedCustomer_->customerId());
        contract_->setCustomerName(selectedCustomer_->name());
    }
}

void CrmContractInfoViewController::viewDidLoad()
{
    CrmBaseInfoController::viewDidLoad();
    // Style 0 is the new contract. The same value makes didSaveForm close the screen after a good
    // save.
    if (formStyle() == 0) {
        setTitle(kNewTitle);
        if (tableView())
            tableView()->setContentInset({ 0, 0, 44, 0 });
    } else {
        setTitle(kInfoTitle);
    }
    initAccessoryView();
    loadContract();
}

void CrmContractInfoViewController::loadContract()
{
    // A new contract has nothing to fetch. The request would call neither block without an id, and
    // the progress shown below would stay up.
    if (!contract_->contractId())
        return;
    showHudInView(view(), "");
    auto weak = weakSelf();
    CrmContractDic::contractInfoForContractId(contract_->contractId(),
        [weak](const std::shared_ptr<CrmContract>& loaded) {
            auto self = weak.lock();
            if (!self)
                return;
            if (loaded)
                self->contract_ = loaded;
            // Both were built from the contract just replaced. They must go before reloadData,
            // because form() would otherwise write the old customer into the loaded contract.
            self->selectedCustomer_.reset();
            self->selectedOpportunity_.reset();
            self->reloadData();
            // Comes after the load because the footer needs the creation time, which a contract
            // may lack until then.
            self->addFooter();
            hideHudInView(self->view());
        },
        [weak](const std::string& message, const std::string&) {
            // Also reached when the reply came but did not grant access, so the progress is taken
            // down here as well.
            auto self = weak.lock();
            if (!self)
                return;
            hideHudInView(self->view());
            if (!message.empty())
                AlertBox::showMessage(message, 2);
        });
}

std::string CrmContractInfoViewController::footerText() const
{
    // Widened before multiplying, because the result outgrows 32 bits: 1400000000 becomes
    // 1400000000000.
    const auto ms = static_cast<std::int64_t>(contract_->createdAt()) * 1000;
    return "录入于 " + formatedDateStringStyle0(std::to_string(ms));
}

void CrmContractInfoViewController::addFooter()
{
    auto table = tableView();
    // A creation time of 0 means there is none to show. A footer already in place is kept, so
    // repeated calls add nothing and do not change its text.
    if (!table || contract_->createdAt() == 0 || table->tableFooterView())
        return;
    auto footer = std::make_shared<platform::View>(platform::Rect(0, 0, 320, 70));
    footer->setBackgroundColor(platform::Color::clear());
    // The left edge is 320 - 10 - 250 = 60, so the label runs from 60 to 310 and leaves 10 free at
    // the right of the 320 wide footer.
    auto label = std::make_shared<platform::Label>(platform::Rect(320 - 10 - 250, 10, 250, 20));
    label->setFont(platform::Font::systemFont(12));
    label->setBackgroundColor(platform::Color::clear());
    label->setTextColor(platform::Color::rgb(140, 145, 152));
    label->setTextAlignment(platform::TextAlignment::Right);
    label->setText(footerText());
    label->setAccessibilityIdentifier("crmContractFooter");
    footer->addSubview(label);
    table->setTableFooterView(footer);
}

std::optional<std::string> CrmContractInfoViewController::checkContract()
{
    // Returns the message for the first problem found, or nothing when the contract can be saved;
    // the order of the tests decides which message the user sees. It also changes the contract by
    // filling in an empty amount and discount.
    auto& c = *contract_;
    if (c.name().empty())
        return missingText("标题");
    if (!c.customerId())
        return missingText("客户");
    // An empty amount counts as 0 and not as missing. It is written back, so the save sends it.
    if (c.totalAmount().isEmpty())
        c.setTotalAmount(CrmAmount::ofCents(0));
    const auto& total = c.totalAmount();
    // invalid and a missing value are tested before cents is dereferenced. Both ends are allowed:
    // 0 and kCrmMaxAmountCents pass, -1 does not.
    if (total.invalid || !total.cents || *total.cents > kCrmMaxAmountCents || *total.cents < 0)
        return std::string(kAmountMessage);
    // An empty discount becomes 1000 cents, the top of the range tested below: 950 and 1000 pass,
    // 1001 and -1 get kDiscountMessage.
    if (c.discount().isEmpty())
        c.setDiscount(CrmAmount::ofCents(1000));
    const auto& discount = c.discount();
    if (discount.invalid || !discount.cents || *discount.cents > 1000 || *discount.cents < 0)
        return std::string(kDiscountMessage);
    if (!c.signedDate())
        return missingText("签约日期");
    if (!c.signedPerson())
        return missingText("我方签约人");
    if (!c.payType())
        return missingText("付款方式");
    return std::nullopt;
}

bool CrmContractInfoViewController::beforeSaveForm()
{
    // Defaults that checkContract filled in stay in the contract even when a later field makes it
    // refuse.
    if (auto message = checkContract()) {
        AlertBox::showMessage(*message, 2);
        return false;
    }
    return true;
}

void CrmContractInfoViewController::didSaveForm()
{
    auto weak = weakSelf();
    CrmContractDic::saveContract(*contract_,
        [weak](const Json&) {
            // The notice and the message come before the screen is looked up, so they go out even
            // if it was closed while the save was under way. The scheduled block captures nothing
            // and does not need the screen either.
            platform::RunLoop::main().schedule(kChangedNoticeDelay, [] { crmcontract::postNames({ kContractListChanged }); });
            AlertBox::showMessage(kSaved, 2);
            auto self = weak.lock();
            if (!self)
                return;
            // self is a strong reference and keeps the screen alive through closeScreen until
            // afterSaveForm has run. This path returns without continueSaves.
            if (self->formStyle() == 0) {
                crmcontract::closeScreen(self);
                self->afterSaveForm(true);
                return;
            }
            // The screen stays open here, so the result is passed on; a failed save does the same
            // with false.
            self->continueSaves(true, nullptr);
        },
        [weak](const std::string& message, const std::string&) {
            AlertBox::showMessage(message.empty() ? kSaveFailed : message, 2);
            if (auto self = weak.lock())
                self->continueSaves(false, nullptr);
        });
}

bool CrmContractInfoViewController::respondsToExtraAction(const std::string& selector) const
{
    // These names must match the ones performExtraAction handles; a new action has to be added in
    // both places.
    return selector == "chooseCustomer" || selector == "chooseOpportunity" || selector == "chooseUser";
}

void CrmContractInfoViewController::performExtraAction(const std::string& selector, const GNValue&)
{
    if (selector == "chooseCustomer")
        chooseCustomer();
    else if (selector == "chooseOpportunity")
        chooseOpportunity();
    else if (selector == "chooseUser")
        chooseUser();
}

void CrmContractInfoViewController::changedByChoice()
{
    if (formController())
        formController()->reloadData();
    // In style 1 a choice is saved at once. In other styles it waits in the contract for a later
    // save.
    if (formStyle() == 1)
        saveWhenFree();
}

void CrmContractInfoViewController::chooseCustomer()
{
    CrmChooseCustomerRequest request;
    request.title = "选择客户";
    request.selected = selectedCustomer();
    request.searchMode = 2;
    auto weak = weakSelf();
    // The request holds the screen weakly, so a chooser that outlives it does nothing when it
    // answers.
    request.chosen = [weak](const std::vector<std::shared_ptr<CrmCustomer>>& chosen) {
        if (auto self = weak.lock())
            self->chooseCustomerEnding(chosen);
    };
    openViewController(QZPlaceholderViewController::screenOrPlaceholder("CrmChooseCustomerController", request, "选择客户"));
}

void CrmContractInfoViewController::chooseCustomerEnding(const std::vector<std::shared_ptr<CrmCustomer>>& customers)
{
    // Cleared first, so an empty choice, or one whose first entry is null, leaves the contract
    // without a customer. Only the first customer is used.
    contract_->setCustomerId(std::nullopt);
    contract_->setCustomerName("");
    selectedCustomer_.reset();
    if (!customers.empty() && customers.front()) {
        setSelectedCustomer(customers.front());
        contract_->setCustomerId(selectedCustomer_->customerId());
        contract_->setCustomerName(selectedCustomer_->name());
    }
    // Another customer's opportunity is no choice for this one.
    selectedOpportunity_.reset();
    // Resetting the kept object is not enough: selectedOpportunity() would build it again from the
    // id. Choosing the same customer again clears the opportunity too.
    contract_->setOpportunityId(std::nullopt);
    contract_->setOpportunityName("");
    changedByChoice();
}

void CrmContractInfoViewController::chooseOpportunity()
{
    CrmChooseOpportunityRequest request;
    auto customer = selectedCustomer();
    // Without a customer the request carries no customer id, and chooseOpportunityEnding can then
    // take the customer from the opportunity.
    request.customerId = customer ? customer->customerId() : std::nullopt;
    request.selected = selectedOpportunity();
    request.title = "选择机会";
    auto weak = weakSelf();
    request.chosen = [weak](std::shared_ptr<CrmOpportunity> opportunity) {
        if (auto self = weak.lock())
            self->chooseOpportunityEnding(opportunity);
    };
    // Nothing opens when the registry returns no screen.
    if (auto picker = ScreenFactoryRegistry::make("CrmChooseOpportunityController", request))
        openViewController(picker);
}

void CrmContractInfoViewController::chooseOpportunityEnding(const std::shared_ptr<CrmOpportunity>& opportunity)
{
    // A null opportunity is a valid answer and clears the id and the name.
    selectedOpportunity_ = opportunity;
    contract_->setOpportunityId(opportunity ? opportunity->opportunityId() : std::nullopt);
    contract_->setOpportunityName(opportunity ? opportunity->name() : std::string());
    // Fills in the customer only when the contract has none and the opportunity brings both a
    // customer and its id. A customer chosen earlier is not overwritten.
    if (opportunity && !selectedCustomer() && opportunity->customer() && opportunity->customerId()) {
        setSelectedCustomer(opportunity->customer());
        contract_->setCustomerId(selectedCustomer_->customerId());
        contract_->setCustomerName(selectedCustomer_->name());
    }
    changedByChoice();
}

void CrmContractInfoViewController::chooseUser()
{
    auto weak = weakSelf();
    crmcontract::pickUser(kSignerPickerTitle, [weak](const std::string& userId) {
        if (auto self = weak.lock())
            self->chooseUserEnding(userId);
    });
}

void CrmContractInfoViewController::chooseUserEnding(const std::string& userId)
{
    // When the id gives no user, the signer stays as it was and changedByChoice is not called, so
    // nothing is saved.
    const auto user = crmcontract::pickedUser(userId);
    if (!user)
        return;
    // The pair holds the id and the name; both are set together so that the name shown belongs to
    // the signer saved.
    contract_->setSignedPerson(user->first);
    contract_->setSignedPersonName(user->second);
    changedByChoice();
}
