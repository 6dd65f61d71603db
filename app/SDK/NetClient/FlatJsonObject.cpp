/*
 * Parses one JSON object in a single forward pass, keeping views into the input instead of copies.
 * A cursor-based reader hands out punctuation and strings, and parse drives it to fill two
 * vectors: the members, and one pool of elements shared by the arrays, which address their part of
 * it by first index and count. The first deviation ends the parse, so after a false result the
 * object may hold the members read up to that point. Lookups scan the members in order, which the
 * member cap keeps short.
 */
#include "SDK/NetClient/FlatJsonObject.h"

#include <cstdint>
#include <cstring>

namespace {

// Keys are compared one by one: more members than this go the general way.
constexpr std::size_t kMaxMembers = 64;

// The default bounds are the ordinary continuation range; sequenceLength narrows them for a second
// byte whose lead allows less.
bool continuation(unsigned char c, unsigned char low = 0x80, unsigned char high = 0xBF)
{
    return c >= low && c <= high;
}

// The length of the well-formed UTF-8 sequence at `at` (a byte of 0x80 or
// more), or 0 — the table the general parser checks against.
std::size_t sequenceLength(std::string_view s, std::size_t at)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[at + k]); };
    const std::size_t left = s.size() - at;
    const unsigned char lead = byte(0);
    // Leads 0xC0 and 0xC1 are left out because they could only spell values below 0x80, which must
    // take one byte.
    if (lead >= 0xC2 && lead <= 0xDF)
        return left >= 2 && continuation(byte(1)) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (left < 3)
            return 0;
        // After 0xE0 a second byte below 0xA0 would spell a value under 0x800, an overlong form;
        // after 0xED one above 0x9F would land in the surrogates.
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        return continuation(byte(1), low, high) && continuation(byte(2)) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (left < 4)
            return 0;
        // After 0xF0 a second byte below 0x90 would be overlong; after 0xF4 one above 0x8F would
        // pass U+10FFFF.
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        return continuation(byte(1), low, high) && continuation(byte(2)) && continuation(byte(3)) ? 4 : 0;
    }
    return 0;
}

class FlatReader {
public:
    explicit FlatReader(std::string_view text)
        : s_(text)
    {
    }

    // A mismatch still moves the cursor past the blanks but not past the character found there, so
    // the caller can go on to try another one.
    bool consume(char c)
    {
        skipSpace();
        if (at_ < s_.size() && s_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }

    // A text without escapes or control characters.
    bool string(std::string_view& out)
    {
        if (!consume('"'))
            return false;
        const std::size_t start = at_;
        skipPlain();
        while (at_ < s_.size()) {
            const auto c = static_cast<unsigned char>(s_[at_]);
            if (c == '"') {
                out = s_.substr(start, at_ - start);
                ++at_;
                return true;
            }
            if (c == '\\' || c < 0x20)
                return false;
            if (c < 0x80) {
                ++at_;
            } else {
                const std::size_t length = sequenceLength(s_, at_);
                if (length == 0)
                    return false;
                at_ += length;
            }
            // Tried again after each byte handled singly; it does not move while a special byte
            // lies within the next eight, and the loop then steps on by one character.
            skipPlain();
        }
        return false;
    }

    bool atEnd()
    {
        skipSpace();
        return at_ == s_.size();
    }

private:
    // Skips printable ASCII other than '"' and '\\', eight bytes at a time:
    // most of a member's text.
    void skipPlain()
    {
        constexpr std::uint64_t kOnes = 0x0101010101010101ull;
        constexpr std::uint64_t kHighs = 0x8080808080808080ull;
        // A word is loaded only when eight whole bytes remain, so nothing past the view is read;
        // the shorter tail is left to the loop in string().
        while (at_ + 8 <= s_.size()) {
            std::uint64_t word;
            std::memcpy(&word, s_.data() + at_, sizeof word);
            // A byte below 0x20, a quote, a backslash or one of 0x80 and
            // above sets the high bit of its lane. The subtractions never
            // borrow across lanes: each lane is 0x80 or more before them.
            const std::uint64_t low = word & ~kHighs;
            const std::uint64_t quote = low ^ (kOnes * '"');
            const std::uint64_t backslash = low ^ (kOnes * '\\');
            // For a byte 0x1F the lane goes 0x9F, 0x7F, then 0xFF, which is flagged; for a space
            // it goes 0xA0, 0x80, then 0x00, which is not.
            const std::uint64_t special = ((low | kHighs) - kOnes * 0x20) ^ kHighs;
            // A lane is zero after the XOR just where the byte matched: 0x80 less 1 is 0x7F, and
            // the flip sets its high bit. Other lanes stay at 0x80 or above and flip to clear.
            const std::uint64_t isQuote = ((quote | kHighs) - kOnes) ^ kHighs;
            const std::uint64_t isBackslash = ((backslash | kHighs) - kOnes) ^ kHighs;
            if ((special | isQuote | isBackslash | word) & kHighs)
                return;
            at_ += 8;
        }
    }

    void skipSpace()
    {
        while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\n' || s_[at_] == '\r'))
            ++at_;
    }

    std::string_view s_;
    std::size_t at_ = 0;
};

} // namespace

std::optional<FlatJsonObject> FlatJsonObject::parse(std::string_view text)
{
    FlatJsonObject object;
    if (!parse(text, object))
        return std::nullopt;
    return object;
}

bool FlatJsonObject::parse(std::string_view text, FlatJsonObject& object)
{
    // Clearing keeps the vectors' capacity, which is what lets a reused object avoid allocating.
    object.members_.clear();
    object.elements_.clear();
    FlatReader reader(text);
    if (!reader.consume('{'))
        return false;
    if (!reader.consume('}')) {
        do {
            std::string_view key;
            if (!reader.string(key) || !reader.consume(':'))
                return false;
            // The 64th member is accepted and the 65th refused. Checking each key against those
            // already stored is quadratic, but bounded by that cap.
            if (object.members_.size() == kMaxMembers || object.find(key))
                return false;
            Value value;
            if (reader.consume('[')) {
                value.isArray = true;
                // An index stays right when elements_ reallocates, where a pointer would not. For
                // {"a":["x","y"],"b":["z"]}, a gets first 0 and count 2, b gets first 2 and count
                // 1.
                value.first = object.elements_.size();
                if (!reader.consume(']')) {
                    do {
                        std::string_view element;
                        if (!reader.string(element))
                            return false;
                        object.elements_.push_back(element);
                    } while (reader.consume(','));
                    if (!reader.consume(']'))
                        return false;
                }
                value.count = object.elements_.size() - value.first;
            } else if (!reader.string(value.text)) {
                return false;
            }
            object.members_.emplace_back(key, value);
        } while (reader.consume(','));
        if (!reader.consume('}'))
            return false;
    }
    return reader.atEnd();
}

const FlatJsonObject::Value* FlatJsonObject::find(std::string_view key) const
{
    // The pointer returned leads into members_, so it must not be used after another parse into
    // this object.
    for (const auto& [name, value] : members_)
        if (name == key)
            return &value;
    return nullptr;
}

std::string_view FlatJsonObject::text(std::string_view key) const
{
    const Value* value = find(key);
    return value && !value->isArray ? value->text : std::string_view();
}
