#include "BenchProcess.h"

#include "BenchGoal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

} // namespace

BenchChild benchStart(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
    const std::string& log, bool readOutput, bool withReport)
{
    int in[2], out[2] = { -1, -1 }, report[2] = { -1, -1 };
    if (pipe(in) != 0 || (readOutput && pipe(out) != 0) || (withReport && pipe(report) != 0))
        benchFailed(args.front(), "no pipe");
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
        benchFailed(args.front(), "cannot write " + log);
    const pid_t pid = fork();
    if (pid < 0)
        benchFailed(args.front(), "cannot fork");
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(readOutput ? out[1] : logFd, 1);
        dup2(logFd, 2);
        if (withReport)
            dup2(report[1], 3);
        // Nothing else of this process's: a lock it holds (a benchmark run
        // under flock) stays with it, not with a child that outlives it.
        close_range(withReport ? 4 : 3, ~0U, 0);
        // And no child outlives it: a display server left behind would
        // keep running with nobody to stop it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    ::close(logFd);
    ::close(in[0]);
    BenchChild child;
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

std::optional<std::string> benchReadLine(int fd, int timeoutMs)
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

void benchSend(const BenchChild& child, const std::string& text)
{
    [[maybe_unused]] const auto written = ::write(child.input, text.data(), text.size());
}

int benchFinish(BenchChild& child, int timeoutMs)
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

BenchDisplayServer::BenchDisplayServer(const std::string& folder)
{
    if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"))
        return;
    if (system("command -v Xvfb >/dev/null 2>&1") != 0)
        benchFailed("a display for the programs", "no display and no Xvfb");
    // A user's display serves one program after another as it is. Left to
    // itself Xvfb starts over whenever its last program has gone, and the
    // next one's connection waits while it compiles its keyboard map again
    // (with xkbcomp): no launch on a phone or a desktop waits for that.
    xvfb_ = benchStart(
        { "/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset" }, {},
        folder + "/xvfb.log", true);
    const auto number = benchReadLine(xvfb_->output, 30000);
    if (!number || number->empty())
        benchFailed("a display for the programs", "Xvfb did not start");
    env_.push_back("DISPLAY=:" + *number);
}

BenchDisplayServer::~BenchDisplayServer()
{
    if (xvfb_) {
        kill(xvfb_->pid, SIGTERM);
        benchFinish(*xvfb_, 10000);
    }
}
