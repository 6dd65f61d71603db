/*
 * Checks the text helpers, mostly by tables that pair an input with its exact result: whitespace,
 * query texts, versions, mobile numbers, timestamps, digests, Base64 and ids. Where two helpers do
 * nearly the same job, one row goes through both, so the table also records where they differ. The
 * timestamp test depends on state outside its own variables: date reads its number through
 * conversions that swizzling_numberMethod changes, so the order of its steps matters.
 */
#include "SDK/categories/DeviceIdentifier.h"

#include <nlohmann/json.hpp>
#include "SDK/categories/StringAdditions.h"
#include "SDK/categories/StringBase64.h"
#include "SDK/categories/StringMD5.h"
#include "SDK/categories/StringToNumber.h"

#include <gtest/gtest.h>
#include <set>
#include "app/AppTest.h"

using StringAdditions = apptest::FreshNumberConversions;

TEST_F(StringAdditions, WhitespaceTests)
{
    struct Case {
        const char* text;
        bool whitespaceAndNewlines, emptyOrWhitespace;
        const char* removed;
    };
    // The two predicates part ways on a newline: "\n" counts as whitespace for the first one only,
    // while spaces, tabs and the ideographic space count for both.
    const Case cases[] = {
        { "", true, true, "" },
        { " \t ", true, true, "" },
        { "\n", true, false, "" },
        { " a b\r\n", false, false, "ab" },
        { "\u3000", true, true, "" },  // ideographic space
        { "CREATE TABLE t (\n  id integer\n)", false, false, "CREATETABLEt(idinteger)" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isWhitespaceAndNewlines(c.text), c.whitespaceAndNewlines);
        EXPECT_EQ(isEmptyOrWhitespace(c.text), c.emptyOrWhitespace);
        EXPECT_EQ(removeWhitespaceAndNewline(c.text), c.removed);
    }
}

TEST_F(StringAdditions, QueryTextsSplitAndJoinByTheirRules)
{
    // Both "&" and ";" separate pairs. A part needs exactly one "=", so "d" with none and "e=5=6"
    // with two are left out.
    EXPECT_EQ(queryDictionaryUsingEncoding("a=1&b=2;c=3&d&e=5=6"), (Json { { "a", "1" }, { "b", "2" }, { "c", "3" } }));
    // Empty parts are skipped, and of two equal keys the later value wins. The next check shows
    // the value that was replaced: escapes are decoded, but "+" stays a plus sign.
    EXPECT_EQ(queryDictionaryUsingEncoding("&&k=%E4%B8%AD+x;;k=v2"), (Json { { "k", "v2" } }));
    EXPECT_EQ(queryDictionaryUsingEncoding("k=%E4%B8%AD+x"), (Json { { "k", "中+x" } }));
    // A broken escape drops its pair instead of failing the whole text.
    EXPECT_EQ(queryDictionaryUsingEncoding("bad=%G1&ok=1&cut=%E4"), (Json { { "ok", "1" } }));
    EXPECT_EQ(queryDictionaryUsingEncoding(""), Json::object());

    struct Case {
        const char* url;
        Json query;
        const char* expected;
    };
    // The joining character is "&" if the URL already has a "?" and "?" otherwise. It is added
    // even when the query is empty, as the last two rows show.
    const Case cases[] = {
        { "http://h/p", { { "a", "1" } }, "http://h/p?a=1" },
        { "http://h/p?x=1", { { "a", "1" }, { "b", "2" } }, "http://h/p?x=1&a=1&b=2" },
        { "http://h/p", { { "q", "x=y?" } }, "http://h/p?q=x%3Dy%3F" },
        { "http://h/p", { { "sp ace", "a b&c" } }, "http://h/p?sp ace=a b&c" },  // nothing else escaped
        { "http://h/p", Json::object(), "http://h/p?" },
        { "http://h/p?", Json::object(), "http://h/p?&" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(stringByAddingQueryDictionary(c.url, c.query), c.expected);
}

TEST_F(StringAdditions, VersionComparison)
{
    struct Case {
        const char* a;
        const char* b;
        // 1 means that a is the newer version, -1 that b is, and 0 that they rank the same.
        // "2.1a3a9" splits at "a" into the main part 2.1 and the pre-release parts 3 and 9.
        int order;
    };
    const Case cases[] = {
        { "2.1", "2.1a3", 1 },      // a release is newer than its pre-releases
        { "2.1a3", "2.1", -1 },
        { "2.1a3", "2.1a10", -1 },  // pre-release numbers compare as numbers
        { "2.1a3", "2.1a3a9", 1 },  // fewer parts is newer
        { "2.1a3a1", "2.1a3a9", 0 },  // only the second part counts
        { "1.10", "1.9", -1 },      // main parts compare as plain texts
        { "3.0", "3.0", 0 },
        { "2.1axy", "2.1a0", 0 },   // a non-number counts as 0
        { "", "1", -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(versionStringCompare(c.a, c.b), c.order) << c.a << " vs " << c.b;
}

TEST_F(StringAdditions, MobileNumbersAndAddresses)
{
    struct FormatCase {
        const char* text;
        const char* formatted;
    };
    // Groups of four are cut from the end, and a dash needs at least three characters before it.
    // "+8613912345678" has 14 characters: dashes fit after 10 and after 6, but the next place
    // would leave only "+8", so "+86139" stays whole.
    const FormatCase formats[] = {
        { "abcdefghijk", "abc-defg-hijk" }, { "abcdefg", "abc-defg" }, { "abcdef", "abcdef" },
        { "", "" }, { "13912345678", "139-1234-5678" }, { "一二三四五六七", "一二三-四五六七" },
        { "+8613912345678", "+86139-1234-5678" },
    };
    for (const auto& c : formats)
        EXPECT_EQ(formatMobile(c.text), c.formatted) << c.text;

    EXPECT_EQ(removeInvalidMobileChar("+86 139-1234-5678"), "+8613912345678");
    struct CheckCase {
        const char* text;
        bool mobile, email, carNo;
    };
    // A mobile number is accepted only as eleven bare digits, so a text with a country code fails
    // even though removeInvalidMobileChar keeps that code. The accepted car numbers have six
    // characters and begin with a letter; underscores may follow.
    const CheckCase checks[] = {
        { "13912345678", true, false, false },
        { "+8613912345678", false, false, false },
        { "1391234567", false, false, false },
        { "139123456789", false, false, false },
        { "23912345678", false, false, false },
        { "a.b_c%d+e-f@mail.example.com", false, true, false },
        { "x@y.museum", false, false, false },  // top-level part of 2 to 4 letters
        { "x@y", false, false, false },
        { "A12345", false, false, true },
        { "a_b_c_", false, false, true },
        { "1ABCDE", false, false, false },
        { "A1234", false, false, false },
    };
    for (const auto& c : checks) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isValidateMobile(c.text), c.mobile);
        EXPECT_EQ(isValidateEmail(c.text), c.email);
        EXPECT_EQ(isValidateCarNo(c.text), c.carNo);
    }
}

TEST_F(StringAdditions, MobileGroupingCountsUtf16UnitsFromTheEnd)
{
    // 16,000 digits: four, then a dash before every further four.
    std::string digits, grouped;
    // 16,000 is a multiple of four, so counting groups from the front puts the dashes in the same
    // places as counting from the end.
    for (int i = 0; i < 16000; ++i) {
        if (i >= 4 && i % 4 == 0)
            grouped += '-';
        digits += static_cast<char>('0' + i % 10);
        grouped += static_cast<char>('0' + i % 10);
    }
    const std::string smile = "\xF0\x9F\x98\x80";  // two units
    // Three smiles and "a" make seven units, so the dash belongs after unit three, inside the
    // second smile, and moves in front of it. Literals such as "\xFF" "12345678" are split because
    // a hex escape would otherwise take the digits that follow as its own.
    struct Case {
        const char* name;
        std::string text;
        std::string formatted;
    } cases[] = {
        { "sixteen thousand digits", digits, grouped },
        { "seven digits", "1234567", "123-4567" },
        { "a group of four needs three before it", "123", "123" },
        { "a dash between surrogate halves goes before the pair", smile + smile + smile + "a",
            smile + "-" + smile + smile + "a" },
        { "a dash before a pair", "1234" + smile + "12", "1234-" + smile + "12" },
        { "an ill-formed byte counts one unit and is kept", "\xFF" "12345678", "\xFF" "1234-5678" },
        { "a cut sequence counts one unit", "\xE4\xB8" "1234567", "\xE4\xB8" "123-4567" },
        { "a NUL is a character", std::string("1234\0" "678", 8), std::string("1234\0" "678", 8).insert(4, "-") },
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatMobile(c.text), c.formatted) << c.name;
}

TEST_F(StringAdditions, MillisecondTimestampsDropTheRemainder)
{
    struct Case {
        const char* text;
        double seconds;
        bool hasQrbDate;
    };
    // Milliseconds are cut towards zero, so 1999 gives 1 and -1999 gives -1, not -2. Only the
    // empty text has no qrb_date; "abc" still reads as 0.
    const Case cases[] = {
        { "", 0, false }, { "abc", 0, true }, { "1999", 1, true }, { "-1999", -1, true },
        { "1772442000999", 1772442000, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(date(c.text), c.seconds);
        EXPECT_EQ(qrb_date(c.text).has_value(), c.hasQrbDate);
        // An empty optional must not be dereferenced, so the value is compared only where one is
        // expected.
        if (c.hasQrbDate) {
            EXPECT_EQ(*qrb_date(c.text), c.seconds);
        }
    }
    EXPECT_EQ(date("1,772,442,000,999"), 0);  // reads 1 (ms) before the separator is ignored
    // From here on commas are skipped, so the same text reads as 1772442000999 ms and loses its
    // last 999. The check above has to come before this call.
    swizzling_numberMethod();
    EXPECT_EQ(date("1,772,442,000,999"), 1772442000);
}

TEST_F(StringAdditions, DigestsMatchKnownVectors)
{
    struct Case {
        std::string text;
        const char* md5;
    };
    const Case cases[] = {
        { "", "d41d8cd98f00b204e9800998ecf8427e" },
        { "a", "0cc175b9c0f1b6a831c399e269772661" },
        { "abc", "900150983cd24fb0d6963f7d28e17f72" },
        { "message digest", "f96b697d7cb7938d525a2f31aaf161d0" },
        { "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
            "57edf4a22be3c955ac49da2e2107b67a" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(md5Hash(c.text), c.md5);
        // stringFromMD5 returns no value for an empty text, whereas md5Hash does digest it; that
        // case is checked after the loop.
        if (!c.text.empty()) {
            EXPECT_EQ(stringFromMD5(c.text), c.md5);
        }
    }
    EXPECT_EQ(stringFromMD5(""), std::nullopt);
    // The text digest stops at a zero character, the byte digest does not.
    EXPECT_EQ(stringFromMD5(std::string("abc\0def", 7)), "900150983cd24fb0d6963f7d28e17f72");
    // The explicit length of 7 keeps the zero character in the string. A plain literal would end
    // there, and both digests would see "abc".
    EXPECT_NE(md5Hash(std::string("abc\0def", 7)), "900150983cd24fb0d6963f7d28e17f72");
}

TEST_F(StringAdditions, Base64AndUriComponents)
{
    struct Case {
        std::string plain;
        const char* encoded;
    };
    // The four raw bytes include a zero and still encode in full: three bytes fill "//4A" and the
    // single one left becomes "AQ==".
    const Case cases[] = { { "", "" }, { "a", "YQ==" }, { "ab", "YWI=" }, { "abc", "YWJj" },
        { std::string("\xff\xfe\x00\x01", 4), "//4AAQ==" }, { "中文", "5Lit5paH" } };
    for (const auto& c : cases) {
        EXPECT_EQ(stringBase64forData(c.plain), c.encoded);
        EXPECT_EQ(stringBase64ForString(c.plain), c.encoded);
        EXPECT_EQ(dataFromBase64String(c.encoded), c.plain);
    }
    // Unlike the functions above, this one stops at the zero character, so only "ab" is encoded.
    EXPECT_EQ(base64encode(std::string("ab\0c", 4)), "YWI=");

    struct DecodeCase {
        const char* text;
        std::string bytes;
    };
    // Characters outside the Base64 alphabet, such as the newline and spaces here, are skipped
    // before grouping, so "YW\nJj" is still one full group.
    const DecodeCase decodes[] = {
        { "YW\nJj", "abc" }, { "Y W J j", "abc" }, { "YWI=", "ab" }, { "YQ==", "a" },
        { "YWJjZ", "abc" },          // a lone last character is dropped
        { "YWJjZA", "abc" },         // so is a group without its "="
        { "YWI=YWJj", "ab" },        // the first "=" ends the data
        { "=YWJj", "" }, { "!!", "" },
    };
    for (const auto& c : decodes)
        EXPECT_EQ(dataFromBase64String(c.text), c.bytes) << c.text;

    // Of the punctuation here only "-" and "_" stay; "." and "~" are escaped too, and a space
    // becomes %20 rather than "+".
    EXPECT_EQ(encodeAsURIComponent("a.b c~"), "a%2Eb%20c%7E");
    EXPECT_EQ(encodeAsURIComponent("A-z_09"), "A-z_09");
    EXPECT_EQ(encodeAsURIComponent("中"), "%E4%B8%AD");
}

TEST_F(StringAdditions, GuidsAreNewUpperCaseUuids)
{
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        // Both generators take turns and feed one set, so a clash between the two would also show.
        std::string guid = i % 2 ? generateGuid() : getUniqueStrByUUID();
        // The length is asserted first because the checks below index the text up to position 23.
        ASSERT_EQ(guid.size(), 36u);
        for (std::size_t p : { 8u, 13u, 18u, 23u })
            ASSERT_EQ(guid[p], '-');
        ASSERT_EQ(guid.find_first_not_of("0123456789ABCDEF-"), std::string::npos) << guid;
        // Position 14 holds the version digit of a UUID, and 4 marks a random one.
        ASSERT_EQ(guid[14], '4');
        seen.insert(guid);
    }
    EXPECT_EQ(seen.size(), 1000u);
}

TEST_F(StringAdditions, LocalizedStringReadsTheAppInformation)
{
    EXPECT_TRUE(localizedString("CFBundleDisplayName").has_value());
    // An unknown key gives no value, not the key itself, so callers have to handle the empty
    // result.
    EXPECT_FALSE(localizedString("NoSuchKey").has_value());
}
