// scripts/run end to end, with this build's programs (QUORBEL_RUN_BUILD_DIR):
// the demo service and its broker, the app at the first-run splash signing in
// against them and starting signed in the next time, the console on standard
// input, and nothing left running afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <regex>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "LoopbackPort.h"
#include "support/TestHome.h"

extern char** environ;

namespace {

// The processes whose command line mentions the text.
std::vector<std::string> runScriptProcessesNaming(const std::string& text)
{
    std::vector<std::string> found;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return found;
    while (dirent* entry = ::readdir(proc)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9' || std::atoi(entry->d_name) == ::getpid())
            continue;
        std::string cmdline = testsupport::readFileBytes(std::string("/proc/") + entry->d_name + "/cmdline");
        std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
        if (cmdline.find(text) != std::string::npos)
            found.push_back(std::string(entry->d_name) + ": " + cmdline);
    }
    ::closedir(proc);
    return found;
}

// scripts/run with the console commands on its input; false when it did
// not end in time. Its output and standard error are returned.
struct RunScriptResult {
    bool ended = false;
    int status = -1;
    std::string shown;
    std::string told;
};

RunScriptResult runTheScript(const std::string& folder, const std::string& home, const std::string& commands)
{
    const std::string out = folder + "/out.txt";
    const std::string err = folder + "/err.txt";
    // On Beijing time, as the demo company is: elsewhere the app opens with
    // its alert that it shows Beijing time.
    const std::string command = "printf '" + commands + "' | TZ=Asia/Shanghai QUORBEL_LOG_DIR='" + folder + "/logs' QUORBEL_RUN_BUILD_DIR='" QUORBEL_BUILD_DIR "' '" QUORBEL_SOURCE_DIR
        "/scripts/run' --home '" + home + "' >'" + out + "' 2>'" + err + "'";
    std::vector<std::string> args { "/bin/bash", "-c", command };
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    RunScriptResult result;
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return result;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(testsupport::scaled(180));
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            result.told = testsupport::readFileBytes(err);
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    result.ended = true;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.shown = testsupport::readFileBytes(out);
    result.told = testsupport::readFileBytes(err);
    return result;
}

} // namespace

TEST(RunScriptTest, StartsAtTheSplashThenSignedInAndLeavesNothingRunning)
{
    testsupport::TempHome sandbox;
    const std::string home = sandbox.path() + "/app-home";
    // The demo service's log goes into the folder named for logs (made when
    // missing), never into the build folder the programs are read from.
    const std::string requestLog = sandbox.path() + "/logs/demo-service.log";
    const std::string buildFolderLog = QUORBEL_BUILD_DIR "/demo-service.log";
    const std::size_t buildFolderLogBefore = testsupport::readFileBytes(buildFolderLog).size();
    const std::size_t logBefore = testsupport::readFileBytes(requestLog).size();
    const std::string shot = sandbox.path() + "/chat-tab.png";

    // A new sandbox: the splash, then the login screen as a user signs in.
    const auto first = runTheScript(sandbox.path(), home,
        "dump\\ntap FirstRunSplashVC.login\\ntap QZLoginViewController.username\\ntype 13800138000\\n"
        "tap QZLoginViewController.password\\ntype demo1234\\ntap QZLoginViewController.login\\nuntil 青禾科技有限公司\\n"
        "tap 青禾科技有限公司\\nuntil 上方“+”号可以发起内容。\\nwait 3\\ntap 工作台\\nuntil 企信\\ntap 企信\\nuntil 产品研发群\\nshot " + shot + "\\nquit\\n");
    ASSERT_TRUE(first.ended) << "scripts/run did not end: " << first.told;
    ASSERT_EQ(first.status, 0) << first.told << first.shown;

    // It named the service and every demo account before the app started.
    std::smatch where;
    ASSERT_TRUE(std::regex_search(first.told, where, std::regex(R"(demo service at http://127\.0\.0\.1:(\d+)/ \(broker port (\d+))")))
        << first.told;
    for (const char* account : { "王小明  13800138000  demo1234", "李娜  13800138001  lina1234",
             "孙悦（加入申请待审核）  13700137000  demo1234" })
        EXPECT_NE(first.told.find(account), std::string::npos) << account << "\n" << first.told;
    const auto firstDump = first.shown.substr(0, first.shown.find("> tap FirstRunSplashVC.login"));
    EXPECT_NE(firstDump.find("id=FirstRunSplashVC.login"), std::string::npos) << firstDump;
    EXPECT_EQ(firstDump.find("企信"), std::string::npos) << "nobody is signed in yet\n" << firstDump;
    EXPECT_NE(first.shown.find("> quit"), std::string::npos) << first.shown;
    EXPECT_EQ(first.shown.find("error:"), std::string::npos) << first.shown;
    EXPECT_NE(first.shown.find("wrote " + shot), std::string::npos) << first.shown;
    for (const char* title : { "工作台", "企信", "分享", "通讯录" })
        EXPECT_NE(first.shown.find(title), std::string::npos) << title << "\n" << first.shown;

    // Nothing it started is left: not the app, the service nor its broker.
    EXPECT_EQ(runScriptProcessesNaming(home), std::vector<std::string>());
    EXPECT_FALSE(demotest::acceptsLoopbackConnections(std::stoi(where[1])));
    EXPECT_FALSE(demotest::acceptsLoopbackConnections(std::stoi(where[2])));

    const std::string requests = testsupport::readFileBytes(requestLog).substr(logBefore);
    ASSERT_FALSE(requests.empty()) << "no request log in " << requestLog;
    EXPECT_EQ(testsupport::readFileBytes(buildFolderLog).size(), buildFolderLogBefore)
        << "the log was written into the programs' folder";
    EXPECT_NE(requests.find(" POST /profile/login 200"), std::string::npos) << requests;
    // The demo user works in two organisations: the choice switched into one.
    EXPECT_NE(first.shown.find("选择公司"), std::string::npos) << first.shown;
    EXPECT_NE(requests.find(" POST /profile/runas 200 user 1001"), std::string::npos) << requests;
    // The app has pulled the demo user's chats: their list shows.
    EXPECT_NE(requests.find(" POST /messages/sync 200 user 1001"), std::string::npos) << requests;
    // The first login's loading overlay went once the first synchronisations
    // answered, and let the device registration go out once.
    std::size_t registrations = 0;
    for (std::size_t at = 0; (at = requests.find(" POST /config 200", at)) != std::string::npos; ++at)
        ++registrations;
    EXPECT_EQ(registrations, 1u) << requests;

    // The same sandbox again: the stored session starts signed in.
    const std::size_t secondLogBefore = testsupport::readFileBytes(requestLog).size();
    const auto second = runTheScript(sandbox.path(), home, "dump\\nquit\\n");
    ASSERT_TRUE(second.ended) << "scripts/run did not end: " << second.told;
    ASSERT_EQ(second.status, 0) << second.told << second.shown;
    for (const char* title : { "工作台", "企信", "分享", "通讯录" })
        EXPECT_NE(second.shown.find(title), std::string::npos) << title << "\n" << second.shown;
    EXPECT_EQ(second.shown.find("id=FirstRunSplashVC.login"), std::string::npos) << second.shown;
    // The service is where the app (and a post queued for it) expects it.
    std::smatch again;
    ASSERT_TRUE(std::regex_search(second.told, again, std::regex(R"(demo service at (http://127\.0\.0\.1:\d+/))")))
        << second.told;
    EXPECT_EQ(again[1].str(), "http://127.0.0.1:" + where[1].str() + "/");
    const std::string secondRequests = testsupport::readFileBytes(requestLog).substr(secondLogBefore);
    EXPECT_EQ(secondRequests.find(" POST /profile/login"), std::string::npos) << secondRequests;
    EXPECT_EQ(runScriptProcessesNaming(home), std::vector<std::string>());
}
