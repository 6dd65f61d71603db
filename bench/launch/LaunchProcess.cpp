#include "LaunchProcess.h"

#include "BenchDriver.h"
#include "BenchGoal.h"
#include "BenchProcess.h"
#include "BenchRuns.h"
#include "BenchTime.h"

#include <stdlib.h>
#include <time.h>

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

namespace launchprocess {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kLaunchGoalMs = 300;
constexpr int kAnswerTimeoutMs = 60000;

// Processor time of every thread of a running process so far; nothing once
// it cannot be read (the process gone).
std::optional<double> cpuMsOf(pid_t pid)
{
    clockid_t clock {};
    if (clock_getcpuclockid(pid, &clock) != 0)
        return std::nullopt;
    return benchCpuMs(clock);
}

// Processor time of a running process's main thread so far, from the
// scheduler's own count (nanoseconds, not clock ticks).
std::optional<double> mainThreadCpuMsOf(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/schedstat");
    double ns = 0;
    if (!(in >> ns))
        return std::nullopt;
    return ns / 1e6;
}

} // namespace

std::string load()
{
    return benchLoadAverage();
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
    std::optional<BenchDisplayServer> display;
    display.emplace(folder.string());
    std::vector<std::string> env = display->env();
    BenchChild service = benchStart({ demo, "--log", (folder / "demo.log").string() }, {}, (folder / "demo.err").string(), true);
    const auto ready = benchReadLine(service.output, kAnswerTimeoutMs);
    std::string url;
    if (ready)
        std::istringstream(*ready) >> url;
    if (url.empty())
        benchFailed("launch of QuorbelApp", "the demo service did not start");

    // Signed in once, on the console, the first synchronisations let settle:
    // the sandbox a user has between launches.
    const std::string home = (folder / "home").string();
    {
        BenchChild first = benchStart({ app, "--console", "--home", home, "--server", url, "--sign-in", kLogin, kPassword }, env,
            log);
        benchSend(first, "wait 3\nquit\n");
        if (benchFinish(first, 120000) != 0)
            benchFailed("launch of QuorbelApp", "the sign-in run failed (its output: " + log + ")");
    }

    // One launch not counted (the files come into the page cache), then the
    // runs.
    env.push_back("QUORBEL_FIRST_FRAME_FD=3");
    std::vector<double> times;
    std::vector<double> cpuTimes;
    std::vector<double> mainCpuTimes;
    std::printf("\nlaunch of QuorbelApp, signed in, to its first drawn frame (window on %s):\n",
        display->isVirtual() ? "a virtual display" : "the display");
    for (int run = 0; run <= runs; ++run) {
        const auto started = Clock::now();
        BenchChild launched = benchStart({ app, "--home", home, "--server", url }, env, log, false, true);
        const auto line = benchReadLine(launched.report, kAnswerTimeoutMs);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
        // What the program did before its first frame, apart from waiting
        // for a core.
        const auto cpuMs = cpuMsOf(launched.pid);
        const auto mainCpuMs = mainThreadCpuMsOf(launched.pid);
        // A moment on screen, as a user has it, then quit.
        benchSend(launched, "quit\n");
        const int status = benchFinish(launched, 60000);
        if (!line || *line != "first frame" || status != 0)
            benchFailed("launch of QuorbelApp", "run " + std::to_string(run) + " drew no frame or failed (" + log + ")");
        if (run > 0) {
            times.push_back(ms);
            if (cpuMs)
                cpuTimes.push_back(*cpuMs);
            if (mainCpuMs)
                mainCpuTimes.push_back(*mainCpuMs);
            std::printf("  run %d: %.1f ms, CPU %.1f ms, main thread %.1f ms (load %s)\n", run, ms, cpuMs.value_or(0),
                mainCpuMs.value_or(0), load().c_str());
        }
    }
    std::fflush(stdout);
    benchSend(service, "");
    benchFinish(service, 30000);
    display.reset();
    std::error_code ec;
    fs::remove_all(folder, ec);
    const double m = benchMedian(times);
    const double cpu = benchMedian(cpuTimes);
    const double mainCpu = benchMedian(mainCpuTimes);
    std::printf("  median of %zu: %.1f ms, CPU of all threads %.1f ms, of the main thread %.1f ms (load %s)\n",
        times.size(), m, cpu, mainCpu, load().c_str());
    reportGoal("launch of QuorbelApp, signed in, to its first drawn frame, fresh process, median of "
            + std::to_string(times.size()) + ", CPU of all threads " + std::to_string(static_cast<int>(cpu))
            + " ms, of the main thread " + std::to_string(static_cast<int>(mainCpu)) + " ms (load " + load() + ")",
        m, kLaunchGoalMs, "ms");
}

} // namespace launchprocess
