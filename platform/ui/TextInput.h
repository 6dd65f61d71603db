#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A UTF-16 range, as the product's text ranges count.
struct TextRange {
    std::size_t location = 0;
    std::size_t length = 0;
    bool operator==(const TextRange&) const = default;
};

enum class ReturnKeyType { Default, Go, Next, Search, Send, Done };
enum class KeyboardType { Default, NumberPad, PhonePad, DecimalPad, EmailAddress, URL, ASCIICapable };

// What the keyboard talks to: the first responder's text input. The test and
// console drivers type through this, one character at a time as a user does.
class TextInput {
public:
    virtual ~TextInput() = default;
    virtual void insertText(std::string_view text) = 0;
    virtual void deleteBackward() = 0;
    virtual void pressReturn() = 0;
    virtual bool hasText() const = 0;

    // Input-method composition: a Chinese keyboard shows the pinyin (or the
    // candidate) as marked text inside the text until the user confirms it.
    // Setting marked text replaces what is marked (or the selection) and keeps
    // it marked; inserting text while something is marked replaces the marked
    // text and ends composition, as choosing a candidate does; unmarking keeps
    // the marked text as typed. Each step is a change the delegates and
    // observers see, so a check of length can wait while `hasMarkedText()`.
    // Inputs that compose nothing ignore it.
    virtual void setMarkedText(std::string_view /*text*/) { }
    virtual void unmarkText() { }
    virtual bool hasMarkedText() const { return markedTextRange().has_value(); }
    virtual std::optional<TextRange> markedTextRange() const { return std::nullopt; }
};

} // namespace platform
