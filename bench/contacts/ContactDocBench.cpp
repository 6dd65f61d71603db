// The contacts directory over an organisation of 50,000 users, 2,000
// departments and 500 chat groups, each figure against a limit measured in
// the same run:
//  (a) a full synchronisation, from the parsed reply to "ContactChangedNotify",
//      against bare SQLCipher inserting the same rows in one transaction on a
//      file of the same kind (goal: 4x or less), and with the reply's parsing
//      under 2 s;
//  (b) a merge of 500 changes against the bare write of those rows (goal: 2x
//      or less), and within 1.5x of the same batch into a directory of 1,000,
//      each the median of five merges in each of three later sessions;
//  (c) the contacts tab's pinyin-sorted section list, warm, against a plain
//      sort of the 50,000 stored pinyin names (goal: 3x or less), and a
//      whole-directory search under 5 ms a keystroke.
// The restore of the whole directory at login is printed beside them, then the
// directory's curve over the organisation sizes (DirectoryScale.h).
#include "BenchDirectory.h"
#include "BenchGoal.h"
#include "BenchTime.h"
#include "DirectoryScale.h"

#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/StoredValues.h"
#include "SDK/categories/StringPinyin.h"
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZContactDoc.h"
#include "platform/foundation/JsonParse.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "store/LocalCache.h"
#include "store/SqlDatabase.h"
#include "support/TestHome.h"

#ifndef SQLITE_HAS_CODEC
#define SQLITE_HAS_CODEC
#endif
#include <sqlite3.h>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kUsers = 50000;
constexpr int kDepartments = 2000;
constexpr int kGroups = 500;
constexpr int kSmallUsers = 1000;
constexpr int kBatch = 500;
// Every figure is the median of this many runs.
constexpr int kRuns = 5;
constexpr int kMergeSessions = 3;
constexpr int kMergeRounds = 5;
constexpr double kFullSyncRatioGoal = 4;
constexpr double kFullSyncGoalMs = 2000;
constexpr double kMergeRatioGoal = 2;
constexpr double kMergeScaleGoal = 1.5;
constexpr double kSectionsRatioGoal = 3;
constexpr double kSearchGoalMs = 5;
constexpr const char* kOrg = "2002";
constexpr const char* kMe = "u0";

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Numbers spread as real ones are: 13x, 15x, 18x and eight digits.
std::string mobileOf(int user)
{
    static const char* const kPrefixes[] = { "130", "131", "135", "138", "139", "150", "158", "186", "189" };
    std::mt19937 random(static_cast<unsigned>(user));
    return kPrefixes[random() % std::size(kPrefixes)] + std::to_string(10000000 + random() % 90000000);
}

// The organisation as "addressbook/sync" sends it: users first, each in one
// to three departments, the department tree five levels deep, chat groups of
// twenty.
Json organisation(int users, int departments, int groups)
{
    std::mt19937 random(7);
    Json items = Json::array();
    std::vector<Json> members(static_cast<std::size_t>(departments), Json::array());
    for (int i = 0; i < users; ++i) {
        const std::string id = "u" + std::to_string(i);
        items.push_back({ { "id", id }, { "type", "1" }, { "status", i % 97 == 0 ? "0" : "1" },
            { "fullname", benchdirectory::nameOf(random) }, { "mobile", mobileOf(i) },
            { "email", id + "@example.com" }, { "jobTitle", "工程师" }, { "roles", Json::array({ "4" }) } });
        for (int n = 1 + static_cast<int>(random() % 3); n > 0; --n)
            members[random() % members.size()].push_back(id);
    }
    for (int d = 0; d < departments; ++d)
        items.push_back({ { "id", "d" + std::to_string(d) }, { "type", "3" }, { "status", "1" },
            { "fullname", "部门" + std::to_string(d) }, { "parentId", d < 10 ? std::string(kOrg) : "d" + std::to_string(d / 5) },
            { "userIds", members[static_cast<std::size_t>(d)] } });
    for (int g = 0; g < groups; ++g) {
        Json ids = Json::array();
        for (int n = 0; n < 20; ++n)
            ids.push_back("u" + std::to_string((g * 37 + n * 101) % users));
        items.push_back({ { "id", "g" + std::to_string(g) }, { "type", "4" }, { "status", "1" },
            { "fullname", "讨论组" + std::to_string(g) }, { "userIds", ids } });
    }
    return items;
}

// 500 changes as a synchronisation brings them: renamed users, one in fifty
// of them marked deleted.
Json changes(int users, int round)
{
    Json items = Json::array();
    for (int i = 0; i < kBatch; ++i) {
        const int n = (i * 97 + round * 13) % users;
        const std::string id = "u" + std::to_string(n);
        items.push_back({ { "id", id }, { "type", "1" }, { "status", i % 50 == 0 ? "3" : "1" },
            { "fullname", "改名" + std::to_string(round) + "号" + std::to_string(i) },
            { "mobile", mobileOf(n) } });
    }
    return items;
}

// The rows as the directory writes them: the item with its pinyin, as text.
std::vector<std::pair<std::string, std::string>> rowsOf(const Json& items)
{
    std::vector<std::pair<std::string, std::string>> rows;
    rows.reserve(items.size());
    for (const auto& item : items) {
        Json copy = item;
        const std::string name = copy.value("fullname", "");
        copy["pinyinName"] = toPinyin(name, "");
        copy["firstPinyin"] = toPinyinFirstChar(name);
        rows.emplace_back(item.value("id", ""), copy.dump());
    }
    return rows;
}

// Bare SQLCipher on a file of the store's kind: its key, a write-ahead log,
// the contact table with its index. Every step is checked.
class RawContacts {
public:
    enum class Open { Fresh, Existing };
    explicit RawContacts(const std::string& path, Open open = Open::Fresh)
    {
        std::error_code ec;
        if (open == Open::Fresh) {
            fs::remove(path, ec);
            fs::remove(path + "-wal", ec);
            fs::remove(path + "-shm", ec);
        }
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr)
            != SQLITE_OK)
            benchFailed("raw contacts", "open");
        const std::string key = LocalCache::databaseKey();
        if (sqlite3_key(db_, key.data(), static_cast<int>(key.size())) != SQLITE_OK)
            benchFailed("raw contacts", "key");
        // The store's layout of the directory's file.
        if (const int pageSize = LocalCache::pageSizeOf(LocalCache::Database::Contact))
            exec(("PRAGMA cipher_page_size = " + std::to_string(pageSize)).c_str());
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=NORMAL");
        if (open == Open::Fresh) {
            exec("CREATE TABLE contact (id integer primary key autoincrement,objectId text, content text)");
            exec("CREATE INDEX contact_objectId ON contact (objectId)");
        }
    }
    ~RawContacts() { sqlite3_close(db_); }
    RawContacts(const RawContacts&) = delete;
    RawContacts& operator=(const RawContacts&) = delete;

    void insert(const std::vector<std::pair<std::string, std::string>>& rows)
    {
        write("INSERT INTO contact (objectId, content) VALUES (?,?)", rows, false);
    }
    void update(const std::vector<std::pair<std::string, std::string>>& rows)
    {
        write("UPDATE contact set content=? where objectId=?", rows, true);
    }
    void clear() { exec("DELETE FROM contact"); }
    // As the store does when it opens a file: a page cache the size of it.
    void sizeCacheTo(const std::string& path)
    {
        std::error_code ec;
        const auto kib = fs::file_size(path, ec) / 1024 * 5 / 4;
        exec(("PRAGMA cache_size = -" + std::to_string(std::max<std::uintmax_t>(kib, 2048))).c_str());
    }
    // As the directory's restore leaves the store's connection: every row
    // read once, then the page cache let go (the records hold the directory).
    void readAll()
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, "SELECT * FROM contact", -1, &statement, nullptr) != SQLITE_OK)
            benchFailed("raw contacts", "prepare");
        std::size_t bytes = 0;
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
            bytes += static_cast<std::size_t>(sqlite3_column_bytes(statement, 2));
        sqlite3_finalize(statement);
        if (rc != SQLITE_DONE)
            benchFailed("raw contacts", "read");
        benchmark::DoNotOptimize(bytes);
        exec("PRAGMA shrink_memory");
    }
    // As the store's connection does: the log is never folded back into the
    // file inside a commit (its log hook replaces SQLite's), only by a
    // checkpoint asked for after it. The hook also counts the pages each
    // commit put into the log: the file's own share of a write's cost.
    void checkpointOutsideCommits()
    {
        exec("PRAGMA wal_autocheckpoint=0");
        sqlite3_wal_hook(
            db_,
            [](void* self, sqlite3*, const char*, int pages) {
                static_cast<RawContacts*>(self)->loggedPages_ = pages;
                return SQLITE_OK;
            },
            this);
    }
    // Pages in the log after the last commit: after a checkpoint, those of
    // that commit alone.
    int loggedPages() const { return loggedPages_; }
    void checkpoint()
    {
        if (sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr) != SQLITE_OK)
            benchFailed("raw contacts", "checkpoint");
    }

private:
    void exec(const char* sql)
    {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            benchFailed("raw contacts", sql);
    }
    void write(const char* sql, const std::vector<std::pair<std::string, std::string>>& rows, bool contentFirst)
    {
        exec("BEGIN");
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK)
            benchFailed("raw contacts", "prepare");
        for (const auto& [id, content] : rows) {
            const std::string& first = contentFirst ? content : id;
            const std::string& second = contentFirst ? id : content;
            sqlite3_bind_text(statement, 1, first.data(), static_cast<int>(first.size()), SQLITE_STATIC);
            sqlite3_bind_text(statement, 2, second.data(), static_cast<int>(second.size()), SQLITE_STATIC);
            if (sqlite3_step(statement) != SQLITE_DONE)
                benchFailed("raw contacts", "step");
            sqlite3_reset(statement);
        }
        sqlite3_finalize(statement);
        exec("COMMIT");
    }

    sqlite3* db_ = nullptr;
    int loggedPages_ = 0;
};

// A user's store in a folder of its own, signed in as u0 of 2002.
void enterStore(const std::string& name)
{
    auto& store = LocalCache::instance();
    store.closeDB();
    store.waitForIntegrityChecks();
    static const std::string root = platform::Sandbox::home();
    const std::string folder = root + "/" + name;
    std::error_code ec;
    fs::create_directories(folder, ec);
    platform::Sandbox::setHome(folder);
    auto& me = QZUser::currentUser();
    me.setUserId(std::string(kMe));
    me.setOrganizationId(std::string(kOrg));
    if (!store.openCommonDB() || !store.openContactDB())
        benchFailed("contacts store " + name, "a database did not open");
    store.waitForIntegrityChecks();
}

void clearContactTable()
{
    LocalCache::instance().inDatabase(LocalCache::Database::Contact,
        [](SqlDatabase& db) { db.execute("DELETE FROM contact"); });
}

// Merges as a synchronisation reply does and waits for its notification.
double mergeUntilNotified(const Json& items)
{
    auto& doc = QZContactDoc::instance();
    bool told = false;
    auto& center = platform::NotificationCenter::defaultCenter();
    const auto token = center.addObserver(&told, QZContactDoc::kContactChangedNotify, [&](const auto&) { told = true; });
    const auto start = Clock::now();
    if (!doc.mergeContacts(items, true))
        benchFailed("contacts merge", "the contact table missed rows");
    platform::RunLoop::main().runUntil([&] { return told; }, 60);
    const double ms = msSince(start);
    center.removeObserver(token);
    if (!told)
        benchFailed("contacts merge", "no ContactChangedNotify");
    doc.waitForMerges();
    return ms;
}

void openEmptyDirectory()
{
    auto& doc = QZContactDoc::instance();
    doc.closeContactDoc();
    doc.openContactDoc();
    doc.waitForMerges();
    while (platform::RunLoop::main().runOnce()) { }
}

struct Figures {
    double parseMs = 0;
    double fullSyncMs = 0;
    double rawInsertMs = 0;
    double restoreMs = 0;
    double mergeMs = 0;
    double rawMergeMs = 0;
    double smallMergeMs = 0;
    double rawSmallMergeMs = 0;
    int loggedPages = 0;
    int smallLoggedPages = 0;
    double sectionsMs = 0;
    double plainSortMs = 0;
    double slowestSearchMs = 0;
    std::string slowestSearch;
} figures;

// One directory size of (b): its store and its bare file, and the median of
// every merge and every bare write of a batch into it.
struct MergeInto {
    const char* store;
    int users;
    double& mergeMs;
    double& rawMs;
    bool filled = false;
    int loggedPages = 0;
    BenchRuns merges {};
    BenchRuns rawWrites {};
};

// The store and the bare file as a full synchronisation leaves them. The
// reply is gone before the merges are measured: a later session never held
// it, and the heap it leaves behind would slow only the large size's merges
// (allocations scattered among its nodes).
void fillDirectory(MergeInto& size)
{
    enterStore(size.store);
    clearContactTable();
    openEmptyDirectory();
    const Json items = organisation(size.users, size.users == kUsers ? kDepartments : 40,
        size.users == kUsers ? kGroups : 10);
    mergeUntilNotified(items);
    RawContacts raw(platform::Sandbox::home() + "/raw-merge.db");
    raw.insert(rowsOf(items));
    size.filled = true;
}

// A later session of the size: the store opened on the full file and the
// directory restored from it; the bare file opened as the store opens its
// files and read once as the restore reads the table. Then merges of 500
// changes, each against the bare write of the same rows. A merge starts
// with the store's queue idle, as it is when a synchronisation reply comes
// (replies are at least 0.2 s apart): a checkpoint the previous commit left
// due is then done, on both sides, outside the timed write.
double mergeBatchesInto(MergeInto& size, int session)
{
    if (!size.filled)
        fillDirectory(size);
    auto& doc = QZContactDoc::instance();
    doc.closeContactDoc();
    enterStore(size.store);
    doc.openContactDoc();
    doc.waitForMerges();
    while (platform::RunLoop::main().runOnce()) { }
    const std::string rawPath = platform::Sandbox::home() + "/raw-merge.db";
    RawContacts raw(rawPath, RawContacts::Open::Existing);
    raw.sizeCacheTo(rawPath);
    raw.checkpointOutsideCommits();
    raw.readAll();
    double last = 0;
    for (int round = 1; round <= kMergeRounds; ++round) {
        const Json batch = changes(size.users, session * kMergeRounds + round);
        LocalCache::instance().inDatabase(LocalCache::Database::Contact, [](SqlDatabase&) { });
        last = mergeUntilNotified(batch);
        size.mergeMs = size.merges.add(last);
        const auto rows = rowsOf(batch);
        const auto start = Clock::now();
        raw.update(rows);
        size.rawMs = size.rawWrites.add(msSince(start));
        size.loggedPages = std::max(size.loggedPages, raw.loggedPages());
        raw.checkpoint();
    }
    return last;
}

// Each iteration is one later session of each size, so both sizes see the
// same stretch of a shared machine's load. Registered first: a later session
// starts from a fresh process, not from the heap the full synchronisations
// below leave behind.
void BM_MergeOf500(benchmark::State& state)
{
    MergeInto large { "merge-large", kUsers, figures.mergeMs, figures.rawMergeMs };
    MergeInto small { "merge-small", kSmallUsers, figures.smallMergeMs, figures.rawSmallMergeMs };
    int session = 0;
    for (auto _ : state) {
        const double ms = mergeBatchesInto(large, session);
        mergeBatchesInto(small, session);
        ++session;
        figures.loggedPages = large.loggedPages;
        figures.smallLoggedPages = small.loggedPages;
        state.SetIterationTime(ms / 1000);
    }
}
BENCHMARK(BM_MergeOf500)->Iterations(kMergeSessions)->UseManualTime()->Unit(benchmark::kMillisecond);

std::string replyText()
{
    static const std::string text
        = Json { { "status", "0" }, { "data", { { "items", organisation(kUsers, kDepartments, kGroups) }, { "updatedAt", "v1" } } } }
              .dump();
    return text;
}

void BM_FullSync(benchmark::State& state)
{
    enterStore("full");
    const std::string text = replyText();
    BenchRuns parseRuns, syncRuns;
    for (auto _ : state) {
        clearContactTable();
        openEmptyDirectory();
        const auto start = Clock::now();
        const Json reply = platform::parseJson(text);
        const double parseMs = msSince(start);
        const double mergeMs = mergeUntilNotified(reply["data"]["items"]);
        figures.parseMs = parseRuns.add(parseMs);
        figures.fullSyncMs = syncRuns.add(mergeMs);
        state.SetIterationTime((parseMs + mergeMs) / 1000);
    }
    const auto rows = rowsOf(platform::parseJson(text)["data"]["items"]);
    RawContacts raw(platform::Sandbox::home() + "/raw-full.db");
    BenchRuns rawRuns;
    for (int i = 0; i < kRuns; ++i) {
        raw.clear();
        const auto start = Clock::now();
        raw.insert(rows);
        figures.rawInsertMs = rawRuns.add(msSince(start));
    }

    // The next login's restore of what the sync stored.
    auto& doc = QZContactDoc::instance();
    BenchRuns restoreRuns;
    for (int i = 0; i < kRuns; ++i) {
        doc.closeContactDoc();
        const auto start = Clock::now();
        doc.openContactDoc();
        doc.waitForMerges();
        figures.restoreMs = restoreRuns.add(msSince(start));
    }
    if (doc.rawObjCount() != static_cast<std::size_t>(kUsers + kDepartments + kGroups))
        benchFailed("contacts restore", "the directory came back incomplete");
}
BENCHMARK(BM_FullSync)->Iterations(kRuns)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SectionsAndSearch(benchmark::State& state)
{
    enterStore("full");
    auto& doc = QZContactDoc::instance();
    doc.closeContactDoc();
    doc.openContactDoc();
    doc.waitForMerges();
    while (platform::RunLoop::main().runOnce()) { }
    doc.getContactBySectionsWithDefault(false, false);  // warm: every contact built once
    BenchRuns sectionRuns;
    for (auto _ : state) {
        const auto start = Clock::now();
        const auto sections = doc.getContactBySectionsWithDefault(false, false);
        const double ms = msSince(start);
        benchmark::DoNotOptimize(sections.data());
        figures.sectionsMs = sectionRuns.add(ms);
        state.SetIterationTime(ms / 1000);
    }
    std::vector<std::string> names;
    for (const auto& user : doc.allEmployee())
        names.push_back(user->pinyinName());
    BenchRuns sortRuns;
    for (int i = 0; i < kRuns; ++i) {
        auto copy = names;
        const auto start = Clock::now();
        std::sort(copy.begin(), copy.end());
        const double ms = msSince(start);
        benchmark::DoNotOptimize(copy.data());
        figures.plainSortMs = sortRuns.add(ms);
    }
    for (const char* text : { "z", "zh", "zha", "zhan", "zhang", "1", "13", "138", "1381", "王", "王伟", "bu", "部门1" }) {
        BenchRuns keystrokes;
        for (int i = 0; i < kRuns; ++i) {
            const auto start = Clock::now();
            {
                // Up to the first rows a screen draws; the result let go
                // as the next keystroke's replaces it.
                const auto found = doc.queryAllContacts(text);
                for (const auto& list : found)
                    for (std::size_t r = 0; r < list.size() && r < 12; ++r)
                        benchmark::DoNotOptimize(list[r]->fullname());
            }
            keystrokes.add(msSince(start));
        }
        if (keystrokes.median() > figures.slowestSearchMs) {
            figures.slowestSearchMs = keystrokes.median();
            figures.slowestSearch = text;
        }
    }
}
BENCHMARK(BM_SectionsAndSearch)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void reportFigures()
{
    // A filter that left a benchmark out leaves no figures of it to report.
    std::printf("\ncontacts directory: %d users, %d departments, %d chat groups\n", kUsers, kDepartments, kGroups);
    if (figures.fullSyncMs > 0) {
        std::printf("  reply parsed in %.1f ms; restore at login %.1f ms\n", figures.parseMs, figures.restoreMs);
        std::printf("  full sync %.1f ms, raw insert %.1f ms\n", figures.fullSyncMs, figures.rawInsertMs);
        reportGoal("(a) full sync / raw insert of the same rows", figures.fullSyncMs / figures.rawInsertMs,
            kFullSyncRatioGoal, "x");
        reportGoal("(a) full sync with the reply's parsing", figures.parseMs + figures.fullSyncMs, kFullSyncGoalMs, "ms");
    }
    if (figures.mergeMs > 0) {
        std::printf("  merge of %d: %.2f ms into %d, %.2f ms into %d; raw write %.2f ms into %d, %.2f ms into %d\n",
            kBatch, figures.mergeMs, kUsers, figures.smallMergeMs, kSmallUsers, figures.rawMergeMs, kUsers,
            figures.rawSmallMergeMs, kSmallUsers);
        reportGoal("(b) merge of 500 / raw write of those rows", figures.mergeMs / figures.rawMergeMs, kMergeRatioGoal,
            "x");
        reportGoal("(b) merge of 500 into 50,000 / into 1,000", figures.mergeMs / figures.smallMergeMs,
            kMergeScaleGoal, "x");
        std::printf("  of which the directory's own (less the raw write): %.2f ms into %d, %.2f ms into %d\n",
            figures.mergeMs - figures.rawMergeMs, kUsers, figures.smallMergeMs - figures.rawSmallMergeMs, kSmallUsers);
        // Each page a commit changes is encrypted, authenticated and logged:
        // 500 rows spread over a large table change about one page each,
        // over 1,000 rows they share pages. The raw ratio follows this.
        std::printf("  pages the raw write logs per batch: %d into %d, %d into %d (raw ratio %.2f x)\n",
            figures.loggedPages, kUsers, figures.smallLoggedPages, kSmallUsers,
            figures.rawMergeMs / figures.rawSmallMergeMs);
    }
    if (figures.sectionsMs > 0) {
        std::printf("  section list %.2f ms, plain sort %.2f ms\n", figures.sectionsMs, figures.plainSortMs);
        reportGoal("(c) section list / plain sort of the pinyin names", figures.sectionsMs / figures.plainSortMs,
            kSectionsRatioGoal, "x");
        reportGoal("(c) slowest whole-directory search (\"" + figures.slowestSearch + "\")", figures.slowestSearchMs,
            kSearchGoalMs, "ms");
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == directoryscale::kDriverFlag)
        return directoryscale::runDriver(argc, argv);
    const auto sizes = directoryscale::takeSizes(argc, argv);
    platform::RunLoop::main().bindToCurrentThread();
    testsupport::TempHome home;
    QZContactDoc::instance().hooks().isLoggedIn = [] { return true; };
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    QZContactDoc::instance().closeContactDoc();
    QZContactDoc::instance().waitForMerges();
    LocalCache::instance().closeDB();
    LocalCache::instance().waitForIntegrityChecks();
    reportFigures();
    directoryscale::runCurve(sizes);
    return 0;
}
