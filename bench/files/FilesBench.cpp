// Files and the net disk, each figure against a limit measured in the same
// run:
//  (a) a net-disk folder of 5,000 files: its listing reply to the first
//      screen laid out, against parsing the reply alone (goal: 3x or less);
//  (b) a 20 MiB file previewed from the fake service (the download into the
//      cache and the screen's decision), against downloading it with the bare
//      client (goal: 1.2x or less);
//  (c) 100 pages of 20 documents merged into the document centre's list,
//      per page (goal: within a frame, 16 ms; sorting the page alone, well
//      under a microsecond, is printed beside it: a multiple of so small a
//      time says nothing the user feels);
//  (d) a net-disk search with 2,000 hits from the fake service to the list
//      laid out, against parsing the reply alone (goal: 3x or less);
//  (e) ticking and unticking files in a folder of 5,000 with the selection
//      bar updated (goal: under 2 ms a tap);
//  (f) the transfer list with 200 transfers, the first progressing: each
//      progress update on the main thread, stored and shown (goal: under
//      1 ms).
#include "BenchGoal.h"
#include "BenchTime.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "files/FileCenterRecordList.h"
#include "files/FileDisplayViewController.h"
#include "files/FilesActionBarView.h"
#include "files/NetDiskInstance.h"
#include "files/NetDiskModel.h"
#include "files/NetDiskSearchViewController.h"
#include "files/NetDiskUploadFileList.h"
#include "files/NetDiskVC.h"
#include "files/OAFileCenterFile.h"
#include "files/OAFileCenterRecord.h"
#include "files/WorkFile.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "support/FakeRestService.h"
#include "store/LocalCache.h"
#include "support/TestHome.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <limits>
#include <random>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
using testsupport::FakeRestReply;
constexpr int kFolderFiles = 5000;
constexpr double kOpenGoalRatio = 3;
// 20 times 1,048,576, or 20,971,520 bytes. main makes the served body from it and the preview
// gives the file this length, so the two agree.
constexpr std::size_t kPreviewBytes = 20u << 20;
constexpr double kPreviewGoalRatio = 1.2;
constexpr int kPages = 100;
constexpr int kPageSize = 20;
constexpr double kMergeGoalMs = 16;
// In seconds, as the document records' times are. The listings count in milliseconds from the same
// moment, which is why their number is a thousand times this one.
constexpr double kNow = 1772442000;
constexpr int kSearchHits = 2000;
constexpr double kSearchGoalRatio = 3;
constexpr double kTapGoalMs = 2;
constexpr int kTransfers = 200;
constexpr double kProgressGoalMs = 1;

// Points at the service that lives in main. It is null until main sets it, so it can be used only
// in the benchmarks' bodies, not while they are being registered.
testsupport::FakeRestService* service = nullptr;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The reply of a folder with no subfolders, the same at every call. Words and endings repeat at
// different lengths (8 and 6), and the index makes each id and name its own: file 10 is "周报
// 10.png", 1,370 long, by creator 1003, and ten minutes older than file 0.
std::string folderText()
{
    static const char* const kWords[] = { "需求", "排期", "周报", "设计稿", "合同", "报价", "纪要", "手册" };
    static const char* const kKinds[] = { "txt", "docx", "xls", "pdf", "png", "zip" };
    Json files = Json::array();
    for (int i = 0; i < kFolderFiles; ++i)
        files.push_back({ { "id", "NF" + std::to_string(i) },
            { "name", std::string(kWords[i % 8]) + " " + std::to_string(i) + "." + kKinds[i % 6] },
            { "access", Json::array({ "1", "1", "0", "1", "0", "1", "1", "0", "1" }) },
            { "length", std::to_string(1000 + i * 37) }, { "createdAt", std::to_string(1772442000000LL - i * 60000LL) },
            { "creatorId", std::to_string(1001 + i % 8) }, { "downloadTimes", std::to_string(i % 13) }, { "version", "1" } });
    Json listing = { { "id", "ND2" }, { "access", Json::array({ "1", "1", "0", "1", "0", "1", "1", "0", "1" }) },
        { "children", Json::array() }, { "fileMetaDataDTOs", files } };
    return Json { { "status", "0" }, { "message", "" }, { "data", listing } }.dump();
}

// Times two things in each run: parsing the reply alone, then parsing it again, handing it to a
// new screen and laying that out. The second includes a parse of its own, so the ratio starts near
// 1 and the goal of 3 leaves about two parses' worth of time for building the list and the first
// rows.
void BM_OpenFolderOf5000Files(benchmark::State& state)
{
    const std::string text = folderText();
    auto window = std::make_shared<platform::Window>();
    window->makeKeyAndVisible();
    double med = 0, medParse = 0;
    BenchRuns medRuns, medParseRuns;
    std::size_t shown = 0;
    for (auto _ : state) {
        auto browser = std::make_shared<NetDiskVC>();
        browser->parentFolderId = "ND2";
        window->setRootViewController(platform::NavigationController::create(browser));
        window->layoutIfNeeded();
        // The screen asks for its folder on appearing; offline the answer
        // comes on the next turn of the run loop, as in the app, and the
        // request lets go of the screen. Unanswered, every run's screen would
        // be kept with its 5,000 files, and the timed parse would land on
        // fresh pages while the parse alone reuses those of the last run.
        platform::RunLoop::main().runOnce(0);

        auto start = Clock::now();
        const Json parsed = dictionaryWithJsonString(text);
        const double parse = msSince(start);
        benchmark::DoNotOptimize(parsed.size());

        start = Clock::now();
        Json reply = dictionaryWithJsonString(text);
        // The listing is handed over directly instead of through the service, so no network time
        // is in the figure. It is moved out of the reply, which is not read again.
        browser->showListing(std::move(reply["data"]));
        browser->view()->layoutIfNeeded();
        browser->tableview->layoutIfNeeded();
        const double open = msSince(start);
        shown = browser->allItems().size();
        med = medRuns.add(open);
        medParse = medParseRuns.add(parse);
        state.SetIterationTime(open / 1000);
    }
    // Looks at the last run's screen only, since shown is overwritten in each run.
    if (shown != std::size_t(kFolderFiles))
        benchFailed("folder of 5,000 files", "not every file was listed");
    std::printf("folder of %d files: reply to first screen %.1f ms, the reply parsed in %.1f ms\n", kFolderFiles, med,
        medParse);
    reportGoal("folder of 5,000 files opened, as a multiple of parsing its reply", med / medParse, kOpenGoalRatio, "x");
}
BENCHMARK(BM_OpenFolderOf5000Files)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// Fetches the same address twice in each run, first with the bare client to a path of its own,
// then through the preview screen to the file's cache path. Doing both in one run lets the
// machine's load weigh on both sides of the ratio alike.
void BM_Preview20MiB(benchmark::State& state)
{
    auto window = std::make_shared<platform::Window>();
    auto navigation = platform::NavigationController::create(std::make_shared<platform::ViewController>());
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    auto file = std::make_shared<WorkFile>();
    file->setFileId("BIG");
    file->setName("素材.bin");
    file->setLength(kPreviewBytes);
    file->setUrlStr(service->url("/files/BIG"));
    const std::string barePath = platform::Sandbox::caches() + "/bare.bin";
    double med = 0, medBare = 0;
    BenchRuns medRuns, medBareRuns;
    for (auto _ : state) {
        // The preview downloads into the cache path, so a copy left there by the run before would
        // spare it the work being timed. With the error code, a removal that fails is not thrown.
        std::error_code error;
        std::filesystem::remove(file->cachePath(), error);
        auto start = Clock::now();
        // Empty until the download has ended, then its result. The wait can therefore tell a
        // failed download from one still going on, and a wait that runs out after 60 seconds
        // counts as a failure below.
        std::optional<bool> bare;
        QZClient::instance().downloadFileWithOption(nullptr, file->urlStr(), barePath, [&](bool ok) { bare = ok; }, nullptr);
        platform::RunLoop::main().runUntil([&] { return bare.has_value(); }, 60);
        const double plain = msSince(start);
        if (!bare.value_or(false))
            benchFailed("20 MiB preview", "the bare download failed");

        start = Clock::now();
        auto screen = FileDisplayViewController::initWithOption(FileDisplayViewController::kAllActions);
        screen->setWorkFile(file);
        navigation->pushViewController(screen, false);
        // Both conditions are needed: a screen whose view is not loaded yet may not have started
        // loading, and asking isLoading alone could end the wait before the download began.
        platform::RunLoop::main().runUntil([&] { return screen->isViewLoaded() && !screen->isLoading(); }, 60);
        const double preview = msSince(start);
        if (screen->isLoading())
            benchFailed("20 MiB preview", "the preview never finished its download");
        // Takes the screen off again, so each run pushes onto the same stack of one.
        navigation->popViewController(false);
        med = medRuns.add(preview);
        medBare = medBareRuns.add(plain);
        state.SetIterationTime(preview / 1000);
    }
    std::printf("20 MiB file: previewed in %.1f ms, downloaded by the bare client in %.1f ms\n", med, medBare);
    reportGoal("20 MiB file previewed, as a multiple of the bare download", med / medBare, kPreviewGoalRatio, "x");
}
BENCHMARK(BM_Preview20MiB)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// Makes the pages newest first. Page 0 has ids 2010 to 1991, page 1 has 1992 to 1973, page 2 has
// 1974 to 1955: each page after the first brings 18 new ids and repeats two. The fixed seed gives
// the same records for every iteration and every start of the program.
std::vector<std::vector<FileCenterRecordList::Record>> documentPages()
{
    std::mt19937 random(7);
    std::vector<std::vector<FileCenterRecordList::Record>> pages;
    std::int64_t id = kPages * kPageSize + 10;
    double time = kNow;
    for (int p = 0; p < kPages; ++p) {
        std::vector<FileCenterRecordList::Record> page;
        // Each page repeats the last two records of the one before, as a
        // server does whose list moved meanwhile; in a page the server's
        // order is by id, not quite by time.
        const std::int64_t first = p == 0 ? id : id + 2;
        for (std::int64_t i = 0; i < kPageSize; ++i) {
            auto record = std::make_shared<OAFileCenterRecord>();
            record->setId(first - i);
            // One id is one hour, plus less than ten minutes at random, so a higher id is still
            // the later one. A repeated id comes as a new object with a new random part: its time
            // can differ from the first copy's, and only the id shows that they are the same
            // record.
            record->setCreatedTime(time - double(kPages * kPageSize - (first - i)) * 3600 + double(random() % 600));
            page.push_back(record);
        }
        std::shuffle(page.begin(), page.end(), random);
        // The next id not yet used. The page after this one starts two above it, which is what
        // makes the overlap.
        id = first - kPageSize;
        pages.push_back(std::move(page));
        (void)time;
    }
    return pages;
}

// Sorts each page alone for comparison, then merges all pages into a list that starts empty in
// each iteration. The list grows from 20 to 1,802 records on the way, so the time per page is an
// average over all those sizes, not the cost of the last and largest merge.
void BM_MergeDocumentPages(benchmark::State& state)
{
    const auto pages = documentPages();
    double medPerPage = 0, medSortPerPage = 0;
    BenchRuns medPerPageRuns, medSortPerPageRuns;
    std::size_t kept = 0;
    for (auto _ : state) {
        double sorting = 0;
        for (const auto& page : pages) {
            // Sorted as a copy made before the clock starts, because the same pages are merged
            // afterwards and used again in the next iteration, and both need them in their
            // shuffled order.
            auto copy = page;
            const auto start = Clock::now();
            // Newest first, and the higher id first when times are equal. A record without a time
            // counts as infinitely old and goes to the end; two such records are equal in time, so
            // their ids decide and the order stays well defined.
            std::sort(copy.begin(), copy.end(), [](const auto& a, const auto& b) {
                const double ta = a->createdTime().value_or(-std::numeric_limits<double>::infinity());
                const double tb = b->createdTime().value_or(-std::numeric_limits<double>::infinity());
                return ta != tb ? ta > tb : a->Id() > b->Id();
            });
            sorting += msSince(start);
            benchmark::DoNotOptimize(copy.data());
        }
        FileCenterRecordList list;
        // An empty page goes in before the clock starts, so that whatever a first call costs by
        // itself is not charged to the pages.
        list.addRecords({}, kNow);
        const auto start = Clock::now();
        for (const auto& page : pages)
            list.addRecords(page, kNow);
        const double merging = msSince(start);
        kept = list.records().size();
        const double perPage = merging / kPages;
        const double sortPerPage = sorting / kPages;
        medPerPage = medPerPageRuns.add(perPage);
        medSortPerPage = medSortPerPageRuns.add(sortPerPage);
        // The library is given the time of all 100 pages together, so the figure it prints is 100
        // times the one per page that the goal is held against.
        state.SetIterationTime(merging / 1000);
    }
    // 100 pages of 20 are 2,000 records, less the two repeated by each of the 99 later pages:
    // 1,802. A higher count means that repeats were kept, a lower one that records were lost.
    if (kept != std::size_t(kPages * kPageSize - 2 * (kPages - 1)))
        benchFailed("document pages merged", "the merged list lost or doubled records");
    std::printf("%d document pages of %d: %.4f ms a page merged, %.4f ms a page sorted alone (%.2fx)\n", kPages,
        kPageSize, medPerPage, medSortPerPage, medPerPage / medSortPerPage);
    reportGoal("a document page merged into a list of 100 pages (median)", medPerPage, kMergeGoalMs, "ms");
}
BENCHMARK(BM_MergeDocumentPages)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

// Five hits to a week, with the endings going round in fours: hit 7 is "第2周周报-2.pdf". Each name
// contains the keyword the benchmark types, so the reply fits the search.
std::string searchText()
{
    static const char* const kKinds[] = { "txt", "docx", "xls", "pdf" };
    Json files = Json::array();
    for (int i = 0; i < kSearchHits; ++i)
        files.push_back({ { "id", "SF" + std::to_string(i) },
            { "name", "第" + std::to_string(i / 5 + 1) + "周周报-" + std::to_string(i % 5) + "." + kKinds[i % 4] },
            { "length", std::to_string(2000 + i * 13) }, { "createdAt", std::to_string(1772442000000LL - i * 60000LL) },
            { "creatorId", std::to_string(1001 + i % 8) }, { "downloadTimes", std::to_string(i % 9) }, { "version", "1" } });
    return Json { { "status", "0" }, { "message", "" },
        { "data", { { "folders", Json::array() }, { "fileMetaDataDTOs", files } } } }.dump();
}

// The hits of the search ask the fake service, so the device is online
// while it runs; the other benchmarks want it offline.
struct OnlineWhile {
    // Sets the state for as long as the object lives. The end sets NotReachable outright instead
    // of what was there before, which matches what main sets ahead of the benchmarks.
    OnlineWhile() { platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi); }
    ~OnlineWhile() { platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable); }
};

void BM_SearchWith2000Hits(benchmark::State& state)
{
    const std::string text = searchText();
    service->on("GET", "/api/onlinedisk/queryKeyword", FakeRestReply::text(text, 200, "application/json"));
    OnlineWhile online;
    // Pointed at the fake service: a setting counts only whole, with the
    // push channel's host.
    QZUser::saveMySetting({ { "api", { { "baseUri", service->url("/api/") } } },
        { "file", { { "baseUri", service->url("/files/") } } }, { "mqtt", { { "host", "127.0.0.1" } } } });
    QZClient::instance().setAccessToken("T1");
    auto window = std::make_shared<platform::Window>();
    window->makeKeyAndVisible();
    double med = 0, medParse = 0;
    BenchRuns medRuns, medParseRuns;
    std::size_t shown = 0;
    for (auto _ : state) {
        auto search = std::make_shared<NetDiskSearchViewController>();
        window->setRootViewController(platform::NavigationController::create(search));
        window->layoutIfNeeded();

        auto start = Clock::now();
        const Json parsed = dictionaryWithJsonString(text);
        const double parse = msSince(start);
        benchmark::DoNotOptimize(parsed.size());

        start = Clock::now();
        // Setting the text is what starts the search. The time therefore holds any pause the
        // screen makes before asking, the trip to the service and back, the parse and the layout.
        // The screen is new in each run, so results of an earlier one cannot satisfy the wait.
        search->searchBar->setText("周报");
        platform::RunLoop::main().runUntil([&] { return search->searchResults().size() == std::size_t(kSearchHits); }, 30);
        search->view()->layoutIfNeeded();
        search->searchResultTable->layoutIfNeeded();
        const double found = msSince(start);
        shown = search->searchResults().size();
        med = medRuns.add(found);
        medParse = medParseRuns.add(parse);
        state.SetIterationTime(found / 1000);
    }
    // A wait that ran out after 30 seconds shows up here, if it was the last run's. The request
    // count helps tell a search that never asked from one whose answer was not listed.
    if (shown != std::size_t(kSearchHits)) {
        std::printf("listed %zu hits after %zu requests\n", shown, service->requestCount());
        benchFailed("search with 2,000 hits", "not every hit was listed");
    }
    std::printf("search with %d hits: keyword to the list laid out %.1f ms, the reply parsed in %.1f ms\n", kSearchHits,
        med, medParse);
    reportGoal("search with 2,000 hits shown, as a multiple of parsing its reply", med / medParse, kSearchGoalRatio, "x");
}
BENCHMARK(BM_SearchWith2000Hits)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// One picker serves all the taps, so each tap meets the selection the earlier ones left. The
// folder is loaded and laid out before the first tap and is not in the time.
void BM_TickInFolderOf5000(benchmark::State& state)
{
    const std::string text = folderText();
    auto window = std::make_shared<platform::Window>();
    window->makeKeyAndVisible();
    auto picker = std::make_shared<NetDiskVC>();
    picker->parentFolderId = "ND2";
    picker->selectMode = true;
    picker->maxSelectedCount = 8;
    picker->selectFilesDone = [](const NetDiskVC::Items&) { };
    window->setRootViewController(platform::NavigationController::create(picker));
    window->layoutIfNeeded();
    picker->showListing(dictionaryWithJsonString(text)["data"]);
    picker->view()->layoutIfNeeded();
    const auto& files = picker->allItems();
    if (files.size() != std::size_t(kFolderFiles))
        benchFailed("ticking in a folder of 5,000 files", "not every file was listed");
    constexpr int kTaps = 200;
    double worst = 0, total = 0;
    int taps = 0;
    for (auto _ : state) {
        for (int i = 0; i < kTaps; ++i) {
            // Up to the maximum and back: ticks, unticks and refusals.
            const auto& file = files[static_cast<std::size_t>((i * 37) % 12)];
            const auto start = Clock::now();
            picker->changeSelectFile(file);
            picker->view()->layoutIfNeeded();
            picker->tableview->layoutIfNeeded();
            const double tap = msSince(start);
            worst = std::max(worst, tap);
            total += tap;
            ++taps;
            // The library adds up the times set within an iteration, so its own figure is the sum
            // of all 200 taps. The goal uses the average worked out here.
            state.SetIterationTime(tap / 1000);
        }
    }
    // Compares the bar's title with the picker's own count after the last tap, so that fast taps
    // which left the bar behind do not pass as a good figure.
    if (picker->selectionBar->viewSelectsBtn->title() != "查看已选的" + std::to_string(picker->selectFiles().size()) + "个文件")
        benchFailed("ticking in a folder of 5,000 files", "the bar does not show the count");
    std::printf("tick in a folder of %d files: %.3f ms a tap on average, %.3f ms at worst\n", kFolderFiles, total / taps,
        worst);
    reportGoal("a tick in a folder of 5,000 files with the bar updated, on average", total / taps, kTapGoalMs, "ms");
}
BENCHMARK(BM_TickInFolderOf5000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Stages 200 small transfers, shows them in the list, then reports progress on the first one a
// hundred times. Each update is timed from the manager's call to the end of the layout, so storing
// and showing are measured together.
void BM_TransferListProgress(benchmark::State& state)
{
    auto& store = LocalCache::instance();
    QZUser::currentUser().setUserId(std::string("1001"));
    QZUser::currentUser().setOrganizationId(std::string("3003"));
    if (!store.openCommonDB())
        benchFailed("transfer list with 200 transfers", "the common database did not open");
    auto& manager = NetDiskInstance::instance();
    // The manager is shared by the whole process. Transfers left in it would add rows and fail the
    // count of exactly 200 below.
    manager.clearUploadList();
    manager.setFolderId("ND2");
    std::vector<NetDiskInstance::Model> transfers;
    for (int i = 0; i < kTransfers; ++i)
        transfers.push_back(manager.stageFile("IMG_" + std::to_string(i), "jpg", std::string(2048, char('a' + i % 26)), "photo"));
    auto window = std::make_shared<platform::Window>();
    window->makeKeyAndVisible();
    auto list = std::make_shared<NetDiskUploadFileList>();
    window->setRootViewController(platform::NavigationController::create(list));
    window->layoutIfNeeded();
    if (list->tableview->numberOfRows(0) != kTransfers)
        benchFailed("transfer list with 200 transfers", "the list does not show every transfer");
    // Refers to the entry in the manager's list, so the list must keep its first transfer until
    // the loop is done; it is cleared only afterwards.
    const auto& head = manager.uploadingList().front();
    constexpr int kUpdates = 100;
    double worst = 0, total = 0;
    int updates = 0;
    for (auto _ : state) {
        for (int i = 1; i <= kUpdates; ++i) {
            const auto start = Clock::now();
            // The share done runs from 0.01 to 1. The cast comes before the division, since whole
            // numbers would give 0 for every update but the last.
            manager.uploadProgressed(head, float(i) / kUpdates, 51200.0f * float(i));
            list->view()->layoutIfNeeded();
            const double update = msSince(start);
            worst = std::max(worst, update);
            total += update;
            ++updates;
            state.SetIterationTime(update / 1000);
        }
    }
    // Cleared while the database is still open, because the transfers are kept there as well as in
    // memory.
    manager.clearUploadList();
    store.closeDB();
    std::printf("transfer list of %d: %.3f ms a progress update on average, %.3f ms at worst\n", kTransfers,
        total / updates, worst);
    reportGoal("a progress update of the transfer list of 200, on average", total / updates, kProgressGoalMs, "ms");
}
BENCHMARK(BM_TransferListProgress)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Writing to a connection the other side has closed would otherwise end the process with this
    // signal; ignored, it comes back as an error of the write.
    std::signal(SIGPIPE, SIG_IGN);
    platform::RunLoop::main().bindToCurrentThread();
    testsupport::TempHome home;
    testsupport::FakeRestService fake;
    // Set before the benchmarks run. The service is a local of main and outlives them all, so the
    // pointer holds throughout.
    service = &fake;
    fake.on("GET", "/files/BIG", FakeRestReply::text(std::string(kPreviewBytes, 'q'), 200, "application/octet-stream"));
    // The listing screen asks the service on appearing: offline it is
    // answered at once and shows nothing.
    platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
    QZUser::saveMySetting({ { "api", { { "baseUri", fake.url("/api/") } } }, { "file", { { "baseUri", fake.url("/files/") } } } });

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
