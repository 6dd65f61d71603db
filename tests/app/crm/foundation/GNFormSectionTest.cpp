/*
 * Checks how a form's row descriptions are split into sections, and how edits made through the
 * resulting fields reach the form's values. Each test fills a SectionSheet with rows, builds
 * sections or option forms from it, then compares keys, titles and values. The sheet is the shared
 * state: fields write into its values map, which the tests read directly to see what was stored
 * and when. Rows, and any starting values a test needs, are set before the sections or fields are
 * built from them.
 */
#include "crm/foundation/forms/GNFormSection.h"

#include "crm/foundation/forms/GNFormClasses.h"

#include <gtest/gtest.h>

namespace {

using namespace gnform;

// A form whose rows the test sets, with a value store for every key.
class SectionSheet : public GNForm {
public:
    static const GNFieldTable& table()
    {
        // A function-local static is built once, on first use, so every sheet shares this table,
        // including the derived SectionAddress, which doesn't override fieldTable().
        static const GNFieldTable t("SectionSheet", nullptr);
        return t;
    }
    const GNFieldTable& fieldTable() const override { return table(); }
    // Returns a copy of the current rows, so a test can reassign them and build again from the
    // same sheet.
    std::optional<GNValue::List> fields() const override { return rows; }
    GNValue valueForUndefinedKey(const std::string& key) const override
    {
        // Uses find because operator[] can't be called on a const map and would insert the key. A
        // key never stored reads as a default GNValue.
        auto it = values.find(key);
        return it == values.end() ? GNValue() : it->second;
    }
    void setValueForUndefinedKey(const std::string& key, const GNValue& value) override { values[key] = value; }
    bool readsUndefinedKeys() const override { return true; }
    bool writesUndefinedKeys() const override { return true; }

    // An entry is either a plain text key or a dictionary that carries the key together with its
    // settings.
    GNValue::List rows;
    std::map<std::string, GNValue> values;
};

GNValue sectionRow(std::initializer_list<std::pair<const std::string, GNValue>> entries)
{
    return GNValue::dictionary(GNFieldDict(entries));
}

GNValue sectionTexts(std::initializer_list<const char*> items)
{
    GNValue::List list;
    for (const char* t : items)
        list.push_back(GNValue::text(t));
    return GNValue::list(std::move(list));
}

// Keeps the keys in row order and keeps duplicates, so comparisons also catch misplaced or
// repeated rows.
std::vector<std::string> sectionKeysOf(const GNFormSection& section)
{
    std::vector<std::string> keys;
    for (const auto& f : section.fields())
        keys.push_back(f->key());
    return keys;
}

TEST(GNFormSectionTest, HeadersStartSectionsAndFootersEndThem)
{
    auto sheet = std::make_shared<SectionSheet>();
    sheet->rows = { GNValue::text("a"), GNValue::text("b") };
    auto one = GNFormSection::sectionsWithForm(sheet, {});
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(sectionKeysOf(*one[0]), (std::vector<std::string> { "a", "b" }));

    // Here "b" has a header, so it closes the section holding "a" and opens the second. The footer
    // on "c" closes that one after "c", so "d" lands in a third section although it has no header.
    sheet->rows = { GNValue::text("a"), sectionRow({ { kKey, GNValue::text("b") }, { kHeader, GNValue::text("第二组") } }),
                    sectionRow({ { kKey, GNValue::text("c") }, { kFooter, GNValue::text("完") } }), GNValue::text("d") };
    auto sections = GNFormSection::sectionsWithForm(sheet, {});
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(sectionKeysOf(*sections[0]), (std::vector<std::string> { "a" }));
    EXPECT_EQ(sectionKeysOf(*sections[1]), (std::vector<std::string> { "b", "c" }));
    EXPECT_EQ(sections[1]->header(), GNValue::text("第二组"));
    EXPECT_EQ(sections[1]->footer(), GNValue::text("完"));
    EXPECT_EQ(sectionKeysOf(*sections[2]), (std::vector<std::string> { "d" }));
}

TEST(GNFormSectionTest, InlineChoicesBecomeOptionRows)
{
    auto sheet = std::make_shared<SectionSheet>();
    // The inline choice takes a section of its own, which separates "name" from "after" and gives
    // three sections.
    sheet->rows = { GNValue::text("name"),
                    sectionRow({ { kKey, GNValue::text("level") }, { kTitle, GNValue::text("级别") }, { kOptions, sectionTexts({ "A", "B", "C" }) },
                          { kPlaceholder, GNValue::text("无") }, { kInline, GNValue::boolean(true) }, { kType, GNValue::text("option") } }),
                    GNValue::text("after") };
    auto sections = GNFormSection::sectionsWithForm(sheet, {});
    ASSERT_EQ(sections.size(), 3u);
    const auto& options = *sections[1];
    // The placeholder takes key 0 and pushes the options up by one: A is 1, B is 2 and C is 3, so
    // three options give four rows.
    EXPECT_EQ(sectionKeysOf(options), (std::vector<std::string> { "0", "1", "2", "3" }));
    EXPECT_EQ(options.header(), GNValue::text("级别"));
    EXPECT_EQ(options.fields()[0]->title(), "无");
    EXPECT_EQ(options.fields()[3]->title(), "C");
    EXPECT_EQ(options.fields()[2]->type(), "option");

    // Choosing the row keyed 2 writes the option at index 1.
    options.fields()[2]->setValue(GNValue::boolean(true));
    EXPECT_EQ(sheet->values["level"], GNValue::text("B"));
    // An option row's value is a boolean telling whether that option is the chosen one, not the
    // option's text.
    EXPECT_EQ(options.fields()[2]->value(), GNValue::boolean(true));
    EXPECT_EQ(options.fields()[1]->value(), GNValue::boolean(false));
    // The placeholder row clears it.
    options.fields()[0]->setValue(GNValue::boolean(true));
    EXPECT_TRUE(sheet->values["level"].isNone());
}

TEST(GNFormSectionTest, AMultipleChoiceIsHeldUntilConfirmed)
{
    auto sheet = std::make_shared<SectionSheet>();
    sheet->rows = { sectionRow({ { kKey, GNValue::text("tags") }, { kType, GNValue::text("mutipleOption") }, { kClass, GNValue::text("NSArray") },
                          { kOptions, sectionTexts({ "红", "绿", "蓝" }) } }) };
    sheet->values["tags"] = sectionTexts({ "红", "蓝" });
    auto field = GNFormField::fieldsWithForm(sheet, {}).front();
    auto options = GNOptionsForm::create(field);
    // This row has no placeholder, so keys equal option indexes: "红" is 0 and "蓝" is 2.
    EXPECT_EQ(options->fieldsSelection(), (std::set<std::string> { "0", "2" }));
    options->setValueForKey("1", GNValue::boolean(true));
    options->setValueForKey("0", GNValue::boolean(false));
    // The toggles change only the options form; the sheet keeps its old list until the selection
    // is set on the field.
    EXPECT_EQ(sheet->values["tags"], sectionTexts({ "红", "蓝" }));
    // The selection went from {0, 2} to {0, 1, 2} and then to {1, 2}, which gives "绿" and "蓝".
    EXPECT_EQ(options->selectedValue(), sectionTexts({ "绿", "蓝" }));

    // A text value is read and written with "、" both ways.
    sheet->rows = { sectionRow({ { kKey, GNValue::text("tagText") }, { kType, GNValue::text("mutipleOption") }, { kClass, GNValue::text("NSString") },
                          { kOptions, sectionTexts({ "红", "绿", "蓝" }) } }) };
    sheet->values["tagText"] = GNValue::text("绿、蓝");
    auto textField = GNFormField::fieldsWithForm(sheet, {}).front();
    auto textOptions = GNOptionsForm::create(textField);
    EXPECT_EQ(textOptions->fieldsSelection(), (std::set<std::string> { "1", "2" }));
    textOptions->setValueForKey("0", GNValue::boolean(true));
    // Setting the field is the confirming step. "红" was chosen last but comes first in the stored
    // text, because the result follows option order rather than the order of choosing.
    textField->setValue(textOptions->selectedValue());
    EXPECT_EQ(sheet->values["tagText"], GNValue::text("红、绿、蓝"));
    // A new options form built from the same field parses the joined text back into the same three
    // choices.
    EXPECT_EQ(GNOptionsForm::create(textField)->fieldsSelection(), (std::set<std::string> { "0", "1", "2" }));
}

TEST(GNFormSectionTest, TemplateRowsListItemsAndEditThem)
{
    auto sheet = std::make_shared<SectionSheet>();
    sheet->rows = { sectionRow({ { kKey, GNValue::text("phones") }, { kClass, GNValue::text("NSArray") }, { kInline, GNValue::boolean(true) },
                          { kSortable, GNValue::boolean(true) }, { kTemplate, sectionRow({ { kType, GNValue::text("phone") } }) } }) };
    sheet->values["phones"] = sectionTexts({ "1", "2", "3" });
    auto sections = GNFormSection::sectionsWithForm(sheet, {});
    ASSERT_EQ(sections.size(), 1u);
    auto& section = *sections[0];
    EXPECT_TRUE(section.isSortable());
    // Three items give keys 0 to 2, and the final row with the empty key is the one that adds an
    // item.
    EXPECT_EQ(sectionKeysOf(section), (std::vector<std::string> { "0", "1", "2", "" }));
    EXPECT_EQ(section.fields().back()->title(), "Add Item");
    EXPECT_EQ(section.fields().back()->cellClass().name, "GNFormDefaultCell");
    EXPECT_EQ(section.fields()[0]->type(), "phone");

    // Removing item 0 renumbers the rest; each reads its own value.
    section.removeFieldAtIndex(0);
    EXPECT_EQ(sectionKeysOf(section), (std::vector<std::string> { "0", "1", "" }));
    EXPECT_EQ(section.fields()[0]->value(), GNValue::text("2"));
    // Unlike the held choices in the options form, section edits reach the sheet at once.
    EXPECT_EQ(sheet->values["phones"], sectionTexts({ "2", "3" }));

    // Moving renumbers from the smaller position.
    section.moveFieldAtIndex(1, 0);
    EXPECT_EQ(sheet->values["phones"], sectionTexts({ "3", "2" }));
    EXPECT_EQ(section.fields()[0]->value(), GNValue::text("3"));

    // Adding puts an empty item before the add row; it reads as nothing.
    section.addNewField();
    // The new item takes key 2, the next free position, and the add row stays last.
    EXPECT_EQ(sectionKeysOf(section), (std::vector<std::string> { "0", "1", "2", "" }));
    EXPECT_TRUE(section.fields()[2]->value().isNone());
    section.fields()[2]->setValue(GNValue::text("4"));
    EXPECT_EQ(sheet->values["phones"], sectionTexts({ "3", "2", "4" }));

    // An index set lists its indexes and is written back as one.
    sheet->rows = { sectionRow({ { kKey, GNValue::text("days") }, { kClass, GNValue::text("NSIndexSet") }, { kInline, GNValue::boolean(true) },
                          { kTemplate, sectionRow({ { kType, GNValue::text("integer") } }) } }) };
    sheet->values["days"] = GNValue::indexSet({ 4, 7 });
    auto days = GNFormSection::sectionsWithForm(sheet, {});
    ASSERT_EQ(days.size(), 1u);
    EXPECT_EQ(days[0]->fields()[0]->value(), GNValue::unsignedInteger(4));
    EXPECT_EQ(days[0]->fields()[1]->value(), GNValue::unsignedInteger(7));
    // The value is given as text, yet the set is expected to hold the number 9, so this also
    // covers conversion on the way back. Only the second index changes; 4 stays.
    days[0]->fields()[1]->setValue(GNValue::text("9"));
    EXPECT_EQ(sheet->values["days"], GNValue::indexSet({ 4, 9 }));
}

// A nested record shown inline: its rows are sections of the form.
class SectionAddress : public SectionSheet {
};

TEST(GNFormSectionTest, InlineRecordsAreMadeWhenEmpty)
{
    // Registration must come before the sections are built, since the row names its class only by
    // this string.
    GNFormClasses::registerFormClass("SectionTestAddress", [] {
        auto a = std::make_shared<SectionAddress>();
        // The rows are set inside the factory because the record is created while sections are
        // being built, when the test has no handle on it.
        a->rows = { GNValue::text("street"), GNValue::text("city") };
        return a;
    });
    auto sheet = std::make_shared<SectionSheet>();
    sheet->rows = { GNValue::text("name"),
                    sectionRow({ { kKey, GNValue::text("address") }, { kTitle, GNValue::text("地址") }, { kClass, GNValue::text("SectionTestAddress") },
                          { kInline, GNValue::boolean(true) } }) };
    auto sections = GNFormSection::sectionsWithForm(sheet, {});
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sectionKeysOf(*sections[1]), (std::vector<std::string> { "street", "city" }));
    EXPECT_EQ(sections[1]->header(), GNValue::text("地址"));
    // Nothing was stored under "address" beforehand, so finding a form here shows that building
    // the sections created the record and wrote it back to the sheet.
    EXPECT_TRUE(sheet->values["address"].asForm());
}

} // namespace
