// QuorbelApp: starts the application on the platform's main loop.
//
//   QuorbelApp [--home DIR] [--server URL] [--sign-in NAME PASSWORD] [--console]
//
// --server points the API, the file base and the broker at another server;
// --sign-in signs in as the login screen would, before the first screen is
// shown. With a display (DISPLAY or WAYLAND_DISPLAY) the app shows in a
// window, the mouse as a finger, until the window is closed; --console keeps
// it on the console alone. Either way the console driver reads commands from
// standard input (dump, tap TEXT, shot FILE.png, quit ...); without a window
// the app ends with its input.
#include "AppScreens.h"
#include "LaunchOptions.h"
#include "SDK/NetClient/QZClient.h"
#include "OAAppDelegate.h"
#include "calls/QRBVchatRingingViewController.h"
#include "calls/QRBVchatSingleSessionViewController.h"
#include "calls/QRBVchatStore.h"
#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "crm/customers/CrmCustomerDic.h"
#include "crm/sales/CrmOpportunityDic.h"
#include "contacts/QZContactDoc.h"
#include "work/attendances/AttendanceScreens.h"
#include "platform/devices/LocateCommand.h"
#include "platform/devices/LocationServices.h"
#include "platform/devices/PhotoLibrary.h"
#include "platform/devices/VideoFiles.h"
#include "platform/foundation/HeapTuning.h"
#include "platform/kits/RtcChannelHub.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaultsWrites.h"
#include "platform/ui/AppLifecycle.h"
#include "platform/ui/LocalNotifications.h"
#include "platform/ui/Window.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/display/DisplayWindow.h"
#include "platform/ui/display/LineReader.h"
#include "platform/ui/web/WebEngineLoader.h"
#include "platform/ui/testing/ConsoleDriver.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "platform/ui/ViewController.h"
#include "store/LocalCache.h"
#include "work/calendar/OAEventManager.h"

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>

#include <nlohmann/json.hpp>
#include <sstream>
#include <optional>
#include <string>
#include <typeinfo>
#include <unistd.h>

namespace {

struct Options {
    std::optional<std::string> server;
    std::optional<std::pair<std::string, std::string>> signIn;
    bool console = false;
};

constexpr double kSignInTimeoutSeconds = 60;

void usage()
{
    std::cerr << "usage: QuorbelApp [--home DIR] [--server URL] [--sign-in NAME PASSWORD] [--console]\n";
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
            // Checked once the launch is under way (see main).
            options.server = url;
        } else if (arg == "--sign-in") {
            if (i + 2 >= argc) {
                std::cerr << "--sign-in needs a name and a password\n";
                return std::nullopt;
            }
            options.signIn = std::make_pair(std::string(argv[i + 1]), std::string(argv[i + 2]));
            i += 2;
        } else if (arg == "--console") {
            options.console = true;
        } else {
            std::cerr << "unknown option: " << arg << "\n";
            return std::nullopt;
        }
    }
    return options;
}

// "request METHOD PATH [KEY=VALUE ...]": one request to the API host as the
// signed-in user, its status printed when it comes. The demo service's
// steering routes ("demo/...") let a script show states the world does not
// start in.
void registerRequestCommand()
{
    platform::testing::ConsoleDriver::addCommand("request", [](const std::string& argument, std::string& error) {
        std::istringstream in(argument);
        std::string method;
        std::string path;
        in >> method >> path;
        static const std::map<std::string, ApiRequestMethod> kMethods = { { "GET", ApiRequestMethod::GET },
            { "POST", ApiRequestMethod::POST }, { "PUT", ApiRequestMethod::PUT },
            { "DELETE", ApiRequestMethod::DELETE } };
        const auto found = kMethods.find(method);
        Json params = Json::object();
        for (std::string pair; in >> pair;) {
            const auto equals = pair.find('=');
            if (equals == std::string::npos || equals == 0) {
                error = "request takes METHOD PATH [KEY=VALUE ...]";
                return false;
            }
            params[pair.substr(0, equals)] = pair.substr(equals + 1);
        }
        if (found == kMethods.end() || path.empty()) {
            error = "request takes METHOD PATH [KEY=VALUE ...] (GET, POST, PUT or DELETE)";
            return false;
        }
        QZClient::instance().requestWithAPI(path, found->second, params,
            [path](const Json&, const std::optional<std::string>& message, const std::optional<std::string>& status) {
                std::cout << "request " << path << ": status " << status.value_or("none") << " "
                          << message.value_or("") << "\n" << std::flush;
            });
        return true;
    });
}

// "rtc join UID [novideo] | leave UID | mute UID audio|video on|off | volume
// UID N | lose SECONDS": other members of the channel the app's call is in,
// played by the engine stand-in, so that a call can be shown with people in
// it on a machine without a second device. "rtc show single|ringing" opens
// the two call screens nothing else opens: the two-person video screen of
// the running call, and the stand-alone ringing screen of a call from 李娜.
void registerRtcCommand()
{
    platform::testing::ConsoleDriver::addCommand("rtc", [](const std::string& argument, std::string& error) {
        auto& hub = platform::RtcChannelHub::shared();
        const std::string channel = hub.localChannel();
        std::istringstream in(argument);
        std::string verb;
        long long uid = 0;
        in >> verb;
        if (verb == "show") {
            std::string which;
            in >> which;
            std::shared_ptr<platform::ViewController> screen;
            if (which == "single") {
                auto single = QRBVchatSingleSessionViewController::create();
                single->setSession(QRBVchatStore::currentStore()->onlineSession());
                single->setupCanvases();
                screen = single;
            } else if (which == "ringing") {
                auto ringing = QRBVchatRingingViewController::create();
                ringing->setSession(QRBModel::objectWithDictionary<QRBVchatSession>({ { "sessionId", "20260302" }, { "invitedById", "1002" },
                    { "createdById", "1002" }, { "chatId", "1002" }, { "chatType", "2" }, { "userIds", { "1002", currentUserId() } } }));
                screen = ringing;
            } else {
                error = "rtc show takes single or ringing";
                return false;
            }
            openViewController(screen);
            return true;
        }
        if (verb == "lose") {
            double seconds = -1;
            in >> seconds;
            hub.loseConnection(seconds);
            return true;
        }
        in >> uid;
        if (channel.empty()) {
            error = "rtc: the app is in no call";
            return false;
        }
        if (uid <= 0 || uid > 0xffffffffLL) {
            error = "rtc takes join|leave|mute|volume UID ...";
            return false;
        }
        const auto member = static_cast<std::uint32_t>(uid);
        std::string what, state;
        in >> what >> state;
        if (verb == "join")
            hub.remoteJoin(channel, member, 0, what != "novideo");
        else if (verb == "leave")
            hub.remoteLeave(channel, member);
        else if (verb == "mute" && (what == "audio" || what == "video"))
            hub.remoteMute(channel, member, what == "audio", state != "off");
        else if (verb == "volume")
            hub.remoteSetVolume(channel, member, static_cast<unsigned>(std::max(0, std::atoi(what.c_str()))));
        else {
            error = "rtc takes join|leave|mute|volume UID ...";
            return false;
        }
        return true;
    });
}

// A timing from outside names a descriptor in QUORBEL_TAP_FRAMES_FD: each
// console command done writes "screen TYPE N" (the screen on top and its
// number, a new one for every screen made, so that a screen opened anew can
// be told from one returned to) and then "done" there, and a tap writes
// "frame MS", the milliseconds from its finger coming down to the first
// frame drawn after it: how long the tap held the screen still. With a
// window only.
class TapFrameTimes {
public:
    TapFrameTimes()
    {
        const char* named = std::getenv("QUORBEL_TAP_FRAMES_FD");
        if (!named || !*named)
            return;
        char* end = nullptr;
        const long fd = std::strtol(named, &end, 10);
        if (*end == '\0' && fd >= 3 && fd <= 1024)
            fd_ = static_cast<int>(fd);
    }
    bool enabled() const { return fd_ >= 0; }
    void tapStarting() { since_ = std::chrono::steady_clock::now(); }
    void frameDrawn()
    {
        if (!since_)
            return;
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - *since_).count();
        since_.reset();
        write("frame " + std::to_string(ms) + "\n");
    }
    // The tap's frame may come after its command, when the loop next rests.
    void commandDone(const std::shared_ptr<platform::ViewController>& top)
    {
        std::string line = "screen ";
        if (top) {
            // An address may be a screen's made after an earlier one's end.
            auto& [screen, number] = numbers_[top.get()];
            if (screen.expired()) {
                screen = top;
                number = ++made_;
            }
            line += typeid(*top).name();
            line += ' ';
            line += std::to_string(number);
        } else {
            line += "none 0";
        }
        write(line + "\ndone\n");
    }

private:
    void write(const std::string& line) const
    {
        [[maybe_unused]] const auto written = ::write(fd_, line.data(), line.size());
    }

    int fd_ = -1;
    std::optional<std::chrono::steady_clock::time_point> since_;
    std::map<const platform::ViewController*, std::pair<std::weak_ptr<platform::ViewController>, std::uint64_t>> numbers_;
    std::uint64_t made_ = 0;
};

// The first frame is on the screen (or, on the console alone, the first
// screen has been printed): the stores' integrity checks, held since the
// launch began, may read their files now; a launch timed from outside
// hears of it.
void didShowFirstFrame()
{
    LocalCache::instance().releaseIntegrityChecks();
    platform::DisplayWindow::announceFirstFrame();
}

} // namespace

int main(int argc, char** argv)
{
    platform::tuneHeapForApp();
    std::signal(SIGPIPE, SIG_IGN);
    const auto options = parseOptions(argc, argv);
    if (!options) {
        usage();
        return 2;
    }
    // The libraries of the network and of the window are opened beside the
    // launch rather than by the loader before it, one after the other (the
    // loader opens one library at a time): the network's first, since the
    // server's address below is read with its URL parser, while the window
    // opens only after the launch has built its first screen.
    platform::HttpClient::shared();
    if (!options->console)
        platform::DisplayWindow::prepare();
    platform::Sandbox::configure(argc, argv);
    // A launch sets many settings one after another: the file is written
    // once per turn of the main loop rather than once per setting.
    platform::coalesceUserDefaultsWrites();
    // Nothing but the first frame's work before it.
    LocalCache::instance().holdIntegrityChecks();
    // The stand-in phone's own pictures for the photo pickers (a first run
    // makes a few).
    platform::PhotoLibrary::shared().addPicturesFromFolder(platform::Sandbox::home() + "/Media/DCIM");
    // And a short video, for the uploads that take videos.
    platform::addSampleVideo(platform::PhotoLibrary::shared());
    auto& loop = platform::RunLoop::main();
    loop.bindToCurrentThread();
    // Web pages show through the real engine, started at the first one.
    platform::web::setEngineEnabled(true);
    // Every screen by its class name, as the program has always registered
    // them (the test of every screen request registers them the same way).
    registerAppScreens();
    OAEventManager::installShellHooks();
    // A notification the phone would show while the app is away is printed.
    platform::LocalNotifications::shared().onDeliver = [](const platform::LocalNotification& notification) {
        std::cout << "notification: " << notification.alertBody << "\n" << std::flush;
    };
    registerRequestCommand();
    registerRtcCommand();
    CrmCustomerDic::installShellHooks();
    CrmOpportunityDic::installShellHooks();
    // The simulated phone stands somewhere from the start ("locate" moves it).
    platform::LocationServices::shared().setPosition(platform::kStartingFixLatitude, platform::kStartingFixLongitude);
    addAttendanceStartingPlaces();

    // The address is read with the transport's own URL parser, whose library
    // the network's opening above loads on a thread of its own: checked here,
    // just before the launch needs it, rather than with the other options, the
    // sandbox, the photo library and the screens were set up meanwhile instead
    // of the main thread waiting for that library first.
    if (options->server) {
        if (!isAcceptableServerUrl(*options->server)) {
            std::cerr << "--server takes an http or https address with a host and no user, query or fragment\n";
            usage();
            return 2;
        }
        applyServerUrl(*options->server);
    }

    // What the main interface file does: the delegate with its window.
    auto delegate = OAAppDelegate::create();
    delegate->awakeFromNib();
    auto& application = platform::AppLifecycle::shared();
    application.setDelegate(delegate);
    application.launch();

    std::unique_ptr<platform::DisplayWindow> display;
    bool ending = false;
    if (!options->console && platform::DisplayWindow::isDisplayPresent()) {
        display = platform::DisplayWindow::open();
        if (display) {
            display->onFirstFrame = [] { didShowFirstFrame(); };
            display->onClose = [&] {
                ending = true;
                loop.stop();
            };
            // The screen the launch has made from what is stored, at once:
            // the replies that came in meanwhile change it in the frames
            // after, instead of holding it back until they are all handled.
            display->drawFrame();
        } else {
            std::cerr << "no window could be opened; the console alone drives the app\n";
        }
    }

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
        if (!display)
            didShowFirstFrame();
        platform::testing::ConsoleDriver console(driver);
        if (display) {
            // The window lives until it is closed; the console's commands
            // arrive beside its events, and "quit" ends the app as well.
            TapFrameTimes tapFrames;
            if (tapFrames.enabled()) {
                console.setPrintsScreen(false);
                driver.onTapStarting = [&tapFrames] { tapFrames.tapStarting(); };
                display->onFrameDrawn = [&tapFrames] { tapFrames.frameDrawn(); };
            }
            platform::LineReader input(STDIN_FILENO, [&](const std::string& line) {
                if (ending)
                    return;
                if (!console.execute(line, std::cout))
                    ending = true;
                if (tapFrames.enabled())
                    tapFrames.commandDone(driver.topController());
                if (ending)
                    loop.stop();
            });
            while (!ending)
                loop.run();
        } else {
            console.run(std::cin, std::cout);
        }
    }
    display.reset();

    application.terminate();
    delegate->mqtt_disconnect();
    // The integrity checks behind the opens read the files with OpenSSL,
    // whose exit handlers run before the store is destroyed: they end first.
    // The directory's restore and merges read and write the store from
    // threads of their own: they are over before it closes and the process
    // ends.
    auto& directory = QZContactDoc::instance();
    directory.closeContactDoc();
    directory.waitForMerges();
    auto& store = LocalCache::instance();
    store.closeDB();
    store.waitForIntegrityChecks();
    OAAppDelegate::waitForSettingsOnDisk();
    return status;
}
