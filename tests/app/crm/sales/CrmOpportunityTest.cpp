/*
 * Parses opportunity replies and checks what the getters return when numbers and ids come as JSON
 * numbers, as strings or not at all.
 */
#include "crm/sales/CrmOpportunity.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

TEST(CrmOpportunityTest, ReadsReplyFieldsWithTheExpectedTimeInMilliseconds)
{
    // Reply times are milliseconds and the getter gives seconds, so 1772442000500 reads as
    // 1772442000.5. A time of "0", an empty string and a missing key all mean that no time is set,
    // while a missing amount reads as 0.
    struct Case {
        const char* json;
        std::optional<double> expectedTime;
        double amount;
        std::optional<std::int64_t> customerId;
    } cases[] = {
        { R"({"id":1,"customerId":4,"expectedAmount":"12.5","expectedTime":1772442000500})", 1772442000.5, 12.5, 4 },
        { R"({"expectedTime":"1772442000000"})", 1772442000.0, 0, 0 },
        { R"({"expectedTime":"0"})", std::nullopt, 0, 0 },
        { R"({"expectedTime":""})", std::nullopt, 0, 0 },
        { R"({})", std::nullopt, 0, 0 },
    };
    for (const auto& c : cases) {
        CrmOpportunity opportunity(Json::parse(c.json));
        EXPECT_EQ(opportunity.expectedTime(), c.expectedTime) << c.json;
        EXPECT_DOUBLE_EQ(opportunity.expectedAmount(), c.amount) << c.json;
        EXPECT_EQ(opportunity.customerId(), c.customerId) << c.json;
    }
    CrmOpportunity staged(Json::parse(R"({"id":"9","name":"大单","progress":"3"})"));
    EXPECT_EQ(staged.opportunityId(), 9);
    EXPECT_EQ(staged.name(), "大单");
    EXPECT_EQ(staged.progress(), 3);
}

} // namespace
