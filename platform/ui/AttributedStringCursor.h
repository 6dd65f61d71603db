#pragma once
#include "platform/graphics/TextLayout.h"

#include <cstddef>
#include <functional>

namespace platform {

// Copies an attributed text into another piece by piece, front to back, in
// one pass: each call goes on where the last stopped, so rebuilding a long
// text around many ranges (images, links) costs the text's length once
// rather than once per range. Positions are UTF-16 units; one that falls
// inside a surrogate pair moves past the whole character. The source must
// outlive the cursor and stay unchanged.
class AttributedStringCursor {
public:
    using Change = std::function<void(TextAttributes&)>;

    explicit AttributedStringCursor(const AttributedString& source);

    std::size_t position() const { return unit_; }
    // Attributes of the character at the position (defaults past the end).
    TextAttributes attributesHere() const;
    // Appends the characters from the position up to `end` (clamped to the
    // text) with their attributes, each changed by `change` when given.
    void copyTo(AttributedString& out, std::size_t end, const Change& change = nullptr);
    // Moves to `end` without copying.
    void skipTo(std::size_t end);

private:
    void advance(std::size_t end, AttributedString* out, const Change& change);

    const AttributedString& source_;
    std::size_t unit_ = 0;
    std::size_t byte_ = 0;
    std::size_t run_ = 0;
};

} // namespace platform
