/*
 * Enforces a row's maximum length, counted in UTF-16 units, and tells the user when text was lost.
 * gnApplyMaxLength() decides whether a limit applies and leaves the cutting to
 * gnCutToUtf16Length(), which may return fewer units than allowed to keep a character whole.
 */
#include "crm/foundation/forms/GNFormTextLimit.h"

#include "SDK/customViews/AlertBox.h"
#include "crm/foundation/forms/GNFormField.h"
#include "platform/foundation/Utf16.h"

namespace {

// Code points that belong to the character before them.
bool extendsPreviousCharacter(char32_t c)
{
    return c == 0x200D                       // zero-width joiner
        || (c >= 0xFE00 && c <= 0xFE0F)      // variation selectors
        || (c >= 0x0300 && c <= 0x036F)      // combining marks
        || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF)
        || (c >= 0x1F3FB && c <= 0x1F3FF)    // skin tones
        || (c >= 0xE0020 && c <= 0xE007F)    // tag characters (subdivision flags)
        || (c >= 0xE0100 && c <= 0xE01EF);
}

// One regional indicator is half a flag and takes two UTF-16 units, so a whole flag takes four.
bool isFlagHalf(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }

} // namespace

std::string gnCutToUtf16Length(std::string_view text, std::size_t maxUnits)
{
    const std::u16string units = platform::toUtf16(text);
    if (units.size() <= maxUnits)
        return std::string(text);
    // Walk the characters; the cut goes at the last start of a character
    // that lies within the limit.
    std::size_t i = 0;
    // Stays 0 if the first character alone is too long, and the result is then empty.
    std::size_t lastBoundary = 0;
    bool afterJoiner = false;
    int regionalRun = 0;
    while (i < units.size()) {
        char32_t c = units[i];
        std::size_t width = 1;
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            // Joins a surrogate pair into one code point: D83D DE00 gives 1F600. A lone surrogate
            // is walked as a single unit.
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            width = 2;
        }
        bool startsCharacter = !extendsPreviousCharacter(c) && !afterJoiner;
        if (isFlagHalf(c)) {
            // Flags are pairs of regional indicators.
            if (regionalRun % 2 == 1)
                startsCharacter = false;
            ++regionalRun;
        } else {
            regionalRun = 0;
        }
        if (startsCharacter) {
            // A start exactly at the limit still counts, since the cut excludes it.
            if (i > maxUnits)
                break;
            lastBoundary = i;
        }
        afterJoiner = c == 0x200D;
        i += width;
    }
    return platform::fromUtf16(std::u16string_view(units).substr(0, lastBoundary));
}

bool gnApplyMaxLength(std::string& text, const GNFormField& field, const char* format)
{
    const auto& max = field.maxLength();
    // The limit may be a number or non-empty text; anything else means no limit, as does a
    // negative number. Zero is a real limit and empties the text.
    if (!max.isNumber() && !(max.isText() && !max.asText().empty()))
        return false;
    const std::int64_t limit = max.asInt64();
    if (limit < 0 || platform::utf16Length(text) <= static_cast<std::size_t>(limit))
        return false;
    text = gnCutToUtf16Length(text, static_cast<std::size_t>(limit));
    std::string message = format;
    // Each pass fills the first "%@" left, so the title has to come before the limit.
    for (const std::string& part : { field.title(), std::to_string(limit) }) {
        auto at = message.find("%@");
        if (at != std::string::npos)
            message.replace(at, 2, part);
    }
    AlertBox::showMessage(message, 2);
    return true;
}
