/*
 * Checks how form fields are built from a model and how they read, write, choose and describe its
 * values. The test model publishes its properties through a static field table with getters,
 * setters and hooks, and can list its own rows and excluded keys. A field built from such a row
 * goes through that table, so a test sets a field and then looks at the plain C++ member, or the
 * other way round. The view resolver and the default time zone are shared by the whole process, so
 * the tests that set them put them back.
 */
#include "crm/foundation/forms/GNFormField.h"

#include <nlohmann/json.hpp>

#include "crm/foundation/forms/GNFormClasses.h"
#include "platform/foundation/TimeZone.h"

#include <gtest/gtest.h>

namespace {

using namespace gnform;

// A model with a property of every kind, over a base with two of its own.
class FieldBaseModel : public GNForm {
public:
    static const GNFieldTable& table()
    {
        // The table is built once and filled by the lambda. Inside it, t is the argument being
        // filled and hides the static of the same name, whose initialisation has not finished yet.
        static const GNFieldTable t("FieldBaseModel", nullptr, [](GNFieldTable& t) {
            t.add<FieldBaseModel>("baseText", GNPropertyKind::Text, [](const FieldBaseModel& m) { return m.baseText; },
                [](FieldBaseModel& m, const GNValue& v) { m.baseText = v; });
            // This and "hash" are names that every NSObject has. They are in the table, but the
            // listing test expects no rows for them.
            t.add<FieldBaseModel>("description", GNPropertyKind::Text, [](const FieldBaseModel&) { return GNValue::text("d"); });
            t.add<FieldBaseModel>("hash", GNPropertyKind::Integer, [](const FieldBaseModel&) { return GNValue::integer(1); });
        });
        return t;
    }
    const GNFieldTable& fieldTable() const override { return table(); }
    GNValue baseText;
};

class FieldModel : public FieldBaseModel {
public:
    static const GNFieldTable& table()
    {
        // The base table is passed as parent, so "baseText" is found through the chain and needs
        // no second entry here.
        static const GNFieldTable t("FieldModel", &FieldBaseModel::table(), [](GNFieldTable& t) {
            t.add<FieldModel>("flag", GNPropertyKind::Boolean, [](const FieldModel& m) { return GNValue::boolean(m.flag); },
                [](FieldModel& m, const GNValue& v) { m.flag = v.asBool(); });
            t.add<FieldModel>("count", GNPropertyKind::Integer, [](const FieldModel& m) { return GNValue::integer(m.count); },
                [](FieldModel& m, const GNValue& v) { m.count = v.asInt64(); });
            t.add<FieldModel>("size", GNPropertyKind::Unsigned, [](const FieldModel& m) { return GNValue::unsignedInteger(m.size); },
                [](FieldModel& m, const GNValue& v) { m.size = v.asUInt64(); });
            t.add<FieldModel>("ratio", GNPropertyKind::Float, [](const FieldModel& m) { return GNValue::number(m.ratio); },
                [](FieldModel& m, const GNValue& v) { m.ratio = v.asDouble(); });
            // The property is plain text; its row becomes a "phone" row because of the key's name.
            // The value is kept in the member named text.
            t.add<FieldModel>("contactPhone", GNPropertyKind::Text, [](const FieldModel& m) { return m.text; },
                [](FieldModel& m, const GNValue& v) { m.text = v; });
            t.add<FieldModel>("when", GNPropertyKind::Date, [](const FieldModel& m) { return m.when; },
                [](FieldModel& m, const GNValue& v) { m.when = v; });
            t.add<FieldModel>("homepageURL", GNPropertyKind::URL, [](const FieldModel& m) { return m.url; },
                [](FieldModel& m, const GNValue& v) { m.url = v; });
            t.add<FieldModel>("photo", GNPropertyKind::Image, [](const FieldModel& m) { return m.photo; },
                [](FieldModel& m, const GNValue& v) { m.photo = v; });
            t.add<FieldModel>("tags", GNPropertyKind::List, [](const FieldModel& m) { return m.tags; },
                [](FieldModel& m, const GNValue& v) { m.tags = v; });
            t.add<FieldModel>("extra", GNPropertyKind::Dictionary, [](const FieldModel& m) { return m.extra; },
                [](FieldModel& m, const GNValue& v) { m.extra = v; });
            // The extra argument names the record class the property holds, here FieldModel
            // itself. It is given by name, so the table does not need itself to be complete.
            t.add<FieldModel>("owner", GNPropertyKind::Record, [](const FieldModel& m) { return m.owner; },
                [](FieldModel& m, const GNValue& v) { m.owner = v; }, GNValueClass::named("FieldModel"));
            // No setter is given, which makes the property read-only. The write test relies on
            // that.
            t.add<FieldModel>("frame", GNPropertyKind::Structure, [](const FieldModel&) { return GNValue::text("{0, 0}"); });
            t.add<FieldModel>("amount", GNPropertyKind::Text, [](const FieldModel& m) { return m.amount; },
                [](FieldModel& m, const GNValue& v) { m.amount = v; });
            t.add<FieldModel>("bits", GNPropertyKind::Integer, [](const FieldModel& m) { return GNValue::integer(m.bits); },
                [](FieldModel& m, const GNValue& v) { m.bits = v.asInt64(); });
            t.add<FieldModel>("choice", GNPropertyKind::Text, [](const FieldModel& m) { return m.choice; },
                [](FieldModel& m, const GNValue& v) { m.choice = v; });
            t.add<FieldModel>("level", GNPropertyKind::Integer, [](const FieldModel& m) { return GNValue::integer(m.level); },
                [](FieldModel& m, const GNValue& v) { m.level = v.asInt64(); });
            t.add<FieldModel>("picked", GNPropertyKind::List, [](const FieldModel& m) { return m.picked; },
                [](FieldModel& m, const GNValue& v) { m.picked = v; });
            // Declared as a list, but the value class is set to an index set, so a choice is kept
            // as positions rather than as option texts.
            t.add<FieldModel>("indexes", GNPropertyKind::List, [](const FieldModel& m) { return m.indexes; },
                [](FieldModel& m, const GNValue& v) { m.indexes = v; }, GNValueClass::Kind::IndexSet);
            t.add<FieldModel>("byPosition", GNPropertyKind::Dictionary, [](const FieldModel& m) { return m.byPosition; },
                [](FieldModel& m, const GNValue& v) { m.byPosition = v; });
            // The hook's text is shown in place of the getter's "{0, 0}".
            t.descriptionHook<FieldModel>("frame", [](const FieldModel&) { return std::string("整个屏幕"); });
            // Adds a title to any row for "amount", so a row that lists just the key is still
            // titled.
            t.fieldHook<FieldModel>("amount", [](const FieldModel&) { return GNFieldDict { { kTitle, GNValue::text("金额") } }; });
        });
        return t;
    }
    const GNFieldTable& fieldTable() const override { return table(); }
    // Without rows, a row is made for each listed property. Once rows are set, those entries alone
    // make the form.
    std::optional<GNValue::List> fields() const override { return rows; }
    std::vector<std::string> excludedFields() const override { return excluded; }

    bool flag = false;
    // These plain numbers have no empty state, so clearing a row has to store some number. The
    // GNValue members below can hold no value at all.
    std::int64_t count = 0;
    std::uint64_t size = 0;
    double ratio = 0;
    GNValue text, when, url, photo, tags, extra, owner, amount, choice, picked, indexes, byPosition;
    std::int64_t bits = 0;
    std::int64_t level = 0;
    std::optional<GNValue::List> rows;
    std::vector<std::string> excluded;
};

GNFieldDict fieldDict(std::initializer_list<std::pair<const std::string, GNValue>> entries)
{
    return GNFieldDict(entries);
}

// Makes the given dictionary the model's one row and returns its field. The entry must yield a
// field, since the first one is taken. Fields from earlier calls go on working on the same model
// after its rows are replaced, and the option tests use several of them side by side.
std::shared_ptr<GNFormField> fieldRowOf(const std::shared_ptr<FieldModel>& model, GNFieldDict d)
{
    model->rows = GNValue::List { GNValue::dictionary(std::move(d)) };
    auto fields = GNFormField::fieldsWithForm(model, {});
    EXPECT_EQ(fields.size(), 1u);
    return fields.front();
}

// The order of the items matters, because many checks address options by position.
GNValue fieldTexts(std::initializer_list<const char*> items)
{
    GNValue::List list;
    for (const char* t : items)
        list.push_back(GNValue::text(t));
    return GNValue::list(std::move(list));
}

// No rows are set, so the form comes from the tables: the 19 properties of FieldModel in the order
// they were added, then "baseText" from the parent.
TEST(GNFormFieldTest, ListsOneRowPerPropertySubclassFirstWithTypesByKind)
{
    auto model = std::make_shared<FieldModel>();
    std::vector<std::string> keys, types;
    for (const auto& field : GNFormField::fieldsWithForm(model, {})) {
        keys.push_back(field->key());
        types.push_back(field->type());
    }
    EXPECT_EQ(keys, (std::vector<std::string> { "flag", "count", "size", "ratio", "contactPhone", "when", "homepageURL",
                                                "photo", "tags", "extra", "owner", "frame", "amount", "bits", "choice",
                                                "level", "picked", "indexes", "byPosition", "baseText" }));
    // Types follow the property kind, except where the key says more: "contactPhone" is text but
    // becomes "phone". Lists, dictionaries and records become "default", and the read-only
    // structure a "label".
    EXPECT_EQ(types, (std::vector<std::string> { "boolean", "integer", "unsigned", "float", "phone", "date", "url", "image",
                                                 "default", "default", "default", "label", "text", "integer", "text",
                                                 "integer", "default", "default", "default", "text" }));
}

TEST(GNFormFieldTest, CompletesFieldDictionaries)
{
    // Expected results of filling in what a row leaves out. A title comes from the key, split at
    // capitals with runs kept together ("firstNameURL" gives "First Name URL"), or from the action
    // without its colon. Words in the key choose the type. Options turn an "option" row into
    // "default" unless it is inline, while a bit field keeps its type.
    struct Case {
        const char* name;
        GNFieldDict given;
        const char* type;
        GNValueClass::Kind valueClass;
        const char* title;
    } cases[] = {
        { "title from a key", fieldDict({ { kKey, GNValue::text("contactPhone") } }), "phone", GNValueClass::Kind::Text, "Contact Phone" },
        { "capitals stay together", fieldDict({ { kKey, GNValue::text("firstNameURL") } }), "url", GNValueClass::Kind::Text, "First Name URL" },
        { "phone numbers", fieldDict({ { kKey, GNValue::text("homePhoneNumber") } }), "phone", GNValueClass::Kind::Text, "Home Phone Number" },
        { "passwords", fieldDict({ { kKey, GNValue::text("userPassword") } }), "password", GNValueClass::Kind::Text, "User Password" },
        { "mail", fieldDict({ { kKey, GNValue::text("workEmailAddress") } }), "email", GNValueClass::Kind::Text, "Work Email Address" },
        { "links", fieldDict({ { kKey, GNValue::text("blogLink") } }), "url", GNValueClass::Kind::Text, "Blog Link" },
        { "only an action", fieldDict({ { kAction, GNValue::text("logout:") } }), "default", GNValueClass::Kind::None, "Logout" },
        { "options make a plain row", fieldDict({ { kKey, GNValue::text("x") }, { kType, GNValue::text("option") }, { kOptions, fieldTexts({ "a" }) } }),
          "default", GNValueClass::Kind::Text, "X" },
        { "inline options keep the type", fieldDict({ { kKey, GNValue::text("x") }, { kType, GNValue::text("option") }, { kOptions, fieldTexts({ "a" }) }, { kInline, GNValue::boolean(true) } }),
          "option", GNValueClass::Kind::Text, "X" },
        { "a bit field keeps its type", fieldDict({ { kKey, GNValue::text("x") }, { kType, GNValue::text("bitfield") }, { kOptions, fieldTexts({ "a" }) } }),
          "bitfield", GNValueClass::Kind::Text, "X" },
        { "numeric options give numbers", fieldDict({ { kKey, GNValue::text("x") }, { kOptions, GNValue::list({ GNValue::integer(1) }) } }),
          "default", GNValueClass::Kind::Number, "X" },
        { "a class by name", fieldDict({ { kKey, GNValue::text("x") }, { kClass, GNValue::text("NSDate") } }), "date", GNValueClass::Kind::Date, "X" },
        { "an unknown class name is inferred", fieldDict({ { kKey, GNValue::text("x") }, { kClass, GNValue::text("NoSuchClass") } }),
          "text", GNValueClass::Kind::Text, "X" },
        { "the class of a type", fieldDict({ { kKey, GNValue::text("x") }, { kType, GNValue::text("integer") } }), "integer", GNValueClass::Kind::Number, "X" },
        { "a given title stays", fieldDict({ { kKey, GNValue::text("x") }, { kTitle, GNValue::text("名称") } }), "text", GNValueClass::Kind::Text, "名称" },
    };
    for (const auto& c : cases) {
        // Completion changes the dictionary in place, so it works on a copy of the case's input.
        GNFieldDict d = c.given;
        GNFormField::completeFieldDictionary(d);
        const GNValue v = GNValue::dictionary(d);
        EXPECT_EQ(v[kType].asText(), c.type) << c.name;
        const auto* cls = v[kClass].asClass();
        // A row with nothing but an action ends up without a class, and the null pointer is then
        // counted as kind None.
        EXPECT_EQ(cls ? cls->kind : GNValueClass::Kind::None, c.valueClass) << c.name;
        EXPECT_EQ(v[kTitle].asText(), c.title) << c.name;
    }
    // The type string is matched exactly as spelled here, and it switches multiple selection on.
    GNFieldDict multiple = fieldDict({ { kKey, GNValue::text("x") }, { kType, GNValue::text("mutipleOption") } });
    GNFormField::completeFieldDictionary(multiple);
    EXPECT_TRUE(multiple[kMultipleSelection].asBool());
    // A null header becomes an empty text instead of staying null. A template is completed like a
    // row of its own, so even an empty one gets the type "text".
    GNFieldDict nullHeader = fieldDict({ { kKey, GNValue::text("x") }, { kHeader, GNValue::null() }, { kTemplate, GNValue::dictionary({}) } });
    GNFormField::completeFieldDictionary(nullHeader);
    EXPECT_EQ(nullHeader[kHeader], GNValue::text(""));
    EXPECT_EQ(GNValue::dictionary(nullHeader[kTemplate].asDictionary())[kType].asText(), "text");
}

TEST(GNFormFieldTest, RowsMergePropertyEntryAndHookAndDropExcludedKeys)
{
    auto model = std::make_shared<FieldModel>();
    // An entry may be a bare key or a dictionary. Three are listed and "count" is excluded below,
    // which leaves two fields.
    model->rows = GNValue::List { GNValue::text("amount"), GNValue::text("count"),
                                  GNValue::dictionary({ { kKey, GNValue::text("flag") }, { kTitle, GNValue::text("开关") } }) };
    model->excluded = { "count" };
    auto fields = GNFormField::fieldsWithForm(model, {});
    ASSERT_EQ(fields.size(), 2u);
    // The entry was a bare key, so this title can come only from the field hook.
    EXPECT_EQ(fields[0]->title(), "金额");
    // The entry gives a title but no type; the type still comes from the Boolean property, and
    // with it the switch cell.
    EXPECT_EQ(fields[1]->type(), "boolean");
    EXPECT_EQ(fields[1]->title(), "开关");
    EXPECT_EQ(gnform::defaultCellOfType(fields[1]->type()), std::string("GNFormSwitchCell"));

    // Unknown entries and names are errors of the definition.
    model->excluded.clear();
    // Each faulty definition is the sole entry, so the exception must come from it. It is raised
    // while the fields are built, before any of them is used.
    model->rows = GNValue::List { GNValue::integer(3) };
    EXPECT_THROW(GNFormField::fieldsWithForm(model, {}), GNFormsException);
    model->rows = GNValue::List { GNValue::dictionary({ { kKey, GNValue::text("x") }, { kValueTransformer, GNValue::text("NoTransformer") } }) };
    EXPECT_THROW(GNFormField::fieldsWithForm(model, {}), GNFormsException);
    model->rows = GNValue::List { GNValue::dictionary({ { kKey, GNValue::text("x") }, { kSegue, GNValue::text("UIStoryboardPopoverSegue") } }) };
    EXPECT_THROW(GNFormField::fieldsWithForm(model, {}), GNFormsException);
    // The resolver consists of three tests on names. The first answers for cells and knows
    // GNFormStepperCell alone, so that name is accepted and "GNNoCell" is refused further down.
    GNFormClasses::setViewResolver({ [](const std::string& n) { return n == "GNFormStepperCell"; },
                                     [](const std::string&) { return false; }, [](const std::string&) { return false; } });
    model->rows = GNValue::List { GNValue::dictionary({ { kKey, GNValue::text("count") }, { kCell, GNValue::text("GNFormStepperCell") } }) };
    EXPECT_EQ(GNFormField::fieldsWithForm(model, {}).front()->cellClass().name, "GNFormStepperCell");
    model->rows = GNValue::List { GNValue::dictionary({ { kKey, GNValue::text("count") }, { kCell, GNValue::text("GNNoCell") } }) };
    EXPECT_THROW(GNFormField::fieldsWithForm(model, {}), GNFormsException);
    // An empty resolver is put back, since the setting is static and would reach the tests that
    // run later.
    GNFormClasses::setViewResolver({});
}

TEST(GNFormFieldTest, WritesTypedTextsAsTheRowsTypeAndNeverRaises)
{
    // The type decides how the typed text is read and the key which member receives it. Grouping
    // commas and a trailing dot are dropped, so "1,234.5" is stored as 1234.5 and "12." as 12.
    // Letters alone give 0, and an integer that is too large is held at INT64_MAX. An emptied
    // "number" row stores no value, while a text row keeps "1,234" as typed.
    struct Case {
        const char* type;
        const char* key;
        const char* typed;
        GNValue stored;
    } cases[] = {
        { "number", "amount", "1,234.5", GNValue::decimal("1234.5") },
        { "number", "amount", "12.", GNValue::decimal("12") },
        { "number", "amount", "1234567890123456", GNValue::decimal("1234567890123456") },
        { "number", "amount", "19.99", GNValue::decimal("19.99") },
        { "number", "amount", "abc", GNValue::decimal("0") },
        { "number", "amount", "", GNValue() },
        { "float", "amount", "-0.1", GNValue::decimal("-0.1") },
        { "integer", "count", "1,234", GNValue::integer(1234) },
        { "integer", "count", "12.", GNValue::integer(12) },
        { "integer", "count", "1234567890123456", GNValue::integer(1234567890123456) },
        { "integer", "count", "99999999999999999999", GNValue::integer(INT64_MAX) },
        // Cleared: a number row without options holds 0.
        { "integer", "count", "", GNValue::integer(0) },
        { "unsigned", "size", "42", GNValue::unsignedInteger(42) },
        { "text", "contactPhone", "1,234", GNValue::text("1,234") },
    };
    for (const auto& c : cases) {
        auto model = std::make_shared<FieldModel>();
        // Starts at a value that no case expects, so the cleared row has to really write its 0.
        model->count = 5;
        auto field = fieldRowOf(model, fieldDict({ { kKey, GNValue::text(c.key) }, { kType, GNValue::text(c.type) } }));
        ASSERT_NO_THROW(field->setValue(GNValue::text(c.typed))) << c.type << " " << c.typed;
        // The members differ in C++ type, so the integer ones are wrapped again before they are
        // compared with the expected value.
        if (std::string(c.key) == "count")
            EXPECT_EQ(GNValue::integer(model->count), c.stored) << c.typed;
        else if (std::string(c.key) == "size")
            EXPECT_EQ(GNValue::unsignedInteger(model->size), c.stored) << c.typed;
        else if (std::string(c.key) == "amount")
            EXPECT_EQ(model->amount, c.stored) << c.type << " " << c.typed;
        else
            EXPECT_EQ(model->text, c.stored) << c.typed;
    }
    // A URL class makes a URL; a number into a text row is its text.
    auto model = std::make_shared<FieldModel>();
    // The row gives no type or class; the URL property turns the text into a URL value.
    fieldRowOf(model, fieldDict({ { kKey, GNValue::text("homepageURL") } }))->setValue(GNValue::text("http://a.b"));
    EXPECT_EQ(model->url, GNValue::url("http://a.b"));
    fieldRowOf(model, fieldDict({ { kKey, GNValue::text("contactPhone") } }))->setValue(GNValue::integer(12));
    EXPECT_EQ(model->text, GNValue::text("12"));
    // A default stands in for no value, and is written back when read.
    auto withDefault = fieldRowOf(model, fieldDict({ { kKey, GNValue::text("choice") }, { kDefault, GNValue::text("甲") } }));
    // Reading is what writes the default into the model, so this check has to come before the one
    // on the member.
    EXPECT_EQ(withDefault->value(), GNValue::text("甲"));
    EXPECT_EQ(model->choice, GNValue::text("甲"));
    // A key the model cannot read reads its default and ignores writes.
    auto unknown = fieldRowOf(model, fieldDict({ { kKey, GNValue::text("nothing") }, { kDefault, GNValue::text("d") } }));
    // The key is in neither table, so there is nowhere to store a value. The default is returned
    // each time without being written.
    EXPECT_FALSE(unknown->canReadValue());
    EXPECT_EQ(unknown->value(), GNValue::text("d"));
    EXPECT_NO_THROW(unknown->setValue(GNValue::text("x")));
    // A read-only property ignores writes.
    auto readOnly = fieldRowOf(model, fieldDict({ { kKey, GNValue::text("frame") } }));
    // "frame" has no setter, so the write is dropped without an exception.
    EXPECT_NO_THROW(readOnly->setValue(GNValue::text("x")));
    EXPECT_EQ(readOnly->fieldDescription(), "整个屏幕");
}

TEST(GNFormFieldTest, ChoosesOptionsForEveryKindOfValue)
{
    // A text row: the option itself; "A、X" reads as "A".
    auto model = std::make_shared<FieldModel>();
    auto text = fieldRowOf(model, fieldDict({ { kKey, GNValue::text("choice") }, { kOptions, fieldTexts({ "A", "B" }) } }));
    // The stored text is split at "、" and parts that are not options are left out: "A" stays and
    // "X" goes. If no part is left, the result is an empty text, not a missing value.
    model->choice = GNValue::text("A、X");
    EXPECT_EQ(text->value(), GNValue::text("A"));
    model->choice = GNValue::text("X");
    EXPECT_EQ(text->value(), GNValue::text(""));
    // The first argument says whether to choose, the second gives the position. A single choice is
    // replaced, not added to.
    text->setOptionSelected(true, 1);
    EXPECT_EQ(model->choice, GNValue::text("B"));
    EXPECT_TRUE(text->isOptionSelectedAtIndex(1));
    text->setOptionSelected(false, 1);  // unchoosing a single choice does nothing
    EXPECT_EQ(model->choice, GNValue::text("B"));
    // A position past the last option is ignored, so the earlier choice stays.
    EXPECT_NO_THROW(text->setOptionSelected(true, 99));
    EXPECT_EQ(model->choice, GNValue::text("B"));

    // Several texts chosen are kept and read with "、".
    model->choice = GNValue::text("B、A");
    EXPECT_EQ(text->value(), GNValue::text("B、A"));

    // With a placeholder: one more position, 0 means none.
    auto placeholder = fieldRowOf(model, fieldDict({ { kKey, GNValue::text("choice") }, { kOptions, fieldTexts({ "A", "B" }) },
                                            { kPlaceholder, GNValue::text("请选择") } }));
    // The placeholder moves the options up by one: "B" is at 2 here and at 1 in the row without
    // it.
    EXPECT_EQ(placeholder->optionCount(), 3u);
    EXPECT_EQ(placeholder->optionDescriptionAtIndex(0), "请选择");
    EXPECT_EQ(placeholder->indexOfOption(GNValue::text("B")), 2u);
    // An unknown option falls back to the placeholder's position 0. Without a placeholder there is
    // no such position, so the same search gives kNotFound.
    EXPECT_EQ(placeholder->indexOfOption(GNValue::text("Z")), 0u);
    EXPECT_EQ(text->indexOfOption(GNValue::text("Z")), GNFormField::kNotFound);
    // Choosing the placeholder clears the member, and the description then shows the placeholder's
    // text.
    placeholder->setOptionSelected(true, 0);
    EXPECT_TRUE(model->choice.isNone());
    EXPECT_EQ(placeholder->fieldDescription(), "请选择");
    EXPECT_TRUE(placeholder->isOptionSelectedAtIndex(0));

    // Numeric option ids match their texts (5 equals "5").
    auto ids = fieldRowOf(model, fieldDict({ { kKey, GNValue::text("choice") }, { kOptions, GNValue::list({ GNValue::integer(5), GNValue::integer(6) }) },
                                    { kClass, GNValue::text("NSString") } }));
    // The row names NSString because numeric options would otherwise make it a number row. The
    // stored text "5" must still match the option 5.
    model->choice = GNValue::text("5");
    EXPECT_TRUE(ids->isOptionSelectedAtIndex(0));

    // An indexed row stores positions; none chosen is the largest integer.
    auto indexed = fieldRowOf(model, fieldDict({ { kKey, GNValue::text("level") }, { kType, GNValue::text("integer") }, { kOptions, fieldTexts({ "低", "中", "高" }) } }));
    // An integer row with text options stores the chosen position: 2 is kept for "高" and turned
    // back into its text for display.
    EXPECT_TRUE(indexed->isIndexedType());
    indexed->setOptionSelected(true, 2);
    EXPECT_EQ(model->level, 2);
    EXPECT_EQ(indexed->fieldDescription(), "高");
    // Position 0 is a real choice here, so it cannot mean "none", and the member has no empty
    // state. INT64_MAX stands for it and reads back as no value, unlike the 0 kept by an integer
    // row without options.
    indexed->setValue(GNValue());
    EXPECT_EQ(model->level, INT64_MAX);
    EXPECT_TRUE(indexed->value().isNone());

    // A list row keeps the options' order; unchoosing removes.
    auto list = fieldRowOf(model, fieldDict({ { kKey, GNValue::text("picked") }, { kOptions, fieldTexts({ "a", "b", "c" }) }, { kClass, GNValue::text("NSArray") } }));
    // Chosen as "c" and then "a", but stored as "a", "c": the list follows the options and not the
    // order of the taps.
    list->setOptionSelected(true, 2);
    list->setOptionSelected(true, 0);
    EXPECT_EQ(model->picked, fieldTexts({ "a", "c" }));
    EXPECT_EQ(list->fieldDescription(), "a、c");
    list->setOptionSelected(false, 2);
    EXPECT_EQ(model->picked, fieldTexts({ "a" }));
    EXPECT_TRUE(list->isOptionSelectedAtIndex(0));
    EXPECT_FALSE(list->isOptionSelectedAtIndex(1));

    // An index set holds positions (or the options' numbers).
    auto indexes = fieldRowOf(model, fieldDict({ { kKey, GNValue::text("indexes") }, { kOptions, fieldTexts({ "a", "b", "c" }) }, { kClass, GNValue::text("NSIndexSet") } }));
    // Options 1 and 2 are stored as the set {1, 2}, and the description looks their texts up again
    // as "b、c".
    indexes->setOptionSelected(true, 1);
    indexes->setOptionSelected(true, 2);
    EXPECT_EQ(model->indexes, GNValue::indexSet({ 1, 2 }));
    EXPECT_EQ(indexes->fieldDescription(), "b、c");
    indexes->setOptionSelected(false, 1);
    EXPECT_EQ(model->indexes, GNValue::indexSet({ 2 }));

    // A dictionary holds the options by position.
    auto byPosition = fieldRowOf(model, fieldDict({ { kKey, GNValue::text("byPosition") }, { kOptions, fieldTexts({ "a", "b" }) }, { kClass, GNValue::text("NSDictionary") } }));
    // The key is the position written as text, so option 1 is stored as "1" with the value "b".
    // Unchoosing removes the entry and leaves an empty dictionary.
    byPosition->setOptionSelected(true, 1);
    EXPECT_EQ(model->byPosition, GNValue::dictionary({ { "1", GNValue::text("b") } }));
    EXPECT_TRUE(byPosition->isOptionSelectedAtIndex(1));
    byPosition->setOptionSelected(false, 1);
    EXPECT_EQ(model->byPosition.count(), 0u);

    // A bit field: a bit per option; unchoosing clears, also an unset bit.
    auto bits = fieldRowOf(model, fieldDict({ { kKey, GNValue::text("bits") }, { kType, GNValue::text("bitfield") }, { kOptions, fieldTexts({ "a", "b", "c" }) } }));
    // 5 is binary 101, so bits 0 and 2 are set and the first and third options are shown. Bit
    // fields are joined with ", " where the list rows above use "、".
    model->bits = 5;
    EXPECT_EQ(bits->fieldDescription(), "a, c");
    bits->setOptionSelected(false, 0);
    EXPECT_EQ(model->bits, 4);
    // Bit 1 is not set in 4 (binary 100). Clearing must leave 4, where flipping the bit would give
    // 6.
    bits->setOptionSelected(false, 1);
    EXPECT_EQ(model->bits, 4);
    // Setting bit 1 adds 2 to the 4 already there, which gives 6 and keeps the third option
    // chosen.
    bits->setOptionSelected(true, 1);
    EXPECT_EQ(model->bits, 6);
    EXPECT_TRUE(bits->isOptionSelectedAtIndex(1));
}

TEST(GNFormFieldTest, DescribesValuesForDisplay)
{
    // The expected texts are local times, so the zone is fixed before any description is made. In
    // UTC the same moment is 01:25.
    platform::TimeZone::setDefault("Asia/Shanghai");
    auto model = std::make_shared<FieldModel>();
    model->when = GNValue::date(1457313900);  // 2016-03-07 09:25 in Shanghai
    struct Case {
        const char* type;
        // Month and day are written without a leading zero, the hour with one. The row's type
        // picks the format, although the property is a date in all four cases.
        const char* text;
    } cases[] = { { "datetime", "2016-3-7 09:25" }, { "date", "2016年3月7日" }, { "datelabel", "2016年3月7日" },
                  { "time", "09:25:00" } };
    for (const auto& c : cases)
        EXPECT_EQ(fieldRowOf(model, fieldDict({ { kKey, GNValue::text("when") }, { kType, GNValue::text(c.type) } }))->fieldDescription(), c.text);
    // The default zone holds for the whole process, so it is reset as soon as the date checks are
    // done.
    platform::TimeZone::resetDefault();

    // The empty text is left out together with its separator, and the number is shown as text, so
    // three items give "x, 3".
    model->tags = GNValue::list({ GNValue::text("x"), GNValue::text(""), GNValue::integer(3) });
    EXPECT_EQ(fieldRowOf(model, fieldDict({ { kKey, GNValue::text("tags") } }))->fieldDescription(), "x, 3");
    auto transformed = fieldRowOf(model, fieldDict({ { kKey, GNValue::text("count") },
        { kValueTransformer, GNValue::transformer([](const GNValue& v) { return GNValue::text("第" + v.textForm() + "名"); }) } }));
    // Set after the field was built: the description reads the model when it is asked for, not
    // when the row is made.
    model->count = 3;
    EXPECT_EQ(transformed->fieldDescription(), "第3名");
    // A named transformer has two directions. The first makes 3 into "#3" for display; the second
    // drops the leading "#" and parses the rest, so its input must have a number after that one
    // character.
    GNFormClasses::registerTransformer("RankTransformer", { [](const GNValue& v) { return GNValue::text("#" + v.textForm()); },
                                                            [](const GNValue& v) { return GNValue::integer(std::stoll(v.asText().substr(1))); } });
    auto named = fieldRowOf(model, fieldDict({ { kKey, GNValue::text("count") }, { kValueTransformer, GNValue::text("RankTransformer") } }));
    EXPECT_EQ(named->fieldDescription(), "#3");
    // The text goes through the second direction before it is stored, so the integer member
    // receives 9.
    named->setValue(GNValue::text("#9"));
    EXPECT_EQ(model->count, 9);

    EXPECT_EQ(keyboardTypeForFieldType("phone"), GNKeyboardType::NumbersAndPunctuation);
    EXPECT_EQ(keyboardTypeForFieldType("unsigned"), GNKeyboardType::NumberPad);
    EXPECT_EQ(keyboardTypeForFieldType("float"), GNKeyboardType::DecimalPad);
    EXPECT_EQ(keyboardTypeForFieldType("email"), GNKeyboardType::EmailAddress);
    EXPECT_EQ(keyboardTypeForFieldType("url"), GNKeyboardType::URL);
    // Passwords and long texts have no special keyboard and get the default one.
    EXPECT_EQ(keyboardTypeForFieldType("password"), GNKeyboardType::Default);
    EXPECT_EQ(keyboardTypeForFieldType("longtext"), GNKeyboardType::Default);
}

TEST(GNFormFieldTest, OtherKeysGoToTheCellSettings)
{
    auto model = std::make_shared<FieldModel>();
    // The dotted key is not one the field knows, so it is kept as an attribute with its value
    // unchanged. The maximum length and the title position are known keys with accessors of their
    // own.
    auto field = fieldRowOf(model, fieldDict({ { kKey, GNValue::text("count") }, { "textField.keyboardType", GNValue::integer(4) },
                                      { kMaxLength, GNValue::integer(16) }, { kTitleUp, GNValue::boolean(true) } }));
    EXPECT_EQ(field->attribute("textField.keyboardType"), GNValue::integer(4));
    // A known key must not turn up among the attributes as well; the limit of 16 is reached
    // through maxLength alone.
    EXPECT_TRUE(field->attribute(kMaxLength).isNone());
    EXPECT_EQ(field->maxLength(), GNValue::integer(16));
    EXPECT_TRUE(field->isTitleUp());
}

} // namespace
