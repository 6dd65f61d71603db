/*
 * Checks the conversions from text to numbers before and after swizzling_numberMethod. At first a
 * comma ends the number; after the call commas are skipped, except by intValue. Each table row
 * goes through expectConversions, which holds all the conversions to one expected integer and one
 * expected real value. The sf_ functions skip commas without that call.
 */
#include "SDK/categories/StringToNumber.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include "app/AppTest.h"

namespace {

struct Case {
    const char* text;
    long long integer;  // integerValue, longValue, longLongValue
    double real;        // doubleValue (floatValue compared to float)
    int intResult;      // intValue: never ignores ","
};

void expectConversions(const Case& c)
{
    SCOPED_TRACE(c.text);
    EXPECT_EQ(integerValue(c.text), c.integer);
    EXPECT_EQ(longValue(c.text), c.integer);
    EXPECT_EQ(longLongValue(c.text), c.integer);
    EXPECT_DOUBLE_EQ(doubleValue(c.text), c.real);
    // The expected value is narrowed first, because 12.9 as a float is not the same number as 12.9
    // as a double.
    EXPECT_FLOAT_EQ(floatValue(c.text), static_cast<float>(c.real));
    EXPECT_EQ(intValue(c.text), c.intResult);
}

} // namespace

using StringToNumber = apptest::FreshNumberConversions;

TEST_F(StringToNumber, PlainConversionsReadTheLeadingNumber)
{
    // The integer conversions stop at the first character that is no digit, so "1e3" gives 1 where
    // the real ones give 1000. Values out of range are held at the limit of the result type
    // instead of wrapping.
    const Case cases[] = {
        { "", 0, 0, 0 },
        { "abc", 0, 0, 0 },
        { "  42", 42, 42, 42 },
        { "-17x", -17, -17, -17 },
        { "+8", 8, 8, 8 },
        { "12.9", 12, 12.9, 12 },
        { "1e3", 1, 1000, 1 },
        { ".5", 0, 0.5, 0 },
        { "1,234", 1, 1, 1 },
        { "99999999999999999999", std::numeric_limits<long long>::max(), 1e20, std::numeric_limits<int>::max() },
        { "-99999999999999999999", std::numeric_limits<long long>::min(), -1e20, std::numeric_limits<int>::min() },
    };
    // The rows hold only while the conversions are not installed; otherwise "1,234" would read as
    // 1234.
    ASSERT_FALSE(isNumberMethodSwizzled());
    for (const auto& c : cases)
        expectConversions(c);
}

TEST_F(StringToNumber, InstalledConversionsIgnoreCommasButIntValueDoesNot)
{
    swizzling_numberMethod();
    swizzling_numberMethod();  // a second call changes nothing
    ASSERT_TRUE(isNumberMethodSwizzled());
    // Commas are dropped wherever they stand, without a check for groups of three. The full-width
    // comma is three other bytes, and its literal is split so that "234" is not read as part of
    // the hex escape.
    const Case cases[] = {
        { "1,234", 1234, 1234, 1 },
        { "1,234.5", 1234, 1234.5, 1 },
        { "3,5", 35, 35, 3 },                    // a decimal comma reads as a separator
        { "1\xEF\xBC\x8C" "234", 1, 1, 1 },       // the full-width comma still stops the number
        { ",,,", 0, 0, 0 },
        { "-1,000,000", -1000000, -1000000, -1 },
    };
    for (const auto& c : cases)
        expectConversions(c);
}

TEST_F(StringToNumber, BoolValueReadsTheFirstSignificantCharacter)
{
    struct BoolCase {
        const char* text;
        bool value;
    };
    // Blanks, a sign and leading zeros are passed over, and the next character decides: 7 in "
    // 007" and y in "+0y" give true, while n, f or nothing at all gives false.
    const BoolCase cases[] = {
        { "1", true }, { "0", false }, { "  007", true }, { "-3", true }, { "000", false },
        { "YES", true }, { "yes", true }, { "true", true }, { "T", true }, { "no", false },
        { "false", false }, { "", false }, { "+0y", true }, { " ", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(boolValue(c.text), c.value) << c.text;
}

TEST_F(StringToNumber, CommaFreeConversionsAlwaysIgnoreCommas)
{
    EXPECT_EQ(sf_string("1,2,3"), "123");
    EXPECT_EQ(sf_integerValue("1,234"), 1234);
    EXPECT_DOUBLE_EQ(sf_doubleValue("1,234.5"), 1234.5);
    EXPECT_FLOAT_EQ(sf_floatValue("2,5"), 25.f);
    EXPECT_EQ(sf_longLongValue("-9,000"), -9000);
    EXPECT_EQ(sf_longValue("7,7"), 77);
}
