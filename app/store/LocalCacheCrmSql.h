#pragma once
#include <string>
#include <string_view>

#include "store/LocalCacheCrm.h"
#include "store/SqlDatabase.h"

// How the CRM tables' filters become statement text and bound values, shared
// by the customer and the sales halves of the CRM store. Only the fixed names
// of the column and comparison enums ever reach the text.
namespace crmsql {

// A piece of a statement with the values of its placeholders, in order.
// Invalid when a condition was malformed: its query must not run.
struct Clause {
    std::string sql;
    SqlArgs args;
    bool valid = true;
};

// The LIKE pattern that finds the text anywhere, "\", "%" and "_" escaped;
// compare with `column like ?` followed by kEscape.
std::string containsPattern(std::string_view text);
inline constexpr const char* kEscape = " escape '\\'";

// The filter's conditions joined by " and "; an empty text for no condition.
// Opportunity columns are written with the table alias "o.".
Clause whereOf(const CrmCustomerFilter& filter);
Clause whereOf(const CrmOpportunityFilter& filter);

} // namespace crmsql
