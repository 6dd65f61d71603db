#include "DirectoryScale.h"

#include "BenchDirectory.h"
#include "BenchDriver.h"
#include "BenchGoal.h"
#include "BenchTime.h"

#include "SDK/NetClient/QZUser.h"
#include "contacts/ContactsScreens.h"
#include "contacts/QZContactBookViewController.h"
#include "contacts/QZContactDoc.h"
#include "platform/foundation/HeapTuning.h"
#include "platform/foundation/JsonParse.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"
#include "store/LocalCache.h"
#include "store/SqlDatabase.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <malloc.h>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace directoryscale {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using benchdirectory::kMe;
using benchdirectory::kOrg;
using benchdirectory::replyText;
constexpr int kRuns = 5;
constexpr int kKeystrokeRepeats = 5;
constexpr int kTabFrames = 15;
constexpr const char* kSizesFlag = "--directory-sizes=";
const std::vector<int> kDefaultSizes { 1000, 10000, 50000, 200000 };

constexpr double kRestoreGoalMs = 300;
constexpr double kSyncGoalMs = 1500;
constexpr double kLiveBytesGoal = 1024;
constexpr double kPeakGoalMb50k = 150;
constexpr double kPeakGoalMb200k = 500;
constexpr double kSearchGoalMs50k = 5;
constexpr double kSearchGoalMs200k = 16;
constexpr double kTabGoalMs = 50;
// The first keystroke, with the index built behind the restore.
constexpr double kFirstKeyGoalMs50k = 16;
constexpr double kFirstKeyGoalMs200k = 50;

// What a user types, letter by letter: names, pinyin, initials, numbers.
const char* const kKeystrokes[] = { "z", "zh", "zha", "zhan", "zhang", "w", "wa", "wan", "wang", "1", "13", "138",
    "1381", "王", "王伟", "欧阳", "bu", "部门1", "zw", "ly" };

// What the search table reads of a keystroke's result to draw it: the
// counts of its three sections and the contacts of the rows on the screen.
std::size_t readShownRows(const std::array<SharedContactList, 3>& found)
{
    constexpr std::size_t kRowsOnScreen = 12;
    std::size_t bytes = 0;
    std::size_t shown = 0;
    for (const auto& list : found) {
        bytes += list.size();
        for (std::size_t i = 0; i < list.size() && shown < kRowsOnScreen; ++i, ++shown)
            bytes += list[i]->fullname().size() + list[i]->cid().size();
    }
    return bytes;
}

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double peakRssMb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024;
}

// The C library's figures add up every arena: the process's heap.
std::size_t liveHeapBytes()
{
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// --- The driver: one fresh process, one path ---

// A launch holds the integrity checks (each reads a whole file) for its
// first frame: a restore opens the files that way. The other paths let
// them finish first, so that none runs beside what they time.
void openStore(const std::string& folder, bool asLaunch = false)
{
    platform::tuneHeapForApp();
    platform::RunLoop::main().bindToCurrentThread();
    platform::Sandbox::setHome(folder);
    auto& me = QZUser::currentUser();
    me.setUserId(std::string(kMe));
    me.setOrganizationId(std::string(kOrg));
    QZContactDoc::instance().hooks().isLoggedIn = [] { return true; };
    auto& store = LocalCache::instance();
    if (asLaunch)
        store.holdIntegrityChecks();
    if (!store.openCommonDB() || !store.openContactDB())
        benchFailed("directory driver", "a database did not open");
    if (!asLaunch)
        store.waitForIntegrityChecks();
}

void drain()
{
    while (platform::RunLoop::main().runOnce()) { }
}

// A first sign-in: an empty table, the reply's text as the network gives it,
// parsed and merged until "ContactChangedNotify".
void driveSync(const std::string& folder)
{
    openStore(folder);
    LocalCache::instance().inDatabase(LocalCache::Database::Contact,
        [](SqlDatabase& db) { db.execute("DELETE FROM contact"); });
    auto& doc = QZContactDoc::instance();
    doc.openContactDoc();
    doc.waitForMerges();
    drain();
    std::ifstream in(folder + "/reply.json", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bool told = false;
    platform::NotificationCenter::defaultCenter().addObserver(&told, QZContactDoc::kContactChangedNotify,
        [&](const auto&) { told = true; });
    const auto start = Clock::now();
    // As the synchronisation's reply: its text read and merged an item at a
    // time.
    if (!doc.mergeSyncReply(text).written)
        benchFailed("directory driver", "the contact table missed rows");
    text = {};
    platform::RunLoop::main().runUntil([&] { return told; }, 120);
    const double ms = msSince(start);
    if (!told)
        benchFailed("directory driver", "no ContactChangedNotify after the sync");
    doc.waitForMerges();
    std::printf("sync_ms %.3f\npeak_mb %.1f\n", ms, peakRssMb());
}

// A later launch: the restore from the table, the heap it leaves, then the
// user at work: keystrokes of the whole-directory search and the contacts
// tab rebuilt and drawn.
void driveRestore(const std::string& folder, int size)
{
    openStore(folder, true);
    auto& doc = QZContactDoc::instance();
    // The search index is built right behind the restore, on its own
    // thread: it is held until the restore's heap and the early keystroke
    // are measured, so that neither races it, and its heap is told apart.
    struct Gate {
        std::mutex lock;
        std::condition_variable opened;
        bool open = false;
    };
    auto gate = std::make_shared<Gate>();
    doc.hooks().willBuildSearchIndex = [gate] {
        std::unique_lock hold(gate->lock);
        gate->opened.wait(hold, [&] { return gate->open; });
    };
    const std::size_t before = liveHeapBytes();
    const auto start = Clock::now();
    doc.openContactDoc();
    doc.waitForMerges();
    const double restoreMs = msSince(start);
    drain();
    const std::size_t after = liveHeapBytes();
    if (doc.allEmployee().size() != static_cast<std::size_t>(size))
        benchFailed("directory driver", "the directory came back incomplete");
    std::printf("restore_ms %.3f\nlive_bytes_per_user %.1f\n", restoreMs,
        static_cast<double>(after - std::min(after, before)) / size);
    if (std::getenv("QUORBEL_DIRECTORY_RESTORE_ONLY"))
        return;

    // A keystroke at the very end of the restore finds no index yet and
    // searches the plain way; the index is built right behind the restore,
    // so the user's first keystroke (and every one after it) finds it. Each
    // is timed up to the rows its screen draws having been read.
    std::size_t read = 0;
    auto started = Clock::now();
    read += readShownRows(doc.queryAllContacts(kKeystrokes[0]));
    std::printf("early_keystroke_ms %.3f\n", msSince(started));
    {
        std::lock_guard hold(gate->lock);
        gate->open = true;
    }
    gate->opened.notify_all();
    doc.waitForSearchIndex();
    drain();
    const std::size_t indexed = liveHeapBytes();
    std::printf("index_bytes_per_user %.1f\n", static_cast<double>(indexed - std::min(indexed, after)) / size);
    started = Clock::now();
    read += readShownRows(doc.queryAllContacts(kKeystrokes[0]));
    std::printf("first_keystroke_ms %.3f\n", msSince(started));
    double slowest = 0;
    std::size_t slowestText = 0;
    for (std::size_t k = 0; k < std::size(kKeystrokes); ++k) {
        std::vector<double> times;
        for (int i = 0; i < kKeystrokeRepeats; ++i) {
            started = Clock::now();
            {
                const auto found = doc.queryAllContacts(kKeystrokes[k]);
                read += readShownRows(found);
            }
            times.push_back(msSince(started));
        }
        if (const double median = benchMedian(std::move(times)); median > slowest) {
            slowest = median;
            slowestText = k;
        }
    }
    std::printf("keystroke_ms %.3f\nslowest_keystroke %zu\nrows_read %zu\n", slowest, slowestText, read);

    registerContactsScreens();
    auto window = std::make_shared<platform::Window>();
    auto tab = QZContactBookViewController::create();
    window->setRootViewController(platform::NavigationController::create(tab));
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    drain();
    std::vector<double> frames;
    for (int i = 0; i <= kTabFrames; ++i) {
        started = Clock::now();
        platform::NotificationCenter::defaultCenter().post(QZContactDoc::kContactChangedNotify, nullptr);
        window->layoutIfNeeded();
        const auto image = platform::ViewRenderer::render(*window);
        const double ms = msSince(started);
        if (!image)
            benchFailed("directory driver", "the contacts tab did not draw");
        if (i > 0)
            frames.push_back(ms);
    }
    if (tab->memberCount() != static_cast<std::size_t>(size))
        benchFailed("directory driver", "the tab does not list every member");
    std::printf("tab_ms %.3f\npeak_mb %.1f\n", benchMedian(frames), peakRssMb());
    window->setRootViewController(nullptr);
    doc.closeContactDoc();
    doc.waitForMerges();
}

// --- The parent ---

std::map<std::string, double> runDriverProcess(const std::string& mode, int size, const std::string& folder)
{
    return runBenchDriver("directory curve", { kDriverFlag, mode, std::to_string(size), folder });
}

struct Point {
    int size = 0;
    double syncMs = 0;
    double restoreMs = 0;
    double liveBytes = 0;
    double indexBytes = 0;
    double peakMb = 0;
    double earlyKeystrokeMs = 0;
    double firstKeystrokeMs = 0;
    double keystrokeMs = 0;
    double tabMs = 0;
};

Point measure(int size)
{
    const std::string folder = platform::Sandbox::home() + "/scale-" + std::to_string(size);
    fs::create_directories(folder);
    {
        std::ofstream out(folder + "/reply.json", std::ios::binary);
        out << replyText(size);
    }
    std::map<std::string, std::vector<double>> runs;
    for (int run = 0; run < kRuns; ++run) {
        for (const auto& [key, value] : runDriverProcess("sync", size, folder))
            runs[key == "peak_mb" ? "sync_peak_mb" : key].push_back(value);
        for (const auto& [key, value] : runDriverProcess("restore", size, folder))
            runs[key].push_back(value);
    }
    Point point;
    point.size = size;
    point.syncMs = benchMedian(runs["sync_ms"]);
    point.restoreMs = benchMedian(runs["restore_ms"]);
    point.liveBytes = benchMedian(runs["live_bytes_per_user"]);
    point.indexBytes = benchMedian(runs["index_bytes_per_user"]);
    for (const char* key : { "sync_peak_mb", "peak_mb" })
        for (double mb : runs[key])
            point.peakMb = std::max(point.peakMb, mb);
    point.earlyKeystrokeMs = benchMedian(runs["early_keystroke_ms"]);
    point.firstKeystrokeMs = benchMedian(runs["first_keystroke_ms"]);
    point.keystrokeMs = benchMedian(runs["keystroke_ms"]);
    point.tabMs = benchMedian(runs["tab_ms"]);
    return point;
}

} // namespace

int runDriver(int argc, char** argv)
{
    if (argc != 5)
        benchFailed("directory driver", "usage: --directory-driver sync|restore|reply SIZE FOLDER");
    const std::string mode = argv[2];
    const int size = std::atoi(argv[3]);
    if (mode == "sync")
        driveSync(argv[4]);
    else if (mode == "restore")
        driveRestore(argv[4], size);
    else if (mode == "reply")
        std::ofstream(std::string(argv[4]) + "/reply.json", std::ios::binary) << replyText(size);
    else
        benchFailed("directory driver", "unknown mode " + mode);
    std::fflush(stdout);
    // The store's threads may still be finishing: the figures are out.
    std::_Exit(0);
}

std::vector<int> takeSizes(int& argc, char** argv)
{
    std::vector<int> sizes = kDefaultSizes;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kSizesFlag, std::strlen(kSizesFlag)) != 0)
            continue;
        sizes.clear();
        std::stringstream list(argv[i] + std::strlen(kSizesFlag));
        for (std::string item; std::getline(list, item, ',');)
            if (const int size = std::atoi(item.c_str()); size > 0)
                sizes.push_back(size);
        for (int j = i; j + 1 < argc; ++j)
            argv[j] = argv[j + 1];
        --argc;
        break;
    }
    return sizes;
}

void runCurve(const std::vector<int>& sizes)
{
    std::vector<Point> points;
    std::printf("\ndirectory at scale (fresh processes, median of %d):\n", kRuns);
    std::printf("  %8s %9s %11s %10s %11s %9s %13s %11s %10s %8s\n", "users", "sync ms", "restore ms", "live B/u",
        "index B/u", "peak MB", "early key ms", "1st key ms", "key ms", "tab ms");
    for (int size : sizes) {
        const Point p = measure(size);
        std::printf("  %8d %9.1f %11.1f %10.0f %11.0f %9.1f %13.2f %11.2f %10.2f %8.2f\n", p.size, p.syncMs,
            p.restoreMs, p.liveBytes, p.indexBytes, p.peakMb, p.earlyKeystrokeMs, p.firstKeystrokeMs, p.keystrokeMs,
            p.tabMs);
        std::fflush(stdout);
        points.push_back(p);
    }
    for (const auto& p : points) {
        const std::string at = " at " + std::to_string(p.size);
        if (p.size == 50000) {
            reportGoal("directory first full sync, fresh process, median" + at, p.syncMs, kSyncGoalMs, "ms");
            reportGoal("directory restore, fresh process, median" + at, p.restoreMs, kRestoreGoalMs, "ms");
            reportGoal("directory live heap after restore per user" + at, p.liveBytes, kLiveBytesGoal, "B");
            reportGoal("directory peak RSS of sync and restore" + at, p.peakMb, kPeakGoalMb50k, "MB");
            reportGoal("directory slowest search keystroke" + at, p.keystrokeMs, kSearchGoalMs50k, "ms");
            reportGoal("directory first search keystroke after the restore, the index built behind it, fresh process, median" + at,
                p.firstKeystrokeMs, kFirstKeyGoalMs50k, "ms");
        }
        if (p.size == 200000) {
            reportGoal("directory peak RSS of sync and restore" + at, p.peakMb, kPeakGoalMb200k, "MB");
            reportGoal("directory slowest search keystroke" + at, p.keystrokeMs, kSearchGoalMs200k, "ms");
            reportGoal("directory first search keystroke after the restore, the index built behind it, fresh process, median" + at,
                p.firstKeystrokeMs, kFirstKeyGoalMs200k, "ms");
            reportGoal("contacts tab rebuild, drawn, median" + at, p.tabMs, kTabGoalMs, "ms");
        }
    }
}

} // namespace directoryscale
