#include "store/LocalCache.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "store/SqlDatabase.h"
#include "store/SqlDatabaseQueue.h"

namespace {

// Non-text members are kept in their printed form rather than lost.
std::string member(const Json& item, const char* key)
{
    return item.is_object() ? jsonStringAtPath(item, key) : std::string();
}

} // namespace

void LocalCacheDirectory::writeEach(Write write, const Json& items)
{
    if (!items.is_array())
        return;
    auto queue = static_cast<LocalCache&>(*this).contactdbQueue();
    if (!queue)
        return;
    queue->inTransaction([&](SqlDatabase& db) {
        for (const auto& item : items) {
            const std::string id = member(item, "id");
            switch (write) {
            case Write::Insert:
                db.execute("INSERT INTO contact (objectId, content) VALUES (?,?)", { id, member(item, "content") });
                break;
            case Write::Update:
                db.execute("UPDATE contact set content=? where objectId=?", { member(item, "content"), id });
                break;
            case Write::Remove:
                db.execute("delete from contact where objectId=?", { id });
                break;
            }
        }
        // A failed row costs only that row: the others are kept.
        return true;
    });
}

void LocalCacheDirectory::insertContact(const Json& item) { writeEach(Write::Insert, Json::array({ item })); }

void LocalCacheDirectory::insertContacts(const Json& items) { writeEach(Write::Insert, items); }

void LocalCacheDirectory::updateContact(const Json& item) { writeEach(Write::Update, Json::array({ item })); }

void LocalCacheDirectory::updateContacts(const Json& items) { writeEach(Write::Update, items); }

void LocalCacheDirectory::removeContact(const Json& item) { writeEach(Write::Remove, Json::array({ item })); }

void LocalCacheDirectory::removeContacts(const Json& items) { writeEach(Write::Remove, items); }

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
            Json item = Json::parse(r.text("content"), nullptr, false);
            if (item.is_object() || item.is_array())
                items[std::to_string(r.int64("id"))] = std::move(item);
            return true;
        });
    });
    return items;
}
