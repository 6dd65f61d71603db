#include "store/SqlDatabase.h"

#include <nlohmann/json.hpp>
#include "store/SqlDatabaseQueue.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include "platform/foundation/Sandbox.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr const char* kKey = "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234567";

class SqlDatabaseTest : public apptest::AppTest {
protected:
    std::string dbPath(const char* name) { return platform::Sandbox::documents() + "/" + name; }

    std::unique_ptr<SqlDatabase> openKeyed(const std::string& path, const std::string& key = kKey)
    {
        auto db = SqlDatabase::open(path);
        EXPECT_TRUE(db);
        EXPECT_TRUE(db->setKey(key));
        return db;
    }
};

TEST_F(SqlDatabaseTest, EncryptedFileIsUnreadableWithoutTheRightKey)
{
    auto path = dbPath("secret.db");
    {
        auto db = openKeyed(path);
        ASSERT_TRUE(db->verifyKey());
        ASSERT_TRUE(db->execute("CREATE TABLE plist (id integer primary key autoincrement,key text,value text)"));
        ASSERT_TRUE(db->execute("INSERT INTO plist (key, value) VALUES (?, ?)", { "token", "visible-marker-123" }));
    }
    // No plain text on disk, and no SQLite header.
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(bytes.find("visible-marker-123"), std::string::npos);
    EXPECT_NE(bytes.rfind("SQLite format 3", 0), 0u);

    auto plain = SqlDatabase::open(path);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->verifyKey());
    EXPECT_TRUE(plain->queryRows("SELECT * FROM plist").empty());

    auto wrong = openKeyed(path, "WRONGKEYWRONGKEYWRONGKEYWRONGKEY12");
    EXPECT_FALSE(wrong->verifyKey());

    auto right = openKeyed(path);
    ASSERT_TRUE(right->verifyKey());
    EXPECT_EQ(right->queryText("SELECT value FROM plist WHERE key = ?", { "token" }), "visible-marker-123");
}

TEST_F(SqlDatabaseTest, ValuesAreBoundNeverSpliced)
{
    auto db = openKeyed(dbPath("bind.db"));
    ASSERT_TRUE(db->execute("CREATE TABLE t (id integer primary key, name text, n integer, r real, b blob)"));
    const std::string hostile = "x'); DROP TABLE t; --";
    ASSERT_TRUE(db->execute("INSERT INTO t (name, n, r, b) VALUES (?, ?, ?, ?)",
                            { hostile, 42, 2.5, SqlValue::Blob { std::string("\0\1", 2) } }));
    ASSERT_TRUE(db->execute("INSERT INTO t (name, n, r, b) VALUES (?, ?, ?, ?)", { nullptr, nullptr, nullptr, nullptr }));
    auto rows = db->queryRows("SELECT name, n, r, b FROM t ORDER BY id");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["name"], hostile);
    EXPECT_EQ(rows[0]["n"], 42);
    EXPECT_EQ(rows[0]["r"], 2.5);
    EXPECT_EQ(rows[0]["b"].get<std::string>().size(), 2u);
    EXPECT_TRUE(rows[1]["name"].is_null());
    EXPECT_EQ(db->queryInt64("SELECT count(*) FROM t WHERE name LIKE ?", { "%DROP%" }), 1);
}

TEST_F(SqlDatabaseTest, FailuresAreReportedNotThrown)
{
    auto db = openKeyed(dbPath("fail.db"));
    EXPECT_FALSE(db->execute("SELECT * FROM centernotice"));
    EXPECT_FALSE(db->lastErrorMessage().empty());
    EXPECT_TRUE(db->queryRows("SELECT * FROM centernotice").empty());
    // A wrong number of values is refused, not half-bound.
    ASSERT_TRUE(db->execute("CREATE TABLE t (a text)"));
    EXPECT_FALSE(db->execute("INSERT INTO t (a) VALUES (?)", { "x", "y" }));
    EXPECT_EQ(db->queryInt64("SELECT count(*) FROM t"), 0);
}

TEST_F(SqlDatabaseTest, NestedQueryOfTheSameStatementWorks)
{
    auto db = openKeyed(dbPath("nested.db"));
    ASSERT_TRUE(db->execute("CREATE TABLE t (a integer)"));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(db->execute("INSERT INTO t (a) VALUES (?)", { i }));
    int pairs = 0;
    db->query("SELECT a FROM t", {}, [&](const SqlRow&) {
        db->query("SELECT a FROM t", {}, [&](const SqlRow&) {
            ++pairs;
            return true;
        });
        return true;
    });
    EXPECT_EQ(pairs, 9);
}

TEST_F(SqlDatabaseTest, QueueTransactionsCommitOrRollBackAndOwnQueueIsRefused)
{
    auto path = dbPath("queue.db");
    auto queue = SqlDatabaseQueue::create(path, "db.test");
    ASSERT_TRUE(queue);
    ASSERT_TRUE(queue->inDatabase([](SqlDatabase& db) {
        db.setKey(kKey);
        db.execute("CREATE TABLE t (a integer)");
    }));
    EXPECT_TRUE(queue->inTransaction([](SqlDatabase& db) { return db.execute("INSERT INTO t VALUES (1)"); }));
    EXPECT_FALSE(queue->inTransaction([](SqlDatabase& db) {
        db.execute("INSERT INTO t VALUES (2)");
        return false;
    }));
    bool nestedRan = false;
    bool nestedAccepted = true;
    queue->inDatabase([&](SqlDatabase&) {
        nestedAccepted = queue->inDatabase([&](SqlDatabase&) { nestedRan = true; });
    });
    EXPECT_FALSE(nestedAccepted);
    EXPECT_FALSE(nestedRan);

    std::optional<std::int64_t> count;
    queue->inDatabase([&](SqlDatabase& db) { count = db.queryInt64("SELECT count(*) FROM t"); });
    EXPECT_EQ(count, 1);

    queue->close();
    EXPECT_FALSE(queue->inDatabase([](SqlDatabase&) { FAIL() << "ran after close"; }));
}

// A commit writes its pages to the log only; the queue folds a grown log back
// into the file after the block, so the log restarts instead of growing with
// every commit, and nothing committed is lost on the way.
TEST_F(SqlDatabaseTest, WriteAheadLogIsFoldedBackBehindLargeCommits)
{
    const auto path = dbPath("logged.db");
    auto db = openKeyed(path);
    ASSERT_TRUE(db->useWriteAheadLog());
    ASSERT_TRUE(db->execute("CREATE TABLE t (a text)"));
    auto queue = SqlDatabaseQueue::adopt(std::move(db), "db.test.wal");
    ASSERT_TRUE(queue);
    constexpr int kRowsPerCommit = 1500;
    constexpr int kCommits = 8;
    const std::string text(600, 'x');
    auto commitRows = [&](SqlDatabase& db) {
        bool ok = db.beginTransaction();
        for (int i = 0; ok && i < kRowsPerCommit; ++i)
            ok = db.execute("INSERT INTO t VALUES (?)", { text });
        return ok && db.commit();
    };
    std::uintmax_t fileInCommit = 0;
    ASSERT_TRUE(queue->inDatabase([&](SqlDatabase& db) {
        ASSERT_TRUE(commitRows(db));
        fileInCommit = fs::file_size(path);
    }));
    const auto firstLog = fs::file_size(path + "-wal");
    // The commit left its pages in the log; the next block finds them copied.
    EXPECT_LT(fileInCommit, firstLog / 4);
    queue->inDatabase([](SqlDatabase&) { });
    EXPECT_GT(fs::file_size(path), firstLog / 2);

    for (int i = 1; i < kCommits; ++i)
        ASSERT_TRUE(queue->inDatabase([&](SqlDatabase& db) { ASSERT_TRUE(commitRows(db)); }));
    queue->inDatabase([](SqlDatabase&) { });
    EXPECT_LT(fs::file_size(path + "-wal"), firstLog * 3 / 2);
    queue->close();

    auto reopened = openKeyed(path);
    EXPECT_EQ(reopened->queryInt64("SELECT count(*) FROM t"), kRowsPerCommit * kCommits);
    EXPECT_EQ(reopened->quickCheck(), true);
}

// A commit of a whole directory leaves a log of many megabytes. The process
// may end right after it without closing the file, and the next open would
// read all of that log before its first row: the queue empties a large log
// behind its commit. A reader in the middle of its rows on another
// connection (the integrity check reads so) keeps the rows it began with and
// the log is emptied once it is done; the file alone then holds every row.
TEST_F(SqlDatabaseTest, LargeLogIsEmptiedBehindItsCommitOnceReadersAreDone)
{
    const auto path = dbPath("large-log.db");
    const auto log = path + "-wal";
    auto db = openKeyed(path);
    ASSERT_TRUE(db->useWriteAheadLog());
    // As the store's connections: a checkpoint waits for readers as a
    // write waits for a lock.
    db->setBusyTimeout(30);
    ASSERT_TRUE(db->execute("CREATE TABLE t (a text)"));
    auto queue = SqlDatabaseQueue::adopt(std::move(db), "db.test.largelog");
    ASSERT_TRUE(queue);
    const std::string text(800, 'x');  // a page of 1 KB each
    auto insert = [&](int rows) {
        return queue->inTransaction([&](SqlDatabase& db) {
            bool ok = true;
            for (int i = 0; ok && i < rows; ++i)
                ok = db.execute("INSERT INTO t VALUES (?)", { text });
            return ok;
        });
    };
    constexpr int kFirstRows = 100;
    constexpr int kLargeCommitRows = 12000;
    ASSERT_TRUE(insert(kFirstRows));
    queue->inDatabase([](SqlDatabase&) { });
    // A small log is kept, to be written over by the next commits.
    EXPECT_GT(fs::file_size(log), 0u);

    auto reader = openKeyed(path);
    int read = 0;
    ASSERT_TRUE(reader->query("SELECT a FROM t", {}, [&](const SqlRow& row) {
        EXPECT_EQ(row.bytes(0).size(), text.size());
        if (read++ == 0) {
            EXPECT_TRUE(insert(kLargeCommitRows));
            EXPECT_GT(fs::file_size(log), std::uintmax_t(kLargeCommitRows) * 1024);
        }
        return true;
    }));
    EXPECT_EQ(read, kFirstRows);
    EXPECT_TRUE(testsupport::runUntil([&] { return fs::file_size(log) == 0; }));
    EXPECT_EQ(reader->queryInt64("SELECT count(*) FROM t"), kFirstRows + kLargeCommitRows);

    // The file as a process ended here leaves it, opened by the next.
    const auto copy = dbPath("large-log-copy.db");
    fs::copy_file(path, copy);
    auto reopened = openKeyed(copy);
    EXPECT_EQ(reopened->queryInt64("SELECT count(*) FROM t"), kFirstRows + kLargeCommitRows);
    EXPECT_EQ(reopened->quickCheck(), true);
}

// SQLite folds the log back into the file only when the file's last
// connection closes. The store's queue closes while the integrity check may
// still have the file open (at the app's end, at a logout): the log is
// emptied all the same, or the next open would begin by reading it all.
TEST_F(SqlDatabaseTest, ClosingQueueEmptiesTheLogWhileAnotherConnectionHasTheFile)
{
    const auto path = dbPath("closed-log.db");
    const auto log = path + "-wal";
    auto db = openKeyed(path);
    ASSERT_TRUE(db->useWriteAheadLog());
    ASSERT_TRUE(db->execute("CREATE TABLE t (a text)"));
    auto queue = SqlDatabaseQueue::adopt(std::move(db), "db.test.closedlog");
    ASSERT_TRUE(queue);
    constexpr int kRows = 200;
    ASSERT_TRUE(queue->inTransaction([&](SqlDatabase& db) {
        bool ok = true;
        for (int i = 0; ok && i < kRows; ++i)
            ok = db.execute("INSERT INTO t VALUES (?)", { std::string(500, 'y') });
        return ok;
    }));
    auto check = SqlDatabase::open(path, SqlDatabase::Mode::ReadOnly);
    ASSERT_TRUE(check && check->setKey(kKey));
    ASSERT_EQ(check->queryInt64("SELECT count(*) FROM t"), kRows);
    ASSERT_GT(fs::file_size(log), 0u);

    queue->close();
    EXPECT_EQ(fs::exists(log) ? fs::file_size(log) : 0u, 0u);
    EXPECT_EQ(check->queryInt64("SELECT count(*) FROM t"), kRows);
    const auto copy = dbPath("closed-log-copy.db");
    fs::copy_file(path, copy);
    check.reset();
    EXPECT_EQ(openKeyed(copy)->queryInt64("SELECT count(*) FROM t"), kRows);
}

TEST_F(SqlDatabaseTest, QueueSerialisesWritersFromManyThreads)
{
    auto queue = SqlDatabaseQueue::create(dbPath("many.db"), "db.many");
    ASSERT_TRUE(queue);
    queue->inDatabase([](SqlDatabase& db) {
        db.setKey(kKey);
        db.execute("CREATE TABLE t (thread integer, i integer)");
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i)
                queue->inDatabase([&](SqlDatabase& db) { db.execute("INSERT INTO t VALUES (?, ?)", { t, i }); });
        });
    for (auto& th : threads)
        th.join();
    std::optional<std::int64_t> count;
    queue->inDatabase([&](SqlDatabase& db) { count = db.queryInt64("SELECT count(*) FROM t"); });
    EXPECT_EQ(count, 80);
}

// A copy of a table kept in memory learns from the count whether it is out of
// date: every row written to that table on the connection moves it, rolled
// back or not; other tables' rows and reads do not.
TEST_F(SqlDatabaseTest, RowWritesCountEveryRowOfTheTableWrittenOnTheConnection)
{
    auto db = openKeyed(dbPath("writes.db"));
    ASSERT_TRUE(db->execute("CREATE TABLE watched (id integer primary key, v text)"));
    ASSERT_TRUE(db->execute("CREATE TABLE other (id integer primary key, v text)"));
    ASSERT_TRUE(db->execute("INSERT INTO watched (v) VALUES ('before')"));
    EXPECT_EQ(db->rowWrites("watched"), 0u);
    struct Step {
        const char* sql;
        std::uint64_t count;
    } steps[] = {
        { "INSERT INTO watched (v) VALUES ('a'), ('b'), ('c')", 3 },
        { "UPDATE watched SET v = 'x' WHERE v <> 'before'", 6 },
        { "DELETE FROM watched WHERE v = 'before'", 7 },
        { "INSERT INTO other (v) VALUES ('o')", 7 },
        { "SELECT * FROM watched", 7 },
    };
    for (const auto& step : steps) {
        ASSERT_TRUE(db->execute(step.sql)) << step.sql;
        EXPECT_EQ(db->rowWrites("watched"), step.count) << step.sql;
    }
    ASSERT_TRUE(db->beginTransaction());
    ASSERT_TRUE(db->execute("INSERT INTO watched (v) VALUES ('undone')"));
    ASSERT_TRUE(db->rollback());
    EXPECT_EQ(db->rowWrites("watched"), 8u);
    EXPECT_EQ(db->rowWrites("other"), 0u);
    // Another connection, even to the same file, counts its own.
    auto second = openKeyed(dbPath("writes.db"));
    EXPECT_NE(second->connectionId(), db->connectionId());
    EXPECT_EQ(second->rowWrites("watched"), 0u);
}

TEST_F(SqlDatabaseTest, OpenFailsCleanlyOnAPathThatCannotHoldADatabase)
{
    auto dir = dbPath("adir");
    std::filesystem::create_directories(dir);
    auto db = SqlDatabase::open(dir);
    if (db) {
        db->setKey(kKey);
        EXPECT_FALSE(db->verifyKey());
    }
    EXPECT_FALSE(SqlDatabase::open(dbPath("missing/folder/x.db")));
}

} // namespace
