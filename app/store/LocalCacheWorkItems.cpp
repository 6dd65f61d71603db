#include "store/LocalCache.h"

#include <nlohmann/json.hpp>
#include <string_view>
#include <unordered_set>
#include <variant>
#include <vector>

#include "SDK/NetClient/JsonAccess.h"
#include "platform/foundation/JsonParse.h"
#include "store/SqlDatabase.h"
#include "store/SqlDatabaseQueue.h"

namespace {

struct MyListRow {
    SqlValue workId;
    std::string content;
    // After emptying, only an id met earlier in these items can be in
    // the list: the lookup for the others is saved (5,000 of them on a
    // long first page).
    bool mayBeStored = true;
};

// The item's "id" when it is a text.
const std::string* textIdOf(const Json& item)
{
    if (!item.is_object())
        return nullptr;
    auto it = item.find("id");
    return it != item.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
}

// Whether the list stored under the key holds exactly these items, in order,
// with the text the write would give them. Items that repeat an id never do
// (the write keeps the last of them). Each item's text is made as its row is
// read and not kept: most reloads bring the list as it is stored, and
// holding thousands of texts only to drop them again is work for nothing.
bool storedListIs(SqlDatabase& db, const std::string& key, const Json& items)
{
    std::size_t matched = 0;
    bool same = true;
    std::string content;
    const bool read = db.query("select workid, content from mylist where api=? order by id asc", { key },
        [&](const SqlRow& row) {
            if (matched == items.size()) {
                same = false;
                return false;
            }
            const Json& item = items[matched];
            const std::string* id = textIdOf(item);
            const bool idSame = id ? (!row.isNull(0) && row.type(0) == SqlRow::Type::Text && row.bytes(0) == *id)
                                   : row.isNull(0);
            if (idSame && !row.isNull(1))
                content = jsonStringFromObject(item);
            if (!idSame || row.isNull(1) || row.bytes(1) != content) {
                same = false;
                return false;
            }
            ++matched;
            return true;
        });
    if (!read || !same || matched != items.size())
        return false;
    std::unordered_set<std::string_view> ids;
    ids.reserve(items.size());
    for (const auto& item : items)
        if (const std::string* id = textIdOf(item); id && !ids.insert(*id).second)
            return false;
    return true;
}

// The item's id when its "id" member is a text; items without one are
// stored with a NULL id, which no removal by id reaches.
SqlValue workIdOf(const Json& item)
{
    if (item.is_object()) {
        auto it = item.find("id");
        if (it != item.end() && it->is_string())
            return SqlValue(it->get<std::string>());
    }
    return SqlValue();
}

} // namespace

// --- Work items ---

bool LocalCacheWorkItems::_isWorkItemExist(SqlDatabase& db, int workType, const std::string& userId)
{
    bool exists = false;
    db.query("select * from workItems where userId=? and workType=? limit 1", { userId, workType },
        [&](const SqlRow&) {
            exists = true;
            return false;
        });
    return exists;
}

void LocalCacheWorkItems::insertWorkItems(const std::string& json, int workType, const std::string& userId)
{
    // Test and write in one turn: no other writer comes between them.
    static_cast<LocalCache&>(*this).inDatabase(LocalCache::Database::Common, [&](SqlDatabase& db) {
        if (_isWorkItemExist(db, workType, userId))
            db.execute("update workItems set JSON=? where userID=? and workType=?", { json, userId, workType });
        else
            db.execute("INSERT INTO workItems (userID,workType,JSON) VALUES (?,?,?)", { userId, workType, json });
    });
}

std::optional<std::string> LocalCacheWorkItems::queryWorkItemsWithType(int workType, const std::string& userId)
{
    std::optional<std::string> json;
    static_cast<LocalCache&>(*this).inDatabase(LocalCache::Database::Common, [&](SqlDatabase& db) {
        json = std::string();
        db.query("select * from workItems where userId=? and workType=?", { userId, workType },
            [&](const SqlRow& row) {
                json = row.text("JSON");
                return false;
            });
    });
    return json;
}

void LocalCacheWorkItems::removeAllWorkItems()
{
    static_cast<LocalCache&>(*this).inDatabase(LocalCache::Database::Common,
        [](SqlDatabase& db) { db.execute("delete from workItems"); });
}

// --- List pages ---

std::string LocalCacheWorkItems::getKeyForMyList(const std::string& api, const std::optional<std::string>& param)
{
    return api + "/" + param.value_or("");
}

void LocalCacheWorkItems::insertMyListItems(const std::string& api, const std::optional<std::string>& param,
                                            const Json& items)
{
    if (items.is_array())
        writeMyListItems(api, param, std::make_shared<const Json>(items), false);
}

void LocalCacheWorkItems::insertMyListItems(const std::string& api, const std::optional<std::string>& param,
                                            std::shared_ptr<const Json> items)
{
    writeMyListItems(api, param, std::move(items), false);
}

void LocalCacheWorkItems::replaceMyListItems(const std::string& api, const std::optional<std::string>& param,
                                             const Json& items)
{
    if (items.is_array())
        writeMyListItems(api, param, std::make_shared<const Json>(items), true);
}

void LocalCacheWorkItems::replaceMyListItems(const std::string& api, const std::optional<std::string>& param,
                                             std::shared_ptr<const Json> items)
{
    writeMyListItems(api, param, std::move(items), true);
}

void LocalCacheWorkItems::writeMyListItems(const std::string& api, const std::optional<std::string>& param,
                                           std::shared_ptr<const Json> items, bool replace)
{
    if (!items || !items->is_array())
        return;
    auto queue = static_cast<LocalCache&>(*this).queueOf(LocalCache::Database::Common);
    if (!queue)
        return;
    // The screen that stored the list goes on at once: the items' text is
    // made and written on the queue (thousands of items on a long first
    // page), and whatever reads the list later comes after it there. The
    // items are read-only from here on; the screen reads them meanwhile.
    queue->async([key = getKeyForMyList(api, param), items = std::move(items), replace](SqlDatabase& db) {
        // A reload that brings the list as it is stored (most pulls do)
        // writes nothing: rewriting thousands of rows for nothing keeps the
        // queue, and every read waiting behind it, busy for tens of
        // milliseconds, and grows the log.
        if (replace && storedListIs(db, key, *items))
            return;
        std::vector<MyListRow> rows;
        rows.reserve(items->size());
        std::unordered_set<std::string> written;
        for (const auto& item : *items) {
            MyListRow row { workIdOf(item), jsonStringFromObject(item) };
            const auto* id = std::get_if<std::string>(&row.workId.storage());
            row.mayBeStored = !replace || (id && !written.insert(*id).second);
            rows.push_back(std::move(row));
        }
        if (!db.beginTransaction())
            return;
        bool ok = !replace || db.execute("delete from mylist where api=?", { key });
        for (const auto& row : rows) {
            if (!ok)
                break;
            ok = (!row.mayBeStored || db.execute("delete from mylist where api=? and workid=?", { key, row.workId }))
                && db.execute("INSERT INTO mylist (api,workid,content) VALUES (?,?,?)", { key, row.workId, row.content });
        }
        if ((!ok || !db.commit()) && db.inTransaction())
            db.rollback();
    });
}

void LocalCacheWorkItems::updateMyListItems(const std::string& api, const std::optional<std::string>& param,
                                            const Json& items)
{
    if (!items.is_array())
        return;
    auto queue = static_cast<LocalCache&>(*this).queueOf(LocalCache::Database::Common);
    if (!queue)
        return;
    const auto key = getKeyForMyList(api, param);
    queue->inTransaction([&](SqlDatabase& db) {
        for (const auto& item : items)
            if (!db.execute("update mylist set content=? where api=? and workid=?",
                    { jsonStringFromObject(item), key, workIdOf(item) }))
                return false;
        return true;
    });
}

Json LocalCacheWorkItems::queryMyListItems(const std::string& api, const std::optional<std::string>& param,
                                           std::int32_t offset, std::int32_t limit)
{
    Json page = Json::array();
    static_cast<LocalCache&>(*this).inDatabase(LocalCache::Database::Common, [&](SqlDatabase& db) {
        db.query("select * from mylist where api=? order by id asc limit ? offset ?",
            { getKeyForMyList(api, param), limit, offset }, [&](const SqlRow& row) {
                auto item = platform::parseJson(row.text("content"));
                if (!item.is_discarded())
                    page.push_back(std::move(item));
                return true;
            });
    });
    return page;
}

void LocalCacheWorkItems::removeMyListItems(const std::string& api, const std::optional<std::string>& param)
{
    static_cast<LocalCache&>(*this).inDatabase(LocalCache::Database::Common, [&](SqlDatabase& db) {
        db.execute("delete from mylist where api=?", { getKeyForMyList(api, param) });
    });
}

void LocalCacheWorkItems::removeMyListItemByWorkId(const std::string& workId, const std::string& api,
                                                   const std::optional<std::string>& param)
{
    static_cast<LocalCache&>(*this).inDatabase(LocalCache::Database::Common,
        [&](SqlDatabase& db) { removeDB(db, api, param, workId); });
}

void LocalCacheWorkItems::removeMyListItemByWorkId(const std::string& workId)
{
    static_cast<LocalCache&>(*this).inDatabase(LocalCache::Database::Common,
        [&](SqlDatabase& db) { db.execute("delete from mylist where workid=?", { workId }); });
}

void LocalCacheWorkItems::removeAllMyListItems()
{
    static_cast<LocalCache&>(*this).inDatabase(LocalCache::Database::Common,
        [](SqlDatabase& db) { db.execute("delete from mylist"); });
}

void LocalCacheWorkItems::removeDB(SqlDatabase& db, const std::string& api, const std::optional<std::string>& param,
                                   const std::string& workId)
{
    db.execute("delete from mylist where workid=? and api=?", { workId, getKeyForMyList(api, param) });
}
