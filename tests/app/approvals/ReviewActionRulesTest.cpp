/*
 * Checks four sets of approval rules against fixed expected results: the action bar a user gets,
 * the text and colour of a status in a list row, the titles of numbered positions, and the holiday
 * warning. The first two walk a table of status codes and call the rule once per role, streaming
 * the code into the assertion so that a failure names its row. The festival tests alone change
 * shared state, the default time zone, which their fixture sets before and resets after each test.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "approvals/ReviewActionRules.h"
#include "platform/foundation/TimeZone.h"

namespace {

using Bar = ReviewActionBar;

TEST(ReviewActionBarTest, FollowsOwnerStatusAndApprover)
{
    // Per status: owner me & approver me, owner me & approver other, owner
    // other & approver me, owner other & approver other.
    struct Case {
        const char* status;
        ReviewActionChoice mineApproving, mine, approving, neither;
    };
    // The two "none" values choose the same bar and differ just in the flag. An owner without an
    // available action gets false in states such as "4", while someone unrelated to the record
    // gets true.
    const ReviewActionChoice none { Bar::None, false }, noneBare { Bar::None, true }, filer { Bar::Filer, false },
        reviewer { Bar::Reviewer, false }, deleteOnly { Bar::FilerDeleteOnly, true };
    // Status "2" is the one code where an approver who doesn't own the record gets the reviewer
    // bar. For "7", "8", "11", "-1" and the empty code that bar needs the same user to be owner
    // and approver.
    const std::vector<Case> cases = {
        { "0", filer, filer, noneBare, noneBare },
        { "1", filer, filer, noneBare, noneBare },
        { "2", reviewer, none, reviewer, noneBare },
        { "3", filer, filer, noneBare, noneBare },
        { "4", none, none, noneBare, noneBare },
        { "5", filer, filer, noneBare, noneBare },
        { "6", noneBare, noneBare, noneBare, noneBare },
        { "7", reviewer, none, noneBare, noneBare },
        { "8", reviewer, none, noneBare, noneBare },
        { "9", noneBare, noneBare, noneBare, noneBare },
        { "10", deleteOnly, deleteOnly, noneBare, noneBare },
        { "11", reviewer, none, noneBare, noneBare },
        { "-1", reviewer, none, noneBare, noneBare },
        { "", reviewer, none, noneBare, noneBare },
    };
    for (const auto& c : cases) {
        // The arguments run owner, status, approver, current user, so the last one stays "me"
        // while the first and third change the role.
        EXPECT_EQ(chooseReviewActionBar("me", c.status, "me", "me"), c.mineApproving) << c.status;
        EXPECT_EQ(chooseReviewActionBar("me", c.status, "u2", "me"), c.mine) << c.status;
        EXPECT_EQ(chooseReviewActionBar("u1", c.status, "me", "me"), c.approving) << c.status;
        EXPECT_EQ(chooseReviewActionBar("u1", c.status, "u2", "me"), c.neither) << c.status;
    }
}

TEST(ReviewActionBarTest, AnUnknownUserMatchesNobody)
{
    // Empty ids are equal as strings, so a bare comparison would give the filer bar for "0" and
    // the reviewer bar for "2". The expected result is that of a stranger.
    EXPECT_EQ(chooseReviewActionBar("", "0", "", ""), (ReviewActionChoice { Bar::None, true }));
    EXPECT_EQ(chooseReviewActionBar("", "2", "", ""), (ReviewActionChoice { Bar::None, true }));
}

TEST(ReviewRowStatusTest, TextsAndColoursByCodeAndRole)
{
    const auto blue = reviewStatusBlue(), red = reviewStatusRed(), grey = reviewStatusGrey();
    struct Case {
        const char* status;
        const char* filer;    // seen by the filer
        const char* approver; // seen by the current approver
        const char* other;    // seen by anyone else
        platform::Color color;
    };
    // Two codes depend on the role: "2" adds the approver's name except for the approver, and "3"
    // is worded differently for the filer. Codes without a text still come out blue, with an empty
    // string.
    const std::vector<Case> cases = {
        { "0", "未提交", "未提交", "未提交", blue },
        { "1", "已撤回", "已撤回", "已撤回", blue },
        { "2", "审批中-李四", "待我审批", "审批中-李四", blue },
        { "3", "被驳回", "驳回", "驳回", red },
        { "4", "审批通过", "审批通过", "审批通过", blue },
        { "5", "财务驳回", "财务驳回", "财务驳回", red },
        { "6", "已删除", "已删除", "已删除", blue },
        { "7", "待核对", "待核对", "待核对", blue },
        { "8", "待付款", "待付款", "待付款", blue },
        { "9", "审批通过-已付款", "审批通过-已付款", "审批通过-已付款", blue },
        { "10", "审批通过-已作废", "审批通过-已作废", "审批通过-已作废", blue },
        { "11", "", "", "", blue },
        { "-1", "", "", "", blue },
        { "abc", "", "", "", blue },
    };
    for (const auto& c : cases) {
        auto asFiler = reviewRowStatus(c.status, true, false, "李四");
        auto asApprover = reviewRowStatus(c.status, false, true, "李四");
        auto asOther = reviewRowStatus(c.status, false, false, "李四");
        EXPECT_EQ(asFiler.text, c.filer) << c.status;
        EXPECT_EQ(asApprover.text, c.approver) << c.status;
        EXPECT_EQ(asOther.text, c.other) << c.status;
        EXPECT_EQ(asFiler.color, c.color) << c.status;
        EXPECT_EQ(asFiler.caption, "状态: ") << c.status;
        // An approved record seen by someone else is the exception to the table: no caption, grey
        // instead of blue, and a due date.
        bool approvedForOthers = std::string(c.status) == "4";
        EXPECT_EQ(asOther.caption, approvedForOthers ? "" : "状态: ") << c.status;
        EXPECT_EQ(asOther.color, approvedForOthers ? grey : c.color) << c.status;
        EXPECT_EQ(asOther.showsDueDate, approvedForOthers) << c.status;
    }
    auto paid = reviewRowStatus("9", false, false, "");
    EXPECT_TRUE(paid.rightAligned);
    EXPECT_EQ(paid.suffix, "已付款");
    EXPECT_EQ(paid.suffixColor, reviewStatusGreen());
    EXPECT_EQ(reviewRowStatus("10", false, false, "").suffixColor, red);
    // With no approver name the text keeps its dash, so the row reads as unfinished rather than
    // failing.
    EXPECT_EQ(reviewRowStatus("2", false, false, "").text, "审批中-");
}

TEST(PrincipalTitleTest, NamesEveryPositionUpToAHundred)
{
    // Position 10 is still written with a Chinese numeral and 11 is the first with digits. Zero
    // and negative positions have no title.
    EXPECT_EQ(principalTitle(1), "第一经办人");
    EXPECT_EQ(principalTitle(10), "第十经办人");
    EXPECT_EQ(principalTitle(11), "第11经办人");
    EXPECT_EQ(principalTitle(52), "第52经办人");
    EXPECT_EQ(principalTitle(53), "第53经办人");
    EXPECT_EQ(principalTitle(100), "第100经办人");
    EXPECT_EQ(principalTitle(0), "");
    EXPECT_EQ(principalTitle(-3), "");
}

class FestivalWarningTest : public ::testing::Test {
protected:
    // The periods are instants, and their calendar day depends on the zone. A failed assertion
    // here also keeps the test body from running with another zone.
    void SetUp() override { ASSERT_TRUE(platform::TimeZone::setDefault("Asia/Shanghai")); }
    void TearDown() override { platform::TimeZone::resetDefault(); }
};

TEST_F(FestivalWarningTest, ListsEachPeriodInTheCalendarYear)
{
    // 2026-12-31 23:30 in Shanghai falls in the first week of 2027.
    Json periods = Json::array({
        { { "start", "1798731000000" }, { "end", 1798891200000 } },
        { { "start", 1790856000000 }, { "end", "1791374400000" } },
        { { "start", "soon" }, { "end", "1791374400000" } },
        "not a period",
    });
    // Times are accepted as numbers or as digit strings. The entry starting "soon" and the bare
    // string give no line, and the rest keep their order. A week-based year would turn the first
    // date into 2027年12月31日.
    EXPECT_EQ(festivalPeriodsText(periods), "\n2026年12月31日 ~ 2027年1月2日\n2026年10月1日 ~ 2026年10月7日");
    EXPECT_EQ(festivalWarningMessage(periods),
        "请注意，以下时间区间包含了节假日：\n2026年12月31日 ~ 2027年1月2日\n2026年10月1日 ~ 2026年10月7日");
    // With no period to list, the heading is dropped too, so an empty message means there is
    // nothing to warn about. A null value counts as an empty list.
    EXPECT_EQ(festivalWarningMessage(Json::array()), "");
    EXPECT_EQ(festivalWarningMessage(Json()), "");
}

} // namespace
