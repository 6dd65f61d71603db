// QuorbelApp: starts the application on the platform's main loop.
//
//   QuorbelApp [--home DIR] [--server URL] [--sign-in NAME PASSWORD]
//
// --server points the API, the file base and the broker at another server;
// --sign-in signs in as the login screen would, before the first screen is
// shown. The console driver then reads commands from standard input (dump,
// tap TEXT, shot FILE.png, quit ...) until it ends.
#include "LaunchOptions.h"
#include "OAAppDelegate.h"
#include "contacts/ContactsScreens.h"
#include "account/AccountScreens.h"
#include "account/AccountSetupScreens.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/ui/AppLifecycle.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ConsoleDriver.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "store/LocalCache.h"

#include <csignal>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

namespace {

struct Options {
    std::optional<std::string> server;
    std::optional<std::pair<std::string, std::string>> signIn;
};

constexpr double kSignInTimeoutSeconds = 60;

void usage()
{
    std::cerr << "usage: QuorbelApp [--home DIR] [--server URL] [--sign-in NAME PASSWORD]\n";
}

// Nothing for a command line it cannot take (the reason on standard error).
std::optional<Options> parseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--home") {
            ++i;  // the sandbox reads it
        } else if (arg.rfind("--home=", 0) == 0) {
        } else if (arg == "--server" || arg.rfind("--server=", 0) == 0) {
            std::string url;
            if (arg == "--server") {
                if (i + 1 >= argc) {
                    std::cerr << "--server needs a URL\n";
                    return std::nullopt;
                }
                url = argv[++i];
            } else {
                url = arg.substr(std::strlen("--server="));
            }
            if (!isAcceptableServerUrl(url)) {
                std::cerr << "--server takes an http or https address with a host and no user, query or fragment\n";
                return std::nullopt;
            }
            options.server = url;
        } else if (arg == "--sign-in") {
            if (i + 2 >= argc) {
                std::cerr << "--sign-in needs a name and a password\n";
                return std::nullopt;
            }
            options.signIn = std::make_pair(std::string(argv[i + 1]), std::string(argv[i + 2]));
            i += 2;
        } else {
            std::cerr << "unknown option: " << arg << "\n";
            return std::nullopt;
        }
    }
    return options;
}

} // namespace

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    const auto options = parseOptions(argc, argv);
    if (!options) {
        usage();
        return 2;
    }
    platform::Sandbox::configure(argc, argv);
    auto& loop = platform::RunLoop::main();
    loop.bindToCurrentThread();
    if (options->server)
        applyServerUrl(*options->server);

    registerContactsScreens();
    registerAccountScreens();
    registerAccountSetupScreens();

    // What the main interface file does: the delegate with its window.
    auto delegate = OAAppDelegate::create();
    delegate->awakeFromNib();
    auto& application = platform::AppLifecycle::shared();
    application.setDelegate(delegate);
    application.launch();

    int status = 0;
    if (options->signIn) {
        std::optional<std::optional<std::string>> outcome;
        signInWithPassword(options->signIn->first, options->signIn->second,
            [&outcome](const std::optional<std::string>& failure) { outcome = failure; });
        if (!loop.runUntil([&] { return outcome.has_value(); }, kSignInTimeoutSeconds))
            outcome = std::optional<std::string>("no answer from the server");
        if (*outcome) {
            std::cerr << "sign-in failed: " << **outcome << "\n";
            status = 1;
        }
    }

    if (status == 0) {
        platform::testing::ScreenDriver driver(delegate->window());
        driver.settle();
        std::cout << driver.dump() << std::flush;
        platform::testing::ConsoleDriver console(driver);
        console.run(std::cin, std::cout);
    }

    application.terminate();
    delegate->mqtt_disconnect();
    // The integrity checks behind the opens read the files with OpenSSL,
    // whose exit handlers run before the store is destroyed: they end first.
    auto& store = LocalCache::instance();
    store.closeDB();
    store.waitForIntegrityChecks();
    OAAppDelegate::waitForSettingsOnDisk();
    return status;
}
