/*
 * Edits a copy of one opportunity in a form and saves it to the server. The id decides the course:
 * with one, the record is read when the view loads and again after saves; without one, the form
 * starts blank and the screen closes after a successful save. Each read carries a generation
 * number that a save makes stale, so a late reply cannot replace newer edits. Replies and the
 * customer chooser reach the editor through weak pointers, so closing the screen simply drops
 * them.
 */
#include "crm/sales/CrmOpportunityInfoController.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/categories/StringAdditions.h"
#include "SDK/customViews/AlertBox.h"
#include "baseViewController/NavigationAddition.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/customers/CrmScreenRequests.h"
#include "crm/foundation/forms/GNFormBaseCell.h"
#include "crm/foundation/forms/GNFormField.h"
#include "crm/sales/CrmOpportunity.h"
#include "crm/sales/CrmOpportunityDic.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/TableView.h"
#include "shell/QZPlaceholderViewController.h"

// The form, title and save code use opportunity_ without a null test. It therefore starts as a
// blank record, setOpportunity falls back to a blank one, and a load replaces it only with a
// record that is not null.
CrmOpportunityInfoController::CrmOpportunityInfoController()
    : opportunity_(CrmOpportunity::createNew())
{
}

// Works only once a shared_ptr owns the editor, so it must not be called from the constructor. The
// cast is needed because shared_from_this gives a base type.
std::weak_ptr<CrmOpportunityInfoController> CrmOpportunityInfoController::weakEditor()
{
    return std::static_pointer_cast<CrmOpportunityInfoController>(shared_from_this());
}

void CrmOpportunityInfoController::registerScreen()
{
    ScreenFactoryRegistry::registerFactory<std::shared_ptr<CrmOpportunity>>(kClassName,
        [](const std::shared_ptr<CrmOpportunity>& opportunity) {
            auto editor = std::make_shared<CrmOpportunityInfoController>();
            editor->setOpportunity(opportunity);
            return editor;
        });
}

void CrmOpportunityInfoController::setOpportunity(const std::shared_ptr<CrmOpportunity>& opportunity)
{
    // The copy comes back as a base type and is cast to the opportunity. A null argument, or a
    // copy of another type, ends in a blank new record.
    auto copy = opportunity ? std::dynamic_pointer_cast<CrmOpportunity>(opportunity->copyWithZone()) : nullptr;
    opportunity_ = copy ? copy : CrmOpportunity::createNew();
    if (isViewLoaded())
        reloadData();
}

std::shared_ptr<GNForm> CrmOpportunityInfoController::form() { return opportunity_; }

void CrmOpportunityInfoController::viewDidLoad()
{
    CrmBaseInfoController::viewDidLoad();
    // The title is set at once from the record at hand and again when the load lands, so the
    // screen has a title while the request is under way.
    initTitle();
    loadOpportunity();
}

void CrmOpportunityInfoController::initTitle()
{
    setTitle(formStyle() == 0 ? kNewTitle : kInfoTitle);
}

void CrmOpportunityInfoController::loadOpportunity()
{
    if (!opportunity_->opportunityId())
        return;
    // The number ties both blocks to this load. A stale failure is dropped like a stale record, so
    // no message appears for a read that no longer matters.
    const std::uint64_t generation = beginRecordLoad();
    auto weak = weakEditor();
    CrmOpportunityDic::opportunityInfoForOpportunityIdFromRemote(opportunity_->opportunityIdValue(),
        [weak, generation](const std::shared_ptr<CrmOpportunity>& loaded) {
            auto self = weak.lock();
            // A save or load started since: this record is already older
            // than what the user has.
            if (!self || !self->recordLoadLanded(generation))
                return;
            if (loaded) {
                // The reply need not name the customer.
                const std::string name = self->opportunity_->customerName();
                // Must happen before the swap below, while the old record still holds the name. A
                // known name replaces whatever the reply gave; an empty one leaves the reply's
                // name alone.
                if (!name.empty() && loaded->customer())
                    loaded->customer()->setName(name);
                self->opportunity_ = loaded;
            }
            self->reloadData();
            self->initTitle();
        },
        [weak, generation](const std::string& message, const std::string&) {
            auto self = weak.lock();
            if (!self || !self->recordLoadLanded(generation))
                return;
            if (!message.empty())
                AlertBox::showMessage(message, 2);
        });
}

void CrmOpportunityInfoController::performExtraAction(const std::string& selector, const GNValue&)
{
    // A new selector must also be accepted by respondsToExtraAction in the header.
    if (selector == "chooseCustomer")
        chooseCustomer();
}

void CrmOpportunityInfoController::chooseCustomer()
{
    CrmChooseCustomerRequest request;
    request.title = "选择客户";
    // Only a customer with a positive id is preselected; with an id of 0 or none the chooser opens
    // with nothing selected.
    request.selected = opportunity_->customer() && opportunity_->customerId() && *opportunity_->customerId() > 0
        ? opportunity_->customer()
        : nullptr;
    auto weak = weakEditor();
    request.chosen = [weak](const std::vector<std::shared_ptr<CrmCustomer>>& chosen) {
        if (auto self = weak.lock())
            self->chooseCustomerEnding(chosen);
    };
    openViewController(QZPlaceholderViewController::screenOrPlaceholder("CrmChooseCustomerController", request, "选择客户"));
}

void CrmOpportunityInfoController::chooseCustomerEnding(const std::vector<std::shared_ptr<CrmCustomer>>& customers)
{
    // An empty choice clears the customer. If several come back, the first is taken.
    opportunity_->setCustomer(customers.empty() ? nullptr : customers.front());
    reloadData();
}

bool CrmOpportunityInfoController::beforeSaveForm()
{
    // The trimmed name is written back before the test, so it is also what gets saved: " A "
    // becomes "A", and a name of blanks only is refused.
    opportunity_->setName(trimWhitespaceAndNewlines(opportunity_->name()));
    if (opportunity_->name().empty()) {
        AlertBox::showMessage(kNameMissing, 2);
        return false;
    }
    const auto customerId = opportunity_->customerId();
    if (!customerId || *customerId <= 0 || opportunity_->customerName().empty()) {
        AlertBox::showMessage(kCustomerMissing, 2);
        return false;
    }
    return true;
}

void CrmOpportunityInfoController::didSaveForm()
{
    // Comes before the request, so a read already on its way cannot land over the values now being
    // saved.
    outdateRecordLoads();
    // Noted before sending, because the reply block must know whether this save was a creation,
    // whatever record the editor holds by then.
    const bool created = !opportunity_->opportunityId();
    auto weak = weakEditor();
    CrmOpportunityDic::saveOpportunityToRemote(*opportunity_,
        [weak, created](std::optional<std::int64_t>) {
            auto self = weak.lock();
            if (!self)
                return;
            platform::NotificationCenter::defaultCenter().post(kOppChanged);
            AlertBox::showMessage(kSaved, 2);
            if (created) {
                self->afterSaveForm(true);
                // The user may have opened another screen on top while the save ran; popping
                // without this test would close that one instead.
                if (qrb_isCurrentTopViewController(*self))
                    popOrDismissTop(true);
                return;
            }
            // The new read is passed on as a block and not run here, since changes queued during
            // this save have to go out first.
            self->continueSaves(true, [self] { self->loadOpportunity(); });
        },
        [weak](const std::string&, const std::string&) {
            auto self = weak.lock();
            if (!self)
                return;
            AlertBox::showMessage(kSaveFailed, 2);
            // Queued changes are still dealt with after a failure, but no read is asked for, so
            // what the user typed is not replaced by the server's record.
            self->continueSaves(false, nullptr);
        });
}

void CrmOpportunityInfoController::willDisplayCell(platform::TableView& table, platform::TableViewCell& cell,
    const platform::IndexPath& indexPath)
{
    // The base sets up the cell first, so the arrow set below is not overwritten by it.
    CrmBaseInfoController::willDisplayCell(table, cell, indexPath);
    auto* row = dynamic_cast<GNFormBaseCell*>(&cell);
    if (row && formStyle() == 1 && row->field() && row->field()->key() == "expectedTime")
        cell.setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
}
