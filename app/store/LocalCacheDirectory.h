#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Json.h"

// The organisation directory of the Contact database: the raw items of the
// directory's synchronisation (users, departments, chat groups as the server
// sent them), from which the directory rebuilds itself at the next start.
//
// An item is a dictionary {"id": object id, "content": the item's JSON text};
// a missing member is stored as "". Object ids are not unique in the table:
// the directory decides what is inserted, updated or removed. Each operation
// runs on the Contact database's queue and waits; each write is one
// transaction, and a failed row does not stop the others. While the database
// is closed writes do nothing and queries give empty dictionaries.
//
// A write answers whether every row of it is in the table: the directory's
// synchronisation keeps its version until the rows it stands for are.
class LocalCacheDirectory {
public:
    // One row as the directory writes it, without a dictionary around it.
    struct ContactRow {
        std::string objectId;
        std::string content;
    };
    using ContactRows = std::vector<ContactRow>;

    bool insertContact(const Json& item);
    // Lists are arrays of items; anything else writes nothing.
    bool insertContacts(const Json& items);
    // Replaces the content of every row with the item's object id.
    bool updateContact(const Json& item);
    bool updateContacts(const Json& items);
    // Removes every row with the item's object id.
    bool removeContact(const Json& item);
    bool removeContacts(const Json& items);
    // The same writes from rows (a removal reads only the object id).
    bool insertContacts(const ContactRows& rows);
    bool updateContacts(const ContactRows& rows);
    bool removeContacts(const ContactRows& rows);
    // The first row with the object id as {"id", "objectId", "content"} (the
    // content as stored text); {} when there is none.
    Json queryContact(const std::string& objectId);
    // Row number (as text) → the parsed item of every row. Rows whose content
    // is not a JSON object or array are left out.
    Json queryContacts();
    // The content text of every row, in the order the rows were written,
    // handed over one at a time without keeping the table in memory: the
    // directory's restore builds its records from them as they come. The
    // text is valid only during the call. The pages read are let go after.
    void forEachContactContent(const std::function<void(std::string_view content)>& each);
    // The content text of the last row written for the object id; nothing
    // when there is none.
    std::optional<std::string> latestContactContent(const std::string& objectId);

protected:
    LocalCacheDirectory() = default;
    ~LocalCacheDirectory() = default;

private:
    enum class Write { Insert, Update, Remove };
    // One transaction running the statement for each item of the array.
    bool writeEach(Write write, const Json& items);
    bool writeRows(Write write, const ContactRows& rows);
};
