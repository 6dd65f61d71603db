// quorbel-demo-service: the product's REST paths and pushes from a seeded
// in-memory world, for trying the app by hand (scripts/run, scripts/gallery).
//
//   quorbel-demo-service [--world FILE] [--log FILE] [--chatter SECONDS] [--port PORT] [--keep-stdin] [--many-projects]
//   quorbel-demo-service --hash PASSWORD
//
// Starts a mosquitto broker on a free loopback port, the REST paths on
// another and the call relay of the engine stand-in (DemoRtcRelay.h) on a
// third, then prints one line on standard output when all are ready:
//   <API base URL> <broker port> <call relay port>
// It stops, and stops its broker, at SIGTERM, SIGINT or SIGHUP, and when its
// standard input ends (unless --keep-stdin), so a script that holds the
// other end of a pipe to it never leaves it behind; the broker also ends
// when this process is killed outright. --hash prints a new salt and the
// digest to put into an account of the world file. With --chatter a
// colleague writes in a group every so many seconds. --many-projects adds
// 500 projects in 50 teams to the world's own. --port asks for that REST
// port (another free one when it is taken), so that the address an app
// stored, and the posts its share extension queued for it, stay good from
// one run to the next.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "DemoProjects.h"
#include "DemoRtcRelay.h"
#include "DemoService.h"
#include "DemoWorld.h"
#include "support/Broker.h"

namespace {

int usage()
{
    std::cerr << "usage: quorbel-demo-service [--world FILE] [--log FILE] [--chatter SECONDS] [--port PORT] [--keep-stdin] "
                 "[--many-projects]\n"
                 "       quorbel-demo-service --hash PASSWORD\n";
    return 2;
}

// Reads standard input to its end, then asks the process to stop.
void watchInput()
{
    char buffer[256];
    while (true) {
        const ssize_t n = ::read(0, buffer, sizeof buffer);
        if (n == 0 || (n < 0 && errno != EINTR))
            break;
    }
    ::kill(::getpid(), SIGTERM);
}

} // namespace

int main(int argc, char** argv)
{
    std::string worldPath = QUORBEL_DEMO_WORLD;
    std::string logPath;
    bool keepStdin = false;
    bool manyProjects = false;
    double chatterSeconds = 0;
    int port = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--world" && i + 1 < argc) {
            worldPath = argv[++i];
        } else if (arg == "--log" && i + 1 < argc) {
            logPath = argv[++i];
        } else if (arg == "--chatter" && i + 1 < argc) {
            char* end = nullptr;
            chatterSeconds = std::strtod(argv[++i], &end);
            if (!end || *end != '\0' || !(chatterSeconds >= 1 && chatterSeconds <= 86400))
                return usage();
        } else if (arg == "--port" && i + 1 < argc) {
            char* end = nullptr;
            const long value = std::strtol(argv[++i], &end, 10);
            if (!end || *end != '\0' || value < 1 || value > 65535)
                return usage();
            port = static_cast<int>(value);
        } else if (arg == "--many-projects") {
            manyProjects = true;
        } else if (arg == "--keep-stdin") {
            keepStdin = true;
        } else if (arg == "--hash" && i + 1 < argc) {
            const std::string salt = DemoWorld::newSalt();
            std::cout << "\"salt\": \"" << salt << "\", \"sha256\": \"" << DemoWorld::hashPassword(salt, argv[++i])
                      << "\"\n";
            return salt.empty() ? 1 : 0;
        } else {
            return usage();
        }
    }

    // Every thread started from here on leaves these signals to sigwait().
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    for (int s : { SIGTERM, SIGINT, SIGHUP })
        sigaddset(&stopSignals, s);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    std::string error;
    auto world = DemoWorld::load(worldPath, error);
    if (!world) {
        std::cerr << "quorbel-demo-service: " << error << "\n";
        return 1;
    }
    if (manyProjects) {
        auto projects = world->projects();
        if (!projects) {
            std::cerr << "quorbel-demo-service: --many-projects needs a world with projects\n";
            return 1;
        }
        projects->addManyProjects();
    }
    testsupport::Broker::Options brokerOptions;
    brokerOptions.endWithThisThread = true;
    testsupport::Broker broker(brokerOptions);
    if (!broker.isRunning()) {
        std::cerr << "quorbel-demo-service: the broker did not start: " << broker.error() << "\n";
        return 1;
    }
    DemoService::Options options;
    options.brokerHost = broker.host();
    options.brokerPort = broker.port();
    options.logPath = logPath;
    options.console = &std::cerr;
    options.chatterSeconds = chatterSeconds;
    options.port = port;
    auto relay = DemoRtcRelay::start(error);
    if (!relay) {
        std::cerr << "quorbel-demo-service: " << error << "\n";
        return 1;
    }
    DemoService service(*world, options);
    if (!service.start(error)) {
        std::cerr << "quorbel-demo-service: " << error << "\n";
        return 1;
    }
    std::cout << service.baseUrl() << " " << broker.port() << " " << relay->port() << std::endl;

    if (!keepStdin)
        std::thread(watchInput).detach();
    int received = 0;
    while (sigwait(&stopSignals, &received) != 0) { }
    // The service and then the broker stop as they go out of scope.
    return 0;
}
