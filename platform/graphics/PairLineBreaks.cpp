#include "platform/graphics/PairLineBreaks.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace platform {

namespace {

// Every punctuation character is a class of its own; all ASCII letters are one
// class, as are all digits and all ideographs of the common block.
constexpr char32_t kPunctuation[] = { U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-',
    U'.', U'/', U':', U';', U'<', U'=', U'>', U'?', U'@', U'[', U'\\', U']', U'^', U'_', U'`', U'{', U'|', U'}', U'~',
    U'\u00B7', U'\u2014', U'\u2018', U'\u2019', U'\u201C', U'\u201D', U'\u2026', U'\u3001', U'\u3002', U'\u3008',
    U'\u3009', U'\u300A', U'\u300B', U'\u300C', U'\u300D', U'\u300E', U'\u300F', U'\u3010', U'\u3011', U'\uFF01',
    U'\uFF08', U'\uFF09', U'\uFF0C', U'\uFF1A', U'\uFF1B', U'\uFF1F', U'\uFF5E' };
constexpr std::size_t kPunctuationCount = std::size(kPunctuation);

enum : int { kOutside = -1, kSpace = 0, kLetter = 1, kDigit = 2, kIdeograph = 3, kFirstPunctuation = 4 };
constexpr int kClasses = kFirstPunctuation + int(kPunctuationCount);
constexpr int kStart = kClasses; // nothing but spaces before, for the table after spaces

char32_t sample(int cls)
{
    switch (cls) {
    case kSpace:
        return U' ';
    case kLetter:
        return U'a';
    case kDigit:
        return U'5';
    case kIdeograph:
        return U'\u4E2D';
    default:
        return kPunctuation[std::size_t(cls - kFirstPunctuation)];
    }
}

int classOf(char32_t c)
{
    static const std::array<std::int8_t, 128> ascii = [] {
        std::array<std::int8_t, 128> table;
        table.fill(std::int8_t(kOutside));
        table[' '] = kSpace;
        for (char32_t l = 'a'; l <= 'z'; ++l)
            table[l] = table[l - 'a' + 'A'] = kLetter;
        for (char32_t d = '0'; d <= '9'; ++d)
            table[d] = kDigit;
        for (std::size_t i = 0; i < kPunctuationCount && kPunctuation[i] < 0x80; ++i)
            table[kPunctuation[i]] = std::int8_t(kFirstPunctuation + int(i));
        return table;
    }();
    if (c < 0x80)
        return ascii[c];
    if (c >= 0x4E00 && c <= 0x9FFF)
        return g_unichar_break_type(c) == G_UNICODE_BREAK_IDEOGRAPHIC ? kIdeograph : kOutside;
    const char32_t* end = std::end(kPunctuation);
    const char32_t* it = std::lower_bound(std::begin(kPunctuation), end, c);
    return it != end && *it == c ? kFirstPunctuation + int(it - std::begin(kPunctuation)) : kOutside;
}

// Where a class stands in a number: "NU (NU | SY | IS)* (CL | CP)?" is one
// unit for the line breaker.
struct NumberRole {
    bool digit = false;
    bool inside = false; // continues a number (SY, IS)
    bool closing = false; // may close one (CL, CP)
};

const std::array<NumberRole, kClasses>& numberRoles()
{
    static const std::array<NumberRole, kClasses> roles = [] {
        std::array<NumberRole, kClasses> out {};
        for (int cls = 0; cls < kClasses; ++cls) {
            GUnicodeBreakType type = g_unichar_break_type(sample(cls));
            out[std::size_t(cls)].digit = type == G_UNICODE_BREAK_NUMERIC;
            out[std::size_t(cls)].inside
                = type == G_UNICODE_BREAK_SYMBOL || type == G_UNICODE_BREAK_INFIX_SEPARATOR;
            out[std::size_t(cls)].closing
                = type == G_UNICODE_BREAK_CLOSE_PUNCTUATION || type == G_UNICODE_BREAK_CLOSE_PARENTHESIS;
        }
        return out;
    }();
    return roles;
}

// Pango's answer for one case, asked on first need: -1 not yet asked, else 0
// or 1. Several threads may ask the same case; they get the same answer.
class Decisions {
public:
    Decisions()
    {
        for (auto& d : between_)
            d.store(-1, std::memory_order_relaxed);
        for (auto& d : afterSpaces_)
            d.store(-1, std::memory_order_relaxed);
    }

    // Between two characters, the left one in a number or not.
    bool between(int left, bool leftInNumber, int right, bool digitAfter)
    {
        std::size_t index = ((std::size_t(left) * 2 + leftInNumber) * kClasses + std::size_t(right)) * 2 + digitAfter;
        return decide(between_[index], [&] {
            std::u32string text = U"\u4E2D";
            if (leftInNumber && left != kDigit)
                text += sample(kDigit);
            return text + sample(left);
        }, right, digitAfter);
    }

    // After spaces: `left` is the last character before them (kStart when
    // only spaces come before).
    bool afterSpaces(int left, int right, bool digitAfter)
    {
        std::size_t index = (std::size_t(left) * kClasses + std::size_t(right)) * 2 + digitAfter;
        return decide(afterSpaces_[index], [&] {
            std::u32string text = left == kStart ? U"" : std::u32string(U"\u4E2D") + sample(left);
            return text + U" ";
        }, right, digitAfter);
    }

private:
    template <class Before>
    static bool decide(std::atomic<std::int8_t>& slot, Before before, int right, bool digitAfter)
    {
        std::int8_t known = slot.load(std::memory_order_relaxed);
        if (known >= 0)
            return known != 0;
        std::u32string text = before();
        std::size_t position = text.size();
        text += sample(right);
        text += digitAfter ? sample(kDigit) : U'\u4E2D';
        std::string utf8;
        for (char32_t c : text) {
            char buffer[8];
            utf8.append(buffer, std::size_t(g_unichar_to_utf8(gunichar(c), buffer)));
        }
        std::vector<PangoLogAttr> attrs(text.size() + 1);
        pango_default_break(utf8.data(), int(utf8.size()), nullptr, attrs.data(), int(attrs.size()));
        bool breaks = attrs[position].is_line_break;
        slot.store(breaks ? 1 : 0, std::memory_order_relaxed);
        return breaks;
    }

    std::vector<std::atomic<std::int8_t>> between_ = std::vector<std::atomic<std::int8_t>>(kClasses * 2 * kClasses * 2);
    std::vector<std::atomic<std::int8_t>> afterSpaces_
        = std::vector<std::atomic<std::int8_t>>((kClasses + 1) * kClasses * 2);
};

Decisions& decisions()
{
    static Decisions* shared = new Decisions();
    return *shared;
}

} // namespace

bool pairLineBreaks(const char32_t* chars, std::size_t count, PangoLogAttr* attrs)
{
    thread_local std::vector<int> classes;
    classes.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        classes[i] = classOf(chars[i]);
        if (classes[i] == kOutside)
            return false;
    }
    const auto& roles = numberRoles();
    Decisions& table = decisions();
    int lastNonSpace = kStart;
    bool inNumber = false; // the characters so far end in "NU (NU | SY | IS)*"
    bool leftInNumber = false; // the previous character belongs to a number
    for (std::size_t i = 0; i < count; ++i) {
        int cls = classes[i];
        PangoLogAttr& a = attrs[i];
        a.is_char_break = 1;
        a.is_white = cls == kSpace;
        if (i == 0) {
            a.is_line_break = 0;
        } else {
            bool digitAfter = i + 1 < count && classes[i + 1] == kDigit;
            a.is_line_break = classes[i - 1] == kSpace ? table.afterSpaces(lastNonSpace, cls, digitAfter)
                                                       : table.between(classes[i - 1], leftInNumber, cls, digitAfter);
        }
        if (cls != kSpace)
            lastNonSpace = cls;
        const NumberRole& role = roles[std::size_t(cls)];
        bool continues = role.digit || (inNumber && role.inside);
        leftInNumber = continues || (inNumber && role.closing);
        inNumber = continues;
    }
    attrs[count].is_char_break = 1;
    attrs[count].is_white = 0;
    return true;
}

} // namespace platform
