// The chat store's main road: pushed messages stored per second through the
// push path into listed conversations (unread count, summary, viewers) against
// bare single-row SQLCipher inserts into a message table of the same
// definition (goal: ratio 0.5 or more); the newest page of 25 of a
// conversation of 100,000 messages in a database of 1,000,000 (goal under
// 2 ms); recomputing the conversation list's summaries of 1,000 conversations
// (goal under 20 ms).
#include "BenchGoal.h"
#include "StoreSandbox.h"

#include "SDK/NetClient/QZUser.h"
#include "chat/Status.h"
#include "chat/Thread.h"
#include "platform/foundation/RunLoop.h"
#include "store/LocalCache.h"
#include "store/SqlDatabase.h"

#ifndef SQLITE_HAS_CODEC
#define SQLITE_HAS_CODEC
#endif
#include <sqlite3.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds. pushed() adds n to it directly for createdAt, while the raw rows take seconds, so
// their callers divide by 1000.
constexpr std::int64_t kStartMs = 1772452800000;
constexpr int kBigDatabase = 1000000;
constexpr int kBigConversation = 100000;
constexpr int kConversations = 1000;
// With kConversations this sizes the small database: 1000 * 20 = 20,000 rows.
constexpr int kSmallPerConversation = 20;

// Filled by the benchmarks and read by reportChatFigures. The library may call a benchmark several
// times with a growing iteration count, and each call overwrites its figure, so the last call's
// value stays. Zero means that the benchmark has not run, and the report leaves its lines out.
struct Figures {
    double pushesPerSecond = 0;
    double listedPushesPerSecond = 0;
    double rawInsertsPerSecond = 0;
    double pageMs = 0;
    double summariesBigMs = 0;
    double summariesSmallMs = 0;
    double buildSeconds = 0;
} figures;

constexpr const char* kSandbox = "chat";
constexpr const char* kPushUser = "1001";

// Returns 0 when no time has passed instead of dividing by zero; 500 iterations in 0.25 s give
// 2000.
double perSecond(Clock::time_point start, std::int64_t iterations)
{
    const std::chrono::duration<double> elapsed = Clock::now() - start;
    return elapsed.count() > 0 ? static_cast<double>(iterations) / elapsed.count() : 0;
}

double msPerIteration(Clock::time_point start, std::int64_t iterations)
{
    const std::chrono::duration<double, std::milli> elapsed = Clock::now() - start;
    return iterations > 0 ? elapsed.count() / static_cast<double>(iterations) : 0;
}

// Each n must be used once per database, because both id and uuid are made from it. The uuid's
// last group is n padded to twelve digits: 10000001 becomes 000010000001, which gives 36
// characters and the terminator in the 40 bytes. createdAt grows by one millisecond with n, so a
// later push is also a newer message.
Json pushed(std::int64_t n, const std::string& chatId)
{
    char uuid[40];
    std::snprintf(uuid, sizeof uuid, "6F9619FF-8B86-D011-B42D-%012lld", static_cast<long long>(n));
    return { { "id", "p" + std::to_string(n) }, { "uuid", uuid }, { "createdAt", std::to_string(kStartMs + n) },
        { "contentType", "0" }, { "content", R"({"text":"今天下午三点开会"})" }, { "sourceId", "2001" },
        { "sourceType", "2" }, { "targetId", chatId }, { "targetType", "1" } };
}

// A keyed connection of our own with one prepared statement. Every step is
// checked: a baseline that writes nothing would make any ratio look good.
class RawMessages {
public:
    // The statement is prepared once here, so the timed loops pay for binding and stepping but not
    // for parsing SQL. openLikeStore returns the name of the step that failed, or null when the
    // connection is ready.
    explicit RawMessages(const std::string& path)
    {
        if (const char* step = storebench::openLikeStore(path, &db_))
            fail(step);
        if (sqlite3_prepare_v2(db_,
                "INSERT INTO message (targetid,msgid,sourceid,sourcetype,targettype,contenttype,content,timeStamp,"
                "syncstatus,played,tmSend) VALUES (?,?,?,?,?,?,?,?,?,?,?)",
                -1, &insert_, nullptr)
            != SQLITE_OK)
            fail("prepare");
    }
    // The statement goes first: sqlite3_close refuses to close a connection that still has an
    // unfinalized statement.
    ~RawMessages()
    {
        sqlite3_finalize(insert_);
        sqlite3_close(db_);
    }
    // The object owns both handles; a copy would finalize and close them a second time.
    RawMessages(const RawMessages&) = delete;
    RawMessages& operator=(const RawMessages&) = delete;

    // The SQL text itself serves as the step's name in the failure message.
    void exec(const char* sql)
    {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(sql);
    }
    // Stores one row, with `seconds` as both timeStamp and tmSend. Outside an explicit transaction
    // SQLite commits each call by itself, which is what rawSingleRowInsert measures; buildDatabase
    // puts BEGIN and COMMIT around its calls to avoid that cost.
    void insert(const std::string& chatId, const std::string& msgId, double seconds)
    {
        static const std::string content = R"({"text":"今天下午三点开会"})";
        auto text = [&](int index, const std::string& value) {
            // SQLITE_TRANSIENT makes SQLite copy the bytes, so the callers may pass temporary
            // strings.
            sqlite3_bind_text(insert_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        };
        text(1, chatId);
        text(2, msgId);
        // Literals live as long as the program, so SQLITE_STATIC spares the copy.
        sqlite3_bind_text(insert_, 3, "2001", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert_, 4, "2", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert_, 5, "1", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert_, 6, "0", -1, SQLITE_STATIC);
        text(7, content);
        sqlite3_bind_double(insert_, 8, seconds);
        sqlite3_bind_int(insert_, 9, 2);
        sqlite3_bind_int(insert_, 10, 0);
        sqlite3_bind_double(insert_, 11, seconds);
        const int rc = sqlite3_step(insert_);
        // A stepped statement must be reset before it can be bound again. The result is kept in rc
        // first, and the reset comes before the check so that it happens on either outcome.
        sqlite3_reset(insert_);
        // SQLITE_DONE alone does not prove that a row was added, since a constraint that ignores
        // conflicts also ends that way; the change count must be 1 as well.
        if (rc != SQLITE_DONE || sqlite3_changes(db_) != 1)
            fail("insert");
    }

private:
    [[noreturn]] void fail(const char* step)
    {
        benchFailed("raw SQLCipher message baseline", std::string(step) + ": " + (db_ ? sqlite3_errmsg(db_) : "no connection"));
    }

    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
};

// A user's IM database filled with bare statements in one transaction:
// `chatOf(i)` names the conversation of the i-th row.
void buildDatabase(const std::string& userId, int rows, const std::function<std::string(int)>& chatOf)
{
    // The path is asked for between entering and leaving the sandbox, so it is the one the store
    // gives for userId. After that the file is addressed by its path alone.
    storebench::enterSandbox(kSandbox, userId);
    auto& store = LocalCache::instance();
    const auto path = store.getIMDbPath();
    storebench::leaveSandbox();
    if (!store.setupDB(path, LocalCache::tablesOf(LocalCache::Database::IM)))
        benchFailed("chat store database", "the IM file could not be made");
    RawMessages raw(path);
    // One transaction for all the rows: a commit for each of a million inserts would make the
    // build far slower.
    raw.exec("BEGIN");
    // Ids are unique by i, and timestamps are one second apart, so a higher i is also a newer
    // message.
    for (int i = 0; i < rows; ++i)
        raw.insert(chatOf(i), "b" + std::to_string(i), static_cast<double>(kStartMs / 1000 + i));
    raw.exec("COMMIT");
}

// Lists c0 to c(count-1) with mixed kinds: odd numbers get targetType 2, and every third starts
// with two unread. So c3 has type 2 and 2 unread, c4 type 1 and none.
void listConversations(int count)
{
    std::vector<std::shared_ptr<Thread>> threads;
    for (int c = 0; c < count; ++c)
        threads.push_back(Thread::threadWithJsonDictionary({ { "targetId", "c" + std::to_string(c) },
            { "targetType", c % 2 ? "2" : "1" }, { "unread", c % 3 ? "0" : "2" }, { "status", "0" } }));
    LocalCache::instance().saveThreadMsgList(threads);
}

// --- (a) pushed messages ---

void chatPushNotListed(benchmark::State& state)
{
    storebench::enterSandbox(kSandbox, kPushUser);
    auto& store = LocalCache::instance();
    // Taken once before the clock starts and handed to each push, so the loop does not pay for it.
    const auto bound = store.openDatabasesNow();
    // Static, so that ids go on from one call of the benchmark to the next; starting again at 1
    // would push messages that are already stored.
    static std::int64_t n = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        ++n;
        store.pushMsgFromSvr(pushed(n, "g" + std::to_string(n % 50)), bound);
    }
    // Taken before the lookup below, which therefore does not count.
    figures.pushesPerSecond = perSecond(start, state.iterations());
    if (state.iterations() > 0 && !store.isMsgExist("p" + std::to_string(n)))
        benchFailed("pushed messages stored", "the last pushed message is not in the table");
    state.SetItemsProcessed(state.iterations());
}

void chatPushListed(benchmark::State& state)
{
    storebench::enterSandbox(kSandbox, kPushUser);
    auto& store = LocalCache::instance();
    // The list is saved on the first call only; later calls push into the same fifty
    // conversations, c0 to c49.
    static const bool listed = [] {
        listConversations(50);
        return true;
    }();
    (void)listed;
    const auto bound = store.openDatabasesNow();
    // Both push benchmarks use the same user's database, so this one starts at p10000001, clear of
    // the ids that chatPushNotListed counts up from p1.
    static std::int64_t n = 10000000;
    const auto start = Clock::now();
    for (auto _ : state) {
        ++n;
        store.pushMsgFromSvr(pushed(n, "c" + std::to_string(n % 50)), bound);
        // The viewers' deliveries queue up on main; let them run as the app's
        // main loop would.
        if (n % 64 == 0)
            platform::RunLoop::main().runOnce();
    }
    if (state.iterations() > 0 && !store.isMsgExist("p" + std::to_string(n)))
        benchFailed("pushed messages stored", "the last pushed message is not in the table");
    figures.listedPushesPerSecond = perSecond(start, state.iterations());
    state.SetItemsProcessed(state.iterations());
}

void rawSingleRowInsert(benchmark::State& state)
{
    storebench::enterSandbox(kSandbox, kPushUser);
    // The file is made once, with the table definitions of the store's own IM database; later
    // calls add to it. The static n below keeps their ids apart.
    static const std::string path = [] {
        auto p = storebench::rawFolder() + "/raw_IM.db";
        if (!LocalCache::instance().setupDB(p, LocalCache::tablesOf(LocalCache::Database::IM)))
            benchFailed("raw SQLCipher message baseline", "the file could not be made");
        return p;
    }();
    RawMessages raw(path);
    static std::int64_t n = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        ++n;
        // The same spread over fifty conversations as the unlisted pushes. Division as a double
        // keeps the milliseconds: n = 1 gives 1772452800.001.
        raw.insert("g" + std::to_string(n % 50), "p" + std::to_string(n), static_cast<double>(kStartMs + n) / 1000);
    }
    figures.rawInsertsPerSecond = perSecond(start, state.iterations());
    state.SetItemsProcessed(state.iterations());
}

// --- (b) paging in a large database, (c) summaries ---

// One conversation of 100,000 messages ("big", every tenth row) and 999
// others of about 900 each.
const char* bigDatabaseUser()
{
    // The first caller builds the database and the others reuse it, so the million rows are
    // written once for both the paging and the summaries. Row 10 goes to "big"; row 1001 goes to
    // c2, as 1001 % 999 = 2.
    static const bool built = [] {
        const auto start = Clock::now();
        buildDatabase("9001", kBigDatabase, [](int i) {
            return i % 10 == 0 ? std::string("big") : "c" + std::to_string(i % (kConversations - 1));
        });
        const std::chrono::duration<double> elapsed = Clock::now() - start;
        figures.buildSeconds = elapsed.count();
        return true;
    }();
    (void)built;
    return "9001";
}

void chatNewestPage(benchmark::State& state)
{
    // The argument is evaluated before the call, so a first build, which enters and leaves the
    // sandbox itself, is over by the time this user's sandbox is entered.
    storebench::enterSandbox(kSandbox, bigDatabaseUser());
    auto& store = LocalCache::instance();
    // Checks that a full page comes back, and takes the first read of the page out of the timing.
    if (store.queryMessage("big", 25).size() != 25)
        benchFailed("newest page of a conversation", "the conversation is not there");
    const auto start = Clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(store.queryMessage("big", 25));
    figures.pageMs = msPerIteration(start, state.iterations());
}

// Times updateChatsLastMsg over the listed conversations and writes the result to the caller's
// figure. The database of userId must have been built already. The list is saved before the clock
// starts.
void summaries(benchmark::State& state, const char* userId, double& figure)
{
    storebench::enterSandbox(kSandbox, userId);
    auto& store = LocalCache::instance();
    listConversations(kConversations);
    const auto start = Clock::now();
    for (auto _ : state)
        store.updateChatsLastMsg();
    figure = msPerIteration(start, state.iterations());
    // c1 has messages in both databases (row 1 of each), so an empty summary here means that the
    // update did nothing.
    auto thread = store.queryMsgListItemByChatId("c1", false);
    if (!thread || thread->lastMsg().empty())
        benchFailed("conversation summaries", "no summary was made");
}

void chatSummariesSmall(benchmark::State& state)
{
    static const bool built = [] {
        // Rows are dealt out in turn: c7 gets rows 7, 1007 and so on up to 19007, twenty in all.
        buildDatabase("9002", kConversations * kSmallPerConversation,
                      [](int i) { return "c" + std::to_string(i % kConversations); });
        return true;
    }();
    (void)built;
    summaries(state, "9002", figures.summariesSmallMs);
}

void chatSummariesBig(benchmark::State& state)
{
    summaries(state, bigDatabaseUser(), figures.summariesBigMs);
}

} // namespace

// To be called after the benchmarks have run. Ratios are formed only once their divisor is known
// to be above zero.
void reportChatFigures()
{
    // The listed goal sits inside this condition, so it is reported only when all three insert
    // benchmarks ran. For example, 3,000 listed pushes against 5,000 raw inserts give 0.6, which
    // meets the 0.5.
    if (figures.pushesPerSecond > 0 && figures.rawInsertsPerSecond > 0) {
        std::printf("pushed messages stored per second: push path %.0f, raw SQLCipher single-row inserts %.0f; into a "
                    "listed conversation (unread, summary, viewers) %.0f\n",
            figures.pushesPerSecond, figures.rawInsertsPerSecond, figures.listedPushesPerSecond);
        // The conversation a message arrives in is nearly always listed: its
        // unread count, summary and viewers are part of the path the user
        // waits on.
        if (figures.listedPushesPerSecond > 0)
            reportGoal("pushed messages stored into listed conversations, push path to raw SQLCipher inserts",
                figures.listedPushesPerSecond / figures.rawInsertsPerSecond, 0.5, "", GoalKind::AtLeast);
        std::printf("unlisted conversations, push path to raw SQLCipher inserts: %.2f\n",
            figures.pushesPerSecond / figures.rawInsertsPerSecond);
    }
    if (figures.pageMs > 0) {
        std::printf("the database of %d messages was built in %.1f s\n", kBigDatabase, figures.buildSeconds);
        reportGoal("newest page of 25 of a conversation of 100,000 in a database of 1,000,000", figures.pageMs, 2,
            "ms");
    }
    if (figures.summariesSmallMs > 0)
        reportGoal("summaries of 1,000 conversations of 20 messages", figures.summariesSmallMs, 20, "ms");
    // Printed for comparison with the small database; no goal is set on it.
    if (figures.summariesBigMs > 0)
        std::printf("summaries of %d conversations in the database of %d messages: %.1f ms\n", kConversations,
            kBigDatabase, figures.summariesBigMs);
}

// Real time, because a store that waits for the disk uses little processor time while it waits.
// MinTime lets the library choose the iteration count, which is why the benchmarks above must bear
// being called again.
BENCHMARK(chatPushNotListed)->UseRealTime()->MinTime(2.0);
BENCHMARK(chatPushListed)->UseRealTime()->MinTime(2.0);
BENCHMARK(rawSingleRowInsert)->UseRealTime()->MinTime(2.0);
BENCHMARK(chatNewestPage)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(chatSummariesSmall)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(chatSummariesBig)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
