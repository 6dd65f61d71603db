/*
 * Holds the tags and the keyword without any views, and decides what each proposed edit of the
 * field does. A space after text turns the text into a tag, and other accepted input updates the
 * keyword. The change block runs after the list has been updated, so it can read the new state.
 */
#include "projects/ZTTagList.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>

bool ZTTagList::addTag(const tagCustom& tag)
{
    // tagNumber is not compared: the same title and type with another number is still a duplicate.
    auto same = [&](const tagCustom& t) { return t.tagType == tag.tagType && t.tagTitle == tag.tagTitle; };
    if (std::any_of(tags_.begin(), tags_.end(), same))
        return false;
    tags_.push_back(tag);
    if (block_)
        block_();
    return true;
}

bool ZTTagList::removeTagAt(std::size_t index)
{
    if (index >= tags_.size())
        return false;
    tags_.erase(tags_.begin() + static_cast<std::ptrdiff_t>(index));
    if (block_)
        block_();
    return true;
}

bool ZTTagList::isLetterOrDigit(const std::string& character)
{
    std::int32_t offset = 0;
    UChar32 c = 0;
    auto length = static_cast<std::int32_t>(character.size());
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(character.data()), offset, length, c);
    // U8_NEXT gives a negative value for malformed UTF-8, and offset reaches length only if the
    // string is exactly one code point.
    return c >= 0 && offset == length && u_isalnum(c);
}

ZTTagList::Edit ZTTagList::shouldChangeCharacters(const std::string& fieldText, platform::Utf16Range range,
                                                  const std::string& replacement)
{
    Edit edit;
    if (replacement == " " && !fieldText.empty()) {
        // Cleared first: the change block searches with the new tag, and the
        // text it came from must not be sent a second time as the keyword.
        keyword_.clear();
        addTag({ tagCustom::kTypeText, 0, fieldText });
        // Set even when the tag was a duplicate and was not added. The space itself is then
        // refused below as a single character that is no letter or digit.
        edit.clearField = true;
    }
    std::int32_t offset = 0;
    UChar32 first = 0;
    auto length = static_cast<std::int32_t>(replacement.size());
    if (length > 0)
        U8_NEXT(reinterpret_cast<const std::uint8_t*>(replacement.data()), offset, length, first);
    // A deletion has an empty replacement, so it is not one character and passes the check.
    bool oneCharacter = length > 0 && offset == length;
    if (oneCharacter && !isLetterOrDigit(replacement))
        return edit;
    if (fieldText.empty()) {
        keyword_ = replacement;
    } else {
        // The range counts UTF-16 units but the string is UTF-8. In "中a" the range {1, 1} becomes
        // byte offset 3, length 1, so typing "b" over it gives "中b".
        auto span = platform::utf8SpanOfUtf16Range(fieldText, range);
        std::string next = fieldText;
        next.replace(span.offset, span.length, replacement);
        keyword_ = next;
    }
    // The field still shows its old text at this point, so the block should read keyword().
    if (block_)
        block_();
    edit.accept = true;
    return edit;
}
