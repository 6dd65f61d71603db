#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "crm/foundation/CrmRequest.h"
#include "platform/foundation/Json.h"

class CrmStatisticsSearchParam;

// The CRM statistics' thirteen requests. Every one is a POST through
// crmPostRequest; on status "0" the success block gets the reply member
// named beside the method, otherwise the failure block the message and
// status as crmPostRequest gives them. Blocks run on the main thread; a
// missing one is not called. Nothing is kept between requests.
class CrmStatisticsDic : public BaseRequestDelegate {
public:
    using Success = std::function<void(const Json& value)>;
    using UnionSuccess = std::function<void(const Json& customers, const Json& contacts)>;
    using Failure = CrmFailureBlock;
    using Scope = std::vector<std::string>;

    // --- Curves of a year: body {"scope": the ids, "year": 1 January at
    // 00:00 GMT in milliseconds, a floating-point number} ---
    // data "customerCreateStaticsMap".
    static void customerCreateCurveForCope(const Scope& scope, std::int64_t year, Success success, Failure failure);
    // data "contactCreateStaticsMap".
    static void contactCreateCurveForCope(const Scope& scope, std::int64_t year, Success success, Failure failure);
    // data "customerCreateStaticsMap", then data "contactCreateStaticsMap".
    static void customerAndContactCreateCurveForCope(const Scope& scope, std::int64_t year, UnionSuccess success,
        Failure failure);
    // The whole data object.
    static void commentCreateCurveForCope(const Scope& scope, std::int64_t year, Success success, Failure failure);

    // --- Rankings: body toSearchParam(); data "ratingItemList" ---
    static void customerCreateRankingForParam(const CrmStatisticsSearchParam& param, Success success, Failure failure);
    static void contactCreateRankingForParam(const CrmStatisticsSearchParam& param, Success success, Failure failure);
    static void customerOwnedRankingForParam(const CrmStatisticsSearchParam& param, Success success, Failure failure);
    static void commentCreateRankingForParam(const CrmStatisticsSearchParam& param, Success success, Failure failure);

    // --- Contracts: body toSearchParam(); the list at the path, [] when the
    // reply lacks it ---
    // "data/contractAmountCurveItemList".
    static void contractCurveForParam(const CrmStatisticsSearchParam& param, Success success, Failure failure);
    // "data/contractSubTermAmountCurveItems".
    static void contractRecordCurveForParam(const CrmStatisticsSearchParam& param, Success success, Failure failure);
    // "data/ratingItemList".
    static void contractRankingForParam(const CrmStatisticsSearchParam& param, Success success, Failure failure);
    static void contractRecordRankingForParam(const CrmStatisticsSearchParam& param, Success success, Failure failure);

    // The customer query's toSearchDic() sent unchanged; data "items".
    static void opportunityFunnelForParam(const Json& customerSearchDic, Success success, Failure failure);

    // The curve body of a scope and a year.
    static Json curveBody(const Scope& scope, std::int64_t year);

    static constexpr const char* kCustomerCurvePath = "customer/search/curve";
    static constexpr const char* kContactCurvePath = "contact/search/curve";
    static constexpr const char* kUnionCurvePath = "customer/search/union/curve";
    static constexpr const char* kCommentCurvePath = "followup/search/curve";
    static constexpr const char* kCustomerRankingPath = "customer/search/rating";
    static constexpr const char* kContactRankingPath = "contact/search/rating";
    static constexpr const char* kCustomerOwnedRankingPath = "customer/search/owned/rating";
    static constexpr const char* kCommentRankingPath = "followup/search/type/rating";
    static constexpr const char* kContractCurvePath = "contract/statics/curve/amount";
    static constexpr const char* kContractRecordCurvePath = "contract/statics/curve/subterm/amount";
    static constexpr const char* kContractRankingPath = "contract/statics/rating/amount";
    static constexpr const char* kContractRecordRankingPath = "contract/statics/rating/subterm/amount";
    static constexpr const char* kOpportunityFunnelPath = "opportunity/web/statics/subordinate";
};
