/*
 * Checks how the stored value of a select or checkbox field turns into option indexes, and how
 * those indexes turn back into titles. Both tests build a field with selectField and compare table
 * rows, covering options and values given as JSON or as text. Indexes count from zero, and those
 * without a matching option are dropped.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "approvals/ReviewOptions.h"

namespace {

// A discarded value means that the field has no "value" key at all, which the readers treat
// differently from a stored value.
Json selectField(const Json& items, const Json& value)
{
    Json field { { "type", "select" }, { "properties", { { "items", items } } } };
    if (!value.is_discarded())
        field["value"] = value;
    return field;
}

TEST(ReviewOptionsTest, SelectChoosesOnlyAnOptionThatExists)
{
    const Json titles = R"(["年假","事假","病假"])";
    const Json marked = Json::array({ { { "value", "年假" } }, { { "value", "事假" }, { "selected", "true" } } });
    const Json none = Json(Json::value_t::discarded);
    struct Case {
        Json field;
        std::optional<int> choice;
    };
    // The mark is a fallback for a missing or empty value: marked gives 1 for both. A stored "5"
    // is out of range and gives no choice, mark or not.
    const Case cases[] = {
        { selectField(titles, "2"), 2 },
        { selectField(titles, 2), std::nullopt },
        { selectField(titles, "7"), std::nullopt },
        { selectField(titles, "-1"), std::nullopt },
        { selectField(titles, none), std::nullopt },
        { selectField(marked, none), 1 },
        { selectField(marked, ""), 1 },
        { selectField(marked, "5"), std::nullopt },
        { selectField(Json::array(), "0"), std::nullopt },
        { selectField("not json", "0"), std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(reviewSelectChoice(c.field), c.choice) << c.field.dump();
    EXPECT_EQ(reviewOptionTitles(reviewOptionItems(selectField(titles, none)))[2], "病假");
    EXPECT_EQ(reviewOptionTitles(marked)[1], "事假");
}

TEST(ReviewOptionsTest, CheckboxReadsItsStoredChoice)
{
    const Json items = Json::array({ { { "value", "甲" } }, { { "value", "乙" }, { "selected", 1 } },
        { { "value", "丙" }, { "selected", "1" } } });
    const Json none = Json(Json::value_t::discarded);
    struct Case {
        Json value;
        std::set<int> choice;
        const char* text;
    };
    // Here an empty string is a stored choice of nothing, so the marks on 1 and 2 apply just when
    // the value is missing.
    const Case cases[] = {
        { none, { 1, 2 }, "乙、丙" },
        { "1", { 1 }, "乙" },
        { "[0,2]", { 0, 2 }, "甲、丙" },
        { Json::array({ 0, "2" }), { 0, 2 }, "甲、丙" },
        { "", {}, "" },
        { "{}", {}, "" },
        { "[0,9]", { 0 }, "甲" },
        { 2, { 2 }, "丙" },
    };
    for (const auto& c : cases) {
        Json field = selectField(items, c.value);
        auto choice = reviewCheckboxChoice(field);
        EXPECT_EQ(choice, c.choice) << c.value.dump();
        EXPECT_EQ(reviewChoiceText(reviewOptionTitles(items), choice), c.text);
    }
}

} // namespace
