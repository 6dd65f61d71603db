#include "crm/customers/CrmCustomer.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"

CrmCustomer::CrmCustomer(const Json& dict)
{
    // Anything but an object (the path readers would read an array by index)
    // gives a record with no values.
    if (!dict.is_object())
        return;
    customerId_ = jsonOptionalIntegerAtPath(dict, "id").value_or(0);
    name_ = jsonStringAtPath(dict, "name");
    phone_ = jsonStringAtPath(dict, "phone");
    source_ = jsonOptionalIntegerAtPath(dict, "source").value_or(0);
    level_ = jsonOptionalIntegerAtPath(dict, "level").value_or(0);
    category_ = jsonOptionalIntegerAtPath(dict, "category").value_or(0);
    // Without the key the status stays unknown; a null status is the default one.
    if (const Json status = jsonObjectAtPath(dict, "status"); !isAbsent(status))
        status_ = status.is_null() ? 1 : jsonOptionalIntegerAtPath(dict, "status").value_or(0);
    ownerId_ = jsonOptionalIntegerAtPath(dict, "owner");
    if (!ownerId_)
        ownerId_ = jsonOptionalIntegerAtPath(dict, "ownerId");
    createdAt_ = jsonOptionalIntegerAtPath(dict, "createdAt");
    updatedAt_ = jsonOptionalIntegerAtPath(dict, "updatedAt");
    followupAt_ = jsonOptionalIntegerAtPath(dict, "followupAt");
}
