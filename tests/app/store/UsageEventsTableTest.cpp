/*
 * Checks how usage events are kept, read back and removed, depending on whether the store's
 * database is open. While it is closed, a recorded event joins a waiting list in the user
 * defaults; once it is open, events go into the ambush table. Reading all events joins the two
 * places, with the waiting list first, and the tests also look into each place directly to see
 * where an event landed. Opening and closing the store between calls to record() is therefore what
 * steers each test.
 */
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "SDK/utils/AmbushPoint/AmbushPointModel.h"
#include "platform/foundation/UserDefaults.h"
#include "store/LocalCache.h"
#include "store/SqlDatabase.h"
#include "support/TestHome.h"
#include "SignedInStoreTest.h"

#include <thread>

namespace {

// Seconds since 1970; the event's t holds the same time in milliseconds, 1420070400000.
constexpr double kFirstOf2015 = 1420070400.0;

std::vector<std::string> codesOf(const std::vector<AmbushPointModel>& events)
{
    std::vector<std::string> codes;
    for (const auto& e : events)
        codes.push_back(e.a());
    return codes;
}

class UsageEventsTableTest : public SignedInStoreTest {
protected:
    // The default time makes two events with the same code equal, which the removal test depends
    // on.
    void record(const std::string& code, double at = kFirstOf2015)
    {
        store.insertAmbush(AmbushPointModel::initWithLogTime(at, code));
    }
    // Reads the stored list itself and not through the store; the value is null once the list has
    // been removed.
    Json waitingList() { return platform::UserDefaults::standard().objectForKey("AmbushLogout"); }
    std::vector<Json> tableRows()
    {
        std::vector<Json> rows;
        // The rows are filled through a reference, so this relies on the function having run by
        // the time inDatabase returns.
        store.inDatabase(LocalCache::Database::Common,
            [&](SqlDatabase& db) { rows = db.queryRows("select log, createTime from ambush"); });
        return rows;
    }

    testsupport::VirtualClock clock;
};

} // namespace

TEST_F(UsageEventsTableTest, EventKeepsItsTimeAndCodeAsTheLogText)
{
    const auto event = AmbushPointModel::initWithLogTime(kFirstOf2015, "M00001");
    // Compared as parsed JSON, so the order of keys in the text does not matter.
    EXPECT_EQ(Json::parse(event.log()), (Json { { "t", 1420070400000LL }, { "a", "M00001" } }));
    // createTime is when the event object was made, not the log time passed in. The exact
    // comparison needs the virtual clock.
    EXPECT_EQ(event.createTime(), clock.now());
    EXPECT_EQ(event.userId(), "1001");
    EXPECT_EQ(event.companyId(), "2002");

    struct Case {
        const char* name;
        Json stored;
        std::int64_t t;
        std::string a;
    } cases[] = {
        { "stored entry", { { "log", event.log() } }, 1420070400000LL, "M00001" },
        { "log that is not JSON", { { "log", "{oops" } }, 0, "" },
        { "no log", Json::object(), 0, "" },
        { "not a dictionary", Json::array({ 1 }), 0, "" },
    };
    // Unreadable, missing or wrongly shaped input yields time 0 and an empty code instead of an
    // exception.
    for (const auto& c : cases) {
        const auto back = AmbushPointModel::initWithDictionary(c.stored);
        EXPECT_EQ(back.t(), c.t) << c.name;
        EXPECT_EQ(back.a(), c.a) << c.name;
    }
}

TEST_F(UsageEventsTableTest, EventsWaitInUserDefaultsWhileLoggedOutAndComeFirstAfterLogin)
{
    EXPECT_TRUE(store.queryAllAmbush().empty());
    record("M00001");
    record("M00005");
    const auto waiting = waitingList();
    ASSERT_TRUE(waiting.is_array());
    ASSERT_EQ(waiting.size(), 2u);
    for (const auto& entry : waiting)
        EXPECT_EQ(entry.size(), 1u) << "only the log is kept: " << entry.dump();
    EXPECT_EQ(waiting[1]["log"], AmbushPointModel::initWithLogTime(kFirstOf2015, "M00005").log());

    ASSERT_TRUE(store.openCommonDB());
    // A minute later than the others, hence the 1420070460000 expected below.
    record("M00020", kFirstOf2015 + 60);
    EXPECT_EQ(waitingList().size(), 2u) << "signed in: into the table";
    const auto rows = tableRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["createTime"], clock.now()) << "seconds since 1970";
    EXPECT_EQ(codesOf(store.queryAllAmbush()), (std::vector<std::string> { "M00001", "M00005", "M00020" }));
    EXPECT_EQ(store.queryAllAmbush()[2].t(), 1420070460000LL);

    // With the database open, this empties both the waiting list and the table.
    store.removeOldAmbush();
    EXPECT_TRUE(waitingList().is_null());
    EXPECT_TRUE(tableRows().empty());
    EXPECT_TRUE(store.queryAllAmbush().empty());
}

TEST_F(UsageEventsTableTest, RemovingUploadedEventsKeepsThoseRecordedSince)
{
    // Two equal events waiting while logged out, one in the table.
    record("M00001");
    record("M00001");
    ASSERT_TRUE(store.openCommonDB());
    record("M00020", kFirstOf2015 + 60);
    // The snapshot holds M00001 twice and M00020 once.
    const auto uploaded = store.queryAllAmbush();
    ASSERT_EQ(uploaded.size(), 3u);

    // Recorded while the upload was under way: one more of each kind.
    record("M00020", kFirstOf2015 + 60);
    // Closing the store sends the next event to the waiting list, which then holds three equal
    // entries, while the table holds two.
    store.closeDB();
    record("M00001");
    ASSERT_TRUE(store.openCommonDB());

    // Each uploaded event may take away one equal entry: three less two leaves one waiting, and
    // two less one leaves one in the table. Removing every match would lose the events recorded
    // since.
    store.removeAmbush(uploaded);
    EXPECT_EQ(codesOf(store.queryAllAmbush()), (std::vector<std::string> { "M00001", "M00020" }));
    EXPECT_EQ(waitingList().size(), 1u);
    EXPECT_EQ(tableRows().size(), 1u);
}

TEST_F(UsageEventsTableTest, ClearingWhileLoggedOutTouchesOnlyTheWaitingList)
{
    ASSERT_TRUE(store.openCommonDB());
    record("M00020");
    store.closeDB();
    record("M00001");
    EXPECT_EQ(codesOf(store.queryAllAmbush()), std::vector<std::string> { "M00001" }) << "closed: the list only";

    // The database is closed here, so the M00020 row stays in the table and shows up again after
    // reopening.
    store.removeOldAmbush();
    EXPECT_TRUE(waitingList().is_null());
    ASSERT_TRUE(store.openCommonDB());
    EXPECT_EQ(codesOf(store.queryAllAmbush()), std::vector<std::string> { "M00020" });
}

TEST_F(UsageEventsTableTest, EventsRecordedAtOnceFromManyThreadsAreAllKept)
{
    // The store is still closed, so all 40 events go to the one waiting list. An insert that read
    // and rewrote the list without excluding the others would drop entries.
    constexpr int kThreads = 8, kEach = 5;
    std::vector<std::thread> threads;
    // The thread number is captured by value because the loop goes on changing t while the threads
    // run.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
                record("M1" + std::to_string(t) + std::to_string(i));
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(waitingList().size(), static_cast<std::size_t>(kThreads * kEach));
    EXPECT_EQ(store.queryAllAmbush().size(), static_cast<std::size_t>(kThreads * kEach));
}
