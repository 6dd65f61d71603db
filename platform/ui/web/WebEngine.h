#pragma once
// The boundary between the platform's web views and the web engine module
// (libquorbel_webengine.so), which is opened only when the first web view
// that shows pages is made: a launch with no web page maps none of the
// toolkit's or the engine's libraries. Both sides are built together, so the
// boundary is plain C++ with no toolkit type in it.
#include "platform/foundation/RunLoop.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct _cairo_surface;

namespace platform::web {

enum class NavigationKind { Link, Form, BackForward, Reload, FormResubmit, Other };

struct NavigationRequest {
    std::string url;
    std::string method = "GET";
    NavigationKind kind = NavigationKind::Other;
    // The page itself navigates, not one of its frames.
    bool mainFrame = true;
    // A link or script that opens a new window.
    bool newWindow = false;
    // The page asked to download what it points at.
    bool download = false;
};

struct LoadError {
    std::string domain;
    int code = 0;
    std::string message;
    std::string failingURL;
};

struct Cookie {
    std::string name;
    std::string value;
    std::string domain;
    std::string path = "/";
    bool secure = false;
    bool httpOnly = false;
    // Seconds since 1970; 0 for a session cookie.
    double expires = 0;
};

// The reply to a page's main document over http(s).
struct Response {
    std::string url;
    int status = 0;
    std::string mimeType;
    std::vector<std::pair<std::string, std::string>> headers;
};

enum class PointerPhase { Down, Move, Up };

// What a page tells its view. Called on the main thread, from the engine's
// dispatch on the main run loop.
class PageClient {
public:
    virtual ~PageClient() = default;
    // Every navigation the page or the app starts; the decision may come
    // later, once.
    virtual void decideNavigation(const NavigationRequest& request, std::function<void(bool allow)> decide) = 0;
    // The reply to the main document, before the page is shown; refusing it
    // fails the load as interrupted.
    virtual void decideResponse(const Response&, std::function<void(bool allow)> decide) { decide(true); }
    virtual void loadStarted() = 0;
    virtual void loadCommitted() = 0;
    virtual void loadFinished() = 0;
    virtual void loadFailed(const LoadError& error) = 0;
    virtual void pageChanged() = 0;  // title, address, progress or history
    virtual void frameChanged() = 0; // something new to draw
    virtual void scriptMessage(const std::string& handler, const std::string& json) = 0;
};

struct UserScript {
    std::string source;
    bool atDocumentStart = false;
    bool mainFrameOnly = true;
};

// One page: a web view of the engine in an offscreen window of the view's
// size. Main thread only.
class Page {
public:
    using Evaluation = std::function<void(bool ok, std::string resultJson, std::string error)>;
    using Snapshot = std::function<void(_cairo_surface* imageSurface)>;

    virtual ~Page() = default;

    virtual void setSize(int width, int height) = 0;
    virtual void loadURL(const std::string& url) = 0;
    // The address with headers of the app's own on its first request.
    virtual void loadURLWithHeaders(const std::string& url, const std::vector<std::pair<std::string, std::string>>& headers)
    {
        (void)headers;
        loadURL(url);
    }
    virtual void loadHTML(const std::string& html, const std::string& baseURL) = 0;
    virtual void loadData(const std::string& data, const std::string& mimeType, const std::string& encoding,
        const std::string& baseURL) = 0;
    virtual void reload() = 0;
    virtual void stop() = 0;
    virtual void goBack() = 0;
    virtual void goForward() = 0;

    virtual std::string title() const = 0;
    virtual std::string url() const = 0;
    virtual bool isLoading() const = 0;
    virtual double progress() const = 0;
    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;

    // The result as JSON text (a string comes quoted), or the page's error.
    virtual void evaluate(const std::string& script, Evaluation done) = 0;
    virtual void addMessageHandler(const std::string& name) = 0;
    virtual void removeMessageHandler(const std::string& name) = 0;
    virtual void setUserScripts(const std::vector<UserScript>& scripts) = 0;
    virtual void setUserAgent(const std::string& userAgent) = 0;

    // The visible page as an ARGB32 image surface the callee takes (null when
    // none could be made).
    virtual void snapshot(Snapshot done) = 0;

    // Input in the view's points.
    virtual void pointer(PointerPhase phase, double x, double y) = 0;
    virtual void scroll(double x, double y, double dx, double dy) = 0;
    virtual void typeText(const std::string& utf8) = 0;
    // A key by its X keysym name ("Return", "BackSpace", "Tab").
    virtual void pressKey(const std::string& name) = 0;
};

struct EngineSetup {
    // Where the engine keeps its data and cookies (in the sandbox's Library)
    // and its caches.
    std::string dataDirectory;
    std::string cacheDirectory;
    // The app's sandbox: the web process may read it, and file URLs load
    // only when the check says the file is inside it.
    std::string sandboxRoot;
    std::function<bool(const std::string& fileURL)> isSandboxFile;
    std::function<void(bool warning, const std::string& line)> log;
    // Device pixels per point: pages are drawn as sharp as the screen.
    int deviceScale = 1;
};

class Engine {
public:
    virtual ~Engine() = default;

    virtual std::unique_ptr<Page> createPage(PageClient& client, int width, int height) = 0;

    // The toolkit's main context, served by the platform's run loop.
    virtual int prepare(std::vector<RunLoop::PollDescriptor>& fds) = 0;
    virtual bool dispatch(std::vector<RunLoop::PollDescriptor>& fds) = 0;

    // Cookies of the address's domain; set; deleted for a domain.
    virtual void cookies(const std::string& url, std::function<void(std::vector<Cookie>)> done) = 0;
    virtual void setCookie(const Cookie& cookie, std::function<void()> done) = 0;
    virtual void deleteCookies(const std::string& domain, std::function<void()> done) = 0;
    // A memory warning: the engine lets go of what it can make again.
    virtual void releaseCaches() = 0;
    // The web process's resident memory in KiB, 0 when unknown.
    virtual long webProcessResidentKiB() const = 0;
};

// The module's one entry point. Null with the reason in `error` when the
// engine cannot run here (no display, say).
using CreateEngineFunction = Engine* (*)(const EngineSetup& setup, std::string& error);
constexpr const char* kCreateEngineSymbol = "quorbelCreateWebEngine";

} // namespace platform::web
