/*
 * Fills in the record-specific steps of the shared payment editor: which model it edits, what must
 * be valid before a save, and which CrmContractDic calls load, save and delete it. setRecord() has
 * to come first, because the requests dereference the current payment. The request methods adapt
 * the replies to the base class's callbacks, dropping the reply body of a save or delete and the
 * second string of an error.
 */
#include "crm/sales/CrmContractPaymentRecordInfoController.h"

#include <nlohmann/json.hpp>

#include "SDK/customViews/AlertBox.h"
#include "crm/sales/CrmContractDic.h"
#include "crm/sales/CrmContractPaymentRecord.h"

// Gives null when the base holds no payment or one of another class.
std::shared_ptr<CrmContractPaymentRecord> CrmContractPaymentRecordInfoController::record() const
{
    return std::dynamic_pointer_cast<CrmContractPaymentRecord>(payment());
}

void CrmContractPaymentRecordInfoController::setRecord(const std::shared_ptr<CrmContractPaymentRecord>& record)
{
    // The editor works on a copy, so changes made in the form do not reach the caller's record,
    // such as a row of the list. A null record starts a new one dated now.
    setPayment(record ? record->copyRecord() : std::make_shared<CrmContractPaymentRecord>());
}

std::optional<std::string> CrmContractPaymentRecordInfoController::checkRecord()
{
    auto r = record();
    if (!r)
        return std::nullopt;
    // The first failure wins: with both a bad amount and no pay type, only the stage or amount
    // message is returned.
    if (auto message = r->checkStageAndAmount(kAmountMessage))
        return message;
    if (!r->payType())
        return std::string(kPayTypeMissing);
    return std::nullopt;
}

bool CrmContractPaymentRecordInfoController::beforeSaveForm()
{
    // The check's message is shown here, and false is returned so that the caller can stop the
    // save.
    if (auto message = checkRecord()) {
        AlertBox::showMessage(*message, 2);
        return false;
    }
    return true;
}

void CrmContractPaymentRecordInfoController::loadRequest(
    std::function<void(const std::shared_ptr<CrmContractPayment>&)> success, std::function<void(const std::string&)> failure)
{
    // The typed lambda is needed because the reply carries a CrmContractPaymentRecord pointer,
    // which converts to the base pointer that `success` takes.
    CrmContractDic::recordForRecordId(payment()->paymentId(),
        [success](const std::shared_ptr<CrmContractPaymentRecord>& r) { success(r); },
        [failure](const std::string& message, const std::string&) { failure(message); });
}

void CrmContractPaymentRecordInfoController::saveRequest(std::function<void()> success,
    std::function<void(const std::string&)> failure)
{
    CrmContractDic::saveRecord(*record(), [success](const Json&) { success(); },
        [failure](const std::string& message, const std::string&) { failure(message); });
}

void CrmContractPaymentRecordInfoController::deleteRequest(std::function<void()> success,
    std::function<void(const std::string&)> failure)
{
    CrmContractDic::deleteRecord(payment()->paymentId(), [success](const Json&) { success(); },
        [failure](const std::string& message, const std::string&) { failure(message); });
}

std::vector<const char*> CrmContractPaymentRecordInfoController::savedNames() const
{
    return { kRecordListChanged, kPlanListChanged, kContractListChanged };
}

std::vector<const char*> CrmContractPaymentRecordInfoController::deletedNames() const
{
    return { kRecordListChanged, kPlanListChanged, kContractListChanged };
}
