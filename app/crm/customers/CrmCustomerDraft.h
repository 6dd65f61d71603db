#pragma once
#include <memory>

#include "platform/foundation/Json.h"

class CrmCustomer;

// A customer linked to a draft or a request, kept as the small {"id",
// "name"} dictionary.

// {"id": the customer id as text, "name"}; absent without an id or a name.
Json qrb_toDraftDict(const CrmCustomer& customer);
// The customer of such a dictionary; none unless the value is a dictionary
// whose "id" and "name" are both non-empty texts (and the id a whole
// number, as every customer id is).
std::shared_ptr<CrmCustomer> qrb_fromDraftDict(const Json& value);
// {"id": the customer id as text, "name": the name or ""}; absent without
// an id.
Json qrb_toParam(const CrmCustomer& customer);
