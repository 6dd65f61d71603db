/*
 * Checks the figures and texts around the dashboard's charts without drawing a chart: tile sizes,
 * percentages, label widths, counts read from JSON, the remembered selection and contract months.
 * Most tests walk a table of inputs through one or two plain functions and compare the results.
 * The awkward rows matter most: zero bases, sums near the integer limit and stored values of the
 * wrong shape must give a fixed reading. The selection tests also depend on the signed-in user and
 * on the shared cache, which the fixture sets and clears around each test.
 */
#include <nlohmann/json.hpp>

#include "../../AppTest.h"
#include "SDK/NetClient/QZUser.h"
#include "contacts/Contact.h"
#include "crm/foundation/CrmCache.h"
#include "crm/foundation/CrmUtil.h"
#include "crm/statistics/charts/CrmLineChart.h"
#include "crm/statistics/dashboard/CrmChartSelection.h"
#include "crm/statistics/dashboard/CrmContractChart.h"
#include "crm/statistics/dashboard/CrmDashboardViewController.h"
#include "platform/foundation/TimeZone.h"
#include "platform/graphics/Font.h"

namespace {

class CrmChartFiguresTest : public apptest::AppTest {
protected:
    // Puts user 501 back before each test, since one of them switches to 502 and the current user
    // is shared by the process.
    void SetUp() override { QZUser::currentUser().setUserId(std::string("501")); }
    void TearDown() override { CrmCache::shared().removeAllMemoryObjects(); }
};

TEST_F(CrmChartFiguresTest, TilesAreHalfTheWidthLessTheGapsAndShorterByAFixedShare)
{
    struct Case {
        double width, w, h;
    } cases[] = { { 375, 172.5, 137.5 }, { 320, 145, 145 - 7.0 / 75 * 320 }, { 414, 192, 192 - 7.0 / 75 * 414 } };
    for (const auto& c : cases) {
        const auto size = CrmDashboardViewController::itemSizeForWidth(c.width);
        EXPECT_DOUBLE_EQ(size.width, c.w) << c.width;
        EXPECT_DOUBLE_EQ(size.height, c.h) << c.width;
    }
}

// Cut toward zero, so 3 to 2 is -33.3 and reads -33%, where rounding down would give -34%. A rise
// from 0 has no base to divide by and gets a text of its own; 0 to 0 is no change. The last row
// would be about 1e20 percent, past a 64-bit integer, and is held at a ceiling.
TEST_F(CrmChartFiguresTest, MonthOnMonthReadsInWholePercentTowardZero)
{
    struct Case {
        std::int64_t previous, current;
        const char* text;
        bool coloured;
    } cases[] = {
        { 3, 4, "+33%", true }, { 3, 2, "-33%", true }, { 0, 5, "100%+", true }, { 0, 0, "0%", false },
        { 7, 7, "0%", false }, { 3, 3000000000000000000LL, "+99999998%", true },
    };
    for (const auto& c : cases) {
        const auto text = crmMonthOnMonthText(crmMonthOnMonth(c.previous, c.current));
        EXPECT_EQ(text.text, c.text) << c.previous << " → " << c.current;
        // No change carries no colour, which leaves the choice to whoever shows the text.
        EXPECT_EQ(text.color.has_value(), c.coloured) << c.text;
    }
    // 100%+ takes the rise's colour, a fall the other.
    EXPECT_EQ(crmMonthOnMonthText(kCrmMoMFromZero).color, crmMonthOnMonthText(5).color);
    EXPECT_NE(crmMonthOnMonthText(-5).color, crmMonthOnMonthText(5).color);
}

// The share is cut, not rounded: 200 of 300 is 66.7 and reads 66%. A maximum of 0 is exceeded by
// any positive value, while 0 of 0 reads 0%. In the last row the whole percentage is still 100, so
// being over must be decided by comparing the amounts, and multiplying them by 100 first would
// overflow 64 bits.
TEST_F(CrmChartFiguresTest, ContractShareIsTruncatedAndOverAHundredReadsAsSuch)
{
    struct Case {
        std::int64_t value, maximum;
        const char* text;
    } cases[] = {
        { 3300, 10000, "33%" }, { 200, 300, "66%" }, { 15000, 10000, "超100%" }, { 0, 0, "0%" },
        { 500, 0, "超100%" }, { 10000, 10000, "100%" }, { 1, 10000, "0%" },
        // Sums of money far beyond a double's whole numbers still compare exactly.
        { 900719925474099300LL, 900719925474099200LL, "超100%" },
    };
    for (const auto& c : cases) {
        const auto share = crmShareOfMaximum(c.value, c.maximum);
        EXPECT_EQ(share.text, c.text) << c.value << "/" << c.maximum;
        EXPECT_EQ(share.overHundred, std::string(c.text) == "超100%") << c.text;
    }
}

TEST_F(CrmChartFiguresTest, YLabelColumnIsAsWideAsTheLargestLabelUpToSeventy)
{
    const auto label = CrmContractChart::yLabelText(12345678);
    // 12345678 / 10000 is 1234.5678; the text keeps two decimals and drops the rest, as rounding
    // would give 1234.57.
    EXPECT_EQ(label, "1234.56万");
    const auto width = CrmLineChart::sizeOfString(label, 1e6, platform::Font::systemFont(12)).width;
    // The sample label must stay under the cap, or the next check would compare the cap and not
    // the measured width.
    ASSERT_LT(width, kCrmYColumnMostWidth);
    EXPECT_DOUBLE_EQ(crmYColumnWidth(label), width);
    EXPECT_DOUBLE_EQ(crmYColumnWidth(CrmContractChart::yLabelText(1234567890123456789.0)), kCrmYColumnMostWidth);
}

// A bad entry becomes 0 and keeps its place, so later months do not slide forward; 4.7 is cut to
// 4. A value of neither shape gives an empty list, not a row of zeros.
TEST_F(CrmChartFiguresTest, CurveCountsReadEitherShapeAndNothingElse)
{
    struct Case {
        const char* name;
        Json member;
        std::vector<std::int64_t> counts;
    } cases[] = {
        { "per-month objects", Json::parse(R"([{"month":1,"count":3},{"count":"x"},{"count":-2},{"count":4.7}])"), { 3, 0, 0, 4 } },
        { "an object of counts", Json::parse(R"({"count":[1,2,null]})"), { 1, 2, 0 } },
        { "a text", "12", {} },
        { "an object without counts", Json::parse(R"({"counts":[1]})"), {} },
        { "absent", Json(), {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ(crmCurveCounts(c.member), c.counts) << c.name;
}

// An array of people that yields no usable contact still counts as present but empty, while people
// of another type count as absent. Year and month are judged separately: a text, month 13 and
// 2.5e9 are dropped.
TEST_F(CrmChartFiguresTest, RememberedPeopleOfTheWrongShapeReadAsNoneAndStayWithTheirUser)
{
    struct Case {
        const char* name;
        Json stored;
        bool hasUsers;
        std::vector<std::string> ids;
        std::optional<std::int64_t> year, month;
    } cases[] = {
        { "good", { { "users", Json::array({ { { "cid", "7" }, { "fullname", "张三" } } }) }, { "year", 2016 }, { "month", 3 } },
            true, { "7" }, 2016, 3 },
        { "a contact without id", { { "users", Json::array({ { { "fullname", "无名" } }, { { "cid", "" } }, { { "cid", "8" } } }) } },
            true, { "8" }, std::nullopt, std::nullopt },
        { "entries that are no dictionaries", { { "users", Json::array({ 1, "x", nullptr }) }, { "year", "2016" } },
            true, {}, std::nullopt, std::nullopt },
        { "people of the wrong shape", { { "users", "7" }, { "month", 13 }, { "year", 2.5e9 } }, false, {}, std::nullopt, std::nullopt },
        { "no dictionary at all", Json::array({ 1, 2 }), false, {}, std::nullopt, std::nullopt },
    };
    for (const auto& c : cases) {
        // The same key is written for each case, so every read must give the latest value and
        // nothing of the one before.
        CrmUtil::storeValue(c.stored, "CrmChartFiguresTestKey");
        const auto read = crmChartReadSelection("CrmChartFiguresTestKey", "users");
        ASSERT_EQ(read.users.has_value(), c.hasUsers) << c.name;
        if (read.users) {
            EXPECT_EQ(crmChartUserIds(*read.users), c.ids) << c.name;
        }
        EXPECT_EQ(read.year, c.year) << c.name;
        EXPECT_EQ(read.month, c.month) << c.name;
    }
    // Another user in the same environment sees nothing of it.
    QZUser::currentUser().setUserId(std::string("502"));
    EXPECT_FALSE(crmChartReadSelection("CrmChartFiguresTestKey", "users").users.has_value());
}

// Storing and naming filter differently: the contact without an id is left out of the cache but
// keeps its name in the text. The null entry is skipped by both.
TEST_F(CrmChartFiguresTest, StoredPeopleLeaveOutThoseWithoutAnId)
{
    const CrmChartUsers users { Contact::fromCacaheDic({ { "cid", "5" }, { "fullname", "甲" } }),
        Contact::fromCacaheDic({ { "fullname", "乙" } }), nullptr };
    const Json stored = crmChartUsersToCache(users);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["cid"], "5");
    EXPECT_EQ(crmChartUserNames(users), "甲、乙");
}

TEST_F(CrmChartFiguresTest, ContractItemsStandAtTheMonthOfTheirDate)
{
    // The dates are instants in milliseconds, and the month depends on the zone: 1462032000000 is
    // 1 May in Shanghai but still 30 April, 16:00, in UTC.
    ASSERT_TRUE(platform::TimeZone::setDefault("Asia/Shanghai"));
    auto item = [](const char* date, Json paid, Json total) {
        return Json { { "date", date }, { "paidAmount", paid }, { "totalAmount", total } };
    };
    // May and February of 2016 (local midnight), in the wrong order; a
    // third item of another year; a second item for May.
    const std::vector<Json> items { item("1462032000000", 150, 100), item("1454256000000", 2, 3),
        item("1420041600000", 9, 9), item("1462032000000", 7, 7), Json { { "date", "soon" }, { "paidAmount", 1 } } };
    const auto months = CrmContractChart::monthsOf(items, 2016, "totalAmount");
    ASSERT_EQ(months.size(), 12u);
    // Twelve months come back whatever the items cover; index 1 is February and 4 is May. The 2015
    // item and the one with the unreadable date leave no mark.
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(months[i].month, static_cast<std::int64_t>(i + 1));
        EXPECT_EQ(months[i].hasItem, i == 1 || i == 4) << i;
    }
    // The first May item wins over the second, giving 150 and not 7 or 157. Amounts are also kept
    // in cents, so a total of 100 is 10000.
    EXPECT_EQ(months[4].value.text, "150");
    EXPECT_EQ(months[4].maximum.cents, 10000);
    EXPECT_EQ(months[1].value.cents, 200);
    // Without items there is no year to show: the list is empty, not twelve blank months.
    EXPECT_TRUE(CrmContractChart::monthsOf({}, 2016, "totalAmount").empty());
    platform::TimeZone::resetDefault();
}

} // namespace
