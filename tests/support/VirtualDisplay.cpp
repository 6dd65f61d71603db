#include "support/VirtualDisplay.h"

#include "support/TestHome.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace testsupport {

namespace {

pid_t server = -1;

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
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Xvfb names the display it took on descriptor 3.
    posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args { "Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp" };
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ready[1]);
    if (rc != 0) {
        ::close(ready[0]);
        return {};
    }
    server = pid;
    std::atexit(stopServer);
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(scaled(30));
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd watch { ready[0], POLLIN, 0 };
        if (::poll(&watch, 1, 100) <= 0)
            continue;
        char c = 0;
        if (::read(ready[0], &c, 1) != 1)
            break;
        if (c == '\n')
            break;
        number += c;
    }
    ::close(ready[0]);
    if (number.empty()) {
        stopServer();
        return {};
    }
    return ":" + number;
}

} // namespace

std::string ensureDisplay()
{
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
