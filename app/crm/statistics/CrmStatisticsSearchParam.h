#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/foundation/Json.h"

class Contact;

// The selection a statistics screen edits (people, year, month, kind, sort
// direction and page), turned into the body of the ranking and contract
// requests. A copyable value; the screen that owns it edits it in place.
class CrmStatisticsSearchParam {
public:
    using Users = std::vector<std::shared_ptr<Contact>>;

    // A kind of -1 asks for all kinds and is never sent.
    static constexpr std::int64_t kAllTypes = -1;
    static constexpr std::int64_t kTypeCustomersEntered = 1;
    static constexpr std::int64_t kTypeContactsEntered = 2;

    // This year and month of the device calendar, no people, every kind,
    // descending, the first page of 30.
    CrmStatisticsSearchParam();
    // A copy takes everything but autoResetOrderDirection, which is off in
    // the copy.
    CrmStatisticsSearchParam(const CrmStatisticsSearchParam& other);
    CrmStatisticsSearchParam& operator=(const CrmStatisticsSearchParam& other);

    // A new query with the defaults, then the year, month and people of a
    // source (a chart's data source, the contract list's query).
    template<class Source>
    static CrmStatisticsSearchParam searchParamFrom(const Source& source)
    {
        CrmStatisticsSearchParam param;
        param.setYear(source.year());
        param.setMonth(source.month());
        param.setUsers(source.users());
        return param;
    }

    // The request body: "scope" (the people's ids, [] for none), "month" and
    // "year" (the first day of the month and of the year at 00:00 GMT in
    // milliseconds, whatever the device's zone), "type" (left out at -1),
    // "orderDirection" (1 ascending, 2 descending), "offset", "limit".
    Json toSearchParam() const;

    bool isAsc() const { return isAsc_; }
    void setIsAsc(bool asc) { isAsc_ = asc; }
    bool autoResetOrderDirection() const { return autoResetOrderDirection_; }
    void setAutoResetOrderDirection(bool on) { autoResetOrderDirection_ = on; }
    const Users& users() const { return users_; }
    Users& mutableUsers() { return users_; }
    void setUsers(Users users) { users_ = std::move(users); }
    std::int64_t year() const { return year_; }
    void setYear(std::int64_t year) { year_ = year; }
    std::int64_t month() const { return month_; }
    void setMonth(std::int64_t month) { month_ = month; }
    std::int64_t type() const { return type_; }
    // With autoResetOrderDirection on, a new kind starts descending again.
    void setType(std::int64_t type);
    std::int64_t offset() const { return offset_; }
    void setOffset(std::int64_t offset) { offset_ = offset; }
    std::int64_t limit() const { return limit_; }
    void setLimit(std::int64_t limit) { limit_ = limit; }

private:
    bool isAsc_ = false;
    bool autoResetOrderDirection_ = false;
    Users users_;
    std::int64_t year_ = 0;
    std::int64_t month_ = 0;
    std::int64_t type_ = kAllTypes;
    std::int64_t offset_ = 0;
    std::int64_t limit_ = 30;
};
