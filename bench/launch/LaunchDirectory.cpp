#include "LaunchDirectory.h"

#include "BenchGoal.h"
#include "LaunchProcess.h"

#include "SDK/NetClient/QZUser.h"
#include "contacts/QZContactDoc.h"
#include "platform/foundation/HeapTuning.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "store/LocalCache.h"
#include "store/SqlDatabaseKey.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace launchdirectory {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kOrg = "2002";
constexpr const char* kMe = "u0";
constexpr double kRestoreGoalMs = 300;
constexpr double kFirstKeystrokeGoalMs50k = 16;
constexpr double kFirstKeystrokeGoalMs200k = 50;
// A name's first syllable, as a user starts typing one.
constexpr const char* kFirstKeystroke = "zh";

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Bytes this process has read through read(2) and pread(2) so far.
double bytesRead()
{
    std::ifstream in("/proc/self/io");
    std::string key;
    double value = 0;
    while (in >> key >> value)
        if (key == "rchar:")
            return value;
    return 0;
}

std::string nameOf(std::mt19937& random)
{
    static const char* const kSurnames[] = { "张", "王", "李", "赵", "刘", "陈", "杨", "黄", "周", "吴", "徐", "孙",
        "马", "朱", "胡", "郭", "何", "高", "林", "罗", "欧阳", "司马" };
    static const char* const kGiven[] = { "伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳",
        "杰", "娟", "涛", "明", "超", "秀", "霞", "平", "刚", "桂", "英", "华", "建", "国", "文", "辉", "力", "新" };
    std::string name = kSurnames[random() % std::size(kSurnames)];
    for (int n = 1 + static_cast<int>(random() % 2); n > 0; --n)
        name += kGiven[random() % std::size(kGiven)];
    return name;
}

// An organisation's first "addressbook/sync" reply: users in one to three
// departments, a department for every 25 users, a chat group for every 100.
std::string replyText(int users)
{
    static const char* const kTitles[] = { "工程师", "产品经理", "销售代表", "会计", "设计师", "部门经理" };
    const int departments = std::max(4, users / 25);
    const int groups = std::max(2, users / 100);
    std::mt19937 random(7);
    Json items = Json::array();
    std::vector<Json> members(static_cast<std::size_t>(departments), Json::array());
    for (int i = 0; i < users; ++i) {
        const std::string id = "u" + std::to_string(i);
        items.push_back({ { "id", id }, { "type", "1" }, { "status", i % 97 == 0 ? "0" : "1" },
            { "fullname", nameOf(random) }, { "mobile", "138" + std::to_string(10000000 + random() % 90000000) },
            { "email", id + "@example.com" }, { "jobTitle", kTitles[random() % std::size(kTitles)] },
            { "avatar", "https://img.example.com/avatar/" + id + ".png" }, { "roles", Json::array({ "4" }) } });
        for (int n = 1 + static_cast<int>(random() % 3); n > 0; --n)
            members[random() % members.size()].push_back(id);
    }
    for (int d = 0; d < departments; ++d)
        items.push_back({ { "id", "d" + std::to_string(d) }, { "type", "3" }, { "status", "1" },
            { "fullname", "部门" + std::to_string(d) },
            { "parentId", d < 4 ? std::string(kOrg) : "d" + std::to_string(d / 5) },
            { "userIds", members[static_cast<std::size_t>(d)] } });
    for (int g = 0; g < groups; ++g) {
        Json ids = Json::array({ kMe });
        for (int n = 0; n < 19; ++n)
            ids.push_back("u" + std::to_string((g * 37 + n * 101) % users));
        items.push_back({ { "id", "g" + std::to_string(g) }, { "type", "4" }, { "status", "1" },
            { "fullname", "讨论组" + std::to_string(g) }, { "userIds", ids } });
    }
    return Json { { "status", "0" }, { "data", { { "items", items }, { "updatedAt", "v1" } } } }.dump();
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

std::size_t found(const std::array<SharedContactList, 3>& lists)
{
    return lists[0].size() + lists[1].size() + lists[2].size();
}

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
        if (!doc.mergeSyncReply(replyText(size)).written)
            benchFailed("directory driver", "the contact table missed rows");
        doc.waitForMerges();
        doc.closeContactDoc();
        LocalCache::instance().closeDB();
        std::printf("seeded %d\n", size);
        return 0;
    }
    const double readBefore = bytesRead();
    const auto derivations = SqlDatabaseKey::derivations();
    const auto start = Clock::now();
    openStore(folder);
    doc.openContactDoc();
    doc.waitForMerges();
    const double restoreMs = msSince(start);
    const double read = bytesRead() - readBefore;
    if (doc.allEmployee().size() != static_cast<std::size_t>(size))
        benchFailed("directory driver", "the directory came back incomplete");
    std::error_code ec;
    const double fileBytes = static_cast<double>(fs::file_size(LocalCache::instance().getContactDbPath(), ec));
    std::printf("restore_ms %.3f\nreads_of_file %.2f\nfile_mb %.1f\nderivations %llu\n", restoreMs,
        fileBytes > 0 ? read / fileBytes : 0, fileBytes / 1e6,
        static_cast<unsigned long long>(SqlDatabaseKey::derivations() - derivations));
    if (mode == "early") {
        // A keystroke at once, before the index is ready: the plain search.
        const bool ready = doc.isSearchIndexReady();
        auto started = Clock::now();
        const auto plain = doc.queryAllContacts(kFirstKeystroke);
        std::printf("early_keystroke_ms %.3f\nearly_was_plain %d\n", msSince(started), ready ? 0 : 1);
        doc.waitForSearchIndex();
        if (found(doc.queryAllContacts(kFirstKeystroke)) != found(plain))
            benchFailed("directory driver", "the plain search and the index disagree");
    } else {
        // The user reaches the search field: the index, built behind the
        // restore, is ready by then.
        doc.waitForSearchIndex();
        std::printf("index_ready_ms %.3f\n", msSince(start) - restoreMs);
        const auto started = Clock::now();
        const auto result = doc.queryAllContacts(kFirstKeystroke);
        const double ms = msSince(started);
        std::printf("first_keystroke_ms %.3f\nfound %zu\n", ms, found(result));
    }
    std::fflush(stdout);
    // The store's threads may still be at work: the figures are out.
    std::_Exit(0);
}

std::map<std::string, double> runDriverProcess(const std::string& mode, int size, const std::string& folder)
{
    const std::string command = "'" + launchprocess::programFolder() + "/bench_launch' " + kDriverFlag + " " + mode
        + " " + std::to_string(size) + " '" + folder + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        benchFailed("directory at launch", "cannot start the driver");
    std::map<std::string, double> figures;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        char key[128];
        double value = 0;
        if (std::sscanf(line, "%127s %lf", key, &value) == 2)
            figures[key] = value;
    }
    if (pclose(pipe) != 0)
        benchFailed("directory at launch", "the " + mode + " driver failed at " + std::to_string(size));
    return figures;
}

} // namespace

int runDriver(int argc, char** argv)
{
    if (argc != 5)
        benchFailed("directory driver", "usage: --launch-directory-driver seed|restore|early SIZE FOLDER");
    return drive(argv[2], std::atoi(argv[3]), argv[4]);
}

void measure(int runs)
{
    char pattern[] = "/tmp/quorbel-launch-directory-XXXXXX";
    if (!mkdtemp(pattern))
        benchFailed("directory at launch", "no temporary folder");
    std::printf("\ndirectory at launch (fresh processes, median of %d):\n", runs);
    std::printf("  %8s %11s %11s %9s %12s %11s %12s  %s\n", "users", "restore ms", "file reads", "file MB",
        "index ms", "1st key ms", "early key ms", "load");
    for (int size : { 50000, 200000 }) {
        const std::string folder = std::string(pattern) + "/" + std::to_string(size);
        fs::create_directories(folder);
        runDriverProcess("seed", size, folder);
        std::map<std::string, std::vector<double>> figures;
        for (int run = 0; run < runs; ++run) {
            for (const auto& mode : { "restore", "early" })
                for (const auto& [key, value] : runDriverProcess(mode, size, folder))
                    figures[key].push_back(value);
        }
        auto m = [&](const char* key) { return launchprocess::median(figures[key]); };
        const std::string load = launchprocess::load();
        std::printf("  %8d %11.1f %11.2f %9.1f %12.1f %11.2f %12.1f  %s\n", size, m("restore_ms"), m("reads_of_file"),
            m("file_mb"), m("index_ready_ms"), m("first_keystroke_ms"), m("early_keystroke_ms"), load.c_str());
        std::fflush(stdout);
        const std::string at = " at " + std::to_string(size) + ", fresh process, median of " + std::to_string(runs)
            + " (load " + load + ")";
        if (size == 50000)
            reportGoal("directory restore from opening its files, keys included" + at, m("restore_ms"),
                kRestoreGoalMs, "ms");
        reportGoal("directory reads of its file at the restore" + at, m("reads_of_file"), 1.1, "");
        reportGoal("first directory keystroke after the restore" + at, m("first_keystroke_ms"),
            size == 50000 ? kFirstKeystrokeGoalMs50k : kFirstKeystrokeGoalMs200k, "ms");
    }
    std::error_code ec;
    fs::remove_all(pattern, ec);
}

} // namespace launchdirectory
