/*
 * Finds and opens the web engine module, creates the engine through its entry point and ties it to
 * the main run loop. The first sharedEngine() call runs load(), which stops with a logged warning
 * at the first step that fails. Only an engine that was created gets a poll source and a memory
 * warning observer. The sandbox check used by load() is handed to the module and also offered to
 * callers here, so both judge file addresses alike.
 */
#include "platform/ui/web/WebEngineLoader.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Screen.h"
#include "platform/ui/MemoryWarning.h"
#include "platform/ui/web/WebEngine.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <dlfcn.h>
#include <string>
#include <unistd.h>
#include <vector>

#ifndef QUORBEL_WEB_ENGINE_MODULE
#define QUORBEL_WEB_ENGINE_MODULE ""
#endif

namespace platform::web {

namespace {

constexpr const char* kModuleName = "libquorbel_webengine.so";
// sharedEngine() does not read this flag; a caller that must not load the engine tests
// isEngineEnabled() first.
bool enabled = false;

std::string executableDirectory()
{
    std::string path(4096, '\0');
    auto n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (n <= 0)
        return {};
    // readlink() writes no terminator; its count is the path's length.
    path.resize(std::size_t(n));
    return path.substr(0, path.rfind('/'));
}

// Where the module is: named by the environment, beside the program, or in
// the build that made the program.
void* openModule(std::string& tried)
{
    // The order is the precedence: the first candidate that opens wins, and one that fails leaves
    // the search going.
    std::vector<std::string> candidates;
    if (const char* named = std::getenv("QUORBEL_WEB_ENGINE"); named && *named)
        candidates.push_back(named);
    if (auto dir = executableDirectory(); !dir.empty()) {
        candidates.push_back(dir + "/" + kModuleName);
        candidates.push_back(dir + "/../lib/" + kModuleName);
    }
    if (*QUORBEL_WEB_ENGINE_MODULE)
        candidates.push_back(QUORBEL_WEB_ENGINE_MODULE);
    for (const auto& path : candidates) {
        // A missing or unreadable candidate is passed over without a word, so `tried` gathers only
        // the loader's errors.
        if (::access(path.c_str(), R_OK) != 0)
            continue;
        // RTLD_NOW makes unresolved symbols fail here, where the next candidate can still be
        // tried, not at a later call. RTLD_LOCAL keeps the module's symbols out of later
        // libraries' lookups.
        if (void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
            return handle;
        if (const char* error = ::dlerror())
            tried += std::string(error) + "; ";
    }
    if (tried.empty())
        tried = std::string(kModuleName) + " was not found";
    return nullptr;
}

std::string lowercaseScheme(const std::string& url)
{
    auto colon = url.find(':');
    if (colon == std::string::npos)
        return {};
    std::string scheme = url.substr(0, colon);
    for (auto& c : scheme)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return scheme;
}

// A file URL whose file lies inside the app's sandbox.
bool isSandboxFile(const std::string& url)
{
    if (lowercaseScheme(url) != "file")
        return true;
    std::string path = url.substr(5);
    if (path.rfind("//", 0) == 0) {
        auto slash = path.find('/', 2);
        if (slash == std::string::npos)
            return false;
        path = path.substr(slash);
    }
    path = path.substr(0, path.find_first_of("?#"));
    std::error_code ec;
    // Links and ".." are resolved before comparing, so a link inside the sandbox counts by where
    // it leads.
    auto resolved = std::filesystem::weakly_canonical(path, ec).string();
    auto home = std::filesystem::weakly_canonical(Sandbox::home(), ec).string();
    if (ec || home.empty())
        return false;
    // The '/' test keeps a home of "/a/app" from matching "/a/app2/x". The home directory itself
    // does not pass, only what lies below it.
    return resolved.size() > home.size() && resolved.compare(0, home.size(), home) == 0 && resolved[home.size()] == '/';
}

Engine* load()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable set to an empty string counts as no display.
    if ((!x11 || !*x11) && (!wayland || !*wayland)) {
        Log::warning("WebView", "no display to run the web engine on; web views stay blank");
        return nullptr;
    }
    std::string why;
    void* module = openModule(why);
    if (!module) {
        Log::warning("WebView", "the web engine could not be loaded ({}); web views stay blank", why);
        return nullptr;
    }
    auto create = reinterpret_cast<CreateEngineFunction>(::dlsym(module, kCreateEngineSymbol));
    if (!create) {
        Log::warning("WebView", "the web engine module has no entry point; web views stay blank");
        return nullptr;
    }
    EngineSetup setup;
    setup.dataDirectory = Sandbox::library() + "/WebKit";
    setup.cacheDirectory = Sandbox::caches() + "/WebKit";
    setup.sandboxRoot = Sandbox::home();
    setup.isSandboxFile = isSandboxFile;
    // The engine takes whole factors: 1.5 rounds to 2, and 0.4 would round to 0, so 1 is the
    // floor.
    setup.deviceScale = std::max(1, int(std::lround(Screen::main().scale())));
    // The directories must exist before create(), which is given their paths for its cookies and
    // caches.
    Sandbox::createPrivateDirectories(setup.dataDirectory);
    Sandbox::createPrivateDirectories(setup.cacheDirectory);
    setup.log = [](bool warning, const std::string& line) {
        if (warning)
            Log::warning("WebView", "{}", line);
        else
            Log::info("WebView", "{}", line);
    };
    std::string error;
    Engine* engine = create(setup, error);
    if (!engine) {
        Log::warning("WebView", "the web engine cannot run here ({}); web views stay blank", error);
        return nullptr;
    }
    // These callbacks hold the bare pointer, so the engine must live as long as they stay
    // registered; nothing here deletes it.
    RunLoop::PollSource source;
    source.prepare = [engine](std::vector<RunLoop::PollDescriptor>& fds) { return engine->prepare(fds); };
    source.dispatch = [engine](std::vector<RunLoop::PollDescriptor>& fds) { return engine->dispatch(fds); };
    RunLoop::main().addPollSource(std::move(source));
    NotificationCenter::defaultCenter().addObserver(engine, kApplicationDidReceiveMemoryWarningNotification,
        [engine](const Notification&) { engine->releaseCaches(); });
    return engine;
}

} // namespace

// A null result is kept too: later calls return it without trying to load again.
Engine* sharedEngine()
{
    // Loaded once, kept for the life of the process: the toolkit cannot be
    // unloaded, and the web process is shared by every view.
    static Engine* engine = load();
    return engine;
}

bool isEngineEnabled() { return enabled; }
// Turning this off does not unload an engine already made; the run loop goes on serving it.
void setEngineEnabled(bool on) { enabled = on; }

bool isSandboxFileURL(const std::string& url) { return isSandboxFile(url); }

} // namespace platform::web
