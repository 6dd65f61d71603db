#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"

class Contact;
class CrmStatisticsSearchParam;

// The query of the contract lists: whose contracts (people, and for the
// month mode the year and month), the search words, the order and the page.
// A copyable value.
class CrmContractSearchParam {
public:
    using Users = std::vector<std::shared_ptr<Contact>>;

    CrmContractSearchParam() = default;

    // A new query with the defaults and the year, month and a copy of the
    // people list of a statistics selection (the contract chart's month).
    static CrmContractSearchParam searchParamFrom(const CrmStatisticsSearchParam& statistics);

    // The body of the three contract searches: "scope" (the people's ids,
    // [] for none), "month" and "year" (the first instant of the month and
    // of the year in GMT, in milliseconds; 0 when no year or month is set),
    // "term" ("" for none), "orderType", "orderDirection", "offset", "limit".
    Json toSearchDic() const;

    const Users& users() const { return users_; }
    void setUsers(Users users) { users_ = std::move(users); }
    std::int64_t year() const { return year_; }
    void setYear(std::int64_t year) { year_ = year; }
    std::int64_t month() const { return month_; }
    void setMonth(std::int64_t month) { month_ = month; }
    const std::string& term() const { return term_; }
    void setTerm(std::string term) { term_ = std::move(term); }
    std::int64_t orderType() const { return orderType_; }
    void setOrderType(std::int64_t v) { orderType_ = v; }
    std::int64_t orderDirection() const { return orderDirection_; }
    void setOrderDirection(std::int64_t v) { orderDirection_ = v; }
    std::int64_t offset() const { return offset_; }
    void setOffset(std::int64_t v) { offset_ = v; }
    std::int64_t limit() const { return limit_; }
    void setLimit(std::int64_t v) { limit_ = v; }

private:
    Users users_;
    std::int64_t year_ = 0;
    std::int64_t month_ = 0;
    std::string term_;
    std::int64_t orderType_ = 1;
    std::int64_t orderDirection_ = 2;
    std::int64_t offset_ = 0;
    std::int64_t limit_ = 20;
};
