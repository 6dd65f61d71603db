/*
 * Tests the settings store, which keeps keyed JSON values in a file that several instances,
 * threads and processes may use at once. Most tests write through one instance and read through a
 * fresh one on the same path, so the comparison covers what reached the file. Child processes made
 * with fork stand for other programs, or isolate settings that apply to a whole process. The last
 * two tests turn on coalesced writing, where changes are visible in memory at once but reach the
 * file at the end of a main loop turn, on an explicit flush or at exit.
 */
#include "platform/foundation/UserDefaults.h"

#include <nlohmann/json.hpp>
#include "support/TestHome.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaultsWrites.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using platform::UserDefaults;

namespace {

constexpr const char* kShareGroup = "group.com.quorbel.share";

// Runs `body` in a child process and waits for it; true when it exited 0.
bool inChildProcess(const std::function<bool()>& body)
{
    // The child leaves through _exit, which skips the exit handlers and buffered output it
    // inherited from the test program. A child that is killed by a signal counts as failed, like
    // one that exits with another code.
    pid_t pid = fork();
    if (pid == 0)
        _exit(body() ? 0 : 1);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

class UserDefaultsTest : public testsupport::QuorbelTest { };

TEST_F(UserDefaultsTest, ValuesSurviveReopeningTheStore)
{
    // One value of each kind a store accepts: text, whole and fractional numbers, booleans, and
    // nested arrays and objects, some with text outside ASCII.
    Json values = {
        { "DefaultUser", R"({"id":"7","fullname":"张三"})" },
        { "OA_ENV", "0" },
        { "count", 42 },
        { "ratio", 0.25 },
        { "showTaskFeatureCard", false },
        { "ContactArray", Json::array({ { { "cid", "1" }, { "fullname", "全公司" } }, "x", 3 }) },
        { "nested", { { "a", { { "b", Json::array({ true, -1 }) } } } } },
    };
    auto& standard = UserDefaults::standard();
    for (auto& [key, value] : values.items())
        ASSERT_TRUE(standard.setObject(value, key)) << key;
    // The removal must reach the file as well, so the key is also taken out of the expected
    // values.
    ASSERT_TRUE(standard.removeObjectForKey("count"));
    values.erase("count");

    EXPECT_EQ(fs::path(standard.path()).parent_path(), fs::path(home.path()) / "Library/Preferences");
    UserDefaults reopened(standard.path());
    EXPECT_EQ(reopened.dictionaryRepresentation(), values);
    EXPECT_TRUE(reopened.objectForKey("count").is_null());
}

TEST_F(UserDefaultsTest, AppGroupSuiteWrittenByAnotherProcessIsReadHere)
{
    auto& suite = UserDefaults::suite(kShareGroup);
    EXPECT_FALSE(suite.stringForKey("Authorization"));  // loaded before the other process writes

    ASSERT_TRUE(inChildProcess([] {
        // After the fork the child has its own copy of memory, so its change can reach the parent
        // only through the file.
        auto& childSuite = UserDefaults::suite(kShareGroup);
        return childSuite.setString("Bearer abc", "Authorization") && childSuite.synchronize();
    }));
    EXPECT_EQ(suite.stringForKey("Authorization"), "Bearer abc");
    // Three steps up from the file lead past Preferences and Library to the group's own folder.
    EXPECT_EQ(fs::path(suite.path()).parent_path().parent_path().parent_path(),
        fs::path(home.path()) / "AppGroups" / kShareGroup);
    EXPECT_FALSE(UserDefaults::standard().stringForKey("Authorization"));
}

// A read trusts what it read last until the store's change counter moves:
// every write, from another instance here or from another process, must move
// it, also for a store whose folder did not exist when it was first read.
TEST_F(UserDefaultsTest, EveryWriteOfAnotherWriterIsReadAtOnce)
{
    const std::string path = home.path() + "/AppGroups/group.test/Library/Preferences/shared.json";
    UserDefaults reader(path);
    EXPECT_FALSE(reader.stringForKey("round"));
    UserDefaults sameProcess(path);
    for (int round = 0; round < 40; ++round) {
        const std::string value = std::to_string(round);
        // Rounds 1, 4, 7 and so on up to 37 write from a child, the other 27 from the second
        // instance here, so the reader meets both kinds of writer in turn.
        if (round % 3 == 1)
            ASSERT_TRUE(inChildProcess([&] { return UserDefaults(path).setString(value, "round"); }));
        else
            ASSERT_TRUE(sameProcess.setString(value, "round"));
        ASSERT_EQ(reader.stringForKey("round"), value) << "round " << round;
    }
    EXPECT_EQ(sameProcess.stringForKey("round"), "39");
}

TEST_F(UserDefaultsTest, ConcurrentWritersInSeveralProcessesLoseNoKey)
{
    constexpr int kProcesses = 3, kThreads = 4, kKeysPerThread = 5;
    // Run in each child: four threads set five keys each through one suite. The process, thread
    // and key numbers make every name unique, such as "p2t3k4", so no writer may overwrite
    // another's key and a lost update shows as a missing one.
    auto writeAll = [](int process) {
        auto& suite = UserDefaults::suite(kShareGroup);
        std::vector<std::thread> threads;
        std::atomic<bool> ok { true };
        for (int t = 0; t < kThreads; ++t) {
            // The thread number is captured by value, because the loop changes it while the
            // threads are running.
            threads.emplace_back([&, t] {
                for (int k = 0; k < kKeysPerThread; ++k) {
                    std::string key = "p" + std::to_string(process) + "t" + std::to_string(t) + "k" + std::to_string(k);
                    if (!suite.setInteger(k, key))
                        ok = false;
                }
            });
        }
        for (auto& th : threads)
            th.join();
        return ok.load();
    };
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        pid_t pid = fork();
        if (pid == 0)
            _exit(writeAll(p) ? 0 : 1);
        // The children are collected first and waited for in a second loop, so that their writes
        // can overlap.
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    UserDefaults reread(UserDefaults::suite(kShareGroup).path());
    Json all = reread.dictionaryRepresentation();
    // 3 processes with 4 threads and 5 keys each must leave 60 keys. A writer that saved the store
    // without first taking in the others' changes would lower the count.
    EXPECT_EQ(all.size(), static_cast<std::size_t>(kProcesses * kThreads * kKeysPerThread));
    EXPECT_EQ(all.value("p2t3k4", -1), 4);
}

TEST_F(UserDefaultsTest, DamagedFileGivesAnEmptyStoreAndIsKeptAside)
{
    // Unusable in different ways: no content, an object cut short, valid JSON that is not an
    // object, and bytes that are not text. The last has an embedded zero byte, so its length of 4
    // is given explicitly; otherwise the string would end there.
    const std::string cases[] = { "", "{\"OA_ENV\": \"0\"", "[1, 2]", "null", std::string("\xff\xfe\0{", 4) };
    for (const auto& contents : cases) {
        std::string file = home.path() + "/damaged.json";
        // Clears the copy the previous round kept, so that the check below can only be met by this
        // round's damage.
        fs::remove(file + ".corrupt");
        ASSERT_TRUE(platform::AtomicFile::write(file, contents));
        UserDefaults store(file);
        EXPECT_TRUE(store.dictionaryRepresentation().empty()) << contents;
        EXPECT_TRUE(store.objectForKey("OA_ENV").is_null()) << contents;
        EXPECT_EQ(platform::AtomicFile::read(file + ".corrupt"), contents);

        // The store must remain writable after the damage, and the new value must be readable from
        // the file.
        ASSERT_TRUE(store.setString("1", "OA_ENV"));
        EXPECT_EQ(UserDefaults(file).stringForKey("OA_ENV"), "1") << contents;
    }
}

TEST_F(UserDefaultsTest, TypedGettersConvertBetweenKinds)
{
    struct Case {
        Json stored;
        // Empty where the stored value has no text form, as for arrays and objects.
        std::optional<std::string> text;
        bool flag;
        std::int64_t integer;
        double number;
    };
    // Text is read by its leading number, so "12abc" gives 12, and "YES" gives 0 although its flag
    // is true. Fractions are cut toward zero: -3.75 becomes -3. A whole number too large for 64
    // bits stops at INT64_MAX, while the double keeps 1e20. Numbers and booleans also turn into
    // text, with 3.0 as "3" and true as "1".
    const Case cases[] = {
        { "1", "1", true, 1, 1 },
        { "0", "0", false, 0, 0 },
        { "YES", "YES", true, 0, 0 },
        { " true", " true", true, 0, 0 },
        { "no", "no", false, 0, 0 },
        { "007", "007", true, 7, 7 },
        { "12abc", "12abc", true, 12, 12 },
        { " -3.75", " -3.75", true, -3, -3.75 },
        { "99999999999999999999", "99999999999999999999", true, INT64_MAX, 1e20 },
        { "张三", "张三", false, 0, 0 },
        { 42, "42", true, 42, 42 },
        { -1.5, "-1.5", true, -1, -1.5 },
        { 3.0, "3", true, 3, 3 },
        { true, "1", true, 1, 1 },
        { false, "0", false, 0, 0 },
        { Json::array({ 1 }), std::nullopt, false, 0, 0 },
        { Json::object(), std::nullopt, false, 0, 0 },
    };
    auto& store = UserDefaults::standard();
    for (const auto& c : cases) {
        ASSERT_TRUE(store.setObject(c.stored, "k")) << c.stored;
        EXPECT_EQ(store.stringForKey("k"), c.text) << c.stored;
        EXPECT_EQ(store.boolForKey("k"), c.flag) << c.stored;
        EXPECT_EQ(store.integerForKey("k"), c.integer) << c.stored;
        EXPECT_DOUBLE_EQ(store.doubleForKey("k"), c.number) << c.stored;
    }
    // A missing key gives each getter's empty result, not an error.
    EXPECT_FALSE(store.stringForKey("absent"));
    EXPECT_FALSE(store.boolForKey("absent"));
    EXPECT_EQ(store.integerForKey("absent"), 0);
    EXPECT_TRUE(store.objectForKey("absent").is_null());
}

TEST_F(UserDefaultsTest, RefusesValuesThatAreNoPropertyListsAndKeepsTheOldOne)
{
    auto& store = UserDefaults::standard();
    ASSERT_TRUE(store.setString("kept", "k"));
    // A null inside an array or object, a number that is not a number, and binary data are
    // refused. Each refusal must leave the earlier value readable.
    const Json refused[] = {
        Json::array({ 1, nullptr }),
        { { "a", nullptr } },
        std::nan(""),
        Json::binary({ 1, 2 }),
    };
    for (const auto& value : refused) {
        EXPECT_FALSE(store.setObject(value, "k")) << value.type_name();
        EXPECT_EQ(store.stringForKey("k"), "kept");
    }
    // Broken UTF-8 is repaired, not refused; null removes.
    ASSERT_TRUE(store.setString("a\xff", "k"));
    // The stray byte FF becomes EF BF BD, the UTF-8 form of the replacement character U+FFFD.
    EXPECT_EQ(UserDefaults(store.path()).stringForKey("k"), "a\xEF\xBF\xBD");
    ASSERT_TRUE(store.setObject(nullptr, "k"));
    EXPECT_TRUE(UserDefaults(store.path()).objectForKey("k").is_null());
}

namespace {

// A failed check in a child process: said on standard error, since the
// child's own test results never reach this process.
bool check(bool holds, const char* what)
{
    if (!holds)
        std::fprintf(stderr, "child: %s\n", what);
    return holds;
}

} // namespace

// The app's own process writes a burst of changes once, at the end of the
// main loop's turn. Coalescing is for the whole process, so each case runs in
// a child of its own.
TEST_F(UserDefaultsTest, ChangesOfOneTurnAreWrittenOnceAtItsEnd)
{
    const std::string folder = home.path() + "/coalesced";
    const std::string path = folder + "/burst.json";
    ASSERT_TRUE(inChildProcess([&] {
        // Switched on inside the child, since it changes how the whole process writes and would
        // otherwise affect the tests that follow.
        platform::coalesceUserDefaultsWrites();
        UserDefaults store(path);
        // inotify can watch only a folder that exists, so it is made before the store's first
        // write.
        fs::create_directories(folder);
        // Counts files moved into the folder, which is how a finished file takes its place under
        // its final name. Non-blocking, so that the read loop below ends when no events are left.
        const int watch = inotify_init1(IN_NONBLOCK);
        if (!check(watch >= 0 && inotify_add_watch(watch, folder.c_str(), IN_MOVED_TO) >= 0, "no inotify"))
            return false;
        for (int i = 0; i < 50; ++i)
            store.setInteger(i, "key" + std::to_string(i));
        store.removeObjectForKey("key0");
        bool ok = check(store.integerForKey("key49") == 49, "a read here sees the change at once")
            && check(!fs::exists(path), "nothing written before the turn ends");
        auto& loop = platform::RunLoop::main();
        // The burst is still pending here; turning the main loop is what lets it be written.
        ok = ok && check(loop.runUntil([&] { return fs::exists(path); }, 30), "written when the turn ends");
        // Replacements of the file so far: one.
        int replaced = 0;
        // Aligned because the bytes are read as inotify_event records. One read may return
        // several, each followed by a name of len bytes, so the step to the next is the header
        // plus len. Names other than burst.json are not counted.
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;)
            for (char* p = buffer; p < buffer + n; p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len)
                replaced += std::string(reinterpret_cast<inotify_event*>(p)->name) == "burst.json";
        close(watch);
        // key0 was set and then removed within the burst, leaving key1 to key49.
        Json expected = Json::object();
        for (int i = 1; i < 50; ++i)
            expected["key" + std::to_string(i)] = i;
        return ok && check(replaced == 1, "one write for the burst")
            && check(UserDefaults(path).dictionaryRepresentation() == expected, "every change on disk");
    }));
}

TEST_F(UserDefaultsTest, ChangesStillWaitingReachTheFileWhenTheProcessEnds)
{
    struct Case {
        const char* name;
        // Ends the process and does not return. exit() still runs exit handlers, while _exit()
        // skips them, so the cases that use it must first write what is pending themselves.
        std::function<void()> end;
    } cases[] = {
        { "a normal exit", [] { std::exit(0); } },
        { "written when the app leaves, then killed", [] {
             platform::writePendingUserDefaults();
             _exit(0);
         } },
        { "synchronised, then killed", [] {
             // Both stores have changes waiting, so each is synchronised.
             UserDefaults::suite(kShareGroup).synchronize();
             UserDefaults::standard().synchronize();
             _exit(0);
         } },
    };
    for (const auto& c : cases) {
        // The status of a child that ends through exit() is the leak
        // checker's in a sanitised build (what earlier tests left): the files
        // tell what counts.
        inChildProcess([&] {
            platform::coalesceUserDefaultsWrites();
            UserDefaults::standard().setString(c.name, "lastEnd");
            UserDefaults::suite(kShareGroup).setString(c.name, "lastEnd");
            c.end();
            // Not reached, as each end function leaves the process; it is there for the return
            // type.
            return false;
        });
        // New instances read what the child left on disk. The value is the case's own name, so
        // what an earlier case wrote cannot pass for this one.
        EXPECT_EQ(UserDefaults(UserDefaults::standard().path()).stringForKey("lastEnd"), c.name);
        EXPECT_EQ(UserDefaults(UserDefaults::suite(kShareGroup).path()).stringForKey("lastEnd"), c.name);
    }
}
