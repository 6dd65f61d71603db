// Pinyin search of the CRM customer list over 200,000 cached customers, as the
// customer search screen runs it on each typed letter (goal: under 20 ms a
// search, for the slowest of the searches below). The first search after the
// files opened is reported beside it.
#include "BenchGoal.h"
#include "StoreSandbox.h"

#include "SDK/categories/StringPinyin.h"
#include "store/LocalCache.h"
#include "store/SqlDatabase.h"
#include "store/SqlDatabaseQueue.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <iterator>
#include <map>
#include <random>
#include <string>

namespace {

constexpr int kCustomers = 200000;
constexpr double kSearchGoalMs = 20;

// Milliseconds per search of each case, and what it found.
struct CaseFigure {
    double ms = 0;
    std::size_t found = 0;
};
std::map<std::string, CaseFigure> caseFigures;
double firstSearchMs = 0;

// Filled once per process: names of two to four common characters, flags as
// the server gives them.
void enterCrmSandbox()
{
    static const bool seeded = [] {
        storebench::enterSandbox("crm");
        static const char* const kSurnames[] = { "张", "王", "李", "赵", "刘", "陈", "杨", "黄", "周", "吴", "徐", "孙",
            "马", "朱", "胡", "郭", "何", "高", "林", "罗" };
        static const char* const kGiven[] = { "伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳",
            "杰", "娟", "涛", "明", "超", "秀", "霞", "平", "刚", "桂", "英", "华", "建", "国", "文", "辉", "力", "新",
            "科", "技", "贸", "易", "集", "团", "公", "司", "实", "业" };
        std::mt19937 random(42);
        auto pick = [&](const auto& list) { return list[random() % std::size(list)]; };
        auto queue = LocalCache::instance().queueOf(LocalCache::Database::Common);
        const bool stored = queue && queue->inTransaction([&](SqlDatabase& db) {
            for (int id = 1; id <= kCustomers; ++id) {
                std::string name = pick(kSurnames);
                for (int n = 1 + static_cast<int>(random() % 3); n > 0; --n)
                    name += pick(kGiven);
                if (!db.execute("INSERT INTO crmcustomer (id,name,py,phone,isMine,isJoint,isSub,ownerId,ownerName,"
                                "status,source,category,level,createdAt,updatedAt,followupAt) VALUES "
                                "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                        { id, name, toPinyin(name, ""), "138" + std::to_string(10000000 + id), int(random() % 2),
                            int(random() % 4 == 0), int(random() % 5 == 0), 1000 + id % 50, "", 1 + id % 5,
                            1 + id % 3, 1 + id % 4, 1 + id % 2, 1700000000000LL + id, 1710000000000LL + id,
                            1720000000000LL + id }))
                    return false;
            }
            return true;
        });
        if (!stored)
            benchFailed("CRM pinyin search", "the customers could not be cached");
        // The search screen meets the store as a login leaves it: the files
        // closed and opened again, no page of them read yet. Its first
        // search reads the pinyin from the file; that one is reported on its
        // own, the figures below are the searches of the letters typed after
        // it.
        storebench::leaveSandbox();
        storebench::enterSandbox("crm");
        const auto start = std::chrono::steady_clock::now();
        if (LocalCache::instance().queryCrmCustomerWithPY("zh", 0).empty())
            benchFailed("CRM pinyin search", "the first search found no customer");
        firstSearchMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        return true;
    }();
    (void)seeded;
    storebench::enterSandbox("crm");
}

// Texts typed into the search box: the first letters of a common syllable (most
// customers match), a full syllable, and a whole name (few match).
const char* const kTexts[] = { "zh", "wang", "zhangwei" };

// How the search is narrowed besides the search mode.
enum Narrowing { kModeOnly, kStatus, kOwners };
const char* const kNarrowings[] = { "", " and status", " and three owners" };

void crmPinyinSearch(benchmark::State& state)
{
    enterCrmSandbox();
    auto& store = LocalCache::instance();
    const char* text = kTexts[state.range(0)];
    const int mode = static_cast<int>(state.range(1));
    const auto narrowing = static_cast<Narrowing>(state.range(2));
    const CrmCustomerFilter owners = { { CrmCustomerColumn::OwnerId, CrmCompare::In,
        { std::int64_t(1001), std::int64_t(1002), std::int64_t(1003) } } };
    std::size_t found = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        auto ids = narrowing == kStatus ? store.queryCrmCustomerWithPY(text, mode, std::int64_t(2))
            : narrowing == kOwners      ? store.queryCrmCustomerWithPY(text, mode, owners)
                                        : store.queryCrmCustomerWithPY(text, mode);
        found = ids.size();
        benchmark::DoNotOptimize(ids);
    }
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    const std::string label = std::string("\"") + text + "\" mode " + std::to_string(mode) + kNarrowings[narrowing];
    if (found == 0)
        benchFailed("CRM pinyin search", "\"" + label + "\" found no customer");
    // The run with the most iterations comes last: its mean is the figure.
    if (state.iterations() > 0)
        caseFigures[label] = { elapsed.count() / static_cast<double>(state.iterations()), found };
    state.counters["found"] = static_cast<double>(found);
    state.SetLabel(label);
}

} // namespace

// Arguments: search text, search mode, narrowing.
BENCHMARK(crmPinyinSearch)
    ->ArgsProduct({ { 0, 1, 2 }, { 0, 1 }, { kModeOnly } })
    ->ArgsProduct({ { 0, 2 }, { 1 }, { kStatus, kOwners } })
    ->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);

void reportCrmFigures()
{
    if (caseFigures.empty())
        return;
    std::printf("CRM pinyin search, the first after the files opened (the pinyin read from the file): %.0f ms\n",
        firstSearchMs);
    const std::pair<const std::string, CaseFigure>* slowest = nullptr;
    for (const auto& entry : caseFigures) {
        std::printf("CRM pinyin search %s: %.2f ms, %zu customers found\n", entry.first.c_str(), entry.second.ms,
            entry.second.found);
        if (!slowest || entry.second.ms > slowest->second.ms)
            slowest = &entry;
    }
    reportGoal("CRM pinyin search of 200,000 customers, slowest case (" + slowest->first + ")", slowest->second.ms,
        kSearchGoalMs, "ms");
}
