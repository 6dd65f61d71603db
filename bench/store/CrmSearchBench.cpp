// Pinyin search of the CRM customer list over 50,000 cached customers, as the
// customer search screen runs it on each typed letter (goal: under 20 ms a
// search), with the pinyin index and, in the same run, without it.
#include "SDK/categories/StringPinyin.h"
#include "store/LocalCache.h"
#include "store/SqlDatabase.h"
#include "store/SqlDatabaseQueue.h"

#include <benchmark/benchmark.h>

#include <iterator>
#include <random>
#include <string>

namespace {

constexpr int kCustomers = 50000;
constexpr double kGoalMs = 20;

// Filled once per process: names of two to four common characters, flags as
// the server gives them.
bool seedCustomers()
{
    static const bool seeded = [] {
        static const char* const kSurnames[] = { "张", "王", "李", "赵", "刘", "陈", "杨", "黄", "周", "吴", "徐", "孙",
            "马", "朱", "胡", "郭", "何", "高", "林", "罗" };
        static const char* const kGiven[] = { "伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳",
            "杰", "娟", "涛", "明", "超", "秀", "霞", "平", "刚", "桂", "英", "华", "建", "国", "文", "辉", "力", "新",
            "科", "技", "贸", "易", "集", "团", "公", "司", "实", "业" };
        std::mt19937 random(42);
        auto pick = [&](const auto& list) { return list[random() % std::size(list)]; };
        auto queue = LocalCache::instance().queueOf(LocalCache::Database::Common);
        return queue && queue->inTransaction([&](SqlDatabase& db) {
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
    }();
    return seeded;
}

// Texts typed into the search box: the first letters of a common syllable (most
// customers match), a full syllable, and a whole name (few match).
const char* const kTexts[] = { "zh", "wang", "zhangwei" };

// How the search is narrowed besides the search mode.
enum Narrowing { kModeOnly, kStatus, kOwners };
const char* const kNarrowings[] = { "", " and status", " and three owners" };

void searchCustomers(benchmark::State& state, bool withIndex)
{
    if (!seedCustomers()) {
        state.SkipWithError("customers could not be cached");
        return;
    }
    auto& store = LocalCache::instance();
    if (!withIndex)
        store.inDatabase(LocalCache::Database::Common,
            [](SqlDatabase& db) { db.execute("DROP INDEX IF EXISTS crmcustomer_py"); });
    const char* text = kTexts[state.range(0)];
    const int mode = static_cast<int>(state.range(1));
    const auto narrowing = static_cast<Narrowing>(state.range(2));
    const CrmCustomerFilter owners = { { CrmCustomerColumn::OwnerId, CrmCompare::In,
        { std::int64_t(1001), std::int64_t(1002), std::int64_t(1003) } } };
    std::size_t found = 0;
    for (auto _ : state) {
        auto ids = narrowing == kStatus ? store.queryCrmCustomerWithPY(text, mode, std::int64_t(2))
            : narrowing == kOwners      ? store.queryCrmCustomerWithPY(text, mode, owners)
                                        : store.queryCrmCustomerWithPY(text, mode);
        found = ids.size();
        benchmark::DoNotOptimize(ids);
    }
    if (!withIndex)
        store.inDatabase(LocalCache::Database::Common, [](SqlDatabase& db) {
            db.execute(
                "CREATE INDEX IF NOT EXISTS crmcustomer_py ON crmcustomer (py, isMine, isJoint, isSub, status, ownerId)");
        });
    // The time column is the figure: milliseconds per search.
    state.counters["found"] = static_cast<double>(found);
    state.SetLabel(std::string("\"") + text + "\" mode " + std::to_string(mode) + kNarrowings[narrowing]
        + ", goal < " + std::to_string(static_cast<int>(kGoalMs)) + " ms");
}

void crmPinyinSearch(benchmark::State& state) { searchCustomers(state, true); }
void crmPinyinSearchWithoutIndex(benchmark::State& state) { searchCustomers(state, false); }

} // namespace

// Arguments: search text, search mode, narrowing.
BENCHMARK(crmPinyinSearch)
    ->ArgsProduct({ { 0, 1, 2 }, { 0, 1 }, { kModeOnly } })
    ->ArgsProduct({ { 0, 2 }, { 1 }, { kStatus, kOwners } })
    ->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(crmPinyinSearchWithoutIndex)
    ->ArgsProduct({ { 0, 2 }, { 0, 1 }, { kModeOnly } })
    ->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
