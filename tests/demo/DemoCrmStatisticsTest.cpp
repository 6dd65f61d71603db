// The CRM statistics' requests, as the app sends them, against the demo
// world: customers, contacts and follow-ups are the CRM's own records (with
// the world's earlier history beside them), so the figures follow its lists;
// the funnel counts the sales opportunities by the dictionary's stages;
// contracts are the sales side's (with earlier ones beside them), and the
// figures of one request agree with those of another over them.
#include <cmath>
#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>

#include "DemoCrmCustomers.h"
#include "DemoCrmStatistics.h"
#include "DemoSignedInTest.h"
#include "crm/statistics/CrmStatisticsDic.h"
#include "crm/statistics/CrmStatisticsSearchParam.h"
#include "crm/customers/CrmCustomerSearchParam.h"
#include "contacts/Contact.h"

namespace {

// Turns the callback-style statistics calls into plain return values, so a test can compare the
// answers of several requests. SetUp fixes the year and month once, and the queries of a test are
// built from them.
class DemoCrmStatisticsTest : public demotest::SignedInDemoTest {
protected:
    void SetUp() override
    {
        SignedInDemoTest::SetUp();
        // An ASSERT that fails in the base SetUp returns from that function only, so it has to be
        // looked for here before going on.
        if (HasFatalFailure())
            return;
        const std::time_t now = std::time(nullptr);
        std::tm t {};
        // Takes the month in UTC. The tm fields count years from 1900 and months from 0, so 125
        // and 0 become year 2025 and month 1.
        gmtime_r(&now, &t);
        year = t.tm_year + 1900;
        month = t.tm_mon + 1;
    }

    // Waits for one request's answer; null on failure (recorded).
    Json await(const std::function<void(CrmStatisticsDic::Success, CrmStatisticsDic::Failure)>& send)
    {
        // The wait ends on either a value or a non-empty failure text. A failure with an empty
        // message is stored as "?", because otherwise it would look as if no answer had come.
        std::optional<Json> got;
        std::string failed;
        send([&](const Json& v) { got = v; }, [&](const std::string& message, const std::string&) { failed = message.empty() ? "?" : message; });
        EXPECT_TRUE(testsupport::runUntil([&] { return got || !failed.empty(); }));
        EXPECT_EQ(failed, "");
        return got.value_or(Json());
    }

    // Sets year and month only; limit, type, offset and order keep the param's defaults until the
    // caller changes them.
    CrmStatisticsSearchParam query(int forMonth) const
    {
        CrmStatisticsSearchParam p;
        p.setYear(year);
        p.setMonth(forMonth);
        return p;
    }

    // The months are found by position, January at index 0. A list that does not have 12 entries,
    // or a month without a count, gives -1 and not 0, so a malformed answer does not pass for a
    // quiet month.
    static std::int64_t countIn(const Json& months, int m)
    {
        return months.is_array() && months.size() == 12 ? months[static_cast<std::size_t>(m - 1)].value("count", std::int64_t(-1)) : -1;
    }
    // Adds up one column. Amounts are rounded to whole cents row by row, 1234.56 becoming 123456,
    // so floating-point remainders do not build up and sums can be compared exactly. Other keys
    // are added as integers. The key is compared as a std::string because two char pointers would
    // compare addresses.
    static std::int64_t sumOf(const Json& rows, const char* key)
    {
        std::int64_t sum = 0;
        for (const auto& row : rows)
            sum += key == std::string("amount") ? std::llround(row.value(key, 0.0) * 100) : row.value(key, std::int64_t(0));
        return sum;
    }

    // Posts as the app does; the reply's data (null on failure, recorded).
    Json post(const std::string& path, const Json& body)
    {
        // Kept apart from data, since the reply's data may be null even when the request has been
        // answered.
        bool done = false;
        std::optional<std::string> failure;
        Json data;
        apiRequest(service->baseUrl() + path, ApiRequestMethod::POST, body,
            [&](const Json& reply, const std::optional<std::string>& message, const std::optional<std::string>&) {
                done = true;
                failure = message;
                data = reply;
            });
        EXPECT_TRUE(testsupport::runUntil([&] { return done; }));
        EXPECT_FALSE(failure) << path;
        return data;
    }

    // Both stay 0 until SetUp has run; from then on month is 1 to 12, so a list of months is
    // indexed with month - 1.
    int year = 0;
    int month = 0;
};

// Counts the records straight from the world first, then asks for the same figures by request and
// compares. The expected value is the CRM's own records plus the world's history. At the end one
// customer and one follow-up are added, and the figures must each grow by one.
TEST_F(DemoCrmStatisticsTest, CustomerContactAndFollowUpFiguresCountTheCrmsOwnRecords)
{
    // What the CRM's lists hold: customers with an owner, contacts, follow-ups.
    std::map<std::string, std::int64_t> owned;
    std::int64_t contactsHeld = 0, followUpsHeld = 0, customerId = 0;
    {
        const auto crm = world->crmCustomers();
        ASSERT_NE(crm, nullptr);
        // The lock covers just the counting and is released at the closing brace, before the first
        // request goes out.
        std::lock_guard lock(crm->mutex);
        for (const auto& [id, c] : crm->customers)
            if (!c.owner.empty()) {
                // Customers without an owner are left out. customerId ends up as the last one of
                // 1001 in the iteration, and the follow-up posted at the end goes to it.
                ++owned[c.owner];
                if (c.owner == "1001")
                    customerId = id;
            }
        contactsHeld = static_cast<std::int64_t>(crm->contacts.size());
        followUpsHeld = static_cast<std::int64_t>(crm->followUps.size());
    }
    // Also makes sure that customerId was set, since both come from the same loop.
    ASSERT_GT(owned["1001"], 0);
    // The world's records are all of this year or the last.
    auto twoYears = [&](const std::function<void(std::int64_t, CrmStatisticsDic::Success, CrmStatisticsDic::Failure)>& send,
                        const char* key = nullptr) {
        // Sends one request for last year and one for this year and adds up the 24 months. With a
        // key the answer is an object of several curves and the key picks one; without it the
        // answer is the list of months itself.
        std::int64_t sum = 0;
        for (const int y : { year - 1, year }) {
            const Json data = await([&](auto ok, auto fail) { send(y, ok, fail); });
            const Json months = key ? data.value(key, Json()) : data;
            for (int m = 1; m <= 12; ++m)
                sum += countIn(months, m);
        }
        return sum;
    };
    // An empty scope asks for everybody, a list of ids for those owners together, and an unknown
    // id must give 0 and not fall back to everybody.
    auto customersOf = [&](const CrmStatisticsDic::Scope& scope) {
        return twoYears([&](std::int64_t y, auto ok, auto fail) { CrmStatisticsDic::customerCreateCurveForCope(scope, y, ok, fail); });
    };
    std::int64_t allOwned = 0;
    for (const auto& [owner, n] : owned)
        allOwned += n;
    // The world's history lies in the same two years and counts beside them.
    auto history = [](const char* kind, const std::string& owner = {}, int followUpKind = -1) {
        // Without an owner the count runs over all owners, which is what the comparison with
        // allOwned needs.
        return demoCrmStatisticsHistoryCount(kind, owner, followUpKind);
    };
    // With no history for this user the sums below could not tell whether it is counted at all.
    ASSERT_GT(history("customers", "1001"), 0);
    EXPECT_EQ(customersOf({}), allOwned + history("customers"));
    EXPECT_EQ(customersOf({ "1001" }), owned["1001"] + history("customers", "1001"));
    EXPECT_EQ(customersOf({ "1001", "1002" }),
        owned["1001"] + owned["1002"] + history("customers", "1001") + history("customers", "1002"));
    EXPECT_EQ(customersOf({ "nobody" }), 0);
    EXPECT_EQ(twoYears([&](std::int64_t y, auto ok, auto fail) { CrmStatisticsDic::contactCreateCurveForCope({}, y, ok, fail); }),
        contactsHeld + history("contacts"));
    // The follow-ups held by the CRM are expected in the normal curve, beside the history of kind
    // 0; the other curves are compared with history alone.
    EXPECT_EQ(twoYears([&](std::int64_t y, auto ok, auto fail) { CrmStatisticsDic::commentCreateCurveForCope({}, y, ok, fail); },
                  "normalCurve"),
        followUpsHeld + history("followUps", {}, 0));
    // Every kind of follow-up has months to show.
    for (const auto& [curve, kind] : { std::pair { "outdoorCurve", 10 }, { "reportCurve", 11 }, { "taskCurve", 12 } })
        EXPECT_EQ(twoYears([&](std::int64_t y, auto ok, auto fail) { CrmStatisticsDic::commentCreateCurveForCope({ "1001" }, y, ok, fail); },
                      curve),
            history("followUps", "1001", kind))
            << curve;

    // A customer entered and a follow-up written in the app count at once,
    // in the curve and in the ranking of this month.
    auto rankingCountOf = [&](const std::string& user, const std::function<void(const CrmStatisticsSearchParam&,
                                                            CrmStatisticsDic::Success, CrmStatisticsDic::Failure)>& send) {
        // The limit of 100 keeps the user's row from falling onto a later page. A user with no row
        // has count 0. Both returns are std::int64_t because the lambda's return type is deduced
        // and must be the same in each.
        auto p = query(month);
        p.setLimit(100);
        const Json rows = await([&](auto ok, auto fail) { send(p, ok, fail); });
        for (const auto& row : rows)
            if (row.value("principalId", "") == user)
                return row.value("count", std::int64_t(0));
        return std::int64_t(0);
    };
    const auto customersRanked = [&] { return rankingCountOf("1001", CrmStatisticsDic::customerCreateRankingForParam); };
    const auto followUpsRanked = [&] { return rankingCountOf("1001", CrmStatisticsDic::commentCreateRankingForParam); };
    // Has to be read before the posts below, which are checked by how far they move these two
    // figures.
    const std::int64_t rankedBefore = customersRanked(), followUpsBefore = followUpsRanked();
    post("customer/create", { { "name", "统计用新客户" } });
    // owned was filled before the post, so the new customer appears as the added 1.
    EXPECT_EQ(customersOf({ "1001" }), owned["1001"] + history("customers", "1001") + 1);
    EXPECT_EQ(customersRanked(), rankedBefore + 1);
    post("customer/" + std::to_string(customerId) + "/comment", { { "content", "回访一次" } });
    EXPECT_EQ(followUpsRanked(), followUpsBefore + 1);
}

TEST_F(DemoCrmStatisticsTest, RankingsAddUpToTheCurvesAndPageInEitherOrder)
{
    const Json followUps = await([&](auto ok, auto fail) { CrmStatisticsDic::commentCreateCurveForCope({}, year, ok, fail); });
    // Asks for one kind of follow-up in the current month, with a limit high enough that the rows
    // can be added up to a total.
    auto byKind = [&](int type) {
        auto p = query(month);
        p.setType(type);
        p.setLimit(100);
        return await([&](auto ok, auto fail) { CrmStatisticsDic::commentCreateRankingForParam(p, ok, fail); });
    };
    // Pairs each curve's name with the type number that filters the ranking to the same kind.
    const std::pair<const char*, int> curves[] = { { "normalCurve", 0 }, { "outdoorCurve", 10 }, { "reportCurve", 11 }, { "taskCurve", 12 } };
    std::int64_t total = 0;
    for (const auto& [key, type] : curves) {
        EXPECT_EQ(sumOf(byKind(type), "count"), countIn(followUps.value(key, Json()), month)) << key;
        total += countIn(followUps.value(key, Json()), month);
    }
    // Type -1 asks for every kind at once, so its sum must equal the four kinds added together.
    EXPECT_EQ(sumOf(byKind(-1), "count"), total);

    // Ranks from 1, the largest first; ascending reverses the list; pages.
    // (The contracts: every owner has some each month.)
    auto p = query(month > 1 ? month - 1 : month);
    // In May the month asked for is 4; in January it stays 1, because query keeps the current year
    // and there is no month 0.
    p.setLimit(100);
    const Json down = await([&](auto ok, auto fail) { CrmStatisticsDic::contractRankingForParam(p, ok, fail); });
    // Needs several rows, since the order and the page at offset 1 are compared below.
    ASSERT_GE(down.size(), 3u);
    for (std::size_t i = 0; i < down.size(); ++i) {
        EXPECT_EQ(down[i].value("rating", 0), static_cast<int>(i + 1));
        EXPECT_FALSE(down[i]["principalIdInfo"].value("fullname", "").empty());
        if (i > 0) {
            EXPECT_GE(down[i - 1].value("amount", 0.0), down[i].value("amount", 0.0));
        }
    }
    p.setIsAsc(true);
    const Json up = await([&](auto ok, auto fail) { CrmStatisticsDic::contractRankingForParam(p, ok, fail); });
    ASSERT_EQ(up.size(), down.size());
    // Compares the amounts and not the rows, so two owners with equal amounts may stand in either
    // order.
    EXPECT_EQ(up.front().value("amount", 0.0), down.back().value("amount", 0.0));
    // The same param is reused, so the order has to be set back before the page is compared with
    // the descending list.
    p.setIsAsc(false);
    p.setOffset(1);
    p.setLimit(1);
    const Json second = await([&](auto ok, auto fail) { CrmStatisticsDic::contractRankingForParam(p, ok, fail); });
    ASSERT_EQ(second.size(), 1u);
    // The whole row must match, including its rating of 2: ranks count through the full list and
    // do not start again on each page.
    EXPECT_EQ(second[0], down[1]);
}

// Checks the contract figures of one month against each other, in the curve and in the rankings,
// then the funnel for everybody, for one user and for an unknown one.
TEST_F(DemoCrmStatisticsTest, ContractMoneyAgreesBetweenCurvesAndRankingsAndTheFunnelHasItsStages)
{
    auto p = query(month);
    p.setLimit(100);
    const Json signedCurve = await([&](auto ok, auto fail) { CrmStatisticsDic::contractCurveForParam(p, ok, fail); });
    const Json paidCurve = await([&](auto ok, auto fail) { CrmStatisticsDic::contractRecordCurveForParam(p, ok, fail); });
    ASSERT_EQ(signedCurve.size(), 12u);
    ASSERT_EQ(paidCurve.size(), 12u);
    for (const auto& item : signedCurve) {
        // Works in whole cents, so the difference is exact: 1234.56 signed and 200.29 paid are
        // 123456 - 20029 = 103427, a receivable of 1034.27.
        const auto total = std::llround(item.value("totalAmount", 0.0) * 100), paid = std::llround(item.value("paidAmount", 0.0) * 100);
        EXPECT_EQ(std::llround(item.value("receivable", 0.0) * 100), total - paid);
        EXPECT_GE(total, paid);
    }
    const auto& thisMonth = signedCurve[static_cast<std::size_t>(month - 1)];
    const Json contracts = await([&](auto ok, auto fail) { CrmStatisticsDic::contractRankingForParam(p, ok, fail); });
    // The ranking splits the month's total by person, so its rows must add up to that month's
    // entry in the curve.
    EXPECT_EQ(sumOf(contracts, "amount"), std::llround(thisMonth.value("totalAmount", 0.0) * 100));
    const Json payments = await([&](auto ok, auto fail) { CrmStatisticsDic::contractRecordRankingForParam(p, ok, fail); });
    // Payments are compared with the record curve and not with the paidAmount in the contract
    // curve.
    EXPECT_EQ(sumOf(payments, "amount"), std::llround(paidCurve[static_cast<std::size_t>(month - 1)].value("paidAmount", 0.0) * 100));
    for (const auto& row : contracts) {
        EXPECT_TRUE(row["amount"].is_number()) << row;
        EXPECT_FALSE(row.contains("count")) << row;
    }

    // The funnel: the sales dictionary's six stages, each with its id as
    // "progress" (what the opportunity list of a stage filters by), counting
    // the world's listed opportunities (twenty of 王小明's, ten of 李娜's).
    const Json funnel = await([&](auto ok, auto fail) { CrmStatisticsDic::opportunityFunnelForParam(Json::object(), ok, fail); });
    ASSERT_EQ(funnel.size(), 6u);
    EXPECT_EQ(funnel[0].value("name", ""), "初步接洽");
    // The stages come in order with ids from 1, so index 4 holds progress 5.
    EXPECT_EQ(funnel[4].value("progress", 0), 5);
    std::int64_t opportunities = 0;
    for (const auto& stage : funnel)
        opportunities += stage.value("count", 0);
    EXPECT_EQ(opportunities, 30);
    // Narrows the funnel to one person through the customer search's own scope: a contact built
    // from nothing but its cid is enough for toSearchDic.
    auto funnelOf = [&](const char* who) {
        CrmCustomerSearchParam people;
        people.scope = { Contact::fromCacaheDic({ { "cid", who } }) };
        return await([&](auto ok, auto fail) { CrmStatisticsDic::opportunityFunnelForParam(people.toSearchDic(), ok, fail); });
    };
    const Json mine = funnelOf("1001");
    ASSERT_EQ(mine.size(), 6u);
    EXPECT_EQ(mine[2].value("count", 0), 3);
    // The sum is a floating-point amount, so it is compared within half a unit.
    EXPECT_NEAR(mine[2].value("expectedAmount", 0.0), 938000.8, 0.5);
    // Even with no opportunities the stages are listed, with count 0. The default of -1 makes a
    // missing count fail where a default of 0 would pass.
    for (const auto& stage : funnelOf("nobody"))
        EXPECT_EQ(stage.value("count", -1), 0);
}

// Reads five figures, enters a contract and a payment on it, reads them again and compares the
// differences, so the amounts already in the world do not matter.
TEST_F(DemoCrmStatisticsTest, AContractAndAPaymentEnteredInTheAppCountAtOnce)
{
    std::int64_t customerId = 0;
    {
        const auto crm = world->crmCustomers();
        ASSERT_NE(crm, nullptr);
        std::lock_guard lock(crm->mutex);
        for (const auto& [id, c] : crm->customers)
            if (c.owner == "1001" && id != 7008) {
                customerId = id;
                break;
            }
    }
    ASSERT_NE(customerId, 0);
    auto p = query(month);
    p.setLimit(100);
    const auto m = static_cast<std::size_t>(month - 1);
    // Here get and at throw on a missing or non-numeric field, so a changed answer does not read
    // as zero.
    auto cents = [](const Json& v) { return std::llround(v.get<double>() * 100); };
    // The order is contract total, paid on contracts, payments by record, contract ranking,
    // payment ranking; the added array below must keep the same order.
    auto figures = [&] {
        const Json signedCurve = await([&](auto ok, auto fail) { CrmStatisticsDic::contractCurveForParam(p, ok, fail); });
        const Json paidCurve = await([&](auto ok, auto fail) { CrmStatisticsDic::contractRecordCurveForParam(p, ok, fail); });
        const Json signedRanking = await([&](auto ok, auto fail) { CrmStatisticsDic::contractRankingForParam(p, ok, fail); });
        const Json paidRanking = await([&](auto ok, auto fail) { CrmStatisticsDic::contractRecordRankingForParam(p, ok, fail); });
        return std::vector<std::int64_t> { cents(signedCurve.at(m).at("totalAmount")), cents(signedCurve.at(m).at("paidAmount")),
            cents(paidCurve.at(m).at("paidAmount")), sumOf(signedRanking, "amount"), sumOf(paidRanking, "amount") };
    };
    const auto before = figures();
    // Milliseconds since the epoch as text: 1700000000 seconds become "1700000000000". Using the
    // present moment puts both entries into the month that figures asks for.
    const std::string now = std::to_string(static_cast<std::int64_t>(std::time(nullptr)) * 1000);
    const Json id = post("contract/create", { { "name", "统计用新合同" }, { "customerId", customerId }, { "totalAmount", "1234.56" },
                                                { "signedDate", now }, { "signedPerson", "1001" }, { "payType", 0 } });
    // The contract's id comes back as a plain integer, and the payment below cannot be entered
    // without it.
    ASSERT_TRUE(id.is_number_integer()) << id;
    post("contract/record/create", { { "contractId", id }, { "stage", 1 }, { "paidAmount", "200.29" }, { "paidDate", now } });
    const auto after = figures();
    ASSERT_EQ(after.size(), before.size());
    // In cents, the 1234.56 signed must show in the contract curve and its ranking, and the 200.29
    // paid in the contract curve, the record curve and the payment ranking.
    const std::int64_t added[] = { 123456, 20029, 20029, 123456, 20029 };
    for (std::size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i] - before[i], added[i]) << i;
}

} // namespace
