// A disk that fills up or turns read-only for a while must cost the user
// nothing: the store's files are kept where they are, with every row, and
// used again once the file system lets us. Only a file that opens and truly
// does not decrypt is moved aside.
//
// The faults are made by a file layer put beneath the store's own, so the
// test runs wherever it is built (no mounts needed).
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "store/LocalCache.h"
#include "store/SqlDatabase.h"
#include "store/SqlLogWriteVfs.h"
#include "support/TestHome.h"

#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

namespace fs = std::filesystem;
using Database = LocalCache::Database;

namespace {

enum class IoFault { None, DiskFull, ReadOnly, NoPermission };

// SQLite's default file layer with faults put in on demand: files opened
// through it keep their own methods behind a table of ours.
class FaultyFileSystem {
public:
    FaultyFileSystem()
    {
        system_ = sqlite3_vfs_find(nullptr);
        vfs_ = *system_;
        vfs_.zName = "quorbel-test-faults";
        vfs_.pNext = nullptr;
        vfs_.xOpen = &FaultyFileSystem::open;
        methods_ = {};
        methods_.iVersion = 3;
        methods_.xClose = [](sqlite3_file* f) {
            auto* real = realOf(f);
            {
                std::lock_guard lock(self().lock_);
                self().files_.erase(f);
            }
            f->pMethods = real;
            return real->xClose(f);
        };
        methods_.xRead = [](sqlite3_file* f, void* data, int n, sqlite3_int64 at) {
            return realOf(f)->xRead(f, data, n, at);
        };
        methods_.xWrite = [](sqlite3_file* f, const void* data, int n, sqlite3_int64 at) {
            switch (self().fault_.load()) {
            case IoFault::DiskFull: return SQLITE_FULL;
            case IoFault::ReadOnly: return SQLITE_READONLY;
            default: return realOf(f)->xWrite(f, data, n, at);
            }
        };
        methods_.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) { return realOf(f)->xTruncate(f, size); };
        methods_.xSync = [](sqlite3_file* f, int flags) { return realOf(f)->xSync(f, flags); };
        methods_.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) { return realOf(f)->xFileSize(f, size); };
        methods_.xLock = [](sqlite3_file* f, int level) { return realOf(f)->xLock(f, level); };
        methods_.xUnlock = [](sqlite3_file* f, int level) { return realOf(f)->xUnlock(f, level); };
        methods_.xCheckReservedLock = [](sqlite3_file* f, int* out) { return realOf(f)->xCheckReservedLock(f, out); };
        methods_.xFileControl = [](sqlite3_file* f, int op, void* arg) { return realOf(f)->xFileControl(f, op, arg); };
        methods_.xSectorSize = [](sqlite3_file* f) { return realOf(f)->xSectorSize(f); };
        methods_.xDeviceCharacteristics = [](sqlite3_file* f) { return realOf(f)->xDeviceCharacteristics(f); };
        // The shared index beside a log is made anew after every clean
        // close: on a full or read-only disk it cannot be.
        methods_.xShmMap = [](sqlite3_file* f, int region, int size, int extend, void volatile** out) {
            switch (self().fault_.load()) {
            case IoFault::DiskFull: return SQLITE_IOERR_SHMSIZE;
            case IoFault::ReadOnly: return SQLITE_CANTOPEN;
            default: return realOf(f)->xShmMap(f, region, size, extend, out);
            }
        };
        methods_.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
            return realOf(f)->xShmLock(f, offset, n, flags);
        };
        methods_.xShmBarrier = [](sqlite3_file* f) { realOf(f)->xShmBarrier(f); };
        methods_.xShmUnmap = [](sqlite3_file* f, int deleteFlag) { return realOf(f)->xShmUnmap(f, deleteFlag); };
        methods_.xFetch = [](sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
            return realOf(f)->xFetch(f, at, n, out);
        };
        methods_.xUnfetch = [](sqlite3_file* f, sqlite3_int64 at, void* p) { return realOf(f)->xUnfetch(f, at, p); };
        instance_ = this;
        installed_ = SqlLogWriteVfs::setLayerBelow(&vfs_);
    }
    ~FaultyFileSystem()
    {
        SqlLogWriteVfs::setLayerBelow(nullptr);
        instance_ = nullptr;
    }
    FaultyFileSystem(const FaultyFileSystem&) = delete;
    FaultyFileSystem& operator=(const FaultyFileSystem&) = delete;

    bool installed() const { return installed_; }
    void set(IoFault fault) { fault_ = fault; }

private:
    static FaultyFileSystem& self() { return *instance_; }

    static const sqlite3_io_methods* realOf(sqlite3_file* f)
    {
        std::lock_guard lock(self().lock_);
        return self().files_.at(f);
    }

    static int open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
    {
        auto& fs = self();
        const auto fault = fs.fault_.load();
        if (fault == IoFault::NoPermission)
            return SQLITE_CANTOPEN;
        if (fault == IoFault::ReadOnly && (flags & SQLITE_OPEN_READWRITE)) {
            // As the system's layer does when the file system refuses to
            // write: the file is opened for reading, if it is there.
            flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
        }
        const int rc = fs.system_->xOpen(fs.system_, name, file, flags, outFlags);
        if (rc != SQLITE_OK || !file->pMethods)
            return rc;
        std::lock_guard lock(fs.lock_);
        fs.files_[file] = file->pMethods;
        file->pMethods = &fs.methods_;
        return rc;
    }

    static inline FaultyFileSystem* instance_ = nullptr;
    sqlite3_vfs* system_ = nullptr;
    sqlite3_vfs vfs_ {};
    sqlite3_io_methods methods_ {};
    std::atomic<IoFault> fault_ = IoFault::None;
    std::mutex lock_;
    std::map<sqlite3_file*, const sqlite3_io_methods*> files_;
    bool installed_ = false;
};

constexpr Database kAllDatabases[] = { Database::Common, Database::Notify, Database::Contact, Database::IM };

class LocalCacheIoErrorTest : public testsupport::QuorbelTest {
protected:
    void SetUp() override
    {
        ServerEnvironment::instance().setEnviroment(0);
        QZUser::currentUser().setUserId("5150");
        QZUser::currentUser().setOrganizationId("2002");
        ASSERT_TRUE(files.installed());
        // A raw key: the cases open files dozens of times, and what they
        // test is not the key's derivation.
        ASSERT_TRUE(LocalCache::setDatabaseKey("x'" + std::string(64, 'a') + "'"));
    }
    void TearDown() override
    {
        files.set(IoFault::None);
        store.closeDB();
        store.waitForIntegrityChecks();
        LocalCache::setDatabaseKey("");
    }

    static const char* firstTable(Database database) { return LocalCache::tablesOf(database)[0].first.c_str(); }

    std::int64_t rowsOf(Database database)
    {
        std::int64_t n = -1;
        store.inDatabase(database, [&](SqlDatabase& db) {
            n = db.queryInt64(std::string("select count(*) from ") + firstTable(database)).value_or(-1);
        });
        return n;
    }

    // Every name in the store's folder with its size.
    static std::map<std::string, std::uintmax_t> folder()
    {
        std::map<std::string, std::uintmax_t> names;
        for (auto& entry : fs::directory_iterator(LocalCache::localCacheDirectory()))
            if (entry.is_regular_file() && entry.path().extension() == ".db")
                names[entry.path().filename().string()] = entry.file_size();
        return names;
    }

    static std::set<std::string> namesIn(const std::map<std::string, std::uintmax_t>& listing)
    {
        std::set<std::string> names;
        for (const auto& [name, size] : listing)
            names.insert(name);
        return names;
    }

    static bool anyGuardSet()
    {
        auto& defaults = platform::UserDefaults::standard();
        const auto all = defaults.dictionaryRepresentation();
        for (const auto& [key, value] : all.items())
            if (key.rfind("LastOpenDBFailed", 0) == 0 && defaults.boolForKey(key))
                return true;
        return false;
    }

    FaultyFileSystem files;
    LocalCache& store = LocalCache::instance();
};

TEST_F(LocalCacheIoErrorTest, FileSystemThatRefusesKeepsEveryFileAndItsRowsForLater)
{
    enum class Back { ByTheRetry, AtTheNextOpen };
    struct Case {
        const char* name;
        IoFault fault;
        Back back;
    } cases[] = {
        { "full disk, space comes back", IoFault::DiskFull, Back::ByTheRetry },
        { "full disk, next launch", IoFault::DiskFull, Back::AtTheNextOpen },
        { "read-only, write access comes back", IoFault::ReadOnly, Back::ByTheRetry },
        { "read-only, next launch", IoFault::ReadOnly, Back::AtTheNextOpen },
        { "no permission, next launch", IoFault::NoPermission, Back::AtTheNextOpen },
    };
    testsupport::VirtualClock clock;
    int user = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QZUser::currentUser().setUserId("51" + std::to_string(++user));
        ASSERT_TRUE(store.openUserDatabases());
        for (auto database : kAllDatabases)
            store.inDatabase(database, [&](SqlDatabase& db) {
                db.execute(std::string("INSERT INTO ") + firstTable(database) + " DEFAULT VALUES");
            });
        store.storeValueForKey("v42", kLastChatVersion);
        std::map<Database, std::int64_t> rows;
        for (auto database : kAllDatabases)
            rows[database] = rowsOf(database);
        store.closeDB();
        store.waitForIntegrityChecks();
        const auto before = folder();

        files.set(c.fault);
        EXPECT_FALSE(store.openUserDatabases());
        for (auto database : kAllDatabases)
            EXPECT_FALSE(store.isOpen(database)) << firstTable(database);
        // Nothing moved aside, nothing deleted, nothing new.
        EXPECT_EQ(namesIn(folder()), namesIn(before));
        // The open ended: the next launch must not take the files for ones
        // that crashed it.
        EXPECT_FALSE(anyGuardSet());
        platform::RunLoop::main().runUntil([] { return false; }, 0.05);

        files.set(IoFault::None);
        if (c.back == Back::ByTheRetry) {
            ASSERT_TRUE(testsupport::runUntil([&] {
                clock.advance(LocalCache::kReopenAfterSeconds);
                for (auto database : kAllDatabases)
                    if (!store.isOpen(database))
                        return false;
                return true;
            }));
        } else {
            store.closeDB();
            ASSERT_TRUE(store.openUserDatabases());
        }
        for (auto database : kAllDatabases)
            EXPECT_EQ(rowsOf(database), rows[database]) << firstTable(database);
        EXPECT_EQ(namesIn(folder()), namesIn(before));
        // What was synchronised while the file was closed never reached it:
        // its synchronisation starts over.
        EXPECT_EQ(store.getValueForKey(kLastChatVersion), "0");
        EXPECT_FALSE(anyGuardSet());
        store.closeDB();
        store.waitForIntegrityChecks();
    }
}

// The check above must not hide the case the store exists to handle: a file
// that opens but does not decrypt is still moved aside, and a fresh one used.
TEST_F(LocalCacheIoErrorTest, FileUnderAnotherKeyIsStillMovedAside)
{
    const auto path = store.getContactDbPath();
    {
        auto db = SqlDatabase::open(path);
        ASSERT_TRUE(db && db->setKey("SOMEONEELSESKEY0123456789ABCDEFGHI"));
        ASSERT_TRUE(db->execute("CREATE TABLE kept (a)"));
    }
    ASSERT_TRUE(store.openContactDB());
    ASSERT_TRUE(store.isOpen(Database::Contact));
    int aside = 0;
    for (auto& entry : fs::directory_iterator(LocalCache::localCacheDirectory()))
        aside += entry.path().filename().string().find(".unreadable-") != std::string::npos;
    EXPECT_EQ(aside, 1);
}

} // namespace
