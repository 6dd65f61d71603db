/*
 * Checks how reply data become typed models and how single values are read from or written to a
 * dictionary. The model tests build small subclasses from JSON and turn them back, which shows
 * what the base classes skip, refuse or pass on. The status test maps status texts to kinds, and
 * the dictionary tests pin down when a getter uses its default, which differs between an absent
 * key and a null value.
 */
#include "SDK/NetClient/QRBModel.h"
#include "SDK/NetClient/QRBStatusCode.h"
#include "SDK/NetClient/QZModel.h"
#include "SDK/categories/DictionaryAdditions.h"
#include "SDK/NetClient/JsonAccess.h"
#include "platform/foundation/TimeZone.h"

#include <gtest/gtest.h>
#include "app/AppTest.h"

namespace {

// A model with one field beyond the id. It overrides both directions, so a list of tasks can be
// read from dictionaries and written back.
class Task : public QRBModel {
public:
    void setSerializedDictionary(const Json& dict) override
    {
        // The base reads the id from the dictionary; without this call objectId() would have
        // nothing to give and isValid would refuse the task.
        QRBModel::setSerializedDictionary(dict);
        title = jsonStringAtPath(dict, "title");
    }
    Json serializedDictionary() const override { return { { "id", objectId() }, { "title", title } }; }
    std::string title;
};

// Overrides nothing, so it has an id but no dictionary of its own; it also serves as the wrong
// class where a Task is asked for.
class Other : public QRBModel { };

class Note : public QZModel {
public:
    explicit Note(const Json& dict) : QZModel(dict), text(jsonStringAtPath(dict, "text")) { }
    std::string text;
};

} // namespace

TEST(QRBStatusCode, StatusTextsMapToKinds)
{
    // An unlisted status becomes kind 4. With no status at all the data decide: absent data give
    // 2, present data give 4. Kinds 0, 2 and 4 do not count as server failures, the others here
    // do. 61000, 61001 and 61999 share the kind 60021.
    struct Case {
        std::optional<std::string_view> status;
        Json data;
        StatusKind kind;
        bool failure;
    };
    const Case cases[] = {
        { "0", jsonAbsent(), 0, false },
        { "40012", jsonAbsent(), 5, true },
        { "40001", jsonAbsent(), 6, true },
        { "40002", jsonAbsent(), 6, true },
        { "60000", jsonAbsent(), 6, true },
        { "30621", jsonAbsent(), 7, true },
        { "LOW_VERSION_STATUS_CODE", jsonAbsent(), 7, true },
        { "60005", jsonAbsent(), 60005, true },
        { "60015", jsonAbsent(), 60015, true },
        { "60019", jsonAbsent(), 60019, true },
        { "60001", jsonAbsent(), 60020, true },
        { "61000", jsonAbsent(), 60021, true },
        { "61001", jsonAbsent(), 60021, true },
        { "61999", jsonAbsent(), 60021, true },
        { "60004", jsonAbsent(), 60022, true },
        { "99999", jsonAbsent(), 4, false },
        { " 0", jsonAbsent(), 4, false },  // compared exactly
        { std::nullopt, jsonAbsent(), 2, false },
        { std::nullopt, Json::object(), 4, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status ? std::string(*c.status) : "no status");
        EXPECT_EQ(statusKindFor(c.status, c.data), c.kind);
        EXPECT_EQ(isServerFailureKind(c.kind), c.failure);
    }
}

TEST(QRBModel, BuildsFromDictionariesAndSkipsEverythingElse)
{
    Json item = { { "id", 42 }, { "title", "写周报" } };
    auto task = QRBModel::objectWithDictionary<Task>(item);
    ASSERT_TRUE(task);
    EXPECT_EQ(task->objectId(), "42");
    EXPECT_EQ(task->title, "写周报");
    EXPECT_EQ(task->debugRequestData(), item);
    EXPECT_EQ(QRBModel::objectWithDictionary<Task>(Json::object()), nullptr);
    EXPECT_EQ(QRBModel::objectWithDictionary<Task>(Json::array()), nullptr);

    // Of the four elements the 7 is no dictionary and the empty object builds no model, so two
    // tasks remain, in their order.
    auto tasks = QRBModel::objectsWithArrayOfDictionaries<Task>(Json { item, 7, Json::object(), { { "id", "b" } } });
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks[1]->objectId(), "b");
    EXPECT_TRUE(QRBModel::fromDicts<Task>(Json::array()).empty());
    EXPECT_TRUE(QRBModel::fromDicts<Task>(item).empty());
    EXPECT_EQ(QRBModel::fromDict<Task>(item)->title, "写周报");

    EXPECT_EQ(QRBModel::toDicts<Task>(tasks), (Json { { { "id", "42" }, { "title", "写周报" } }, { { "id", "b" }, { "title", "" } } }));
    // Writing is all or nothing: one model of another class empties the whole result, although the
    // first is a proper Task.
    std::vector<std::shared_ptr<QRBModel>> mixed = { tasks[0], std::make_shared<Other>() };
    EXPECT_EQ(QRBModel::toDicts<Task>(mixed), Json::array());
    // The base gives no dictionary of its own.
    std::vector<std::shared_ptr<Other>> others = { std::make_shared<Other>() };
    EXPECT_EQ(QRBModel::toDicts<Other>(others), Json::array());
}

TEST(QRBModel, ValidityNeedsTheClassAndAnId)
{
    auto withId = QRBModel::objectWithDictionary<Task>({ { "id", "1" } });
    auto withoutId = std::make_shared<Task>();
    // Has an id, so only its class can make it invalid as a Task.
    std::shared_ptr<QRBModel> other = QRBModel::objectWithDictionary<Other>({ { "id", "1" } });
    EXPECT_TRUE(QRBModel::isValid<Task>(withId));
    EXPECT_FALSE(QRBModel::isValid<Task>(withoutId));
    EXPECT_FALSE(QRBModel::isValid<Task>(other));
    EXPECT_FALSE(QRBModel::isValid<Task>(std::shared_ptr<Task>()));
    // An empty list holds no invalid model and passes; below, a single model without an id fails
    // the list.
    EXPECT_TRUE(QRBModel::areValid<Task>(std::vector<std::shared_ptr<Task>> {}));
    EXPECT_FALSE(QRBModel::areValid<Task>(std::vector { withId, withoutId }));
}

TEST(QZModel, OneModelPerElementAndAnEmptyListForNonArrays)
{
    // Unlike QRBModel, nothing is skipped: the bare 3 reaches the Note constructor, whose path
    // reader finds no text in it and leaves "".
    auto notes = QZModel::objectsWithArrayOfDictionaries<Note>(Json { { { "text", "a" } }, 3 });
    ASSERT_EQ(notes.size(), 2u);  // every element is handed over as it is
    EXPECT_EQ(notes[0]->text, "a");
    EXPECT_EQ(notes[1]->text, "");
    EXPECT_TRUE(QZModel::objectsWithArrayOfDictionaries<Note>(Json::object()).empty());
    EXPECT_TRUE(QZModel::objectsWithArrayOfDictionaries<Note>(Json::array()).empty());
}

using DictionaryAdditions = apptest::FreshNumberConversions;

TEST_F(DictionaryAdditions, TypedGettersAndTheirDefaults)
{
    const Json d = { { "null", nullptr }, { "text42", "42" }, { "num3", 3 }, { "real", 12.9 }, { "big", 1e12 },
        { "yes", "Yes" }, { "list", Json::array() }, { "t", true }, { "commas", "1,234" } };
    struct Case {
        const char* key;
        const char* string;   // default "D"
        std::int32_t integer; // default 7
        std::int64_t longLong;  // default 7
        bool boolean;         // default true
    };
    // The number and boolean getters give 0 and false for an absent key and keep their default for
    // a null or a list; the string getter uses its default for both absent and null, and writes
    // the list as "[]". 1e12 exceeds 32 bits, so the int getter stops at 2147483647 while the long
    // getter returns it whole. "Yes" is true as a boolean but 0 as a number.
    const Case cases[] = {
        { "absent", "D", 0, 0, false },
        { "null", "D", 7, 7, true },
        { "text42", "42", 42, 42, true },
        { "num3", "3", 3, 3, true },
        { "real", "12.9", 12, 12, true },
        { "big", "1000000000000", 2147483647, 1000000000000, true },
        { "yes", "Yes", 0, 0, true },
        { "list", "[]", 7, 7, true },
        { "t", "1", 1, 1, true },
        { "commas", "1,234", 1, 1, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(getStringValueForKey(d, c.key, "D"), c.string);
        EXPECT_EQ(getIntValueForKey(d, c.key, 7), c.integer);
        EXPECT_EQ(getLongLongValueValueForKey(d, c.key, 7), c.longLong);
        EXPECT_EQ(getBoolValueForKey(d, c.key, true), c.boolean);
    }
    // Here too an absent key ignores the default, and only a null is replaced by it.
    EXPECT_TRUE(isAbsent(getObjForKey(d, "absent", Json("D"))));
    EXPECT_EQ(getObjForKey(d, "null", Json("D")), "D");
    EXPECT_EQ(getObjForKey(d, "num3", Json("D")), 3);
    // Any number passes for the integer type, so the real 12.9 comes back uncut; a text of digits
    // does not pass.
    EXPECT_EQ(objectForKeyOfType(d, "real", Json::value_t::number_integer), 12.9);
    EXPECT_TRUE(isAbsent(objectForKeyOfType(d, "text42", Json::value_t::number_integer)));
    EXPECT_EQ(dictionaryWithArray(Json { "a", 2 }), (Json { { "a", "1" }, { "2", "1" } }));
    EXPECT_EQ(getIntValueForKey(Json("not a dictionary"), "k", 7), 0);
}

TEST_F(DictionaryAdditions, DateGettersReadTheStandardDateText)
{
    ASSERT_TRUE(platform::TimeZone::setDefault("Asia/Shanghai"));
    const Json d = { { "at", "2026-03-02 09:00:00" }, { "null", nullptr }, { "bad", "2026-03-02" }, { "num", 5 } };
    // 09:00 in Shanghai is 01:00 UTC, so the result depends on the zone set above.
    EXPECT_EQ(getDateForKey(d, "at"), 1772413200.0);
    EXPECT_EQ(getTimeValueForKey(d, "at", 99), 1772413200);
    for (const char* key : { "null", "bad", "num", "absent" }) {
        EXPECT_EQ(getDateForKey(d, key), std::nullopt) << key;
        EXPECT_EQ(getTimeValueForKey(d, key, 99), 0) << key;  // the default plays no part
    }
    // The checks in the loop are EXPECTs, so a mismatch there still reaches this line and the zone
    // does not leak into later tests.
    platform::TimeZone::resetDefault();
}

TEST_F(DictionaryAdditions, SafeSettersRefuseAbsentAndNullValues)
{
    Json d = { { "keep", "old" }, { "n", "1" } };
    setSafeObject(d, "keep", nullptr);
    setSafeObject(d, "keep", jsonAbsent());
    setSafeInteger(d, "n", 0, 0);  // equal to the default: nothing changes
    EXPECT_EQ(d, (Json { { "keep", "old" }, { "n", "1" } }));
    setSafeObject(d, "keep", "new");
    // The number is stored as the text "-3", not as a JSON number.
    setSafeInteger(d, "n", -3, 0);
    EXPECT_EQ(d, (Json { { "keep", "new" }, { "n", "-3" } }));
    Json notADictionary = Json::array();
    setSafeObject(notADictionary, "k", 1);
    EXPECT_EQ(notADictionary, Json::array());
}
