#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "approvals/ReviewFieldType.h"
#include "platform/foundation/Json.h"

// How an approval form's field dictionary is read: the settings every field
// shares, which cell a field becomes, which fields a read-only form shows, and
// the keystroke checks of the number and amount fields. Plain functions, any
// thread.

constexpr const char* kReviewOptionalSuffix = "(选填)";
constexpr const char* kReviewRequiredFormat = "\"%@\"是必填项";
constexpr const char* kReviewDecimalFormatMessage = "金额格式有误，如1.68";
constexpr const char* kReviewAmountTooLargeFormat = "金额不得超出%@!";
constexpr const char* kReviewAmountMaximumText = "10000000000";
constexpr double kReviewAmountMaximum = 10000000000.0;
constexpr double kReviewCellHeight = 80;
// The built-in amount field of an expense item: a number field held to the
// amount field's maximum.
constexpr const char* kReviewReimMoneyId = "REIMITEMID";

// --- The two readings of a setting ---
// True for true, a non-zero number, and a text that starts, after blanks,
// with Y, y, T, t or a digit 1 to 9; false otherwise (also when absent).
bool reviewBoolValue(const Json& value);
// A number's integer part, or the leading integer of a text (blanks, an
// optional sign, digits); 0 otherwise. Saturates instead of overflowing.
std::int64_t reviewIntegerValue(const Json& value);

// --- The shared settings of a field ---
// "properties" when it is an object, else an empty object.
Json reviewProperties(const Json& field);
// "displayName" of the properties, else "name".
std::string reviewTitle(const Json& field);
bool reviewIsRequired(const Json& field);
bool reviewIsInFormula(const Json& field);
// The placeholder, with "(选填)" after it when the field is optional.
std::string reviewPlaceholder(const Json& field);
// "value" read as text; "<null>" is empty.
std::string reviewValueText(const Json& field);
// The message of a required field left empty: "\"title\"是必填项".
std::string reviewRequiredMessage(std::string_view title);

// --- Which cell a field becomes ---
// The type name that picks the cell: "reasonHidden" for a withheld value of a
// read-only form, "text" for an amount that is no plain number, "textarea"
// for a read-only "text", else the field's own type.
std::string cellTypeValueFromDict(const Json& field, bool editable);
// True when the field carries a value (the name is the product's).
bool isEmptyValueCell(const Json& field);
// True when the server withholds the value for privacy.
bool isReasonHiddenCell(const Json& field);

// --- Keystroke checks ---
enum class DecimalCheck { Valid, Invalid, TooManyDecimals };
// The number field's check of the text as it would become; `decimalsLimited`
// of 0 or less allows any number of decimals. TooManyDecimals is shown with
// kReviewDecimalFormatMessage; the other refusals are silent.
DecimalCheck isValidDecimalNumber(std::string_view text, std::int64_t decimalsLimited);

enum class AmountCheck { Allowed, Refused, TooLarge };
// The amount field's check of a keystroke: `inserted` the typed characters,
// `resulting` the whole text after it.
AmountCheck checkAmountChange(std::string_view resulting, std::string_view inserted);
// True when the decimal text is above kReviewAmountMaximum (digit by digit,
// no float).
bool isAmountBeyondMaximum(std::string_view text);
// "金额不得超出壹佰亿元整!".
std::string reviewAmountTooLargeMessage();

// --- Texts inside JSON texts ---
// Backslashes doubled, then every double quote preceded by a backslash.
std::string escapedJSON(std::string_view text);
// The reverse of escapedJSON.
std::string unescapedJson(std::string_view text);

// --- Links ---
// The address a "url" field opens: the text itself when it is an http or
// https address, "http://" and the text when it has no scheme; nothing for
// any other scheme or a text that is no address, which the field shows as
// plain text.
std::optional<std::string> reviewUrlToOpen(std::string_view text);
