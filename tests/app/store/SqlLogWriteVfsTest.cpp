// The store's files are opened through a layer that gathers a connection's
// writes to its write-ahead log: what it must never do is keep a commit from
// the file, from another connection or from a process that ends at once.
#include "store/SqlDatabase.h"

#include "platform/foundation/Sandbox.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

constexpr const char* kLogKey = "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234567";

class SqlLogWriteVfsTest : public apptest::AppTest {
protected:
    std::string path_ = platform::Sandbox::documents() + "/logged-writes.db";

    std::unique_ptr<SqlDatabase> openLogged()
    {
        auto db = SqlDatabase::open(path_);
        const bool keyed = db && db->setKey(kLogKey) && db->verifyKey();
        EXPECT_TRUE(keyed);
        EXPECT_TRUE(keyed && db->useWriteAheadLog());
        return db;
    }

    // Rows of several kilobytes each, so one commit spans many pages and
    // more than one buffer of the layer.
    static bool insertRows(SqlDatabase& db, int from, int count)
    {
        for (int i = from; i < from + count; ++i)
            if (!db.execute("INSERT INTO t (n, body) VALUES (?, ?)", { i, std::string(3000, char('a' + i % 26)) }))
                return false;
        return true;
    }

    static std::optional<std::int64_t> sumOf(SqlDatabase& db)
    {
        // Reads every page: a frame missing from the log fails the read or
        // the page's authentication.
        return db.queryInt64("SELECT sum(n + length(body)) FROM t");
    }

    static std::int64_t expectedSum(int rows)
    {
        return static_cast<std::int64_t>(rows) * (rows - 1) / 2 + static_cast<std::int64_t>(rows) * 3000;
    }
};

TEST_F(SqlLogWriteVfsTest, EveryCommitIsSeenAtOnceByAnotherConnection)
{
    auto writer = openLogged();
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->execute("CREATE TABLE t (n integer, body text)"));
    auto reader = openLogged();
    ASSERT_TRUE(reader);

    int rows = 0;
    // Small and large commits, one row alone, and a transaction whose pages
    // spill into the log before it is rolled back.
    for (int count : { 1, 200, 7, 400, 1 }) {
        ASSERT_TRUE(writer->beginTransaction());
        ASSERT_TRUE(insertRows(*writer, rows, count));
        ASSERT_TRUE(writer->commit());
        rows += count;
        EXPECT_EQ(reader->queryInt64("SELECT count(*) FROM t"), rows);
        EXPECT_EQ(sumOf(*reader), expectedSum(rows)) << "after a commit of " << count;

        ASSERT_TRUE(writer->execute("PRAGMA cache_size = 20"));
        ASSERT_TRUE(writer->beginTransaction());
        ASSERT_TRUE(insertRows(*writer, rows, 300));
        // The spilled pages are read back by the writer itself.
        EXPECT_EQ(writer->queryInt64("SELECT count(*) FROM t"), rows + 300);
        ASSERT_TRUE(writer->rollback());
        ASSERT_TRUE(writer->execute("PRAGMA cache_size = -2000"));
        EXPECT_EQ(reader->queryInt64("SELECT count(*) FROM t"), rows);
    }
    EXPECT_TRUE(writer->checkpoint());
    EXPECT_EQ(sumOf(*reader), expectedSum(rows));
    EXPECT_EQ(reader->quickCheck(), true);
}

TEST_F(SqlLogWriteVfsTest, CommitSurvivesAProcessThatEndsRightAfterIt)
{
    {
        auto db = openLogged();
        ASSERT_TRUE(db && db->execute("CREATE TABLE t (n integer, body text)"));
    }
    constexpr int kRows = 500;
    const pid_t child = fork();
    if (child == 0) {
        auto db = SqlDatabase::open(path_);
        const bool ok = db && db->setKey(kLogKey) && db->useWriteAheadLog() && db->beginTransaction()
            && insertRows(*db, 0, kRows) && db->commit();
        // No closing, no destructors: whatever the layer still holds is lost.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    auto db = openLogged();
    ASSERT_TRUE(db);
    EXPECT_EQ(db->queryInt64("SELECT count(*) FROM t"), kRows);
    EXPECT_EQ(sumOf(*db), expectedSum(kRows));
    EXPECT_EQ(db->quickCheck(), true);
}

} // namespace
