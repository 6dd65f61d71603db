/*
 * Runs the life of one payment in an editor: load by id, owner change, save and delete. Subclasses
 * supply the texts, the requests and the notice names, and the flow here decides when each is
 * used. The form style steers it: 0 closes the screen after a save, and 1 allows deletion and
 * saves a new owner at once. Replies arrive through callbacks that hold the controller weakly, so
 * each one locks it before touching the screen.
 */
#include "crm/sales/CrmContractPaymentInfoController.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "crm/foundation/forms/GNFormTableController.h"
#include "crm/sales/CrmContractParts.h"
#include "crm/sales/CrmContractPayment.h"
#include "crm/sales/CrmContractScreens.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationItem.h"

std::weak_ptr<CrmContractPaymentInfoController> CrmContractPaymentInfoController::weakSelf()
{
    return std::static_pointer_cast<CrmContractPaymentInfoController>(shared_from_this());
}

void CrmContractPaymentInfoController::setPayment(std::shared_ptr<CrmContractPayment> payment)
{
    // Before the view is loaded only the pointer is kept, and viewDidLoad sets the title later. On
    // a loaded view the rows and the title are refreshed here, but no request is sent.
    payment_ = std::move(payment);
    if (isViewLoaded()) {
        reloadData();
        updateTitle();
    }
}

std::shared_ptr<GNForm> CrmContractPaymentInfoController::form()
{
    return payment_;
}

void CrmContractPaymentInfoController::viewDidLoad()
{
    CrmBaseInfoController::viewDidLoad();
    updateTitle();
    loadPayment();
}

void CrmContractPaymentInfoController::updateTitle()
{
    const auto t = texts();
    // The id decides, not the form style, so a payment that can only be shown still gets the title
    // of an existing one if it has an id.
    setTitle(payment_ && payment_->paymentId() ? t.title : t.newTitle);
}

void CrmContractPaymentInfoController::initRightButton()
{
    // The base sets up its own button first; only style 1 replaces it with the delete button.
    CrmBaseInfoController::initRightButton();
    if (formStyle() != 1)
        return;
    auto weak = weakSelf();
    auto button = barButtonWithImage(bundleImage("crm_detail_delete"), [weak](platform::BarButtonItem&) {
        if (auto self = weak.lock())
            self->deletePayment();
    });
    button->setAccessibilityLabel("crmPaymentDelete");
    navigationItem().setRightBarButtonItem(button);
}

void CrmContractPaymentInfoController::loadPayment()
{
    // A payment without an id has nothing to be fetched by, so a new one keeps what the user has
    // entered.
    if (!payment_ || !payment_->paymentId())
        return;
    showHudInView(view(), "");
    auto weak = weakSelf();
    loadRequest(
        [weak](const std::shared_ptr<CrmContractPayment>& loaded) {
            auto self = weak.lock();
            if (!self)
                return;
            // An empty reply keeps the present payment. Otherwise the whole object is replaced, so
            // a pointer taken from payment() before the load no longer refers to the one being
            // edited.
            if (loaded)
                self->payment_ = loaded;
            self->reloadData();
            self->updateTitle();
            hideHudInView(self->view());
        },
        [weak](const std::string& message) {
            auto self = weak.lock();
            if (!self)
                return;
            hideHudInView(self->view());
            // A failure without a message only removes the progress display.
            if (!message.empty())
                AlertBox::showMessage(message, 2);
        });
}

void CrmContractPaymentInfoController::didSaveForm()
{
    auto weak = weakSelf();
    // Taken before the request and carried into the reply, so the reply acts on what was sent and
    // not on the state of the form by then.
    const bool created = formStyle() == 0;
    saveRequest(
        [weak, created] {
            AlertBox::showMessage(kSaved, 2);
            auto self = weak.lock();
            if (!self)
                return;
            // The names are copied out now because the delayed block does not hold the controller,
            // which may be gone by then. Only the pointers are copied, so savedNames() must return
            // strings that outlive the delay, such as the constants of this class.
            const auto list = self->savedNames();
            platform::RunLoop::main().schedule(kChangedNoticeDelay, [list] {
                for (const char* name : list)
                    crmcontract::postNames({ name });
            });
            // A new payment ends here: the screen closes and no reload follows. An edited one
            // stays open and passes loadPayment to continueSaves, to show the server's state.
            if (created) {
                crmcontract::closeScreen(self);
                self->afterSaveForm(true);
                return;
            }
            self->continueSaves(true, [self] { self->loadPayment(); });
        },
        [weak](const std::string& message) {
            AlertBox::showMessage(message.empty() ? kSaveFailed : message, 2);
            if (auto self = weak.lock())
                self->continueSaves(false, nullptr);
        });
}

bool CrmContractPaymentInfoController::respondsToExtraAction(const std::string& selector) const
{
    // Must accept the same selectors that performExtraAction handles; that method ignores others.
    return selector == "chooseUser";
}

void CrmContractPaymentInfoController::performExtraAction(const std::string& selector, const GNValue&)
{
    if (selector == "chooseUser")
        choosePaymentOwner();
}

void CrmContractPaymentInfoController::choosePaymentOwner()
{
    auto weak = weakSelf();
    crmcontract::pickUser(kOwnerPickerTitle, [weak](const std::string& userId) {
        if (auto self = weak.lock())
            self->chooseOwnerEnding(userId);
    });
}

void CrmContractPaymentInfoController::chooseOwnerEnding(const std::string& userId)
{
    const auto user = crmcontract::pickedUser(userId);
    // No user found for the id leaves the old owner in place.
    if (!user || !payment_)
        return;
    // Id and name are set together, so the row cannot show one person's name while another's id is
    // saved.
    payment_->setOwner(user->first);
    payment_->setOwnerName(user->second);
    if (formController())
        formController()->reloadData();
    // Only an existing editable payment is saved right away; a new one keeps the owner until the
    // form itself is saved.
    if (formStyle() == 1)
        ownerChanged();
}

void CrmContractPaymentInfoController::ownerChanged()
{
    saveWhenFree();
}

void CrmContractPaymentInfoController::deletePayment()
{
    if (formStyle() != 1 || deleting_)
        return;
    const auto t = texts();
    auto alert = platform::AlertController::create(t.deleteTitle, t.deleteMessage, platform::AlertControllerStyle::Alert);
    alert->addAction(platform::AlertAction::create(kCancel, platform::AlertActionStyle::Cancel, nullptr));
    auto weak = weakSelf();
    alert->addAction(platform::AlertAction::create(kConfirm, platform::AlertActionStyle::Default, [weak](platform::AlertAction&) {
        // Only this action leads to the request; cancelling changes nothing, since deleting_ is
        // not set until confirmDelete.
        if (auto self = weak.lock())
            self->confirmDelete();
    }));
    presentViewController(alert, true);
}

void CrmContractPaymentInfoController::confirmDelete()
{
    // The record is sent for deletion once until the reply.
    if (deleting_ || !payment_)
        return;
    deleting_ = true;
    showHudInView(view(), "");
    auto weak = weakSelf();
    deleteRequest(
        [weak] {
            AlertBox::showMessage(kDeleted, 2);
            auto self = weak.lock();
            if (!self)
                return;
            // Gone at the server: a late second confirmation sends nothing.
            hideHudInView(self->view());
            // Posted without the delay used after a save, and before the screen closes.
            for (const char* name : self->deletedNames())
                crmcontract::postNames({ name });
            crmcontract::closeScreen(self);
        },
        [weak](const std::string& message) {
            AlertBox::showMessage(message.empty() ? kDeleteFailed : message, 2);
            if (auto self = weak.lock()) {
                // Cleared only on failure, so that the user can try the deletion again.
                self->deleting_ = false;
                hideHudInView(self->view());
            }
        });
}
