/*
 * Strips white space from both ends of UTF-8 text, one whole character at a time, until neither
 * end has any.
 */
#include "contacts/ContactTexts.h"

namespace ContactTexts {

namespace {

// Length of the white space sequence at the front, 0 when none.
std::size_t leadingSpace(std::string_view text)
{
    if (text.empty())
        return 0;
    const unsigned char c = static_cast<unsigned char>(text[0]);
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f')
        return 1;
    // These take several bytes in UTF-8, three for U+3000 and two for U+00A0, so the full length
    // is returned to avoid cutting a character apart.
    for (std::string_view wide : { "\u3000", "\u2028", "\u2029", "\u00a0" })
        if (text.substr(0, wide.size()) == wide)
            return wide.size();
    return 0;
}

std::size_t trailingSpace(std::string_view text)
{
    if (text.empty())
        return 0;
    const unsigned char c = static_cast<unsigned char>(text.back());
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f')
        return 1;
    // The size test comes first: with a shorter text the subtraction would wrap around and substr
    // would throw.
    for (std::string_view wide : { "\u3000", "\u2028", "\u2029", "\u00a0" })
        if (text.size() >= wide.size() && text.substr(text.size() - wide.size()) == wide)
            return wide.size();
    return 0;
}

} // namespace

std::string trimmed(std::string_view text)
{
    // A text of white space alone is emptied here, and the second loop ends at once.
    while (auto n = leadingSpace(text))
        text.remove_prefix(n);
    while (auto n = trailingSpace(text))
        text.remove_suffix(n);
    return std::string(text);
}

} // namespace ContactTexts
