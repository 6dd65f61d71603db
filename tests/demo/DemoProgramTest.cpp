// The quorbel-demo-service program: its ready line, and that its broker goes
// with it however it ends.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "LoopbackPort.h"
#include "support/TestHome.h"

// Passed on to the spawned program, which so runs in the test's own environment.
extern char** environ;

namespace {

constexpr const char* kDemoProgram = QUORBEL_BUILD_DIR "/tools/demo-service/quorbel-demo-service";

// The program with pipes on its standard input and output.
struct DemoProgram {
    // Starts the program with the extra arguments. If a pipe or the start fails, pid stays or
    // becomes -1, which the tests check before going on.
    explicit DemoProgram(std::vector<std::string> extra)
    {
        int in[2], out[2];
        // Close-on-exec keeps the test's ends out of the child. If the child held the writing end
        // of its own input, closing ours would never end that input. The copies made by dup2 below
        // do not carry the flag, so 0 and 1 stay open.
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            return;
        std::vector<std::string> args { kDemoProgram };
        args.insert(args.end(), extra.begin(), extra.end());
        // The pointers lead into the strings of args, so they are taken only once args is
        // complete; adding to it later could move the strings. The list has to end in a null
        // pointer.
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        // posix_spawn returns an error number, not -1, so anything but 0 is a failure.
        if (::posix_spawn(&pid, kDemoProgram, &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        // After this the child's ends are closed here too. With our copy of the output's writing
        // end open, a read would not see the end when the program dies.
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        input = in[1];
        output = out[0];
    }
    // Ends a program that a test left running, for example after a failed assertion. The check of
    // pid matters: kill with -1 would signal every process it may reach.
    ~DemoProgram()
    {
        if (input >= 0)
            ::close(input);
        if (output >= 0)
            ::close(output);
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }

    // The ready line, or "" when none came within the time.
    std::string readyLine(double seconds = 60)
    {
        seconds = testsupport::scaled(seconds);
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            // Waits in slices of 100 ms, so the deadline is checked even while the program prints
            // nothing.
            pollfd watch { output, POLLIN, 0 };
            if (::poll(&watch, 1, 100) <= 0)
                continue;
            char c = 0;
            // One byte at a time, so nothing after the line's end is taken from the pipe. A result
            // of 0 means that the program closed its output, and no line will come.
            if (::read(output, &c, 1) != 1)
                return {};
            if (c == '\n')
                return line;
            line += c;
        }
        return {};
    }

    // Waits for the program's end; its exit status, or -1 after the time.
    int wait(double seconds = 20)
    {
        seconds = testsupport::scaled(seconds);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        int status = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            // WNOHANG returns at once while the program runs. Once it is reaped its number may be
            // given to another process, so pid is cleared and the destructor leaves it alone. The
            // value returned is the raw wait status: after SIGKILL it is 9 on Linux, still
            // different from -1.
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

    // For all three, -1 means there is none, and the destructor skips it.
    pid_t pid = -1;
    int input = -1;
    int output = -1;
};

} // namespace

TEST(DemoProgramTest, ItsBrokerEndsWithItHoweverItEnds)
{
    struct Case {
        const char* name;
        std::function<void(DemoProgram&)> end;
    };
    // The first case also resets the descriptor it closed, or the destructor would close that
    // number a second time.
    const std::vector<Case> cases = {
        { "its input ends", [](DemoProgram& p) { ::close(p.input); p.input = -1; } },
        { "SIGTERM", [](DemoProgram& p) { ::kill(p.pid, SIGTERM); } },
        { "SIGINT", [](DemoProgram& p) { ::kill(p.pid, SIGINT); } },
        { "SIGKILL", [](DemoProgram& p) { ::kill(p.pid, SIGKILL); } },
    };
    for (const auto& c : cases) {
        DemoProgram program({});
        ASSERT_GT(program.pid, 0) << c.name;
        const std::string ready = program.readyLine();
        const auto space = ready.find(' ');
        ASSERT_NE(space, std::string::npos) << c.name << ": " << ready;
        EXPECT_EQ(ready.rfind("http://127.0.0.1:", 0), 0u) << ready;
        EXPECT_EQ(ready[space - 1], '/') << ready;
        const int brokerPort = std::stoi(ready.substr(space + 1));
        const int restPort = std::stoi(ready.substr(17, space - 18));
        // Both must answer now, or the checks that they have stopped would prove nothing.
        ASSERT_TRUE(demotest::acceptsLoopbackConnections(brokerPort) && demotest::acceptsLoopbackConnections(restPort)) << c.name;

        c.end(program);
        EXPECT_NE(program.wait(), -1) << c.name;
        // The broker is told by the kernel when the service was killed
        // outright; it needs a moment to go.
        EXPECT_TRUE(testsupport::runUntil([&] { return !demotest::acceptsLoopbackConnections(brokerPort); }, 10)) << c.name;
        // Checked once, without waiting: this port is the program's own and closes with the
        // process, which wait() has already seen end.
        EXPECT_FALSE(demotest::acceptsLoopbackConnections(restPort)) << c.name;
    }
}

TEST(DemoProgramTest, ABadWorldFileStopsItWithTheReason)
{
    testsupport::TempHome scratch;
    const std::string world = scratch.path() + "/world.json";
    {
        std::FILE* f = std::fopen(world.c_str(), "w");
        ASSERT_TRUE(f);
        // An organisation with an id but no name, so that the first section is already refused.
        std::fputs(R"({"organization": {"id": "1"}})", f);
        std::fclose(f);
    }
    const std::string command = std::string(kDemoProgram) + " --world '" + world + "' </dev/null >'" + scratch.path()
        + "/out' 2>'" + scratch.path() + "/err'";
    const int status = std::system(command.c_str());
    // The status is the shell's, which passes on the exit code of the program it ran last.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    // The whole error output is compared: the program, the file, the section and the reason.
    // Nothing may reach the standard output, where a caller would look for the ready line.
    EXPECT_EQ(testsupport::readFileBytes(scratch.path() + "/err"),
        "quorbel-demo-service: " + world + ": organization: \"fullname\" must be a non-empty text\n");
    EXPECT_EQ(testsupport::readFileBytes(scratch.path() + "/out"), "");
}

namespace {

// scripts/common.sh's start_demo on a sandbox, as scripts/run calls it: the
// service's address, and what the script said.
struct StartedDemo {
    std::string url;
    std::string told;
};

// Writes a short script that starts the demo, prints its address and stops it again, then runs it
// with bash. When the script fails the url stays empty, while what it told is read in either case
// for the test's messages.
StartedDemo startDemoOn(const std::string& scratch, const std::string& sandbox)
{
    const std::string script = scratch + "/start-demo.sh";
    {
        std::FILE* f = std::fopen(script.c_str(), "w");
        if (!f)
            return {};
        // With set -eu a failing step ends the script, so an address is printed only after a
        // successful start.
        std::fprintf(f, "set -eu\nsource '%s/scripts/common.sh'\nstart_demo '%s/requests.log' --sandbox '%s'\n"
                        "echo \"$demo_url\"\nstop_demo\n",
            QUORBEL_SOURCE_DIR, scratch.c_str(), sandbox.c_str());
        std::fclose(f);
    }
    const std::string command = "QUORBEL_RUN_BUILD_DIR='" QUORBEL_BUILD_DIR "' /bin/bash '" + script + "' >'" + scratch
        + "/out' 2>'" + scratch + "/err' </dev/null";
    StartedDemo started;
    if (std::system(command.c_str()) == 0)
        started.url = testsupport::readFileBytes(scratch + "/out");
    started.told = testsupport::readFileBytes(scratch + "/err");
    return started;
}

int portOf(const std::string& url)
{
    const auto colon = url.rfind(':');
    return colon == std::string::npos ? 0 : std::atoi(url.c_str() + colon + 1);
}

} // namespace

TEST(DemoProgramTest, ASandboxsServiceKeepsItsAddressFromOneRunToTheNext)
{
    testsupport::TempHome scratch;
    const std::string sandbox = scratch.path() + "/app-home";
    const std::string kept = sandbox + "/demo-service.port";

    const auto first = startDemoOn(scratch.path(), sandbox);
    ASSERT_NE(portOf(first.url), 0) << first.told;
    EXPECT_EQ(testsupport::readFileBytes(kept), std::to_string(portOf(first.url)) + "\n");
    // The word struct is needed, since a function is named stat too.
    struct stat info {};
    ASSERT_EQ(::stat(kept.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The app's stored address, and the posts queued for it, are good again.
    EXPECT_EQ(startDemoOn(scratch.path(), sandbox).url, first.url);

    // Taken meanwhile: another port, said on the terminal and kept.
    const int taker = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(portOf(first.url)));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(taker, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(taker, 1), 0);
    const auto moved = startDemoOn(scratch.path(), sandbox);
    ::close(taker);
    // Comes before the comparison, since a failed start gives port 0, which differs from the first
    // port too.
    ASSERT_NE(portOf(moved.url), 0) << moved.told;
    EXPECT_NE(portOf(moved.url), portOf(first.url));
    EXPECT_NE(moved.told.find("port " + std::to_string(portOf(first.url)) + " was taken"), std::string::npos) << moved.told;
    EXPECT_EQ(testsupport::readFileBytes(kept), std::to_string(portOf(moved.url)) + "\n");

    // A file that holds no port is not read as one.
    for (const char* nonsense : { "abc\n", "70000\n", "0\n", "80; rm -rf /\n" }) {
        // Each text is wrong in its own way: no digits, above the highest port 65535, zero, or a
        // number with more behind it. The start has to succeed all the same and write the port it
        // used over the text.
        std::FILE* f = std::fopen(kept.c_str(), "w");
        ASSERT_TRUE(f);
        std::fputs(nonsense, f);
        std::fclose(f);
        const auto started = startDemoOn(scratch.path(), sandbox);
        ASSERT_NE(portOf(started.url), 0) << nonsense << started.told;
        EXPECT_EQ(testsupport::readFileBytes(kept), std::to_string(portOf(started.url)) + "\n") << nonsense;
    }
}
