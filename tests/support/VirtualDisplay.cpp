/*
 * Finds or starts a display once per process. ensureDisplay prefers the one DISPLAY names;
 * otherwise startXvfb forks a server, reads the display number it reports through a pipe, and
 * registers stopServer to end it at exit.
 */
#include "support/VirtualDisplay.h"

#include "support/TestHome.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace {

pid_t server = -1;

// Serves both as exit handler and as clean-up after a failed start; resetting the pid makes the
// second call do nothing.
void stopServer()
{
    if (server > 0) {
        ::kill(server, SIGTERM);
        int status = 0;
        ::waitpid(server, &status, 0);
        server = -1;
    }
}

std::string startXvfb()
{
    // Both ends close on exec. The child needs the write end open as descriptor 3: dup2 makes a
    // copy without that flag, but changes nothing if the end is 3 already, so fcntl clears the
    // flag then.
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0)
        return {};
    // The server ends with this process however it ends (a failed check, a
    // leak report, a signal): the kernel stops it when its parent goes.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no signal would follow; the changed parent
        // id shows that case.
        if (::getppid() != parent)
            ::_exit(1);
        // Xvfb names the display it took on descriptor 3.
        if (ready[1] == 3)
            ::fcntl(3, F_SETFD, 0);
        else
            ::dup2(ready[1], 3);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(ready[1]);
    if (pid < 0) {
        ::close(ready[0]);
        return {};
    }
    server = pid;
    std::atexit(stopServer);
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(scaled(30));
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd watch { ready[0], POLLIN, 0 };
        // Waiting in slices of 100 ms lets the loop look at the deadline again.
        if (::poll(&watch, 1, 100) <= 0)
            continue;
        char c = 0;
        // End of file comes once the child has gone, as when Xvfb isn't installed, so a failed
        // start doesn't use up the 30 seconds.
        if (::read(ready[0], &c, 1) != 1)
            break;
        if (c == '\n')
            break;
        number += c;
    }
    ::close(ready[0]);
    // A server that named no display is stopped at once and not left until exit.
    if (number.empty()) {
        stopServer();
        return {};
    }
    return ":" + number;
}

} // namespace

std::string ensureDisplay()
{
    // The static runs the search once, so later calls get the same answer, an empty one included.
    static const std::string display = [] {
        if (const char* named = std::getenv("DISPLAY"); named && *named)
            return std::string(named);
        std::string started = startXvfb();
        if (!started.empty())
            ::setenv("DISPLAY", started.c_str(), 1);
        return started;
    }();
    return display;
}

} // namespace testsupport
