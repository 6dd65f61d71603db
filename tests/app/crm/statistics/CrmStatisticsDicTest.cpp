/*
 * Checks the CRM statistics values and requests: the search parameter, the posting methods and the
 * reading of money figures. Plain tests work on values alone, while the fixture's tests send
 * through a fake REST service whose routes answer by path and record what was sent. In those, a
 * route is registered first, then the request goes out, runUntil spins until a callback has
 * written its result, and the recorded body is read back by path. Dates in bodies are compared
 * with fixed GMT milliseconds, so the process-wide default time zone is shared state that has to
 * be put back.
 */
#include "crm/statistics/CrmStatisticsDic.h"

#include <nlohmann/json.hpp>

#include "../../AppTest.h"
#include "../../FakeServer.h"
#include "SDK/NetClient/QZClient.h"
#include "contacts/Contact.h"
#include "crm/statistics/CrmMoneyFigure.h"
#include "crm/statistics/CrmStatisticsSearchParam.h"
#include "platform/foundation/TimeZone.h"
#include "support/CrmRoutes.h"
#include "support/FakeRestService.h"

namespace {

using testsupport::CrmRoutes;
using testsupport::FakeRestService;

class CrmStatisticsDicTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        useFakeServer(service);
        QZClient::instance().setAccessToken("T1");
    }
    // gtest runs this even after a failed ASSERT has ended the test body, so the default zone is
    // back in place for the next test.
    void TearDown() override { platform::TimeZone::resetDefault(); }

    static std::shared_ptr<Contact> person(const std::string& id)
    {
        return Contact::fromDict({ { "id", id }, { "fullname", "P" + id } });
    }

    // The body of the one request sent to the path.
    Json sentBody(const std::string& path)
    {
        // The request may be recorded some time after the send returns, so this waits for it. On a
        // timeout the EXPECT fails without leaving the function, and the null Json at the end then
        // fails the caller's comparison too.
        EXPECT_TRUE(testsupport::runUntil([&] {
            for (const auto& s : crm.sent())
                if (s.path == path)
                    return true;
            return false;
        }));
        // Takes the earliest match, so a test that posts twice to one path would see its first
        // body again.
        for (const auto& s : crm.sent())
            if (s.path == path)
                return s.body();
        return Json();
    }

    FakeRestService service;
    // Built on service, so it must stay declared below it: members are constructed in this order
    // and destroyed in reverse.
    CrmRoutes crm { service };
};

TEST(CrmStatisticsSearchParamTest, DefaultsCopyAndKindReset)
{
    CrmStatisticsSearchParam param;
    EXPECT_FALSE(param.isAsc());
    // -1 stands for no kind chosen; the body test below shows that the "type" member is then left
    // out.
    EXPECT_EQ(param.type(), -1);
    EXPECT_EQ(param.offset(), 0);
    EXPECT_EQ(param.limit(), 30);
    EXPECT_TRUE(param.users().empty());
    // The default year and month are checked by range, not by value, so the result does not depend
    // on the day the test runs.
    EXPECT_GE(param.year(), 2020);
    EXPECT_GE(param.month(), 1);
    EXPECT_LE(param.month(), 12);

    // With the automatic reset on, setType puts the direction back to descending. A caller that
    // wants ascending has to call setIsAsc after setType, as the next block does.
    param.setAutoResetOrderDirection(true);
    param.setIsAsc(true);
    param.setType(11);
    EXPECT_FALSE(param.isAsc()) << "a new kind starts descending again";

    param.setIsAsc(true);
    param.setOffset(60);
    param.setYear(2016);
    param.setMonth(3);
    param.mutableUsers().push_back(Contact::fromDict({ { "id", "u1" } }));
    // The source still has the reset on, with kind 11 and ascending order. Had the copy taken over
    // the flag before setting its kind, the direction would be lost; the flag itself ends up off
    // in the copy.
    const CrmStatisticsSearchParam copy(param);
    EXPECT_FALSE(copy.autoResetOrderDirection());
    EXPECT_TRUE(copy.isAsc()) << "the copy's kind is set with the reset off";
    EXPECT_EQ(copy.type(), 11);
    EXPECT_EQ(copy.offset(), 60);
    EXPECT_EQ(copy.year(), 2016);
    EXPECT_EQ(copy.month(), 3);
    ASSERT_EQ(copy.users().size(), 1u);
    param.mutableUsers().clear();
    EXPECT_EQ(copy.users().size(), 1u) << "the copy holds its own list";

    // With the reset off, a change of kind leaves the direction alone.
    param.setAutoResetOrderDirection(false);
    param.setIsAsc(true);
    param.setType(2);
    EXPECT_TRUE(param.isAsc());
}

TEST(CrmStatisticsSearchParamTest, SearchParamFromTakesOnlyYearMonthAndPeople)
{
    // This type shares no base with the real models. It is accepted because searchParamFrom is a
    // template that needs just these three accessors; kind, paging and direction keep their
    // defaults.
    struct Source {
        std::int64_t year() const { return 2016; }
        std::int64_t month() const { return 3; }
        CrmStatisticsSearchParam::Users users() const { return { Contact::fromDict({ { "id", "u9" } }) }; }
    };
    const auto param = CrmStatisticsSearchParam::searchParamFrom(Source {});
    EXPECT_EQ(param.year(), 2016);
    EXPECT_EQ(param.month(), 3);
    ASSERT_EQ(param.users().size(), 1u);
    EXPECT_EQ(param.type(), -1);
    EXPECT_EQ(param.offset(), 0);
    EXPECT_EQ(param.limit(), 30);
    EXPECT_FALSE(param.isAsc());
}

// 1451606400000 is 2016-01-01 and 1456790400000 is 2016-03-01, both 00:00 GMT in milliseconds.
// Midnight in Shanghai would be 28800000 lower. The zones lie on both sides of GMT, so a date
// built in local time would miss in either direction.
TEST(CrmStatisticsSearchParamTest, BodyHoldsSevenMembersAtGmtMidnightInEveryZone)
{
    struct Case {
        const char* zone;
        std::int64_t type;
        bool asc;
        bool people;
        // Direction goes out as 1 for ascending and 2 for descending. Kind -1 drops the "type"
        // member, leaving six, while kind 0 is sent, so a test for zero instead of -1 would lose a
        // valid kind.
        Json expected;
    } cases[] = {
        { "Asia/Shanghai", -1, false, false,
          { { "scope", Json::array() }, { "month", 1456790400000 }, { "year", 1451606400000 },
            { "orderDirection", 2 }, { "offset", 0 }, { "limit", 30 } } },
        { "America/Los_Angeles", 0, true, true,
          { { "scope", { "u1", "d2" } }, { "month", 1456790400000 }, { "year", 1451606400000 }, { "type", 0 },
            { "orderDirection", 1 }, { "offset", 0 }, { "limit", 30 } } },
        { "Pacific/Kiritimati", 11, false, false,
          { { "scope", Json::array() }, { "month", 1456790400000 }, { "year", 1451606400000 }, { "type", 11 },
            { "orderDirection", 2 }, { "offset", 0 }, { "limit", 30 } } },
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(platform::TimeZone::setDefault(c.zone));
        CrmStatisticsSearchParam param;
        param.setYear(2016);
        param.setMonth(3);
        // The kind is set before the direction, so a reset caused by the kind could not undo the
        // direction.
        param.setType(c.type);
        param.setIsAsc(c.asc);
        if (c.people)
            param.setUsers({ Contact::fromDict({ { "id", "u1" } }), Contact::fromDict({ { "id", "d2" } }) });
        EXPECT_EQ(param.toSearchParam(), c.expected) << c.zone;
        // nlohmann::json compares an integer and a float by value, so the .0 does not pin down the
        // number type. No people gives an empty array, not null or a missing member.
        EXPECT_EQ(CrmStatisticsDic::curveBody({}, 2016),
            Json({ { "scope", Json::array() }, { "year", 1451606400000.0 } })) << c.zone;
    }
    // This test has no fixture, so it puts the default zone back itself.
    platform::TimeZone::resetDefault();
}

TEST_F(CrmStatisticsDicTest, EveryRequestPostsItsBodyAndHandsOverItsMember)
{
    CrmStatisticsSearchParam param;
    param.setYear(2016);
    param.setMonth(3);
    const Json rows = Json::array({ { { "rating", 1 }, { "count", 7 }, { "amount", 123456.78 } } });
    // One reply serves the whole table. Each method has to pick its own member out of it, so
    // reading a wrong key shows up as a wrong value.
    const Json data = { { "customerCreateStaticsMap", { { "count", { 1, 2 } } } },
        { "contactCreateStaticsMap", Json::array({ { { "count", 3 } } }) }, { "ratingItemList", rows },
        { "contractAmountCurveItemList", Json::array({ { { "date", 1 } } }) }, { "items", Json::array({ 1 }) } };

    using Send = std::function<void(CrmStatisticsDic::Success, CrmStatisticsDic::Failure)>;
    // The send wrapper gives methods with different arguments one signature, so a single loop can
    // run them. The curve flag tells which body to expect: scope and year, or the full search
    // parameter.
    struct Case {
        const char* path;
        Send send;
        bool curve;
        Json expected;
    };
    const std::vector<std::string> scope { "u1" };
    // The comment curve hands over the whole data object, where the other two curves hand over one
    // map. The contract record curve yields an empty array although the shared data is not empty,
    // so a missing list arrives as a list and not as null.
    std::vector<Case> cases {
        { CrmStatisticsDic::kCustomerCurvePath, [&](auto s, auto f) { CrmStatisticsDic::customerCreateCurveForCope(scope, 2016, s, f); }, true, data["customerCreateStaticsMap"] },
        { CrmStatisticsDic::kContactCurvePath, [&](auto s, auto f) { CrmStatisticsDic::contactCreateCurveForCope(scope, 2016, s, f); }, true, data["contactCreateStaticsMap"] },
        { CrmStatisticsDic::kCommentCurvePath, [&](auto s, auto f) { CrmStatisticsDic::commentCreateCurveForCope(scope, 2016, s, f); }, true, data },
        { CrmStatisticsDic::kCustomerRankingPath, [&](auto s, auto f) { CrmStatisticsDic::customerCreateRankingForParam(param, s, f); }, false, rows },
        { CrmStatisticsDic::kContactRankingPath, [&](auto s, auto f) { CrmStatisticsDic::contactCreateRankingForParam(param, s, f); }, false, rows },
        { CrmStatisticsDic::kCustomerOwnedRankingPath, [&](auto s, auto f) { CrmStatisticsDic::customerOwnedRankingForParam(param, s, f); }, false, rows },
        { CrmStatisticsDic::kCommentRankingPath, [&](auto s, auto f) { CrmStatisticsDic::commentCreateRankingForParam(param, s, f); }, false, rows },
        { CrmStatisticsDic::kContractCurvePath, [&](auto s, auto f) { CrmStatisticsDic::contractCurveForParam(param, s, f); }, false, data["contractAmountCurveItemList"] },
        { CrmStatisticsDic::kContractRecordCurvePath, [&](auto s, auto f) { CrmStatisticsDic::contractRecordCurveForParam(param, s, f); }, false, Json::array() },
        { CrmStatisticsDic::kContractRankingPath, [&](auto s, auto f) { CrmStatisticsDic::contractRankingForParam(param, s, f); }, false, rows },
        { CrmStatisticsDic::kContractRecordRankingPath, [&](auto s, auto f) { CrmStatisticsDic::contractRecordRankingForParam(param, s, f); }, false, rows },
    };
    for (const auto& c : cases) {
        crm.route("POST", c.path, CrmRoutes::success(data));
        // A marker that no expected value equals, so an empty array still counts as an answer. The
        // callback writes to this local by reference, which is why the loop waits before going on.
        Json got = "unset";
        c.send([&](const Json& v) { got = v; }, nullptr);
        ASSERT_TRUE(testsupport::runUntil([&] { return got != Json("unset"); })) << c.path;
        EXPECT_EQ(got, c.expected) << c.path;
        const Json body = sentBody(c.path);
        if (c.curve)
            EXPECT_EQ(body, Json({ { "scope", { "u1" } }, { "year", 1451606400000.0 } })) << c.path;
        else
            EXPECT_EQ(body, param.toSearchParam()) << c.path;
    }

    // The funnel sends the customer query's dictionary unchanged.
    crm.route("POST", CrmStatisticsDic::kOpportunityFunnelPath, CrmRoutes::success(data));
    const Json dic = { { "scope", Json::array() }, { "orderType", 3 }, { "item", "" } };
    // Null serves as the marker here, since the expected result is an array.
    Json items;
    CrmStatisticsDic::opportunityFunnelForParam(dic, [&](const Json& v) { items = v; }, nullptr);
    ASSERT_TRUE(testsupport::runUntil([&] { return !items.is_null(); }));
    EXPECT_EQ(items, Json::array({ 1 }));
    EXPECT_EQ(sentBody(CrmStatisticsDic::kOpportunityFunnelPath), dic);

    // The union curve hands over both members, absent ones as absent.
    crm.route("POST", CrmStatisticsDic::kUnionCurvePath, CrmRoutes::success({ { "contactCreateStaticsMap", 5 } }));
    int calls = 0;
    // The customers start with a marker because null is the expected result: without it, a
    // callback that never wrote would look the same. The contacts can start as null, since they
    // must end as 5.
    Json customers = "unset", contacts;
    CrmStatisticsDic::customerAndContactCreateCurveForCope({}, 2016, [&](const Json& a, const Json& b) {
        ++calls;
        customers = a;
        contacts = b;
    }, nullptr);
    ASSERT_TRUE(testsupport::runUntil([&] { return calls == 1; }));
    EXPECT_TRUE(customers.is_null());
    EXPECT_EQ(contacts, 5);
    EXPECT_EQ(sentBody(CrmStatisticsDic::kUnionCurvePath),
        Json({ { "scope", Json::array() }, { "year", 1451606400000.0 } }));
}

TEST_F(CrmStatisticsDicTest, RefusalGoesToTheFailureBlockOnly)
{
    crm.fail("POST", CrmStatisticsDic::kContractRankingPath, "3", "请求错误");
    int successes = 0;
    std::string message, status;
    CrmStatisticsDic::contractRankingForParam(CrmStatisticsSearchParam(), [&](const Json&) { ++successes; },
        [&](const std::string& m, const std::string& s) {
            message = m;
            status = s;
        });
    // The block sets the message before the status, so once the status is filled both are ready to
    // compare.
    ASSERT_TRUE(testsupport::runUntil([&] { return !status.empty(); }));
    EXPECT_EQ(message, "请求错误");
    EXPECT_EQ(status, "3");
    EXPECT_EQ(successes, 0);
}

TEST(CrmMoneyFigureTest, ReadsEveryFigureOnceIntoCents)
{
    struct Case {
        Json value;
        const char* text;
        std::int64_t cents;
        // The text keeps the digits as given, the cents are rounded and the big form is for
        // display. For -12.345 the cents are -1235, half away from zero. From 123456.78 the big
        // form gets 12.345678 万 and cuts it to 12.34, where rounding would give 12.35. Unreadable
        // input such as "1.2.3" is refused as a whole, not read as 1.2.
        const char* big;
    } cases[] = {
        { 123456.78, "123456.78", 12345678, "12.34万" },
        { 7, "7", 700, "7.00" },
        { "0.1", "0.1", 10, "0.10" },
        { 0.1 + 0.2, "0.30000000000000004", 30, "0.30" },
        { "-12.345", "-12.345", -1235, "-12.35" },
        { "12.344", "12.344", 1234, "12.34" },
        { 1e300, "", 0, "" },
        { "abc", "", 0, "0.00" },
        { Json(), "", 0, "0.00" },
        { "", "", 0, "0.00" },
        { "1.2.3", "", 0, "0.00" },
    };
    for (const auto& c : cases) {
        const auto figure = CrmMoneyFigure::fromJson(c.value);
        // Singles out 1e300, whose cents do not fit 64 bits. A positive result shows that the
        // value was capped and did not wrap. The type is checked before get<double>(), which
        // throws on a value that is not a number.
        if (std::string(c.text).empty() && c.value.is_number_float() && std::fabs(c.value.get<double>()) > 1e100) {
            EXPECT_GT(figure.cents, 0) << c.value.dump() << " saturates";
            continue;
        }
        EXPECT_EQ(figure.text, c.text) << c.value.dump();
        EXPECT_EQ(figure.cents, c.cents) << c.value.dump();
        EXPECT_EQ(figure.bigMoneyText(), c.big) << c.value.dump();
    }
    // Converting a NaN to an integer is undefined in C++, so it has to be caught before the
    // conversion; the result is zero cents.
    EXPECT_EQ(CrmMoneyFigure::fromJson(std::nan("")).cents, 0);
}

} // namespace
