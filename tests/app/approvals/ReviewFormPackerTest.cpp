/*
 * Checks how cell values are turned into the body that a review form is sent with. A packer
 * collects fields one by one through pack and packPeriod; simple values land in properties,
 * subforms in children, and body joins both under the form's id. A value that is absent leaves no
 * key behind.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "approvals/ReviewFormPacker.h"

namespace {

// The field type decides the treatment, not the look of the value. Text such as "[1]" or "0123"
// stays exactly as typed, numbers of dates and selects become text, and the JSON text of ranges
// and attachments is parsed. An empty checkbox array is kept, whereas an empty text is left out.
TEST(ReviewFormPackerTest, PacksEachKindOfValue)
{
    struct Case {
        ReviewFieldType type;
        Json value;
        Json packed;  // absent: left out
    };
    const Case cases[] = {
        { ReviewFieldType::Text, "请假", "请假" },
        { ReviewFieldType::Text, "[1]", "[1]" },
        { ReviewFieldType::Text, R"({"a":1})", R"({"a":1})" },
        { ReviewFieldType::Text, "0123", "0123" },
        { ReviewFieldType::Text, "", jsonAbsent() },
        { ReviewFieldType::Amount, "12.50", "12.50" },
        { ReviewFieldType::Date, std::int64_t(1772442000000), "1772442000000" },
        { ReviewFieldType::Date, jsonAbsent(), jsonAbsent() },
        { ReviewFieldType::Select, 2, "2" },
        { ReviewFieldType::Select, jsonAbsent(), jsonAbsent() },
        { ReviewFieldType::Radio, jsonAbsent(), jsonAbsent() },
        { ReviewFieldType::Checkbox, Json::array({ 0, 2 }), Json::array({ 0, 2 }) },
        { ReviewFieldType::Checkbox, Json::array(), Json::array() },
        { ReviewFieldType::ContactSelect, Json::array({ "1001" }), Json::array({ "1001" }) },
        { ReviewFieldType::TimeRange, R"({"start":1000.000000,"end":2000.000000})",
            Json { { "start", 1000.0 }, { "end", 2000.0 } } },
        { ReviewFieldType::TimeRange, jsonAbsent(), jsonAbsent() },
        { ReviewFieldType::Attachment, R"([{"id":"f1"}])", Json::array({ { { "id", "f1" } } }) },
        { ReviewFieldType::Attachment, "", jsonAbsent() },
        { ReviewFieldType::Img, Json::array({ { { "url", "u" } } }), Json::array({ { { "url", "u" } } }) },
    };
    for (const auto& c : cases) {
        // A fresh packer for each case keeps a key "f" packed earlier from hiding a value that was
        // left out.
        ReviewFormPacker packer;
        packer.pack("f", c.type, c.value);
        if (isAbsent(c.packed))
            EXPECT_FALSE(packer.properties().contains("f")) << enumToString(c.type) << " " << c.value.dump();
        else
            EXPECT_EQ(packer.properties().value("f", Json()), c.packed) << enumToString(c.type);
        EXPECT_EQ(packer.children(), Json::array());
    }
}

// With the switch on, a text field holding "[1]" is sent as an array, but "12" remains text
// although it is valid JSON too.
TEST(ReviewFormPackerTest, ParsesAnyTextOnlyWhenSwitchedTo)
{
    ReviewFormPacker older({ .parseJsonTextOfAnyField = true });
    older.pack("a", ReviewFieldType::Text, "[1]");
    older.pack("b", ReviewFieldType::Text, "12");
    EXPECT_EQ(older.properties()["a"], Json::array({ 1 }));
    EXPECT_EQ(older.properties()["b"], "12");
}

// The count given to packPeriod is in halves, so 3 becomes the sum "1.5"; the last argument
// chooses "hour" over "day". An empty items text becomes an empty array.
TEST(ReviewFormPackerTest, PacksPeriodsAndSubforms)
{
    ReviewFormPacker packer;
    packer.packPeriod("p", R"([{"start":1,"end":2}])", 3, false);
    packer.packPeriod("h", "", 0, true);
    packer.pack("s", ReviewFieldType::Subform,
        R"([{"id":"r1"},{"id":"r2","children":[{"x":1}]},{"id":"r3","children":[]}])");
    // Text that can't be parsed still leaves an entry for the subform, just without records.
    packer.pack("t", ReviewFieldType::Subform, "not json");

    EXPECT_EQ(packer.properties()["p"],
        (Json { { "sum", "1.5" }, { "accuracy", "day" }, { "items", Json::array({ { { "start", 1 }, { "end", 2 } } }) } }));
    EXPECT_EQ(packer.properties()["h"], (Json { { "sum", "0.0" }, { "accuracy", "hour" }, { "items", Json::array() } }));
    EXPECT_FALSE(packer.properties().contains("s"));
    Json body = packer.body("vacate");
    EXPECT_EQ(body["id"], "vacate");
    ASSERT_EQ(body["children"].size(), 2u);
    EXPECT_EQ(body["children"][0]["id"], "s");
    EXPECT_EQ(body["children"][0]["properties"], Json::object());
    const Json& records = body["children"][0]["children"];
    // Records that came without children are given an empty array, so the key is present in all
    // three.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0]["children"], Json::array());
    EXPECT_EQ(records[1]["children"], Json::array({ { { "x", 1 } } }));
    EXPECT_EQ(records[2]["children"], Json::array());
    EXPECT_EQ(body["children"][1]["children"], Json::array());
}

TEST(ReviewFormPackerTest, AnEmptyFormIsAnIdWithEmptyParts)
{
    EXPECT_EQ(ReviewFormPacker().body("f1"),
        (Json { { "id", "f1" }, { "properties", Json::object() }, { "children", Json::array() } }));
}

// Empty arrays, empty objects and absent values all become empty text instead of "[]", "{}" or
// "null", so a caller can test for emptiness alone.
TEST(ReviewFormPackerTest, ConvertsValuesToText)
{
    EXPECT_EQ(ReviewFormPacker::convertObj2String(Json::array({ 1 })), "[1]");
    EXPECT_EQ(ReviewFormPacker::convertObj2String(Json::array()), "");
    EXPECT_EQ(ReviewFormPacker::convertObj2String(Json::object()), "");
    EXPECT_EQ(ReviewFormPacker::convertObj2String(jsonAbsent()), "");
    EXPECT_EQ(ReviewFormPacker::convertObj2String("x"), "x");
    EXPECT_EQ(ReviewFormPacker::convertObj2String(42), "42");
}

} // namespace
