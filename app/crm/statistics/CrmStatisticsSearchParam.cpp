/*
 * Fills a new query from the device clock, copies queries and writes their fields into a JSON
 * body. Both ways of copying end in setType with autoResetOrderDirection_ off, which is what keeps
 * the source's sort direction. toSearchParam changes nothing in the query, so the same object can
 * be sent again after its offset is moved.
 */
#include "crm/statistics/CrmStatisticsSearchParam.h"

#include <cmath>
#include <ctime>
#include <string>

#include <nlohmann/json.hpp>

#include "contacts/Contact.h"
#include "crm/foundation/CrmRequest.h"
#include "crm/foundation/CrmUtil.h"
#include "crm/foundation/forms/GNValue.h"
#include "platform/foundation/DeviceClock.h"
#include "platform/foundation/TimeZone.h"

namespace {

// Milliseconds of a "yyyy-M" text's first instant; 0 when it does not parse
// (a year beyond four digits).
std::int64_t monthMilliseconds(std::int64_t year, std::int64_t month)
{
    const auto date = CrmUtil::dateForMonthStr(std::to_string(year) + "-" + std::to_string(month));
    if (!date || !std::isfinite(*date))
        return 0;
    // The fraction of a second goes before the multiplication, so the result is a multiple of
    // 1000: 1709251200.0 becomes 1709251200000.
    return static_cast<std::int64_t>(std::trunc(*date)) * 1000;
}

} // namespace

CrmStatisticsSearchParam::CrmStatisticsSearchParam()
{
    // The civil year and month the user sees on the device.
    const double now = platform::DeviceClock::now();
    // Adding the zone's offset and reading the sum as GMT yields local calendar fields: 31 January
    // 23:30 GMT with an offset of 3600 reads as 1 February 00:30, so month_ becomes 2.
    const auto shifted = static_cast<std::time_t>(std::floor(now)) + platform::TimeZone::secondsFromGMT(now);
    std::tm tm {};
    gmtime_r(&shifted, &tm);
    year_ = tm.tm_year + 1900;
    month_ = tm.tm_mon + 1;
}

CrmStatisticsSearchParam::CrmStatisticsSearchParam(const CrmStatisticsSearchParam& other)
    : isAsc_(other.isAsc_)
    , users_(other.users_)
    , year_(other.year_)
    , month_(other.month_)
    , offset_(other.offset_)
    , limit_(other.limit_)
{
    // The flag still has its default of false here, so setType leaves the copied isAsc_ alone.
    setType(other.type_);
}

CrmStatisticsSearchParam& CrmStatisticsSearchParam::operator=(const CrmStatisticsSearchParam& other)
{
    if (this != &other) {
        offset_ = other.offset_;
        limit_ = other.limit_;
        isAsc_ = other.isAsc_;
        users_ = other.users_;
        year_ = other.year_;
        month_ = other.month_;
        // Has to be off before setType, which would otherwise turn the isAsc_ just copied back to
        // descending.
        autoResetOrderDirection_ = false;
        setType(other.type_);
    }
    return *this;
}

void CrmStatisticsSearchParam::setType(std::int64_t type)
{
    type_ = type;
    if (autoResetOrderDirection_)
        isAsc_ = false;
}

Json CrmStatisticsSearchParam::toSearchParam() const
{
    GNValue::List ids;
    // Null people are skipped; the others keep their order, and duplicates stay.
    for (const auto& user : users_)
        if (user)
            ids.push_back(GNValue::text(user->cid()));
    Json scope = crmParamFromValue(GNValue::list(std::move(ids)), GNValue::list({}));
    if (!scope.is_array())
        scope = Json::array();

    Json body = Json::object();
    body["scope"] = std::move(scope);
    body["month"] = monthMilliseconds(year_, month_);
    body["year"] = monthMilliseconds(year_, 1);
    body["type"] = type_;
    body["orderDirection"] = isAsc_ ? 1 : 2;
    body["offset"] = offset_;
    body["limit"] = limit_;
    if (type_ == kAllTypes)
        body.erase("type");
    return body;
}
