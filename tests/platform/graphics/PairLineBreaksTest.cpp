/*
 * Holds pairLineBreaks to the breaks that Pango finds. A paragraph goes to the shortcut as UTF-32
 * and to Pango as UTF-8 with a delimiter, and the two attribute arrays are compared position by
 * position. Random text, the common ideographs and characters that must be refused are tried in
 * turn.
 */
#include "platform/graphics/PairLineBreaks.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace platform;

namespace {

std::string utf8(const std::u32string& text)
{
    std::string out;
    for (char32_t c : text) {
        char buffer[8];
        // g_unichar_to_utf8 writes no terminating zero, so the length it returns decides how much
        // of the buffer is appended.
        out.append(buffer, std::size_t(g_unichar_to_utf8(gunichar(c), buffer)));
    }
    return out;
}

// The breaks of a paragraph against Pango's analysis of it with its delimiter.
::testing::AssertionResult sameAsPango(const std::u32string& paragraph, const std::string& delimiter)
{
    std::vector<PangoLogAttr> ours(paragraph.size() + 1);
    if (!pairLineBreaks(paragraph.data(), paragraph.size(), ours.data()))
        return ::testing::AssertionFailure() << "\"" << utf8(paragraph) << "\" refused";
    std::string text = utf8(paragraph) + delimiter;
    // The delimiters are ASCII, so their byte count is also their character count; the extra entry
    // is the position after the last character.
    std::vector<PangoLogAttr> theirs(paragraph.size() + delimiter.size() + 1);
    pango_default_break(text.data(), int(text.size()), nullptr, theirs.data(), int(theirs.size()));
    for (std::size_t i = 0; i <= paragraph.size(); ++i) {
        // At the paragraph's end only the character break is compared, because Pango may see a
        // delimiter there while the shortcut sees the end of the text.
        bool same = ours[i].is_char_break == theirs[i].is_char_break
            && (i == paragraph.size()
                || (ours[i].is_line_break == theirs[i].is_line_break && ours[i].is_white == theirs[i].is_white));
        if (!same)
            return ::testing::AssertionFailure()
                << "\"" << utf8(paragraph) << "\" at " << i << ": line break " << ours[i].is_line_break << " vs "
                << theirs[i].is_line_break << ", char break " << ours[i].is_char_break << " vs "
                << theirs[i].is_char_break << ", white " << ours[i].is_white << " vs " << theirs[i].is_white;
    }
    return ::testing::AssertionSuccess();
}

} // namespace

// Random paragraphs of every character the shortcut takes, weighted towards
// the punctuation, digits and spaces where the rules of line breaking live.
TEST(PairLineBreaksTest, BreaksWherePangoBreaks)
{
    std::u32string punctuation = U"!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~·—‘’“”…、。〈〉《》「」『』【】！（），：；？～";
    std::u32string letters = U"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::mt19937 random(20261214);
    auto pick = [&]() -> char32_t {
        switch (random() % 8) {
        case 0:
        case 1:
            return punctuation[random() % punctuation.size()];
        case 2:
            return U'0' + char32_t(random() % 10);
        case 3:
            return U' ';
        case 4:
        case 5:
            return letters[random() % letters.size()];
        default:
            // The largest addition is 0x51FF, so the range is U+4E00 to U+9FFF.
            return U'\u4E00' + char32_t(random() % 0x5200);
        }
    };
    const char* delimiters[] = { "", "\n", "\r\n", "\r" };
    for (int i = 0; i < 60000; ++i) {
        std::u32string paragraph;
        // Every tenth paragraph may have up to 60 characters; the others have at most 8, which
        // keeps failures readable.
        for (int n = 1 + int(random() % (i % 10 == 0 ? 60 : 8)); n > 0; --n)
            paragraph += pick();
        ASSERT_TRUE(sameAsPango(paragraph, delimiters[i % 4]));
    }
}

TEST(PairLineBreaksTest, EveryCommonIdeographBreaksAlike)
{
    std::u32string paragraph;
    std::u32string context = U"a1,(“。）中 ";
    for (char32_t c = 0x4E00; c <= 0x9FFF; ++c) {
        if (g_unichar_break_type(c) != G_UNICODE_BREAK_IDEOGRAPHIC)
            continue;
        paragraph += c;
        // The nine context characters take turns, so an ideograph stands between two of them, one
        // before and one after.
        paragraph += context[c % context.size()];
    }
    EXPECT_TRUE(sameAsPango(paragraph, ""));
}

TEST(PairLineBreaksTest, LeavesOtherCharactersToPango)
{
    for (std::u32string text : { U"a\u3000b", U"a\tb", U"\u00E9t\u00E9", U"\u3042", U"\u0410", U"\U0001F600" }) {
        std::vector<PangoLogAttr> attrs(text.size() + 1);
        // One character outside the accepted set is enough to refuse the whole paragraph.
        EXPECT_FALSE(pairLineBreaks(text.data(), text.size(), attrs.data())) << utf8(text);
    }
}
