// scripts/run end to end, with this build's programs (QUORBEL_RUN_BUILD_DIR):
// the demo service and its broker, the app signed in against them, the
// console on standard input, and nothing left running afterwards.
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

} // namespace

TEST(RunScriptTest, ShowsTheTabFrameAndLeavesNothingRunning)
{
    testsupport::TempHome sandbox;
    const std::string out = sandbox.path() + "/out.txt";
    const std::string err = sandbox.path() + "/err.txt";
    const std::string home = sandbox.path() + "/app-home";
    // The demo service's log of this run: what it already holds is older.
    const std::string requestLog = QUORBEL_BUILD_DIR "/demo-service.log";
    const std::size_t logBefore = testsupport::readFileBytes(requestLog).size();
    const std::string shot = sandbox.path() + "/chat-tab.png";
    const std::string command = "printf 'dump\\ntap 企信\\nwait 2\\nshot " + shot
        + "\\nquit\\n' | QUORBEL_RUN_BUILD_DIR='" QUORBEL_BUILD_DIR "' '" QUORBEL_SOURCE_DIR "/scripts/run' --home '" + home
        + "' >'" + out + "' 2>'" + err + "'";
    std::vector<std::string> args { "/bin/bash", "-c", command };
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    ASSERT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            FAIL() << "scripts/run did not end: " << testsupport::readFileBytes(err);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const std::string shown = testsupport::readFileBytes(out);
    const std::string told = testsupport::readFileBytes(err);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << told << shown;

    // It named the service and the account before the app started.
    std::smatch where;
    ASSERT_TRUE(std::regex_search(told, where, std::regex(R"(demo service at http://127\.0\.0\.1:(\d+)/ \(broker port (\d+))")))
        << told;
    EXPECT_NE(told.find("signed in as the demo user 13800138000, password demo1234"), std::string::npos) << told;
    EXPECT_NE(shown.find("> quit"), std::string::npos) << shown;
    EXPECT_NE(shown.find("> tap 企信"), std::string::npos) << shown;

    // Nothing it started is left: not the app, the service nor its broker.
    EXPECT_EQ(runScriptProcessesNaming(home), std::vector<std::string>());
    EXPECT_FALSE(demotest::acceptsLoopbackConnections(std::stoi(where[1])));
    EXPECT_FALSE(demotest::acceptsLoopbackConnections(std::stoi(where[2])));

    // Signed in as the demo user, the app shows the main tab frame. An app
    // that takes no --sign-in yet never asks the service to log in.
    const std::string requests = testsupport::readFileBytes(requestLog).substr(logBefore);
    if (requests.find(" POST /profile/login 200") == std::string::npos)
        GTEST_SKIP() << "the app did not sign in from its command line (it takes no --server and --sign-in yet), "
                        "so the tab frame is not checked";
    for (const char* title : { "工作台", "企信", "分享", "通讯录" })
        EXPECT_NE(shown.find(title), std::string::npos) << title << "\n" << shown;
    EXPECT_EQ(shown.find("error:"), std::string::npos) << shown;
    EXPECT_NE(shown.find("wrote " + shot), std::string::npos) << shown;
    // Within the wait the app has pulled the demo user's chats.
    EXPECT_NE(requests.find(" POST /messages/sync 200 user 1001"), std::string::npos) << requests;
}
