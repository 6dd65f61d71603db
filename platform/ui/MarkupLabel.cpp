/*
 * Turns markup text into styled runs in one pass from left to right. A stack of styles holds the
 * base at the bottom and one more for each open font tag; plain characters gather in a buffer that
 * is written out under the top style whenever that style is about to change. Tag and entity
 * readers answer with nothing when the text is not theirs, and the character is then kept as
 * ordinary text.
 */
#include "platform/ui/MarkupLabel.h"

#include <charconv>
#include <optional>
#include <vector>

namespace platform {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

// Takes exactly a hash and six hex digits in either case. A short form such as #FFF fails the
// length check, and a digit out of range stops the parse before the end, which is refused too.
std::optional<Color> colorOf(std::string_view value)
{
    if (value.size() != 7 || value[0] != '#')
        return std::nullopt;
    std::uint32_t rgb = 0;
    auto [end, error] = std::from_chars(value.data() + 1, value.data() + value.size(), rgb, 16);
    if (error != std::errc() || end != value.data() + value.size())
        return std::nullopt;
    return Color::hex(rgb);
}

std::optional<double> sizeOf(std::string_view value)
{
    int size = 0;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), size);
    if (error != std::errc() || end != value.data() + value.size() || size <= 0 || size > 200)
        return std::nullopt;
    return size;
}

// The attributes of an opening font tag's inside ("font color=... size=..."),
// applied over the style it opens in; nothing when it is not one.
std::optional<TextAttributes> openingFont(std::string_view inside, const TextAttributes& outer)
{
    // The name must end after its four letters or be followed by a space, so a longer word such as
    // fonts is not taken for it.
    if (inside.size() < 4 || !equalsIgnoringCase(inside.substr(0, 4), "font") || (inside.size() > 4 && !isSpace(inside[4])))
        return std::nullopt;
    // Starting from the outer style lets a tag that gives only a size keep the colour around it.
    TextAttributes style = outer;
    std::size_t i = 4;
    while (i < inside.size()) {
        while (i < inside.size() && isSpace(inside[i]))
            ++i;
        if (i >= inside.size())
            break;
        const std::size_t nameStart = i;
        while (i < inside.size() && inside[i] != '=' && !isSpace(inside[i]))
            ++i;
        const std::string_view name = inside.substr(nameStart, i - nameStart);
        // A name must be followed directly by its equals sign. Otherwise the whole tag is refused,
        // and the parser shows it as text.
        if (i >= inside.size() || inside[i] != '=')
            return std::nullopt;
        ++i;
        std::string_view value;
        if (i < inside.size() && (inside[i] == '"' || inside[i] == '\'')) {
            const char quote = inside[i++];
            const std::size_t close = inside.find(quote, i);
            if (close == std::string_view::npos)
                return std::nullopt;
            value = inside.substr(i, close - i);
            i = close + 1;
        } else {
            const std::size_t valueStart = i;
            while (i < inside.size() && !isSpace(inside[i]))
                ++i;
            value = inside.substr(valueStart, i - valueStart);
        }
        // A value that cannot be read leaves the outer setting in place, and an unknown attribute
        // is passed over; neither makes the tag invalid.
        if (equalsIgnoringCase(name, "color")) {
            if (auto color = colorOf(value))
                style.color = *color;
        } else if (equalsIgnoringCase(name, "size")) {
            if (auto size = sizeOf(value))
                style.font = style.font.withSize(*size);
        }
    }
    return style;
}

// The character an entity at the start of the text stands for, and its
// length; nothing for an unknown one.
std::optional<std::pair<char, std::size_t>> entityAt(std::string_view text)
{
    static constexpr std::pair<std::string_view, char> kEntities[] = {
        { "&amp;", '&' }, { "&lt;", '<' }, { "&gt;", '>' }, { "&quot;", '"' }, { "&apos;", '\'' },
    };
    // The match is case-sensitive and includes the semicolon. Near the end of the text substr
    // gives a shorter piece, which matches no name.
    for (const auto& [name, c] : kEntities)
        if (text.substr(0, name.size()) == name)
            return std::make_pair(c, name.size());
    return std::nullopt;
}

} // namespace

AttributedString MarkupLabel::parse(std::string_view markup, const TextAttributes& base)
{
    AttributedString out;
    std::vector<TextAttributes> styles { base };
    std::string pending;
    // Must run before the style stack changes, as the buffered text belongs to the style that was
    // on top while it was read.
    auto flush = [&] {
        if (!pending.empty())
            out.append(pending, styles.back());
        pending.clear();
    };
    std::size_t i = 0;
    while (i < markup.size()) {
        const char c = markup[i];
        if (c == '&') {
            if (auto entity = entityAt(markup.substr(i))) {
                // The decoded character goes straight to the buffer and is not read again, so
                // &amp;lt; shows as &lt; and does not open a tag.
                pending += entity->first;
                i += entity->second;
                continue;
            }
        } else if (c == '<') {
            const std::size_t close = markup.find('>', i + 1);
            if (close != std::string_view::npos) {
                const std::string_view inside = markup.substr(i + 1, close - i - 1);
                if (equalsIgnoringCase(inside, "/font")) {
                    if (styles.size() > 1) {
                        flush();
                        styles.pop_back();
                    }
                    i = close + 1;
                    continue;
                }
                if (auto style = openingFont(inside, styles.back())) {
                    flush();
                    styles.push_back(*style);
                    i = close + 1;
                    continue;
                }
            }
        }
        // Reached by ordinary characters and by an ampersand or opening bracket that began nothing
        // known. Only that one character is taken, so markup later in the text is still found.
        pending += c;
        ++i;
    }
    // Writes the text after the last tag; a font tag left open styles it to the end.
    flush();
    return out;
}

void MarkupLabel::setMarkup(std::string markup)
{
    markup_ = std::move(markup);
    TextAttributes base;
    base.font = font();
    base.color = textColor();
    base.alignment = textAlignment();
    setAttributedText(parse(markup_, base));
}

} // namespace platform
