/*
 * Checks the plain functions that decide how a form field is read and which input it accepts. They
 * take JSON fields or texts and return their answer directly, so no screen or fixture is needed.
 * Together they cover the path of a field: its type name and cell, its title and flags, whether it
 * carries a value, and the checks made on typed numbers, amounts and links. The tests are mostly
 * tables whose failure messages print the offending input.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "approvals/ReviewFieldRules.h"
#include "approvals/ReviewFieldType.h"

namespace {

// Codes from 0 up to the count survive the trip to a name and back. Unknown does not: its name is
// "text", so a field of unknown type can't be recognised again from the name it was given.
TEST(ReviewFieldTypeTest, NamesAndCodesAgree)
{
    ASSERT_EQ(typeStringArray().size(), 26u);
    for (int code = 0; code < kReviewFieldTypeCount; ++code)
        EXPECT_EQ(static_cast<int>(stringToEnum(enumToString(code))), code);
    EXPECT_EQ(stringToEnum(""), ReviewFieldType::Unknown);
    EXPECT_EQ(stringToEnum("signature"), ReviewFieldType::Unknown);
    EXPECT_EQ(stringToEnum("subform"), ReviewFieldType::Subform);
    EXPECT_EQ(enumToString(ReviewFieldType::Unknown), "text");
    EXPECT_EQ(enumToString(-1), "subform");
}

// The mode matters as much as the type. An amount stays an amount when its value is empty or a
// plain number, while "-5" and "十元" turn it into text. A type nobody knows, such as "mystery", is
// passed through unchanged.
TEST(ReviewFieldRulesTest, ChoosesTheCellByTypeValueAndMode)
{
    struct Case {
        Json field;
        bool editable;
        std::string type;
    };
    // Empty value plus reasonHidden: this gives the special cell only when the field is read-only.
    // In edit mode it stays a number, so that it can be filled in.
    const Json withheld { { "type", "number" }, { "value", "" }, { "properties", { { "reasonHidden", "1" } } } };
    const Case cases[] = {
        { { { "type", "text" }, { "name", "事由" } }, true, "text" },
        { { { "type", "text" }, { "name", "事由" } }, false, "textarea" },
        { { { "type", "amount" }, { "value", "-5" } }, true, "text" },
        { { { "type", "amount" }, { "value", "12.50" } }, true, "amount" },
        { { { "type", "amount" }, { "value", "12.50" } }, false, "amount" },
        { { { "type", "amount" }, { "value", "十元" } }, false, "text" },
        { { { "type", "amount" }, { "value", "十元" } }, true, "text" },
        { { { "type", "amount" }, { "value", "" } }, true, "amount" },
        { withheld, false, "reasonHidden" },
        { withheld, true, "number" },
        { { { "type", "mystery" } }, true, "mystery" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(cellTypeValueFromDict(c.field, c.editable), c.type) << c.field.dump() << " editable " << c.editable;
}

// Texts are read from the front, past leading spaces, and the two readings are independent: "yes"
// is true but 0, and "-3x" is -3 but false. Fractions are cut off (2.7 gives 2), a number too
// large stops at INT64_MAX, and null or an array counts as false and 0.
TEST(ReviewFieldRulesTest, ReadsBooleansAndIntegersAsTheFormDoes)
{
    struct Case {
        Json value;
        bool boolean;
        std::int64_t integer;
    };
    const Case cases[] = {
        { true, true, 1 },
        { false, false, 0 },
        { 0, false, 0 },
        { 2.7, true, 2 },
        { "  yes", true, 0 },
        { "True", true, 0 },
        { "no", false, 0 },
        { "0", false, 0 },
        { "  7 days", true, 7 },
        { "-3x", false, -3 },
        { "", false, 0 },
        { nullptr, false, 0 },
        { Json::array({ 1 }), false, 0 },
        { "99999999999999999999999", true, INT64_MAX },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reviewBoolValue(c.value), c.boolean) << c.value.dump();
        EXPECT_EQ(reviewIntegerValue(c.value), c.integer) << c.value.dump();
    }
}

// A displayName wins over the name, and a placeholder of its own over the default. The text
// "<null>" as a value reads as empty. Required is accepted as the text "true" as well as a number.
TEST(ReviewFieldRulesTest, TitlePlaceholderAndRequiredMessage)
{
    Json bare { { "type", "text" }, { "name", "事由" } };
    EXPECT_EQ(reviewTitle(bare), "事由");
    EXPECT_EQ(reviewPlaceholder(bare), "(选填)");
    EXPECT_FALSE(reviewIsRequired(bare));

    Json named { { "name", "事由" }, { "value", "<null>" },
        { "properties", { { "displayName", "请假事由" }, { "placeholder", "请输入" }, { "required", "true" },
                            { "inFormula", 1 } } } };
    EXPECT_EQ(reviewTitle(named), "请假事由");
    EXPECT_EQ(reviewPlaceholder(named), "请输入");
    EXPECT_TRUE(reviewIsRequired(named));
    EXPECT_TRUE(reviewIsInFormula(named));
    EXPECT_EQ(reviewValueText(named), "");
    EXPECT_EQ(reviewRequiredMessage("请假事由"), "\"请假事由\"是必填项");
}

// isEmptyValueCell returns true when the field does carry a value, so read it that way round
// before using it in a condition. The texts "[]" and "{}" count as empty, but a real empty array
// counts as a value. A subform is judged by its children, and its value is ignored.
TEST(ReviewFieldRulesTest, TellsWhichFieldsCarryAValue)
{
    struct Case {
        Json field;
        bool carries;
    };
    const Case cases[] = {
        { { { "value", "" } }, false },
        { { { "value", "   " } }, false },
        { { { "value", "[]" } }, false },
        { { { "value", "{}" } }, false },
        { { { "value", "0" } }, true },
        { { { "value", Json::array() } }, true },
        { { { "value", 3 } }, true },
        { Json::object(), false },
        { { { "type", "subform" }, { "value", "x" } }, false },
        { { { "type", "subform" }, { "children", Json::array({ Json::object() }) } }, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(isEmptyValueCell(c.field), c.carries) << c.field.dump();
    EXPECT_TRUE(isReasonHiddenCell({ { "value", "" }, { "properties", { { "reasonHidden", 1 } } } }));
    EXPECT_FALSE(isReasonHiddenCell({ { "value", "x" }, { "properties", { { "reasonHidden", 1 } } } }));
}

// The check runs while the user types, so unfinished numbers such as "-" and "12." have to pass. A
// limit of 0 means no limit on decimals. A malformed text is Invalid even when a limit is set:
// "1.2.3" with limit 2 is not reported as having too many decimals.
TEST(ReviewFieldRulesTest, ChecksNumbersAsTheyAreTyped)
{
    struct Case {
        const char* text;
        std::int64_t limit;
        DecimalCheck result;
    };
    const Case cases[] = {
        { "", 0, DecimalCheck::Valid },
        { "-", 0, DecimalCheck::Valid },
        { "12.", 0, DecimalCheck::Valid },
        { "-12.5", 0, DecimalCheck::Valid },
        { ".", 0, DecimalCheck::Invalid },
        { "-.", 0, DecimalCheck::Invalid },
        { "1-2", 0, DecimalCheck::Invalid },
        { "--1", 0, DecimalCheck::Invalid },
        { "1.2.3", 0, DecimalCheck::Invalid },
        { "12a", 0, DecimalCheck::Invalid },
        { "3.14", 2, DecimalCheck::Valid },
        { "3.141", 2, DecimalCheck::TooManyDecimals },
        { "1.234", 2, DecimalCheck::TooManyDecimals },
        { "1.23456789", 0, DecimalCheck::Valid },
        { "1.2.3", 2, DecimalCheck::Invalid },
    };
    for (const auto& c : cases)
        EXPECT_EQ(isValidDecimalNumber(c.text, c.limit), c.result) << c.text << " limit " << c.limit;
}

// The first text is the whole amount after the keystroke, the second what was typed. The maximum
// of 10000000000 is itself allowed, and one cent more is TooLarge. Size goes by value, not by
// length: "00000000000012" has 14 digits but is only 12. Deleting everything is allowed.
TEST(ReviewFieldRulesTest, ChecksAmountKeystrokesUpToTheMaximum)
{
    struct Case {
        const char* resulting;
        const char* inserted;
        AmountCheck result;
    };
    const Case cases[] = {
        { "1", "1", AmountCheck::Allowed },
        { "12.5", "5", AmountCheck::Allowed },
        { "12.50", "0", AmountCheck::Allowed },
        { "12.505", "5", AmountCheck::Refused },
        { "1.2.", ".", AmountCheck::Refused },
        { ".", ".", AmountCheck::Refused },
        { "12a", "a", AmountCheck::Refused },
        { "-1", "-", AmountCheck::Refused },
        { "10000000000", "0", AmountCheck::Allowed },
        { "10000000000.00", "0", AmountCheck::Allowed },
        { "10000000000.01", "1", AmountCheck::TooLarge },
        { "10000000001", "1", AmountCheck::TooLarge },
        { "99999999999", "9", AmountCheck::TooLarge },
        { "00000000000012", "2", AmountCheck::Allowed },
        { "", "", AmountCheck::Allowed },
    };
    for (const auto& c : cases)
        EXPECT_EQ(checkAmountChange(c.resulting, c.inserted), c.result) << c.resulting;
    EXPECT_EQ(reviewAmountTooLargeMessage(), "金额不得超出壹佰亿元整!");
}

TEST(ReviewFieldRulesTest, EscapesTextsForJsonAndBack)
{
    // The text has a lone backslash, a lone quote and a backslash followed by a quote. The last
    // pair becomes three backslashes and a quote, and it would come back wrong if quotes were
    // escaped before backslashes.
    const std::string text = "a\\b\"c\\\"d";
    EXPECT_EQ(escapedJSON(text), "a\\\\b\\\"c\\\\\\\"d");
    EXPECT_EQ(unescapedJson(escapedJSON(text)), text);
    EXPECT_EQ(unescapedJson(escapedJSON("")), "");
}

TEST(ReviewFieldRulesTest, OpensOnlyWebLinks)
{
    struct Case {
        const char* text;
        std::optional<std::string> opened;
    };
    const Case cases[] = {
        { "https://example.com/a?b=1", "https://example.com/a?b=1" },
        { "HTTP://example.com", "HTTP://example.com" },
        { "example.com/x", "http://example.com/x" },
        { "example.com:8080/x", "http://example.com:8080/x" },
        { "javascript:alert(1)", std::nullopt },
        { "file:///etc/passwd", std::nullopt },
        { "tel:10086", std::nullopt },
        { "http:", std::nullopt },
        { "two words", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(reviewUrlToOpen(c.text), c.opened) << c.text;
}

} // namespace
