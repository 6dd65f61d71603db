#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The kinds of field an approval form is made of. The code is the position
// of the type name in typeStringArray(); the server sends the name.
enum class ReviewFieldType : std::int32_t {
    Text = 0,
    TextView = 1,
    String = 2,
    Number = 3,
    Date = 4,
    Time = 5,
    Datetime = 6,
    HalfDay = 7,
    TimeRange = 8,
    Period = 9,
    Attachment = 10,
    Textarea = 11,
    ReasonHidden = 12,
    Select = 13,
    List = 14,
    Reimburse = 15,
    Checkbox = 16,
    Radio = 17,
    Amount = 18,
    Url = 19,
    Img = 20,
    ContactSelect = 21,
    DepartmentSelect = 22,
    ScopeList = 23,
    Org = 24,
    Subform = 25,
    Unknown = 26,
};

constexpr int kReviewFieldTypeCount = 26;

// The 26 type names in code order.
const std::vector<std::string>& typeStringArray();
// The code of a type name; Unknown for an empty or unknown one.
ReviewFieldType stringToEnum(std::string_view name);
// The name at the code taken modulo 26 (Unknown gives "text").
std::string enumToString(std::int32_t code);
inline std::string enumToString(ReviewFieldType type) { return enumToString(static_cast<std::int32_t>(type)); }
