/*
 * Checks how a contract search becomes a request body and how its filters pass to and from the
 * statistics search. The first test fills a param through its setters and compares the whole
 * result of toSearchDic(), repeating the table under two default time zones. The second converts a
 * statistics param to a contract param and back, so year, month and people must survive while
 * paging must not.
 */
#include "crm/sales/CrmContractSearchParam.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "contacts/Contact.h"
#include "crm/statistics/CrmStatisticsSearchParam.h"
#include "platform/foundation/TimeZone.h"

namespace {

TEST(CrmContractSearchParamTest, BodyCarriesTheMonthAndYearAtGmtMidnight)
{
    struct Case {
        std::int64_t year;
        std::int64_t month;
        const char* term;
        bool people;
        Json expected;
    } cases[] = {
        // The my and subordinate searches leave year and month unset.
        { 0, 0, "", false,
          { { "scope", Json::array() }, { "month", 0 }, { "year", 0 }, { "term", "" }, { "orderType", 1 },
            { "orderDirection", 2 }, { "offset", 0 }, { "limit", 20 } } },
        { 2016, 3, "合同", true,
          { { "scope", { "u1", "u2" } }, { "month", 1456790400000 }, { "year", 1451606400000 }, { "term", "合同" },
            { "orderType", 1 }, { "orderDirection", 2 }, { "offset", 0 }, { "limit", 20 } } },
        // A month out of range names no month; the year still does.
        { 2016, 13, "", false,
          { { "scope", Json::array() }, { "month", 0 }, { "year", 1451606400000 }, { "term", "" }, { "orderType", 1 },
            { "orderDirection", 2 }, { "offset", 0 }, { "limit", 20 } } },
    };
    // One zone lies ahead of GMT and one behind, so a midnight taken in local time would fail
    // either way: for March 2016 Shanghai would give 1456761600000 and Los Angeles 1456819200000,
    // not 1456790400000.
    for (const char* zone : { "Asia/Shanghai", "America/Los_Angeles" }) {
        ASSERT_TRUE(platform::TimeZone::setDefault(zone));
        for (const auto& c : cases) {
            CrmContractSearchParam param;
            param.setYear(c.year);
            param.setMonth(c.month);
            param.setTerm(c.term);
            if (c.people)
                param.setUsers({ Contact::fromDict({ { "id", "u1" } }), Contact::fromDict({ { "id", "u2" } }) });
            EXPECT_EQ(param.toSearchDic(), c.expected) << zone << " " << c.year << "-" << c.month;
        }
    }
    // The default zone is shared by the whole process, so it is put back for tests that run later.
    platform::TimeZone::resetDefault();
}

TEST(CrmContractSearchParamTest, FromStatisticsTakesYearMonthAndPeopleWithDefaults)
{
    CrmStatisticsSearchParam statistics;
    statistics.setYear(2017);
    statistics.setMonth(11);
    statistics.setUsers({ Contact::fromDict({ { "id", "u9" } }) });
    // Paging unlike the defaults, so that offset 0 and limit 20 below show these values were not
    // carried over.
    statistics.setOffset(40);
    statistics.setLimit(30);

    const auto param = CrmContractSearchParam::searchParamFrom(statistics);
    EXPECT_EQ(param.year(), 2017);
    EXPECT_EQ(param.month(), 11);
    ASSERT_EQ(param.users().size(), 1u);
    EXPECT_EQ(param.offset(), 0);
    EXPECT_EQ(param.limit(), 20);
    EXPECT_EQ(param.term(), "");

    // And back: the ranking opened from the month's list gets the same month.
    const auto back = CrmStatisticsSearchParam::searchParamFrom(param);
    EXPECT_EQ(back.year(), 2017);
    EXPECT_EQ(back.month(), 11);
    EXPECT_EQ(back.users().size(), 1u);
}

} // namespace
