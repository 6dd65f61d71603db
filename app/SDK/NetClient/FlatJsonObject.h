#pragma once
// A JSON object of texts and arrays of texts, read in place without building a
// tree: the shape the directory stores most of its members in, read tens of
// thousands of times at every launch. Anything else — another kind of value,
// a repeated key, an escape sequence, a control character, invalid UTF-8,
// text after the object — is refused, and the caller reads the text the
// general way; so whatever this reads, the general parser reads the same.
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

class FlatJsonObject {
public:
    struct Value {
        bool isArray = false;
        std::string_view text; // when not an array
        std::size_t first = 0; // the array's elements in elements()
        std::size_t count = 0;
    };

    // Views into `text`, which must outlive the object.
    static std::optional<FlatJsonObject> parse(std::string_view text);
    // The same into `into`, whose room is used again: a reader of many
    // items allocates nothing per item. False (and `into` left unusable)
    // when the text is not of the flat form.
    static bool parse(std::string_view text, FlatJsonObject& into);

    const Value* find(std::string_view key) const;
    // The text under `key`; empty when absent or an array.
    std::string_view text(std::string_view key) const;
    std::string_view element(const Value& array, std::size_t index) const { return elements_[array.first + index]; }
    std::size_t size() const { return members_.size(); }
    // Each member in the text's order.
    template <class F>
    void forEach(F&& each) const
    {
        for (const auto& [name, value] : members_)
            each(name, value);
    }

private:
    std::vector<std::pair<std::string_view, Value>> members_;
    std::vector<std::string_view> elements_;
};
