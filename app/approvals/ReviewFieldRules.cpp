/*
 * Reads loosely typed JSON form fields and turns them into the flags, integers, texts and cell
 * types a form needs, then checks typed amounts and links. The functions keep no state between
 * calls. Field helpers build on one another: the yes/no and integer readers sit under the
 * required, formula and hidden tests, and those in turn shape the placeholder and the cell type.
 * The amount checks compare digit strings with one shared maximum, and the over-limit message is
 * built from that same maximum.
 */
#include "approvals/ReviewFieldRules.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FormatFunctions.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/categories/StringAdditions.h"

namespace {

bool isBlankByte(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Replaces each match of a non-empty `from`; an empty one would match at every position and the
// loop would not end.
std::string replaceAll(std::string text, std::string_view from, std::string_view to)
{
    std::size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        // Skips the text just inserted. When `to` contains `from`, as in doubling a backslash,
        // searching from the old position would match again without end.
        at += to.size();
    }
    return text;
}

std::string lowerAscii(std::string_view text)
{
    std::string out(text);
    // The cast to unsigned char matters for UTF-8 text: passing a negative char to tolower is
    // undefined.
    for (auto& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

// Numbers are true unless zero, so -1 is true. A string is judged by its first non-blank character
// alone: "yes", "True" and "10" are true, while "01", "-1" and "" are false. Null, arrays and
// objects are false.
bool reviewBoolValue(const Json& value)
{
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number())
        return value.get<double>() != 0;
    if (!value.is_string())
        return false;
    const auto& text = value.get_ref<const std::string&>();
    std::size_t i = 0;
    while (i < text.size() && isBlankByte(text[i]))
        ++i;
    if (i == text.size())
        return false;
    char c = text[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

// Parses the leading integer of a string and ignores what follows: " -12abc" gives -12, "3.9"
// gives 3, and "abc" gives 0. Values out of range stick at the nearest int64 limit.
std::int64_t reviewIntegerValue(const Json& value)
{
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    if (value.is_number())
        return jsonNumberAsInt64(value);
    if (!value.is_string())
        return 0;
    const auto& text = value.get_ref<const std::string&>();
    std::size_t i = 0;
    while (i < text.size() && isBlankByte(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    std::int64_t result = 0;
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        int digit = text[i] - '0';
        // Tests before multiplying, since signed overflow is undefined. With 922337203685477580
        // read so far, a further 7 still fits, but an 8 makes the bound ...579 and saturates; for
        // a negative number that is exactly the minimum.
        if (result > (kMax - digit) / 10)
            return negative ? std::numeric_limits<std::int64_t>::min() : kMax;
        result = result * 10 + digit;
    }
    return negative ? -result : result;
}

Json reviewProperties(const Json& field)
{
    return jsonDictionaryAtPath(field, "properties");
}

std::string reviewTitle(const Json& field)
{
    std::string title = jsonStringAtPath(field, "properties/displayName");
    return title.empty() ? jsonStringAtPath(field, "name") : title;
}

bool reviewIsRequired(const Json& field)
{
    // Read in place: every check of a long form asks it of every field.
    return reviewBoolValue(jsonObjectAtPath(field, "properties/required"));
}

bool reviewIsInFormula(const Json& field)
{
    return reviewBoolValue(jsonObjectAtPath(field, "properties/inFormula"));
}

// An optional field with no placeholder still gets the suffix on its own.
std::string reviewPlaceholder(const Json& field)
{
    std::string text = jsonStringAtPath(field, "properties/placeholder");
    if (!reviewIsRequired(field))
        text += kReviewOptionalSuffix;
    return text;
}

// The literal text "<null>" counts as no value.
std::string reviewValueText(const Json& field)
{
    std::string text = jsonStringAtPath(field, "value");
    return text == "<null>" ? std::string() : text;
}

std::string reviewRequiredMessage(std::string_view title)
{
    return "\"" + std::string(title) + "\"是必填项";
}

// The order of the checks decides the result. A hidden field wins over its declared type, but only
// when read-only, and an amount that turns into "text" returns before the rule that widens
// read-only text to "textarea".
std::string cellTypeValueFromDict(const Json& field, bool editable)
{
    std::string type = jsonStringAtPath(field, "type");
    if (!editable && isReasonHiddenCell(field))
        return "reasonHidden";
    if (type == "amount") {
        std::string value = reviewValueText(field);
        constexpr std::string_view kPlain = " 0123456789.";
        // One character outside digits, point and space is enough to show the amount as text:
        // "1,200.00" and "-5" become "text", while "1200.00" and an empty value stay "amount".
        auto first = value.find_first_not_of(kPlain);
        if (!value.empty() && first != std::string::npos)
            return "text";
    }
    if (!editable && type == "text")
        return "textarea";
    return type;
}

// Returns true when the field holds something: a subform with at least one child, or a value that
// is neither absent, null nor blank. Non-string values such as 0 or false count as held.
bool isEmptyValueCell(const Json& field)
{
    if (jsonStringAtPath(field, "type") == "subform")
        return !jsonArrayAtPath(field, "children").empty();
    Json value = jsonObjectAtPath(field, "value");
    if (isAbsent(value) || value.is_null())
        return false;
    if (!value.is_string())
        return true;
    std::string text = value.get<std::string>();
    // Dropping spaces first lets "[ ]" and "{ }" match the empty forms below.
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return !text.empty() && text != "[]" && text != "{}" && text != "<null>";
}

// Needs both an empty value and a flag that reads as exactly 1, so 1, "1" and true hide the cell
// but 2 does not.
bool isReasonHiddenCell(const Json& field)
{
    return reviewValueText(field).empty() && reviewIntegerValue(jsonObjectAtPath(field, "properties/reasonHidden")) == 1;
}

// Accepts unfinished input, so "", "-", "5." and ".5" are all Valid. A minus may stand only at the
// front. A `decimalsLimited` below 1 means no limit on decimals, not zero decimals.
DecimalCheck isValidDecimalNumber(std::string_view text, std::int64_t decimalsLimited)
{
    if (text.empty())
        return DecimalCheck::Valid;
    if (text.find_first_not_of("0123456789-.") != std::string_view::npos)
        return DecimalCheck::Invalid;
    if (text == "." || text == "-.")
        return DecimalCheck::Invalid;
    auto minus = text.find('-');
    if (minus != std::string_view::npos && (minus != 0 || text.find('-', 1) != std::string_view::npos))
        return DecimalCheck::Invalid;
    auto point = text.find('.');
    if (point == std::string_view::npos)
        return DecimalCheck::Valid;
    if (text.find('.', point + 1) != std::string_view::npos)
        return DecimalCheck::Invalid;
    // For "12.345" the point is at 2, so 6 - 2 - 1 = 3 decimals, too many for a limit of 2.
    if (decimalsLimited >= 1 && static_cast<std::int64_t>(text.size() - point - 1) > decimalsLimited)
        return DecimalCheck::TooManyDecimals;
    return DecimalCheck::Valid;
}

// Checks both the inserted piece and the text it would produce. Form errors return Refused before
// size is considered, so TooLarge is reported only for well-formed amounts. Clearing the field is
// allowed.
AmountCheck checkAmountChange(std::string_view resulting, std::string_view inserted)
{
    if (inserted.find_first_not_of("0123456789.") != std::string_view::npos)
        return AmountCheck::Refused;
    if (resulting.find_first_not_of("0123456789.") != std::string_view::npos)
        return AmountCheck::Refused;
    if (resulting == ".")
        return AmountCheck::Refused;
    auto point = resulting.find('.');
    if (point != std::string_view::npos) {
        if (resulting.find('.', point + 1) != std::string_view::npos)
            return AmountCheck::Refused;
        if (resulting.size() - point - 1 > 2)
            return AmountCheck::Refused;
    }
    // Digits and at most two decimals: the integer part decides, exactly,
    // without a double's rounding near the limit.
    std::string_view whole = resulting.substr(0, point);
    // Without leading zeros, a longer string is a larger number and equal lengths compare
    // correctly as text. If the maximum were 1000, "0999.99" and "1000.00" would pass and
    // "1000.01" would be too large.
    while (whole.size() > 1 && whole.front() == '0')
        whole.remove_prefix(1);
    std::string_view maxText = kReviewAmountMaximumText;
    bool fractionNonZero = point != std::string_view::npos
        && resulting.substr(point + 1).find_first_not_of('0') != std::string_view::npos;
    if (whole.size() > maxText.size() || (whole.size() == maxText.size() && whole > maxText)
        || (whole == maxText && fractionNonZero))
        return AmountCheck::TooLarge;
    return AmountCheck::Allowed;
}

// Applies the same limit to text that may carry a sign; a negative amount is never beyond it.
// Characters are not validated here, so the answer is meaningful only for numeric text.
bool isAmountBeyondMaximum(std::string_view text)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty() || text.front() == '-')
        return false;
    auto point = text.find('.');
    std::string_view whole = text.substr(0, point);
    while (whole.size() > 1 && whole.front() == '0')
        whole.remove_prefix(1);
    std::string_view maxText = kReviewAmountMaximumText;
    bool fractionNonZero = point != std::string_view::npos
        && text.substr(point + 1).find_first_not_of('0') != std::string_view::npos;
    return whole.size() > maxText.size() || (whole.size() == maxText.size() && whole > maxText)
        || (whole == maxText && fractionNonZero);
}

std::string reviewAmountTooLargeMessage()
{
    return "金额不得超出" + chineseCapitalAmount(kReviewAmountMaximumText) + "!";
}

// Backslashes must be doubled before quotes are escaped; the other way round, the backslash added
// for a quote would itself be doubled. Control characters pass through unchanged.
std::string escapedJSON(std::string_view text)
{
    return replaceAll(replaceAll(std::string(text), "\\", "\\\\"), "\"", "\\\"");
}

std::string unescapedJson(std::string_view text)
{
    // One pass, so that an escaped backslash before a quote stays a backslash.
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only an escaped backslash or quote is undone. Other pairs such as \n, and a lone
        // backslash at the end, are copied as they stand.
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == '"')) {
            out += text[i + 1];
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::optional<std::string> reviewUrlToOpen(std::string_view text)
{
    std::string trimmed(text);
    while (!trimmed.empty() && isBlankByte(trimmed.back()))
        trimmed.pop_back();
    std::size_t start = 0;
    while (start < trimmed.size() && isBlankByte(trimmed[start]))
        ++start;
    trimmed.erase(0, start);
    if (trimmed.empty() || trimmed.find_first_of(" \t\r\n") != std::string::npos)
        return std::nullopt;
    // A scheme is letters, digits, "+", "-", "." after a letter, then ":".
    auto colon = trimmed.find(':');
    bool hasScheme = false;
    if (colon != std::string::npos && colon > 0 && std::isalpha(static_cast<unsigned char>(trimmed[0]))) {
        hasScheme = std::all_of(trimmed.begin(), trimmed.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
        });
        // "example.com:8080/path" is a host and port, not a scheme; "tel:10086"
        // is a scheme.
        std::string_view before = std::string_view(trimmed).substr(0, colon);
        bool looksLikeHost = before.find('.') != std::string_view::npos || before == "localhost";
        if (hasScheme && looksLikeHost && colon + 1 < trimmed.size()
            && std::isdigit(static_cast<unsigned char>(trimmed[colon + 1])))
            hasScheme = false;
    }
    if (!hasScheme)
        return "http://" + trimmed;
    std::string scheme = lowerAscii(std::string_view(trimmed).substr(0, colon));
    if ((scheme == "http" || scheme == "https") && trimmed.compare(colon + 1, 2, "//") == 0 && trimmed.size() > colon + 3)
        return trimmed;
    return std::nullopt;
}
