#include "crm/sales/CrmComment.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

TEST(CrmCommentTest, CreationDateDropsTheMillisecondRemainder)
{
    struct Case {
        const char* json;
        double createDate;
    } cases[] = {
        { R"({"id":1,"customerId":2,"createdAt":1700000000999})", 1700000000 },
        { R"({"createdAt":"1700000001000"})", 1700000001 },
        { R"({})", 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(CrmComment(Json::parse(c.json)).createDate(), c.createDate) << c.json;
    CrmComment comment(Json::parse(R"({"id":"5","customerId":2})"));
    EXPECT_EQ(comment.commentId(), 5);
    EXPECT_EQ(comment.customerId(), 2);
}

} // namespace
