/*
 * Walks an attributed text's UTF-8 bytes and UTF-16 units together, run by run, so a caller can
 * rebuild the text in pieces. Copying and skipping both go through advance, which moves one shared
 * position (unit, byte and run index) forward and never back. They differ only in whether each
 * piece is appended to an output.
 */
#include "platform/ui/AttributedStringCursor.h"

#include <algorithm>
#include <string_view>

namespace platform {

AttributedStringCursor::AttributedStringCursor(const AttributedString& source)
    : source_(source)
{
}

TextAttributes AttributedStringCursor::attributesHere() const
{
    const auto& runs = source_.runs();
    for (std::size_t i = run_; i < runs.size(); ++i) {
        if (runs[i].location + runs[i].length > unit_)
            return runs[i].location <= unit_ ? runs[i].attributes : TextAttributes {};
    }
    return {};
}

void AttributedStringCursor::copyTo(AttributedString& out, std::size_t end, const Change& change)
{
    advance(end, &out, change);
}

void AttributedStringCursor::skipTo(std::size_t end)
{
    advance(end, nullptr, nullptr);
}

void AttributedStringCursor::advance(std::size_t end, AttributedString* out, const Change& change)
{
    const std::string& text = source_.text();
    const auto& runs = source_.runs();
    end = std::min(end, source_.length());
    while (unit_ < end && run_ < runs.size()) {
        const auto& run = runs[run_];
        std::size_t runEnd = run.location + run.length;
        if (runEnd <= unit_) {
            ++run_;
            continue;
        }
        std::size_t stop = std::min(end, runEnd);
        std::size_t startByte = byte_;
        while (unit_ < stop && byte_ < text.size()) {
            auto c = static_cast<unsigned char>(text[byte_]);
            // The lead byte gives both steps: "é" is 2 bytes and 1 unit, an emoji starting with F0
            // is 4 bytes and 2 units, so an end inside a surrogate pair is passed by one unit.
            byte_ += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            unit_ += c >= 0xF0 ? 2 : 1;
        }
        byte_ = std::min(byte_, text.size());
        if (out && byte_ > startByte) {
            TextAttributes attributes = run.attributes;
            if (change)
                change(attributes);
            // Appended again as a placeholder, since copying only its character would lose the
            // box, tag and image.
            if (run.placeholder) {
                const auto& p = *run.placeholder;
                out->appendPlaceholder(p.size, p.tag, p.descent, attributes, p.image);
            } else {
                out->append(std::string_view(text).substr(startByte, byte_ - startByte), attributes);
            }
        }
        if (unit_ >= runEnd)
            ++run_;
    }
}

} // namespace platform
