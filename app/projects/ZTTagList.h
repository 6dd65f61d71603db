#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/Utf16.h"

// One filter tag: what kind of value it stands for, the option's place in
// the filter panel (0 for typed text) and its title.
struct tagCustom {
    static constexpr std::int64_t kTypeStatus = 0;
    static constexpr std::int64_t kTypePrincipal = 1;
    static constexpr std::int64_t kTypePriority = 2;
    static constexpr std::int64_t kTypeDueTime = 3;
    static constexpr std::int64_t kTypeText = 4;

    std::int64_t tagType = kTypeText;
    std::int64_t tagNumber = 0;
    std::string tagTitle;
};

// The tags and the typed keyword of the tag field, and the rules by which
// typing turns into tags. The field's views follow this list; every change
// runs the change block once.
class ZTTagList {
public:
    // What the field does with a proposed change of its text.
    struct Edit {
        bool accept = false;
        bool clearField = false;  // the text became a tag
    };

    const std::vector<tagCustom>& tags() const { return tags_; }
    const std::string& keyword() const { return keyword_; }
    void setBlock(std::function<void()> block) { block_ = std::move(block); }

    // False (nothing changes, the block does not run) when a tag of the same
    // type and title is there.
    bool addTag(const tagCustom& tag);
    // False past the end.
    bool removeTagAt(std::size_t index);
    void setTags(std::vector<tagCustom> tags) { tags_ = std::move(tags); }
    // Backspace with the caret at the start: the last tag goes.
    bool removeLastTag() { return !tags_.empty() && removeTagAt(tags_.size() - 1); }

    // A space after text makes the text a typed tag; a single character that
    // is no letter or digit (in any script) is refused; anything else is
    // taken and becomes the keyword.
    Edit shouldChangeCharacters(const std::string& fieldText, platform::Utf16Range range, const std::string& replacement);
    // One character that counts as a letter or a digit.
    static bool isLetterOrDigit(const std::string& character);

private:
    std::vector<tagCustom> tags_;
    std::string keyword_;
    std::function<void()> block_;
};
