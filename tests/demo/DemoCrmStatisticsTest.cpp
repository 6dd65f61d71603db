// The CRM statistics' requests, as the app sends them, against the demo
// world's generated records: every chart has figures, and the figures of one
// request agree with those of another over the same records.
#include <cmath>
#include <ctime>
#include <functional>
#include <optional>
#include <set>

#include "DemoSignedInTest.h"
#include "crm/statistics/CrmStatisticsDic.h"
#include "crm/statistics/CrmStatisticsSearchParam.h"

namespace {

class DemoCrmStatisticsTest : public demotest::SignedInDemoTest {
protected:
    void SetUp() override
    {
        SignedInDemoTest::SetUp();
        if (HasFatalFailure())
            return;
        const std::time_t now = std::time(nullptr);
        std::tm t {};
        gmtime_r(&now, &t);
        year = t.tm_year + 1900;
        month = t.tm_mon + 1;
    }

    // Waits for one request's answer; null on failure (recorded).
    Json await(const std::function<void(CrmStatisticsDic::Success, CrmStatisticsDic::Failure)>& send)
    {
        std::optional<Json> got;
        std::string failed;
        send([&](const Json& v) { got = v; }, [&](const std::string& message, const std::string&) { failed = message.empty() ? "?" : message; });
        EXPECT_TRUE(testsupport::runUntil([&] { return got || !failed.empty(); }));
        EXPECT_EQ(failed, "");
        return got.value_or(Json());
    }

    CrmStatisticsSearchParam query(int forMonth) const
    {
        CrmStatisticsSearchParam p;
        p.setYear(year);
        p.setMonth(forMonth);
        return p;
    }

    static std::int64_t countIn(const Json& months, int m)
    {
        return months.is_array() && months.size() == 12 ? months[static_cast<std::size_t>(m - 1)].value("count", std::int64_t(-1)) : -1;
    }
    static std::int64_t sumOf(const Json& rows, const char* key)
    {
        std::int64_t sum = 0;
        for (const auto& row : rows)
            sum += key == std::string("amount") ? std::llround(row.value(key, 0.0) * 100) : row.value(key, std::int64_t(0));
        return sum;
    }

    int year = 0;
    int month = 0;
};

TEST_F(DemoCrmStatisticsTest, CurvesCountEveryMonthAndNarrowToThePeopleOrDepartmentOfTheScope)
{
    std::optional<std::pair<Json, Json>> all;
    CrmStatisticsDic::customerAndContactCreateCurveForCope({}, year - 1,
        [&](const Json& customers, const Json& contacts) { all = { customers, contacts }; }, nullptr);
    ASSERT_TRUE(testsupport::runUntil([&] { return all.has_value(); }));
    std::int64_t customers = 0, contacts = 0;
    for (int m = 1; m <= 12; ++m) {
        // Each customer comes with one to three contacts.
        EXPECT_GT(countIn(all->first, m), 0) << m;
        EXPECT_GE(countIn(all->second, m), countIn(all->first, m)) << m;
        EXPECT_LE(countIn(all->second, m), 3 * countIn(all->first, m)) << m;
        customers += countIn(all->first, m);
        contacts += countIn(all->second, m);
    }
    // The months differ: a chart with a shape.
    std::set<std::int64_t> distinct;
    for (int m = 1; m <= 12; ++m)
        distinct.insert(countIn(all->first, m));
    EXPECT_GT(distinct.size(), 3u);

    auto yearOfCustomers = [&](const CrmStatisticsDic::Scope& scope) {
        const Json months = await([&](auto ok, auto fail) { CrmStatisticsDic::customerCreateCurveForCope(scope, year - 1, ok, fail); });
        std::int64_t sum = 0;
        for (int m = 1; m <= 12; ++m)
            sum += countIn(months, m);
        return sum;
    };
    const std::int64_t mine = yearOfCustomers({ "1001" });
    const std::int64_t linas = yearOfCustomers({ "1002" });
    EXPECT_GT(mine, 0);
    EXPECT_EQ(yearOfCustomers({ "1001", "1002" }), mine + linas);
    EXPECT_LT(mine + linas, customers);
    EXPECT_EQ(yearOfCustomers({ "nobody" }), 0);
    EXPECT_EQ(yearOfCustomers({}), customers);
    const Json contactMonths = await([&](auto ok, auto fail) { CrmStatisticsDic::contactCreateCurveForCope({}, year - 1, ok, fail); });
    std::int64_t contactSum = 0;
    for (int m = 1; m <= 12; ++m)
        contactSum += countIn(contactMonths, m);
    EXPECT_EQ(contactSum, contacts);
}

TEST_F(DemoCrmStatisticsTest, RankingsAddUpToTheCurvesAndPageInEitherOrder)
{
    const Json followUps = await([&](auto ok, auto fail) { CrmStatisticsDic::commentCreateCurveForCope({}, year, ok, fail); });
    auto byKind = [&](int type) {
        auto p = query(month);
        p.setType(type);
        p.setLimit(100);
        return await([&](auto ok, auto fail) { CrmStatisticsDic::commentCreateRankingForParam(p, ok, fail); });
    };
    const std::pair<const char*, int> curves[] = { { "normalCurve", 0 }, { "outdoorCurve", 10 }, { "reportCurve", 11 }, { "taskCurve", 12 } };
    std::int64_t total = 0;
    for (const auto& [key, type] : curves) {
        EXPECT_EQ(sumOf(byKind(type), "count"), countIn(followUps.value(key, Json()), month)) << key;
        total += countIn(followUps.value(key, Json()), month);
    }
    EXPECT_EQ(sumOf(byKind(-1), "count"), total);

    // Ranks from 1, the largest first; ascending reverses the list; pages.
    auto p = query(month);
    p.setLimit(100);
    const Json down = await([&](auto ok, auto fail) { CrmStatisticsDic::customerCreateRankingForParam(p, ok, fail); });
    ASSERT_GE(down.size(), 3u);
    for (std::size_t i = 0; i < down.size(); ++i) {
        EXPECT_EQ(down[i].value("rating", 0), static_cast<int>(i + 1));
        EXPECT_FALSE(down[i]["principalIdInfo"].value("fullname", "").empty());
        if (i > 0) {
            EXPECT_GE(down[i - 1].value("count", 0), down[i].value("count", 0));
        }
    }
    p.setIsAsc(true);
    const Json up = await([&](auto ok, auto fail) { CrmStatisticsDic::customerCreateRankingForParam(p, ok, fail); });
    ASSERT_EQ(up.size(), down.size());
    EXPECT_EQ(up.front().value("count", 0), down.back().value("count", 0));
    p.setIsAsc(false);
    p.setOffset(1);
    p.setLimit(1);
    const Json second = await([&](auto ok, auto fail) { CrmStatisticsDic::customerCreateRankingForParam(p, ok, fail); });
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0], down[1]);
}

TEST_F(DemoCrmStatisticsTest, ContractMoneyAgreesBetweenCurvesAndRankingsAndTheFunnelHasItsStages)
{
    auto p = query(month);
    p.setLimit(100);
    const Json signedCurve = await([&](auto ok, auto fail) { CrmStatisticsDic::contractCurveForParam(p, ok, fail); });
    const Json paidCurve = await([&](auto ok, auto fail) { CrmStatisticsDic::contractRecordCurveForParam(p, ok, fail); });
    ASSERT_EQ(signedCurve.size(), 12u);
    ASSERT_EQ(paidCurve.size(), 12u);
    for (const auto& item : signedCurve) {
        const auto total = std::llround(item.value("totalAmount", 0.0) * 100), paid = std::llround(item.value("paidAmount", 0.0) * 100);
        EXPECT_EQ(std::llround(item.value("receivable", 0.0) * 100), total - paid);
        EXPECT_GE(total, paid);
    }
    const auto& thisMonth = signedCurve[static_cast<std::size_t>(month - 1)];
    const Json contracts = await([&](auto ok, auto fail) { CrmStatisticsDic::contractRankingForParam(p, ok, fail); });
    EXPECT_EQ(sumOf(contracts, "amount"), std::llround(thisMonth.value("totalAmount", 0.0) * 100));
    const Json payments = await([&](auto ok, auto fail) { CrmStatisticsDic::contractRecordRankingForParam(p, ok, fail); });
    EXPECT_EQ(sumOf(payments, "amount"), std::llround(paidCurve[static_cast<std::size_t>(month - 1)].value("paidAmount", 0.0) * 100));
    for (const auto& row : contracts) {
        EXPECT_TRUE(row["amount"].is_number()) << row;
        EXPECT_FALSE(row.contains("count")) << row;
    }

    const Json funnel = await([&](auto ok, auto fail) { CrmStatisticsDic::opportunityFunnelForParam(Json::object(), ok, fail); });
    ASSERT_EQ(funnel.size(), 5u);
    EXPECT_EQ(funnel[0].value("name", ""), "初步接洽");
    EXPECT_EQ(funnel[4].value("progress", 0), 100);
    std::int64_t opportunities = 0;
    for (const auto& stage : funnel)
        opportunities += stage.value("count", 0);
    EXPECT_GE(opportunities, 30);
}

} // namespace
