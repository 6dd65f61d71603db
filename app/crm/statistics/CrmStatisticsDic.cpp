/*
 * Sends the statistics queries and hands the relevant part of the reply to the caller's success
 * callback. The yearly curves share the body built by curveBody, while the rankings and contract
 * queries send what the search param produces. postForMember and postForList then differ in how
 * they take the result out of the reply. Failure callbacks go to crmPostRequest unchanged, and a
 * reply without the expected member still counts as success.
 */
#include "crm/statistics/CrmStatisticsDic.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "crm/foundation/CrmUtil.h"
#include "crm/statistics/CrmStatisticsSearchParam.h"

namespace {

// The member of the reply's data, absent when the reply lacks it.
Json dataMember(const Json& reply, const char* key)
{
    // find on a JSON value that is not an object gives end(), so a reply of another shape ends up
    // as null here instead of throwing.
    const auto data = reply.find("data");
    if (data == reply.end() || !data->is_object())
        return Json();
    const auto member = data->find(key);
    return member == data->end() ? Json() : *member;
}

// Success receives the member as it stands, or null when it is absent, so callers must check its
// type before reading it. An empty success callback is allowed.
void postForMember(const char* path, const Json& body, const char* key, CrmStatisticsDic::Success success,
    CrmStatisticsDic::Failure failure)
{
    // The callback keeps key as a bare pointer, so it must outlive the request; the string
    // literals passed in this code do.
    crmPostRequest(path, body, [success = std::move(success), key](const Json& reply) {
        if (success)
            success(dataMember(reply, key));
    }, std::move(failure));
}

// Unlike postForMember, this takes a slash-separated path from the root of the reply, so "data" is
// part of the path.
void postForList(const char* path, const Json& body, const char* listPath, CrmStatisticsDic::Success success,
    CrmStatisticsDic::Failure failure)
{
    crmPostRequest(path, body, [success = std::move(success), listPath](const Json& reply) {
        if (success)
            success(jsonArrayAtPath(reply, listPath));
    }, std::move(failure));
}

} // namespace

Json CrmStatisticsDic::curveBody(const Scope& scope, std::int64_t year)
{
    Json body = Json::object();
    // Created as an array first, so that an empty scope is sent as [] and not as null.
    body["scope"] = Json::array();
    for (const auto& id : scope)
        body["scope"].push_back(id);
    // The year goes out as dateForYear's value times 1000.0, a floating-point number, not as the
    // year itself.
    body["year"] = CrmUtil::dateForYear(static_cast<int>(year)) * 1000.0;
    return body;
}

void CrmStatisticsDic::customerCreateCurveForCope(const Scope& scope, std::int64_t year, Success success,
    Failure failure)
{
    postForMember(kCustomerCurvePath, curveBody(scope, year), "customerCreateStaticsMap", std::move(success),
        std::move(failure));
}

void CrmStatisticsDic::contactCreateCurveForCope(const Scope& scope, std::int64_t year, Success success,
    Failure failure)
{
    postForMember(kContactCurvePath, curveBody(scope, year), "contactCreateStaticsMap", std::move(success),
        std::move(failure));
}

// One request serves both curves. The two members are looked up independently, so one may arrive
// as null while the other holds data.
void CrmStatisticsDic::customerAndContactCreateCurveForCope(const Scope& scope, std::int64_t year,
    UnionSuccess success, Failure failure)
{
    crmPostRequest(kUnionCurvePath, curveBody(scope, year), [success = std::move(success)](const Json& reply) {
        if (success)
            success(dataMember(reply, "customerCreateStaticsMap"), dataMember(reply, "contactCreateStaticsMap"));
    }, std::move(failure));
}

// The curve here is the whole "data" value and not a member inside it, which is why postForMember
// does not fit. Its type is not checked; a missing "data" gives null.
void CrmStatisticsDic::commentCreateCurveForCope(const Scope& scope, std::int64_t year, Success success,
    Failure failure)
{
    crmPostRequest(kCommentCurvePath, curveBody(scope, year), [success = std::move(success)](const Json& reply) {
        if (!success)
            return;
        const auto data = reply.find("data");
        success(data == reply.end() ? Json() : *data);
    }, std::move(failure));
}

// The param is turned into the body before the call returns, so the caller need not keep it alive
// for the reply. The same goes for the other queries that take a param.
void CrmStatisticsDic::customerCreateRankingForParam(const CrmStatisticsSearchParam& param, Success success,
    Failure failure)
{
    postForMember(kCustomerRankingPath, param.toSearchParam(), "ratingItemList", std::move(success),
        std::move(failure));
}

void CrmStatisticsDic::contactCreateRankingForParam(const CrmStatisticsSearchParam& param, Success success,
    Failure failure)
{
    postForMember(kContactRankingPath, param.toSearchParam(), "ratingItemList", std::move(success),
        std::move(failure));
}

void CrmStatisticsDic::customerOwnedRankingForParam(const CrmStatisticsSearchParam& param, Success success,
    Failure failure)
{
    postForMember(kCustomerOwnedRankingPath, param.toSearchParam(), "ratingItemList", std::move(success),
        std::move(failure));
}

// As with the customer and contact rankings, the list comes through postForMember, so success may
// get null instead of an array.
void CrmStatisticsDic::commentCreateRankingForParam(const CrmStatisticsSearchParam& param, Success success,
    Failure failure)
{
    postForMember(kCommentRankingPath, param.toSearchParam(), "ratingItemList", std::move(success),
        std::move(failure));
}

// Despite being a curve, this takes the search param and not a scope and year, so curveBody is not
// involved.
void CrmStatisticsDic::contractCurveForParam(const CrmStatisticsSearchParam& param, Success success, Failure failure)
{
    postForList(kContractCurvePath, param.toSearchParam(), "data/contractAmountCurveItemList", std::move(success),
        std::move(failure));
}

void CrmStatisticsDic::contractRecordCurveForParam(const CrmStatisticsSearchParam& param, Success success,
    Failure failure)
{
    postForList(kContractRecordCurvePath, param.toSearchParam(), "data/contractSubTermAmountCurveItems",
        std::move(success), std::move(failure));
}

// Reads the same "ratingItemList" under "data" as the customer rankings, but through
// jsonArrayAtPath.
void CrmStatisticsDic::contractRankingForParam(const CrmStatisticsSearchParam& param, Success success,
    Failure failure)
{
    postForList(kContractRankingPath, param.toSearchParam(), "data/ratingItemList", std::move(success),
        std::move(failure));
}

void CrmStatisticsDic::contractRecordRankingForParam(const CrmStatisticsSearchParam& param, Success success,
    Failure failure)
{
    postForList(kContractRecordRankingPath, param.toSearchParam(), "data/ratingItemList", std::move(success),
        std::move(failure));
}

// The caller supplies the search body itself. Anything but an object, null included, is replaced
// by {}, so the request body is an object in either case.
void CrmStatisticsDic::opportunityFunnelForParam(const Json& customerSearchDic, Success success, Failure failure)
{
    postForMember(kOpportunityFunnelPath, customerSearchDic.is_object() ? customerSearchDic : Json::object(),
        "items", std::move(success), std::move(failure));
}
