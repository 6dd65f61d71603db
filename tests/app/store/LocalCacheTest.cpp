/*
 * Runs LocalCache through real files on disk, checking how its four databases are named,
 * encrypted, opened, repaired and closed. A test signs in an identity, which decides the file
 * paths, then opens databases and writes through the store or through a separate raw connection
 * made by openRaw. It then reads back through the store or straight from the files. The store, the
 * signed-in user, the environment and the reachability override are shared by the whole process,
 * so the fixture sets them up and closes the store around each test. A test that alters a file
 * from outside closes the store first, and waits for integrity checks where one may still be
 * reading that file.
 */
#include "SDK/NetClient/QZUser.h"
#include "app/RawStoreKey.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "SDK/NetClient/StoredValues.h"
#include "chat/Thread.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Reachability.h"
#include "store/LocalCache.h"
#include "store/SqlDatabase.h"
#include "store/SqlDatabaseKey.h"
#include "store/SqlDatabaseQueue.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Database = LocalCache::Database;

namespace {

// Sets the three values that go into a database file name. The paths are computed from them at the
// time of asking, so sign in before asking for a path or opening a database. An absent
// organization is a case of its own and appears in the name as "(null)".
void signIn(const std::string& userId, const std::optional<std::string>& organizationId, unsigned environment = 0)
{
    ServerEnvironment::instance().setEnviroment(environment);
    QZUser::currentUser().setUserId(userId);
    QZUser::currentUser().setOrganizationId(organizationId);
}

// Replaces whatever the file held, because an output stream opened this way truncates. The
// temporary stream is closed at the end of the statement, so the bytes can be read back straight
// away. The parent folder must exist: a stream that fails to open reports nothing.
void touch(const std::string& path, const std::string& bytes = "x")
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A file of the store made outside it, as an earlier version left it; with
// a page size, as this version writes it.
std::unique_ptr<SqlDatabase> openRaw(const std::string& path, const std::string& key = LocalCache::kDefaultDatabaseKey,
    int pageSize = 0)
{
    // The expectations here record a failure without ending the test, so a failed open still comes
    // back to the caller as a null pointer.
    auto db = SqlDatabase::open(path);
    // Setting a key succeeds even when it is the wrong one for the file. The mismatch shows only
    // when the file is read, which is what verifyKey is used for in the tests.
    EXPECT_TRUE(db && db->setKey(key));
    if (db && pageSize) {
        EXPECT_TRUE(db->execute("PRAGMA cipher_page_size = " + std::to_string(pageSize)));
    }
    return db;
}

// Fixture that gives each test an offline store with a known identity and closes it again
// afterwards, since the store itself outlives the test.
class LocalCacheTest : public apptest::AppTest {
    // Declared ahead of the store reference, so it is constructed before this fixture asks for the
    // store, and it lasts until after TearDown.
    ProductBuiltInDatabaseKey builtInKey;

public:
    // Public because the killed-writer helper, a free function, calls it through the fixture. The
    // result stays -1 when the query gives no number or the block does not run, so a missing table
    // or a closed database cannot pass for a count of 0.
    std::int64_t count(Database database, const std::string& sql)
    {
        std::int64_t n = -1;
        store.inDatabase(database, [&](SqlDatabase& db) { n = db.queryInt64(sql).value_or(-1); });
        return n;
    }

protected:
    void SetUp() override
    {
        // No server here: the store's syncs are answered offline at once.
        platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
        // A default identity, so that paths exist before a test chooses its own; the IM file for
        // it is 39_0_1001_2002_IM.db.
        signIn("1001", "2002");
    }
    void TearDown() override
    {
        // A sync the open started is answered before the store closes, so
        // that its answer never reaches the next test.
        testsupport::runUntil([&] { return !store.isPullingAllNotifyItems(); });
        // Closed while the offline override still holds, so that no sync of this test can find the
        // network reachable.
        store.closeDB();
        platform::Reachability::shared().setOverride(std::nullopt);
    }

    // Follows the identity signed in at the moment of the call. A test that switches users must
    // take the path while the user it belongs to is signed in.
    std::string pathOf(Database database)
    {
        switch (database) {
        case Database::Common: return store.getCommonDBPath();
        case Database::Notify: return store.getNotifyCenterDbPath();
        case Database::Contact: return store.getContactDbPath();
        case Database::IM: return store.getIMDbPath();
        }
        // Reached only by a value outside the four enumerators; the switch has no default, so a
        // compiler can warn when a new enumerator is not handled.
        return {};
    }

    // One instance serves the whole process, so anything left open or hooked would be met by the
    // next test run in it.
    LocalCache& store = LocalCache::instance();
};

TEST_F(LocalCacheTest, FilesAreNamedByGenerationEnvironmentUserAndOrganisation)
{
    // The parts are generation, environment, user, organization and suffix, joined by underscores.
    // In the last case each slash becomes an underscore while the dots stay: "../../x" gives
    // ".._.._x" and "a/b" gives "a_b".
    struct Case {
        unsigned environment;
        std::string user;
        std::optional<std::string> organization;
        std::string expected;
    } cases[] = {
        { 0, "1001", "2002", "39_0_1001_2002_IM.db" },
        { 3, "7", "8", "39_3_7_8_IM.db" },
        { 0, "1001", std::nullopt, "39_0_1001_(null)_IM.db" },
        { 0, "../../x", "a/b", "39_0_.._.._x_a_b_IM.db" },
    };
    for (const auto& c : cases) {
        signIn(c.user, c.organization, c.environment);
        EXPECT_EQ(LocalCache::dbNameWithSuffix("IM"), c.expected);
        // The parent must be the cache folder itself, which shows that an identity containing
        // slashes cannot lead the path into another directory.
        EXPECT_EQ(fs::path(store.getIMDbPath()).parent_path(), fs::path(LocalCache::localCacheDirectory()));
    }
}

TEST_F(LocalCacheTest, GenerationTestIsAnUnanchoredPatternSearch)
{
    // The cases fit a search for "39_", then at least two characters other than line ends, then
    // "db", with anything before or after. "39_xydb" has x and y between and matches; "39_xdb" has
    // only x and does not. In "39_x\nq39_xydb" the first "39_" is stopped by the line end, and the
    // search succeeds from the second.
    struct Case {
        const char* name;
        bool current;
    } cases[] = {
        { "39_0_1001_2002_IM.db", true },
        { "39_0_1001_2002_IM.db-journal", true },
        { "38_0_1001_2002_IM.db", false },
        { "38_0_139_2002_IM.db", true },  // "39_2002_IM.db" inside
        { "notes.txt", false },
        { "39_xydb", true },              // "." is any character
        { "39_xdb", false },
        { "39_中文db", true },             // characters, not bytes
        { "39_中db", false },
        { "39_x\nydb", false },            // but no line end
        { "39_x\rydb", false },
        { "39_x\nq39_xydb", true },         // a later place in the name
        { "39_39_db", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(LocalCache::isThisVersionDB(c.name), c.current) << c.name;
}

TEST_F(LocalCacheTest, FolderReplacesAPlainFileAndOpeningCommonSweepsOldGenerations)
{
    const auto folderPath = platform::Sandbox::documents() + "/localCache";
    // A plain file now stands where the folder belongs; asking for the folder has to clear it away
    // and create the directory.
    touch(folderPath);
    const auto folder = LocalCache::localCacheDirectory();
    ASSERT_TRUE(fs::is_directory(folder));

    // Creating a table makes SQLite write the file, which an open alone does not. The connection
    // is a temporary, gone at the end of the statement, so the side files made next are not its
    // own.
    openRaw(folder + "/39_0_1001_2002_IM.db")->execute("CREATE TABLE t (a)");
    for (const char* name : { "38_0_1001_2002_IM.db", "38_0_1001_2002_IM.db-wal", "38_0_1001_2002_IM.db-shm",
             "39_0_1001_2002_IM.db-journal", "39_0_1001_2002_IM.db-wal", "39_0_1001_2002_IM.db-shm", "notes.txt" })
        touch(folder + "/" + name);
    // A directory whose name does not match the current generation, to show that the sweep takes
    // files and leaves directories.
    fs::create_directory(folder + "/old");

    // Opening the common database runs the sweep. The IM database stays closed here, because
    // opening it would make SQLite deal with the dummy log and journal files checked below.
    ASSERT_TRUE(store.openCommonDB());
    // Side files go or stay with their database.
    for (const char* name : { "38_0_1001_2002_IM.db", "38_0_1001_2002_IM.db-wal", "38_0_1001_2002_IM.db-shm", "notes.txt" })
        EXPECT_FALSE(fs::exists(folder + "/" + name)) << name;
    // Side files carry the database's name with an ending, so the unanchored generation test keeps
    // them along with it.
    for (const char* name : { "39_0_1001_2002_IM.db", "39_0_1001_2002_IM.db-journal", "39_0_1001_2002_IM.db-wal",
             "39_0_1001_2002_IM.db-shm" })
        EXPECT_TRUE(fs::exists(folder + "/" + name)) << name;
    EXPECT_TRUE(fs::is_directory(folder + "/old"));
}

TEST_F(LocalCacheTest, FilesAreEncryptedAndUnreadableWithoutTheKey)
{
    ASSERT_TRUE(store.openCommonDB());
    store.storeValueForKey("visible-marker-123", "secret");
    // The store is closed first so that the file is no longer in use when its bytes are read
    // directly.
    store.closeDB();

    const auto path = store.getCommonDBPath();
    const auto bytes = testsupport::readFileBytes(path);
    // Guards the searches that follow: in an empty or tiny file the marker would be absent whether
    // or not anything had been encrypted.
    ASSERT_GT(bytes.size(), 1024u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test. A
    // plain SQLite file begins with exactly this text.
    EXPECT_NE(bytes.rfind("SQLite format 3", 0), 0u);
    EXPECT_EQ(bytes.find("visible-marker-123"), std::string::npos);
    // The name of the table would stand readable in the schema of an unencrypted file.
    EXPECT_EQ(bytes.find("plist"), std::string::npos);

    auto plain = SqlDatabase::open(path);  // as plain SQLite would
    EXPECT_FALSE(plain->verifyKey());
    // This key has the same length as the built-in one, 34 characters, so the refusal depends on
    // its content and not on its size.
    EXPECT_FALSE(openRaw(path, "WRONGKEYWRONGKEYWRONGKEYWRONGKEY12")->verifyKey());
    auto keyed = openRaw(path);
    EXPECT_EQ(keyed->queryText("select value from plist where key=?", { "secret" }), "visible-marker-123");
}

TEST_F(LocalCacheTest, KeyComesFromTheKeychainSettingWithTheBuiltInDefault)
{
    EXPECT_EQ(LocalCache::databaseKey(), LocalCache::kDefaultDatabaseKey);
    EXPECT_EQ(std::string(LocalCache::kDefaultDatabaseKey).size(), 34u);
    // Set before the open, because the file is created under the key in force at that moment.
    ASSERT_TRUE(LocalCache::setDatabaseKey("OTHERKEY0123456789OTHERKEY01234567"));
    EXPECT_EQ(LocalCache::databaseKey(), "OTHERKEY0123456789OTHERKEY01234567");

    ASSERT_TRUE(store.openCommonDB());
    store.storeValueForKey("v", "k");
    store.closeDB();
    // Checked from both sides: the configured key opens the file and the built-in one does not, so
    // the setting really reached the encryption.
    EXPECT_TRUE(openRaw(store.getCommonDBPath(), "OTHERKEY0123456789OTHERKEY01234567")->verifyKey());
    EXPECT_FALSE(openRaw(store.getCommonDBPath())->verifyKey());

    ASSERT_TRUE(LocalCache::setDatabaseKey(""));
    EXPECT_EQ(LocalCache::databaseKey(), LocalCache::kDefaultDatabaseKey);
}

TEST_F(LocalCacheTest, FileThatDoesNotDecryptIsKeptAsideAndAFreshOneMade)
{
    const auto path = store.getCommonDBPath();
    {
        // The inner scope drops this connection before the bytes are read and before the store
        // opens the same path.
        auto db = openRaw(path, "SOMEONEELSESKEY0123456789ABCDEFGHI");
        db->execute("CREATE TABLE kept (a)");
        db->execute("INSERT INTO kept VALUES (?)", { "old data" });
    }
    const auto before = testsupport::readFileBytes(path);

    // The open is expected to succeed even though the key does not fit: the foreign file gives up
    // its name and a new one takes it.
    ASSERT_TRUE(store.openCommonDB());
    store.storeValueForKey("1", "fresh");
    EXPECT_EQ(store.getValueForKey("fresh"), "1");

    std::vector<fs::path> aside;
    for (auto& entry : fs::directory_iterator(LocalCache::localCacheDirectory()))
        if (entry.path().filename().string().find(".unreadable-") != std::string::npos)
            aside.push_back(entry.path());
    // Exactly one file, since this one was written without a write-ahead log and so has nothing to
    // take along.
    ASSERT_EQ(aside.size(), 1u);
    // Identical bytes show that the file was moved and not rewritten, so whoever has its key can
    // still read it.
    EXPECT_EQ(testsupport::readFileBytes(aside[0].string()), before);
}

// The store's files keep their latest commits in a write-ahead log beside
// them. A file kept aside must take its log along: without it the copy lacks
// those commits, and the log, left at the old name, belongs to no file there.
TEST_F(LocalCacheTest, FileKeptAsideTakesItsWriteAheadLogAlong)
{
    const auto path = store.getCommonDBPath();
    const std::string otherKey = "SOMEONEELSESKEY0123456789ABCDEFGHI";
    constexpr int kRows = 50;
    {
        // Commits that are only in the log: copied while the writer is open.
        const auto writer = platform::Sandbox::documents() + "/writer.db";
        // The connection has to stay open until both copies are made. When the last connection to
        // a database closes, SQLite folds the log into the file and deletes it, and the case under
        // test would be gone.
        auto db = openRaw(writer, otherKey);
        ASSERT_TRUE(db->useWriteAheadLog());
        ASSERT_TRUE(db->execute("CREATE TABLE kept (a)"));
        for (int i = 0; i < kRows; ++i)
            ASSERT_TRUE(db->execute("INSERT INTO kept VALUES (?)", { i }));
        // Confirms the starting condition: with an empty log the copy of the main file would hold
        // all the rows by itself and the test would prove nothing.
        ASSERT_GT(fs::file_size(writer + "-wal"), 0u);
        // SQLite finds a log by the database's name plus "-wal", so both copies must take the new
        // name together.
        fs::copy_file(writer, path);
        fs::copy_file(writer + "-wal", path + "-wal");
    }

    ASSERT_TRUE(store.openCommonDB());
    store.storeValueForKey("1", "fresh");
    EXPECT_EQ(store.getValueForKey("fresh"), "1");
    store.closeDB();
    // A check may still have the files open after the close; waiting lets the folder settle before
    // it is listed.
    store.waitForIntegrityChecks();

    std::vector<std::string> aside;
    for (auto& entry : fs::directory_iterator(LocalCache::localCacheDirectory()))
        if (entry.path().filename().string().find(".unreadable-") != std::string::npos)
            aside.push_back(entry.path().string());
    // A name sorts before any longer name that begins with it, so "x" comes ahead of "x-wal" and
    // the database itself lands in front.
    std::sort(aside.begin(), aside.end());
    ASSERT_FALSE(aside.empty());
    // The file and what goes with it, under one name.
    for (const auto& name : aside)
        EXPECT_EQ(name.rfind(aside[0], 0), 0u) << name;
    // Opening the database under its new name lets SQLite pick up the log beside it. All 50 rows
    // appear only if the two still fit together.
    auto kept = openRaw(aside[0], otherKey);
    EXPECT_EQ(kept->queryInt64("select count(*) from kept"), kRows);
    // The fresh file holds nothing of the other.
    ASSERT_TRUE(store.openCommonDB());
    EXPECT_EQ(count(Database::Common, "select count(*) from sqlite_master where name='kept'"), 0);
}

// Bytes flipped inside a file (a failing flash page) used to leave every row
// on the damaged pages unreadable, silently, for ever. The check behind the
// open notices, keeps the file aside, starts it afresh and sends its
// synchronisation back to version "0" so that it fills again. A file that
// does not decrypt is treated the same; a sound file is kept as it is.
TEST_F(LocalCacheTest, DamagedOrUnreadableFileStartsAfreshAndItsSyncStartsOver)
{
    // One row of the table describes a database, the sync version keys that belong to it, the harm
    // done to its file and the mark expected in the name of the file kept aside. The mark is null
    // for the sound file, where nothing may be moved.
    struct Case {
        const char* name;
        Database database;
        std::vector<const char*> versionKeys;
        enum { FlipBytes, OtherKey, Sound } harm;
        const char* asideMark;  // in the name of the file kept aside
    } cases[] = {
        { "IM with a damaged page", Database::IM, { kLastPulledMsgId, kLastChatVersion }, Case::FlipBytes, ".damaged-" },
        { "Notify with a damaged page", Database::Notify, { kNotifyCenterLastestVersionKey }, Case::FlipBytes,
            ".damaged-" },
        { "IM under another key", Database::IM, { kLastPulledMsgId, kLastChatVersion }, Case::OtherKey, ".unreadable-" },
        { "sound IM", Database::IM, { kLastPulledMsgId, kLastChatVersion }, Case::Sound, nullptr },
    };
    // With about 120 bytes of text per row this gives at least 360,000 bytes, so the middle of the
    // file lies far from its first page.
    constexpr int kRows = 3000;
    auto rowsOf = [&](Database database) {
        return count(database, database == Database::IM ? "select count(*) from message" : "select count(*) from notifyCenter");
    };
    // The common database comes first because it holds the sync versions, which the store must be
    // able to reset when a file turns out damaged. The assertions leave only this lambda when they
    // fail, not the test.
    auto open = [&](Database database) {
        ASSERT_TRUE(store.openCommonDB());
        ASSERT_TRUE(database == Database::IM ? store.openIMDB() : store.openNotifyCenterDB());
    };
    auto asideFiles = [&](const char* mark) {
        std::vector<std::string> found;
        for (auto& entry : fs::directory_iterator(LocalCache::localCacheDirectory()))
            if (entry.path().filename().string().find(mark) != std::string::npos)
                found.push_back(entry.path().string());
        return found;
    };
    int user = 0;
    for (const auto& c : cases) {
        // Each case gets a user of its own, "701" to "704", so none of them meets a file left by
        // the one before.
        signIn("70" + std::to_string(++user), "2002");
        const auto path = pathOf(c.database);
        open(c.database);
        // Rows enough for a file of a few hundred pages.
        const std::string text(120, 'x');
        if (c.database == Database::IM) {
            store.inDatabase(Database::IM, [&](SqlDatabase& db) {
                // One transaction for all the inserts, so that filling the table costs a single
                // commit and not 3000.
                db.beginTransaction();
                // The remainder by 7 spreads the messages over seven conversations, "c0" to "c6",
                // while message ids stay distinct and each time is one later than the last.
                for (int i = 0; i < kRows; ++i)
                    db.execute("INSERT INTO message (targetid,msgid,content,timeStamp,syncstatus) VALUES (?,?,?,?,2)",
                        { "c" + std::to_string(i % 7), "m" + std::to_string(i), text, 1772442000.0 + i });
                db.commit();
            });
        } else {
            Json items = Json::array();
            for (int i = 0; i < kRows; ++i)
                items.push_back({ { "id", "n" + std::to_string(i) }, { "objectType", "211" }, { "title", text },
                    { "status", "1" }, { "unread", "1" }, { "version", "1" } });
            // Notifications go in through the store's own merge, so the rows have the form that
            // the reload after the reopen expects.
            store.mergeNotifyCenterItems(items);
        }
        // Any value other than "0" would do; it makes a reset visible afterwards, and in the sound
        // case shows that none took place.
        for (const char* key : c.versionKeys)
            store.storeValueForKey("v42", key);
        ASSERT_EQ(rowsOf(c.database), kRows) << c.name;
        store.closeDB();
        // The check behind the open may still be reading through its own connection, so it must
        // end before the file is changed from outside.
        store.waitForIntegrityChecks();

        std::string damaged;
        if (c.harm == Case::FlipBytes) {
            damaged = testsupport::readFileBytes(path);
            // Flips 16 bytes in the middle and keeps the length. XOR with a nonzero value changes
            // each byte for certain, where writing a constant might leave some as they were. The
            // start of the file stays intact, so the key still fits and the harm shows only when
            // that page is read.
            for (std::size_t i = damaged.size() / 2; i < damaged.size() / 2 + 16; ++i)
                damaged[i] = static_cast<char>(damaged[i] ^ 0x5a);
            touch(path, damaged);
        }
        if (c.harm == Case::OtherKey) {
            // The old file goes first, so that a new one is created under the other key. Its bytes
            // are kept for the comparison with the file set aside.
            fs::remove(path);
            auto db = openRaw(path, "SOMEONEELSESKEY0123456789ABCDEFGHI");
            ASSERT_TRUE(db->execute("CREATE TABLE message (a)"));
            damaged = testsupport::readFileBytes(path);
        }
        // For a foreign key the replacement happens inside this call; for flipped bytes the call
        // succeeds on the damaged file and the replacement comes later.
        open(c.database);
        store.waitForIntegrityChecks();
        if (c.harm == Case::FlipBytes) {
            // The verdict of the check is acted on through the main loop, so the test keeps that
            // loop turning until the file is aside and its successor is open.
            ASSERT_TRUE(testsupport::runUntil([&] { return !asideFiles(c.asideMark).empty() && store.isOpen(c.database); }))
                << c.name;
        }
        // Lets the main loop run a little longer in all the cases. In the sound case this gives a
        // mistaken verdict the time to show itself.
        platform::RunLoop::main().runUntil([] { return false; }, 0.05);

        if (c.harm == Case::Sound) {
            EXPECT_TRUE(asideFiles(".damaged-").empty()) << c.name;
            EXPECT_EQ(rowsOf(c.database), kRows) << c.name;
            for (const char* key : c.versionKeys)
                EXPECT_EQ(store.getValueForKey(key), "v42") << c.name << " " << key;
        } else {
            const auto aside = asideFiles(c.asideMark);
            ASSERT_EQ(aside.size(), 1u) << c.name;
            // The damaged bytes must be preserved exactly, so that rows on the intact pages are
            // still there to be recovered.
            EXPECT_EQ(testsupport::readFileBytes(aside[0]), damaged) << c.name;
            EXPECT_EQ(rowsOf(c.database), 0) << c.name;
            for (const char* key : c.versionKeys)
                EXPECT_EQ(store.getValueForKey(key), "0") << c.name << " " << key;
            if (c.database == Database::IM)
                EXPECT_TRUE(store.queryMsgLists().empty()) << c.name;
            else
                EXPECT_TRUE(store.getAllLocalNotifyCenterItems().empty()) << c.name;
            // The folder is shared by the cases, so a file left here would be counted by the next
            // case that looks for the same mark.
            fs::remove(aside[0]);
        }
        store.closeDB();
        store.waitForIntegrityChecks();
    }
}

// Each case makes a file with the given stored tables and rows, opens the IM
// database and tells which tables kept their row.
TEST_F(LocalCacheTest, SchemaCheckRebuildsChangedTablesAndKeepsTheRest)
{
    // Each entry pairs a table name with its column list. The indexes rely on the order: message
    // first, msglist second.
    const std::string message = LocalCache::tablesOf(Database::IM)[0].second;
    const std::string msglist = LocalCache::tablesOf(Database::IM)[1].second;
    // Cuts from the last ",tmSend" to the end of the list, which makes a table as it was before
    // that column existed.
    const std::string withoutTmSend = message.substr(0, message.rfind(",tmSend"));
    std::string respaced = msglist;
    // Each comma becomes four characters: space, comma, line break, space. The new comma sits at
    // position at + 1, so the step of 3 continues behind it; a smaller step could find the same
    // comma again and never finish.
    for (std::size_t at = 0; (at = respaced.find(',', at)) != std::string::npos; at += 3)
        respaced.replace(at, 1, " ,\n ");
    std::string upperCased = msglist;
    // 11 is the length of "chatid text". Only the case of the type changes, which SQLite itself
    // would ignore, yet the comparison counts it as a change.
    upperCased.replace(upperCased.find("chatid text"), 11, "chatid TEXT");

    // Expected outcomes: a table whose definition differs is rebuilt empty, one that differs only
    // in white space keeps its row, and a table unknown to the store is left alone.
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> stored;  // table, column list
        std::vector<std::pair<std::string, bool>> keepsRow;
    } cases[] = {
        { "column missing", { { "message", withoutTmSend }, { "msglist", msglist } },
            { { "message", false }, { "msglist", true } } },
        { "only spacing and line breaks differ", { { "message", message }, { "msglist", respaced } },
            { { "message", true }, { "msglist", true } } },
        { "letter case of a type differs", { { "msglist", upperCased } }, { { "msglist", false } } },
        { "unknown table", { { "leftover", "a text" } }, { { "leftover", true } } },
        { "new file", {}, {} },
    };
    for (const auto& c : cases) {
        const auto path = store.getIMDbPath();
        // The cases share one path, so the file of the previous case has to go first.
        fs::remove(path);
        {
            auto db = openRaw(path);
            for (const auto& [table, columns] : c.stored) {
                ASSERT_TRUE(db->execute("CREATE TABLE " + table + " (" + columns + ")")) << c.name;
                // DEFAULT VALUES adds one row whatever the columns are, so the same statement
                // serves all the stored tables.
                ASSERT_TRUE(db->execute("INSERT INTO " + table + " DEFAULT VALUES")) << c.name;
            }
        }
        ASSERT_TRUE(store.openIMDB()) << c.name;
        for (const auto& [table, kept] : c.keepsRow)
            EXPECT_EQ(count(Database::IM, "select count(*) from " + table), kept ? 1 : 0) << c.name << " " << table;
        // Every defined table is there, as defined.
        for (const auto& [table, columns] : LocalCache::tablesOf(Database::IM)) {
            std::optional<std::string> sql;
            store.inDatabase(Database::IM, [&](SqlDatabase& db) {
                sql = db.queryText("select sql from sqlite_master where type='table' and name=?", { table });
            });
            ASSERT_TRUE(sql) << c.name << " " << table;
        }
        store.closeDB();
    }
}

TEST_F(LocalCacheTest, OpeningCreatesEveryTableOfEachDatabase)
{
    ASSERT_TRUE(store.openCommonDB());
    ASSERT_TRUE(store.openNotifyCenterDB());
    ASSERT_TRUE(store.openContactDB());
    ASSERT_TRUE(store.openIMDB());
    struct Case {
        Database database;
        std::size_t tables;
    } cases[] = { { Database::Common, 14 }, { Database::Notify, 1 }, { Database::Contact, 1 }, { Database::IM, 2 } };
    for (const auto& c : cases) {
        EXPECT_EQ(LocalCache::tablesOf(c.database).size(), c.tables);
        // A count of 0 proves that the table exists, since querying a missing one would give -1.
        for (const auto& [table, columns] : LocalCache::tablesOf(c.database))
            EXPECT_EQ(count(c.database, "select count(*) from " + table), 0) << table;
    }
    // The index is looked up by name because its absence would not change a result, only slow the
    // lookups by key.
    EXPECT_EQ(count(Database::Common, "select count(*) from sqlite_master where type='index' and name='plist_key'"), 1);
}

// Login success opens all four at once: the call returns with every file
// ready and the conversations loaded, and the work behind the opens (the
// notification list here) begins only after that.
TEST_F(LocalCacheTest, OneOpenOfAllFourReturnsLoadedAndTheRestFollowsBehind)
{
    constexpr int kConversations = 1000;
    constexpr int kItems = 300;
    // This first open only seeds the files; the open under test is the second one, which has to
    // load everything from disk.
    ASSERT_TRUE(store.openUserDatabases());
    std::vector<std::shared_ptr<Thread>> threads;
    for (int c = 0; c < kConversations; ++c)
        threads.push_back(Thread::threadWithJsonDictionary(
            { { "targetId", "c" + std::to_string(c) }, { "targetType", "1" }, { "title", "会话" } }));
    store.saveThreadMsgList(threads);
    store.saveAllThreadToDB();
    Json items = Json::array();
    for (int n = 0; n < kItems; ++n)
        items.push_back({ { "id", "s" + std::to_string(n) }, { "objectType", "211" }, { "status", "1" },
            { "lastSubjectMessage", { { "createdAt", std::to_string(1772442000000 + n) } } } });
    store.mergeNotifyCenterItems(items);
    store.storeValueForKey("1", "seeded");
    store.closeDB();
    // Nothing of the seeding may still be running when the hook is installed and the second open
    // begins.
    store.waitForIntegrityChecks();

    // Waits as the work behind an open does, from the first open's hook on.
    std::thread behind;
    // Written by the helper thread and read here after the join. Starting at 0, it also fails the
    // comparison if the thread never got as far as listing.
    std::atomic<std::size_t> listedWhenBehindBegan = 0;
    // The waiting goes to a separate thread because the hook runs inside the very open that
    // waitForOpens waits for. Once released, the thread must find all 1000 conversations; fewer
    // would mean that the work behind the opens started too early.
    store.hooks().didOpenCommonDB = [&] {
        behind = std::thread([&] {
            store.waitForOpens();
            listedWhenBehindBegan = store.queryMsgLists().size();
        });
    };
    const bool opened = store.openUserDatabases();
    // The hook refers to local variables, so it is removed before the first assertion that could
    // leave the test.
    store.hooks() = {};
    // Shows that the hook ran. The thread is then joined before the result of the open is
    // asserted, because destroying a joinable thread ends the program.
    ASSERT_TRUE(behind.joinable());
    behind.join();
    ASSERT_TRUE(opened);
    for (auto database : { Database::Common, Database::Notify, Database::Contact, Database::IM })
        EXPECT_TRUE(store.isOpen(database));
    EXPECT_EQ(store.getValueForKey("seeded"), "1");
    EXPECT_EQ(listedWhenBehindBegan, static_cast<std::size_t>(kConversations));
    EXPECT_EQ(store.queryMsgLists().size(), static_cast<std::size_t>(kConversations));
    // The notification list may still be loading when the open returns, so the main loop is run
    // until it is complete or the limit passes.
    EXPECT_TRUE(platform::RunLoop::main().runUntil([&] { return store.isNotifyCenterItemsLoadedFromDB(); }, 30));
    EXPECT_EQ(store.getAllLocalNotifyCenterItems().size(), static_cast<std::size_t>(kItems));
}

// The directory's file of an earlier version has pages of 1 KiB. Its first
// open rewrites it once with larger pages: the rows stay, in their order and
// numbering, under the same key, with the synchronisation version that
// covers them; the file stays the user's alone and passes its check, and
// later opens take it as it is.
TEST_F(LocalCacheTest, DirectoryFileOfAnEarlierVersionIsRewrittenOnceWithItsRows)
{
    const auto path = pathOf(Database::Contact);
    {
        auto db = openRaw(path);
        ASSERT_TRUE(db->execute("CREATE TABLE contact (id integer primary key autoincrement,objectId text, content text)"));
        // The rows get the numbers 1 to 4. "u1" appears twice on purpose, so a rewrite that merged
        // equal ids would be noticed.
        for (const char* id : { "u1", "d1", "u1", "gone" })
            ASSERT_TRUE(db->execute("INSERT INTO contact (objectId, content) VALUES (?,?)",
                { id, std::string(R"({"id":")") + id + R"(","type":"1","fullname":"王小明"})" }));
        // Deletes number 4, the highest. AUTOINCREMENT remembers it, so the next row must get 5; a
        // rewrite that copied the rows without that memory would hand out 4 again.
        ASSERT_TRUE(db->execute("DELETE FROM contact WHERE objectId=?", { "gone" }));
    }
    ASSERT_TRUE(store.openCommonDB());
    // Stored before the directory is opened. A file replaced for damage has its version set back
    // to "0", and a rewrite that keeps the rows must not do the same.
    store.storeValueForKey("v7", "contactVersion");
    ASSERT_TRUE(store.openContactDB());
    std::vector<std::string> ids;
    store.inDatabase(Database::Contact, [&](SqlDatabase& db) {
        db.query("select objectId from contact order by id", {}, [&](const SqlRow& row) {
            ids.push_back(row.text(0));
            return true;
        });
    });
    EXPECT_EQ(ids, (std::vector<std::string> { "u1", "d1", "u1" }));
    ASSERT_TRUE(store.insertContacts(LocalCache::ContactRows { { "u2", R"({"id":"u2","type":"1"})" } }));
    EXPECT_EQ(count(Database::Contact, "select id from contact where objectId='u2'"), 5)
        << "numbering goes on after the last number ever given";
    // openRaw without a page size uses the default that fitted the old file, so the failure shows
    // that the page size has changed.
    EXPECT_FALSE(openRaw(path)->verifyKey()) << "no longer in pages of 1 KiB";
    // The three surviving rows plus "u2" make 4, read through a connection that is given the size
    // the store now uses.
    EXPECT_EQ(openRaw(path, LocalCache::kDefaultDatabaseKey, LocalCache::pageSizeOf(Database::Contact))
                  ->queryInt64("select count(*) from contact"),
        4);
    // The rewrite must not leave its temporary file behind.
    EXPECT_FALSE(fs::exists(path + ".rewrite"));
    // Read and write for the owner and nothing for others, so replacing the file must not loosen
    // its permissions.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    store.waitForIntegrityChecks();
    // Drains the main loop, where a verdict of the check would wait; an unprocessed one could
    // still reset the version after the comparison.
    while (platform::RunLoop::main().runOnce()) { }
    EXPECT_EQ(store.getValueForKey("contactVersion"), "v7");
    // The inode identifies the file on disk. Replacing it by a rewritten one would give another
    // number, so an equal number after the reopen shows that no second rewrite happened.
    struct stat rewritten {};
    ASSERT_EQ(::stat(path.c_str(), &rewritten), 0);
    store.closeDB();

    // Taken after the raw connections above, so that only derivations made by the reopen can
    // change the count.
    const auto before = SqlDatabaseKey::derivations();
    ASSERT_TRUE(store.openCommonDB());
    ASSERT_TRUE(store.openContactDB());
    EXPECT_EQ(count(Database::Contact, "select count(*) from contact"), 4);
    struct stat reopened {};
    ASSERT_EQ(::stat(path.c_str(), &reopened), 0);
    EXPECT_EQ(reopened.st_ino, rewritten.st_ino) << "rewritten once only";
    store.waitForIntegrityChecks();
    while (platform::RunLoop::main().runOnce()) { }
    EXPECT_EQ(SqlDatabaseKey::derivations(), before) << "the key remembered for the file still fits it";
    for (auto& entry : fs::directory_iterator(LocalCache::localCacheDirectory()))
        EXPECT_EQ(entry.path().filename().string().find("unreadable"), std::string::npos) << entry.path();
}

// The passphrase costs a slow derivation per connection; a login's open reads
// each file on two (the store's and its integrity check's), which must share
// one derivation, and files an earlier version keyed with the passphrase
// itself must still open with their rows.
TEST_F(LocalCacheTest, EachFileDerivesItsKeyOncePerOpenForTheStoreAndItsCheck)
{
    for (auto database : { Database::Common, Database::Notify, Database::Contact, Database::IM }) {
        auto db = openRaw(pathOf(database));
        ASSERT_TRUE(db->execute("CREATE TABLE earlier (a)"));
        ASSERT_TRUE(db->execute("INSERT INTO earlier VALUES (?)", { "kept" }));
    }
    // Read after the four files are made, which keeps any derivations of the raw connections out
    // of the difference.
    const auto before = SqlDatabaseKey::derivations();
    ASSERT_TRUE(store.openUserDatabases());
    store.waitForIntegrityChecks();
    // Four files with two connections each make eight openings, yet only four derivations are
    // allowed.
    EXPECT_EQ(SqlDatabaseKey::derivations() - before, 4u);
    for (auto database : { Database::Common, Database::Notify, Database::Contact, Database::IM }) {
        EXPECT_EQ(count(database, "SELECT count(*) FROM earlier"), 1);
        EXPECT_TRUE(fs::exists(pathOf(database)));
    }
    // No check found fault with a file (its verdict is queued on the main
    // loop): none was moved aside.
    while (platform::RunLoop::main().runOnce()) { }
    for (auto& entry : fs::directory_iterator(LocalCache::localCacheDirectory()))
        EXPECT_EQ(entry.path().filename().string().find(".damaged-"), std::string::npos) << entry.path();
}

TEST_F(LocalCacheTest, EachUserOrganisationAndEnvironmentKeepsItsOwnData)
{
    // Each later login differs from the first in exactly one part: the organization, the user or
    // the environment. If one part were missing from the file name, two logins would share a file.
    struct Login {
        unsigned environment;
        const char* user;
        const char* organization;
    } logins[] = { { 0, "1001", "2002" }, { 0, "1001", "2003" }, { 0, "1002", "2002" }, { 2, "1001", "2002" } };
    for (const auto& l : logins) {
        signIn(l.user, l.organization, l.environment);
        ASSERT_TRUE(store.openCommonDB());
        ASSERT_TRUE(store.openIMDB());
        // A value found here would have come from an earlier login's file.
        EXPECT_EQ(store.getValueForKey("owner"), std::nullopt);
        // The value spells out its login, for example "1001@2002#0", so the second loop can tell
        // whose data it reads.
        store.storeValueForKey(std::string(l.user) + "@" + l.organization + "#" + std::to_string(l.environment), "owner");
        store.closeDB();
        EXPECT_FALSE(store.isOpen(Database::Common));
        // A closed store answers with the caller's default, not with a value remembered from the
        // open file.
        EXPECT_EQ(store.getValueForKey("owner", "closed"), "closed");
    }
    for (const auto& l : logins) {
        signIn(l.user, l.organization, l.environment);
        ASSERT_TRUE(store.openCommonDB());
        EXPECT_EQ(store.getValueForKey("owner"),
            std::string(l.user) + "@" + l.organization + "#" + std::to_string(l.environment));
        store.closeDB();
    }
}

// An open cut short (the process died between setting the guard and clearing
// it) costs that file, and only that file: it is not opened again, but kept
// aside with its rows, never deleted.
TEST_F(LocalCacheTest, CrashGuardSetsAsideOnlyTheFileWhoseOpenWasInterrupted)
{
    // Pairs each database with its own guard key and its own open call, so that a guard affecting
    // the wrong database would show.
    struct Case {
        Database database;
        const char* guardKey;
        std::function<bool(LocalCache&)> open;
    } cases[] = {
        { Database::Common, kLastOpenDBFailed, [](LocalCache& s) { return s.openCommonDB(); } },
        { Database::Notify, kLastOpenDBFailedNotifyCenter, [](LocalCache& s) { return s.openNotifyCenterDB(); } },
        { Database::Contact, kLastOpenDBFailedContact, [](LocalCache& s) { return s.openContactDB(); } },
        { Database::IM, kLastOpenDBFailedIM, [](LocalCache& s) { return s.openIMDB(); } },
    };
    for (const auto& c : cases) {
        // The first table of the database is enough, since a single row tells an old file from a
        // new one.
        const auto table = LocalCache::tablesOf(c.database)[0].first;
        for (const char* user : { "A", "B" }) {
            signIn(user, "2002");
            ASSERT_TRUE(c.open(store));
            store.inDatabase(c.database, [&](SqlDatabase& db) { db.execute("INSERT INTO " + table + " DEFAULT VALUES"); });
            store.closeDB();
        }
        // User A's open was interrupted.
        signIn("A", "2002");
        // Taken while user A is signed in; it is used again after the identity has changed.
        const auto path = pathOf(c.database);
        // Builds the state an interrupted open leaves behind. The guard is the key plus the file
        // name, for IM the key followed by "_39_0_A_2002_IM.db", which is what confines its effect
        // to one file.
        platform::UserDefaults::standard().setBool(true, std::string(c.guardKey) + "_" + fs::path(path).filename().string());

        signIn("B", "2002");
        ASSERT_TRUE(c.open(store));
        EXPECT_EQ(count(c.database, "select count(*) from " + table), 1) << table << ": another user's file survives";
        store.closeDB();

        signIn("A", "2002");
        ASSERT_TRUE(c.open(store));
        EXPECT_EQ(count(c.database, "select count(*) from " + table), 0) << table << ": the interrupted file is new";
        store.closeDB();
        std::vector<std::string> aside;
        // Compares the start of the full path, so only files set aside from A's database are
        // counted.
        for (auto& entry : fs::directory_iterator(LocalCache::localCacheDirectory()))
            if (entry.path().string().rfind(path + ".interrupted-", 0) == 0)
                aside.push_back(entry.path().string());
        ASSERT_EQ(aside.size(), 1u) << table;
        // This file was written by the store, so the raw connection must be told the page size
        // used for that database.
        EXPECT_EQ(openRaw(aside[0], LocalCache::kDefaultDatabaseKey, LocalCache::pageSizeOf(c.database))
                      ->queryInt64("select count(*) from " + table),
            1)
            << table << ": kept aside whole";
        fs::remove(aside[0]);
        ASSERT_TRUE(c.open(store));
        // Writes a row into the new file and reopens it. Had the guard survived the completed
        // open, the file would be set aside again and the count would be 0.
        store.inDatabase(c.database, [&](SqlDatabase& db) { db.execute("INSERT INTO " + table + " DEFAULT VALUES"); });
        store.closeDB();
        ASSERT_TRUE(c.open(store));
        EXPECT_EQ(count(c.database, "select count(*) from " + table), 1) << table << ": a completed open clears the guard";
        store.closeDB();
    }
}

// The process dies inside an open (here: the notification items' load): the
// next open of that file starts it anew, other users' files are untouched.
TEST_F(LocalCacheTest, OpenKilledHalfWayCostsOnlyThatFile)
{
    for (const char* user : { "A", "B" }) {
        signIn(user, "2002");
        ASSERT_TRUE(store.openNotifyCenterDB());
        store.inDatabase(Database::Notify, [](SqlDatabase& db) {
            db.execute("INSERT INTO notifyCenter (notifyId) VALUES (?)", { "n1" });
        });
        // Closed before the fork, so that the child inherits no open database.
        store.closeDB();
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signIn("A", "2002");
        // SIGKILL cannot be caught, so no cleanup runs in the child and the guard set at the start
        // of the open stays behind.
        LocalCache::instance().hooks().didOpenNotifyCenterDB = [] { raise(SIGKILL); };
        LocalCache::instance().openNotifyCenterDB();
        // Reached only if the hook did not run, and then the parent sees a normal exit and fails.
        // _exit skips the exit handlers the child inherited from the test process.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    // B is checked first: its row must be there although the interrupted open happened in the same
    // folder.
    signIn("B", "2002");
    ASSERT_TRUE(store.openNotifyCenterDB());
    EXPECT_EQ(count(Database::Notify, "select count(*) from notifyCenter"), 1);
    store.closeDB();
    signIn("A", "2002");
    ASSERT_TRUE(store.openNotifyCenterDB());
    EXPECT_EQ(count(Database::Notify, "select count(*) from notifyCenter"), 0);
}

TEST_F(LocalCacheTest, DirectoryAtTheDatabasePathIsReplaced)
{
    // The directory is not empty, so removing it takes a recursive delete.
    fs::create_directories(store.getContactDbPath() + "/inner");
    ASSERT_TRUE(store.openContactDB());
    // The file is made on the database's queue; isOpen waits for it.
    ASSERT_TRUE(store.isOpen(Database::Contact));
    EXPECT_TRUE(fs::is_regular_file(store.getContactDbPath()));
}

TEST_F(LocalCacheTest, HooksRunAtOpenAndClose)
{
    std::vector<std::string> calls;
    auto& hooks = store.hooks();
    hooks.didOpenCommonDB = [&] { calls.push_back("common"); };
    hooks.didOpenNotifyCenterDB = [&] { calls.push_back("notify"); };
    hooks.clearUploadList = [&] { calls.push_back("uploads"); };
    store.openCommonDB();
    store.openContactDB();
    store.openNotifyCenterDB();
    store.openIMDB();
    store.closeDB();
    store.closeDB();
    // The hooks hold references to the local list, so they go before the test ends.
    hooks = {};
    // The contact and IM opens add no entry. The upload hook appears twice because closeDB calls
    // it even when the store is already closed.
    EXPECT_EQ(calls, (std::vector<std::string> { "common", "notify", "uploads", "uploads" }));
}

TEST_F(LocalCacheTest, KeyValueWritesTakeTheValueFirst)
{
    ASSERT_TRUE(store.openCommonDB());
    // The first two cases swap "1" and "k", so exchanged arguments would be noticed. An absent
    // value is stored and reads as empty text, not as the default. The quoted SQL must come back
    // unchanged. With an empty key nothing is stored, so the default is returned.
    struct Case {
        std::optional<std::string> value;
        std::string key;
        std::optional<std::string> defaultValue;
        std::optional<std::string> read;
    } cases[] = {
        { "1", "k", "x", "1" },
        { "k", "1", "x", "k" },
        { std::nullopt, "nil", "x", "" },
        { "", "empty", "x", "" },
        { "中文 'quoted'; DROP TABLE plist;--", "hostile", "x", "中文 'quoted'; DROP TABLE plist;--" },
        { "ignored", "", "x", "x" },
    };
    for (const auto& c : cases) {
        store.storeValueForKey(c.value, c.key);
        EXPECT_EQ(store.getValueForKey(c.key, c.defaultValue), c.read) << c.key;
    }
    EXPECT_EQ(store.getValueForKey("missing", "x"), "x");
    EXPECT_EQ(store.getValueForKey("missing"), std::nullopt);

    store.storeValueForKey("first", "twice");
    store.storeValueForKey("second", "twice");
    EXPECT_EQ(store.getValueForKey("twice"), "second");
    // A second write under the same key replaces the row; with two rows, a read could return
    // either value.
    EXPECT_EQ(count(Database::Common, "select count(*) from plist where key='twice'"), 1);
    EXPECT_EQ(count(Database::Common, "select count(*) from plist where key=''"), 0);
}

TEST_F(LocalCacheTest, TypedHelpersRoundTrip)
{
    ASSERT_TRUE(store.openCommonDB());
    // The values cover zero, a negative number and the largest 32-bit signed integer.
    for (int v : { 0, -7, 2147483647 }) {
        store.storeIntValueForKey(v, "int");
        EXPECT_EQ(store.getIntValueForKey("int", 99), v);
        EXPECT_EQ(store.getValueForKey("int"), std::to_string(v));
    }
    EXPECT_EQ(store.getIntValueForKey("no-int", 99), 99);
    store.storeValueForKey("", "blank-int");
    // The default stands in only for a missing key. A key that is present without a number reads
    // as 0.
    EXPECT_EQ(store.getIntValueForKey("blank-int", 99), 0);

    for (bool v : { true, false }) {
        store.storeBoolValueForKey(v, "bool");
        // The default is the opposite of the stored value, so a read that fell back to it would
        // fail.
        EXPECT_EQ(store.getBoolValueForKey("bool", !v), v);
    }
    EXPECT_TRUE(store.getBoolValueForKey("no-bool", true));

    for (const Json& v : { Json::array({ 1, "二" }), Json { { "a", { { "b", nullptr } } } }, Json("text") }) {
        store.storeJsonValueForKey(v, "json");
        EXPECT_EQ(store.getJsonValueForKey("json", nullptr), v);
    }
    // Text that cannot be parsed gives the caller's default, and no exception reaches the caller.
    store.storeValueForKey("{broken", "json");
    EXPECT_EQ(store.getJsonValueForKey("json", "fallback"), "fallback");

    EXPECT_EQ(store.loadQPUsers(), Json::array());
    store.saveQPUsers(Json::array({ { { "id", "1" } } }));
    EXPECT_EQ(store.loadQPUsers(), Json::array({ { { "id", "1" } } }));
    // The list is an ordinary key-value entry, kept as compact JSON under this key.
    EXPECT_EQ(store.getValueForKey("OAContacts"), R"([{"id":"1"}])");

    store.setBShakeOnNewMsg(true);
    EXPECT_EQ(store.getValueForKey("bShakeOnNewMsg"), "1");
    // The IM database is now opened without the common one, which holds the flag, so it reads as
    // false. Opening common first and then IM brings the stored value back.
    store.closeDB();
    EXPECT_TRUE(store.openIMDB());  // the flag is read at the IM open
    EXPECT_FALSE(store.bShakeOnNewMsg());
    ASSERT_TRUE(store.openCommonDB());
    ASSERT_TRUE(store.openIMDB());
    EXPECT_TRUE(store.bShakeOnNewMsg());
}

TEST_F(LocalCacheTest, FirstRunTimeIsStoredOnceAndFixedForTheProcess)
{
    testsupport::VirtualClock clock;
    // Another test of the process may have fixed it already.
    LocalCache::resetFirstRunTimeForTesting();
    ASSERT_TRUE(store.openCommonDB());
    // The result is in milliseconds while the stored text is in seconds: 1772442000.000000 is
    // stored and 1772442000000 returned.
    const double first = LocalCache::getFirstRunTime();
    EXPECT_DOUBLE_EQ(first, testsupport::VirtualClock::kDefaultStart * 1000);
    EXPECT_EQ(store.getValueForKey("FirstRunTime"), "1772442000.000000");
    // Changing the stored text has no effect, because the value was fixed in memory by the first
    // call.
    store.storeValueForKey("5", "FirstRunTime");
    EXPECT_DOUBLE_EQ(LocalCache::getFirstRunTime(), first);
}

TEST_F(LocalCacheTest, ProjectCacheLastsOneSignInAndPlistStays)
{
    ASSERT_TRUE(store.openCommonDB());
    store.storeProjectValueForKey("p", "project");
    store.storeValueForKey("v", "plain");
    EXPECT_EQ(store.getProjectValueForKey("project"), "p");
    // Project values have a table of their own, so the same key in the plain table stays unset.
    EXPECT_EQ(store.getValueForKey("project"), std::nullopt);
    store.closeDB();
    ASSERT_TRUE(store.openCommonDB());
    // The project table is emptied between sign-ins, whereas the plain value written beside it
    // survives.
    EXPECT_EQ(store.getProjectValueForKey("project", "gone"), "gone");
    EXPECT_EQ(store.getValueForKey("plain"), "v");
}

TEST_F(LocalCacheTest, ProjectJsonWrittenLaterIsSeenByTheNextRead)
{
    ASSERT_TRUE(store.openCommonDB());
    // Large enough that turning it into text takes noticeable time, so a read that did not wait
    // for the queued write would likely return the old value.
    Json big = Json::array();
    for (int i = 0; i < 2000; ++i)
        big.push_back({ { "id", std::to_string(i) }, { "title", "任务 " + std::to_string(i) } });
    struct Case {
        const char* name;
        std::shared_ptr<const Json> value;
        std::string text;
    };
    // JSON null is a value and is stored as "null". A discarded value and a missing pointer have
    // no text and are stored as empty.
    const Case cases[] = {
        { "object", std::make_shared<const Json>(Json { { "a", Json::array({ 1, "二" }) } }), R"({"a":[1,"二"]})" },
        { "large array", std::make_shared<const Json>(big), big.dump() },
        { "text", std::make_shared<const Json>("x"), R"("x")" },
        { "null", std::make_shared<const Json>(nullptr), "null" },
        { "discarded", std::make_shared<const Json>(Json(Json::value_t::discarded)), "" },
        { "none", nullptr, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A full copy taken before the write, to compare with afterwards.
        const Json before = c.value ? *c.value : Json();
        // Once over a value already there, once through the client's entry.
        store.storeProjectValueForKey("old", c.name);
        // The write is only queued here; the read on the next line must wait for it and may not
        // return "old".
        store.storeProjectJsonLaterForKey(c.value, c.name);
        EXPECT_EQ(store.getProjectValueForKey(c.name), c.text);
        setCachedProjectJsonLater(std::string("client ") + c.name, c.value);
        EXPECT_EQ(cachedProjectValue(std::string("client ") + c.name), c.text);
        EXPECT_EQ(store.getValueForKey(c.name), std::nullopt) << "only the project table";
        // Discarded values are left out because nlohmann::json does not treat one as equal even to
        // itself.
        if (c.value && !before.is_discarded()) {
            EXPECT_EQ(*c.value, before) << "the caller's value is read, never changed";
        }
    }
    // Writes of one key land in the order given; an empty key writes nothing.
    for (int i = 0; i < 50; ++i)
        store.storeProjectJsonLaterForKey(std::make_shared<const Json>(i), "order");
    store.storeProjectJsonLaterForKey(std::make_shared<const Json>(1), "");
    // Fifty writes of 0 to 49 went to one key, so reading "49" shows that the last one given was
    // also the last one carried out.
    EXPECT_EQ(store.getProjectValueForKey("order"), "49");
    EXPECT_EQ(count(Database::Common, "select count(*) from projectcache where key=''"), 0);
}

TEST_F(LocalCacheTest, ProjectJsonQueuedWhenTheDatabaseClosesIsWrittenFirst)
{
    auto value = std::make_shared<const Json>(Json { { "stars", Json::array({ { { "id", "p1" } } }) } });
    // Closed: dropped, like every write.
    store.storeProjectJsonLaterForKey(value, "closed");
    // Opening afterwards shows that the write was dropped, not held back until a database became
    // available.
    ASSERT_TRUE(store.openCommonDB());
    EXPECT_EQ(store.getProjectValueForKey("closed"), std::nullopt);

    // The queue closes with the writes still waiting: each is in the file.
    const auto path = pathOf(Database::Common);
    // Holding the queue allows it to be closed on its own, without the sign-out steps of closeDB
    // that would empty the table being examined.
    auto queue = store.dbQueue();
    ASSERT_TRUE(queue);
    for (int i = 0; i < 100; ++i)
        store.storeProjectJsonLaterForKey(value, "k" + std::to_string(i));
    queue->close();
    // The queue is already closed, so this write must vanish without harm and without reaching the
    // file.
    store.storeProjectJsonLaterForKey(value, "after");
    {
        auto raw = openRaw(path);
        ASSERT_TRUE(raw);
        // Matches on the full text as well as the number of rows, so a write cut short would be
        // missing from the 100.
        EXPECT_EQ(raw->queryInt64("select count(*) from projectcache where value=?", { value->dump() }), 100);
        EXPECT_EQ(raw->queryInt64("select count(*) from projectcache where key=?", { "after" }), 0);
    }
    store.closeDB();

    // Signing out with writes queued: they run, then the sign-out empties
    // the project table as always; nothing is left half-written.
    ASSERT_TRUE(store.openCommonDB());
    for (int i = 0; i < 100; ++i)
        store.storeProjectJsonLaterForKey(value, "k" + std::to_string(i));
    store.closeDB();
    ASSERT_TRUE(store.openCommonDB());
    // Zero is right here although the writes ran: closing and opening again ends the sign-in, and
    // the project table lasts no longer than that.
    EXPECT_EQ(count(Database::Common, "select count(*) from projectcache"), 0);
    // The new open must accept queued writes again; the queue closed earlier may not linger in the
    // store.
    store.storeProjectJsonLaterForKey(value, "again");
    EXPECT_EQ(store.getProjectValueForKey("again"), value->dump());
}

TEST_F(LocalCacheTest, EverythingIsEmptyWhileClosed)
{
    store.storeValueForKey("lost", "k");
    store.storeProjectValueForKey("lost", "k");
    UploadTask task;
    task.setFileId("F");
    store.saveUpload("a.bin", task);
    EXPECT_EQ(store.getValueForKey("k", "d"), "d");
    EXPECT_EQ(store.getProjectValueForKey("k", "d"), "d");
    EXPECT_EQ(store.getUploadStatus("a.bin"), std::nullopt);
    // The return value tells a caller that its block was not run.
    EXPECT_FALSE(store.inDatabase(Database::IM, [](SqlDatabase&) { }));
    // The same reads on an open database show that the writes above were dropped and not kept for
    // later.
    ASSERT_TRUE(store.openCommonDB());
    EXPECT_EQ(store.getValueForKey("k"), std::nullopt);
    EXPECT_EQ(store.getUploadStatus("a.bin"), std::nullopt);
}

TEST_F(LocalCacheTest, ClearingCachesEmptiesProjectsAndFilesAndRestartsTheDirectoryVersion)
{
    ASSERT_TRUE(store.openCommonDB());
    store.storeProjectValueForKey("p", "project");
    // A version other than "0", so that the restart of the directory sync is visible after the
    // clearing.
    store.storeValueForKey("42", "contactVersion");
    const auto files = platform::Sandbox::caches() + "/fileCache";
    // A nested folder with a file in it, so that clearing must go deeper than the top level.
    fs::create_directories(files + "/deep/er");
    touch(files + "/deep/er/f");
    touch(files + "/top");
    const char* cached[] = { "activitydetail", "mylist", "fileRecords", "workItems" };
    store.inDatabase(Database::Common, [&](SqlDatabase& db) {
        db.execute("INSERT INTO activitydetail (activityId,type,content) VALUES ('a','1','{}')");
        db.execute("INSERT INTO mylist (workid,api,content) VALUES ('w','posts','[]')");
        db.execute("INSERT INTO fileRecords (id,JSON) VALUES (1,'{}')");
        db.execute("INSERT INTO workItems (userId,workType,JSON) VALUES ('u',1,'{}')");
    });
    // A static call that works on the open store, whose tables are then examined through the same
    // connection.
    LocalCache::clearLocalCache();
    store.inDatabase(Database::Common, [&](SqlDatabase& db) {
        for (const char* table : cached)
            EXPECT_EQ(db.queryInt64(std::string("select count(*) from ") + table), 0) << table;
    });
    EXPECT_EQ(store.getProjectValueForKey("project"), std::nullopt);
    EXPECT_EQ(store.getValueForKey("contactVersion"), "0");
    // The folder itself must survive, so that later code can write into it without creating it
    // first.
    EXPECT_TRUE(fs::is_directory(files));
    EXPECT_TRUE(fs::is_empty(files));
}

TEST_F(LocalCacheTest, UploadStateKeepsOneRowPerNameAndSurvivesReopening)
{
    ASSERT_TRUE(store.openCommonDB());
    UploadTask first;
    first.setFileId("F1");
    first.setSentCount(10240);
    first.setIndex(0);
    // Shares the file id and differs only in progress, as a later report of the same upload would.
    UploadTask second = first;
    second.setSentCount(20480);
    second.setIndex(1);
    store.saveUpload("same.bin", first);
    // Must replace the first row, so that a resumed upload continues from 20480 and not from
    // 10240.
    store.saveUpload("same.bin", second);
    // An empty name is not stored, which the count of 1 confirms.
    store.saveUpload("", second);
    EXPECT_EQ(count(Database::Common, "select count(*) from uploads"), 1);

    store.closeDB();
    ASSERT_TRUE(store.openCommonDB());
    auto loaded = store.getUploadStatus("same.bin");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->fileId(), "F1");
    EXPECT_EQ(loaded->sentCount(), 20480);
    EXPECT_EQ(loaded->index(), 1);

    store.removeUploadStatus("same.bin");
    EXPECT_EQ(store.getUploadStatus("same.bin"), std::nullopt);
    EXPECT_EQ(store.getUploadStatus(""), std::nullopt);

    // A damaged stored text reads as the task of no dictionary, not a failure.
    store.inDatabase(Database::Common, [](SqlDatabase& db) {
        db.execute("INSERT INTO uploads (filepath,status) VALUES (?,?)", { "bad.bin", "{not json" });
    });
    auto damaged = store.getUploadStatus("bad.bin");
    // A task is returned although its text cannot be parsed, and its fields have their empty
    // defaults, so the upload counts from zero.
    ASSERT_TRUE(damaged);
    EXPECT_EQ(damaged->fileId(), "");
    EXPECT_EQ(damaged->sentCount(), 0);
}

// A child keeps writing rows and reports each committed one; it is killed
// mid-stream. The file must open cleanly with every reported row. Each test
// forks before its process has any thread of the store's: a child forked
// after other tests ran may inherit a lock one of their threads held, so
// these cases run only in a process of their own (as CTest runs them).
bool forksBeforeAnyStoreThread()
{
    // Counts the tests selected to run after filtering, so it is true when a filter leaves a
    // single case.
    return ::testing::UnitTest::GetInstance()->test_to_run_count() == 1;
}

// Forks a writer that stores one row at a time and sends its number through a pipe once the store
// call has returned. The parent kills it after a given number, reads the reports still in the
// pipe, then opens the file itself and compares each reported row. The padding sets the size of
// the values, and with it how fast the log grows. The parent must not open the store before the
// fork.
void expectEveryCommittedRowAfterKillingAWriter(LocalCacheTest& test, std::size_t padding,
    std::uint32_t rowsBeforeKill)
{
    auto& store = LocalCache::instance();
    const std::string pad(padding, 'p');
    // The value follows from the row number alone, so the parent can work out what the child wrote
    // without being sent it.
    auto valueOf = [&](std::uint32_t i) { return "value-" + std::to_string(i) + pad; };
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        auto& cache = LocalCache::instance();
        // The exit codes end the child without a signal, which the parent can tell from its own
        // kill.
        if (!cache.openCommonDB())
            _exit(2);
        for (std::uint32_t i = 0;; ++i) {
            cache.storeValueForKey(valueOf(i), "key-" + std::to_string(i));
            // Reported only after the store call, so a number in the pipe stands for a finished
            // write. Writes this small go into a pipe whole, and the parent never reads half a
            // number.
            if (write(pipeFds[1], &i, sizeof i) != sizeof i)
                _exit(3);
        }
    }
    // The parent gives up its own writing end; otherwise the pipe would never report its end and
    // the last read loop would hang.
    close(pipeFds[1]);
    // A failed check below must not leave the writer running.
    struct Reaper {
        pid_t pid;
        // Assertions return from the function at once, and this destructor then stops the child on
        // each of those paths.
        ~Reaper()
        {
            if (pid > 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
    } reaper { child };
    std::uint32_t lastCommitted = 0;
    // Tells "nothing reported yet" from a report of row 0, since both leave lastCommitted at 0.
    bool any = false;
    pollfd fd { pipeFds[0], POLLIN, 0 };
    while (!any || lastCommitted < rowsBeforeKill) {
        // Waits at most 30 seconds. If the child has ended, poll returns as well, and the read
        // that follows gets no bytes and fails.
        ASSERT_GT(poll(&fd, 1, 30000), 0) << "the writer stopped reporting";
        std::uint32_t id;
        ASSERT_EQ(read(pipeFds[0], &id, sizeof id), static_cast<ssize_t>(sizeof id));
        lastCommitted = id;
        any = true;
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // The child has been waited for, so its process id may be given to another process; 0 keeps
    // the destructor from signalling that one.
    reaper.pid = 0;
    ASSERT_TRUE(WIFSIGNALED(status));
    // Rows reported while the kill was under way count too.
    std::uint32_t id;
    // A pipe keeps what was written before its writer died. The loop takes those numbers and ends
    // when the pipe is empty with no writer left.
    while (read(pipeFds[0], &id, sizeof id) == static_cast<ssize_t>(sizeof id))
        lastCommitted = id;
    close(pipeFds[0]);

    // The child's open set no lasting guard: it completed before the writes.
    ASSERT_TRUE(store.openCommonDB());
    std::optional<std::string> integrity;
    // SQLite checks the structure of the whole file and answers with the single word "ok" when it
    // finds nothing wrong.
    store.inDatabase(Database::Common, [&](SqlDatabase& db) { integrity = db.queryText("PRAGMA integrity_check"); });
    EXPECT_EQ(integrity, "ok");
    for (std::uint32_t i = 0; i <= lastCommitted; ++i)
        ASSERT_EQ(store.getValueForKey("key-" + std::to_string(i)), valueOf(i)) << i;
    const auto rows = test.count(Database::Common, "select count(*) from plist");
    // Numbering starts at 0, so a last report of 150 means 151 rows. One more is allowed, because
    // the kill can fall between the commit of a row and its report.
    EXPECT_GE(rows, static_cast<std::int64_t>(lastCommitted) + 1);
    EXPECT_LE(rows, static_cast<std::int64_t>(lastCommitted) + 2);
}

// Small values: every commit is still in the write-ahead log at the kill.
TEST_F(LocalCacheTest, KilledWriterLeavesAConsistentFileWithEveryCommittedRow)
{
    if (!forksBeforeAnyStoreThread())
        GTEST_SKIP() << "needs a process of its own (CTest runs each case alone)";
    // No padding, and the kill follows the report of row 150.
    expectEveryCommittedRowAfterKillingAWriter(*this, 0, 150);
}

// Values of a few pages grow the log past its threshold again and again: the
// kill lands among the checkpoints that fold it back into the file.
TEST_F(LocalCacheTest, WriterKilledAmongCheckpointsLeavesEveryCommittedRow)
{
    if (!forksBeforeAnyStoreThread())
        GTEST_SKIP() << "needs a process of its own (CTest runs each case alone)";
    // Some 700 values of 3000 bytes make about 2.1 million bytes of text written before the kill.
    expectEveryCommittedRowAfterKillingAWriter(*this, 3000, 700);
}

} // namespace
