#include "crm/sales/CrmComment.h"

#include "SDK/NetClient/JsonAccess.h"

#include <climits>

namespace {

// The integer at the key; nothing when absent, null or not an integer.
std::optional<std::int64_t> integerAt(const Json& dict, std::string_view key)
{
    const Json value = jsonObjectAtPath(dict, key);
    if (isAbsent(value) || value.is_null())
        return std::nullopt;
    const auto n = jsonIntegerAtPath(dict, key, INT64_MIN);
    return n == INT64_MIN ? std::nullopt : std::optional<std::int64_t>(n);
}

} // namespace

CrmComment::CrmComment(const Json& dict)
{
    if (!dict.is_object())
        return;
    commentId_ = integerAt(dict, "id");
    customerId_ = integerAt(dict, "customerId");
    // Integer division: 999 ms after a full second still read as that second.
    createDate_ = static_cast<double>(jsonIntegerAtPath(dict, "createdAt", 0) / 1000);
}
