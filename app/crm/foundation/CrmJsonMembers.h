#pragma once
#include <string_view>

#include "platform/foundation/Json.h"

// Arrays of a reply read in place. The CRM makes its records from large
// replies (a page of customers, each with its custom fields and their
// values); copying each array before walking it, as the general path
// readers do, cost more than reading the records.

// The array the path leads to, each "/"-separated step naming a member of an
// object; an empty array when a step is missing or no object, or the value
// there is no array. The reference lives as long as `value`.
const Json& crmArrayAtPath(const Json& value, std::string_view path);
