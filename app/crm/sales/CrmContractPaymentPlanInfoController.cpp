/*
 * Fits the shared payment editor to plans: it checks a plan before saving and turns the editor's
 * load, save and delete into CrmContractDic calls. The shared flow calls beforeSaveForm's checks
 * and the requests, and the wrappers pass on only the message of a failure, dropping its second
 * string.
 */
#include "crm/sales/CrmContractPaymentPlanInfoController.h"

#include <nlohmann/json.hpp>

#include "SDK/customViews/AlertBox.h"
#include "crm/sales/CrmContractDic.h"
#include "crm/sales/CrmContractPaymentPlan.h"

std::shared_ptr<CrmContractPaymentPlan> CrmContractPaymentPlanInfoController::plan() const
{
    // Null when there is no payment or it is of another kind.
    return std::dynamic_pointer_cast<CrmContractPaymentPlan>(payment());
}

void CrmContractPaymentPlanInfoController::setPlan(const std::shared_ptr<CrmContractPaymentPlan>& plan)
{
    // The editor works on a copy, so unsaved changes do not reach the caller's plan. Null starts a
    // new one.
    setPayment(plan ? plan->copyPlan() : std::make_shared<CrmContractPaymentPlan>());
}

std::optional<std::string> CrmContractPaymentPlanInfoController::checkPlan()
{
    auto p = plan();
    if (!p)
        return std::nullopt;
    // Runs before the date check, so stage "31" without a date reports the stage first. It also
    // changes the plan: a missing amount becomes 0.
    if (auto message = p->checkStageAndAmount(kAmountMessage))
        return message;
    if (!p->paidDate())
        return std::string(kDateMissing);
    return std::nullopt;
}

bool CrmContractPaymentPlanInfoController::beforeSaveForm()
{
    if (auto message = checkPlan()) {
        AlertBox::showMessage(*message, 2);
        return false;
    }
    return true;
}

void CrmContractPaymentPlanInfoController::loadRequest(
    std::function<void(const std::shared_ptr<CrmContractPayment>&)> success, std::function<void(const std::string&)> failure)
{
    // payment() is read without a test here; loadPayment has already made sure of a payment with
    // an id.
    CrmContractDic::planForPlanId(payment()->paymentId(),
        [success](const std::shared_ptr<CrmContractPaymentPlan>& p) { success(p); },
        [failure](const std::string& message, const std::string&) { failure(message); });
}

void CrmContractPaymentPlanInfoController::saveRequest(std::function<void()> success,
    std::function<void(const std::string&)> failure)
{
    // The reply's body is dropped, since the shared flow reloads an edited plan by its id.
    CrmContractDic::savePlan(*plan(), [success](const Json&) { success(); },
        [failure](const std::string& message, const std::string&) { failure(message); });
}

void CrmContractPaymentPlanInfoController::deleteRequest(std::function<void()> success,
    std::function<void(const std::string&)> failure)
{
    CrmContractDic::deletePlan(payment()->paymentId(), [success](const Json&) { success(); },
        [failure](const std::string& message, const std::string&) { failure(message); });
}

std::vector<const char*> CrmContractPaymentPlanInfoController::savedNames() const
{
    // Posted one by one in this order; a deletion announces only the plan list.
    return { kPlanListChanged, kContractListChanged };
}

std::vector<const char*> CrmContractPaymentPlanInfoController::deletedNames() const
{
    return { kPlanListChanged };
}
