#pragma once
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "SDK/NetClient/DBDataSource.h"
#include "platform/foundation/Guarded.h"
#include "store/LocalCacheActivityDetails.h"
#include "store/LocalCacheChat.h"
#include "store/LocalCacheChatSync.h"
#include "store/LocalCacheCrm.h"
#include "store/LocalCacheDirectory.h"
#include "store/LocalCacheEvents.h"
#include "store/LocalCacheFileCache.h"
#include "store/LocalCacheFileRecords.h"
#include "store/LocalCacheNetDisk.h"
#include "store/LocalCacheNotifyCenter.h"
#include "store/LocalCacheUsageEvents.h"
#include "store/LocalCacheViewers.h"
#include "store/LocalCacheWorkItems.h"
#include "platform/foundation/Json.h"

class SqlDatabase;
class SqlDatabaseKey;
class SqlDatabaseQueue;

// The local store: four SQLCipher databases for one server environment, one
// signed-in user and one organisation — Common (feature caches and the
// key/value tables), Notify (notification centre), Contact (directory) and IM
// (chat). Each file is reached only through its own serial queue; an operation
// on a database that is not open does nothing and gives its empty result.
//
// Opened at login success, closed at logout and before an organisation switch,
// always from the main thread. Every other operation may be called from any
// thread, but never from inside a block of the same database's queue.
//
// The operations of each feature's tables are declared in a header of their
// own (LocalCacheChat.h, LocalCacheEvents.h, ...); they are all operations of
// this one store object.
class LocalCache : public DBDataSource,
                   public LocalCacheViewers,
                   public LocalCacheChat,
                   public LocalCacheChatSync,
                   public LocalCacheNotifyCenter,
                   public LocalCacheFileCache,
                   public LocalCacheActivityDetails,
                   public LocalCacheEvents,
                   public LocalCacheNetDisk,
                   public LocalCacheUsageEvents,
                   public LocalCacheDirectory,
                   public LocalCacheCrm,
                   public LocalCacheFileRecords,
                   public LocalCacheWorkItems {
public:
    enum class Database { Common, Notify, Contact, IM };
    // Table name → column list, exactly as the table is created.
    using TableDefinitions = std::vector<std::pair<std::string, std::string>>;

    // What the subsystems built on the store do when it opens or closes. Each
    // is set once at start-up by its owner; empty ones are skipped.
    struct Hooks {
        std::function<void()> didOpenCommonDB;       // net-disk uploads load their lists
        std::function<void()> didOpenNotifyCenterDB; // after the notification items loaded
        std::function<void()> clearUploadList;       // first step of closing
        std::function<void()> clearImageDownloaderCache;
    };

    static LocalCache& instance();
    // The same store, for holders of a weak reference (the HTTP client's
    // upload-state source).
    static std::shared_ptr<LocalCache> sharedInstance();
    LocalCache(const LocalCache&) = delete;
    LocalCache& operator=(const LocalCache&) = delete;
    ~LocalCache() override;

    Hooks& hooks() { return hooks_; }

    // --- Opening and closing (main thread) ---
    // Each opens one database behind its crash guard and returns once its
    // queue exists: the file is keyed, checked and made ready on that queue,
    // and every operation on the database waits there until it is. A file
    // that proves unusable leaves the database closed. What the open loads
    // into memory (the conversation list) is there when the call returns;
    // the notification items follow on a background thread.
    //
    // Once open, every page of a file that was there already is read on a
    // connection of its own: a damaged file is then moved aside and the
    // database started afresh (main thread), and its synchronisation versions
    // go back to "0" so that it fills again. The same holds for a file that
    // does not decrypt, and for one whose last open was cut short.
    //
    // A file the file system will not let us use (the disk full, read-only,
    // no permission) is neither moved nor deleted: the open is reported, the
    // database stays closed and is tried again every kReopenAfterSeconds on
    // the main loop's clock while signed in, and at the next open. Once it
    // opens, its synchronisation versions go back to "0": what was synced
    // meanwhile never reached it.
    bool openCommonDB();
    bool openNotifyCenterDB();
    bool openContactDB();
    bool openIMDB();
    // Login success's open of all four, each file keyed on its own queue's
    // thread. The first frame shows what the Common and IM files hold: they
    // are keyed first, side by side, and the call returns once they are
    // ready and the conversation list is loaded. The Contact and Notify
    // files are keyed after them, behind the call (whatever uses them waits
    // in their queues meanwhile). The work that follows the opens behind
    // them (the notification list, the integrity checks) waits until all
    // four are ready, so the key derivations and the loads have the
    // processor to themselves. False when the Common or IM file could not be
    // opened; the others stay open.
    bool openUserDatabases();
    // Closes all four and resets the per-login state.
    void closeDB();
    // Waits for an open still under way.
    bool isOpen(Database database) const;
    // Waits until the integrity checks of the opens so far have finished (a
    // verdict of damage is then queued on the main thread). Releases checks
    // that are held.
    void waitForIntegrityChecks();
    // A launch holds the integrity checks (each reads a whole file) until
    // its first frame is on the screen, and releases them then: the opens
    // before it check only that each file decrypts and holds its tables.
    // Checks of opens meanwhile wait; a closing drops them.
    void holdIntegrityChecks();
    void releaseIntegrityChecks();
    // Waits until every database whose open is under way is ready or has
    // failed, and until openUserDatabases() under way has returned (any
    // thread but a database queue's and the one opening). Work that can wait
    // behind a login's opens (the integrity checks, the notification list)
    // waits here: the four key derivations then have the processor to
    // themselves.
    void waitForOpens() const;

    // --- Files ---
    // Documents/localCache, created when missing (a plain file there is removed).
    static std::string localCacheDirectory();
    // "39_<environment>_<user id>_<organisation id>_<suffix>.db".
    static std::string dbNameWithSuffix(const std::string& suffix);
    static bool isThisVersionDB(const std::string& fileName);
    std::string getCommonDBPath() const;
    std::string getNotifyCenterDbPath() const;
    std::string getContactDbPath() const;
    std::string getIMDbPath() const;
    // Removes the files of other schema generations from the folder.
    void deleteAllDBFilesIfNeeded();

    // --- Schema ---
    static const TableDefinitions& tablesOf(Database database);
    // The size of the database's pages, which every connection to its file
    // is told before it reads; 0 for SQLCipher's own (1 KiB).
    static int pageSizeOf(Database database);
    // Prepares a file before its queue opens: keys it, checks the key and runs
    // the schema check. A file that does not decrypt is moved aside and a new
    // one made. False when no usable database could be made at the path (a
    // file the file system would not let us use stays as it was).
    bool setupDB(const std::string& path, const TableDefinitions& tables);
    // Drops every defined table whose stored definition differs, then creates
    // the missing ones (and the lookup indexes beside them). False when a
    // statement failed (the file could not be read or written).
    static bool checkTablesWithDB(SqlDatabase& db, const TableDefinitions& tables);

    // The key of every connection: the keychain item when one is set, else the
    // product's built-in value. Never logged.
    static std::string databaseKey();
    static bool setDatabaseKey(const std::string& key);
    // Puts another value in place of the built-in one (nullopt restores it)
    // and gives back the one it replaces. Tests of everything above the store
    // take a raw key, which skips the passphrase's key derivation at each
    // connection's first use.
    static std::optional<std::string> setBuiltInDatabaseKeyForTesting(std::optional<std::string> key);

    // --- Key/value tables (Common database) ---
    // Value first, key second. An empty key does nothing; no value stores "".
    void storeValueForKey(const std::optional<std::string>& value, const std::string& key);
    // The stored text, else the default.
    std::optional<std::string> getValueForKey(const std::string& key,
        const std::optional<std::string>& defaultValue = std::nullopt);
    void storeProjectValueForKey(const std::optional<std::string>& value, const std::string& key);
    // The value's JSON text ("" for none or an absent one), made and written
    // on the database's queue without waiting; a read issued later sees it.
    void storeProjectJsonLaterForKey(std::shared_ptr<const Json> value, const std::string& key);
    std::optional<std::string> getProjectValueForKey(const std::string& key,
        const std::optional<std::string>& defaultValue = std::nullopt);
    void removeAllProject();

    // Typed values kept as texts in the same table.
    void storeIntValueForKey(int value, const std::string& key);                  // "%d"
    int getIntValueForKey(const std::string& key, int defaultValue);              // "" reads 0
    void storeBoolValueForKey(bool value, const std::string& key);                // "1" / "0"
    bool getBoolValueForKey(const std::string& key, bool defaultValue);
    void storeJsonValueForKey(const Json& value, const std::string& key);         // JSON text
    Json getJsonValueForKey(const std::string& key, const Json& defaultValue);    // default when unparsable

    // A user list as JSON under "OAContacts"; "[]" when none.
    void saveQPUsers(const Json& users);
    Json loadQPUsers();
    bool bShakeOnNewMsg() const { return bShakeOnNewMsg_; }
    // Also stored under "bShakeOnNewMsg".
    void setBShakeOnNewMsg(bool value);
    // Milliseconds; the first run of this user's store, fixed for the process.
    static double getFirstRunTime();
    // Tests only: the first run is read again from the store at its next use.
    static void resetFirstRunTimeForTesting();

    // --- Upload state (the HTTP client's source) ---
    std::optional<UploadTask> getUploadStatus(const std::string& fileName) override;
    void saveUpload(const std::string& fileName, const UploadTask& task) override;
    void removeUploadStatus(const std::string& fileName) override;

    // --- Caches and app state ---
    static void clearLocalCache();
    void deleteImageCache();
    void deleteFileCache();
    void deleteDBLocalCache();
    static void onEnterForeground();
    void onEnterBackground();

    // --- For the store's feature tables ---
    // The database's queue, nothing while it is closed.
    std::shared_ptr<SqlDatabaseQueue> queueOf(Database database) const;
    std::shared_ptr<SqlDatabaseQueue> dbQueue() const { return queueOf(Database::Common); }
    std::shared_ptr<SqlDatabaseQueue> notifyCenterdbQueue() const { return queueOf(Database::Notify); }
    std::shared_ptr<SqlDatabaseQueue> contactdbQueue() const { return queueOf(Database::Contact); }
    std::shared_ptr<SqlDatabaseQueue> imdbQueue() const { return queueOf(Database::IM); }
    // Runs the block on the database's queue and waits; false when closed.
    bool inDatabase(Database database, const std::function<void(SqlDatabase&)>& block) const;

    double lastUpdatedAt() const { return lastUpdatedAt_; }
    void setLastUpdatedAt(double v) { lastUpdatedAt_ = v; }
    // Moves it forward, never back, in one atomic step.
    void raiseLastUpdatedAt(double v)
    {
        for (double seen = lastUpdatedAt_; v > seen && !lastUpdatedAt_.compare_exchange_weak(seen, v);) { }
    }

    static constexpr int kDBVersion = 39;
    // Seconds between the tries of a file the file system would not let us
    // use.
    static constexpr double kReopenAfterSeconds = 30;
    // The key built into the product, used while no other is set.
    static constexpr const char* kDefaultDatabaseKey = "QZ7K2M9X4B8R1T6W3N5P0L2D8F4H7J9C1V";

private:
    LocalCache() = default;
    struct Kind;
    static const Kind& kindOf(Database database);
    std::string pathOf(Database database) const;
    // The file is keyed once `keyAfter` (when given) is ready.
    bool openDatabase(Database database, std::shared_future<void> keyAfter = {});
    // Once the versions are forgotten, the setting under `doneKey` (if any)
    // is removed.
    void forgetSyncVersions(Database database, const std::string& doneKey = {});
    void checkIntegrityBehind(Database database, std::uint64_t generation,
        const std::shared_ptr<SqlDatabaseQueue>& queue, const std::shared_ptr<std::atomic<bool>>& wanted,
        const std::shared_ptr<const SqlDatabaseKey>& key);
    void startAfresh(Database database, std::uint64_t generation);
    void reopenLater();
    std::string reopenKey() const;
    std::optional<bool> checkIntegrity(Database database, std::uint64_t generation, const std::string& path,
        const SqlDatabaseKey& key);
    void interruptCheck(Database database);
    void storeText(const char* table, const std::optional<std::string>& value, const std::string& key);
    std::optional<std::string> readText(const char* table, const std::string& key);

    Hooks hooks_;
    // Taken after a notification-centre list lock when both are held.
    platform::Guarded<std::array<std::shared_ptr<SqlDatabaseQueue>, 4>> queues_;
    // Counts the opens and closes of each database (main thread): a late
    // verdict on an earlier open changes nothing.
    std::atomic<std::uint64_t> openGenerations_[4] = {};
    // Only takes turns between the checks' threads; it guards no state.
    std::mutex checkTurn_;
    // The connection of the check reading each file, while it reads. An
    // interrupt is sent under the lock: the checker lets go of its connection
    // only under it, so the pointer stays good while it is used.
    platform::Guarded<std::array<SqlDatabase*, 4>> runningChecks_;
    // A count that the destructor waits on with the condition variable,
    // which Guarded has no place for.
    std::mutex checksLock_;
    std::condition_variable checksDone_;
    int checksRunning_ = 0;
    bool checksHeld_ = false;
    std::condition_variable checksReleased_;
    // The checks' threads, joined rather than left to end on their own: a
    // thread's exit still runs the crypto library's per-thread clean-up,
    // which must not meet the library's own clean-up at process exit.
    std::vector<std::thread> checkThreads_;
    // openUserDatabases() calls under way, with the condition variable that
    // waitForOpens() waits on.
    mutable std::mutex userOpensLock_;
    mutable std::condition_variable userOpensDone_;
    int userOpensRunning_ = 0;
    std::atomic<bool> bShakeOnNewMsg_ = false;
    std::atomic<double> lastUpdatedAt_ = 0;
};

// The store that a group of its operations belongs to.
template <class Group>
LocalCache& storeOf(Group& group)
{
    return static_cast<LocalCache&>(group);
}


constexpr const char* kLastOpenDBFailed = "LastOpenDBFailed";
constexpr const char* kLastOpenDBFailedNotifyCenter = "LastOpenDBFailed_openUserNotifyCenterDB";
constexpr const char* kLastOpenDBFailedContact = "LastOpenDBFailed_openUserContactDB";
constexpr const char* kLastOpenDBFailedIM = "LastOpenDBFailed_openUserIMDB";
// Followed by the file's name: set while the file could not be opened.
constexpr const char* kUnavailableDBPrefix = "LocalCacheUnavailable_";
