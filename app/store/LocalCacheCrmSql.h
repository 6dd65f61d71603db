#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/LocalCacheCrm.h"
#include "store/SqlDatabase.h"

// How the CRM tables' filters become statement text and bound values, shared
// by the customer and the sales halves of the CRM store. Only the fixed names
// of the column and comparison enums ever reach the text.
class LocalCache;

namespace crmsql {

// A piece of a statement with the values of its placeholders, in order.
// Invalid when a condition was malformed: its query must not run.
//
// A statement takes at most 999 placeholders, so a long "in" list is not
// written as placeholders: its values go into a temporary table of the
// connection (temp.crm_in_<n>, n the list's place in `lists`) that the text
// reads. Run such a clause's statement inside withLists().
struct Clause {
    std::string sql;
    SqlArgs args;
    std::vector<SqlArgs> lists;
    bool valid = true;
};

// The LIKE pattern that finds the text anywhere, "\", "%" and "_" escaped;
// compare with `column like ?` followed by kEscape. Nothing for a text with a
// NUL character: LIKE reads a pattern only up to its first NUL, so such a
// search would find what the text before the NUL finds.
std::optional<std::string> containsPattern(std::string_view text);
inline constexpr const char* kEscape = " escape '\\'";

// The filter's conditions joined by " and "; an empty text for no condition.
// Opportunity columns are written with the table alias "o.".
Clause whereOf(const CrmCustomerFilter& filter);
Clause whereOf(const CrmOpportunityFilter& filter);

// Fills the clause's temporary tables on the connection, runs the block and
// empties them again. False (and the block not run) when they could not be
// filled.
bool withLists(SqlDatabase& db, const Clause& clause, const std::function<void()>& block);

// The rows of a statement on the Common database, run inside withLists() for
// the long "in" lists of its clause (Clause::lists).
std::vector<Json> queryRows(const LocalCache& store, const std::string& sql, const SqlArgs& args,
    const std::vector<SqlArgs>& lists = {});
// A statement on the Common database.
void execute(const LocalCache& store, const char* sql, const SqlArgs& args = {});

} // namespace crmsql
