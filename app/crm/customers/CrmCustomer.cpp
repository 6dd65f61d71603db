#include "crm/customers/CrmCustomer.h"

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

CrmCustomer::CrmCustomer(const Json& dict)
{
    // Anything but an object (the path readers would read an array by index)
    // gives a record with no values.
    if (!dict.is_object())
        return;
    customerId_ = integerAt(dict, "id").value_or(0);
    name_ = jsonStringAtPath(dict, "name");
    phone_ = jsonStringAtPath(dict, "phone");
    source_ = integerAt(dict, "source").value_or(0);
    level_ = integerAt(dict, "level").value_or(0);
    category_ = integerAt(dict, "category").value_or(0);
    // Without the key the status stays unknown; a null status is the default one.
    if (const Json status = jsonObjectAtPath(dict, "status"); !isAbsent(status))
        status_ = status.is_null() ? 1 : integerAt(dict, "status").value_or(0);
    ownerId_ = integerAt(dict, "owner");
    if (!ownerId_)
        ownerId_ = integerAt(dict, "ownerId");
    createdAt_ = integerAt(dict, "createdAt");
    updatedAt_ = integerAt(dict, "updatedAt");
    followupAt_ = integerAt(dict, "followupAt");
}
