/*
 * Adds up one field over a list of records in whole numbers scaled by kScale, which avoids the
 * rounding of floating point. findFormulaField picks the field from the template, recordValue
 * reads it from each record, added sums the values and totalText turns the sum into a label. Two
 * special results travel through all of this: an empty optional for a required value that is
 * missing, and kTooLarge for a number beyond the limit. Both stick once they enter a sum.
 */
#include "approvals/ReviewSubformMath.h"

#include <algorithm>
#include <vector>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "approvals/ReviewFieldRules.h"

namespace subformmath {

namespace {

// A field without a position gives an empty list, which findFormulaField skips.
std::vector<std::string> positionParts(const Json& field)
{
    std::vector<std::string> parts;
    for (const auto& number : jsonArrayAtPath(field, "properties/position"))
        parts.push_back(std::to_string(reviewIntegerValue(number)));
    return parts;
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator)
{
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i)
            text += separator;
        text += parts[i];
    }
    return text;
}

// Digits with an optional sign and point; anything else (exponents, words)
// is no number here. Scaled by 10^6, the seventh decimal dropped.
std::optional<std::int64_t> scaledFromText(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    std::int64_t whole = 0;
    std::int64_t fraction = 0;
    // The weight of the next decimal, divided by ten at each digit until it reaches 0. For "1.25"
    // the fraction grows by 2 × 100000 and 5 × 10000, giving 1250000 in all.
    std::int64_t place = kScale / 10;
    bool point = false;
    bool digit = false;
    for (char c : text) {
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9')
            return std::nullopt;
        digit = true;
        if (!point) {
            // 9×10^12 × 10^6 stays within 64 bits; a longer number is no
            // number this sum can hold.
            whole = whole * 10 + (c - '0');
            // Checked at each digit, so whole cannot overflow however long the text is. The marker
            // is the same for negative numbers.
            if (whole > kMaxWhole)
                return kTooLarge;
        } else if (place > 0) {
            fraction += (c - '0') * place;
            place /= 10;
        }
    }
    // Rejects a lone "."; "5." and ".5" are both accepted.
    if (!digit)
        return std::nullopt;
    std::int64_t scaled = whole * kScale + fraction;
    // A whole part exactly at kMaxWhole passes the check in the loop, so a fraction on top of it
    // is caught here.
    if (scaled > kMaxWhole * kScale)
        return kTooLarge;
    return negative ? -scaled : scaled;
}

} // namespace

Json orderedByWeight(const Json& fields)
{
    Json ordered = fields.is_array() ? fields : Json::array();
    // A stable sort keeps fields of equal weight in the order they came.
    std::stable_sort(ordered.begin(), ordered.end(), [](const Json& a, const Json& b) {
        return reviewIntegerValue(jsonObjectAtPath(a, "weight")) < reviewIntegerValue(jsonObjectAtPath(b, "weight"));
    });
    return ordered;
}

std::optional<Formula> findFormulaField(const Json& templateFields, std::string_view formula)
{
    std::string wanted;
    for (char c : formula)
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t')
            wanted += c;
    if (wanted.empty())
        return std::nullopt;
    // A comma in the formula decides how positions are compared: "1, 2" becomes "1,2" and matches
    // [1,2] joined by commas, while "12" is compared with the numbers run together. The first
    // match by weight wins.
    const bool listed = wanted.find(',') != std::string::npos;
    Json ordered = orderedByWeight(templateFields);
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        auto parts = positionParts(ordered[i]);
        if (parts.empty())
            continue;
        if (joined(parts, listed ? "," : "") != wanted)
            continue;
        Formula found;
        found.index = i;
        found.fieldId = jsonStringAtPath(ordered[i], "id");
        found.unit = jsonStringAtPath(ordered[i], "properties/unit");
        found.required = reviewIsRequired(ordered[i]);
        return found;
    }
    return std::nullopt;
}

Json recordFields(const Json& record)
{
    Json children = jsonArrayAtPath(record, "children");
    // Accepts both shapes of a record: its fields wrapped in a first "subform" child, or listed
    // directly.
    if (!children.empty() && jsonStringAtPath(children[0], "type") == "subform")
        return jsonArrayAtPath(children[0], "children");
    return children;
}

std::optional<std::int64_t> recordValue(const Json& fields, const Formula& formula)
{
    const Json* field = nullptr;
    if (fields.is_array()) {
        for (const auto& candidate : fields) {
            if (candidate.is_object() && jsonStringAtPath(candidate, "id") == formula.fieldId) {
                field = &candidate;
                break;
            }
        }
    }
    std::string text = field ? reviewValueText(*field) : std::string();
    if (text.empty()) {
        // The record's own field decides whether it is required if it has properties; otherwise
        // the template's setting applies. A missing optional value counts as 0.
        bool required = field && jsonObjectAtPath(*field, "properties").is_object()
            ? reviewIsRequired(*field)
            : formula.required;
        if (required)
            return std::nullopt;
        return 0;
    }
    // Text that is not a number counts as 0, while kTooLarge passes through.
    return scaledFromText(text).value_or(0);
}

std::optional<std::int64_t> total(const Json& records, const Formula& formula)
{
    if (!records.is_array())
        return 0;
    std::optional<std::int64_t> sum = 0;
    for (const auto& record : records) {
        sum = added(sum, recordValue(recordFields(record), formula));
        if (!sum)
            return std::nullopt;
    }
    return sum;
}

std::optional<std::int64_t> added(const std::optional<std::int64_t>& sum, const std::optional<std::int64_t>& value)
{
    // A missing value outranks one that is too large.
    if (!sum || !value)
        return std::nullopt;
    // Tested before adding, so the marker is never used as a number.
    if (*sum == kTooLarge || *value == kTooLarge)
        return kTooLarge;
    // Each lies within ±9×10^18, but two of them together can pass 2^63:
    // a sum that does not fit is as much too large as one over the limit.
    std::int64_t result = 0;
    if (__builtin_add_overflow(*sum, *value, &result))
        return kTooLarge;
    constexpr std::int64_t kLimit = kMaxWhole * kScale;
    if (result > kLimit || result < -kLimit)
        return kTooLarge;
    return result;
}

std::string plainText(std::int64_t scaled)
{
    // Negating in unsigned arithmetic is defined even for the smallest 64-bit value.
    std::uint64_t magnitude = scaled < 0 ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
    std::string text = (scaled < 0 ? "-" : "") + std::to_string(magnitude / kScale);
    auto fraction = magnitude % kScale;
    if (fraction) {
        // Adding kScale puts a 1 in front that keeps the leading zeros, and substr drops it again:
        // 1050000 leaves a fraction of 50000, which becomes "1050000", "050000" and then "05", so
        // the text is "1.05".
        std::string digits = std::to_string(fraction + kScale).substr(1);
        while (!digits.empty() && digits.back() == '0')
            digits.pop_back();
        text += "." + digits;
    }
    return text;
}

std::string totalText(const std::optional<std::int64_t>& value, std::string_view unit)
{
    // An empty value never equals kTooLarge and falls through to kNoTotal. The unit is left off
    // only for a total that is too large.
    if (value == kTooLarge)
        return std::string("总计:") + kTooLargeText;
    return "总计:" + (value ? plainText(*value) : std::string(kNoTotal)) + std::string(unit);
}

} // namespace subformmath
