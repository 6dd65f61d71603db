// A page of a customer's follow-up feed into the local follow-up cache, as the
// customer detail stores each page it reads (records made and granted the
// page's operations, the customer's cached rows replaced and the table trimmed,
// in one transaction), against a raw SQLCipher insert of the same 20 rows in
// one transaction on the same file. Goal: at most 3 times the raw insert.
// The store writes on its own queue's thread: both sides are timed in the
// process's processor time (and wall time, printed beside it).
#include "BenchGoal.h"
#include "BenchTime.h"

#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "crm/customers/CrmRequestParts.h"
#include "crm/sales/CrmComment.h"
#include "platform/foundation/RunLoop.h"
#include "store/LocalCache.h"
#include "store/SqlDatabase.h"
#include "support/TestHome.h"

#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kPage = 20;
constexpr std::int64_t kCustomer = 7005;
// Ids of the raw side's rows, far from the page's.
constexpr std::int64_t kRawIds = 900000000;
// A page takes about a millisecond: each timing is of a batch.
constexpr int kBatch = 20;
constexpr int kRuns = 9;

// A follow-up as the feed delivers it: a note of some 60 characters with two
// pictures, a file, the author and the counts.
Json followUp(int n)
{
    std::string text;
    for (int i = 0; i < 6; ++i)
        text += "今天上门拜访了采购部，对报价基本认可。";
    return {
        { "id", 5000 + n },
        { "type", n % 3 == 0 ? 1 : 0 },
        { "content", text },
        { "customerId", kCustomer },
        { "customerName", "苏州博远光电股份有限公司" },
        { "subId", n % 3 == 0 ? Json(88) : Json(nullptr) },
        { "opportunityName", n % 3 == 0 ? "二期产线改造" : "" },
        { "createdById", 501 },
        { "createdByIdInfo", { { "fullname", "张三" }, { "avatar", "http://files.example.com/a501.jpg" } } },
        { "attachment", "http://files.example.com/p" + std::to_string(n) + "a.jpg,http://files.example.com/p"
                + std::to_string(n) + "b.jpg" },
        { "newAttachments",
            Json::array({ { { "id", "f" + std::to_string(n) }, { "name", "报价单.pdf" }, { "size", 245760 } } }) },
        { "likeCount", n % 4 },
        { "replyCount", n % 5 },
        { "isLike", n % 2 ? "1" : "0" },
        { "createdAt", 1765000000000LL + n * 60000LL },
    };
}

Json pageReply()
{
    Json items = Json::array();
    for (int n = 0; n < kPage; ++n)
        items.push_back(followUp(n));
    return { { "status", "0" },
        { "data", { { "items", items }, { "operations", Json::array({ "COMMENT_ACCESS", "COMMENT_CREATE", "COMMENT_ENTER" }) } } } };
}

struct Figure {
    double cpuMs = 0;
    double wallMs = 0;
};

// The median over runs of a batch's mean per page; `after` runs untimed
// after each page.
Figure perPage(const std::function<void()>& page, const std::function<void()>& after)
{
    std::vector<double> cpu;
    std::vector<double> wall;
    for (int r = 0; r < kRuns; ++r) {
        double c = 0;
        double w = 0;
        for (int b = 0; b < kBatch; ++b) {
            const double c0 = benchProcessCpuMs();
            const auto w0 = BenchClock::now();
            page();
            c += benchProcessCpuMs() - c0;
            w += benchMsSince(w0);
            if (after)
                after();
        }
        cpu.push_back(c / kBatch);
        wall.push_back(w / kBatch);
    }
    return { benchMedian(cpu), benchMedian(wall) };
}

// A connection of its own to the store's file, keyed and set as the store
// keys and sets its own.
sqlite3* openRaw(const std::string& path)
{
    sqlite3* db = nullptr;
    const std::string key = LocalCache::databaseKey();
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK
        || sqlite3_key(db, key.data(), static_cast<int>(key.size())) != SQLITE_OK
        || sqlite3_exec(db, "SELECT count(*) FROM crmcomment", nullptr, nullptr, nullptr) != SQLITE_OK
        // Committed as the store commits (its log syncs at checkpoints, not
        // at every commit), so that the yardstick waits for no more disk.
        || sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr) != SQLITE_OK)
        benchFailed("a page into the follow-up cache", "the store's file does not open raw");
    return db;
}

bool exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// The 20 rows in one transaction, one statement prepared for them.
void rawInsert(sqlite3* db, const std::vector<std::string>& contents)
{
    sqlite3_stmt* insert = nullptr;
    bool ok = exec(db, "BEGIN")
        && sqlite3_prepare_v2(db, "INSERT INTO crmcomment (id,customerId,opportunityId,createDate,content) VALUES (?,?,?,?,?)",
               -1, &insert, nullptr)
            == SQLITE_OK;
    for (int n = 0; ok && n < kPage; ++n) {
        sqlite3_bind_int64(insert, 1, kRawIds + n);
        sqlite3_bind_int64(insert, 2, kCustomer + 1);
        sqlite3_bind_int64(insert, 3, -1);
        sqlite3_bind_double(insert, 4, 1765000000.0 + n * 60);
        const std::string& text = contents[static_cast<std::size_t>(n)];
        sqlite3_bind_text(insert, 5, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        ok = sqlite3_step(insert) == SQLITE_DONE && sqlite3_reset(insert) == SQLITE_OK;
    }
    sqlite3_finalize(insert);
    if (!ok || !exec(db, "COMMIT"))
        benchFailed("a page into the follow-up cache", sqlite3_errmsg(db));
}

} // namespace

int main()
{
    testsupport::TempHome home;
    platform::RunLoop::main().bindToCurrentThread();
    QZUser::resetForTesting();
    ServerEnvironment::instance().reset();
    QZUser::currentUser().setUserId(std::string("501"));
    if (!LocalCache::instance().openCommonDB())
        benchFailed("a page into the follow-up cache", "the store does not open");

    const Json reply = pageReply();
    std::vector<std::string> contents;
    for (const auto& item : reply["data"]["items"])
        contents.push_back(item.dump());
    // Warm both: the store's statements and pages, the raw connection's key.
    // The store makes its file on its own queue after the open returns: the
    // first page written through the queue has waited for it, so the raw
    // connection opens only then.
    if (crmrequest::storeCommentFeedPage(reply, kCustomer, std::nullopt).size() != kPage
        || LocalCache::instance().queryCrmCommentForCustomerId(kCustomer, 0, 100).size() != kPage)
        benchFailed("a page into the follow-up cache", "the page was not cached whole");
    sqlite3* raw = openRaw(LocalCache::instance().getCommonDBPath());
    rawInsert(raw, contents);
    exec(raw, "DELETE FROM crmcomment WHERE id >= 900000000");

    // The page is written on the store's queue while the caller goes on: the
    // time runs until the queue has written it.
    const Figure store = perPage(
        [&] {
            crmrequest::storeCommentFeedPage(reply, kCustomer, std::nullopt);
            LocalCache::instance().inDatabase(LocalCache::Database::Common, [](SqlDatabase&) { });
        },
        nullptr);
    const Figure bare = perPage([&] { rawInsert(raw, contents); },
        [&] { exec(raw, "DELETE FROM crmcomment WHERE id >= 900000000"); });
    std::printf("page into the cache %.3f ms cpu (%.3f ms wall), raw 20-row insert %.3f ms cpu (%.3f ms wall), load %s\n",
        store.cpuMs, store.wallMs, bare.cpuMs, bare.wallMs, benchLoadAverage().c_str());
    reportGoal("a page of 20 follow-ups into the follow-up cache, times a raw 20-row insert in one transaction",
        store.cpuMs / bare.cpuMs, 3, "x");

    sqlite3_close(raw);
    LocalCache::instance().closeDB();
    return 0;
}
