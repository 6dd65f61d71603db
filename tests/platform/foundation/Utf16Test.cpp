#include "platform/foundation/Utf16.h"
#include "support/TestHome.h"

using namespace platform;

namespace {

// "中" is 1 unit / 3 bytes, "😀" 2 units / 4 bytes, "a" 1 / 1.
const std::string kMixed = "a中😀b";  // units: a0 中1 😀2-3 b4; bytes: a0 中1-3 😀4-7 b8
const std::string kBad = "a\xff\xe4\xb8z";  // a, lone 0xff, truncated 中, z

} // namespace

TEST(Utf16Test, LengthCountsUtf16Units)
{
    struct Case {
        std::string text;
        std::size_t units;
    };
    const Case cases[] = {
        { "", 0 },
        { "hello", 5 },
        { "请重新登录!", 6 },
        { "😀", 2 },
        { "👨‍👩‍👧", 8 },
        { kMixed, 5 },
        { kBad, 4 },                     // each broken sequence counts as one U+FFFD
        { "\xed\xa0\x80", 3 },           // an encoded surrogate is not UTF-8
        { std::string("a\0b", 3), 3 },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf16Length(c.text), c.units) << c.text;
        EXPECT_EQ(toUtf16(c.text).size(), c.units) << c.text;
    }
}

TEST(Utf16Test, SubstringsKeepWholeCharactersAndClampRanges)
{
    struct Case {
        std::string text;
        std::size_t start, length;
        std::string expected;
        Utf16Range clamped;
    };
    const Case cases[] = {
        { kMixed, 0, 2, "a中", { 0, 2 } },
        { kMixed, 1, 3, "中😀", { 1, 3 } },
        { kMixed, 1, 2, "中", { 1, 1 } },         // end inside the emoji: left out
        { kMixed, 3, 2, "b", { 4, 1 } },          // start inside the emoji: left out
        { kMixed, 3, 0, "", { 4, 0 } },
        { "😀", 1, 0, "", { 2, 0 } },
        { "😀", 0, 1, "", { 0, 0 } },
        { kMixed, 4, 100, "b", { 4, 1 } },
        { kMixed, 9, 2, "", { 5, 0 } },           // start past the end
        { kMixed, 2, kUtf16Max, "😀b", { 2, 3 } },
        { "请重新登录!", 2, 3, "新登录", { 2, 3 } },
        { kBad, 1, 2, "\xEF\xBF\xBD\xEF\xBF\xBD", { 1, 2 } },
        { kBad, 0, 4, "a\xEF\xBF\xBD\xEF\xBF\xBDz", { 0, 4 } },
    };
    for (const auto& c : cases) {
        std::string got = utf16Substr(c.text, c.start, c.length);
        EXPECT_EQ(got, c.expected) << c.text << " " << c.start << "+" << c.length;
        EXPECT_TRUE(isValidUtf8(got));
        EXPECT_EQ(clampUtf16Range(c.text, { c.start, c.length }), c.clamped) << c.text << " " << c.start;
    }
}

TEST(Utf16Test, OffsetsMapBetweenUtf16AndUtf8)
{
    struct Case {
        std::size_t utf16, utf8;
    };
    // From UTF-16 units to bytes: an offset between surrogate halves goes to
    // the emoji's start; past the end clamps.
    for (const Case& c : { Case { 0, 0 }, Case { 1, 1 }, Case { 2, 4 }, Case { 3, 4 }, Case { 4, 8 }, Case { 5, 9 },
             Case { 50, 9 } })
        EXPECT_EQ(utf8OffsetOfUtf16Offset(kMixed, c.utf16), c.utf8) << c.utf16;
    // From bytes to units: a byte inside a character goes to its start.
    for (const Case& c : { Case { 0, 0 }, Case { 1, 1 }, Case { 1, 2 }, Case { 2, 4 }, Case { 2, 7 }, Case { 4, 8 },
             Case { 5, 9 }, Case { 5, 99 } })
        EXPECT_EQ(utf16OffsetOfUtf8Offset(kMixed, c.utf8), c.utf16) << c.utf8;

    EXPECT_EQ(utf8SpanOfUtf16Range(kMixed, { 1, 3 }), (Utf8Span { 1, 7 }));
    EXPECT_EQ(utf8SpanOfUtf16Range(kMixed, { 3, 2 }), (Utf8Span { 8, 1 }));
    EXPECT_EQ(utf16RangeOfUtf8Span(kMixed, { 2, 3 }), (Utf16Range { 1, 3 }));  // widened to 中😀
    EXPECT_EQ(utf16RangeOfUtf8Span(kMixed, { 8, 10 }), (Utf16Range { 4, 1 }));
    EXPECT_EQ(utf16RangeOfUtf8Span(kMixed, { 9, 0 }), (Utf16Range { 5, 0 }));
}

TEST(Utf16Test, ConversionsRoundTripAndRepairLoneSurrogates)
{
    EXPECT_EQ(fromUtf16(toUtf16(kMixed)), kMixed);
    EXPECT_EQ(toUtf16("😀"), (std::u16string { 0xD83D, 0xDE00 }));
    EXPECT_EQ(fromUtf16(std::u16string { u'a', 0xD83D }), "a\xEF\xBF\xBD");
    EXPECT_EQ(fromUtf16(std::u16string { 0xDE00, u'中' }), "\xEF\xBF\xBD中");
    EXPECT_EQ(sanitizeUtf8(kBad), "a\xEF\xBF\xBD\xEF\xBF\xBDz");
    EXPECT_FALSE(isValidUtf8(kBad));
}
