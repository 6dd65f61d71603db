/*
 * Turns operations on contracts, payment plans and payment records into requests, and their
 * replies into model objects. Reads share three templates: readList posts a search, readFeed gets
 * a list whose items share one set of operations, and readOne gets a single record and checks its
 * access code. Saves build a body with toSearchParam, let bodyOrFail stop one that reported a
 * problem, and go out through postRaw to an update path when the record has an id, else to a
 * create path. The functions keep no state between calls; the blocks travel with their request.
 */
#include "crm/sales/CrmContractDic.h"

#include <string>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "crm/foundation/CrmCustomField.h"
#include "crm/sales/CrmContract.h"
#include "crm/sales/CrmContractPaymentPlan.h"
#include "crm/sales/CrmContractPaymentRecord.h"
#include "crm/sales/CrmContractSearchParam.h"
#include "crm/sales/CrmSalesDicParts.h"

// Named, not anonymous: the unity build joins this file with others.
namespace crmcontractdicfile {

// "contract/<id>/view": the id's digits between the parts.
std::string pathWithId(const char* before, std::int64_t id, const char* after)
{
    // With "contract/", 42 and "/view" this gives "contract/42/view". An empty last part leaves
    // the id at the end, as the customer feed needs.
    return std::string(before) + std::to_string(id) + after;
}

// The array under the reply's "data", read where it lies: a feed of
// hundreds of records is not copied before each is read.
const Json& dataArray(const Json& reply, const char* key)
{
    // Static because the function returns a reference, so the fallback must outlive the call. Any
    // other result points into reply: use it only while reply lives, and never pass a temporary.
    static const Json empty = Json::array();
    if (!reply.is_object())
        return empty;
    // find is used because operator[] on a const Json must not be given a key that is absent.
    const auto data = reply.find("data");
    if (data == reply.end() || !data->is_object())
        return empty;
    const auto found = data->find(key);
    // A key that holds something other than an array, such as "items": null, reads as an empty
    // list and not as an error.
    return found != data->end() && found->is_array() ? *found : empty;
}

template<class M>
void readList(const char* path, const CrmContractSearchParam& param,
    std::function<void(const std::vector<std::shared_ptr<M>>&)> success, CrmFailureBlock failure)
{
    // The lambda keeps only the success block. The query is taken from param before the request is
    // made, so param need not live until the reply.
    crmPostRequest(path, param.toSearchDic(),
        [success = std::move(success)](const Json& reply) {
            if (!success)
                return;
            std::vector<std::shared_ptr<M>> records;
            // Entries that are not objects are skipped: an object, a null and an object give two
            // records. With nothing usable the success block still runs, with an empty list.
            for (const auto& item : dataArray(reply, "items"))
                if (item.is_object())
                    records.push_back(std::make_shared<M>(item));
            success(records);
        },
        std::move(failure));
}

// A feed: every item with the feed's operations instead of its own.
template<class M>
void readFeed(const std::string& path, const Json& query,
    std::function<void(const std::vector<std::shared_ptr<M>>&, const Json&)> success, CrmFailureBlock failure)
{
    crmGetRequest(path, query,
        [success = std::move(success)](const Json& reply) {
            if (!success)
                return;
            // A reference into reply, handed on to the success block below. It is good only during
            // this callback, so a receiver that needs it later must copy it.
            const Json& operations = dataArray(reply, "operations");
            std::vector<std::string> codes;
            // The records get only the string codes, while the success block gets the array as it
            // came, other values included.
            for (const auto& code : operations)
                if (code.is_string())
                    codes.push_back(code.get<std::string>());
            std::vector<std::shared_ptr<M>> records;
            for (const auto& item : dataArray(reply, "items")) {
                if (!item.is_object())
                    continue;
                auto record = std::make_shared<M>(item);
                record->setOperations(codes);
                records.push_back(std::move(record));
            }
            success(records, operations);
        },
        std::move(failure));
}

// One record: the data with its "item" laid over it, given only when it
// grants the access code of its kind.
template<class M>
void readOne(const std::string& path, const char* accessCode, std::function<void(const std::shared_ptr<M>&)> success,
    CrmFailureBlock failure)
{
    // failure has two uses, a refused record and a failed request, so it is copied here and not
    // moved as in readList. accessCode is kept as a bare pointer and must outlive the request; the
    // callers here pass the model classes' kAccessCode constants.
    crmGetRequest(path, Json::object(),
        [accessCode, success = std::move(success), failure](const Json& reply) {
            Json merged = jsonDictionaryAtPath(reply, "data");
            if (!merged.is_object())
                merged = Json::object();
            // item is a copy of its own, so merged can be written while its entries are walked.
            // Data {"name": "A", "item": {"name": "B", "id": 7}} ends with name B and id 7; keys
            // found only in the outer data stay.
            const Json item = jsonDictionaryAtPath(merged, "item");
            if (item.is_object())
                for (const auto& [key, value] : item.items())
                    merged[key] = value;
            auto record = std::make_shared<M>(merged);
            // The finished model is asked, so the check sees the merged data. On a refusal the
            // message also comes from there, and an item's own "message" would replace the outer
            // one.
            if (record->hasAuthorization(accessCode)) {
                if (success)
                    success(record);
            } else if (failure) {
                failure(jsonStringAtPath(merged, "message"), "0");
            }
        },
        failure);
}

// The success block gets the reply itself; no model is built from it.
void postRaw(const std::string& path, const Json& body, CrmSuccessBlock success, CrmFailureBlock failure)
{
    crmPostRequest(path, body, std::move(success), std::move(failure));
}

// A body with a picture that did not upload is not sent: the failure says
// why.
bool bodyOrFail(const Json& body, const CrmParamFailure& problem, CrmFailureBlock& failure)
{
    (void)body;
    // failure is a reference and is moved away only when there is a problem. After true the caller
    // can still pass it to the request; after false it must return without using it.
    if (!problem.failed)
        return true;
    crmsales::failLater(std::move(failure), problem.message, "");
    return false;
}

} // namespace crmcontractdicfile

using namespace crmcontractdicfile;

// --- Contracts ---

void CrmContractDic::preCreateContract(PreCreateBlock success, CrmFailureBlock failure)
{
    crmGetRequest("contract/create/pre", Json::object(),
        [success = std::move(success), failure](const Json& reply) {
            // A request that went through can still carry a refusal, so the message is looked at
            // before anything else. With one present, the success block is not called.
            const std::string message = jsonStringAtPath(reply, "data/message");
            if (!message.empty()) {
                if (failure)
                    failure(message, "0");
                return;
            }
            if (!success)
                return;
            std::vector<std::shared_ptr<CrmCustomField>> fields;
            for (const auto& definition : jsonArrayAtPath(reply, "data/customFieldView"))
                if (definition.is_object())
                    fields.push_back(std::make_shared<CrmCustomField>(definition));
            const Json may = jsonObjectAtPath(reply, "data/isCreate");
            // The flag is accepted as a boolean, a number or a string: true, 1, "1" and "true"
            // allow creating, while 0, "0", "yes" and null do not. A false answer still goes to
            // the success block, so the caller has to look at it.
            const bool mayCreate = may.is_boolean() ? may.get<bool>()
                : may.is_number()                   ? may.get<double>() != 0
                                                    : (may.is_string() && (may == "1" || may == "true"));
            success(mayCreate, fields);
        },
        failure);
}

void CrmContractDic::saveContract(const CrmContract& contract, CrmSuccessBlock success, CrmFailureBlock failure)
{
    // Presence of the id decides, not its value: an id of 0 still means an update.
    if (contract.contractId())
        updateContract(contract, std::move(success), std::move(failure));
    else
        addContract(contract, std::move(success), std::move(failure));
}

void CrmContractDic::addContract(const CrmContract& contract, CrmSuccessBlock success, CrmFailureBlock failure)
{
    CrmParamFailure problem;
    // toSearchParam reports trouble through problem and not by its return value, so body must not
    // be sent before bodyOrFail has looked at it.
    const Json body = contract.toSearchParam(&problem);
    if (bodyOrFail(body, problem, failure))
        postRaw("contract/create", body, std::move(success), std::move(failure));
}

void CrmContractDic::updateContract(const CrmContract& contract, CrmSuccessBlock success, CrmFailureBlock failure)
{
    // saveContract comes here only with an id, but a direct caller may not. The path below
    // dereferences the id, so this test has to come first.
    if (!contract.contractId()) {
        crmsales::failLater(std::move(failure));
        return;
    }
    CrmParamFailure problem;
    const Json body = contract.toSearchParam(&problem);
    if (bodyOrFail(body, problem, failure))
        postRaw(pathWithId("contract/", *contract.contractId(), "/update"), body, std::move(success), std::move(failure));
}

void CrmContractDic::deleteContract(std::optional<std::int64_t> contractId, CrmSuccessBlock success,
    CrmFailureBlock failure)
{
    // A delete reports a missing id through the failure block, where the reads below simply
    // return, so a caller waiting for an answer gets one.
    if (!contractId) {
        crmsales::failLater(std::move(failure));
        return;
    }
    postRaw(pathWithId("contract/", *contractId, "/delete"), Json::object(), std::move(success), std::move(failure));
}

void CrmContractDic::myContractForParam(const CrmContractSearchParam& param, ContractsBlock success,
    CrmFailureBlock failure)
{
    // The three searches differ only in their path; the query and the reading of the reply are the
    // same.
    readList<CrmContract>("contract/search/my", param, std::move(success), std::move(failure));
}

void CrmContractDic::mySubContractForParam(const CrmContractSearchParam& param, ContractsBlock success,
    CrmFailureBlock failure)
{
    readList<CrmContract>("contract/search/sub", param, std::move(success), std::move(failure));
}

void CrmContractDic::contractForOwnerMonth(const CrmContractSearchParam& param, ContractsBlock success,
    CrmFailureBlock failure)
{
    readList<CrmContract>("contract/search/owner_month", param, std::move(success), std::move(failure));
}

void CrmContractDic::contractsForCustomerId(std::optional<std::int64_t> customerId, ContractFeedBlock success,
    CrmFailureBlock failure)
{
    if (!customerId)
        return;
    // Asks once, from the start, for up to 500 contracts. No further page is requested here.
    readFeed<CrmContract>(pathWithId("contract/feed/customer/", *customerId, ""),
        Json { { "offset", 0 }, { "limit", kCustomerFeedLimit } }, std::move(success), std::move(failure));
}

void CrmContractDic::contractInfoForContractId(std::optional<std::int64_t> contractId, ContractBlock success,
    CrmFailureBlock failure)
{
    // Neither block runs without an id, so a caller must check it before showing anything that
    // only a block would take down.
    if (!contractId)
        return;
    readOne<CrmContract>(pathWithId("contract/", *contractId, "/view"), CrmContract::kAccessCode, std::move(success),
        std::move(failure));
}

void CrmContractDic::contractDetailForContractId(std::optional<std::int64_t> contractId, ContractBlock success,
    CrmFailureBlock failure)
{
    if (!contractId)
        return;
    // Same reading and same access code as the "/view" request; only the path differs.
    readOne<CrmContract>(pathWithId("contract/", *contractId, "/portal"), CrmContract::kAccessCode,
        std::move(success), std::move(failure));
}

// --- Payment plans ---

void CrmContractDic::contractPlanForContractId(std::optional<std::int64_t> contractId, PlanFeedBlock success,
    CrmFailureBlock failure)
{
    if (!contractId)
        return;
    // The id here is the contract's: 7 reads "contract/7/plan/feed". The empty query sets no
    // offset or limit, unlike the customer feed.
    readFeed<CrmContractPaymentPlan>(pathWithId("contract/", *contractId, "/plan/feed"), Json::object(),
        std::move(success), std::move(failure));
}

void CrmContractDic::planForPlanId(std::optional<std::int64_t> planId, PlanBlock success, CrmFailureBlock failure)
{
    if (!planId)
        return;
    // The id here is the plan's own: 7 reads "contract/plan/7/view". Both kinds of id have the
    // same type, so the compiler will not catch a mix-up.
    readOne<CrmContractPaymentPlan>(pathWithId("contract/plan/", *planId, "/view"), CrmContractPaymentPlan::kAccessCode,
        std::move(success), std::move(failure));
}

void CrmContractDic::savePlan(const CrmContractPaymentPlan& plan, CrmSuccessBlock success, CrmFailureBlock failure)
{
    CrmParamFailure problem;
    const Json body = plan.toSearchParam(&problem);
    // Checked once ahead of the choice below, so create and update are both covered. When it
    // returns false, failure has already been moved away.
    if (!bodyOrFail(body, problem, failure))
        return;
    if (plan.paymentId())
        postRaw(pathWithId("contract/plan/", *plan.paymentId(), "/update"), body, std::move(success), std::move(failure));
    else
        postRaw("contract/plan/create", body, std::move(success), std::move(failure));
}

void CrmContractDic::deletePlan(std::optional<std::int64_t> planId, CrmSuccessBlock success, CrmFailureBlock failure)
{
    if (!planId) {
        crmsales::failLater(std::move(failure));
        return;
    }
    // Only the path names the plan; the body is an empty object.
    postRaw(pathWithId("contract/plan/", *planId, "/delete"), Json::object(), std::move(success), std::move(failure));
}

// --- Payment records ---

void CrmContractDic::contractRecordForContractId(std::optional<std::int64_t> contractId, RecordFeedBlock success,
    CrmFailureBlock failure)
{
    if (!contractId)
        return;
    readFeed<CrmContractPaymentRecord>(pathWithId("contract/", *contractId, "/record/feed"), Json::object(),
        std::move(success), std::move(failure));
}

void CrmContractDic::recordForRecordId(std::optional<std::int64_t> recordId, RecordBlock success,
    CrmFailureBlock failure)
{
    if (!recordId)
        return;
    // Takes the record's own id, where the feed above takes the contract's.
    readOne<CrmContractPaymentRecord>(pathWithId("contract/record/", *recordId, "/view"),
        CrmContractPaymentRecord::kAccessCode, std::move(success), std::move(failure));
}

void CrmContractDic::saveRecord(const CrmContractPaymentRecord& record, CrmSuccessBlock success,
    CrmFailureBlock failure)
{
    CrmParamFailure problem;
    const Json body = record.toSearchParam(&problem);
    if (!bodyOrFail(body, problem, failure))
        return;
    // A record with id 12 goes to "contract/record/12/update", one without to
    // "contract/record/create". The id is used only in the path chosen here.
    if (record.paymentId())
        postRaw(pathWithId("contract/record/", *record.paymentId(), "/update"), body, std::move(success),
            std::move(failure));
    else
        postRaw("contract/record/create", body, std::move(success), std::move(failure));
}

void CrmContractDic::deleteRecord(std::optional<std::int64_t> recordId, CrmSuccessBlock success,
    CrmFailureBlock failure)
{
    // Must precede the path below, which dereferences the id.
    if (!recordId) {
        crmsales::failLater(std::move(failure));
        return;
    }
    postRaw(pathWithId("contract/record/", *recordId, "/delete"), Json::object(), std::move(success),
        std::move(failure));
}
