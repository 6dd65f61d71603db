#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/Json.h"

namespace testsupport {

class CrmRoutes;

// A generated CRM of any size for the customer requests: a dictionary of
// four statuses, sources, categories and levels, custom-field definitions of
// every type cycling 1, 4, 7, 10, 11, and customers as the server lists
// them, owned in turn by three users ("501" the signed-in user of the CRM
// tests, "502", "503"), each with values of every custom field.
struct CrmCustomerWorld {
    static Json dictionary(std::int64_t version = 3);
    static Json customFieldDefinitions(std::size_t count);
    // The customer `index` (id 100000 + index); the same every time.
    static Json customer(std::size_t index, std::size_t customFields);
    // `count` customers from `first`, as "data/items" of a list reply.
    static Json customers(std::size_t count, std::size_t customFields = 0, std::size_t first = 0);
    // A list reply's whole text with those customers.
    static std::string listReplyText(std::size_t count, std::size_t customFields, std::size_t first = 0);

    // Serves `count` customers on the routes: "customer/dict" (the
    // dictionary; only {"version"} for the current version), the searches
    // "customer/search/my" (mode 1 mine, 2 the same, 3 none), "sub" and
    // "all" and "customer/search/company/all", each filtered by "item" (a
    // part of the name) and "status", and paged by "offset" and "limit";
    // customers are made as pages ask, so 200,000 cost nothing until read.
    static void serve(CrmRoutes& routes, std::size_t count, std::size_t customFields = 0);
};

} // namespace testsupport
