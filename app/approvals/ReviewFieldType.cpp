/*
 * Converts between the server's field type names and their codes, with one ordered list of names
 * serving both directions.
 */
#include "approvals/ReviewFieldType.h"

#include <unordered_map>

const std::vector<std::string>& typeStringArray()
{
    // The order must match ReviewFieldType, because a name's index is cast straight to the enum:
    // "amount" stands at 18, which is Amount.
    static const std::vector<std::string> names { "text", "textView", "string", "number", "date", "time",
        "datetime", "halfDay", "timeRange", "period", "attachment", "textarea", "reasonHidden", "select", "list",
        "reimburse", "checkbox", "radio", "amount", "url", "img", "contactSelect", "departmentSelect",
        "scopeList", "org", "subform" };
    return names;
}

ReviewFieldType stringToEnum(std::string_view name)
{
    static const std::unordered_map<std::string, std::int32_t> codes = [] {
        std::unordered_map<std::string, std::int32_t> map;
        const auto& names = typeStringArray();
        for (std::size_t i = 0; i < names.size(); ++i)
            map.emplace(names[i], static_cast<std::int32_t>(i));
        return map;
    }();
    auto found = codes.find(std::string(name));
    return found == codes.end() ? ReviewFieldType::Unknown : static_cast<ReviewFieldType>(found->second);
}

std::string enumToString(std::int32_t code)
{
    // The remainder keeps the sign of the code, so a negative one is shifted up: -1 gives 25,
    // "subform", and 27 gives 1, "textView".
    std::int32_t index = code % kReviewFieldTypeCount;
    if (index < 0)
        index += kReviewFieldTypeCount;
    return typeStringArray()[static_cast<std::size_t>(index)];
}
