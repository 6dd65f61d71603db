#include "store/LocalCache.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "SDK/NetClient/StoredValues.h"
#include "SDK/categories/StringAdditions.h"
#include "chat/MsgStoreHook.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/JsonParse.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "store/ImageCache.h"
#include "store/SqlDatabase.h"
#include "store/SqlDatabaseKey.h"
#include "store/SqlDatabaseQueue.h"

#include <unicode/unistr.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <thread>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr const char* kKeychainService = "com.quorbel.localCache";
constexpr const char* kKeychainAccount = "databaseKey";

// Lookup indexes for the hot key searches. They stand beside the tables; the
// schema check compares tables only, and dropping a table drops its index.
struct IndexDefinition {
    const char* table;
    const char* sql;
};
constexpr IndexDefinition kIndexes[] = {
    { "plist", "CREATE INDEX IF NOT EXISTS plist_key ON plist (key)" },
    { "projectcache", "CREATE INDEX IF NOT EXISTS projectcache_key ON projectcache (key)" },
    { "uploads", "CREATE INDEX IF NOT EXISTS uploads_filepath ON uploads (filepath)" },
    // The CRM customer lists and pinyin searches run in pinyin order. The
    // index gives that order and holds what a pinyin search by search mode,
    // status or owner reads, so such a search never visits the table; it
    // stays small enough for the page cache (wider, it costs five times more).
    { "crmcustomer",
        "CREATE INDEX IF NOT EXISTS crmcustomer_py ON crmcustomer (py, isMine, isJoint, isSub, status, ownerId)" },
    { "message", "CREATE INDEX IF NOT EXISTS message_msgid ON message (msgid)" },
    { "message", "CREATE INDEX IF NOT EXISTS message_targetid_timeStamp ON message (targetid, timeStamp)" },
    { "message", "CREATE INDEX IF NOT EXISTS message_timeStamp ON message (timeStamp)" },
    { "message", "CREATE INDEX IF NOT EXISTS message_syncstatus ON message (syncstatus)" },
    // The directory merge replaces and removes its items by object id.
    { "contact", "CREATE INDEX IF NOT EXISTS contact_objectId ON contact (objectId)" },
    // A list's stored page replaces each of its items by list and id: without
    // this each item read the whole table (5,000 field-work records: 0.9 s).
    { "mylist", "CREATE INDEX IF NOT EXISTS mylist_api_workid ON mylist (api, workid)" },
    // A list's first page, read at each opening, in stored order: without
    // this the whole list was read and sorted for its first 25 items.
    { "mylist", "CREATE INDEX IF NOT EXISTS mylist_api ON mylist (api)" },
};

// The statements of one key/value table.
struct KeyValueTable {
    const char* select;
    const char* update;
    const char* insert;
};
constexpr KeyValueTable kPlist = { "select * from plist where key=? limit 1", "update plist set value=? where key=?",
    "INSERT INTO plist (key,value) VALUES (?,?)" };
constexpr KeyValueTable kProjectCache = { "select * from projectcache where key=? limit 1",
    "update projectcache set value=? where key=?", "INSERT INTO projectcache (key,value) VALUES (?,?)" };

// The key's row gets the text: the test and the write in one turn of the
// queue, so no other store operation comes between them.
void putKeyValueText(SqlDatabase& db, const KeyValueTable& sql, const std::string& key, const std::string& text)
{
    bool exists = false;
    db.query(sql.select, { key }, [&](const SqlRow&) {
        exists = true;
        return false;
    });
    if (exists)
        db.execute(sql.update, { text, key });
    else
        db.execute(sql.insert, { key, text });
}

// The characters of a UTF-8 text; a byte that starts no character counts as
// one replacement character, as the library's conversions have it.
std::u32string charactersOf(const std::string& text)
{
    const auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    std::u32string out;
    out.reserve(static_cast<std::size_t>(unicode.length()));
    for (int32_t i = 0; i < unicode.length(); i = unicode.moveIndex32(i, 1))
        out.push_back(static_cast<char32_t>(unicode.char32At(i)));
    return out;
}

// What "." in a pattern never matches unless told to.
bool isLineEnd(char32_t c)
{
    return (c >= 0x0a && c <= 0x0d) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// An id from the server becomes part of a file name: it must never lead into
// another folder.
std::string fileNamePart(std::string text)
{
    for (auto& c : text)
        if (c == '/' || c == '\0')
            c = '_';
    return text;
}

// The files SQLite keeps beside a database: the rollback journal of a file
// not yet in write-ahead mode, the write-ahead log and its index. A journal or
// log holds pages of its own database only and is read with it. They are
// moved and removed before their database, so that a crash half way never
// leaves one next to a file that is not its own.
constexpr const char* kSideFiles[] = { "-journal", "-wal", "-shm" };

// A file that opens but does not decrypt under our key, whose pages are
// damaged, or whose last open was cut short, is kept for a later look, never
// silently reused or deleted.
void moveAside(const std::string& path, const char* why = "unreadable")
{
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".%s-%" PRId64, why,
        static_cast<std::int64_t>(platform::RunLoop::main().now() * 1000));
    std::error_code ec;
    // A log kept aside with its file still holds the file's latest commits.
    for (const char* side : kSideFiles)
        if (fs::exists(path + side, ec))
            fs::rename(path + side, path + suffix + side, ec);
    fs::rename(path, path + suffix, ec);
    if (std::string_view(why) == "unreadable")
        platform::Log::warning("LocalCache", "{} does not open with the database key; moved aside",
            fs::path(path).filename().string());
    else if (std::string_view(why) == "interrupted")
        platform::Log::warning("LocalCache", "the last open of {} was cut short; moved aside",
            fs::path(path).filename().string());
    else
        platform::Log::warning("LocalCache", "{} is {}; moved aside", fs::path(path).filename().string(), why);
}

// How long a statement waits for a lock held by another connection of the
// process: the integrity check reads a file beside the store's connection,
// whose writes wait for it rather than fail.
constexpr double kBusyTimeoutSeconds = 30;

// Bounds of a connection's page cache, in KiB. SQLite takes the memory only
// for pages it has read, so a file that grows within a session (the first
// sync of a new user) keeps room for its pages up to the lower bound.
constexpr std::uintmax_t kMinCacheKiB = 8 * 1024;
constexpr std::uintmax_t kMaxCacheKiB = 48 * 1024;

constexpr int kDirectoryPageSize = 4096;
// Where a file is rewritten with pages of another size before it takes the
// file's place.
constexpr const char* kRewriteSuffix = ".rewrite";

void removeWithSideFiles(const std::string& path)
{
    std::error_code ec;
    for (const char* side : kSideFiles)
        fs::remove(path + side, ec);
    fs::remove(path, ec);
}

// The file under `db` rewritten with pages of `pageSize` bytes under the same
// key (and salt, so the key remembered for the file still fits): copied
// beside it, then put in its place with one rename, so that a crash leaves
// either file whole. The connection is closed once the copy is made. False,
// with the file as it was, when another connection has the file open or the
// copy could not be made or put in place; the next open tries again.
bool rewritePages(std::unique_ptr<SqlDatabase>& db, const std::string& path, const SqlDatabaseKey& key, int pageSize)
{
    // Alone on the file and without a log beside it: the copy is all of it,
    // and no log of the old pages is left to be read with the new file.
    if (db->queryText("PRAGMA journal_mode=DELETE") != "delete")
        return false;
    const std::string copy = path + kRewriteSuffix;
    removeWithSideFiles(copy);
    // Made here, so that it is the user's alone as every file of the store.
    bool done = platform::Sandbox::createPrivateFile(copy)
        && db->execute("ATTACH DATABASE ? AS rewritten KEY ?", { copy, key.text() });
    if (done) {
        done = db->execute("PRAGMA rewritten.cipher_page_size = " + std::to_string(pageSize))
            && db->execute("SELECT sqlcipher_export('rewritten')");
        done = db->execute("DETACH DATABASE rewritten") && done;
    }
    if (!done) {
        platform::Log::warning("LocalCache", "{} could not be rewritten ({}); opened as it is",
            fs::path(path).filename().string(), db->lastErrorMessage());
        removeWithSideFiles(copy);
        return false;
    }
    db.reset();
    std::error_code ec;
    fs::rename(copy, path, ec);
    if (ec) {
        removeWithSideFiles(copy);
        return false;
    }
    return true;
}

} // namespace

struct LocalCache::Kind {
    const char* suffix;
    const char* guardKey;
    const char* queueLabel;
    // The size of the file's pages; 0 for SQLCipher's own (1 KiB), which
    // every file had before.
    int pageSize = 0;
};

const LocalCache::Kind& LocalCache::kindOf(Database database)
{
    static const Kind kinds[] = {
        { "Common", kLastOpenDBFailed, "com.quorbel.db.common" },
        { "Notify", kLastOpenDBFailedNotifyCenter, "com.quorbel.db.notify" },
        // The directory's file is read whole at every launch. Each page
        // costs its decryption's set-up besides its bytes, and on pages of
        // 1 KiB (three of its rows each) that set-up is most of the read:
        // pages of 4 KiB read the same rows in a third of the time. A file
        // an earlier version wrote is rewritten once at its next open.
        { "Contact", kLastOpenDBFailedContact, "com.quorbel.db.contact", kDirectoryPageSize },
        { "IM", kLastOpenDBFailedIM, "com.quorbel.db.im" },
    };
    return kinds[static_cast<int>(database)];
}

int LocalCache::pageSizeOf(Database database) { return kindOf(database).pageSize; }

const LocalCache::TableDefinitions& LocalCache::tablesOf(Database database)
{
    static const TableDefinitions common = {
        { "plist", "id integer primary key autoincrement,key text,value text" },
        { "projectcache", "id integer primary key autoincrement,key text,value text" },
        { "uploads", "id integer primary key autoincrement,filepath text,status text" },
        { "mylist", "id integer primary key autoincrement,workid text, api text,content text" },
        { "activitydetail", "id integer primary key autoincrement,activityId text, type text, content text" },
        { "events",
            "id text primary key, title text, createdAt LONG LONG,updatedAt LONG LONG,startAt LONG LONG, endAt LONG "
            "LONG,createdByIdInfo text, updatedByIdInfo text, note text, location text, remindOffset LONG LONG, remind "
            "INTEGER, commentCount LONG, likeList text, rejectedCount LONG, acceptedCount LONG, personCount LONG, "
            "userInvitees text, groupInvitees text, departmentInvitees text, inviteStatus int, isInvited int, files "
            "text, images text" },
        { "crmcustomer",
            "id integer primary key,name text, py text, phone text, isMine integer, isJoint integer, isSub integer, "
            "ownerId integer, ownerName text, content text,status text,source text,category text,level text, "
            "createdAt integer, updatedAt integer, followupAt integer" },
        { "crmcontact",
            "id integer primary key,name text, py text, phone text, customerName text, title text, customerId "
            "integer, content text" },
        { "crmopportunity",
            "id integer primary key, name text,customerId integer,expectedAmount text,expectedTime text, progress "
            "integer, progressName text, content text" },
        { "crmcomment", "id integer primary key, customerId integer, opportunityId integer, createDate text,content text" },
        { "fileRecords", "id LONG LONG primary key,JSON text" },
        { "workItems", "id integer primary key autoincrement, userId text, workType integer, JSON  text" },
        { "netDisk",
            "id integer primary key autoincrement,recodeId text,fileId text,fileName text,fileSize text,fileUrl "
            "text,createdAt text,folderId text,fileType text,isUpload integer,percent integer,uploadSpeed "
            "integer,isRefresh integer,is4GNetWork integer, isPasue integer" },
        { "ambush", "id integer PRIMARY KEY AUTOINCREMENT, log TEXT, createTime TIMESTAMP" },
    };
    static const TableDefinitions notify = {
        { "notifyCenter", "notifyId text primary key, objectType text, tmUpdated LONG LONG, unread int, status int, JSON text" },
    };
    static const TableDefinitions contact = {
        { "contact", "id integer primary key autoincrement,objectId text, content text" },
    };
    static const TableDefinitions im = {
        { "message",
            "id integer primary key autoincrement,targetid text,msgid text,sourceid text,sourcetype text,targettype "
            "text,contenttype text,content text,timeStamp timestamp,syncstatus integer,played integer,tmSend "
            "timestamp" },
        { "msglist",
            "id integer primary key autoincrement,chatid text,msgtype text,fullname text,logo text,lastmsg "
            "text,updateat timestamp,unread text,pinned text,status text,notify text,msgdraft text,version text" },
    };
    switch (database) {
    case Database::Common: return common;
    case Database::Notify: return notify;
    case Database::Contact: return contact;
    case Database::IM: return im;
    }
    return common;
}

LocalCache& LocalCache::instance()
{
    return *sharedInstance();
}

std::shared_ptr<LocalCache> LocalCache::sharedInstance()
{
    // Lives for the process; the HTTP client holds it weakly.
    static std::shared_ptr<LocalCache> store = [] {
        std::shared_ptr<LocalCache> made(new LocalCache());
        // The layers below reach the store only through these.
        setStoredValuesBackend({
            [](const std::string& key, const std::optional<std::string>& value) {
                instance().storeValueForKey(value, key);
            },
            [](const std::string& key, const std::optional<std::string>& defaultValue) {
                return instance().getValueForKey(key, defaultValue);
            },
            [](const std::string& key, const std::optional<std::string>& value) {
                instance().storeProjectValueForKey(value, key);
            },
            [](const std::string& key, const std::optional<std::string>& defaultValue) {
                return instance().getProjectValueForKey(key, defaultValue);
            },
            [] { clearLocalCache(); },
            [] { instance().deleteImageCache(); },
            [](const std::string& key, std::shared_ptr<const Json> value) {
                instance().storeProjectJsonLaterForKey(std::move(value), key);
            },
        });
        MsgStoreHook::install({
            [] { return getFirstRunTime(); },
            [](const std::string& url, std::int64_t length) { instance().CacheFileWithUrl(url, length, nullptr); },
        });
        return made;
    }();
    return store;
}

LocalCache::~LocalCache()
{
    // The checks' threads use this object: they are stopped and waited for.
    for (auto database : { Database::Common, Database::Notify, Database::Contact, Database::IM }) {
        ++openGenerations_[static_cast<int>(database)];
        interruptCheck(database);
    }
    waitForIntegrityChecks();
    for (auto& thread : checkThreads_)
        thread.join();
    for (auto& queue : queues_.exchange({}))
        if (queue)
            queue->close();
}

// --- Files ---

std::string LocalCache::localCacheDirectory()
{
    auto path = platform::Sandbox::documents() + "/localCache";
    std::error_code ec;
    if (fs::exists(fs::symlink_status(path, ec)) && !fs::is_directory(path, ec))
        fs::remove(path, ec);
    if (!fs::is_directory(path, ec))
        platform::Sandbox::createPrivateDirectories(path);
    return path;
}

std::string LocalCache::dbNameWithSuffix(const std::string& suffix)
{
    auto& user = QZUser::currentUser();
    // An absent organisation reads "(null)", as the files of earlier versions
    // were named.
    auto organization = user.organizationId().value_or("(null)");
    return std::to_string(kDBVersion) + "_" + std::to_string(ServerEnvironment::instance().enviroment()) + "_"
        + fileNamePart(user.userId()) + "_" + fileNamePart(organization) + "_" + suffix + ".db";
}

bool LocalCache::isThisVersionDB(const std::string& fileName)
{
    // "<version>_.+.db" found anywhere in the name: not anchored, and "."
    // is any character but a line end, so 38_0_139_2002_IM.db holds
    // "39_2002_IM.db" and counts as this generation. That is: the prefix,
    // then at least two characters on one line, the last of them followed by
    // "db". Matched by hand: the first regular expression of a process costs
    // the launch milliseconds of setting the engine up.
    static const std::u32string prefix = [] {
        const std::string text = std::to_string(kDBVersion) + "_";
        return std::u32string(text.begin(), text.end());
    }();
    const auto name = charactersOf(fileName);
    for (auto at = name.find(prefix); at != std::u32string::npos; at = name.find(prefix, at + 1)) {
        const auto start = at + prefix.size();
        for (auto k = start; k + 1 < name.size() && !isLineEnd(name[k]); ++k)
            if (k - start >= 2 && name[k] == U'd' && name[k + 1] == U'b')
                return true;
    }
    return false;
}

std::string LocalCache::pathOf(Database database) const
{
    return localCacheDirectory() + "/" + dbNameWithSuffix(kindOf(database).suffix);
}

std::string LocalCache::getCommonDBPath() const { return pathOf(Database::Common); }
std::string LocalCache::getNotifyCenterDbPath() const { return pathOf(Database::Notify); }
std::string LocalCache::getContactDbPath() const { return pathOf(Database::Contact); }
std::string LocalCache::getIMDbPath() const { return pathOf(Database::IM); }

void LocalCache::deleteAllDBFilesIfNeeded()
{
    std::error_code ec;
    for (fs::directory_iterator it(localCacheDirectory(), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code statError;
        if (it->is_directory(statError) || statError)
            continue;
        if (!isThisVersionDB(it->path().filename().string())) {
            std::error_code removeError;
            fs::remove(it->path(), removeError);
        }
    }
}

// --- Key ---

namespace {

std::mutex builtInKeyLock;
std::optional<std::string> builtInKeyForTesting;

} // namespace

std::string LocalCache::databaseKey()
{
    auto stored = platform::Keychain::passwordForService(kKeychainService, kKeychainAccount);
    if (stored && !stored->empty())
        return *stored;
    std::lock_guard lock(builtInKeyLock);
    return builtInKeyForTesting.value_or(kDefaultDatabaseKey);
}

std::optional<std::string> LocalCache::setBuiltInDatabaseKeyForTesting(std::optional<std::string> key)
{
    std::lock_guard lock(builtInKeyLock);
    std::swap(builtInKeyForTesting, key);
    return key;
}

bool LocalCache::setDatabaseKey(const std::string& key)
{
    if (key.empty())
        return platform::Keychain::deletePasswordForService(kKeychainService, kKeychainAccount);
    return platform::Keychain::setPassword(key, kKeychainService, kKeychainAccount);
}

// --- Schema ---

bool LocalCache::checkTablesWithDB(SqlDatabase& db, const TableDefinitions& tables)
{
    // Greedy, from the first "(" to the last ")" with something between;
    // line breaks inside a stored definition are part of the column list.
    const auto columnsOf = [](const std::string& sql) -> std::optional<std::string> {
        const auto open = sql.find('(');
        const auto close = sql.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open + 2)
            return std::nullopt;
        return sql.substr(open, close - open + 1);
    };
    std::vector<const std::string*> differing;
    bool done = db.query("select * from sqlite_master where type=\"table\"", {}, [&](const SqlRow& row) {
        auto name = row.text("name");
        for (const auto& [table, columnList] : tables) {
            if (table != name)
                continue;
            auto expected = removeWhitespaceAndNewline("(" + columnList + ")");
            auto stored = columnsOf(row.text("sql"));
            if (!stored || removeWhitespaceAndNewline(*stored) != expected)
                differing.push_back(&table);
        }
        return true;
    });
    // Table names come from the definitions, never from the file.
    for (const auto* table : differing)
        done = db.execute("DROP TABLE IF EXISTS " + *table) && done;
    for (const auto& [table, columnList] : tables) {
        done = db.execute("CREATE TABLE IF NOT EXISTS " + table + " (" + columnList + ")") && done;
        for (const auto& index : kIndexes)
            if (table == index.table)
                done = db.execute(index.sql) && done;
    }
    return done;
}

namespace {

// The connection a store file is used through: keyed, its key checked, its
// tables as defined. A file that opens but does not decrypt (or is damaged
// at its very start) is moved aside and a new one made in its place
// (`replaced` tells). Any other failure (a full disk, a read-only file
// system, no permission) says nothing about the file: it is left where it
// is, with its rows, and the reason given in `unavailable`. The key the
// passphrase gave for the file is kept in `derived` (optional) for the file's
// other connections.
std::unique_ptr<SqlDatabase> openChecked(const std::string& path, const LocalCache::TableDefinitions& tables,
    const std::string& passphrase, bool& replaced, const std::function<void()>& onBusy = nullptr,
    std::string* unavailable = nullptr, SqlDatabaseKey* derived = nullptr, int pageSize = 0)
{
    std::error_code ec;
    if (fs::is_directory(path, ec))
        fs::remove_all(path, ec);
    bool unreadable = false;
    std::string failure;
    SqlDatabaseKey key;
    auto openKeyed = [&](int pages) -> std::unique_ptr<SqlDatabase> {
        unreadable = false;
        auto db = SqlDatabase::open(path, SqlDatabase::Mode::ReadWrite, &failure);
        if (!db)
            return nullptr;
        // Derived from the salt of the file as it is now: a file moved aside
        // and made again has another.
        if (key.isEmpty())
            key = SqlDatabaseKey::forFileRemembered(path, passphrase);
        if (key.isEmpty()) {
            failure = "the database key could not be derived";
            return nullptr;
        }
        key.setPageSize(pages);
        if (!db->setKey(key) || !db->verifyKey()) {
            unreadable = db->lastErrorIsUnreadableFile();
            failure = db->lastErrorMessage();
            return nullptr;
        }
        // A store that cannot write would drop every change while looking
        // open: better closed, and opened again once it can.
        if (db->isReadOnly()) {
            failure = "the file cannot be written";
            return nullptr;
        }
        db->setBusyTimeout(kBusyTimeoutSeconds, onBusy);
        if (!LocalCache::checkTablesWithDB(*db, tables)) {
            failure = db->lastErrorMessage();
            return nullptr;
        }
        return db;
    };
    auto db = openKeyed(pageSize);
    // A file an earlier version wrote has pages of SQLCipher's own size: it
    // is read as it is, rewritten once and opened again.
    if (!db && unreadable && pageSize != 0 && fs::file_size(path, ec) > 0 && !ec) {
        db = openKeyed(0);
        if (db && rewritePages(db, path, key, pageSize)) {
            platform::Log::info("LocalCache", "{} rewritten with pages of {} bytes", fs::path(path).filename().string(),
                pageSize);
            db = openKeyed(pageSize);
        } else if (!db && !unreadable) {
            // The copy could not take the file's place: the file is as it was.
            db = openKeyed(0);
        }
    }
    if (!db && unreadable && fs::exists(path, ec)) {
        moveAside(path);
        replaced = true;
        key = {};
        db = openKeyed(pageSize);
    }
    if (!db) {
        if (unavailable)
            *unavailable = failure.empty() ? std::string("unknown error") : failure;
        return nullptr;
    }
    // A file another connection is reading (a check still running from the
    // last open) keeps its rollback journal until a later open: slower,
    // never wrong.
    db->useWriteAheadLog();
    // A page cache the size of the file (SQLite's default is 2 MB): a search
    // that reads a whole index
    // (the CRM customers' pinyin) or a transaction that touches most of a
    // table (a notification sync of thousands of changes) then reads and
    // decrypts each page once, not on every pass, and sorts without
    // spilling to temporary files.
    const auto bytes = fs::file_size(path, ec);
    const auto kib = std::clamp<std::uintmax_t>(ec ? 0 : bytes / 1024 * 5 / 4, kMinCacheKiB, kMaxCacheKiB);
    db->execute("PRAGMA cache_size = -" + std::to_string(kib));
    if (derived)
        *derived = std::move(key);
    return db;
}

// A check gives way to every write of the store (see checkIntegrityBehind)
// and starts again after a pause, a bounded number of times.
constexpr int kCheckAttempts = 20;
constexpr auto kCheckPause = std::chrono::milliseconds(500);

} // namespace

bool LocalCache::setupDB(const std::string& path, const TableDefinitions& tables)
{
    bool replaced = false;
    return openChecked(path, tables, databaseKey(), replaced) != nullptr;
}

// The synchronisation versions kept in the Common database for the rows of
// each other file. A file that starts afresh has lost its rows: its versions
// go back to "0", so the next synchronisation fetches them all again. The
// Common file keeps its own versions and loses them with itself.
void LocalCache::forgetSyncVersions(Database database, const std::string& doneKey)
{
    std::vector<const char*> keys;
    switch (database) {
    case Database::Common:
        if (!doneKey.empty())
            platform::UserDefaults::standard().removeObjectForKey(doneKey);
        return;
    case Database::Notify: keys = { kNotifyCenterLastestVersionKey }; break;
    case Database::Contact: keys = { "contactVersion" }; break;
    case Database::IM: keys = { kLastChatVersion, kLastPulledMsgId }; break;
    }
    // Queued, not waited for: it is ordered before every later read of the
    // versions, and the Common file may itself be opening still. Should it
    // not open, the setting under `doneKey` stays and the next open of the
    // file forgets again.
    if (auto common = queueOf(Database::Common))
        common->async([keys, doneKey](SqlDatabase& db) {
            bool done = true;
            for (const char* key : keys)
                done = db.execute(kPlist.update, { "0", key }) && done;
            if (done && !doneKey.empty())
                platform::UserDefaults::standard().removeObjectForKey(doneKey);
        });
}

// --- Opening and closing ---

bool LocalCache::openDatabase(Database database, std::shared_future<void> keyAfter)
{
    const auto& kind = kindOf(database);
    const auto path = pathOf(database);
    const auto fileName = fs::path(path).filename().string();
    // The guard is kept per file: an interrupted open of one user's database
    // must never cost another user or organisation theirs.
    const auto guardKey = std::string(kind.guardKey) + "_" + fileName;
    // Set while the file could not be used: whatever synchronised meanwhile
    // never reached it.
    const auto unavailableKey = std::string(kUnavailableDBPrefix) + fileName;
    auto& defaults = platform::UserDefaults::standard();
    std::error_code ec;
    const bool interrupted = defaults.boolForKey(guardKey);
    const bool lostRows = interrupted && fs::exists(path, ec);
    // The file that was open when the process died may be what killed it:
    // it is not opened again, but kept for a later look.
    if (lostRows)
        moveAside(path, "interrupted");
    // Written through at once (the guard must outlive a crash of this
    // process); no flush to the disk, which would double the open time.
    defaults.setBool(true, guardKey);

    if (database == Database::Common)
        deleteAllDBFilesIfNeeded();
    // The key derivation of each file (tens of milliseconds) runs on the
    // file's own queue: the four files of a login derive side by side while
    // this thread goes on, and whatever uses a file waits in its queue until
    // the file is ready.
    const auto passphrase = databaseKey();
    // Derived once by the open, then taken by the integrity check's
    // connection as well.
    auto key = std::make_shared<SqlDatabaseKey>();
    const auto* tables = &tablesOf(database);
    const auto generation = ++openGenerations_[static_cast<int>(database)];
    // Whether the file to check is one that was there already (a new one
    // has nothing to lose); known once the open has run.
    auto checkWanted = std::make_shared<std::atomic<bool>>(false);
    auto queue = SqlDatabaseQueue::openBehind(path, kind.queueLabel,
        [this, database, generation, path, passphrase, key, tables, checkWanted, guardKey, unavailableKey, keyAfter] {
            if (keyAfter.valid())
                keyAfter.wait();
            bool replaced = false;
            const bool existed = fs::exists(path);
            std::string unavailable;
            auto db = openChecked(path, *tables, passphrase, replaced, [this, database] { interruptCheck(database); },
                &unavailable, key.get(), pageSizeOf(database));
            auto& defaults = platform::UserDefaults::standard();
            if (!db) {
                // An open that failed has ended all the same: the next one
                // must not take the file for one that brought the process
                // down.
                defaults.setBool(false, guardKey);
                defaults.setBool(true, unavailableKey);
                platform::Log::error("LocalCache", "cannot open {} ({}); kept as it is, to be opened again later",
                    fs::path(path).filename().string(), unavailable);
                platform::RunLoop::main().post([this, generation, database] {
                    if (generation == openGenerations_[static_cast<int>(database)])
                        reopenLater();
                });
                return db;
            }
            if (replaced)
                forgetSyncVersions(database);
            else if (defaults.boolForKey(unavailableKey))
                forgetSyncVersions(database, unavailableKey);
            *checkWanted = existed && !replaced;
            return db;
        });
    if (database == Database::IM)
        lastUpdatedAt_ = 0;
    auto previous = queues_.withLock(
        [&](auto& queues) { return std::exchange(queues[static_cast<int>(database)], queue); });
    if (previous)
        previous->close();
    if (lostRows)
        forgetSyncVersions(database);

    // Cleared in the file's queue, after its open and what the open loads:
    // a crash inside them still finds the guard set. (An open that fails
    // clears it itself: the queue then runs nothing more.)
    auto clearGuard = [&] { queue->async([guardKey](SqlDatabase&) { platform::UserDefaults::standard().setBool(false, guardKey); }); };
    switch (database) {
    case Database::Common:
        clearGuard();
        if (hooks_.didOpenCommonDB)
            hooks_.didOpenCommonDB();
        break;
    case Database::Notify:
        _loadAllNotifyCenterItemsFromDb();
        if (hooks_.didOpenNotifyCenterDB)
            hooks_.didOpenNotifyCenterDB();
        clearGuard();
        break;
    case Database::Contact:
        clearGuard();
        break;
    case Database::IM:
        bShakeOnNewMsg_ = getValueForKey("bShakeOnNewMsg", "0") == "1";
        lastUpdatedAt_ = _queryMsgLatestUpdateAt();
        _loadAllThreadsFromDB();
        _updateMsgSyncingStatus();
        clearGuard();
        break;
    }
    // Begun once this open's own reads and writes are done: on a file still
    // in its rollback journal, the file's writes wait for it.
    checkIntegrityBehind(database, generation, queue, checkWanted, key);
    return true;
}

// A damaged page goes unnoticed by every statement that does not read it:
// half a conversation could stay unreadable for ever. Every page is read
// once per open, but on a connection of its own beside the store's: on a
// large file this takes longer than the whole open may, and reads go on
// meanwhile (writes go on beside it in the write-ahead log; they wait for it
// on a file still in its rollback journal).
void LocalCache::checkIntegrityBehind(Database database, std::uint64_t generation,
    const std::shared_ptr<SqlDatabaseQueue>& queue, const std::shared_ptr<std::atomic<bool>>& wanted,
    const std::shared_ptr<const SqlDatabaseKey>& key)
{
    std::vector<std::thread> finished;
    std::unique_lock threadsLock(checksLock_);
    // With no check running, every earlier thread is past its work.
    if (checksRunning_ == 0)
        finished.swap(checkThreads_);
    ++checksRunning_;
    checkThreads_.emplace_back([this, database, generation, weakQueue = std::weak_ptr(queue), wanted, key] {
        auto queue = weakQueue.lock();
        const bool opened = queue && queue->waitUntilOpened();
        const auto path = queue ? queue->path() : std::string();
        queue.reset();
        waitForOpens();
        {
            std::unique_lock lock(checksLock_);
            checksReleased_.wait(lock, [&] {
                return !checksHeld_ || generation != openGenerations_[static_cast<int>(database)];
            });
        }
        if (opened && *wanted) {
            // One check at a time: each costs a key derivation and a read of
            // a whole file, beside the opens and first reads of a login.
            std::lock_guard turn(checkTurn_);
            if (checkIntegrity(database, generation, path, *key) == false)
                platform::RunLoop::main().post([this, database, generation] { startAfresh(database, generation); });
        }
        std::lock_guard lock(checksLock_);
        --checksRunning_;
        checksDone_.notify_all();
    });
    threadsLock.unlock();
    for (auto& thread : finished)
        thread.join();
}

// The check reads the file on a connection of its own, so the store's reads
// go on meanwhile. On a file still in its rollback journal, though, the
// store's writes would wait for the whole check (seconds on a large file): a
// write that finds the file locked interrupts the check instead, and the
// check starts again once the writes pause. Nothing when no verdict could be
// had.
std::optional<bool> LocalCache::checkIntegrity(Database database, std::uint64_t generation, const std::string& path,
    const SqlDatabaseKey& key)
{
    const int index = static_cast<int>(database);
    // Never creates a file: the one checked may have been moved aside since.
    auto db = SqlDatabase::open(path, SqlDatabase::Mode::ReadOnly);
    if (!db || key.isEmpty() || !db->setKey(key))
        return std::nullopt;
    db->setBusyTimeout(kBusyTimeoutSeconds);
    std::optional<bool> verdict;
    for (int attempt = 0; attempt < kCheckAttempts && !verdict; ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(kCheckPause);
        if (generation != openGenerations_[index])
            return std::nullopt;
        runningChecks_.withLock([&](auto& checks) { checks[index] = db.get(); });
        verdict = db->quickCheck();
        runningChecks_.withLock([&](auto& checks) { checks[index] = nullptr; });
    }
    return verdict;
}

void LocalCache::interruptCheck(Database database)
{
    runningChecks_.withLock([database](const auto& checks) {
        if (auto* check = checks[static_cast<int>(database)])
            check->interrupt();
    });
}

void LocalCache::waitForOpens() const
{
    {
        std::unique_lock lock(userOpensLock_);
        userOpensDone_.wait(lock, [this] { return userOpensRunning_ == 0; });
    }
    for (const auto& queue : queues_.get())
        if (queue)
            queue->waitUntilOpened();
}

void LocalCache::holdIntegrityChecks()
{
    std::lock_guard lock(checksLock_);
    checksHeld_ = true;
}

void LocalCache::releaseIntegrityChecks()
{
    std::lock_guard lock(checksLock_);
    checksHeld_ = false;
    checksReleased_.notify_all();
}

void LocalCache::waitForIntegrityChecks()
{
    releaseIntegrityChecks();
    std::vector<std::thread> finished;
    {
        std::unique_lock lock(checksLock_);
        checksDone_.wait(lock, [this] { return checksRunning_ == 0; });
        // Every thread is past its work but may still be ending: joined
        // here, so that none is left half gone when this returns (a process
        // forked then would wait for it for ever at its next check).
        finished.swap(checkThreads_);
    }
    for (auto& thread : finished)
        thread.join();
}

// A damaged file is treated as one that does not decrypt: kept aside, a new
// one made, and what was loaded from it dropped; the synchronisation then
// fills the new file again.
void LocalCache::startAfresh(Database database, std::uint64_t generation)
{
    const int index = static_cast<int>(database);
    auto queue = queueOf(database);
    // Closed or opened again since the check began.
    if (generation != openGenerations_[index] || !queue || !queue->isOpen())
        return;
    switch (database) {
    case Database::IM:
        dropAllThreads();
        resetPullStatus();
        break;
    case Database::Notify:
        dropAllNotifyCenterItems();
        resetNotifyCenterFlags();
        break;
    case Database::Common:
    case Database::Contact:
        break;
    }
    queues_.withLock([index](auto& queues) { queues[index].reset(); });
    queue->close();
    moveAside(queue->path(), "damaged");
    if (!openDatabase(database))
        return;
    forgetSyncVersions(database);
    if (database == Database::IM) {
        notifyChatsChanged();
        notifyMsgsChanged();
        pullChatsAndMsgs();
    }
}

std::string LocalCache::reopenKey() const
{
    return platform::timerKey(this, "reopen unavailable databases");
}

// A file the file system would not let us use (the disk full, the folder
// read-only) is tried again while its user stays signed in, until it opens:
// space comes back without the app being told. The files of the login are
// tried together, Common first: the others keep their versions in it.
void LocalCache::reopenLater()
{
    platform::RunLoop::main().schedule(reopenKey(), kReopenAfterSeconds, [this] {
        bool reopenedIM = false;
        for (auto database : { Database::Common, Database::Contact, Database::Notify, Database::IM }) {
            auto queue = queueOf(database);
            // Closed since, or open: nothing to do.
            if (!queue || queue->waitUntilOpened())
                continue;
            openDatabase(database);
            reopenedIM = reopenedIM || (database == Database::IM && isOpen(database));
        }
        if (reopenedIM) {
            notifyChatsChanged();
            notifyMsgsChanged();
            pullChatsAndMsgs();
        }
    });
}

bool LocalCache::openCommonDB() { return openDatabase(Database::Common); }
bool LocalCache::openNotifyCenterDB() { return openDatabase(Database::Notify); }
bool LocalCache::openContactDB() { return openDatabase(Database::Contact); }
bool LocalCache::openIMDB() { return openDatabase(Database::IM); }

bool LocalCache::openUserDatabases()
{
    {
        std::lock_guard lock(userOpensLock_);
        ++userOpensRunning_;
    }
    // On a phone of two cores four derivations side by side would each take
    // twice as long: the files the first frame shows go first.
    std::promise<void> firstKeyed;
    struct Release {
        std::promise<void>& promise;
        ~Release() { promise.set_value(); }
    };
    bool opened = true;
    {
        // Set however the opens below end: the later files' queues wait on it.
        Release release { firstKeyed };
        const auto after = firstKeyed.get_future().share();
        opened = openDatabase(Database::Common) && opened;
        for (auto database : { Database::Contact, Database::Notify })
            openDatabase(database, after);
        // Returns once the Common and IM files are ready and the
        // conversations loaded.
        opened = openDatabase(Database::IM) && opened;
    }
    for (auto database : { Database::Common, Database::IM })
        opened = isOpen(database) && opened;
    {
        std::lock_guard lock(userOpensLock_);
        --userOpensRunning_;
    }
    userOpensDone_.notify_all();
    return opened;
}

void LocalCache::closeDB()
{
    if (hooks_.clearUploadList)
        hooks_.clearUploadList();
    removeAllProject();
    if (isOpen(Database::IM))
        saveAllThreadToDB();
    dropAllThreads();
    dropAllNotifyCenterItems();
    for (auto database : { Database::Common, Database::Contact, Database::IM, Database::Notify }) {
        ++openGenerations_[static_cast<int>(database)];
        auto queue = queues_.withLock(
            [database](auto& queues) { return std::move(queues[static_cast<int>(database)]); });
        if (queue)
            queue->close();
    }
    {
        // Held checks of the files just closed are dropped.
        std::lock_guard lock(checksLock_);
        checksReleased_.notify_all();
    }
    platform::RunLoop::main().cancel(reopenKey());
    resetPullStatus();
    resetNotifyCenterFlags();
    resetViewers();
    dropCrmPinyinColumn();
}

bool LocalCache::isOpen(Database database) const
{
    auto queue = queueOf(database);
    return queue && queue->waitUntilOpened() && queue->isOpen();
}

std::shared_ptr<SqlDatabaseQueue> LocalCache::queueOf(Database database) const
{
    return queues_.withLock([database](const auto& queues) { return queues[static_cast<int>(database)]; });
}

bool LocalCache::inDatabase(Database database, const std::function<void(SqlDatabase&)>& block) const
{
    auto queue = queueOf(database);
    return queue && queue->inDatabase(block);
}

// --- Key/value tables ---

void LocalCache::storeText(const char* table, const std::optional<std::string>& value, const std::string& key)
{
    if (key.empty())
        return;
    const auto& sql = std::string_view(table) == "plist" ? kPlist : kProjectCache;
    const std::string text = value.value_or("");
    inDatabase(Database::Common, [&](SqlDatabase& db) { putKeyValueText(db, sql, key, text); });
}

std::optional<std::string> LocalCache::readText(const char* table, const std::string& key)
{
    if (key.empty())
        return std::nullopt;
    const auto& sql = std::string_view(table) == "plist" ? kPlist : kProjectCache;
    std::optional<std::string> result;
    inDatabase(Database::Common, [&](SqlDatabase& db) {
        db.query(sql.select, { key }, [&](const SqlRow& row) {
            result = row.text("value");
            return false;
        });
    });
    return result;
}

void LocalCache::storeValueForKey(const std::optional<std::string>& value, const std::string& key)
{
    storeText("plist", value, key);
}

std::optional<std::string> LocalCache::getValueForKey(const std::string& key,
    const std::optional<std::string>& defaultValue)
{
    auto value = readText("plist", key);
    return value ? value : defaultValue;
}

void LocalCache::storeProjectValueForKey(const std::optional<std::string>& value, const std::string& key)
{
    storeText("projectcache", value, key);
}

void LocalCache::storeProjectJsonLaterForKey(std::shared_ptr<const Json> value, const std::string& key)
{
    if (key.empty())
        return;
    auto queue = queueOf(Database::Common);
    if (!queue)
        return;
    // Queued behind whatever the queue holds and ahead of any later read;
    // closing the database runs what is queued before the connection goes.
    // The value is let go of there too, off the caller's thread.
    queue->async([value = std::move(value), key](SqlDatabase& db) mutable {
        const std::string text = !value || isAbsent(*value) ? std::string() : jsonStringFromObject(*value);
        value.reset();
        putKeyValueText(db, kProjectCache, key, text);
    });
}

std::optional<std::string> LocalCache::getProjectValueForKey(const std::string& key,
    const std::optional<std::string>& defaultValue)
{
    auto value = readText("projectcache", key);
    return value ? value : defaultValue;
}

void LocalCache::removeAllProject()
{
    inDatabase(Database::Common, [](SqlDatabase& db) { db.execute("delete from projectcache"); });
}

void LocalCache::storeIntValueForKey(int value, const std::string& key)
{
    storeValueForKey(std::to_string(value), key);
}

int LocalCache::getIntValueForKey(const std::string& key, int defaultValue)
{
    auto value = getValueForKey(key);
    return value ? static_cast<int>(std::strtol(value->c_str(), nullptr, 10)) : defaultValue;
}

void LocalCache::storeBoolValueForKey(bool value, const std::string& key)
{
    storeValueForKey(value ? "1" : "0", key);
}

bool LocalCache::getBoolValueForKey(const std::string& key, bool defaultValue)
{
    auto value = getValueForKey(key);
    return value ? *value == "1" : defaultValue;
}

void LocalCache::storeJsonValueForKey(const Json& value, const std::string& key)
{
    storeValueForKey(value.dump(-1, ' ', false, Json::error_handler_t::replace), key);
}

Json LocalCache::getJsonValueForKey(const std::string& key, const Json& defaultValue)
{
    auto value = getValueForKey(key);
    if (!value)
        return defaultValue;
    auto parsed = platform::parseJson(*value);
    return parsed.is_discarded() ? defaultValue : parsed;
}

void LocalCache::saveQPUsers(const Json& users)
{
    storeJsonValueForKey(users, "OAContacts");
}

Json LocalCache::loadQPUsers()
{
    return getJsonValueForKey("OAContacts", Json::array());
}

void LocalCache::setBShakeOnNewMsg(bool value)
{
    bShakeOnNewMsg_ = value;
    storeBoolValueForKey(value, "bShakeOnNewMsg");
}

namespace {

// Read (or stored) once per process; a test may forget it.
std::mutex firstRunLock;
std::optional<double> firstRunMilliseconds;

} // namespace

double LocalCache::getFirstRunTime()
{
    std::lock_guard guard(firstRunLock);
    if (!firstRunMilliseconds) {
        auto& store = instance();
        if (auto stored = store.getValueForKey("FirstRunTime")) {
            firstRunMilliseconds = std::strtod(stored->c_str(), nullptr) * 1000;
        } else {
            double now = platform::RunLoop::main().now();
            char text[64];
            std::snprintf(text, sizeof text, "%f", now);
            store.storeValueForKey(std::string(text), "FirstRunTime");
            firstRunMilliseconds = std::strtod(text, nullptr) * 1000;
        }
    }
    return *firstRunMilliseconds;
}

void LocalCache::resetFirstRunTimeForTesting()
{
    std::lock_guard guard(firstRunLock);
    firstRunMilliseconds.reset();
}

// --- Upload state ---

std::optional<UploadTask> LocalCache::getUploadStatus(const std::string& fileName)
{
    if (fileName.empty())
        return std::nullopt;
    std::optional<std::string> status;
    inDatabase(Database::Common, [&](SqlDatabase& db) {
        status = db.queryText("select status from uploads where filepath=? limit 1", { fileName });
    });
    if (!status)
        return std::nullopt;
    // A text that does not parse gives the task of no dictionary.
    return UploadTask::UploadTaskWithDic(platform::parseJson(*status));
}

void LocalCache::saveUpload(const std::string& fileName, const UploadTask& task)
{
    auto dict = UploadTask::DicFromUploadTask(task);
    auto text = dict.is_null() ? std::string() : dict.dump(-1, ' ', false, Json::error_handler_t::replace);
    if (fileName.empty() || text.empty())
        return;
    // Delete and insert commit together: a crash between them must not lose
    // the state of an upload half done.
    auto queue = queueOf(Database::Common);
    if (!queue)
        return;
    queue->inTransaction([&](SqlDatabase& db) {
        return db.execute("delete from uploads where filepath=?", { fileName })
            && db.execute("INSERT INTO uploads (filepath,status) VALUES (?,?)", { fileName, text });
    });
}

void LocalCache::removeUploadStatus(const std::string& fileName)
{
    if (fileName.empty())
        return;
    inDatabase(Database::Common,
        [&](SqlDatabase& db) { db.execute("delete from uploads where filepath=?", { fileName }); });
}

// --- Caches and app state ---

void LocalCache::clearLocalCache()
{
    auto& store = instance();
    store.deleteImageCache();
    store.deleteFileCache();
    store.deleteDBLocalCache();
}

void LocalCache::deleteImageCache()
{
    ImageCache::sharedCache().removeAll(true);
    if (hooks_.clearImageDownloaderCache)
        hooks_.clearImageDownloaderCache();
}

void LocalCache::deleteFileCache()
{
    std::error_code ec;
    for (fs::directory_iterator it(fileCacheDirectory(), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code removeError;
        fs::remove_all(it->path(), removeError);
    }
}

void LocalCache::deleteDBLocalCache()
{
    removeAllActivityDetails();
    removeAllMyListItems();
    removeAllFileRecords();
    removeAllWorkItems();
    removeAllProject();
    storeValueForKey("0", "contactVersion");
}

void LocalCache::onEnterForeground()
{
    instance()._updateMsgSyncingStatus();
}

void LocalCache::onEnterBackground()
{
    if (isOpen(Database::IM))
        saveAllThreadToDB();
}
