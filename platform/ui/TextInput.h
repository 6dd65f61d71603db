#pragma once
#include <cstddef>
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
};

} // namespace platform
