#include "projects/ZTTagList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A text field driven as the keyboard drives it: each key proposes a change
// at the caret (the end), and the field takes it when the list accepts.
struct Field {
    ZTTagList list;
    std::string text;
    int changes = 0;

    Field()
    {
        // The block holds the address of this object, so a Field must stay where it was built and
        // not be copied or moved.
        list.setBlock([this] { ++changes; });
    }
    void type(const std::string& key)
    {
        // Ranges are counted in UTF-16 units and not in bytes: after "设计" the caret is at 2.
        const auto end = platform::utf16Length(text);
        auto edit = list.shouldChangeCharacters(text, { end, 0 }, key);
        // Clearing comes before accepting, since the two answers are separate. With "a", "b" and a
        // space, the text is "ab" when the space arrives; it ends up as the tag, and the field is
        // left empty.
        if (edit.clearField)
            text.clear();
        if (edit.accept)
            text += key;
    }
    void backspace()
    {
        // An empty field has no character to propose for deletion, so the key goes straight to the
        // tags. This also keeps end - 1 below from going under zero.
        if (text.empty()) {
            list.removeLastTag();
            return;
        }
        const auto end = platform::utf16Length(text);
        auto edit = list.shouldChangeCharacters(text, { end - 1, 1 }, "");
        if (edit.accept)
            text = platform::utf16Substr(text, 0, end - 1);
    }
    std::vector<std::string> titles() const
    {
        std::vector<std::string> out;
        for (const auto& tag : list.tags())
            out.push_back(tag.tagTitle);
        return out;
    }
};

TEST(TagListTest, TypingTurnsTextIntoTags)
{
    struct Case {
        const char* label;
        std::vector<std::string> keys;
        std::vector<std::string> tags;
        std::string text;
        std::string keyword;
    };
    // A hyphen is judged by the whole key: alone it is refused, but inside the pasted "a-b" it is
    // taken. Refused keys leave the earlier text as it was, so "a", "," and "." end as "a".
    const Case cases[] = {
        { "a b space", { "a", "b", " " }, { "ab" }, "", "" },
        { "a lone hyphen is refused", { "-" }, {}, "", "" },
        { "a pasted text with a hyphen", { "a-b" }, {}, "a-b", "a-b" },
        { "Chinese letters and digits", { "设", "计", "2", " " }, { "设计2" }, "", "" },
        { "a space in an empty field", { " " }, {}, "", "" },
        { "the same typed tag twice", { "a", " ", "a", " " }, { "a" }, "", "" },
        { "punctuation one at a time", { "a", ",", "." }, {}, "a", "a" },
        { "an emoji", { "a", "😀" }, {}, "a", "a" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Field field;
        for (const auto& key : c.keys)
            field.type(key);
        EXPECT_EQ(field.titles(), c.tags);
        EXPECT_EQ(field.text, c.text);
        EXPECT_EQ(field.list.keyword(), c.keyword);
        for (const auto& tag : field.list.tags())
            EXPECT_EQ(tag.tagType, tagCustom::kTypeText);
    }
}

TEST(TagListTest, BackspaceRemovesTheLastTagOnlyFromTheStart)
{
    struct Case {
        const char* label;
        std::vector<std::string> tags;
        std::string text;
        std::vector<std::string> tagsAfter;
        std::string textAfter;
        int changes;
    };
    const Case cases[] = {
        { "empty field, three tags", { "a", "b", "c" }, "", { "a", "b" }, "", 1 },
        { "empty field, no tags", {}, "", {}, "", 0 },
        { "after the last character", { "a" }, "x", { "a" }, "", 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Field field;
        std::vector<tagCustom> tags;
        for (const auto& t : c.tags)
            tags.push_back({ tagCustom::kTypeText, 0, t });
        // The tags are set directly, so the change count checked below covers this call as well as
        // the backspace. The case without tags expects 0 for both together.
        field.list.setTags(tags);
        field.text = c.text;
        field.backspace();
        EXPECT_EQ(field.titles(), c.tagsAfter);
        EXPECT_EQ(field.text, c.textAfter);
        EXPECT_EQ(field.changes, c.changes);
    }
}

TEST(TagListTest, ChosenTagsAreKeptOncePerTypeAndTitle)
{
    ZTTagList list;
    int changes = 0;
    list.setBlock([&] { ++changes; });
    EXPECT_TRUE(list.addTag({ tagCustom::kTypePriority, 1, "紧急" }));
    // A tag counts as a duplicate when type and title both match. The same title under the text
    // type is a new tag, which gives two tags and two reported changes.
    EXPECT_FALSE(list.addTag({ tagCustom::kTypePriority, 1, "紧急" }));
    EXPECT_TRUE(list.addTag({ tagCustom::kTypeText, 0, "紧急" }));
    EXPECT_EQ(list.tags().size(), 2u);
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(list.removeTagAt(0));
    // One tag is left at this point, so index 5 is out of range: the call returns false and the
    // count stays at 3.
    EXPECT_FALSE(list.removeTagAt(5));
    EXPECT_EQ(changes, 3);
}

} // namespace
