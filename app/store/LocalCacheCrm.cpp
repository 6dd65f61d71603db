/*
 * Stores CRM customers and contacts in the Common database and reads them back as ids, counts or
 * objects. A reading screen filter becomes a crmsql::Clause: SQL text with placeholders, the
 * values in the same order, and any long value lists. withLists puts those lists into temporary
 * tables on the connection that then runs the statement, and the rows are turned into shared
 * objects. Saves delete the old row and insert the new one in one transaction. Customer searches
 * by pinyin first ask a column held in memory, which is shared by searches under a lock, and use
 * SQL when it gives no answer.
 */
#include "store/LocalCache.h"

#include <nlohmann/json.hpp>

#include "SDK/categories/StringPinyin.h"
#include "crm/customers/CrmContact.h"
#include "crm/customers/CrmCustomer.h"
#include "platform/foundation/Log.h"
#include "store/CrmPinyinColumn.h"
#include "store/LocalCacheCrmSql.h"
#include "store/SqlDatabase.h"
#include "store/SqlDatabaseQueue.h"


using Database = LocalCache::Database;

// --- Filters ---

namespace {

// The texts go into statements unquoted, so they must stay fixed column names. A value outside the
// enum falls through to null, which the callers turn into an invalid clause.
const char* columnName(CrmCustomerColumn column)
{
    switch (column) {
    case CrmCustomerColumn::Id: return "id";
    case CrmCustomerColumn::Name: return "name";
    case CrmCustomerColumn::Py: return "py";
    case CrmCustomerColumn::Phone: return "phone";
    case CrmCustomerColumn::IsMine: return "isMine";
    case CrmCustomerColumn::IsJoint: return "isJoint";
    case CrmCustomerColumn::IsSub: return "isSub";
    case CrmCustomerColumn::OwnerId: return "ownerId";
    case CrmCustomerColumn::OwnerName: return "ownerName";
    case CrmCustomerColumn::Status: return "status";
    case CrmCustomerColumn::Source: return "source";
    case CrmCustomerColumn::Category: return "category";
    case CrmCustomerColumn::Level: return "level";
    case CrmCustomerColumn::CreatedAt: return "createdAt";
    case CrmCustomerColumn::UpdatedAt: return "updatedAt";
    case CrmCustomerColumn::FollowupAt: return "followupAt";
    }
    return nullptr;
}

// The "o." prefix obliges a statement that uses such a clause to give the opportunity table the
// alias o. It also keeps names such as id and name unambiguous when customers are joined in.
const char* columnName(CrmOpportunityColumn column)
{
    switch (column) {
    case CrmOpportunityColumn::Id: return "o.id";
    case CrmOpportunityColumn::Name: return "o.name";
    case CrmOpportunityColumn::CustomerId: return "o.customerId";
    case CrmOpportunityColumn::ExpectedAmount: return "o.expectedAmount";
    case CrmOpportunityColumn::ExpectedTime: return "o.expectedTime";
    case CrmOpportunityColumn::Progress: return "o.progress";
    case CrmOpportunityColumn::ProgressName: return "o.progressName";
    }
    return nullptr;
}

// Each text carries its own placeholder, so the caller must push exactly one value with it. In and
// Contains give null because appendCondition builds them itself before it gets here.
const char* operatorOf(CrmCompare compare)
{
    switch (compare) {
    case CrmCompare::Equal: return " = ?";
    case CrmCompare::NotEqual: return " <> ?";
    case CrmCompare::Less: return " < ?";
    case CrmCompare::LessOrEqual: return " <= ?";
    case CrmCompare::Greater: return " > ?";
    case CrmCompare::GreaterOrEqual: return " >= ?";
    case CrmCompare::In:
    case CrmCompare::Contains: break;
    }
    return nullptr;
}

// The visitor is compiled for each alternative of CrmValue, so a type added there needs an
// SqlValue constructor that takes it.
SqlValue sqlValueOf(const CrmValue& value)
{
    return std::visit([](const auto& v) { return SqlValue(v); }, value);
}

// This SQLite binds at most 999 values per statement. A list longer than
// this, or one that would take the statement's placeholders past
// kMaxInlineArgs (the rest is left for the search text, limit and offset),
// is read from a temporary table instead.
constexpr std::size_t kMaxInlineListValues = 100;
constexpr std::size_t kMaxInlineArgs = 900;

// Appends "(column <comparison>)" with its values; marks the clause invalid
// for a column or comparison outside the enums or a wrong number of values.
void appendCondition(crmsql::Clause& clause, const char* column, CrmCompare compare, const std::vector<CrmValue>& values)
{
    if (!column) {
        clause.valid = false;
        return;
    }
    // The condition is built in a local text and joined at the end. The failing branches leave
    // before they touch the clause's sql or args, and once valid is false nothing here sets it
    // back.
    std::string text = std::string("(") + column;
    if (compare == CrmCompare::In) {
        // With 850 values already bound, a list of 60 is short enough by itself, but 850 + 60 =
        // 910 exceeds 900, so it goes to a table. A list of 101 values does so in any case.
        if (values.size() > kMaxInlineListValues || clause.args.size() + values.size() > kMaxInlineArgs) {
            // "+v" has no affinity, as a bound value has none: the column's
            // own affinity decides every comparison, exactly as with the
            // values written in place (a text column still matches 2 to "2").
            text += " in (select +v from temp.crm_in_" + std::to_string(clause.lists.size()) + ")";
            // The table name above used the number of lists before this one is pushed, which is
            // its index. withLists fills crm_in_0 from lists[0] and so on, so the name must be
            // made before the push_back.
            SqlArgs list;
            list.reserve(values.size());
            for (const auto& value : values)
                list.push_back(sqlValueOf(value));
            clause.lists.push_back(std::move(list));
        } else {
            // Three values give " in (?,?,?)". No values give " in ()", which SQLite accepts and
            // which matches nothing.
            text += " in (";
            for (std::size_t i = 0; i < values.size(); ++i) {
                text += i ? ",?" : "?";
                clause.args.push_back(sqlValueOf(values[i]));
            }
            text += ")";
        }
    } else if (values.size() != 1) {
        clause.valid = false;
        return;
    } else if (compare == CrmCompare::Contains) {
        // Contains takes only text: a number leaves needle null and makes the clause invalid
        // instead of being converted.
        const auto* needle = std::get_if<std::string>(&values[0]);
        const auto pattern = needle ? crmsql::containsPattern(*needle) : std::nullopt;
        if (!pattern) {
            clause.valid = false;
            return;
        }
        // The escape clause has to name the backslash that containsPattern writes; without it the
        // backslashes would be matched as ordinary characters.
        text += std::string(" like ?") + crmsql::kEscape;
        clause.args.push_back(*pattern);
    } else if (const char* op = operatorOf(compare)) {
        text += op;
        clause.args.push_back(sqlValueOf(values[0]));
    } else {
        clause.valid = false;
        return;
    }
    text += ")";
    // Status equal to 2 and then level at least 3 give "(status = ?) and (level >= ?)" with the
    // values 2, 3. Values are bound by position, so text and args must grow in the same order. The
    // first condition gets no "and"; callers add one when they need it.
    if (!clause.sql.empty())
        clause.sql += " and ";
    clause.sql += text;
}

// This only logs, once for a whole filter. Callers must still test valid before they run the
// statement.
void reportMalformed(const crmsql::Clause& clause)
{
    if (!clause.valid)
        platform::Log::warning("LocalCache", "a CRM filter has a malformed condition; the query gives nothing");
}

} // namespace

namespace crmsql {

// Wraps the text in "%" so that it matches anywhere, and escapes the wildcards in it: "5%_a"
// becomes "%5\%\_a%". An empty text gives "%%", which matches every value that is not null.
std::optional<std::string> containsPattern(std::string_view text)
{
    // SQLite leaves string expressions on text with a zero byte undefined, so there is no pattern
    // to give; callers answer with an empty result.
    if (text.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::string pattern = "%";
    for (char c : text) {
        // The backslash is escaped too, or one in the text would act on the character after it.
        // Going byte by byte is fine for UTF-8, whose multi-byte characters contain none of these
        // three bytes.
        if (c == '\\' || c == '%' || c == '_')
            pattern += '\\';
        pattern += c;
    }
    pattern += '%';
    return pattern;
}

// An empty filter leaves sql empty and the clause valid, so callers check for empty text before
// they write "and" or "where" in front of it.
Clause whereOf(const CrmCustomerFilter& filter)
{
    Clause clause;
    for (const auto& condition : filter)
        appendCondition(clause, columnName(condition.column), condition.compare, condition.values);
    reportMalformed(clause);
    return clause;
}

Clause whereOf(const CrmOpportunityFilter& filter)
{
    Clause clause;
    for (const auto& condition : filter)
        appendCondition(clause, columnName(condition.column), condition.compare, condition.values);
    reportMalformed(clause);
    return clause;
}

// Temporary tables belong to one connection, so block must read them through the same db. It must
// not call withLists with lists of its own: numbering starts at 0 each time, and the inner call
// would replace the outer rows. The result tells whether the tables were filled and block ran.
bool withLists(SqlDatabase& db, const Clause& clause, const std::function<void()>& block)
{
    auto tableOf = [](std::size_t n) { return "temp.crm_in_" + std::to_string(n); };
    auto empty = [&] {
        for (std::size_t n = 0; n < clause.lists.size(); ++n)
            db.execute("DELETE FROM " + tableOf(n));
    };
    // The tables are emptied before filling as well as afterwards, because an exception from block
    // would skip the emptying at the end and leave old rows for the next statement.
    bool filled = true;
    for (std::size_t n = 0; n < clause.lists.size() && filled; ++n) {
        // Kept for the connection's life once made, so that the statements
        // reading it stay prepared; only its rows come and go.
        filled = db.execute("CREATE TEMP TABLE IF NOT EXISTS crm_in_" + std::to_string(n) + " (v)")
            && db.execute("DELETE FROM " + tableOf(n));
        const std::string insert = "INSERT INTO " + tableOf(n) + " (v) VALUES (?)";
        for (const auto& value : clause.lists[n]) {
            if (!filled)
                break;
            // One value per insert keeps a list of any length clear of the limit on bound values.
            filled = db.execute(insert, { value });
        }
    }
    // A partly filled table would silently drop matches, so block is skipped after any failure and
    // the caller keeps its initial, empty result.
    if (filled)
        block();
    empty();
    return filled;
}

std::vector<Json> queryRows(const LocalCache& store, const std::string& sql, const SqlArgs& args,
    const std::vector<SqlArgs>& lists)
{
    std::vector<Json> rows;
    store.inDatabase(LocalCache::Database::Common, [&](SqlDatabase& db) {
        // Only the lists matter to withLists here; the filter's text and values are already part
        // of sql and args.
        withLists(db, { {}, {}, lists }, [&] { rows = db.queryRows(sql, args); });
    });
    return rows;
}

void execute(const LocalCache& store, const char* sql, const SqlArgs& args)
{
    // The result of the statement is dropped, so callers do not learn of a failure.
    store.inDatabase(LocalCache::Database::Common, [&](SqlDatabase& db) { db.execute(sql, args); });
}

} // namespace crmsql

using crmsql::execute;
using crmsql::queryRows;

namespace {

// " from crmcustomer where <mode> [and <filter>] [order by <column> asc|desc]".
crmsql::Clause conditionForSearchMode(int searchMode, const CrmCustomerFilter& filter,
    const std::optional<CrmCustomerOrder>& orderBy)
{
    // The text starts at " from" so that callers can put their own select list in front. Mode 2
    // with status equal to 1, ordered by pinyin, gives " from crmcustomer where isMine = 1 and
    // (status = ?) order by py asc".
    auto where = crmsql::whereOf(filter);
    crmsql::Clause clause;
    clause.valid = where.valid;
    clause.sql = std::string(" from crmcustomer where ") + LocalCacheCrm::searchParamForSearchMode(searchMode);
    if (!where.sql.empty())
        clause.sql += " and " + where.sql;
    clause.args = std::move(where.args);
    clause.lists = std::move(where.lists);
    if (orderBy) {
        const char* column = columnName(orderBy->column);
        if (!column)
            clause.valid = false;
        else
            clause.sql += std::string(" order by ") + column + (orderBy->ascending ? " asc" : " desc");
    }
    return clause;
}

// Pinyin as the tables keep it: no separator, lower case.
std::string pinyinKey(const std::string& text)
{
    // Only A to Z are lowered, without regard to the locale; other bytes stay as toPinyin gave
    // them. Both saves use this key, so a change here leaves rows already stored with the old
    // form.
    auto py = toPinyin(text, "");
    for (auto& c : py)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return py;
}

std::shared_ptr<CrmContact> contactFromRow(const Json& row)
{
    auto contact = std::make_shared<CrmContact>(row);
    // The JSON that saveCrmContact stored is handed back to the contact here. A null column must
    // be passed over, since get<std::string> throws on anything but a string.
    if (auto it = row.find("content"); it != row.end() && it->is_string())
        contact->setJsonContent(it->get<std::string>());
    return contact;
}

} // namespace

// Callers append " and ..." to this text. Mode 1 therefore needs its parentheses, as "and" binds
// tighter than "or", and the default gives "1=1" so that there is always a condition to extend.
const char* LocalCacheCrm::searchParamForSearchMode(int searchMode)
{
    switch (searchMode) {
    case 1: return "(isMine = 1 or isJoint = 1)";
    case 2: return "isMine = 1";
    case 3: return "isJoint = 1";
    case 4: return "isSub = 1";
    default: return "1=1";
    }
}

// --- Reading helpers ---

namespace {

// `lists` are the long value lists of the statement's filter
// (crmsql::Clause::lists).
std::vector<std::int64_t> queryIds(const LocalCache& store, const std::string& sql, const SqlArgs& args,
    const std::vector<SqlArgs>& lists = {})
{
    std::vector<std::int64_t> ids;
    store.inDatabase(Database::Common, [&](SqlDatabase& db) {
        crmsql::withLists(db, { {}, {}, lists }, [&] {
            db.query(sql, args, [&](const SqlRow& row) {
                // The id is read by position, so the statement must select it as its first column.
                ids.push_back(row.int64(0));
                return true;
            });
        });
    });
    return ids;
}

std::vector<std::shared_ptr<CrmCustomer>> customersOf(const std::vector<Json>& rows)
{
    std::vector<std::shared_ptr<CrmCustomer>> customers;
    customers.reserve(rows.size());
    for (const auto& row : rows)
        customers.push_back(std::make_shared<CrmCustomer>(row));
    return customers;
}

std::vector<std::shared_ptr<CrmContact>> contactsOf(const std::vector<Json>& rows)
{
    std::vector<std::shared_ptr<CrmContact>> contacts;
    contacts.reserve(rows.size());
    for (const auto& row : rows)
        contacts.push_back(contactFromRow(row));
    return contacts;
}

} // namespace

// --- Customers ---

void LocalCacheCrm::saveCrmCustomer(const std::shared_ptr<CrmCustomer>& customer)
{
    // A customer the server has not numbered yet has no row to replace: the
    // table would only invent an id for it.
    if (!customer || !customer->customerId())
        return;
    auto queue = static_cast<LocalCache&>(*this).queueOf(Database::Common);
    if (!queue)
        return;
    const auto& c = *customer;
    // Delete and insert form one transaction, so the replacement is not visible half done. The
    // block returns the insert's result; the delete's is not looked at.
    queue->inTransaction([&](SqlDatabase& db) {
        // The insert is a plain one without "or replace", so the old row has to go first.
        removeDBWithCustomerId(db, *c.customerId());
        // The sixteen values follow the column list by position, so a new column must be added to
        // the list, the placeholders and the values at the same place. The three mode flags are
        // written as 0 and ownerName as empty text, not taken from the customer.
        return db.execute("INSERT INTO crmcustomer (id,name,py,phone,isMine,isJoint,isSub,ownerId,ownerName,status,"
                          "source,category,level,createdAt,updatedAt,followupAt) VALUES "
                          "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
            { *c.customerId(), c.name(), pinyinKey(c.name()), c.phone(), 0, 0, 0, c.ownerId(), "", c.status(),
                c.source(), c.category(), c.level(), c.createdAt(), c.updatedAt(), c.followupAt() });
    });
}

// Constructor and destructor are defined here because destroying the unique_ptr needs the complete
// CrmPinyinColumn, which the header only declares.
LocalCacheCrm::LocalCacheCrm() = default;
LocalCacheCrm::~LocalCacheCrm() = default;

void LocalCacheCrm::dropCrmPinyinColumn()
{
    // The lock is the one searches hold, so a search under way finishes before the column goes.
    // The next search makes a new one.
    pinyinColumn_.withLock([](auto& column) { column.reset(); });
}

std::vector<std::int64_t> LocalCacheCrm::queryCrmCustomerWithPY(const std::string& text, int searchMode)
{
    // The type has to be spelled out: a bare {} would choose the status overload, with status 0.
    return queryCrmCustomerWithPY(text, searchMode, CrmCustomerFilter {});
}

std::vector<std::int64_t> LocalCacheCrm::queryCrmCustomerWithPY(const std::string& text, int searchMode,
    const CrmCustomerFilter& filter)
{
    // The filter and text are checked before the memory column is asked, so a malformed filter or
    // a text with a zero byte gives nothing on either path.
    auto where = crmsql::whereOf(filter);
    if (!where.valid)
        return {};
    const auto pattern = crmsql::containsPattern(text);
    if (!pattern)
        return {};
    std::vector<std::int64_t> ids;
    static_cast<LocalCache&>(*this).inDatabase(Database::Common, [&](SqlDatabase& db) {
        // The column held in memory answers most searches (see
        // CrmPinyinColumn); the statement answers the rest, and what the
        // column answers is exactly what it would.
        auto found = pinyinColumn_.withLock([&](auto& column) {
            // Made on the first search and kept for later ones. The lock is taken inside the
            // database turn, so code that holds it must not wait for a turn, or the two could
            // block each other.
            if (!column)
                column = std::make_unique<CrmPinyinColumn>();
            return column->search(db, text, searchMode, filter);
        });
        // An empty list is an answer too; only a missing result leads on to the statement.
        if (found) {
            ids = std::move(*found);
            return;
        }
        std::string sql = std::string("select id from crmcustomer where ") + searchParamForSearchMode(searchMode)
            + " and py like ?" + crmsql::kEscape;
        // The pinyin test comes before the filter: the pinyin index answers
        // it, and only the customers it keeps are looked up for the filter's
        // columns.
        if (!where.sql.empty())
            sql += " and " + where.sql;
        sql += " order by py asc";
        // The pattern comes first because "py like ?" precedes the filter in the text: searching
        // "li" with status equal to 2 binds "%li%", then 2.
        SqlArgs args { *pattern };
        args.insert(args.end(), where.args.begin(), where.args.end());
        crmsql::withLists(db, where, [&] {
            db.query(sql, args, [&](const SqlRow& row) {
                ids.push_back(row.int64(0));
                return true;
            });
        });
    });
    return ids;
}

std::vector<std::int64_t> LocalCacheCrm::queryCrmCustomerWithPY(const std::string& text, int searchMode,
    std::int64_t status)
{
    return queryCrmCustomerWithPY(text, searchMode,
        CrmCustomerFilter { { CrmCustomerColumn::Status, CrmCompare::Equal, { status } } });
}

std::vector<std::shared_ptr<CrmCustomer>> LocalCacheCrm::queryCrmCustomerWithLimit(std::int64_t limit,
    std::int64_t offset, int searchMode)
{
    // Limit 20 with offset 40 gives the 41st to 60th customer. SQLite takes a negative limit as no
    // limit.
    const std::string sql = std::string("select * from crmcustomer where ") + searchParamForSearchMode(searchMode)
        + " order by py asc limit ? offset ?";
    return customersOf(queryRows(static_cast<LocalCache&>(*this), sql, { limit, offset }));
}

std::vector<std::shared_ptr<CrmCustomer>> LocalCacheCrm::queryCrmCustomerWithLimit(std::int64_t limit,
    std::int64_t offset, int searchMode, std::int64_t status)
{
    const std::string sql = std::string("select * from crmcustomer where ") + searchParamForSearchMode(searchMode)
        + " and status = ? order by py asc limit ? offset ?";
    return customersOf(queryRows(static_cast<LocalCache&>(*this), sql, { status, limit, offset }));
}

std::vector<std::shared_ptr<CrmCustomer>> LocalCacheCrm::queryCrmCustomerWithLimit(std::int64_t limit,
    std::int64_t offset, int searchMode, const CrmCustomerFilter& filter, const std::optional<CrmCustomerOrder>& orderBy)
{
    auto clause = conditionForSearchMode(searchMode, filter, orderBy);
    if (!clause.valid)
        return {};
    // Limit and offset are the last placeholders, so they go after the filter's values. The list
    // values are not among these; they travel separately in clause.lists.
    clause.args.insert(clause.args.end(), { limit, offset });
    return customersOf(queryRows(static_cast<LocalCache&>(*this), "select *" + clause.sql + " limit ? offset ?",
        clause.args, clause.lists));
}

std::int64_t LocalCacheCrm::countCrmCustomerWithParam(const CrmCustomerFilter& filter)
{
    auto where = crmsql::whereOf(filter);
    if (!where.valid)
        return 0;
    // No condition counts every customer.
    const std::string sql = "select count(1) as num from crmcustomer where " + (where.sql.empty() ? "1=1" : where.sql);
    // Stays 0 when the database is closed or a list could not be filled, so 0 does not prove that
    // no customer matches.
    std::int64_t count = 0;
    static_cast<LocalCache&>(*this).inDatabase(Database::Common, [&](SqlDatabase& db) {
        crmsql::withLists(db, where, [&] {
            db.query(sql, where.args, [&](const SqlRow& row) {
                count = row.int64("num");
                return true;
            });
        });
    });
    return count;
}

std::vector<Json> LocalCacheCrm::queryCrmCustomerStatusDicForSearchMode(int searchMode, const CrmCustomerFilter& filter)
{
    // No order may be passed here: the text is followed by "group by", and SQL does not allow
    // "order by" before it.
    auto clause = conditionForSearchMode(searchMode, filter, std::nullopt);
    if (!clause.valid)
        return {};
    // The inner query counts and the outer one sorts by the count: statuses 1, 3, 1 give status 1
    // with count 2, then status 3 with count 1. Customers with a null status form a group of their
    // own.
    const std::string sql
        = "select * from (select status,count(*) as count" + clause.sql + " group by status) as a order by count desc";
    return queryRows(static_cast<LocalCache&>(*this), sql, clause.args, clause.lists);
}

std::shared_ptr<CrmCustomer> LocalCacheCrm::CrmCustomerForCustomerId(std::int64_t customerId)
{
    std::shared_ptr<CrmCustomer> customer;
    static_cast<LocalCache&>(*this).inDatabase(Database::Common,
        [&](SqlDatabase& db) { customer = _customerForCustomerId(customerId, db); });
    return customer;
}

std::shared_ptr<CrmCustomer> LocalCacheCrm::_customerForCustomerId(std::int64_t customerId, SqlDatabase& db)
{
    auto rows = db.queryRows("select * from crmcustomer where id = ?", { customerId });
    return rows.empty() ? nullptr : std::make_shared<CrmCustomer>(rows.front());
}

void LocalCacheCrm::deleteCrmCustomer(std::int64_t customerId)
{
    static_cast<LocalCache&>(*this).inDatabase(Database::Common,
        [&](SqlDatabase& db) { removeDBWithCustomerId(db, customerId); });
}

void LocalCacheCrm::removeDBWithCustomerId(SqlDatabase& db, std::int64_t customerId)
{
    // Deleting an id that has no row is no error, so saveCrmCustomer can call this for new
    // customers as well.
    db.execute("DELETE FROM crmcustomer WHERE id = ?", { customerId });
}

void LocalCacheCrm::deleteAllCrmCustomer()
{
    execute(static_cast<LocalCache&>(*this), "DELETE FROM crmcustomer");
}

void LocalCacheCrm::deleteAllCrmCustomer(std::int64_t isSub)
{
    // Rows whose isSub is null stay whatever the value, because a comparison with null is never
    // true.
    execute(static_cast<LocalCache&>(*this), "DELETE FROM crmcustomer where isSub = ?", { isSub });
}

// --- Contacts ---

void LocalCacheCrm::saveCrmContact(const std::shared_ptr<CrmContact>& contact)
{
    if (!contact || !contact->contactId())
        return;
    auto queue = static_cast<LocalCache&>(*this).queueOf(Database::Common);
    if (!queue)
        return;
    const auto& c = *contact;
    queue->inTransaction([&](SqlDatabase& db) {
        removeDBWithContactId(db, *c.contactId());
        // Some columns are named differently from their source: title holds duty() and phone holds
        // phones(). The content column keeps the JSON text that contactFromRow later gives back to
        // the contact.
        return db.execute("INSERT INTO crmcontact (id,name,py,phone,customerName, title,customerId,content) VALUES "
                          "(?,?,?,?,?,?,?,?)",
            { *c.contactId(), c.contactName(), pinyinKey(c.contactName()), c.phones(), c.customerName(), c.duty(),
                c.customerId(), c.jsonContent() });
    });
}

std::vector<std::shared_ptr<CrmContact>> LocalCacheCrm::queryCrmContactForCustomerId(std::int64_t customerId)
{
    return contactsOf(queryRows(static_cast<LocalCache&>(*this),
        "select * from crmcontact where customerId = ? order by py", { customerId }));
}

std::vector<std::shared_ptr<CrmContact>> LocalCacheCrm::queryCrmContactWithLimit(std::int64_t limit, std::int64_t offset)
{
    return contactsOf(queryRows(static_cast<LocalCache&>(*this),
        "select * from crmcontact order by py asc limit ? offset ?", { limit, offset }));
}

std::vector<std::int64_t> LocalCacheCrm::queryCrmContactWithPY(const std::string& text, bool noCustomer)
{
    // Here noCustomer means exactly -1, narrower than in queryCrmContactNoCustomerWithLimit, which
    // also takes 0 and null.
    const std::string sql = std::string("select id from crmcontact where ")
        + (noCustomer ? "customerId = -1 and " : "") + "py like ?" + crmsql::kEscape + " order by py asc";
    const auto pattern = crmsql::containsPattern(text);
    // Without a pattern the database is not asked at all.
    return pattern ? queryIds(static_cast<LocalCache&>(*this), sql, { *pattern }) : std::vector<std::int64_t> {};
}

std::vector<std::int64_t> LocalCacheCrm::queryCrmContactWithName(const std::string& text, bool noCustomer)
{
    // The match is on the name but the order is still by pinyin. LIKE ignores case for ASCII
    // letters only, unless the connection is set otherwise.
    const std::string sql = std::string("select id from crmcontact where ")
        + (noCustomer ? "customerId = -1 and " : "") + "name like ?" + crmsql::kEscape + " order by py asc";
    const auto pattern = crmsql::containsPattern(text);
    return pattern ? queryIds(static_cast<LocalCache&>(*this), sql, { *pattern }) : std::vector<std::int64_t> {};
}

std::vector<std::shared_ptr<CrmContact>> LocalCacheCrm::queryCrmContactNoCustomerWithLimit(std::int64_t limit,
    std::int64_t offset)
{
    // Customer ids -1, 0 and null pass, 7 does not. The null test is needed because "null <= 0" is
    // not true in SQL.
    return contactsOf(queryRows(static_cast<LocalCache&>(*this),
        "select * from crmcontact where customerId <= 0 or customerId is null order by name asc limit ? offset ?",
        { limit, offset }));
}

std::shared_ptr<CrmContact> LocalCacheCrm::CrmContactForContactId(std::int64_t contactId)
{
    auto rows = queryRows(static_cast<LocalCache&>(*this), "select * from crmcontact where id = ?", { contactId });
    // The row goes through contactFromRow, not straight into a CrmContact, so that the stored JSON
    // is restored as in the lists.
    return rows.empty() ? nullptr : contactFromRow(rows.front());
}

void LocalCacheCrm::deleteCrmContact(std::int64_t contactId)
{
    static_cast<LocalCache&>(*this).inDatabase(Database::Common,
        [&](SqlDatabase& db) { removeDBWithContactId(db, contactId); });
}

void LocalCacheCrm::removeDBWithContactId(SqlDatabase& db, std::int64_t contactId)
{
    // Runs on the connection it is given, which lets saveCrmContact make it part of its
    // transaction.
    db.execute("DELETE FROM crmcontact WHERE id = ?", { contactId });
}

void LocalCacheCrm::deleteAllCrmContact()
{
    execute(static_cast<LocalCache&>(*this), "DELETE FROM crmcontact");
}
