#include "crm/sales/CrmContractSearchParam.h"

#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "contacts/Contact.h"
#include "crm/foundation/CrmUtil.h"
#include "crm/statistics/CrmStatisticsSearchParam.h"

// Named, not anonymous: the unity build joins this file with others.
namespace crmcontractsearchparamfile {

// Milliseconds of the first instant of a "yyyy-M" month in GMT; 0 when the
// text names no month (no year set, a month out of 1..12).
std::int64_t contractMonthMilliseconds(std::int64_t year, std::int64_t month)
{
    if (year <= 0)
        return 0;
    const auto date = CrmUtil::dateForMonthStr(std::to_string(year) + "-" + std::to_string(month));
    if (!date || !std::isfinite(*date))
        return 0;
    return static_cast<std::int64_t>(std::trunc(*date)) * 1000;
}

} // namespace crmcontractsearchparamfile

using namespace crmcontractsearchparamfile;

CrmContractSearchParam CrmContractSearchParam::searchParamFrom(const CrmStatisticsSearchParam& statistics)
{
    CrmContractSearchParam param;
    param.setYear(statistics.year());
    param.setMonth(statistics.month());
    param.setUsers(statistics.users());
    return param;
}

Json CrmContractSearchParam::toSearchDic() const
{
    Json scope = Json::array();
    for (const auto& user : users_)
        if (user)
            scope.push_back(user->cid());
    Json body = Json::object();
    body["scope"] = std::move(scope);
    body["month"] = contractMonthMilliseconds(year_, month_);
    body["year"] = contractMonthMilliseconds(year_, 1);
    body["term"] = term_;
    body["orderType"] = orderType_;
    body["orderDirection"] = orderDirection_;
    body["offset"] = offset_;
    body["limit"] = limit_;
    return body;
}
