// The notification-centre sync asks for every change since its version in one
// reply. What one large reply costs: 5,000 changes (updates, unread changes,
// new subjects, deletions) merged into a list of 20,000 subjects through the
// store, as the sync runs it — items, list and the table's rows written in
// one transaction (goal under 100 ms); the in-memory half alone beside it.
#include "BenchGoal.h"
#include "StoreSandbox.h"

#include "platform/foundation/RunLoop.h"
#include "store/LocalCache.h"
#include "store/SqlDatabase.h"
#include "workbench/NotifyCenterItem.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kListSize = 20000;
constexpr int kChanges = 5000;
constexpr double kMergeGoalMs = 100;

std::string idOf(const char* prefix, int n)
{
    char text[32];
    std::snprintf(text, sizeof text, "%s%d", prefix, n);
    return text;
}

Json subject(const std::string& id, std::int64_t tm, int status, int unread)
{
    return { { "id", id }, { "objectType", "211" }, { "title", "审批 " + id }, { "status", std::to_string(status) },
        { "unread", std::to_string(unread) }, { "version", "7" }, { "atFlag", "0" },
        { "lastSubjectMessage", { { "createdById", "1001" }, { "operation", "提交了" }, { "createdAt", std::to_string(tm) } } } };
}

Json initialSubjects()
{
    Json list = Json::array();
    for (int i = 0; i < kListSize; ++i)
        list.push_back(subject(idOf("s", i), 1772442000000 + i * 997 % kListSize, 1, i % 3));
    return list;
}

// New subjects of a round are named "r<round>-<n>".
std::string roundPrefix(int round)
{
    char text[32];
    std::snprintf(text, sizeof text, "r%d-", round);
    return text;
}

// 3,000 updates and 1,000 unread changes of known subjects spread over the
// list, 500 new subjects (named after the round) and 500 deletions (of the
// previous round's new ones when there was one, else of known subjects).
Json replyOfRound(int round)
{
    Json changes = Json::array();
    for (int i = 0; i < 3000; ++i)
        changes.push_back(subject(idOf("s", i * 6), 1772443000000 + i, 2, 1));
    for (int i = 0; i < 1000; ++i)
        changes.push_back(subject(idOf("s", i * 6 + 1), 1772442000000 + i, 4, 0));
    for (int i = 0; i < 500; ++i)
        changes.push_back(subject(idOf(roundPrefix(round).c_str(), i), 1772444000000 + i, 1, 1));
    for (int i = 0; i < 500; ++i)
        changes.push_back(
            subject(round > 0 ? idOf(roundPrefix(round - 1).c_str(), i) : idOf("s", i * 6 + 3), 0, 3, 0));
    return changes;
}

double lastMergeMs = 0;
double lastStoreMergeMs = 0;

// The reply's dictionaries become items and are merged into a copy of the
// list (the copy of 20,000 pointers is part of the figure; it is small).
void notifyCenterMergeInMemory(benchmark::State& state)
{
    static const auto base = [] {
        LocalCacheNotifyCenter::Items list;
        LocalCacheNotifyCenter::mergeIntoList(list, NotifyCenterItem::fromItems(initialSubjects()));
        return list;
    }();
    static const Json reply = replyOfRound(0);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        auto list = base;
        auto merged = LocalCacheNotifyCenter::mergeIntoList(list, NotifyCenterItem::fromItems(reply));
        benchmark::DoNotOptimize(merged);
        if (list.size() != kListSize)
            benchFailed("notification-centre merge in memory", "the merge lost or added items");
    }
    // The run with the most iterations comes last: its mean is the figure.
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    if (state.iterations() > 0)
        lastMergeMs = elapsed.count() / static_cast<double>(state.iterations());
}

// The same reply through the store: items, lock, merge, the rows written in
// one transaction of the Notify database.
void notifyCenterMergeThroughStore(benchmark::State& state)
{
    storebench::enterSandbox("notify");
    auto& store = LocalCache::instance();
    static const bool seeded = [&] {
        store.deleteAllNotifyCenterItems();
        store.mergeNotifyCenterItems(initialSubjects());
        // The sync meets the list as a login leaves it.
        storebench::leaveSandbox();
        storebench::enterSandbox("notify");
        platform::RunLoop::main().runUntil([&] { return store.isNotifyCenterItemsLoadedFromDB(); }, 60);
        if (store.getAllLocalNotifyCenterItems().size() != kListSize)
            benchFailed("notification-centre merge through the store", "the list did not load");
        return true;
    }();
    (void)seeded;
    static int round = 0;
    double totalMs = 0;
    for (auto _ : state) {
        const Json reply = replyOfRound(round++);
        const auto start = std::chrono::steady_clock::now();
        store.mergeNotifyCenterItems(reply);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
        totalMs += elapsed.count() * 1000;
    }
    if (state.iterations() > 0)
        lastStoreMergeMs = totalMs / static_cast<double>(state.iterations());
    // Every round adds 500 subjects and deletes the 500 of the round before.
    const auto listed = store.getAllLocalNotifyCenterItems().size();
    std::size_t rows = 0;
    store.inDatabase(LocalCache::Database::Notify, [&](SqlDatabase& db) {
        rows = static_cast<std::size_t>(db.queryInt64("select count(*) from notifyCenter").value_or(0));
    });
    if (listed != kListSize || rows != kListSize)
        benchFailed("notification-centre merge through the store", "the list or the table lost or kept items");
}

} // namespace

BENCHMARK(notifyCenterMergeInMemory)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(notifyCenterMergeThroughStore)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

void reportNotifyCenterFigures()
{
    if (lastMergeMs > 0)
        std::printf("notification-centre merge of %d changes into %d items in memory alone: %.1f ms\n", kChanges,
            kListSize, lastMergeMs);
    if (lastStoreMergeMs > 0)
        reportGoal("notification-centre merge of 5,000 changes into 20,000 items through the store", lastStoreMergeMs,
            kMergeGoalMs, "ms");
}
