#include "platform/foundation/JsonParse.h"
#include "platform/foundation/HexDigits.h"

#include <exception>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace platform {

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";
constexpr std::string_view kReplacementEscape = "\\uFFFD";

// The code unit of a "\uXXXX" escape starting at `at`; absent when the text
// there is not one (the parser then refuses the text itself).
std::optional<unsigned> unicodeEscape(std::string_view text, std::size_t at)
{
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u')
        return std::nullopt;
    unsigned unit = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        const int digit = platform::hexDigitValue(text[i]);
        if (digit < 0)
            return std::nullopt;
        unit = unit * 16 + static_cast<unsigned>(digit);
    }
    return unit;
}

bool isContinuation(unsigned char c, unsigned char low = 0x80, unsigned char high = 0xBF)
{
    return c >= low && c <= high;
}

// How many bytes of a well-formed UTF-8 character start at `at`, or, when
// none does, a negative count: the bytes of the longest start of one (at
// least the first byte), which together read as one U+FFFD. That is the
// "maximal subpart" rule, so a broken character never swallows the quote or
// the letter after it.
int utf8Sequence(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0; };
    const unsigned char lead = byte(0);
    int length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // No overlong forms (E0 80..9F) and no encoded surrogates (ED A0..BF).
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // No overlong forms (F0 80..8F) and nothing past U+10FFFF (F4 90..).
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return -1;
    }
    if (!isContinuation(byte(1), low, high))
        return -1;
    for (int i = 2; i < length; ++i) {
        if (!isContinuation(byte(static_cast<std::size_t>(i))))
            return -i;
    }
    return length;
}

// The text with every invalid UTF-8 sequence inside a string turned into
// U+FFFD, and every "\u" escape of a lone surrogate into "\uFFFD"; absent when
// there is nothing to mend, which is the usual case. Servers built on UTF-16
// strings send lone surrogates, and one such name would otherwise make the
// whole reply unreadable. Bytes outside strings are left alone: there
// anything but ASCII is not JSON, and the parser refuses it.
std::optional<std::string> withReplacementCharacters(std::string_view text)
{
    std::optional<std::string> mended;
    std::size_t copied = 0;
    const auto replace = [&](std::size_t from, std::size_t to, std::string_view with) {
        if (!mended) {
            mended.emplace();
            mended->reserve(text.size() + 16);
        }
        mended->append(text.substr(copied, from - copied));
        mended->append(with);
        copied = to;
    };

    bool inString = false;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!inString) {
            inString = c == '"';
            ++i;
        } else if (c == '"') {
            inString = false;
            ++i;
        } else if (c == '\\') {
            const auto unit = unicodeEscape(text, i);
            if (!unit) {
                i += 2;
            } else if (*unit >= 0xD800 && *unit <= 0xDBFF) {
                const auto next = unicodeEscape(text, i + 6);
                if (next && *next >= 0xDC00 && *next <= 0xDFFF) {
                    i += 12;
                } else {
                    replace(i, i + 6, kReplacementEscape);
                    i += 6;
                }
            } else if (*unit >= 0xDC00 && *unit <= 0xDFFF) {
                replace(i, i + 6, kReplacementEscape);
                i += 6;
            } else {
                i += 6;
            }
        } else if (c < 0x80) {
            ++i;
        } else {
            const int length = utf8Sequence(text, i);
            if (length > 0) {
                i += static_cast<std::size_t>(length);
            } else {
                replace(i, i + static_cast<std::size_t>(-length), kReplacementCharacter);
                i += static_cast<std::size_t>(-length);
            }
        }
    }
    if (mended)
        mended->append(text.substr(copied));
    return mended;
}

} // namespace

bool jsonNestsWithin(std::string_view text, std::size_t limit)
{
    // Only the brackets outside strings count; for a text that is not JSON
    // the answer does not matter, as the parser refuses it anyway.
    std::size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > limit)
                return false;
            break;
        case ']':
        case '}':
            if (depth > 0)
                --depth;
            break;
        default:
            break;
        }
    }
    return true;
}

Json parseJson(std::string_view text)
{
    if (!jsonNestsWithin(text))
        return Json(Json::value_t::discarded);
    try {
        if (const auto mended = withReplacementCharacters(text))
            return Json::parse(mended->begin(), mended->end(), nullptr, /*allow_exceptions=*/false);
        return Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    } catch (const std::exception&) {
        // Only running out of memory gets here; the caller sees bad input.
        return Json(Json::value_t::discarded);
    }
}

namespace {

// Builds the value as the library's own builder does, but hands the elements
// of the array at the path out as they complete.
class ListStreamingBuilder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    ListStreamingBuilder(const std::vector<std::string>& path, const std::function<void(Json&&)>& element)
        : path_(path)
        , element_(element)
    {
    }

    Json take() { return std::move(root_); }

    bool null() { return scalar(Json(nullptr)); }
    bool boolean(bool value) { return scalar(Json(value)); }
    bool number_integer(number_integer_t value) { return scalar(Json(value)); }
    bool number_unsigned(number_unsigned_t value) { return scalar(Json(value)); }
    bool number_float(number_float_t value, const string_t&) { return scalar(Json(value)); }
    bool string(string_t& value) { return scalar(Json(std::move(value))); }
    // JSON text has no binary values.
    bool binary(binary_t&) { return false; }

    bool key(string_t& key)
    {
        if (skipping_ > 0)
            return true;
        // A key given twice on the way to the list would let the value
        // drop what went out already.
        Json& object = *levels_.back().value;
        if (levels_.back().onPath && object.contains(key))
            return false;
        member_ = &object[key];
        key_ = std::move(key);
        return true;
    }

    bool start_object(std::size_t) { return open(false); }
    bool start_array(std::size_t) { return open(true); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    struct Level {
        Json* value = nullptr;
        bool onPath = false;  // an object along the path
        bool list = false;    // the array at the path
        bool element = false; // an element of that array, built on its own
    };

    bool insideList() const { return !levels_.empty() && levels_.back().list; }

    // Where a new value goes: the outermost value, an element of the list,
    // the next item of an array or the member whose key came last.
    Json* place(Json&& value)
    {
        if (levels_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        if (insideList()) {
            current_ = std::move(value);
            return &current_;
        }
        Json& parent = *levels_.back().value;
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        *member_ = std::move(value);
        return member_;
    }

    bool scalar(Json&& value)
    {
        if (skipping_ > 0)
            return true;
        if (insideList()) {
            if (element_)
                element_(std::move(value));
            return true;
        }
        place(std::move(value));
        return true;
    }

    bool open(bool array)
    {
        if (skipping_ > 0 || (insideList() && !element_)) {
            ++skipping_;
            return true;
        }
        const std::size_t depth = levels_.size();
        const bool matches = depth == 0
            || (levels_.back().onPath && depth <= path_.size() && key_ == path_[depth - 1]);
        Level level;
        level.element = insideList();
        level.onPath = matches && !array && depth < path_.size();
        level.list = matches && array && depth == path_.size();
        if (level.list && ++lists_ > 1)
            return false;
        level.value = place(array ? Json::array() : Json::object());
        levels_.push_back(level);
        return true;
    }

    bool close()
    {
        if (skipping_ > 0) {
            --skipping_;
            return true;
        }
        const Level level = levels_.back();
        levels_.pop_back();
        if (level.element && element_)
            element_(std::move(current_));
        return true;
    }

    const std::vector<std::string>& path_;
    const std::function<void(Json&&)>& element_;
    Json root_;
    Json current_;
    Json* member_ = nullptr;
    std::string key_;
    std::vector<Level> levels_;
    std::size_t skipping_ = 0;
    int lists_ = 0;
};

} // namespace

Json parseJsonStreamingList(std::string_view text, const std::vector<std::string>& path,
    const std::function<void(Json&&)>& element)
{
    if (!jsonNestsWithin(text))
        return Json(Json::value_t::discarded);
    try {
        const auto mended = withReplacementCharacters(text);
        const std::string_view input = mended ? std::string_view(*mended) : text;
        ListStreamingBuilder builder(path, element);
        if (!Json::sax_parse(input.begin(), input.end(), &builder))
            return Json(Json::value_t::discarded);
        return builder.take();
    } catch (const std::exception&) {
        // Only running out of memory gets here; the caller sees bad input.
        return Json(Json::value_t::discarded);
    }
}

} // namespace platform
