// Key/value writes and reads per second through LocalCache (queue hop, the
// existence test before each write) against bare SQLCipher prepared
// statements doing the same statements on a file of the same kind, and the
// time to open all four databases of a user with the key derivation.
#include "SDK/NetClient/QZUser.h"
#include "platform/foundation/RunLoop.h"
#include "store/LocalCache.h"
#include "store/SqlDatabase.h"
#include "support/TestHome.h"

#ifndef SQLITE_HAS_CODEC
#define SQLITE_HAS_CODEC
#endif
#include <sqlite3.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>

namespace {

constexpr int kKeys = 1000;

std::string keyOf(std::int64_t i)
{
    return "key-" + std::to_string(i % kKeys);
}

// The same statements as the store, prepared once, on a connection of our own.
class RawStore {
public:
    explicit RawStore(const std::string& path)
    {
        sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        const std::string key = LocalCache::databaseKey();
        sqlite3_key(db_, key.data(), static_cast<int>(key.size()));
        sqlite3_exec(db_, "CREATE TABLE IF NOT EXISTS plist (id integer primary key autoincrement,key text,value text)",
            nullptr, nullptr, nullptr);
        sqlite3_exec(db_, "CREATE INDEX IF NOT EXISTS plist_key ON plist (key)", nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db_, "select * from plist where key=? limit 1", -1, &select_, nullptr);
        sqlite3_prepare_v2(db_, "update plist set value=? where key=?", -1, &update_, nullptr);
        sqlite3_prepare_v2(db_, "INSERT INTO plist (key,value) VALUES (?,?)", -1, &insert_, nullptr);
    }
    ~RawStore()
    {
        for (auto* stmt : { select_, update_, insert_ })
            sqlite3_finalize(stmt);
        sqlite3_close(db_);
    }

    std::optional<std::string> read(const std::string& key)
    {
        sqlite3_bind_text(select_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        std::optional<std::string> value;
        if (sqlite3_step(select_) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select_, 2));
            value = text ? text : "";
        }
        sqlite3_reset(select_);
        return value;
    }

    void write(const std::string& value, const std::string& key)
    {
        sqlite3_bind_text(select_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        const bool exists = sqlite3_step(select_) == SQLITE_ROW;
        sqlite3_reset(select_);
        auto* stmt = exists ? update_ : insert_;
        const std::string& first = exists ? value : key;
        const std::string& second = exists ? key : value;
        sqlite3_bind_text(stmt, 1, first.data(), static_cast<int>(first.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, second.data(), static_cast<int>(second.size()), SQLITE_TRANSIENT);
        sqlite3_step(stmt);
        sqlite3_reset(stmt);
    }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
    sqlite3_stmt* update_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
};

RawStore* raw = nullptr;

void localCacheWrite(benchmark::State& state)
{
    auto& store = LocalCache::instance();
    std::int64_t i = 0;
    for (auto _ : state) {
        store.storeValueForKey("value-" + std::to_string(i), keyOf(i));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

void rawWrite(benchmark::State& state)
{
    std::int64_t i = 0;
    for (auto _ : state) {
        raw->write("value-" + std::to_string(i), keyOf(i));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

void localCacheRead(benchmark::State& state)
{
    auto& store = LocalCache::instance();
    std::int64_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(store.getValueForKey(keyOf(i++)));
    state.SetItemsProcessed(state.iterations());
}

void rawRead(benchmark::State& state)
{
    std::int64_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(raw->read(keyOf(i++)));
    state.SetItemsProcessed(state.iterations());
}

// The hand-off to the Common queue's thread and back, with no statement: what
// a read pays on top of the bare statement.
void queueHop(benchmark::State& state)
{
    auto& store = LocalCache::instance();
    for (auto _ : state)
        store.inDatabase(LocalCache::Database::Common, [](SqlDatabase&) { });
    state.SetItemsProcessed(state.iterations());
}

// Login success's sequence: close, then the four opens.
void openAllFour(benchmark::State& state)
{
    auto& store = LocalCache::instance();
    for (auto _ : state) {
        store.closeDB();
        bool ok = store.openCommonDB() && store.openContactDB() && store.openNotifyCenterDB() && store.openIMDB();
        if (!ok) {
            state.SkipWithError("an open failed");
            break;
        }
    }
}

// One keyed connection's first statement: the passphrase's key derivation.
void keyDerivation(benchmark::State& state)
{
    const auto path = LocalCache::instance().getContactDbPath();
    for (auto _ : state) {
        auto db = SqlDatabase::open(path);
        db->setKey(LocalCache::databaseKey());
        benchmark::DoNotOptimize(db->verifyKey());
    }
}

class RateReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            auto& total = totals_[run.run_name.function_name];
            total.first += static_cast<double>(run.iterations);
            total.second += run.real_accumulated_time;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double rate(const std::string& name) const
    {
        auto it = totals_.find(name);
        return it == totals_.end() || it->second.second <= 0 ? 0 : it->second.first / it->second.second;
    }

private:
    std::map<std::string, std::pair<double, double>> totals_;  // iterations, seconds
};

} // namespace

BENCHMARK(localCacheWrite)->UseRealTime()->MinTime(1.0);
BENCHMARK(rawWrite)->UseRealTime()->MinTime(1.0);
BENCHMARK(localCacheRead)->UseRealTime()->MinTime(1.0);
BENCHMARK(rawRead)->UseRealTime()->MinTime(1.0);
BENCHMARK(queueHop)->UseRealTime()->MinTime(1.0);
BENCHMARK(openAllFour)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(keyDerivation)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char** argv)
{
    platform::RunLoop::main().bindToCurrentThread();
    testsupport::TempHome home;
    QZUser::currentUser().setUserId("1001");
    QZUser::currentUser().setOrganizationId("2002");
    auto& store = LocalCache::instance();
    if (!store.openCommonDB() || !store.openContactDB() || !store.openNotifyCenterDB() || !store.openIMDB()) {
        std::fprintf(stderr, "the store did not open\n");
        return 1;
    }
    RawStore bare(LocalCache::localCacheDirectory() + "/raw_Common.db");
    raw = &bare;
    for (int i = 0; i < kKeys; ++i) {
        store.storeValueForKey("seed", keyOf(i));
        bare.write("seed", keyOf(i));
    }

    benchmark::Initialize(&argc, argv);
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    store.closeDB();

    auto line = [&](const char* what, const char* ours, const char* theirs) {
        const double a = reporter.rate(ours), b = reporter.rate(theirs);
        if (a > 0 && b > 0)
            std::printf("%s per second: LocalCache %.0f, raw SQLCipher %.0f, ratio %.2f (goal >= 0.5)\n", what, a, b, a / b);
    };
    line("key/value writes", "localCacheWrite", "rawWrite");
    line("key/value reads", "localCacheRead", "rawRead");
    if (const double hop = reporter.rate("queueHop"); hop > 0)
        std::printf("queue hand-off alone: %.1f us per call\n", 1e6 / hop);
    const double opens = reporter.rate("openAllFour"), derivations = reporter.rate("keyDerivation");
    if (opens > 0 && derivations > 0)
        std::printf("open all four databases: %.1f ms (goal < 150 ms); one key derivation %.1f ms, four of them %.0f%% "
                    "of the open\n",
            1000 / opens, 1000 / derivations, 100 * (4 / derivations) / (1 / opens));
    return 0;
}
