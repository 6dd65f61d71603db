#include "LaunchProcess.h"

#include "BenchDriver.h"
#include "BenchGoal.h"
#include "BenchRuns.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace launchprocess {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kLaunchGoalMs = 300;
// The demo world's first account (scripts/common.sh names it too).
constexpr const char* kLogin = "13800138000";
constexpr const char* kPassword = "demo1234";
constexpr int kAnswerTimeoutMs = 60000;

struct Child {
    pid_t pid = -1;
    int input = -1;   // its standard input, held here
    int output = -1;  // its standard output, when asked for
    int report = -1;  // its descriptor 3, when asked for
};

// Starts a program; standard output and error go to `log` unless
// `readOutput`; descriptor 3 is a pipe read here when `withReport`.
Child start(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv, const std::string& log,
    bool readOutput = false, bool withReport = false)
{
    int in[2], out[2] = { -1, -1 }, report[2] = { -1, -1 };
    if (pipe(in) != 0 || (readOutput && pipe(out) != 0) || (withReport && pipe(report) != 0))
        benchFailed("launch", "no pipe");
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e)
        envText.emplace_back(*e);
    for (const auto& extra : extraEnv) {
        const auto name = extra.substr(0, extra.find('=') + 1);
        envText.erase(std::remove_if(envText.begin(), envText.end(),
                          [&](const std::string& e) { return e.rfind(name, 0) == 0; }),
            envText.end());
        envText.push_back(extra);
    }
    std::vector<char*> argv, envp;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : envText)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const int logFd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (logFd < 0)
        benchFailed("launch", "cannot write " + log);
    const pid_t pid = fork();
    if (pid < 0)
        benchFailed("launch", "cannot fork");
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(readOutput ? out[1] : logFd, 1);
        dup2(logFd, 2);
        if (withReport)
            dup2(report[1], 3);
        for (int fd : { in[0], in[1], out[0], out[1], report[0], report[1] })
            if (fd > 3 || (fd == 3 && !withReport))
                ::close(fd);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    ::close(logFd);
    ::close(in[0]);
    Child child;
    child.pid = pid;
    child.input = in[1];
    fcntl(child.input, F_SETFD, FD_CLOEXEC);
    if (readOutput) {
        ::close(out[1]);
        child.output = out[0];
        fcntl(child.output, F_SETFD, FD_CLOEXEC);
    }
    if (withReport) {
        ::close(report[1]);
        child.report = report[0];
        fcntl(child.report, F_SETFD, FD_CLOEXEC);
    }
    return child;
}

// A line from the descriptor within the time; nothing when none came.
std::optional<std::string> readLine(int fd, int timeoutMs)
{
    std::string line;
    const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0)
            return std::nullopt;
        pollfd p { fd, POLLIN, 0 };
        if (poll(&p, 1, static_cast<int>(left)) <= 0)
            continue;
        char c = 0;
        if (::read(fd, &c, 1) != 1)
            return std::nullopt;
        if (c == '\n')
            return line;
        line.push_back(c);
    }
}

void send(const Child& child, const std::string& text)
{
    [[maybe_unused]] const auto written = ::write(child.input, text.data(), text.size());
}

// Waits for the child to end (after asking it to): killed when it will not.
int finish(Child& child, int timeoutMs)
{
    for (int fd : { child.input, child.output, child.report })
        if (fd >= 0)
            ::close(fd);
    child.input = child.output = child.report = -1;
    int status = 0;
    const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < until) {
        const pid_t done = waitpid(child.pid, &status, WNOHANG);
        if (done == child.pid)
            return status;
        usleep(10000);
    }
    kill(child.pid, SIGKILL);
    waitpid(child.pid, &status, 0);
    return -1;
}

} // namespace

std::string load()
{
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

std::string programFolder()
{
    return fs::path(benchProgramPath()).parent_path().string();
}

void measureAppLaunch(int runs)
{
    const fs::path build = fs::path(programFolder()).parent_path();
    const std::string app = (build / "app/QuorbelApp").string();
    const std::string demo = (build / "tools/demo-service/quorbel-demo-service").string();
    if (!fs::exists(app) || !fs::exists(demo)) {
        // scripts/bench builds the bench programs; the app and the service
        // come with "--target QuorbelApp quorbel-demo-service".
        benchFailed("launch of QuorbelApp", "build QuorbelApp and quorbel-demo-service in " + build.string());
    }
    char pattern[] = "/tmp/quorbel-launch-XXXXXX";
    if (!mkdtemp(pattern))
        benchFailed("launch of QuorbelApp", "no temporary folder");
    const fs::path folder = pattern;
    const std::string log = (folder / "console.log").string();

    // The window goes to a virtual display of its own when none is set.
    std::vector<std::string> env;
    std::optional<Child> xvfb;
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        if (system("command -v Xvfb >/dev/null 2>&1") != 0)
            benchFailed("launch of QuorbelApp", "no display and no Xvfb");
        xvfb = start({ "/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp" }, {},
            (folder / "xvfb.log").string(), true);
        const auto number = readLine(xvfb->output, 30000);
        if (!number || number->empty())
            benchFailed("launch of QuorbelApp", "Xvfb did not start");
        env.push_back("DISPLAY=:" + *number);
    }
    Child service = start({ demo, "--log", (folder / "demo.log").string() }, {}, (folder / "demo.err").string(), true);
    const auto ready = readLine(service.output, kAnswerTimeoutMs);
    std::string url;
    if (ready)
        std::istringstream(*ready) >> url;
    if (url.empty())
        benchFailed("launch of QuorbelApp", "the demo service did not start");

    // Signed in once, on the console, the first synchronisations let settle:
    // the sandbox a user has between launches.
    const std::string home = (folder / "home").string();
    {
        Child first = start({ app, "--console", "--home", home, "--server", url, "--sign-in", kLogin, kPassword }, env,
            log);
        send(first, "wait 3\nquit\n");
        if (finish(first, 120000) != 0)
            benchFailed("launch of QuorbelApp", "the sign-in run failed (its output: " + log + ")");
    }

    // One launch not counted (the files come into the page cache), then the
    // runs.
    env.push_back("QUORBEL_FIRST_FRAME_FD=3");
    std::vector<double> times;
    std::printf("\nlaunch of QuorbelApp, signed in, to its first drawn frame (window on %s):\n",
        xvfb ? "a virtual display" : "the display");
    for (int run = 0; run <= runs; ++run) {
        const auto started = Clock::now();
        Child launched = start({ app, "--home", home, "--server", url }, env, log, false, true);
        const auto line = readLine(launched.report, kAnswerTimeoutMs);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
        // A moment on screen, as a user has it, then quit.
        send(launched, "quit\n");
        const int status = finish(launched, 60000);
        if (!line || *line != "first frame" || status != 0)
            benchFailed("launch of QuorbelApp", "run " + std::to_string(run) + " drew no frame or failed (" + log + ")");
        if (run > 0) {
            times.push_back(ms);
            std::printf("  run %d: %.1f ms (load %s)\n", run, ms, load().c_str());
        }
    }
    std::fflush(stdout);
    send(service, "");
    finish(service, 30000);
    if (xvfb) {
        kill(xvfb->pid, SIGTERM);
        finish(*xvfb, 10000);
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
    const double m = benchMedian(times);
    std::printf("  median of %zu: %.1f ms (load %s)\n", times.size(), m, load().c_str());
    reportGoal("launch of QuorbelApp, signed in, to its first drawn frame, fresh process, median of "
            + std::to_string(times.size()) + " (load " + load() + ")",
        m, kLaunchGoalMs, "ms");
}

} // namespace launchprocess
