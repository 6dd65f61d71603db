#include "store/LocalCache.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "platform/foundation/JsonParse.h"
#include "store/SqlDatabase.h"
#include "store/SqlDatabaseQueue.h"

namespace {

// The page cache a whole-table scan reads through, in KiB.
constexpr int kScanCacheKiB = 256;

// Non-text members are kept in their printed form rather than lost.
std::string member(const Json& item, const char* key)
{
    return item.is_object() ? jsonStringAtPath(item, key) : std::string();
}

} // namespace

bool LocalCacheDirectory::writeEach(Write write, const Json& items)
{
    if (!items.is_array())
        return true;
    ContactRows rows;
    rows.reserve(items.size());
    for (const auto& item : items)
        rows.push_back({ member(item, "id"), member(item, "content") });
    return writeRows(write, rows);
}

bool LocalCacheDirectory::writeRows(Write write, const ContactRows& rows)
{
    auto queue = static_cast<LocalCache&>(*this).contactdbQueue();
    if (!queue)
        return false;
    bool everyRow = true;
    const bool committed = queue->inTransaction([&](SqlDatabase& db) {
        for (const auto& row : rows) {
            bool done = false;
            switch (write) {
            case Write::Insert:
                done = db.execute("INSERT INTO contact (objectId, content) VALUES (?,?)", { row.objectId, row.content });
                break;
            case Write::Update:
                done = db.execute("UPDATE contact set content=? where objectId=?", { row.content, row.objectId });
                break;
            case Write::Remove:
                done = db.execute("delete from contact where objectId=?", { row.objectId });
                break;
            }
            everyRow = everyRow && done;
        }
        // A failed row costs only that row: the others are kept.
        return true;
    });
    return committed && everyRow;
}

bool LocalCacheDirectory::insertContacts(const ContactRows& rows) { return writeRows(Write::Insert, rows); }

bool LocalCacheDirectory::updateContacts(const ContactRows& rows) { return writeRows(Write::Update, rows); }

bool LocalCacheDirectory::removeContacts(const ContactRows& rows) { return writeRows(Write::Remove, rows); }

bool LocalCacheDirectory::insertContact(const Json& item) { return writeEach(Write::Insert, Json::array({ item })); }

bool LocalCacheDirectory::insertContacts(const Json& items) { return writeEach(Write::Insert, items); }

bool LocalCacheDirectory::updateContact(const Json& item) { return writeEach(Write::Update, Json::array({ item })); }

bool LocalCacheDirectory::updateContacts(const Json& items) { return writeEach(Write::Update, items); }

bool LocalCacheDirectory::removeContact(const Json& item) { return writeEach(Write::Remove, Json::array({ item })); }

bool LocalCacheDirectory::removeContacts(const Json& items) { return writeEach(Write::Remove, items); }

Json LocalCacheDirectory::queryContact(const std::string& objectId)
{
    Json row = Json::object();
    static_cast<LocalCache&>(*this).inDatabase(LocalCache::Database::Contact, [&](SqlDatabase& db) {
        db.query("select * from contact where objectId=? ", { objectId }, [&](const SqlRow& r) {
            row = r.toJson();
            return false;
        });
    });
    return row;
}

Json LocalCacheDirectory::queryContacts()
{
    Json items = Json::object();
    static_cast<LocalCache&>(*this).inDatabase(LocalCache::Database::Contact, [&](SqlDatabase& db) {
        db.query("select * from contact", {}, [&](const SqlRow& r) {
            // The directory writes only JSON here; anything else cannot be
            // an item, and one bad row must not cost the others.
            Json item = platform::parseJson(r.text("content"));
            if (item.is_object() || item.is_array())
                items[std::to_string(r.int64("id"))] = std::move(item);
            return true;
        });
    });
    return items;
}

void LocalCacheDirectory::forEachContactContent(const std::function<void(std::string_view content)>& each)
{
    static_cast<LocalCache&>(*this).inDatabase(LocalCache::Database::Contact, [&](SqlDatabase& db) {
        // The scan reads each page once and never again: through a page
        // cache of a few pages, whose buffers are used over and over, rather
        // than one sized to hold the file, which would take (and first touch)
        // memory the size of the file only to let it go after. Memory touched
        // for the first time costs more than reading the file itself.
        const auto cacheSize = db.queryInt64("PRAGMA cache_size");
        db.execute("PRAGMA cache_size = -" + std::to_string(kScanCacheKiB));
        db.query("select content from contact order by id", {}, [&](const SqlRow& r) {
            each(r.bytes(0));
            return true;
        });
        if (cacheSize)
            db.execute("PRAGMA cache_size = " + std::to_string(*cacheSize));
        // A later merge reads again only the pages it touches.
        db.execute("PRAGMA shrink_memory");
    });
}

std::optional<std::string> LocalCacheDirectory::latestContactContent(const std::string& objectId)
{
    std::optional<std::string> content;
    static_cast<LocalCache&>(*this).inDatabase(LocalCache::Database::Contact, [&](SqlDatabase& db) {
        db.query("select content from contact where objectId=? order by id desc limit 1", { objectId },
            [&](const SqlRow& r) {
                content = r.text(0);
                return false;
            });
    });
    return content;
}
