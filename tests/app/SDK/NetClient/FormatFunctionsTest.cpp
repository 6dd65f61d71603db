/*
 * Checks the functions that turn numbers, money, colours, phone numbers, search marks and dates
 * into texts or back, mostly by tables of input and expected answer. The tables pin down the
 * edges: rounding, clamping, malformed or empty input and very long texts. The search mark
 * functions are also compared with a slow, simple version on thousands of generated texts. Only
 * the day text depends on shared state, the default time zone, which its test sets and puts back.
 */
#include "SDK/NetClient/DateQRBAddition.h"
#include "SDK/NetClient/FormatFunctions.h"

#include "platform/foundation/TimeZone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace std::string_literals;

TEST(FormatFunctionsTest, FileSizesStepFromBytesToGigabytes)
{
    // Kilobytes are cut to whole numbers, so 1535 bytes are 1K, while larger units round to one
    // decimal. The unit is chosen before rounding, which is why one byte short of a gigabyte reads
    // 1024.0M and not 1.0G.
    const std::pair<std::int64_t, const char*> cases[] = {
        { -1, "0Byte" }, { 0, "0Byte" }, { 1023, "1023Byte" }, { 1024, "1K" }, { 1535, "1K" },
        { 1048575, "1023K" }, { 1048576, "1.0M" }, { 1572864, "1.5M" }, { 1073741823, "1024.0M" },
        { 1073741824, "1.0G" }, { 1610612736, "1.5G" }, { INT64_MAX, "8589934592.0G" },
    };
    for (auto [bytes, text] : cases)
        EXPECT_EQ(fileSizeText(bytes), text) << bytes;
}

TEST(FormatFunctionsTest, MoneyInYuanTwoDecimalsAndTheCurrencyStyle)
{
    // The text is not parsed, only prefixed, so an empty one leaves the sign alone. The sign here
    // is the full-width one, unlike that of currencyString.
    EXPECT_EQ(yuanString("12.50"), "￥12.50");
    EXPECT_EQ(yuanString(""), "￥");
    // The double nearest to 0.005 lies slightly above it, which agrees with moneyString giving
    // 0.01.
    const std::tuple<double, const char*, const char*> cases[] = {
        { 0, "0.00", "¥0.00" },
        { 1234.5, "1234.50", "¥1,234.50" },
        { 0.005, "0.01", "¥0.00" },  // the currency style rounds half to even
        { -3, "-3.00", "-¥3.00" },
        { 10000000, "10000000.00", "¥10,000,000.00" },
    };
    for (auto [value, money, currency] : cases) {
        EXPECT_EQ(moneyString(value), money) << value;
        EXPECT_EQ(currencyString(value), currency) << value;
    }
    // The widest double still formats in full.
    EXPECT_EQ(moneyString(1e308).size(), 309u + 3u);
}

TEST(FormatFunctionsTest, ChineseNumeralsAndSpelledNumbers)
{
    // Values outside 0 to 12 are clamped: -3 reads as zero and 15 as twelve. Larger numbers belong
    // to chineseNumberText.
    const std::pair<int, const char*> numerals[] = {
        { -3, "零" }, { 0, "零" }, { 7, "七" }, { 10, "十" }, { 11, "十一" }, { 12, "十二" }, { 15, "十二" },
    };
    for (auto [value, text] : numerals)
        EXPECT_EQ(chineseNumeral(value), text) << value;

    // A run of zeros inside a number is spoken once, so 1001 has a single 〇 although two digits
    // are missing.
    const std::pair<std::int64_t, const char*> spelled[] = {
        { 0, "〇" }, { 15, "十五" }, { 101, "一百〇一" }, { 1001, "一千〇一" }, { 10000, "一万" },
        { 100000000, "一亿" }, { -3, "负三" },
    };
    for (auto [value, text] : spelled)
        EXPECT_EQ(chineseNumberText(value), text) << value;
}

TEST(FormatFunctionsTest, CapitalAmountsWithYuanJiaoAndFen)
{
    // 整 closes an amount without jiao or fen. Ten to nineteen begin with 拾 alone, and a missing
    // jiao before fen is filled with 零. 3.1234567 first rounds to 3.123457; the 1 becomes jiao and
    // the remaining digits, 23457, all stand before fen.
    const std::pair<std::string, const char*> cases[] = {
        { "123.45", "壹佰贰拾叁元肆角伍分" },
        { "100", "壹佰元整" },
        { "12.5", "拾贰元伍角" },
        { "0.05", "零元零伍分" },
        { "1001", "壹仟零壹元整" },
        { "20000", "贰万元整" },
        { " 8.8元", "捌元捌角" },      // the leading number of what was typed
        { "abc", "零元整" },           // no number reads as 0
        { "", "零元整" },
        { "-5", "负伍元整" },
        { "1e999", "零元整" },         // beyond a double: read as no number
        { "3.1234567", "叁元壹角贰叁肆伍柒分" }, // six fraction digits at most, rounded
    };
    for (auto& [text, capital] : cases)
        EXPECT_EQ(chineseCapitalAmount(text), capital) << text;
}

TEST(FormatFunctionsTest, ExpenseClaimStatusNamesByCode)
{
    auto names = reimburseStatusNames();
    // The code is the index into the list, so its length and order matter; the size is asserted
    // before the list is indexed.
    ASSERT_EQ(names.size(), 11u);
    EXPECT_EQ(names[0], "未提交");
    EXPECT_EQ(names[4], "审批通过");
    EXPECT_EQ(names[10], "已作废");
}

TEST(FormatFunctionsTest, ColoursFromComponentsAndHexTexts)
{
    // Components run from 0 to 255 and are divided by 255, alpha included: 51 becomes 0.2.
    EXPECT_EQ(rgbaColor(255, 0, 51, 255), (platform::Color { 1, 0, 0.2, 1 }));
    EXPECT_EQ(rgbaColor(0, 0, 0, 0).a, 0);

    struct Case {
        const char* hex;
        std::optional<platform::Color> color;
    };
    // Three digits are doubled, six give a colour and eight add alpha, where 80 is 128 of 255.
    // Four or five digits give no colour, nor do three after a prefix.
    const Case cases[] = {
        { "FFF", platform::Color { 1, 1, 1, 1 } },
        { "1AB394", platform::Color::rgb(26, 179, 148) },
        { "0x1AB394", platform::Color::rgb(26, 179, 148) },
        { "0X2888e5", platform::Color::rgb(40, 136, 229) },
        { "1AB39480", platform::Color::rgb(26, 179, 148, 128 / 255.0) },
        { "zz0000", platform::Color { 0, 0, 0, 1 } },      // a piece with no hex digit reads 0
        { "1AB3945", platform::Color::rgb(26, 179, 148) }, // seven: no alpha
        { "0xFFF", std::nullopt },  // doubled only without the prefix
        { "FFFF", std::nullopt },
        { "FFFFF", std::nullopt },
        { "", std::nullopt },
    };
    for (auto& c : cases)
        EXPECT_EQ(colorFromHexString(c.hex), c.color) << c.hex;
}

TEST(FormatFunctionsTest, MobileNumbersAreElevenDigitsWithOptionalSpaces)
{
    // Spaces may stand anywhere, but any other character fails the number. The case with the NUL
    // has eleven digits around it, and its literal is split so that the zero does not become part
    // of the escape.
    const std::pair<std::string, bool> cases[] = {
        { "13800138000", true },
        { "138 0013 8000", true },
        { " 138 0013 8000 ", true },
        { "1380013800", false },
        { "138001380001", false },
        { "+8613800138000", false },
        { "138-0013-8000", false },
        { "1380013800\xEF\xBC\x90", false },  // a full-width digit is no digit
        { "1380013800\0"s "0", false },
        { "", false },
    };
    for (auto& [text, valid] : cases)
        EXPECT_EQ(isValidMobileNumber(text), valid) << text;
}

TEST(FormatFunctionsTest, SearchMarksAreStrippedAndTheirWordsLocated)
{
    struct Case {
        std::string text;
        std::string stripped;
        std::vector<std::pair<std::size_t, std::size_t>> ranges;
    };
    // Ranges refer to the stripped text: "world" starts at 6, and "more" at 16 once the marks
    // before it are gone. In "<em><em>a</em>" the first open pairs with the close, so the second
    // stays and the range covers the five characters "<em>a". A close before its open gives length
    // 0, at the open's place before that pair is removed: 7.
    const Case cases[] = {
        { "", "", {} },
        { "hello <em>world</em> and <em>more</em>", "hello world and more", { { 6, 5 }, { 16, 4 } } },
        { "今天<em>会议</em>纪要", "今天会议纪要", { { 2, 2 } } },
        { "😀<em>a</em>", "😀a", { { 2, 1 } } },  // positions count UTF-16 units
        { "open <em>only", "open <em>only", {} },
        { "close</em> only", "close</em> only", {} },
        // The first open and the first close pair up, whatever lies between.
        { "<em><em>a</em>", "<em>a", { { 0, 5 } } },
        { "a</em>b<em>c", "abc", { { 7, 0 } } },
    };
    for (auto& c : cases) {
        EXPECT_EQ(stripEmTags(c.text), c.stripped) << c.text;
        std::vector<std::pair<std::size_t, std::size_t>> ranges;
        for (auto r : emTaggedRanges(c.text))
            ranges.emplace_back(r.location, r.length);
        EXPECT_EQ(ranges, c.ranges) << c.text;
    }
}

namespace {

// The search marks removed the plain way, one pair at a time from the start:
// what the fast walk must agree with.
std::string fmtTestStripSlowly(std::string text, std::vector<std::pair<std::size_t, std::size_t>>* ranges)
{
    for (;;) {
        // Both marks must be present, in either order; a lone one stays in the text.
        auto open = text.find("<em>"), close = text.find("</em>");
        if (open == std::string::npos || close == std::string::npos)
            return text;
        // Positions are taken before this pair is removed but after the earlier ones are. They
        // count bytes, which equal UTF-16 units only because the test's pieces are ASCII.
        if (ranges)
            ranges->emplace_back(open, close >= open + 4 ? close - open - 4 : 0);
        text.erase(open, 4);
        // The close is searched for again, since removing the open shifts what follows and can
        // even join a new close: "<<em>/em>" turns into "</em>".
        text.erase(text.find("</em>"), 5);
    }
}

} // namespace

TEST(FormatFunctionsTest, SearchMarksAgreeWithRemovingOnePairAtATime)
{
    // Pieces that join into new marks when one is taken out.
    const char* pieces[] = { "<em>", "</em>", "<", "</", "em>", "/em>", "a", "<<em>em>" };
    // A fixed seed makes the texts the same on each run; the unsigned arithmetic may wrap.
    std::uint32_t seed = 12345;
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        for (int i = 0, count = int(seed % 12); i < count; ++i) {
            seed = seed * 1664525u + 1013904223u;
            // The upper bits are used because the lowest bits of such a generator repeat after a
            // short cycle.
            text += pieces[(seed >> 16) % std::size(pieces)];
        }
        // Steps the seed once more outside the loop. Without it, a round with a count of 0 would
        // leave the seed unchanged and the rest of the rounds would be empty texts.
        seed = seed * 1664525u + 1013904223u;
        std::vector<std::pair<std::size_t, std::size_t>> expected, got;
        EXPECT_EQ(stripEmTags(text), fmtTestStripSlowly(text, &expected)) << text;
        for (auto r : emTaggedRanges(text))
            got.emplace_back(r.location, r.length);
        EXPECT_EQ(got, expected) << text;
    }
}

// What users type or paste arrives with any bytes and at any length; each
// function answers (in one pass, no pattern that can backtrack) with what the
// text means.
TEST(FormatFunctionsTest, HostileAndHugeTextsAreAnsweredAtOnce)
{
    const std::size_t n = 100000;
    EXPECT_FALSE(isValidMobileNumber(std::string(n, '1')));
    // The same text is valid without its last byte, as the next check shows, so it is the NUL that
    // is refused and not the length.
    EXPECT_FALSE(isValidMobileNumber(std::string(n, ' ') + "13800138000" + '\0'));
    EXPECT_TRUE(isValidMobileNumber(std::string(n, ' ') + "13800138000"));
    EXPECT_FALSE(isValidMobileNumber("1380013800\xED\xA0\x80"));  // an unpaired surrogate

    EXPECT_EQ(chineseCapitalAmount(std::string(n, '9')), "零元整");  // beyond a double
    // The number ends at the first byte that cannot belong to it, and the rest is ignored.
    EXPECT_EQ(chineseCapitalAmount("12" + std::string(n, '\0')), "拾贰元整");
    // Stray bytes before the digit mean there is no leading number. The literal is split so that
    // the 5 is not taken into the hex escape.
    EXPECT_EQ(chineseCapitalAmount("\xED\xA0\x80" "5"), "零元整");

    // Digits beyond the eighth are ignored, so this reads as FFFFFFFF.
    EXPECT_EQ(colorFromHexString(std::string(n, 'F')), (platform::Color { 1, 1, 1, 1 }));
    // Six bytes in pairs: FF, then a NUL with a 0, which reads as 0, then 00.
    EXPECT_EQ(colorFromHexString("FF\0"s "000"), (platform::Color { 1, 0, 0, 1 }));

    // Thousands of marks, and thousands of opens with one close at the end:
    // each pair is found where the last one ended.
    std::string marked;
    for (std::size_t i = 0; i < n / 10; ++i)
        marked += "<em>x</em>";
    // Compared inside EXPECT_TRUE, so a failure does not print the whole text.
    EXPECT_TRUE(stripEmTags(marked) == std::string(n / 10, 'x'));
    auto ranges = emTaggedRanges(marked);
    ASSERT_EQ(ranges.size(), n / 10);
    // One character is left per pair, so the last of 10000 stands at 9999.
    EXPECT_EQ(ranges.back().location, n / 10 - 1);
    EXPECT_EQ(ranges.back().length, 1u);

    std::string opens;
    for (std::size_t i = 0; i < n / 4; ++i)
        opens += "<em>";
    // One close can remove only one open, the first; the other opens stay as text.
    EXPECT_TRUE(stripEmTags(opens + "</em>") == opens.substr(4));
    std::string joined;
    // Each piece is 13 characters. Taking out its inner open and its close leaves "<em>", which
    // can then pair with the next piece's close, so there are as many ranges as closes.
    for (std::size_t i = 0; i < n / 13; ++i)
        joined += "<<em>em></em>";  // each removal joins a new open mark
    auto cascaded = stripEmTags(joined);
    EXPECT_EQ(cascaded.find("</em>"), std::string::npos);
    EXPECT_EQ(emTaggedRanges(joined).size(), n / 13);
    // Bytes that are no valid text, and a NUL, pass through unchanged.
    EXPECT_EQ(stripEmTags("a\0<em>b</em>\xED\xA0\x80"s), "a\0b\xED\xA0\x80"s);
}

TEST(FormatFunctionsTest, DayTextInTheDefaultTimeZone)
{
    const auto zone = platform::TimeZone::defaultName();
    // Asserted, because with another zone the days below would differ: 1700000000 is still 14
    // November in UTC.
    ASSERT_TRUE(platform::TimeZone::setDefault("Asia/Shanghai"));
    EXPECT_EQ(dateStringYMD(1700000000), "2023-11-15");  // 06:13 in Shanghai
    // Month and day carry no leading zero; one second earlier is still the old year.
    EXPECT_EQ(dateStringYMD(1704038400), "2024-1-1");    // midnight there
    EXPECT_EQ(dateStringYMD(1704038399), "2023-12-31");
    platform::TimeZone::setDefault(zone);
}

TEST(DateQRBAdditionTest, ApiTextsAreWholeSecondsInMilliseconds)
{
    // Seconds are rounded to the nearest whole one and "000" is appended as text, which is why 0
    // gives "0000" and 1e300 its 301 digits plus three.
    EXPECT_EQ(qrb_apiString(1700000000.6), "1700000001000");
    EXPECT_EQ(qrb_apiString(1700000000.4), "1700000000000");
    EXPECT_EQ(qrb_apiString(0), "0000");
    EXPECT_EQ(qrb_apiString(1e300).size(), 301u + 3u);
}

TEST(DateQRBAdditionTest, OrderNeedsEveryDatePresentAndIsStrict)
{
    const double at = 1000;
    struct Case {
        std::optional<double> start, end;
        bool between;
    };
    // Both ends are excluded, so a date equal to either is not between them. Reversed ends match
    // nothing, and a missing end gives false instead of leaving that side open.
    const Case cases[] = {
        { 999, 1001, true }, { 1000, 1001, false }, { 999, 1000, false }, { 1001, 999, false },
        { std::nullopt, 1001, false }, { 999, std::nullopt, false },
    };
    for (auto& c : cases)
        EXPECT_EQ(qrb_isBetweenDate(at, c.start, c.end), c.between)
            << c.start.value_or(-1) << " " << c.end.value_or(-1);
    // The first argument is the date being judged: 1000 is before 1001, and equal dates are
    // neither before nor after each other.
    EXPECT_TRUE(qrb_isBeforeDate(at, 1001));
    EXPECT_FALSE(qrb_isBeforeDate(at, 1000));
    EXPECT_FALSE(qrb_isBeforeDate(at, std::nullopt));
    EXPECT_TRUE(qrb_isAfterDate(at, 999));
    EXPECT_FALSE(qrb_isAfterDate(at, 1000));
    EXPECT_FALSE(qrb_isAfterDate(at, std::nullopt));
}
