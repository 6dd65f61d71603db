/*
 * Keeps a customer's sales opportunities and follow-ups in two tables of the Common database and
 * rebuilds records from their rows. Filtered opportunity queries take their condition text and
 * bound values from crmsql::whereOf, and an invalid condition gives an empty result without
 * running. Inserts delete the row with the same id and add the new one in a single transaction.
 * Follow-ups are read back from the JSON text in their content column; the other columns serve to
 * select, order and trim them. Both follow-up writers end with removeMoreComment, which bounds the
 * whole table.
 */
#include "store/LocalCache.h"
#include "store/LocalCacheCrmPage.h"

#include <nlohmann/json.hpp>

#include "crm/sales/CrmComment.h"
#include "crm/sales/CrmOpportunity.h"
#include "platform/foundation/JsonParse.h"
#include "store/LocalCacheCrmSql.h"
#include "store/SqlDatabase.h"
#include "store/SqlDatabaseQueue.h"

#include <cmath>
#include <cstdlib>

using Database = LocalCache::Database;

using crmsql::execute;
using crmsql::queryRows;

namespace {

// Counted over the whole crmcomment table, not per customer or opportunity, so a busy customer's
// new follow-ups can push out another's older ones.
constexpr int kMaxCachedComments = 100;

// The opportunity of a row. The row keeps the expected time as seconds since
// 1970 while the record reads milliseconds, as the server sends them.
std::shared_ptr<CrmOpportunity> opportunityFromRow(Json row)
{
    // A row selected without this column passes through unchanged. The row was taken by value, so
    // rewriting the column here leaves the caller's rows as they were.
    if (auto it = row.find("expectedTime"); it != row.end()) {
        double seconds = 0;
        // The column may come back as a number or as text. Anything else, such as NULL, keeps the
        // initial 0, and so does text that doesn't start with a number.
        if (it->is_number())
            seconds = it->get<double>();
        else if (it->is_string())
            seconds = std::strtod(it->get_ref<const std::string&>().c_str(), nullptr);
        // 1700000000 seconds become 1700000000000 milliseconds. Below the bound the product stays
        // under 9.0e15, which a double still holds to the exact integer and which fits 64 bits;
        // infinities, NaN and larger values become null before llround could overflow.
        if (std::isfinite(seconds) && std::fabs(seconds) < 9.0e12)
            *it = static_cast<std::int64_t>(std::llround(seconds * 1000));
        else
            *it = nullptr;
    }
    return std::make_shared<CrmOpportunity>(row);
}

std::vector<std::shared_ptr<CrmOpportunity>> opportunitiesOf(const std::vector<Json>& rows)
{
    std::vector<std::shared_ptr<CrmOpportunity>> opportunities;
    opportunities.reserve(rows.size());
    for (const auto& row : rows)
        opportunities.push_back(opportunityFromRow(row));
    return opportunities;
}

// The follow-ups of the rows, each from its stored JSON text; rows without a
// text, or whose text is no JSON object, are skipped.
std::vector<std::shared_ptr<CrmComment>> commentsOf(const std::vector<Json>& rows)
{
    std::vector<std::shared_ptr<CrmComment>> comments;
    for (const auto& row : rows) {
        // The record is built from this text alone, so changing another column of a row does not
        // change the follow-up that is read back.
        auto it = row.find("content");
        if (it == row.end() || !it->is_string())
            continue;
        auto dict = platform::parseJson(it->get_ref<const std::string&>());
        if (dict.is_object())
            comments.push_back(std::make_shared<CrmComment>(dict));
    }
    return comments;
}

// Newest first by the creation time's value: the column keeps it as decimal
// text, whose text order would put 999999999 after 1000000000.
constexpr const char* kNewestFirst = " order by cast(createDate as real) desc, id desc";

} // namespace

// --- Opportunities ---

void LocalCacheCrm::insertCrmOpportunity(const std::shared_ptr<CrmOpportunity>& opportunity)
{
    // The id is the key both statements use, so an opportunity without one is not stored.
    if (!opportunity || !opportunity->opportunityId())
        return;
    auto queue = static_cast<LocalCache&>(*this).queueOf(Database::Common);
    if (!queue)
        return;
    const auto& o = *opportunity;
    queue->inTransaction([&](SqlDatabase& db) {
        // The insert runs only if the delete succeeded, and its result decides the transaction:
        // when either statement fails, the row cached before stays.
        return db.execute("delete from crmopportunity where id = ?", { *o.opportunityId() })
            && db.execute("INSERT INTO crmopportunity (id, name, customerId, expectedAmount,expectedTime, progress, "
                          "progressName) VALUES (?,?,?,?,?,?,?)",
                { *o.opportunityId(), o.name(), o.customerId(), o.expectedAmount(), o.expectedTime(), o.progress(),
                    o.progressName() });
    });
}

std::vector<std::shared_ptr<CrmOpportunity>> LocalCacheCrm::allCrmOpportunity()
{
    return opportunitiesOf(queryRows(static_cast<LocalCache&>(*this), "select * from crmopportunity", {}));
}

// Joins each opportunity to its customer, so one whose customer is not in crmcustomer is left out
// even when the filter is empty. The aliases o and c must stay, as the condition text names its
// columns through o.
std::vector<std::shared_ptr<CrmOpportunity>> LocalCacheCrm::queryCrmOpportunityForCondition(
    const CrmOpportunityFilter& condition, int searchMode)
{
    auto where = crmsql::whereOf(condition);
    if (!where.valid)
        return {};
    // "1=1" stands in for an empty condition, because the text goes on with " and " and would not
    // parse without something before it.
    const std::string sql = "select o.* from crmopportunity o,crmcustomer c where o.customerId = c.id and "
        + (where.sql.empty() ? std::string("1=1") : where.sql) + " and " + searchParamForSearchMode(searchMode);
    return opportunitiesOf(queryRows(static_cast<LocalCache&>(*this), sql, where.args, where.lists));
}

std::vector<std::shared_ptr<CrmOpportunity>> LocalCacheCrm::queryCrmOpportunityForCustomerId(std::int64_t customerId)
{
    return opportunitiesOf(queryRows(static_cast<LocalCache&>(*this),
        "select * from crmopportunity where customerId = ?", { customerId }));
}

std::shared_ptr<CrmOpportunity> LocalCacheCrm::queryCrmOpportunityForOpportunityId(std::int64_t opportunityId)
{
    auto rows = queryRows(static_cast<LocalCache&>(*this), "select * from crmopportunity where id = ?", { opportunityId });
    return rows.empty() ? nullptr : opportunityFromRow(rows.front());
}

// Gives one JSON row per progress value with the members "progress" and "count". A progress that
// no opportunity has yields no row, not a zero. The table needs its alias o here too, for the
// condition text.
std::vector<Json> LocalCacheCrm::countCrmOpportunityProcessByParam(const CrmOpportunityFilter& condition)
{
    auto where = crmsql::whereOf(condition);
    if (!where.valid)
        return {};
    // No condition counts every opportunity.
    const std::string sql = "select progress, count(*) as count from crmopportunity o where "
        + (where.sql.empty() ? std::string("1=1") : where.sql) + " group by progress order by progress";
    return queryRows(static_cast<LocalCache&>(*this), sql, where.args, where.lists);
}

void LocalCacheCrm::removeCrmOpportunity(std::int64_t opportunityId)
{
    static_cast<LocalCache&>(*this).inDatabase(Database::Common,
        [&](SqlDatabase& db) { removeCrmOpportunity(opportunityId, db); });
}

// Works on a connection the caller already holds, so the removal can be part of a larger block or
// transaction; the overload without a connection opens the block and calls this one.
void LocalCacheCrm::removeCrmOpportunity(std::int64_t opportunityId, SqlDatabase& db)
{
    db.execute("delete from crmopportunity where id = ?", { opportunityId });
}

void LocalCacheCrm::removeAllCrmOpportunity()
{
    execute(static_cast<LocalCache&>(*this), "delete from crmopportunity");
}

// --- Follow-ups ---

void LocalCacheCrm::insertCrmComment(const std::shared_ptr<CrmComment>& comment, const std::string& content,
    std::optional<std::int64_t> opportunityId)
{
    // Without an id the old row could not be found and replaced, so nothing is written.
    if (!comment || !comment->commentId())
        return;
    auto queue = static_cast<LocalCache&>(*this).queueOf(Database::Common);
    if (!queue)
        return;
    const auto& c = *comment;
    // The old row goes in the same transaction as the new one: a failed
    // insert keeps the follow-up that was cached.
    queue->inTransaction([&](SqlDatabase& db) {
        if (!db.execute("delete from crmcomment where id=?", { *c.commentId() })
            || !db.execute("INSERT INTO crmcomment (id,customerId,opportunityId,createDate,content) VALUES (?,?,?,?,?)",
                { *c.commentId(), c.customerId(), opportunityId.value_or(-1), c.createDate(), content }))
            return false;
        // Trimming after the insert counts the new row as well. If it is older than the 100
        // newest, it is removed again at once.
        removeMoreComment(db);
        return true;
    });
}

// Sorts the whole table newest first, skips the first 100 rows and deletes the rest: with 103 rows
// the 3 oldest go, with 100 or fewer none. SQLite takes an offset only after a limit, and -1 means
// no limit. Call it inside the transaction that wrote the rows.
void LocalCacheCrm::removeMoreComment(SqlDatabase& db)
{
    db.execute(std::string("delete from crmcomment where id in (select id from crmcomment") + kNewestFirst
            + " limit -1 offset ?)",
        { kMaxCachedComments });
}

// Pages through the cached follow-ups, newest first: offset 20 with limit 10 reads the 21st to the
// 30th. The statement binds the limit before the offset, the reverse of the parameter order. Rows
// skipped by commentsOf still count towards the limit, so a short result does not prove that the
// end was reached.
std::vector<std::shared_ptr<CrmComment>> LocalCacheCrm::queryCrmCommentForCustomerId(std::int64_t customerId,
    std::int64_t offset, std::int64_t limit)
{
    return commentsOf(queryRows(static_cast<LocalCache&>(*this),
        std::string("select * from crmcomment where customerId=?") + kNewestFirst + " limit ? offset ?",
        { customerId, limit, offset }));
}

// Follow-ups cached without an opportunity have -1 in this column, so an ordinary opportunity id
// does not find them.
std::vector<std::shared_ptr<CrmComment>> LocalCacheCrm::queryCrmCommentForOpportunityId(std::int64_t opportunityId,
    std::int64_t offset, std::int64_t limit)
{
    return commentsOf(queryRows(static_cast<LocalCache&>(*this),
        std::string("select * from crmcomment where opportunityId=?") + kNewestFirst + " limit ? offset ?",
        { opportunityId, limit, offset }));
}

void LocalCacheCrm::removeCrmComment(std::int64_t commentId)
{
    execute(static_cast<LocalCache&>(*this), "delete from crmcomment where id=?", { commentId });
}

void LocalCacheCrm::removeCrmCommentForCustomerId(std::int64_t customerId)
{
    execute(static_cast<LocalCache&>(*this), "delete from crmcomment where customerId=?", { customerId });
}

void LocalCacheCrm::removeCrmCommentForOpportunityId(std::int64_t opportunityId)
{
    execute(static_cast<LocalCache&>(*this), "delete from crmcomment where opportunityId=?", { opportunityId });
}

void LocalCacheCrm::removeAllCrmComment()
{
    execute(static_cast<LocalCache&>(*this), "delete from crmcomment");
}

void replaceCrmCommentPage(LocalCache& store, std::optional<std::int64_t> customerId,
    std::optional<std::int64_t> opportunityId, std::vector<std::pair<std::shared_ptr<CrmComment>, Json>> page)
{
    // With neither id there is no set of rows to replace, and the delete below would have no value
    // to bind.
    if (!customerId && !opportunityId)
        return;
    auto queue = store.queueOf(Database::Common);
    if (!queue)
        return;
    // The rows' values are taken here, on the caller's thread, and written on
    // the store's queue while the caller goes on to show the page: whatever
    // reads the cache afterwards goes through the same queue, after this. The
    // objects' text is made there too, off the caller's thread.
    struct Row {
        std::int64_t id;
        std::optional<std::int64_t> customerId;
        double createDate;
        Json object;
    };
    std::vector<Row> rows;
    rows.reserve(page.size());
    // Entries without a record or an id are dropped. Each JSON object is moved out of the page, so
    // a large page is not copied.
    for (auto& [comment, object] : page)
        if (comment && comment->commentId())
            rows.push_back({ *comment->commentId(), comment->customerId(), comment->createDate(), std::move(object) });
    queue->asyncTransaction([customerId, opportunityId, rows = std::move(rows)](SqlDatabase& db) {
        // The opportunity id decides when both are given, and the customer's other follow-ups then
        // stay. An empty page still runs this delete and so clears the cached set.
        if (!(opportunityId ? db.execute("delete from crmcomment where opportunityId=?", { *opportunityId })
                            : db.execute("delete from crmcomment where customerId=?", { *customerId })))
            return false;
        // A discarded JSON value is stored as empty text, which commentsOf skips when reading.
        for (const auto& row : rows) {
            // As the reply's text would read: compact, with any text that is
            // no valid UTF-8 mended rather than refused.
            const std::string content = row.object.is_discarded()
                ? std::string()
                : row.object.dump(-1, ' ', false, Json::error_handler_t::replace);
            // The id may still be present after the delete above, cached under another opportunity
            // or customer, or repeated in this page. Removing it first leaves one row per id, the
            // last one written.
            if (!db.execute("delete from crmcomment where id=?", { row.id })
                || !db.execute("INSERT INTO crmcomment (id,customerId,opportunityId,createDate,content) VALUES (?,?,?,?,?)",
                    { row.id, row.customerId, opportunityId.value_or(-1), row.createDate, content }))
                return false;
        }
        // Runs once after the loop, so the newest 100 are chosen from the complete page and the
        // rest of the table together.
        LocalCacheCrm::removeMoreComment(db);
        return true;
    });
}
