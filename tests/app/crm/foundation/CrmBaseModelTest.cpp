/*
 * Exercises how a CRM record takes its operations, custom field definitions and custom values out
 * of server JSON, turns the fields into form rows, checks the values and writes them back.
 * recordJson() wraps a list of values in a fixed set of field definitions and read() makes a
 * SampleRecord of it. The tests then look at the record itself, or at form rows through which
 * GNFormField reads and edits it. The default time zone and the message hook outlive a single
 * test, so the tests that set them put them back at their end.
 */
#include "crm/foundation/CrmBaseModel.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "crm/foundation/CrmOperationCodes.h"
#include "crm/foundation/forms/GNFormField.h"
#include "platform/foundation/TimeZone.h"

#include <gtest/gtest.h>

namespace {

using namespace gnform;

// A record with one property filled from a path, as the record classes are.
class SampleRecord : public CrmBaseModel {
public:
    static const GNFieldTable& table()
    {
        // Inside the lambda t is the parameter, not the static being built; using the static there
        // would enter its own initialisation again. The table is built on the first call and
        // shared by all SampleRecord objects.
        static const GNFieldTable t("SampleRecord", &CrmBaseModel::classFieldTable(), [](GNFieldTable& t) {
            t.add<SampleRecord>("ownerName", GNPropertyKind::Text, [](const SampleRecord& r) { return GNValue::text(r.ownerName); },
                [](SampleRecord& r, const GNValue& v) { r.ownerName = v.asText(); });
        });
        return t;
    }
    const GNFieldTable& fieldTable() const override { return table(); }
    std::vector<std::pair<std::string, std::string>> propertyDic() const override
    {
        // Pairs a property with the slash-separated path that fills it: recordJson() sends
        // ownerInfo with fullname 王五, so ownerName becomes 王五.
        return { { "ownerName", "ownerInfo/fullname" } };
    }
    std::string ownerName;

protected:
    // Must give the derived type: the tests cast the results of copyWithZone() statically to
    // SampleRecord, which is valid only for a copy that really is one.
    std::shared_ptr<CrmBaseModel> makeEmpty() const override { return std::make_shared<SampleRecord>(); }
};

// Ids and types come as numbers and as texts on purpose, for fields and options alike. Each id
// equals its type except 99, whose type is 3; that field stands for a type without a special value
// form. The order of the list matters, since rows and saved values are expected in it.
Json definitions()
{
    return Json::parse(R"([
        {"id": 1, "type": 1, "name": "备注", "orderIndex": 3},
        {"id": "4", "type": "4", "name": "金额"},
        {"id": 7, "type": 7, "name": "签约时间"},
        {"id": 10, "type": 10, "name": "级别", "optionList": {"optionItemList": [{"id": 5, "name": "A"}, {"id": "6", "name": "B"}]}},
        {"id": 11, "type": 11, "name": "标签", "optionList": {"optionItemList": [{"id": 5, "name": "红"}, {"id": 6, "name": "绿"}, {"id": 7, "name": "蓝"}]}},
        {"id": 99, "type": 3, "name": "其他"}
    ])");
}

Json recordJson(const Json& values)
{
    // customField is JSON text inside the JSON, hence the dump(), while customFieldList is a plain
    // list. The record has to parse the inner text itself.
    return { { "operations", { "CUSTOMER_EDIT", "CONTACT_ACCESS" } },
             { "customFieldList", definitions() },
             { "customField", Json { { "customValueItemList", values } }.dump() },
             { "ownerInfo", { { "fullname", "王五" } } } };
}

std::shared_ptr<SampleRecord> read(const Json& dict)
{
    return CrmBaseModel::createWithDictionary<SampleRecord>(dict);
}

TEST(CrmBaseModelTest, GrantsOnlyTheOperationsTheServerListed)
{
    auto record = read(recordJson(Json::array()));
    EXPECT_TRUE(record->hasAuthorization(crmop::kCustomerEdit));
    EXPECT_FALSE(record->hasAuthorization(crmop::kCustomerAccess));
    EXPECT_EQ(record->ownerName, "王五");

    // Without an operations list nothing is granted, and the empty code is refused as well instead
    // of matching by accident.
    auto none = read(Json::object());
    for (const char* code : { crmop::kCustomerEdit, crmop::kContactAccess, "" })
        EXPECT_FALSE(none->hasAuthorization(code));
    SampleRecord fresh;
    // A record that was never read has no operations list at all, which is a different state from
    // an empty list.
    EXPECT_FALSE(fresh.operations().has_value());
    EXPECT_FALSE(fresh.hasAuthorization(crmop::kCustomerEdit));
}

TEST(CrmBaseModelTest, ReadsCustomValuesInTheirModelForm)
{
    // Each item is read alone against the definitions, and the field's type decides the form of
    // its value. A date comes in milliseconds and is kept in whole seconds: 1457312700999 becomes
    // 1457312700, with the rest cut off and not rounded. GNValue() as the expected value means
    // that the record has nothing for the id.
    struct Case {
        const char* name;
        Json item;
        GNValue expected;
    } cases[] = {
        { "a date of milliseconds at whole seconds", { { "id", 7 }, { "value", "1457312700999" } }, GNValue::date(1457312700) },
        { "a date of 0 is dropped", { { "id", 7 }, { "value", "0" } }, GNValue() },
        { "a date that is no number is dropped", { { "id", 7 }, { "value", "soon" } }, GNValue() },
        { "a text of a text field", { { "id", "1" }, { "value", "hello" } }, GNValue::text("hello") },
        { "a number of a text field becomes its text", { { "id", 1 }, { "value", 12 } }, GNValue::text("12") },
        { "a number keeps its digits", { { "id", 4 }, { "value", 3.5 } }, GNValue::text("3.5") },
        { "a half keeps its digits", { { "id", 4 }, { "value", 2.5 } }, GNValue::text("2.5") },
        { "a number text stays", { { "id", 4 }, { "value", "19.99" } }, GNValue::text("19.99") },
        { "one option as text", { { "id", 10 }, { "value", 5 } }, GNValue::text("5") },
        { "several options split at commas", { { "id", 11 }, { "value", "5,7" } },
          GNValue::list({ GNValue::text("5"), GNValue::text("7") }) },
        { "several options as numbers become texts", { { "id", 11 }, { "value", { 5, 6 } } },
          GNValue::list({ GNValue::text("5"), GNValue::text("6") }) },
        { "another type keeps the value", { { "id", 99 }, { "value", { { "a", 1 } } } }, GNValue::fromJson({ { "a", 1 } }) },
        { "an unknown id keeps the value", { { "id", 12 }, { "value", "1457312700000" } }, GNValue::text("1457312700000") },
        { "a null value is nothing", { { "id", 1 }, { "value", nullptr } }, GNValue() },
    };
    for (const auto& c : cases) {
        auto record = read(recordJson(Json::array({ c.item })));
        // Values are looked up by the text form of the id, so an item sent with the number 7 is
        // found under "7".
        const std::string id = jsonStringAtPath(c.item, "id");
        EXPECT_EQ(record->valueForKey(id), c.expected) << c.name;
    }
}

TEST(CrmBaseModelTest, BadRecordsReadAsAbsentValuesAndNeverRaise)
{
    // Wrong kinds at different depths: lists that are texts, inner text that is no JSON or no
    // object, ids that are null or huge, and whole records that are no object. The huge id is read
    // again below as cases[4], so a new case belongs at the end of the array.
    const Json cases[] = {
        Json::parse(R"({"customFieldList": "no list", "customField": "{not json", "operations": "CUSTOMER_EDIT"})"),
        Json::parse(R"({"customFieldList": [1, null, {"id": null}], "customField": 5})"),
        Json::parse(R"({"customField": "[1,2]"})"),
        Json::parse(R"({"customField": "{\"customValueItemList\": {\"id\": 1}}"})"),
        Json::parse(R"({"customFieldList": [{"id": 123456789012345678901234567890, "type": 1}],
                        "customField": "{\"customValueItemList\": [{\"id\": 123456789012345678901234567890, \"value\": \"x\"}]}"})"),
        Json::parse(R"({"customFieldList": [{"id": 1, "type": "x", "optionList": 5}]})"),
        Json::array(),
        Json("text"),
    };
    for (const auto& dict : cases) {
        // Declared outside the macro because ASSERT_NO_THROW runs its statement in a scope of its
        // own. The ASSERT also ends the test when reading raises, before the null record would be
        // used.
        std::shared_ptr<SampleRecord> record;
        ASSERT_NO_THROW(record = read(dict)) << dict.dump();
        EXPECT_FALSE(record->hasAuthorization(crmop::kCustomerEdit)) << dict.dump();
        // A field may be dropped or kept, but one that is kept must have an id, because values and
        // rows are found by it.
        for (const auto& field : record->customFields())
            EXPECT_FALSE(field->fieldId().empty()) << dict.dump();
        ASSERT_NO_THROW(record->toSearchParam()) << dict.dump();
    }
    // An id past what a double holds exactly is no id: its field and value
    // are left out.
    auto huge = read(cases[4]);
    EXPECT_TRUE(huge->customFields().empty());
    // With no value left the result is an empty object, not an object around an empty list.
    EXPECT_EQ(huge->toSearchParam(), Json::object());
}

TEST(CrmBaseModelTest, CustomFieldsBecomeRowsOfTheRecordsForm)
{
    auto record = read(recordJson(Json::array()));
    // The three types belong to the form styles 0, 1 and 2, in that order. A maxLength of 0 means
    // that the row carries no limit key at all.
    struct Case {
        const char* id;
        const char* types[3];
        std::int64_t maxLength;
    } cases[] = {
        { "1", { "longtext", "label2edit", "label" }, 5000 },
        { "4", { "number", "label2edit", "label" }, 16 },
        { "7", { "datetime", "datetime", "datelabel" }, 0 },
        { "10", { "option", "option", "label" }, 0 },
        { "11", { "mutipleOption", "mutipleOption", "label" }, 0 },
        { "99", { "longtext", "label2edit", "label" }, 0 },
    };
    ASSERT_EQ(record->customFields().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& field = *record->customFields()[i];
        const auto& c = cases[i];
        EXPECT_EQ(field.fieldId(), c.id);
        EXPECT_EQ(field.maxLength(), c.maxLength) << c.id;
        for (int style = 0; style < 3; ++style) {
            auto dict = GNValue::dictionary(field.gnFormField(style));
            EXPECT_EQ(dict[kType].asText(), c.types[style]) << c.id << " style " << style;
            // The real type is the same in each style. A number field shows as label2edit in style
            // 1, yet its row still says number, so the kind of input is not lost.
            EXPECT_EQ(dict[kRealType].asText(), c.types[0]) << c.id;
            EXPECT_TRUE(dict[kTitleUp].asBool());
            EXPECT_EQ(dict.contains(kMaxLength), c.maxLength > 0) << c.id;
            const bool choice = field.type() == 10 || field.type() == 11;
            // Options travel only with rows in which a choice can be made; style 2 is for reading
            // and gets none, even for the two choice types.
            EXPECT_EQ(dict.contains(kOptions), choice && style != 2) << c.id << " style " << style;
        }
    }
    // Option ids are texts whatever the server sent.
    auto options = GNValue::dictionary(record->customFields()[3]->gnFormField(1))[kOptions];
    // The definitions give the first option id as the number 5 and the second as the text "6".
    // Both must come out as texts, since stored choices are texts and have to compare equal to
    // them.
    EXPECT_EQ(options, GNValue::list({ GNValue::text("5"), GNValue::text("6") }));

    // Eight rows stand already and three fields go in at index 5, which makes 11. The new rows
    // take 5 to 7 in the order of the fields, and the old row5 moves to index 8.
    GNValue::List rows;
    for (int i = 0; i < 8; ++i)
        rows.push_back(GNValue::text("row" + std::to_string(i)));
    SampleRecord three;
    three.setCustomFields({ record->customFields()[0], record->customFields()[1], record->customFields()[2] });
    three.insertCustomFieldsWithStyle(0, rows, 5);
    ASSERT_EQ(rows.size(), 11u);
    EXPECT_EQ(rows[5][kKey].asText(), "1");
    EXPECT_EQ(rows[6][kKey].asText(), "4");
    EXPECT_EQ(rows[7][kKey].asText(), "7");
    // Only the first inserted row carries a header key, here with an empty text. The rows after it
    // must lack the key altogether, so the fields form one section and not three.
    EXPECT_EQ(rows[5][kHeader], GNValue::text(""));
    EXPECT_FALSE(rows[6].contains(kHeader));
    EXPECT_FALSE(rows[7].contains(kHeader));
    EXPECT_EQ(rows[8].asText(), "row5");
}

TEST(CrmBaseModelTest, ReadOnlyOptionFieldsShowTheirNames)
{
    // The expected date text depends on the zone. 1457313900000 ms is 01:25 UTC on 7 March 2016,
    // and Shanghai is eight hours ahead, which gives 09:25.
    platform::TimeZone::setDefault("Asia/Shanghai");
    auto record = read(recordJson(Json::parse(R"([
        {"id": 10, "value": "6"}, {"id": 11, "value": "5,7"}, {"id": 7, "value": "1457313900000"}])")));
    GNValue::List rows;
    record->insertCustomFieldsWithStyle(2, rows, 0);
    // Rows: 1, 4, 7, 10, 11, 99.
    std::vector<std::string> described;
    for (const auto& row : rows) {
        auto field = GNFormField::create(record, {}, row.asDictionary());
        described.push_back(field->fieldDescription());
    }
    // Stored option ids turn into option names: "6" shows B, and the list 5, 7 shows 红 and 蓝
    // joined by 、. The fields 1, 4 and 99 have no value and show an empty text.
    EXPECT_EQ(described, (std::vector<std::string> { "", "", "2016-3-7 09:25", "B", "红、蓝", "" }));
    // An option id no option carries shows nothing.
    record->setValueForKey("10", GNValue::text("8"));
    // rows[3] was made while the value was still "6". The empty result shows that the field takes
    // its value from the record and not from the older row.
    EXPECT_EQ(GNFormField::create(record, {}, rows[3].asDictionary())->fieldDescription(), "");
    // No ASSERT stands between setting the zone and this line, so a failed check still gets here.
    // An ASSERT would return early and leave the zone to later tests.
    platform::TimeZone::resetDefault();
}

TEST(CrmBaseModelTest, ChecksValuesBeforeASave)
{
    auto record = read(recordJson(Json::array()));
    int messages = 0;
    std::string shownText;
    // The hook takes the place of the message on screen and refers to locals of this test. Four of
    // the cases are invalid but only two messages are expected, the last of them asking for a
    // number, so a refusal need not come with a message.
    CrmCustomField::messageHook() = [&](const std::string& text, double seconds) {
        ++messages;
        shownText = text;
        EXPECT_EQ(seconds, 2);
    };
    struct Case {
        const char* id;
        GNValue value;
        bool valid;
    } cases[] = {
        { "4", GNValue::text("12.5"), true },
        { "4", GNValue::text(""), true },
        { "4", GNValue::text("12a"), false },
        { "4", GNValue::text("1-2.3."), false },
        { "11", GNValue::text("5"), false },
        { "11", GNValue::list({ GNValue::text("5") }), true },
        { "7", GNValue::text("2016"), false },
        { "7", GNValue::date(0), true },
        { "1", GNValue::integer(3), true },
    };
    for (const auto& c : cases) {
        // Each case starts from its own copy; otherwise a bad value set by one case would make the
        // next one fail too.
        auto copy = std::static_pointer_cast<SampleRecord>(record->copyWithZone());
        copy->setValueForKey(c.id, c.value);
        EXPECT_EQ(copy->validateCustomFieldValue(), c.valid) << c.id << " " << c.value.textForm();
    }
    EXPECT_EQ(messages, 2);
    EXPECT_EQ(shownText, "请输入数字");
    // Has to be cleared before messages and shownText go out of scope, or a later check would call
    // into locals that no longer exist.
    CrmCustomField::messageHook() = nullptr;
}

TEST(CrmBaseModelTest, CustomValuesGoBackToTheServerAsTheyCame)
{
    // The values come in an order that is not that of the definitions and go back in the order of
    // the definitions. On the way ids become texts, 3.5 becomes "3.5", and the date text becomes a
    // number of milliseconds again.
    const Json values = Json::parse(R"([
        {"id": 99, "value": "自定义"},
        {"id": 11, "value": "5,7"},
        {"id": 7, "value": "1457312700000"},
        {"id": 10, "value": "6"},
        {"id": 4, "value": 3.5},
        {"id": 1, "value": "备注文字"}
    ])");
    auto record = read(recordJson(values));
    const Json expected = Json::parse(R"({"customValueList": {"customValueItemList": [
        {"id": "1", "value": "备注文字"},
        {"id": "4", "value": "3.5"},
        {"id": "7", "value": 1457312700000},
        {"id": "10", "value": "6"},
        {"id": "11", "value": "5,7"},
        {"id": "99", "value": "自定义"}
    ]}})");
    EXPECT_EQ(record->toSearchParam(), expected);

    // Through the form rows and back: every value unchanged.
    auto copy = std::static_pointer_cast<SampleRecord>(record->copyWithZone());
    // Each field is given the value it just returned. Any loss in turning a stored value into its
    // form and back would show in the comparison after the loop, for instance a list that does not
    // become "5,7" again.
    GNValue::List rows;
    copy->insertCustomFieldsWithStyle(1, rows, 0);
    for (const auto& row : rows) {
        auto field = GNFormField::create(copy, {}, row.asDictionary());
        field->setValue(field->value());
    }
    EXPECT_EQ(copy->toSearchParam(), expected);

    // Typed numbers keep their digits; a cleared value is kept.
    auto typed = std::static_pointer_cast<SampleRecord>(record->copyWithZone());
    GNValue::List newRows;
    typed->insertCustomFieldsWithStyle(0, newRows, 0);
    auto number = GNFormField::create(typed, {}, newRows[1].asDictionary());
    // Row 1 and list item 1 both belong to field 4. The texts must come back digit for digit; the
    // first one has 16 digits, which is just the field's maximum length.
    for (const char* text : { "1234567890123456", "0.1", "19.99" }) {
        number->setValue(GNValue::text(text));
        EXPECT_EQ(jsonStringAtPath(typed->toSearchParam(), "customValueList/customValueItemList/1/value"), text);
    }
    // Setting no value leaves the stored text alone, so the last typed 19.99 is still what gets
    // sent.
    number->setValue(GNValue());
    EXPECT_EQ(jsonStringAtPath(typed->toSearchParam(), "customValueList/customValueItemList/1/value"), "19.99");

    // No values: no list at all.
    EXPECT_EQ(read(recordJson(Json::array()))->toSearchParam(), Json::object());
}

TEST(CrmBaseModelTest, CopiesHaveTheirOwnListsAndTakeOverReloadedRecords)
{
    auto record = read(recordJson(Json::parse(R"([{"id": 1, "value": "a"}])")));
    auto copy = std::static_pointer_cast<SampleRecord>(record->copyWithZone());
    copy->setValueForKey("1", GNValue::text("b"));
    EXPECT_EQ(record->valueForKey("1"), GNValue::text("a"));
    // Values are separate, but the field definitions are shared: this compares pointers, and both
    // records hold the same object. A change to a definition would therefore show in both.
    EXPECT_EQ(copy->customFields().front(), record->customFields().front());

    SampleRecord held;
    // copy() fills an existing record in place, values and operations included, so whoever holds
    // that record sees the reloaded data without swapping the object.
    held.copy(*copy);
    EXPECT_EQ(held.valueForKey("1"), GNValue::text("b"));
    EXPECT_TRUE(held.hasAuthorization(crmop::kCustomerEdit));
    // No value through key-value access keeps the stored one.
    held.setValueForKey("1", GNValue());
    EXPECT_EQ(held.valueForKey("1"), GNValue::text("b"));

    // Takes the definitions only. The new record has the same fields but no values, and its
    // operations are unset, so it grants nothing.
    auto empty = CrmBaseModel::initWithCustomFields<SampleRecord>(record->customFields());
    EXPECT_EQ(empty->customFields().size(), record->customFields().size());
    EXPECT_FALSE(empty->operations().has_value());
    EXPECT_TRUE(empty->customFieldValues().empty());
}

} // namespace
