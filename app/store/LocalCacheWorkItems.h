#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Json.h"

class SqlDatabase;

// Two caches of the Common database that let list screens show their first
// page at once, before the server answers:
//  - work items: for one viewed user and one kind of work, the JSON text of
//    the last work list received (table "workItems");
//  - list pages: the items of one list, keyed by request path and parameter
//    text, in the order they were stored (table "mylist"). An item is
//    replaced, updated or removed by its "id" member when that is a text;
//    items without one are only appended.
// While the database is closed, writes do nothing and reads give their empty
// result.
class LocalCacheWorkItems {
public:
    // --- Work items ---
    // Replaces the list of (user, type), or stores the first one.
    void insertWorkItems(const std::string& json, int workType, const std::string& userId);
    // The stored text; "" when none is stored; nothing while closed.
    std::optional<std::string> queryWorkItemsWithType(int workType, const std::string& userId);
    void removeAllWorkItems();
    // Inside a turn of the Common database.
    static bool _isWorkItemExist(SqlDatabase& db, int workType, const std::string& userId);

    // --- List pages ---
    // "<path>/<parameter text>"; no parameter text counts as "".
    static std::string getKeyForMyList(const std::string& api, const std::optional<std::string>& param);
    // Appends the items (an array) in one transaction; an item stored again
    // moves to the end with its new content. Written on the database's queue
    // after the call returns; every later call of this store sees it.
    void insertMyListItems(const std::string& api, const std::optional<std::string>& param, const Json& items);
    // The same for items the caller shares, read-only, with the store (a
    // list showing them while they are written): their text is made on the
    // database's queue, not by the caller, and nothing is copied.
    void insertMyListItems(const std::string& api, const std::optional<std::string>& param,
                           std::shared_ptr<const Json> items);
    // Empties the list and stores the items (an array) in their place, in one
    // transaction: a list's first page as the server sent it. Written like
    // insertMyListItems, and like it shared or not.
    void replaceMyListItems(const std::string& api, const std::optional<std::string>& param, const Json& items);
    void replaceMyListItems(const std::string& api, const std::optional<std::string>& param,
                            std::shared_ptr<const Json> items);
    // Rewrites the content of items already in the list, keeping their place.
    void updateMyListItems(const std::string& api, const std::optional<std::string>& param, const Json& items);
    // The items of one page, parsed, in stored order (an array). Rows whose
    // content is not JSON are left out.
    Json queryMyListItems(const std::string& api, const std::optional<std::string>& param, std::int32_t offset,
                          std::int32_t limit);
    // Empties the list.
    void removeMyListItems(const std::string& api, const std::optional<std::string>& param);
    // The item from that list; without a list, from every list.
    void removeMyListItemByWorkId(const std::string& workId, const std::string& api,
                                  const std::optional<std::string>& param);
    void removeMyListItemByWorkId(const std::string& workId);
    void removeAllMyListItems();
    // Inside a turn of the Common database: the item from that list.
    static void removeDB(SqlDatabase& db, const std::string& api, const std::optional<std::string>& param,
                         const std::string& workId);

protected:
    LocalCacheWorkItems() = default;
    ~LocalCacheWorkItems() = default;

private:
    void writeMyListItems(const std::string& api, const std::optional<std::string>& param,
                          std::shared_ptr<const Json> items, bool replace);
};
