#pragma once
#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Json.h"

// The sub-form field's formula total: which template field it adds up, the
// value of that field in each record, and the summary text. Plain functions.
namespace subformmath {

constexpr const char* kTotalFormat = "总计:%@%@";
constexpr const char* kNoTotal = "---";

// The fields ordered by "weight" read as an integer (10 after 2), equal
// weights kept in their order.
Json orderedByWeight(const Json& fields);

struct Formula {
    std::size_t index = 0;  // among the fields ordered by weight
    std::string fieldId;
    std::string unit;
    bool required = false;
};
// The template field the formula names. Spaces and line breaks are ignored;
// a formula with commas names the position exactly ("1,2" is [1, 2]); one
// without names the position whose numbers written one after another give
// it ("12" is [1, 2], "123" is [12, 3] or [1, 23]), the first such field
// by weight. Nothing when no field matches.
std::optional<Formula> findFormulaField(const Json& templateFields, std::string_view formula);

// A decimal value scaled by 10^6, exact for the decimals a form carries.
constexpr std::int64_t kScale = 1000000;
// Values and totals add up exactly while they stay within ±9×10^12. A value
// or total beyond that is kept as kTooLarge: it is shown as such, never as a
// number it is not.
constexpr std::int64_t kMaxWhole = 9000000000000;
constexpr std::int64_t kTooLarge = INT64_MAX;
constexpr const char* kTooLargeText = "数值过大，无法合计";
// The formula field's value in a record's fields, found by its id (a record
// edited with fewer fields still gives the right one): an empty or missing
// value is nothing when the field is required, else 0; a text that is no
// number reads as 0.
std::optional<std::int64_t> recordValue(const Json& recordFields, const Formula& formula);
// Nothing as soon as one record gives nothing.
std::optional<std::int64_t> total(const Json& records, const Formula& formula);
// One record's value added to the total so far: nothing stays nothing, and
// a sum beyond 9×10^12 is kTooLarge.
std::optional<std::int64_t> added(const std::optional<std::int64_t>& sum, const std::optional<std::int64_t>& value);
// "总计:20元", "总计:12.5元", "总计:---元", "总计:数值过大，无法合计".
std::string totalText(const std::optional<std::int64_t>& value, std::string_view unit);
// The shortest decimal text of a scaled value ("20", "12.5").
std::string plainText(std::int64_t scaled);

// The fields of a record row: the first child's "children" when the first
// child is of type "subform", else the row's "children".
Json recordFields(const Json& record);

} // namespace subformmath
