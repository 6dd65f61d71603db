/*
 * Checks the CRM helpers that format money, recognise numbers, read dates, convert attachments and
 * keep values in the cache. The text tests are mostly tables of input and expected output, with
 * bad input expected to give a fixed text, false or an empty result. The cache tests go through
 * storeValue and getValueforKey, whose entries live in memory and in a file under a key made from
 * the name, the current user and the server environment. They share process-wide singletons, so a
 * test sets the user it needs before it stores anything.
 */
#include "crm/foundation/CrmUtil.h"

#include <filesystem>
#include <limits>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "../../AppTest.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "crm/foundation/CrmCache.h"
#include "files/OAFileCenterFile.h"
#include "files/OAFileCenterRecord.h"
#include "platform/foundation/TimeZone.h"

namespace {

// The unit changes at 10^4, 10^8 and 10^12; at 10^16 the plain digits come back, grouped by four.
// Cutting to two decimals goes toward minus infinity: 12345 is 1.2345万 and shows 1.23万, while
// -12345 shows -1.24万 and -0.001 shows -0.01. Text that is no number, and null, give 0.00.
TEST(CrmUtilTextTest, ScalesMoneyByGroupsOfFourAndFloorsTheDecimalValue)
{
    struct Case {
        Json value;
        const char* text;
    } cases[] = {
        { 1234, "1234.00" },
        { 1000, "1000.00" },
        { 12345, "1.23万" },
        { 10000, "1.00万" },
        { 99999999, "9999.99万" },
        { 123456789, "1.23亿" },
        { 100000000, "1.00亿" },
        { 1000000000000LL, "1.00万亿" },
        { 10000000000000000LL, "1,0000,0000,0000,0000.00" },
        { -12345, "-1.24万" },
        // The value written, not its binary neighbour: 0.29 is 0.28999... in
        // binary, and 1234.56 is 1234.5599...
        { 0.29, "0.29" },
        { 1234.56, "1234.56" },
        { 16777217, "1677.72万" },
        { -0.01, "-0.01" },
        { -0.001, "-0.01" },
        { 0.999, "0.99" },
        { 0, "0.00" },
        { "1234.56", "1234.56" },
        { "12345", "1.23万" },
        { "abc", "0.00" },
        { nullptr, "0.00" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(CrmUtil::formatStrForBigMoney(c.value), c.text) << c.value.dump();
    // Whole cents give the text of the decimal they stand for.
    for (std::int64_t cents : { std::int64_t(0), std::int64_t(29), std::int64_t(-1), std::int64_t(-1234500), std::int64_t(123456),
             std::int64_t(9999999999), std::int64_t(12345678901), std::int64_t(100000000000000),
             std::int64_t(1000000000000000000), std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min() }) {
        const bool negative = cents < 0;
        // Negating in unsigned arithmetic gives the right magnitude even for the smallest int64,
        // where a signed minus would overflow.
        const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
        // Adding 100 and dropping the first character keeps the leading zero: 1 cent becomes 101,
        // then "01".
        const std::string fraction = std::to_string(100 + magnitude % 100).substr(1);
        // The sign is put in front by hand, because -1 cent has zero whole units and would lose
        // it.
        const std::string decimal = (negative ? "-" : "") + std::to_string(magnitude / 100) + "." + fraction;
        EXPECT_EQ(CrmUtil::formatStrForBigMoneyCents(cents), CrmUtil::formatStrForBigMoney(Json(decimal))) << decimal;
    }
    EXPECT_EQ(CrmUtil::FormatMoney(19.99), "19.99");
    // 16777217 is 2^24 + 1, the first whole number a float cannot hold, so a detour through float
    // would show 16777216.00.
    EXPECT_EQ(CrmUtil::FormatMoney(16777217), "16777217.00");
    EXPECT_EQ(CrmUtil::FormatCurrency(1234.5), "¥1,234.50");
    EXPECT_EQ(CrmUtil::FormatCurrency(-0.5), "-¥0.50");
    EXPECT_EQ(CrmUtil::FormatCurrency(16777217), "¥16,777,217.00");
}

TEST(CrmUtilTextTest, MoneyTextsOfNoNumberAndOfHugeDigitTextsStayTotal)
{
    // NaN and the infinities read as no number, never as "nan" or a thrown
    // range error.
    for (double value : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
             -std::numeric_limits<double>::infinity() }) {
        EXPECT_EQ(CrmUtil::FormatCurrency(value), CrmUtil::kNotANumberText) << value;
        EXPECT_EQ(CrmUtil::FormatMoney(value), CrmUtil::kNotANumberText) << value;
        EXPECT_EQ(CrmUtil::formatStrForBigMoney(value), CrmUtil::kNotANumberText) << value;
        // The Json overload must agree with the one taking a double.
        EXPECT_EQ(CrmUtil::formatStrForBigMoney(Json(value)), CrmUtil::kNotANumberText) << value;
    }
    // A reply's amount of a million digits is grouped in one pass (cut group
    // by group from the right it took minutes).
    const std::string digits = "12" + std::string(1000000, '0') + ".999";
    const std::string text = CrmUtil::formatStrForBigMoney(Json(digits));
    // The 1,000,002 digits split into a first group of two and 250,000 groups of four, each of
    // those with a comma before it; ".99" adds the last three characters. The check is fatal
    // because the substr calls below count from the end.
    ASSERT_EQ(text.size(), 2 + 1000000 + 1000000 / 4 + 3);
    EXPECT_EQ(text.substr(0, 8), "12,0000,");
    EXPECT_EQ(text.substr(text.size() - 8), ",0000.99");
}

// A digit on either side of the point is enough, so ".5" and "12." pass while "." fails.
// Exponents, a plus sign, inner spaces and digits outside ASCII are refused.
TEST(CrmUtilTextTest, ANumberIsAnOptionalMinusDigitsAndOnePointAtMost)
{
    struct Case {
        const char* text;
        bool number;
    } cases[] = {
        { "12.5", true }, { "-3", true }, { "0", true }, { ".5", true }, { "12.", true },
        { "", false }, { "1e5", false }, { "12 5", false }, { "1-2.3.", false }, { "--", false },
        { "-", false }, { ".", false }, { "1.2.3", false }, { "+1", false }, { "١٢", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(CrmUtil::isNumber(c.text), c.number) << c.text;
    EXPECT_TRUE(CrmUtil::isNumber(Json(3.5)));
    EXPECT_FALSE(CrmUtil::isNumber(Json::array()));
}

TEST(CrmUtilTextTest, ReadsYearsAndMonthsInUtc)
{
    EXPECT_EQ(CrmUtil::dateForYear(1970), 0);
    // 46 years with 11 leap days are 16801 days, times 86400 seconds.
    EXPECT_EQ(CrmUtil::dateForYear(2016), 1451606400);
    // March begins 31 + 29 = 60 days later, 2016 being a leap year; the month may have one digit
    // or two.
    EXPECT_EQ(CrmUtil::dateForMonthStr("2016-3"), 1456790400);
    EXPECT_EQ(CrmUtil::dateForMonthStr("2016-03"), 1456790400);
    for (const char* bad : { "", "2016", "2016-13", "2016-0", "16-3-1", "2016-3x", "abcd-3", "2016-" })
        EXPECT_FALSE(CrmUtil::dateForMonthStr(bad).has_value()) << bad;
    // yearForDate follows the default time zone, unlike the UTC readers above. The zone is
    // process-wide, so it is reset below; the check between does not abort the test, so the reset
    // is reached.
    platform::TimeZone::setDefault("Asia/Shanghai");
    // 2015-12-31 20:00 UTC is already 2016 in Shanghai.
    EXPECT_EQ(CrmUtil::yearForDate(1451592000), 2016);
    platform::TimeZone::resetDefault();
}

TEST(CrmUtilTextTest, AttachmentsBecomeFileCentreRecords)
{
    // The string "x" is no object and is skipped. The second entry has no name and an empty
    // recordId, which reads as 0.
    const Json attachments = Json::parse(R"([{"id":"F1","name":"a.pdf","recordId":41},{"id":"F2","recordId":""},"x"])");
    auto records = CrmUtil::toOAFileCenterRecord(attachments);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]->Id(), 41);
    EXPECT_EQ(records[0]->file()->fileID(), "F1");
    EXPECT_EQ(records[1]->Id(), 0);
    EXPECT_TRUE(CrmUtil::toOAFileCenterRecord(Json("no list")).empty());
}

// The shared cache outlives a test, so its memory part is emptied before and after. Entries on
// disk are not touched by this call.
class CrmCacheTest : public apptest::AppTest {
protected:
    void SetUp() override { CrmCache::shared().removeAllMemoryObjects(); }
    void TearDown() override { CrmCache::shared().removeAllMemoryObjects(); }
};

TEST_F(CrmCacheTest, KeysAreScopedToTheUserAndTheEnvironment)
{
    auto& user = QZUser::currentUser();
    auto& environment = ServerEnvironment::instance();
    user.setUserId(std::string("7"));
    const std::string title = environment.SERVER_ENV();
    EXPECT_EQ(crmUserScopedKey("cusDicKey"), "cusDicKey_7_" + title);

    CrmUtil::storeValue({ { "statuses", { "a" } } }, "cusDicKey");
    EXPECT_EQ(CrmUtil::getValueforKey("cusDicKey"), (Json { { "statuses", { "a" } } }));
    // No value leaves the entry alone.
    CrmUtil::storeValue(Json(Json::value_t::discarded), "cusDicKey");
    // Null and a discarded Json both count as no value, so the statuses stored above must still be
    // there.
    CrmUtil::storeValue(nullptr, "cusDicKey");
    EXPECT_EQ(CrmUtil::getValueforKey("cusDicKey")["statuses"], Json({ "a" }));

    // Another user, another environment: nothing of the first.
    user.setUserId(std::string("8"));
    EXPECT_TRUE(isAbsent(CrmUtil::getValueforKey("cusDicKey")));
    user.setUserId(std::string("7"));
    // The environment is shared by the process, so the preset is remembered and put back at the
    // end.
    const unsigned preset = environment.enviroment();
    environment.setEnviroment(preset == 0 ? 1 : 0);
    // If both environments had the same title, the key would not change and the next check would
    // prove nothing.
    ASSERT_NE(environment.SERVER_ENV(), title);
    EXPECT_TRUE(isAbsent(CrmUtil::getValueforKey("cusDicKey")));
    environment.setEnviroment(preset);
    ASSERT_EQ(environment.SERVER_ENV(), title);
    // Back in the first scope the entry is found again: switching hid it and did not delete it.
    EXPECT_FALSE(isAbsent(CrmUtil::getValueforKey("cusDicKey")));
}

TEST_F(CrmCacheTest, EntriesSurviveARestartInPrivateFilesNamedByDigest)
{
    QZUser::currentUser().setUserId(std::string("12345"));
    CrmUtil::storeValue({ { "year", 2016 }, { "users", { "1", "2" } } }, "CrmSalesFunnelChartKey");
    const std::string path = CrmCache::shared().diskPathForKey(crmUserScopedKey("CrmSalesFunnelChartKey"));
    ASSERT_TRUE(std::filesystem::exists(path));
    const std::string name = std::filesystem::path(path).filename().string();
    // Neither the user id nor the environment title may be readable in the file name.
    EXPECT_EQ(name.find("12345"), std::string::npos);
    EXPECT_EQ(name.find(ServerEnvironment::instance().SERVER_ENV()), std::string::npos);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // The mask drops the file type bits; 0600 lets just the owner read and write.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // As after a restart: only the disk part is left.
    CrmCache::shared().removeAllMemoryObjects();
    EXPECT_EQ(CrmUtil::getValueforKey("CrmSalesFunnelChartKey")["year"], 2016);

    // A damaged file reads as no entry.
    CrmCache::shared().removeAllMemoryObjects();
    // Five bytes cannot hold the whole JSON entry. Memory was emptied first, since otherwise the
    // copy there would answer and the file would not be read.
    std::filesystem::resize_file(path, 5);
    EXPECT_TRUE(isAbsent(CrmUtil::getValueforKey("CrmSalesFunnelChartKey")));
}

} // namespace
