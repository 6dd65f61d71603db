/*
 * Checks how the total line of a repeated subform comes about: find the field a formula points at,
 * add that field up over the records, and turn the sum into text. The first test feeds template
 * fields to findFormulaField and orderedByWeight; the second passes hand-built records through
 * total and then totalText. Small builders make the JSON, with weights and values as strings, so
 * number parsing is tested along with the adding. The two tests share no state, and each runs a
 * table of cases in a loop.
 */
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "approvals/ReviewSubformMath.h"

namespace {

// The required flag is the number 1 or 0, not a JSON boolean, and the unit key is left out
// altogether when no unit is given.
Json templateField(const std::string& id, const std::string& weight, Json position, bool required = false,
    const std::string& unit = "")
{
    Json properties = { { "position", std::move(position) }, { "required", required ? 1 : 0 } };
    if (!unit.empty())
        properties["unit"] = unit;
    return { { "id", id }, { "type", "number" }, { "weight", weight }, { "properties", properties } };
}

// A formula without commas is matched against the position numbers run together, so 123 finds
// count at [12, 3]. With commas the pieces themselves must match: 1,23 has the same digits but
// splits them elsewhere, and finds nothing. Spaces and line breaks don't matter.
TEST(ReviewSubformMathTest, FindsTheFormulaFieldByPositionInWeightOrder)
{
    Json fields = Json::array({ templateField("price", "10", Json::array({ 1, 2 }), false, "元"),
        templateField("count", "2", Json::array({ 12, 3 })), templateField("note", "3", Json::array({ 4 })) });
    struct Case {
        const char* formula;
        const char* fieldId;  // "": none
        // Place among the fields sorted by weight, not in the array: price is built first but has
        // index 2.
        std::size_t index;
    };
    const Case cases[] = {
        { "12", "price", 2 },
        { "1,2", "price", 2 },
        { "1, 2", "price", 2 },
        { " 1,\n2 ", "price", 2 },
        { "123", "count", 0 },
        { "12,3", "count", 0 },
        { "4", "note", 1 },
        { "1,23", "", 0 },
        { "5", "", 0 },
        { "", "", 0 },
    };
    for (const auto& c : cases) {
        auto found = subformmath::findFormulaField(fields, c.formula);
        // Nothing was found in such a case, so the loop moves on before the reads through found.
        if (!*c.fieldId) {
            EXPECT_FALSE(found) << c.formula;
            continue;
        }
        // A failed ASSERT leaves the whole test, so later cases don't run; it keeps the next lines
        // from reading a missing result.
        ASSERT_TRUE(found) << c.formula;
        EXPECT_EQ(found->fieldId, c.fieldId) << c.formula;
        EXPECT_EQ(found->index, c.index) << c.formula << ": weights 2, 3, 10";
    }
    EXPECT_EQ(subformmath::findFormulaField(fields, "12")->unit, "元");
    // Weights are compared as numbers: 2, 3, 10. Sorted as text, 10 would come before 2 and price
    // would be first.
    Json ordered = subformmath::orderedByWeight(fields);
    EXPECT_EQ(ordered[0]["id"], "count");
    EXPECT_EQ(ordered[2]["id"], "price");
}

// Builds a record in one of two shapes: fields directly under children, or one level deeper in a
// child of type subform. The first case mixes both in one list, so total must tell them apart for
// each record.
Json record(Json fields, bool nested)
{
    if (nested)
        return { { "id", "r" }, { "children", Json::array({ { { "type", "subform" }, { "children", fields } } }) } };
    return { { "id", "r" }, { "children", fields } };
}

Json valued(const std::string& id, Json value, bool required = false)
{
    return { { "id", id }, { "value", value }, { "properties", { { "required", required ? 1 : 0 } } } };
}

TEST(ReviewSubformMathTest, TotalsTheFormulaFieldOfEveryRecord)
{
    // The leading 0 does not pick the value: in the first case count, with 3, stands at place 0 of
    // the first record, yet the total is 12.5 + 7.5 = 20. The price is found by its id.
    subformmath::Formula optional { 0, "price", "元", false };
    // Needed for the record that lacks price: there is no flag to read in the record, so the
    // formula's own flag must turn the total into ---.
    subformmath::Formula required { 0, "price", "元", true };
    struct Case {
        const char* name;
        Json records;
        subformmath::Formula formula;
        // Compared as exact text, so 0.1 + 0.2 must print 0.3 with no binary rounding tail, and 20
        // must print without decimals.
        const char* text;
    };
    // A value or running sum may reach 9000000000000 and no further. In millionths, the finest
    // step used here, that is 9e18, just below the signed 64-bit maximum of about 9.22e18. A sum
    // that has passed the limit stays too large: 9000000000000 + 1 - 5 would end at 8999999999996,
    // yet gets the message. A required empty value outranks even that, as the last case shows. The
    // unit follows a number or ---, but not the too-large message.
    const Case cases[] = {
        { "two records", Json::array({ record(Json::array({ valued("count", "3"), valued("price", "12.5") }), false),
                             record(Json::array({ valued("price", "7.5"), valued("count", "9") }), true) }),
            optional, "总计:20元" },
        { "a record edited with fewer fields",
            Json::array({ record(Json::array({ valued("price", "0.1") }), true),
                record(Json::array({ valued("count", "1"), valued("price", "0.2") }), false) }),
            optional, "总计:0.3元" },
        { "an optional empty value counts 0",
            Json::array({ record(Json::array({ valued("price", "") }), false),
                record(Json::array({ valued("price", "5") }), false) }),
            optional, "总计:5元" },
        { "a required empty value", Json::array({ record(Json::array({ valued("price", "", true) }), false) }),
            optional, "总计:---元" },
        { "a required field missing from the record", Json::array({ record(Json::array({ valued("count", "1") }), true) }),
            required, "总计:---元" },
        { "text that is no number", Json::array({ record(Json::array({ valued("price", "abc") }), false) }), optional,
            "总计:0元" },
        { "negative and many decimals", Json::array({ record(Json::array({ valued("price", "-1.125") }), false) }),
            optional, "总计:-1.125元" },
        { "no records", Json::array(), optional, "总计:0元" },
        { "the largest whole that adds up", Json::array({ record(Json::array({ valued("price", "9000000000000") }), false) }),
            optional, "总计:9000000000000元" },
        { "one value too large", Json::array({ record(Json::array({ valued("price", "9000000000001") }), false),
                record(Json::array({ valued("price", "1") }), false) }),
            optional, "总计:数值过大，无法合计" },
        { "a negative value too large",
            Json::array({ record(Json::array({ valued("price", "-12345678901234567890") }), false) }), optional,
            "总计:数值过大，无法合计" },
        { "a sum too large", Json::array({ record(Json::array({ valued("price", "5000000000000") }), false),
                record(Json::array({ valued("price", "4000000000000.5") }), false) }),
            optional, "总计:数值过大，无法合计" },
        { "a sum back within reach is still too large to trust",
            Json::array({ record(Json::array({ valued("price", "9000000000000") }), false),
                record(Json::array({ valued("price", "1") }), false),
                record(Json::array({ valued("price", "-5") }), false) }),
            optional, "总计:数值过大，无法合计" },
        // Two values at the edge make a sum beyond 64 bits.
        { "the largest value twice",
            Json::array({ record(Json::array({ valued("price", "9000000000000") }), false),
                record(Json::array({ valued("price", "9000000000000") }), false) }),
            optional, "总计:数值过大，无法合计" },
        { "the largest negative value twice",
            Json::array({ record(Json::array({ valued("price", "-9000000000000") }), false),
                record(Json::array({ valued("price", "-8999999999999.999999") }), false) }),
            optional, "总计:数值过大，无法合计" },
        { "many records that pass the limit only together",
            Json::array({ record(Json::array({ valued("price", "3000000000000") }), false),
                record(Json::array({ valued("price", "3000000000000") }), false),
                record(Json::array({ valued("price", "2999999999999.5") }), false),
                record(Json::array({ valued("price", "0.5") }), false),
                record(Json::array({ valued("price", "0.000001") }), false) }),
            optional, "总计:数值过大，无法合计" },
        { "many records that just reach the limit",
            Json::array({ record(Json::array({ valued("price", "3000000000000") }), false),
                record(Json::array({ valued("price", "3000000000000") }), false),
                record(Json::array({ valued("price", "2999999999999.5") }), false),
                record(Json::array({ valued("price", "0.5") }), false) }),
            optional, "总计:9000000000000元" },
        { "too large, then a required empty value",
            Json::array({ record(Json::array({ valued("price", "99999999999999") }), false),
                record(Json::array({ valued("price", "", true) }), false) }),
            optional, "总计:---元" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(subformmath::totalText(subformmath::total(c.records, c.formula), c.formula.unit), c.text) << c.name;
}

} // namespace
