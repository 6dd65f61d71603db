/*
 * Decides from ICU's line-breaking classes which neighbouring characters must share a line, and
 * hands that to Pango. Each character gets flags, and a pair stays together when the right one may
 * not start a line or the left one may not end it, unless either is a space or control character.
 * The same pair test feeds two outputs: break flags cleared in an array of attributes, and
 * no-break attributes laid over byte ranges of UTF-8 text.
 */
#include "platform/graphics/LineStartRules.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

#include <unicode/uchar.h>

namespace platform {

namespace {

enum : std::uint8_t { kClosesLine = 1, kOpensLine = 2, kLineSpace = 4 };

std::uint8_t lineRole(char32_t c)
{
    auto cp = UChar32(c);
    switch (u_getIntPropertyValue(cp, UCHAR_LINE_BREAK)) {
    case U_LB_CLOSE_PUNCTUATION:
    case U_LB_CLOSE_PARENTHESIS:
    case U_LB_EXCLAMATION:
    case U_LB_INFIX_NUMERIC:
    case U_LB_NONSTARTER:
    case U_LB_INSEPARABLE:
    case U_LB_CONDITIONAL_JAPANESE_STARTER:
    case U_LB_BREAK_SYMBOLS:
        return kClosesLine;
    case U_LB_OPEN_PUNCTUATION:
        return kOpensLine;
    case U_LB_GLUE:
    case U_LB_WORD_JOINER:
        // Glue such as the no-break space holds on to both neighbours, so it carries both bits.
        return kClosesLine | kOpensLine;
    case U_LB_QUOTATION:
        // Quotes that tell their side: ” ’ » close, “ ‘ « open; the
        // straight ASCII ones may stand on either side.
        if (u_charType(cp) == U_FINAL_PUNCTUATION)
            return kClosesLine;
        if (u_charType(cp) == U_INITIAL_PUNCTUATION)
            return kOpensLine;
        return 0;
    // Spaces and line ends are where lines break; the rules hold only
    // between two characters that touch.
    case U_LB_SPACE:
    case U_LB_MANDATORY_BREAK:
    case U_LB_CARRIAGE_RETURN:
    case U_LB_LINE_FEED:
    case U_LB_NEXT_LINE:
    case U_LB_ZWSPACE:
        return kLineSpace;
    default:
        // A tab has a break class of its own but is a control character, so it counts as space.
        return u_charType(cp) == U_CONTROL_CHAR ? kLineSpace : 0;
    }
}

// Asked for every character a cell sizes: the BMP is looked up once.
std::uint8_t flagsOf(char32_t c)
{
    // Built on the first call, one byte per character, 64 KiB in all; characters above the BMP are
    // looked up each time.
    static const auto bmp = [] {
        auto table = std::make_unique<std::array<std::uint8_t, 0x10000>>();
        for (char32_t c = 0; c < 0x10000; ++c)
            (*table)[c] = lineRole(c);
        return table;
    }();
    return c < 0x10000 ? (*bmp)[c] : lineRole(c);
}

} // namespace

bool keepsTogether(char32_t before, char32_t after)
{
    std::uint8_t b = flagsOf(before), a = flagsOf(after);
    if ((a | b) & kLineSpace)
        return false;
    return (a & kClosesLine) || (b & kOpensLine);
}

void clearBreaksThatSplitPunctuation(const char32_t* chars, std::size_t count, PangoLogAttr* attrs)
{
    for (std::size_t p = 1; p < count; ++p) {
        if (keepsTogether(chars[p - 1], chars[p])) {
            attrs[p].is_line_break = 0;
            attrs[p].is_char_break = 0;
        }
    }
}

void forbidBreaksThatSplitPunctuation(PangoAttrList* list, std::string_view s, std::size_t offset)
{
    // One attribute over each stretch of characters that keep together: Pango
    // forbids breaks strictly inside it.
    std::size_t spanStart = 0;
    bool inSpan = false;
    std::size_t previousStart = 0;
    char32_t previous = 0;
    bool havePrevious = false;
    // `end` is exclusive and a span begins at its first character, so breaks just before and just
    // after the span stay allowed.
    auto close = [&](std::size_t end) {
        PangoAttribute* attr = pango_attr_allow_breaks_new(FALSE);
        attr->start_index = guint(offset + spanStart);
        attr->end_index = guint(offset + end);
        pango_attr_list_insert(list, attr);
        inSpan = false;
    };
    for (std::size_t i = 0; i < s.size();) {
        auto lead = static_cast<unsigned char>(s[i]);
        std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // Cut-off or malformed bytes are read as U+FFFD, and n is at least 1, so the loop moves on
        // to the end of the text.
        n = std::min(n, s.size() - i);
        char32_t c = lead < 0x80 ? lead : char32_t(g_utf8_get_char_validated(s.data() + i, gssize(n)));
        if (c == char32_t(-1) || c == char32_t(-2))
            c = 0xFFFD;
        bool keep = havePrevious && keepsTogether(previous, c);
        // In "a（b）c" the span opens at byte 1, where "（" starts, once "b" is seen to keep with it,
        // and closes at byte 8, where "c" starts.
        if (keep && !inSpan) {
            spanStart = previousStart;
            inSpan = true;
        } else if (!keep && inSpan) {
            close(i);
        }
        previous = c;
        previousStart = i;
        havePrevious = true;
        i += n;
    }
    if (inSpan)
        close(s.size());
}

} // namespace platform
