/*
 * Times how long a large contact directory takes to come back from disk and answer a first search,
 * each time in a new process so that nothing is left in memory from the run before. The measuring
 * side makes a folder per directory size, has one driver process fill it, then starts restore and
 * early drivers on the same files in turn. A driver prints its figures as name and value lines,
 * which the measuring side gathers by name and reduces to medians for the table and the goal
 * lines. The seed run must come first, as the other modes only read back what it stored.
 */
#include "LaunchDirectory.h"

#include "BenchDirectory.h"
#include "BenchDriver.h"
#include "BenchGoal.h"
#include "BenchRuns.h"
#include "BenchTime.h"
#include "LaunchProcess.h"

#include "SDK/NetClient/QZUser.h"
#include "contacts/QZContactDoc.h"
#include "platform/foundation/HeapTuning.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "store/LocalCache.h"
#include "store/SqlDatabaseKey.h"


#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace launchdirectory {

namespace {

namespace fs = std::filesystem;

using benchdirectory::kMe;
using benchdirectory::kOrg;
constexpr double kRestoreGoalMs = 300;
constexpr double kFirstKeystrokeGoalMs50k = 16;
constexpr double kFirstKeystrokeGoalMs200k = 50;
// A name's first syllable, as a user starts typing one.
constexpr const char* kFirstKeystroke = "zh";

// Bytes this process has read through read(2) and pread(2) so far.
double bytesRead()
{
    // The kernel lists one "name: value" pair per line, so the loop reads pairs until the wanted
    // name. The count covers the whole process and includes reads answered from the page cache. An
    // unreadable file gives 0.
    std::ifstream in("/proc/self/io");
    std::string key;
    double value = 0;
    while (in >> key >> value)
        if (key == "rchar:")
            return value;
    return 0;
}

// As a launch opens them: the integrity checks held for the first frame.
void openStore(const std::string& folder)
{
    auto& me = QZUser::currentUser();
    me.setUserId(std::string(kMe));
    me.setOrganizationId(std::string(kOrg));
    QZContactDoc::instance().hooks().isLoggedIn = [] { return true; };
    auto& store = LocalCache::instance();
    store.holdIntegrityChecks();
    if (!store.openCommonDB() || !store.openContactDB())
        benchFailed("directory driver", "a database did not open in " + folder);
}

// Adds up the three result lists of a search; an entry present in two lists counts twice.
std::size_t found(const std::array<SharedContactList, 3>& lists)
{
    return lists[0].size() + lists[1].size() + lists[2].size();
}

// Runs one mode in this process. Only "seed" returns to the caller; "early" has its own branch,
// and every other mode string is treated as a restore.
int drive(const std::string& mode, int size, const std::string& folder)
{
    platform::tuneHeapForApp();
    platform::RunLoop::main().bindToCurrentThread();
    platform::Sandbox::setHome(folder);
    auto& doc = QZContactDoc::instance();
    if (mode == "seed") {
        openStore(folder);
        LocalCache::instance().waitForIntegrityChecks();
        doc.openContactDoc();
        doc.waitForMerges();
        if (!doc.mergeSyncReply(benchdirectory::replyText(size)).written)
            benchFailed("directory driver", "the contact table missed rows");
        // Merges are waited for again after the reply, before the document and then the databases
        // under it are closed, since later processes open these files.
        doc.waitForMerges();
        doc.closeContactDoc();
        LocalCache::instance().closeDB();
        std::printf("seeded %d\n", size);
        return 0;
    }
    // All starting values are taken before the store opens, so key derivation and file opening
    // fall inside the measured span.
    const double readBefore = bytesRead();
    const auto derivations = SqlDatabaseKey::derivations();
    const double cpuBefore = benchProcessCpuMs();
    const auto start = BenchClock::now();
    openStore(folder);
    doc.openContactDoc();
    doc.waitForMerges();
    // The clock is read first, so that collecting the other figures does not lengthen the restore
    // time.
    const double restoreMs = benchMsSince(start);
    const double restoreCpuMs = benchProcessCpuMs() - cpuBefore;
    const double read = bytesRead() - readBefore;
    // A restore that lost members would look fast, so the count must equal the seeded size before
    // any figure is printed.
    if (doc.allEmployee().size() != static_cast<std::size_t>(size))
        benchFailed("directory driver", "the directory came back incomplete");
    std::error_code ec;
    const double fileBytes = static_cast<double>(fs::file_size(LocalCache::instance().getContactDbPath(), ec));
    std::printf("restore_ms %.3f\nrestore_cpu_ms %.3f\nreads_of_file %.2f\nfile_mb %.1f\nderivations %llu\n", restoreMs, restoreCpuMs,
        fileBytes > 0 ? read / fileBytes : 0, fileBytes / 1e6,
        static_cast<unsigned long long>(SqlDatabaseKey::derivations() - derivations));
    if (mode == "early") {
        // A keystroke at once, before the index is ready: the plain search.
        const bool ready = doc.isSearchIndexReady();
        // Readiness was sampled just before the query, and early_was_plain reports 1 when the
        // index was not ready then.
        auto started = BenchClock::now();
        const auto plain = doc.queryAllContacts(kFirstKeystroke);
        std::printf("early_keystroke_ms %.3f\nearly_was_plain %d\n", benchMsSince(started), ready ? 0 : 1);
        doc.waitForSearchIndex();
        // Only the totals are compared, not which members were found.
        if (found(doc.queryAllContacts(kFirstKeystroke)) != found(plain))
            benchFailed("directory driver", "the plain search and the index disagree");
    } else {
        // The user reaches the search field: the index, built behind the
        // restore, is ready by then.
        doc.waitForSearchIndex();
        // Time from the end of the restore until the index was ready: 420 ms since the start with
        // a restore of 250 ms gives 170.
        std::printf("index_ready_ms %.3f\n", benchMsSince(start) - restoreMs);
        const auto started = BenchClock::now();
        const auto result = doc.queryAllContacts(kFirstKeystroke);
        const double ms = benchMsSince(started);
        std::printf("first_keystroke_ms %.3f\nfound %zu\n", ms, found(result));
    }
    // _Exit does not flush stdio buffers, so without this the figures could be lost when stdout is
    // a pipe.
    std::fflush(stdout);
    // The store's threads may still be at work: the figures are out.
    std::_Exit(0);
}

std::map<std::string, double> runDriverProcess(const std::string& mode, int size, const std::string& folder)
{
    return runBenchDriver("directory at launch", { kDriverFlag, mode, std::to_string(size), folder });
}

} // namespace

int runDriver(int argc, char** argv)
{
    // Five arguments: the program, the flag, the mode, the size and the folder.
    if (argc != 5)
        benchFailed("directory driver", "usage: --launch-directory-driver seed|restore|early SIZE FOLDER");
    return drive(argv[2], std::atoi(argv[3]), argv[4]);
}

void measure(int runs)
{
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/quorbel-launch-directory-XXXXXX";
    if (!mkdtemp(pattern))
        benchFailed("directory at launch", "no temporary folder");
    std::printf("\ndirectory at launch (fresh processes, median of %d):\n", runs);
    std::printf("  %8s %11s %11s %11s %9s %12s %11s %12s %12s  %s\n", "users", "restore ms", "restore CPU", "file reads",
        "file MB", "derivations", "index ms", "1st key ms", "early key ms", "load");
    for (int size : { 50000, 200000 }) {
        const std::string folder = std::string(pattern) + "/" + std::to_string(size);
        fs::create_directories(folder);
        runDriverProcess("seed", size, folder);
        // Both modes print the restore figures, so 7 runs gather 14 values of restore_ms but 7
        // each of first_keystroke_ms and early_keystroke_ms.
        std::map<std::string, std::vector<double>> figures;
        for (int run = 0; run < runs; ++run) {
            for (const auto& mode : { "restore", "early" })
                for (const auto& [key, value] : runDriverProcess(mode, size, folder))
                    figures[key].push_back(value);
        }
        // The names must match those the driver prints; an unknown one would create an empty list
        // here.
        auto m = [&](const char* key) { return benchMedian(figures[key]); };
        const std::string load = launchprocess::load();
        std::printf("  %8d %11.1f %11.1f %11.2f %9.1f %12.0f %12.1f %11.2f %12.1f  %s\n", size, m("restore_ms"),
            m("restore_cpu_ms"), m("reads_of_file"), m("file_mb"), m("derivations"), m("index_ready_ms"),
            m("first_keystroke_ms"), m("early_keystroke_ms"), load.c_str());
        std::fflush(stdout);
        const std::string at = " at " + std::to_string(size) + ", fresh process, median of " + std::to_string(runs)
            + " (load " + load + ")";
        // The restore time has a goal at 50,000 members only; at 200,000 it appears just in the
        // table.
        if (size == 50000)
            reportGoal("directory restore from opening its files, keys included" + at + ", CPU of all threads "
                    + std::to_string(static_cast<int>(m("restore_cpu_ms"))) + " ms",
                m("restore_ms"),
                kRestoreGoalMs, "ms");
        // The limit is a ratio: 44 MB read for a 40 MB file gives 1.10.
        reportGoal("directory reads of its file at the restore" + at, m("reads_of_file"), 1.1, "");
        reportGoal("first directory keystroke after the restore" + at, m("first_keystroke_ms"),
            size == 50000 ? kFirstKeystrokeGoalMs50k : kFirstKeystrokeGoalMs200k, "ms");
    }
    std::error_code ec;
    fs::remove_all(pattern, ec);
}

} // namespace launchdirectory
