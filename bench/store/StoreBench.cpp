// Key/value writes and reads per second through LocalCache (queue hop, the
// existence test before each write) against bare SQLCipher prepared
// statements doing the same statements on a file of the same kind (goal:
// ratio 0.5 or more), and the time from login to a usable store for a user
// with 20,000 notification items and 1,000 conversations stored: the four
// databases opened and a first read answered from each (goal under 150 ms).
#include "BenchGoal.h"
#include "StoreSandbox.h"

#include "SDK/NetClient/QZUser.h"
#include "chat/Thread.h"
#include "platform/foundation/RunLoop.h"
#include "store/LocalCache.h"
#include "store/SqlDatabase.h"
#include "store/SqlDatabaseQueue.h"
#include "support/TestHome.h"

#ifndef SQLITE_HAS_CODEC
#define SQLITE_HAS_CODEC
#endif
#include <sqlite3.h>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <string_view>
#include <cstdio>
#include <filesystem>
#include <optional>

namespace {

using Clock = std::chrono::steady_clock;
using Database = LocalCache::Database;

// The benchmarks count without end but cycle through these keys, so the table stays at 1,000 rows
// however many iterations run.
constexpr int kKeys = 1000;
constexpr double kRatioGoal = 0.5;
constexpr double kOpenGoalMs = 150;
constexpr int kNotifyItems = 20000;
constexpr int kOpenConversations = 1000;
// With 1,000 conversations this makes 20,000 message rows.
constexpr int kMessagesPerConversation = 20;
constexpr int kDirectoryItems = 5000;

// Index 1234 gives "key-234". The index must not be negative; the checks after the loops pass i -
// 1, which is at least 0 once one iteration has run.
std::string keyOf(std::int64_t i)
{
    return "key-" + std::to_string(i % kKeys);
}

// The same statements as the store, prepared once, on a connection of our
// own. Every step is checked: a baseline that writes nothing would make any
// ratio look good.
class RawStore {
public:
    explicit RawStore(const std::string& path)
    {
        // openLikeStore answers null on success, otherwise the name of the step that failed. The
        // handle may still be null then, which is why fail() tests db_ before asking SQLite for
        // the message.
        if (const char* step = storebench::openLikeStore(path, &db_))
            fail(step);
        // The index lets the lookups by key avoid a table scan, but it is not unique: nothing in
        // the schema stops a second row for a key. One row per key holds because write() looks
        // before it inserts.
        if (sqlite3_exec(db_, "CREATE TABLE IF NOT EXISTS plist (id integer primary key autoincrement,key text,value text)",
                nullptr, nullptr, nullptr) != SQLITE_OK
            || sqlite3_exec(db_, "CREATE INDEX IF NOT EXISTS plist_key ON plist (key)", nullptr, nullptr, nullptr)
                != SQLITE_OK)
            fail("schema");
        // Prepared after the schema, because SQLite refuses to prepare a statement on a table that
        // does not exist yet.
        if (sqlite3_prepare_v2(db_, "select * from plist where key=? limit 1", -1, &select_, nullptr) != SQLITE_OK
            || sqlite3_prepare_v2(db_, "update plist set value=? where key=?", -1, &update_, nullptr) != SQLITE_OK
            || sqlite3_prepare_v2(db_, "INSERT INTO plist (key,value) VALUES (?,?)", -1, &insert_, nullptr) != SQLITE_OK)
            fail("prepare");
    }
    ~RawStore()
    {
        // Statements go before the connection: sqlite3_close answers SQLITE_BUSY and leaves the
        // connection open while one is unfinalized. Finalizing a null statement does nothing.
        for (auto* stmt : { select_, update_, insert_ })
            sqlite3_finalize(stmt);
        sqlite3_close(db_);
    }
    // A copy would finalize the same statements and close the same connection a second time.
    RawStore(const RawStore&) = delete;
    RawStore& operator=(const RawStore&) = delete;

    // An absent key gives an empty optional; a row whose value is NULL gives an empty string, so
    // has_value() tells whether the row exists.
    std::optional<std::string> read(const std::string& key)
    {
        bind(select_, 1, key);
        std::optional<std::string> value;
        const int rc = sqlite3_step(select_);
        if (rc == SQLITE_ROW) {
            // Column 2 is the value, after id and key. SQLite owns the text only until the
            // statement is stepped or reset, so it is copied into the string before the reset
            // below.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select_, 2));
            value = text ? text : "";
        } else if (rc != SQLITE_DONE) {
            fail("select");
        }
        // Without the reset the next bind on this statement would fail with SQLITE_MISUSE, and the
        // open select would keep its read lock on the file.
        sqlite3_reset(select_);
        return value;
    }

    // Value first, then key, the same order as storeValueForKey. A select decides between update
    // and insert, so each write costs two statements, as it does in the store.
    void write(const std::string& value, const std::string& key)
    {
        bind(select_, 1, key);
        const int found = sqlite3_step(select_);
        // The select needs no column, just whether a row came, so it can be reset before its
        // result is judged; its read is then over before the write starts.
        sqlite3_reset(select_);
        if (found != SQLITE_ROW && found != SQLITE_DONE)
            fail("select");
        const bool exists = found == SQLITE_ROW;
        auto* stmt = exists ? update_ : insert_;
        // The two statements take their parameters in opposite order: the update has value then
        // key, the insert has key then value.
        bind(stmt, 1, exists ? value : key);
        bind(stmt, 2, exists ? key : value);
        const int rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        // Exactly one row must change. An update that changed 0 rows would mean the key vanished
        // after the select, and 2 would mean a duplicate key.
        if (rc != SQLITE_DONE || sqlite3_changes(db_) != 1)
            fail(exists ? "update" : "insert");
    }

private:
    void bind(sqlite3_stmt* stmt, int index, const std::string& text)
    {
        // SQLITE_TRANSIENT makes SQLite take its own copy. A binding outlives this call and even a
        // reset, while the caller's string is often a temporary.
        if (sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
            fail("bind");
    }
    [[noreturn]] void fail(const char* step)
    {
        benchFailed("raw SQLCipher key/value baseline", std::string(step) + ": " + (db_ ? sqlite3_errmsg(db_) : "no connection"));
    }

    sqlite3* db_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
    sqlite3_stmt* update_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
};

// Filled by the benchmarks and read by reportFigures() after all have run. Zero means not
// measured, and the matching line is then left out. Google Benchmark may call a function several
// times with growing iteration counts; each call overwrites its figure, so the last one stands.
struct OpenFigures {
    double storeWrites = 0, rawWrites = 0, storeReads = 0, rawReads = 0;  // per second
    double hopUs = 0;
    double openMs = 0, listLoadedMs = 0, derivationMs = 0;
    double checkIMMs = 0, checkNotifyMs = 0, imBytes = 0, notifyBytes = 0;
} openFigures;

// Reads the clock itself, so call it straight after the loop, before any check that touches the
// database. 500 iterations in 0.25 s give 2000; no measurable time gives 0, which the report
// treats as not measured.
double ratePerSecond(Clock::time_point start, std::int64_t iterations)
{
    const std::chrono::duration<double> elapsed = Clock::now() - start;
    return elapsed.count() > 0 ? static_cast<double>(iterations) / elapsed.count() : 0;
}

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// --- Key/value ---

RawStore& rawStore()
{
    // Built on the first call and never deleted, so the raw connection stays open for the whole
    // process. Both sides get the same 1,000 keys, so the timed writes are updates on both and the
    // timed reads find a row whichever benchmark runs first.
    static RawStore* raw = [] {
        storebench::enterSandbox("keyvalue");
        auto* store = new RawStore(storebench::rawFolder() + "/raw_Common.db");
        for (int i = 0; i < kKeys; ++i) {
            LocalCache::instance().storeValueForKey("seed", keyOf(i));
            store->write("seed", keyOf(i));
        }
        if (LocalCache::instance().getValueForKey(keyOf(kKeys - 1)) != "seed")
            benchFailed("key/value store", "the seeded keys are not there");
        return store;
    }();
    // Repeated on each call, because a benchmark that ran in between may have switched to the
    // "open" sandbox.
    storebench::enterSandbox("keyvalue");
    return *raw;
}

void localCacheWrite(benchmark::State& state)
{
    // Called for its effect: the keys are seeded and the key/value sandbox is entered.
    rawStore();
    auto& store = LocalCache::instance();
    std::int64_t i = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        store.storeValueForKey("value-" + std::to_string(i), keyOf(i));
        ++i;
    }
    openFigures.storeWrites = ratePerSecond(start, state.iterations());
    // After 1,500 iterations the last write was "value-1499" under "key-499", and that must be
    // what is read back. The rate is already taken, so this read does not count.
    if (store.getValueForKey(keyOf(i - 1)) != "value-" + std::to_string(i - 1))
        benchFailed("key/value writes", "the store did not keep the last value");
    state.SetItemsProcessed(state.iterations());
}

void rawWrite(benchmark::State& state)
{
    auto& raw = rawStore();
    std::int64_t i = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        raw.write("value-" + std::to_string(i), keyOf(i));
        ++i;
    }
    openFigures.rawWrites = ratePerSecond(start, state.iterations());
    if (raw.read(keyOf(i - 1)) != "value-" + std::to_string(i - 1))
        benchFailed("raw SQLCipher key/value baseline", "the last value is not there");
    state.SetItemsProcessed(state.iterations());
}

void localCacheRead(benchmark::State& state)
{
    rawStore();
    auto& store = LocalCache::instance();
    std::int64_t i = 0;
    std::int64_t found = 0;
    const auto start = Clock::now();
    for (auto _ : state)
        found += store.getValueForKey(keyOf(i++)).has_value();
    // The loop adds 1 for each key found, so the sum must equal the iterations. A quick miss would
    // otherwise pass for a fast read.
    openFigures.storeReads = ratePerSecond(start, state.iterations());
    if (found != state.iterations())
        benchFailed("key/value reads", "a seeded key was not found");
    state.SetItemsProcessed(state.iterations());
}

void rawRead(benchmark::State& state)
{
    auto& raw = rawStore();
    std::int64_t i = 0;
    std::int64_t found = 0;
    const auto start = Clock::now();
    for (auto _ : state)
        found += raw.read(keyOf(i++)).has_value();
    openFigures.rawReads = ratePerSecond(start, state.iterations());
    if (found != state.iterations())
        benchFailed("raw SQLCipher key/value baseline", "a seeded key was not found");
    state.SetItemsProcessed(state.iterations());
}

// The hand-off to the Common queue's thread and back, with no statement: what
// a read pays on top of the bare statement.
void queueHop(benchmark::State& state)
{
    rawStore();
    auto& store = LocalCache::instance();
    const auto start = Clock::now();
    for (auto _ : state)
        store.inDatabase(Database::Common, [](SqlDatabase&) { });
    const double rate = ratePerSecond(start, state.iterations());
    // Seconds per call turned into microseconds: 200,000 calls per second make 5 us.
    openFigures.hopUs = rate > 0 ? 1e6 / rate : 0;
    state.SetItemsProcessed(state.iterations());
}

// --- Opening a user's store ---

Json subject(int n)
{
    // Ids are distinct, so the merge keeps all 20,000. The multiplication and remainder come
    // before the addition: n = 21 gives 20937 % 20000 = 937 ms after the base time. As 997 shares
    // no factor with 20,000, no two items get the same time, and the times do not follow the ids.
    const auto id = "s" + std::to_string(n);
    return { { "id", id }, { "objectType", "211" }, { "title", "审批 " + id }, { "status", "1" },
        { "unread", std::to_string(n % 3) }, { "version", "7" }, { "atFlag", "0" },
        { "lastSubjectMessage",
            { { "createdById", "1001" }, { "operation", "提交了" },
                { "createdAt", std::to_string(1772442000000 + n * 997 % kNotifyItems) } } } };
}

// The user's four files, filled once through the store as sync would leave
// them.
void enterOpenSandbox()
{
    static const bool seeded = [] {
        storebench::enterSandbox("open");
        auto& store = LocalCache::instance();
        Json subjects = Json::array();
        for (int n = 0; n < kNotifyItems; ++n)
            subjects.push_back(subject(n));
        store.mergeNotifyCenterItems(subjects);

        std::vector<std::shared_ptr<Thread>> threads;
        for (int c = 0; c < kOpenConversations; ++c)
            threads.push_back(Thread::threadWithJsonDictionary({ { "targetId", "c" + std::to_string(c) },
                { "targetType", c % 2 ? "2" : "1" }, { "unread", c % 3 ? "0" : "2" }, { "status", "0" },
                { "title", "会话 " + std::to_string(c) } }));
        store.saveThreadMsgList(threads);
        store.saveAllThreadToDB();

        // One transaction for the 20,000 rows, since SQLite would otherwise commit each insert
        // separately. Row i goes to conversation i % 1000, so "c1" gets m1, m1001 and so on to
        // m19001, 20 in all.
        const bool messages = store.queueOf(Database::IM)->inTransaction([](SqlDatabase& db) {
            for (int i = 0; i < kOpenConversations * kMessagesPerConversation; ++i)
                if (!db.execute("INSERT INTO message (targetid,msgid,sourceid,sourcetype,targettype,contenttype,content,"
                                "timeStamp,syncstatus,played,tmSend) VALUES (?,?,?,?,?,?,?,?,?,?,?)",
                        { "c" + std::to_string(i % kOpenConversations), "m" + std::to_string(i), "2001", "2", "1", "0",
                            R"({"text":"今天下午三点开会"})", 1772442000.0 + i, 2, 0, 1772442000.0 + i }))
                    return false;
            return true;
        });
        Json directory = Json::array();
        for (int i = 0; i < kDirectoryItems; ++i)
            directory.push_back({ { "id", "u" + std::to_string(i) },
                { "content", Json({ { "id", "u" + std::to_string(i) }, { "name", "同事" + std::to_string(i) } }).dump() } });
        store.insertContacts(directory);
        // The value is "1" and the key is "seeded"; openAllFour reads it back as its first
        // key/value read.
        store.storeValueForKey("1", "seeded");
        if (!messages || store.getAllLocalNotifyCenterItems().size() != kNotifyItems)
            benchFailed("open four databases", "the user's data could not be stored");
        storebench::leaveSandbox();
        return true;
    }();
    (void)seeded;
    // Outside the one-time block, so that later calls, which skip the seeding, enter the sandbox
    // too.
    storebench::enterSandbox("open");
}

// Login success's sequence from closed files: the store's open of all four,
// then a first read from each database. The notification list loads behind; the time
// until it is there is reported beside the goal.
void openAllFour(benchmark::State& state)
{
    enterOpenSandbox();
    auto& store = LocalCache::instance();
    double totalMs = 0, listMs = 0;
    for (auto _ : state) {
        // Not timed: the files are closed, and the integrity checks that run behind an open are
        // waited for, so that those of the previous round do not compete with this open for the
        // disk.
        store.closeDB();
        store.waitForIntegrityChecks();
        const auto start = Clock::now();
        bool ok = store.openUserDatabases();
        // Each read runs only if those before it succeeded. A failure shortens the measured time,
        // but the test of ok below then reports it instead of a figure.
        ok = ok && store.getValueForKey("seeded") == "1";
        ok = ok && !store.queryContact("u1").empty();
        // The notification list loads behind the open (reported below); the
        // file itself must be ready.
        ok = ok && store.isOpen(Database::Notify);
        ok = ok && store.queryMsgLists().size() == kOpenConversations;
        // Twenty is what the seeding stored for "c1".
        ok = ok && store.queryMessage("c1", 25).size() == kMessagesPerConversation;
        const double ms = msSince(start);
        // Google Benchmark wants manual times in seconds.
        state.SetIterationTime(ms / 1000);
        totalMs += ms;
        if (!ok)
            benchFailed("open four databases", "a first read did not find the user's data");
        // Runs the main loop until the list is there, after the iteration's time was set. The
        // list's time counts from the same start: an open of 90 ms with the list there at 240 ms
        // is reported as 240, not 150.
        platform::RunLoop::main().runUntil([&] { return store.isNotifyCenterItemsLoadedFromDB(); }, 60);
        listMs += msSince(start);
        if (store.getAllLocalNotifyCenterItems().size() != kNotifyItems)
            benchFailed("open four databases", "the notification list did not load");
    }
    if (state.iterations() > 0) {
        openFigures.openMs = totalMs / static_cast<double>(state.iterations());
        openFigures.listLoadedMs = listMs / static_cast<double>(state.iterations());
    }
}

// One keyed connection's first statement: the passphrase's key derivation.
void keyDerivation(benchmark::State& state)
{
    enterOpenSandbox();
    const auto path = LocalCache::instance().getCommonDBPath();
    const auto start = Clock::now();
    for (auto _ : state) {
        auto db = SqlDatabase::open(path);
        // Setting the key does not show whether it fits: SQLCipher derives it when the file is
        // first read, so verifyKey() belongs to the measured work. Each iteration opens a new
        // connection, as one already open would have its key derived.
        if (!db || !db->setKey(LocalCache::databaseKey()) || !db->verifyKey())
            benchFailed("key derivation", "the file did not open with the key");
    }
    const double rate = ratePerSecond(start, state.iterations());
    openFigures.derivationMs = rate > 0 ? 1000 / rate : 0;
}

// What the integrity check behind the open costs on the user's two largest
// files (its own connection: a key derivation and a read of every page).
void integrityCheck(benchmark::State& state)
{
    enterOpenSandbox();
    auto& store = LocalCache::instance();
    // The references point into openFigures, so the loop writes its results there directly. Each
    // pass overwrites the one before: the report shows the last pass, not a mean.
    struct File {
        std::string path;
        double& ms;
        double& bytes;
    } files[] = { { store.getIMDbPath(), openFigures.checkIMMs, openFigures.imBytes },
        { store.getNotifyCenterDbPath(), openFigures.checkNotifyMs, openFigures.notifyBytes } };
    for (auto _ : state) {
        for (auto& file : files) {
            const auto start = Clock::now();
            auto db = SqlDatabase::open(file.path, SqlDatabase::Mode::ReadOnly);
            if (!db || !db->setKey(LocalCache::databaseKey()) || db->quickCheck() != true)
                benchFailed("integrity check", "the check did not find a sound file");
            file.ms = msSince(start);
            file.bytes = static_cast<double>(std::filesystem::file_size(file.path));
        }
    }
}

void reportFigures()
{
    // A ratio needs both sides, and a benchmark filter may have run just one. 12,000 store writes
    // against 20,000 raw ones give 0.6, which meets the 0.5; AtLeast because here a higher figure
    // is better.
    if (openFigures.storeWrites > 0 && openFigures.rawWrites > 0) {
        std::printf("key/value writes per second: LocalCache %.0f, raw SQLCipher %.0f\n", openFigures.storeWrites,
            openFigures.rawWrites);
        reportGoal("key/value writes, LocalCache to raw SQLCipher", openFigures.storeWrites / openFigures.rawWrites, kRatioGoal,
            "", GoalKind::AtLeast);
    }
    if (openFigures.storeReads > 0 && openFigures.rawReads > 0) {
        std::printf("key/value reads per second: LocalCache %.0f, raw SQLCipher %.0f\n", openFigures.storeReads,
            openFigures.rawReads);
        reportGoal("key/value reads, LocalCache to raw SQLCipher", openFigures.storeReads / openFigures.rawReads, kRatioGoal,
            "", GoalKind::AtLeast);
    }
    if (openFigures.hopUs > 0)
        std::printf("queue hand-off alone: %.1f us per call\n", openFigures.hopUs);
    if (openFigures.derivationMs > 0)
        std::printf("one key derivation: %.1f ms\n", openFigures.derivationMs);
    // One test serves both files, as the same pass measures them.
    if (openFigures.checkIMMs > 0)
        std::printf("integrity check behind the open: IM file (%.1f MB) %.0f ms, Notify file (%.1f MB) %.0f ms\n",
            openFigures.imBytes / 1e6, openFigures.checkIMMs, openFigures.notifyBytes / 1e6, openFigures.checkNotifyMs);
    if (openFigures.openMs > 0) {
        std::printf("notification list of %d items loaded behind the open: %.0f ms after the open began\n", kNotifyItems,
            openFigures.listLoadedMs);
        reportGoal("open four databases (20,000 notification items, 1,000 conversations) to a usable store",
            openFigures.openMs, kOpenGoalMs, "ms");
    }
}

} // namespace

// Real time, because the store's work runs on its queue's thread and the CPU time of the calling
// thread would miss it.
BENCHMARK(localCacheWrite)->UseRealTime()->MinTime(1.0);
BENCHMARK(rawWrite)->UseRealTime()->MinTime(1.0);
BENCHMARK(localCacheRead)->UseRealTime()->MinTime(1.0);
BENCHMARK(rawRead)->UseRealTime()->MinTime(1.0);
BENCHMARK(queueHop)->UseRealTime()->MinTime(1.0);
// Manual time keeps the closing, the wait for the checks and the loading of the list out of the
// figure.
BENCHMARK(openAllFour)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(keyDerivation)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
// A fixed three passes instead of a minimum time, as each reads two whole files.
BENCHMARK(integrityCheck)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The goal lines of the other store benchmarks, printed after all have run.
void reportChatFigures();
// Defined in the other benchmark sources, outside their unnamed namespaces so that they link here.
// Each skips what was not measured.
void reportCrmFigures();
void reportNotifyCenterFigures();

int main(int argc, char** argv)
{
    // Must come before the benchmarks, which run the main loop on this thread to wait for the
    // notification list.
    platform::RunLoop::main().bindToCurrentThread();
    // Declared before anything opens a store and destroyed when main returns, so it outlives the
    // leaveSandbox() below.
    testsupport::TempHome home;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    storebench::leaveSandbox();
    reportFigures();
    reportChatFigures();
    reportCrmFigures();
    reportNotifyCenterFigures();
    return 0;
}
