#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "crm/foundation/CrmRequest.h"
#include "platform/foundation/Json.h"

class CrmContract;
class CrmContractPaymentPlan;
class CrmContractPaymentRecord;
class CrmContractSearchParam;
class CrmCustomField;

// Every request about contracts, their payment plans and their payment
// records. Static operations only; main thread. Failures reach the failure
// block with the server's message and status; "raw" success blocks get the
// reply {"data", "status"}. Ids go into paths as their digits. A read or a
// feed without an id sends nothing and calls neither block; a delete
// without an id sends nothing and fails with "请求失败".
class CrmContractDic : public BaseRequestDelegate {
public:
    using ContractsBlock = std::function<void(const std::vector<std::shared_ptr<CrmContract>>& contracts)>;
    using ContractFeedBlock
        = std::function<void(const std::vector<std::shared_ptr<CrmContract>>& contracts, const Json& operations)>;
    using ContractBlock = std::function<void(const std::shared_ptr<CrmContract>& contract)>;
    using PlanFeedBlock
        = std::function<void(const std::vector<std::shared_ptr<CrmContractPaymentPlan>>& plans, const Json& operations)>;
    using PlanBlock = std::function<void(const std::shared_ptr<CrmContractPaymentPlan>& plan)>;
    using RecordFeedBlock = std::function<void(
        const std::vector<std::shared_ptr<CrmContractPaymentRecord>>& records, const Json& operations)>;
    using RecordBlock = std::function<void(const std::shared_ptr<CrmContractPaymentRecord>& record)>;
    using PreCreateBlock
        = std::function<void(bool mayCreate, const std::vector<std::shared_ptr<CrmCustomField>>& customFields)>;

    // --- Contracts ---
    // GET "contract/create/pre": a "data/message" fails with it and "0";
    // otherwise "data/isCreate" and the definitions of "data/customFieldView".
    static void preCreateContract(PreCreateBlock success, CrmFailureBlock failure);
    // An update for a contract with an id, else a create.
    static void saveContract(const CrmContract& contract, CrmSuccessBlock success, CrmFailureBlock failure);
    static void addContract(const CrmContract& contract, CrmSuccessBlock success, CrmFailureBlock failure);
    static void updateContract(const CrmContract& contract, CrmSuccessBlock success, CrmFailureBlock failure);
    static void deleteContract(std::optional<std::int64_t> contractId, CrmSuccessBlock success, CrmFailureBlock failure);
    // POST "contract/search/my", "…/sub", "…/owner_month" with the query.
    static void myContractForParam(const CrmContractSearchParam& param, ContractsBlock success, CrmFailureBlock failure);
    static void mySubContractForParam(const CrmContractSearchParam& param, ContractsBlock success, CrmFailureBlock failure);
    static void contractForOwnerMonth(const CrmContractSearchParam& param, ContractsBlock success, CrmFailureBlock failure);
    // GET "contract/feed/customer/<id>" (offset 0, at most 500): each
    // contract carries the feed's operations.
    static void contractsForCustomerId(std::optional<std::int64_t> customerId, ContractFeedBlock success,
        CrmFailureBlock failure);
    // GET "contract/<id>/view" and "…/portal": one contract, when it grants
    // "CONTRACT_ACCESS" (else the reply's "message" and "0").
    static void contractInfoForContractId(std::optional<std::int64_t> contractId, ContractBlock success,
        CrmFailureBlock failure);
    static void contractDetailForContractId(std::optional<std::int64_t> contractId, ContractBlock success,
        CrmFailureBlock failure);

    // --- Payment plans ---
    static void contractPlanForContractId(std::optional<std::int64_t> contractId, PlanFeedBlock success,
        CrmFailureBlock failure);
    static void planForPlanId(std::optional<std::int64_t> planId, PlanBlock success, CrmFailureBlock failure);
    static void savePlan(const CrmContractPaymentPlan& plan, CrmSuccessBlock success, CrmFailureBlock failure);
    static void deletePlan(std::optional<std::int64_t> planId, CrmSuccessBlock success, CrmFailureBlock failure);

    // --- Payment records ---
    static void contractRecordForContractId(std::optional<std::int64_t> contractId, RecordFeedBlock success,
        CrmFailureBlock failure);
    static void recordForRecordId(std::optional<std::int64_t> recordId, RecordBlock success, CrmFailureBlock failure);
    static void saveRecord(const CrmContractPaymentRecord& record, CrmSuccessBlock success, CrmFailureBlock failure);
    static void deleteRecord(std::optional<std::int64_t> recordId, CrmSuccessBlock success, CrmFailureBlock failure);

    static constexpr std::int64_t kCustomerFeedLimit = 500;
};
