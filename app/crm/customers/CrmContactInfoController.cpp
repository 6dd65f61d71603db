/*
 * Keeps one contact record and the form built from it in step, from loading through edits to
 * saving. The record enters as a copy and may be replaced by a remote load, so methods reach it
 * through contact_ at the time they run. On opening, a contact with an id is read from the server,
 * while a card contact without one starts a customer search whose result decides the rows of its
 * form. In form style 1 a deleted phone or a chosen customer is saved at once; in style 0, a new
 * contact, it stays in the record until a save. Load and search replies hold the screen weakly,
 * save replies hold it strongly.
 */
#include "crm/customers/CrmContactInfoController.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/categories/StringAdditions.h"
#include "SDK/customViews/AlertBox.h"
#include "crm/customers/CrmContact.h"
#include "crm/customers/CrmContactDic.h"
#include "crm/customers/CrmContactWithOrgInfo.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/customers/CrmCustomerDic.h"
#include "crm/customers/CrmCustomerSearchParam.h"
#include "crm/customers/CrmScreenRequests.h"
#include "crm/foundation/forms/GNFormBaseCell.h"
#include "crm/foundation/forms/GNFormField.h"
#include "crm/foundation/forms/GNFormTableController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/NavigationController.h"
#include "shell/QZPlaceholderViewController.h"

namespace {

constexpr double kChangedNoticeDelay = 0.5;

// A failed load of the contact or of its customers: the indicator goes and
// the message, or "请求失败", shows; what is shown stays.
CrmFailureBlock failedLoading(std::weak_ptr<CrmContactInfoController> weak)
{
    // A reply that arrives after the screen is gone does nothing at all: no message appears over
    // whatever the user has moved on to.
    return [weak](const std::string& message, const std::string&) {
        auto self = weak.lock();
        if (!self)
            return;
        hideHudInView(self->view());
        AlertBox::showMessage(message.empty() ? CrmContactInfoController::kRequestFailed : message, 2);
    };
}

} // namespace

CrmContactInfoController::CrmContactInfoController()
    : contact_(std::make_shared<CrmContact>())
{
}

// Needs a shared_ptr to own the controller already, because of shared_from_this; it can't be
// called from the constructor.
std::weak_ptr<CrmContactInfoController> CrmContactInfoController::weakInfo()
{
    return std::static_pointer_cast<CrmContactInfoController>(shared_from_this());
}

void CrmContactInfoController::setContact(const std::shared_ptr<CrmContact>& contact)
{
    // A null contact, or a copy that is no CrmContact, falls back to an empty record, so contact_
    // is not null after this. A card contact must come through as a card contact, since
    // loadContact and searchLikeCustomers recognise it by its dynamic type.
    auto copy = contact ? std::dynamic_pointer_cast<CrmContact>(contact->copyWithZone()) : nullptr;
    contact_ = copy ? copy : std::make_shared<CrmContact>();
    // The copy leaves this flag behind: the screen keeps what the caller set.
    if (contact)
        contact_->setFixedCustomer(contact->fixedCustomer());
    if (isViewLoaded())
        reloadData();
}

// Hands out the record held at the moment of the call. A pointer kept across a load goes on
// describing the replaced record.
std::shared_ptr<GNForm> CrmContactInfoController::form() { return contact_; }

void CrmContactInfoController::viewDidLoad()
{
    CrmBaseInfoController::viewDidLoad();
    initTitle();
    loadContact();
}

void CrmContactInfoController::initTitle()
{
    setTitle(formStyle() == 0 ? kNewTitle : kInfoTitle);
}

void CrmContactInfoController::loadContact()
{
    auto weak = weakInfo();
    // The id is tested first: a card contact that already has one is read from the server, and no
    // customer search is started for it here.
    if (contact_->contactId()) {
        showHudInView(view());
        CrmContactDic::contactForContactIdFromRemote(contact_->contactId(),
            [weak](const std::shared_ptr<CrmContact>& loaded) {
                auto self = weak.lock();
                if (!self)
                    return;
                // An empty reply keeps the record already shown, and the form is still reloaded.
                if (loaded)
                    self->contact_ = loaded;
                self->reloadData();
                // The title follows the form style, which is read again now that the record may be
                // a different one.
                self->initTitle();
                hideHudInView(self->view());
            },
            failedLoading(weak));
        return;
    }
    if (std::dynamic_pointer_cast<CrmContactWithOrgInfo>(contact_))
        searchLikeCustomers();
}

void CrmContactInfoController::searchLikeCustomers()
{
    auto card = std::dynamic_pointer_cast<CrmContactWithOrgInfo>(contact_);
    if (!card)
        return;
    CrmCustomerSearchParam param;
    param.limit = 100;
    param.searchMode = 2;
    param.searchString = card->organization();
    showHudInView(view());
    auto weak = weakInfo();
    // The card is captured strongly and the name as a copy: the result then belongs to the card
    // that was searched for, even if contact_ or the card's company name changes before the reply.
    const std::string organization = card->organization();
    CrmCustomerDic::customersForParam(param,
        [weak, card, organization](const std::vector<std::shared_ptr<CrmCustomer>>& found) {
            auto self = weak.lock();
            if (!self)
                return;
            // The server matches parts of names; only the company's own name
            // is a match, exactly as written.
            std::vector<std::shared_ptr<CrmCustomer>> same;
            for (const auto& customer : found)
                if (customer && customer->name() == organization)
                    same.push_back(customer);
            // None or several matches need only their count and the list. These are stored as
            // found, including an empty list, which the card's form tells apart from a search not
            // yet answered.
            if (same.size() != 1) {
                card->setLikeCustomers(same);
                self->formController()->reloadData();
                hideHudInView(self->view());
                return;
            }
            // The single match is fetched again in full, because the card's form compares its fax,
            // address, zip code and web address with the card's. Until that reply the card has no
            // similar customers and its form shows no row about them.
            CrmCustomerDic::customerInfoForCustomerIdFromRemote(same.front()->customerId(),
                [weak, card](const std::shared_ptr<CrmCustomer>& full) {
                    auto self = weak.lock();
                    if (!self)
                        return;
                    if (full)
                        card->setLikeCustomers(std::vector<std::shared_ptr<CrmCustomer>> { full });
                    self->formController()->reloadData();
                    hideHudInView(self->view());
                },
                [weak](const std::string&, const std::string&) {
                    // The similar customers stay unset on a failure, so the form makes no offer
                    // based on a partly known customer. The indicator still has to go, as the
                    // outer search showed it and left it up.
                    if (auto self = weak.lock())
                        hideHudInView(self->view());
                });
        },
        failedLoading(weak));
}

bool CrmContactInfoController::beforeSaveForm()
{
    // The trimmed name is written back before the check, so it is also what gets saved. A name of
    // spaces alone becomes empty and stops the save.
    contact_->setContactName(trimWhitespaceAndNewlines(contact_->contactName()));
    if (contact_->contactName().empty()) {
        AlertBox::showMessage(kNameMissing, 2);
        return false;
    }
    return true;
}

void CrmContactInfoController::didSaveForm()
{
    // The editor lives until its reply is handled: a contact saved as the
    // user leaves is still told to the lists that show it.
    auto self = std::static_pointer_cast<CrmContactInfoController>(shared_from_this());
    CrmContactDic::saveContactToRemote(*contact_,
        [self](std::int64_t) {
            const bool created = self->formStyle() == 0;
            self->phoneChanged(nullptr);
            AlertBox::showMessage(kSaved, 1);
            // The block captures nothing of the editor, so the notice is posted even if the editor
            // has left the stack by then.
            platform::RunLoop::main().schedule(kChangedNoticeDelay,
                [] { platform::NotificationCenter::defaultCenter().post(kContactChanged); });
            if (created) {
                self->leaveAfterCreate();
                self->afterSaveForm(true);
                return;
            }
            // A change made while this save was on its way goes next; the
            // contact is read again after the last one.
            self->continueSaves(true, [self] { self->loadContact(); });
        },
        [self](const std::string& message, const std::string&) {
            // No reload is passed here: loadContact would replace contact_ and with it the edits
            // the server has not taken.
            self->continueSaves(false, nullptr);
            AlertBox::showMessage(message.empty() ? kSaveFailed : message, 2);
        });
}

void CrmContactInfoController::leaveAfterCreate()
{
    auto nav = navigationController();
    if (!nav)
        return;
    auto stack = nav->viewControllers();
    // An editor opened from the card check form takes the check form with it.
    while (!stack.empty() && std::dynamic_pointer_cast<CrmContactInfoController>(stack.back()))
        stack.pop_back();
    nav->setViewControllers(stack, true);
}

// Style 0 inserts a single row and so needs the cell that changed; style 1 looks only at the
// phones. didSaveForm passes no cell, which makes the call return at once for a new contact.
void CrmContactInfoController::phoneChanged(const std::shared_ptr<GNFormBaseCell>& cell)
{
    const auto style = formStyle();
    const auto& phones = contact_->contactPhones();
    if (style == 0) {
        auto field = cell ? cell->field() : nullptr;
        if (!field)
            return;
        const std::string& key = field->key();
        const std::string prefix = CrmContact::kPhoneKeyPrefix;
        if (key.compare(0, prefix.size(), prefix) != 0)
            return;
        // stoul throws when no number follows the prefix or when it is too large; such a key
        // belongs to no phone and is ignored.
        std::size_t index = 0;
        try {
            index = static_cast<std::size_t>(std::stoul(key.substr(prefix.size())));
        } catch (...) {
            return;
        }
        // Only a filled last phone calls for another row. With two phones, the key ending in 1
        // passes (1 + 1 == 2), while the one ending in 0 returns here.
        if (phones.empty() || index + 1 != phones.size() || phones.back().empty())
            return;
        // The position is looked up before setForm, while the form still is the one the cell's
        // field came from.
        auto path = formController()->indexPathForField(*field);
        // The record adds its empty last phone as it describes itself again.
        formController()->setForm(contact_);
        // The form already has the extra row at this point; the table is told of it afterwards, so
        // that its row count and the form's agree.
        if (path && tableView())
            tableView()->insertRows({ platform::IndexPath::forRow(path->row + 1, path->section) });
    } else if (style == 1) {
        if (!phones.empty() && !phones.back().empty())
            formController()->reloadData();
    }
}

void CrmContactInfoController::deletePhoneAtRow(int row)
{
    auto phones = contact_->contactPhones();
    // Row 2 is phone 0 and row 4 is phone 2; rows 0 and 1 give a negative index and are refused.
    const int index = row - kFirstPhoneRow;
    if (index < 0 || index >= static_cast<int>(phones.size()))
        return;
    phones.erase(phones.begin() + index);
    contact_->setContactPhones(std::move(phones));
    // The form is described again before the table reloads the section, or the table would ask for
    // a row that no longer exists.
    formController()->setForm(contact_);
    if (tableView())
        tableView()->reloadSections({ kPhoneSection });
    if (formStyle() == 1)
        saveWhenFree();
}

std::optional<bool> CrmContactInfoController::formCanEditRow(platform::TableView&, const platform::IndexPath& path)
{
    const int phones = static_cast<int>(contact_->contactPhones().size());
    // With three phones the rows 2, 3 and 4 can be deleted: the last phone's index, 2, plus
    // kFirstPhoneRow is phones + 1.
    return formStyle() == 1 && path.section == kPhoneSection && path.row >= kFirstPhoneRow
        && path.row <= phones + 1;
}

std::optional<platform::TableViewCellEditingStyle> CrmContactInfoController::formEditingStyleForRow(
    platform::TableView&, const platform::IndexPath&)
{
    // The same answer for any row is enough, because formCanEditRow decides which rows can be
    // edited.
    return platform::TableViewCellEditingStyle::Delete;
}

bool CrmContactInfoController::formCommitEditingStyle(
    platform::TableView& table, platform::TableViewCellEditingStyle style, const platform::IndexPath& path)
{
    // The row is checked again, so a commit for any row outside the phones, or in another form
    // style, changes nothing and reports false.
    if (style != platform::TableViewCellEditingStyle::Delete || !formCanEditRow(table, path).value_or(false))
        return false;
    deletePhoneAtRow(path.row);
    return true;
}

bool CrmContactInfoController::respondsToExtraAction(const std::string& selector) const
{
    // These names must match those handled in performExtraAction; a name added to only one of the
    // two has no effect or is never announced. The card form's choose row sends "chooseCustomer".
    return selector == "chooseCustomer" || selector == "phoneChanged:";
}

void CrmContactInfoController::performExtraAction(const std::string& selector, const GNValue& sender)
{
    if (selector == "chooseCustomer")
        chooseCustomer();
    else if (selector == "phoneChanged:")
        phoneChanged(sender.objectAs<GNFormBaseCell>());
}

void CrmContactInfoController::chooseCustomer()
{
    CrmChooseCustomerRequest request;
    request.title = "选择客户";
    request.selected = contact_->customer();
    auto weak = weakInfo();
    // The picker holds this callback, so it gets a weak pointer and does not keep the editor
    // alive.
    request.chosen = [weak](const std::vector<std::shared_ptr<CrmCustomer>>& chosen) {
        if (auto self = weak.lock())
            self->chooseCustomerEnding(chosen);
    };
    openViewController(QZPlaceholderViewController::screenOrPlaceholder("CrmChooseCustomerController", request, "选择客户"));
}

void CrmContactInfoController::chooseCustomerEnding(const std::vector<std::shared_ptr<CrmCustomer>>& customers)
{
    auto customer = customers.empty() ? nullptr : customers.front();
    // An empty choice clears the contact's customer. The picked record is set before any request,
    // so it stays chosen even if loading the full one fails.
    contact_->setCustomer(customer);
    if (formStyle() == 1) {
        formController()->reloadData();
        saveWhenFree();
        return;
    }
    // Without an id there is nothing to fetch, so the form shows the choice, or its absence,
    // straight away.
    if (!customer || !customer->customerId()) {
        formController()->reloadData();
        return;
    }
    auto weak = weakInfo();
    CrmCustomerDic::customerInfoForCustomerIdFromRemote(customer->customerId(),
        [weak](const std::shared_ptr<CrmCustomer>& full) {
            auto self = weak.lock();
            if (!self)
                return;
            if (full)
                self->contact_->setCustomer(full);
            // The card's comparison row depends on the full record.
            self->reloadData();
        },
        [weak](const std::string&, const std::string&) {
            if (auto self = weak.lock())
                self->formController()->reloadData();
        });
}
