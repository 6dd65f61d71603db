// The web engine module: WebKitGTK pages in GTK offscreen windows, with
// GLib's main context handed to the platform's run loop. Opened with dlopen
// by the platform (platform/ui/web/WebEngineLoader.cpp) the first time a web
// view shows a page; it uses nothing of the platform but the boundary header.
#include "platform/ui/web/WebEngine.h"

#include <cairo.h>
#include <gtk/gtk.h>
#include <gdk/gdkx.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace platform::web;

std::string text(const char* s) { return s ? std::string(s) : std::string(); }

std::string schemeOf(const std::string& url)
{
    auto colon = url.find(':');
    if (colon == std::string::npos)
        return {};
    std::string scheme = url.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return scheme;
}

// What the engine itself may load: the network, the sandbox's own files and
// the empty page. Every other scheme is the app's to handle.
bool engineLoads(const std::string& url, const EngineSetup& setup, bool& outsideSandbox)
{
    outsideSandbox = false;
    const std::string scheme = schemeOf(url);
    if (scheme == "http" || scheme == "https" || url == "about:blank")
        return true;
    if (scheme == "file") {
        outsideSandbox = !setup.isSandboxFile || !setup.isSandboxFile(url);
        return !outsideSandbox;
    }
    return false;
}

// scheme://host:port of an address, in small letters; "" for none.
std::string originOf(const std::string& url)
{
    GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri)
        return {};
    std::string origin;
    const char* scheme = g_uri_get_scheme(uri);
    const char* host = g_uri_get_host(uri);
    if (scheme && host && *host) {
        origin = std::string(scheme) + "://" + host;
        if (g_uri_get_port(uri) > 0)
            origin += ":" + std::to_string(g_uri_get_port(uri));
        std::transform(origin.begin(), origin.end(), origin.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    }
    g_uri_unref(uri);
    return origin;
}

// An address as the engine writes it, to compare one the app asked for with
// the navigation the engine makes of it.
std::string normalized(const std::string& url)
{
    GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri)
        return url;
    char* written = g_uri_to_string(uri);
    std::string result = text(written);
    g_free(written);
    g_uri_unref(uri);
    return result;
}

class GtkEngine;

// The state callbacks reach; it outlives the page while the engine still has
// callbacks of it pending.
struct PageCore {
    GtkEngine* engine = nullptr;
    PageClient* client = nullptr;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    WebKitUserContentManager* content = nullptr;
    std::set<std::string> handlers;
    bool alive = true;
    std::weak_ptr<PageCore> self;
    // Scripts sent and not yet answered.
    int unanswered = 0;
    // The address of the load under way.
    std::string started;
    gint64 lastSnapshot = 0;

    // The engine asks about each navigation without saying which frame of
    // the page makes it. The view's policy (kFramePolicy) keeps every frame
    // from going to an address the engine does not load, so such a
    // navigation is always the page's own. One the engine loads counts as the
    // page's unless it shows it is a frame's:
    // - sent with another origin than the page's as its referrer: a frame of
    //   another host going somewhere in its own place;
    // - otherwise, the address a frame element of the page points at: a
    //   frame's first load, which the page's own script world is asked about
    //   (kFrameElementsScript) while the decision waits.
    std::string pageOrigin;
    // Addresses the app asked to load, until their navigation comes.
    std::vector<std::string> appLoads;
    // The app went back or forward in the page's history.
    bool appHistory = false;
};

// The engine lets go of its script context after a while without scripts,
// which ends the context's machine inside the toolkit's loop. The program's
// checked builds stop at that teardown (the machine's shared counters were
// built without the checks), so the first context stays for the life of the
// process, as it would in a busy app.
void keepScriptContext(JSCValue* value)
{
    static JSCContext* kept = nullptr;
    if (!kept)
        kept = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
}

template <typename F>
struct Pending {
    std::weak_ptr<PageCore> page;
    F done;
};

// A navigation decision held while the page is asked about its frames.
struct FrameQuestion {
    std::string url;
    std::function<void()> decide;
    WebKitPolicyDecision* decision = nullptr;
};

// Every frame of every page may show web pages, the sandbox's files and
// data, never an address the engine does not load (an app command, a
// telephone number, a bridge call): the engine refuses those itself before
// the view is asked, so what is asked about is the page's own. The engine
// applies it to each document as if its server had sent it, beside the
// document's own policy.
constexpr const char* kFramePolicy = "frame-src * data: blob: about: file:";

// The app's own script world in the page: the page's scripts neither see nor
// change what runs there.
constexpr const char* kFrameWorld = "quorbel-frames";

// The addresses the page's frame elements point at, in the page and in each
// of its frames that shows a document of the page's own origin.
constexpr const char* kFrameElementsScript = R"((function () {
  var found = [];
  (function walk(doc) {
    var frames = doc.querySelectorAll('iframe, frame, object');
    for (var i = 0; i < frames.length; ++i) {
      var f = frames[i];
      var address = f.localName === 'object' ? f.data : f.src;
      if (address)
        found.push(String(address));
      var inner = null;
      try { inner = f.contentDocument; } catch (e) { }
      if (inner)
        walk(inner);
    }
  })(document);
  return found;
})())";

class GtkPage final : public Page {
public:
    GtkPage(GtkEngine& engine, WebKitWebContext* context, PageClient& client, int width, int height);
    ~GtkPage() override;

    void setSize(int width, int height) override
    {
        gtk_widget_set_size_request(GTK_WIDGET(core_->view), std::max(1, width), std::max(1, height));
        gtk_window_resize(GTK_WINDOW(core_->window), std::max(1, width), std::max(1, height));
    }
    void loadURL(const std::string& url) override
    {
        appLoad(url);
        webkit_web_view_load_uri(core_->view, url.c_str());
    }
    void loadURLWithHeaders(const std::string& url, const std::vector<std::pair<std::string, std::string>>& headers) override
    {
        appLoad(url);
        WebKitURIRequest* request = webkit_uri_request_new(url.c_str());
        if (SoupMessageHeaders* sent = webkit_uri_request_get_http_headers(request))
            for (const auto& [name, value] : headers)
                soup_message_headers_replace(sent, name.c_str(), value.c_str());
        webkit_web_view_load_request(core_->view, request);
        g_object_unref(request);
    }
    void loadHTML(const std::string& html, const std::string& baseURL) override
    {
        appLoad(baseURL.empty() ? "about:blank" : baseURL);
        webkit_web_view_load_html(core_->view, html.c_str(), baseURL.empty() ? nullptr : baseURL.c_str());
    }
    void loadData(const std::string& data, const std::string& mimeType, const std::string& encoding,
        const std::string& baseURL) override
    {
        appLoad(baseURL.empty() ? "about:blank" : baseURL);
        GBytes* bytes = g_bytes_new(data.data(), data.size());
        webkit_web_view_load_bytes(core_->view, bytes, mimeType.empty() ? nullptr : mimeType.c_str(),
            encoding.empty() ? nullptr : encoding.c_str(), baseURL.empty() ? nullptr : baseURL.c_str());
        g_bytes_unref(bytes);
    }
    void reload() override
    {
        appLoad(url());
        webkit_web_view_reload(core_->view);
    }
    void appLoad(const std::string& url)
    {
        auto& loads = core_->appLoads;
        loads.push_back(normalized(url));
        if (loads.size() > 8)
            loads.erase(loads.begin());
    }
    void stop() override { webkit_web_view_stop_loading(core_->view); }
    void goBack() override
    {
        core_->appHistory = true;
        webkit_web_view_go_back(core_->view);
    }
    void goForward() override
    {
        core_->appHistory = true;
        webkit_web_view_go_forward(core_->view);
    }

    std::string title() const override { return text(webkit_web_view_get_title(core_->view)); }
    std::string url() const override { return text(webkit_web_view_get_uri(core_->view)); }
    bool isLoading() const override { return webkit_web_view_is_loading(core_->view); }
    double progress() const override { return webkit_web_view_get_estimated_load_progress(core_->view); }
    bool canGoBack() const override { return webkit_web_view_can_go_back(core_->view); }
    bool canGoForward() const override { return webkit_web_view_can_go_forward(core_->view); }

    void evaluate(const std::string& script, Evaluation done) override
    {
        auto* pending = new Pending<Evaluation> { core_, std::move(done) };
        ++core_->unanswered;
        webkit_web_view_evaluate_javascript(core_->view, script.c_str(), gssize(script.size()), nullptr, nullptr,
            nullptr, &GtkPage::evaluated, pending);
    }
    void addMessageHandler(const std::string& name) override
    {
        if (!core_->handlers.insert(name).second)
            return;
        const std::string signal = "script-message-received::" + name;
        g_signal_connect(core_->content, signal.c_str(), G_CALLBACK(&GtkPage::messageReceived), core_.get());
        webkit_user_content_manager_register_script_message_handler(core_->content, name.c_str());
    }
    void removeMessageHandler(const std::string& name) override
    {
        if (core_->handlers.erase(name))
            webkit_user_content_manager_unregister_script_message_handler(core_->content, name.c_str());
    }
    void setUserScripts(const std::vector<UserScript>& scripts) override
    {
        webkit_user_content_manager_remove_all_scripts(core_->content);
        for (const auto& s : scripts) {
            WebKitUserScript* script = webkit_user_script_new(s.source.c_str(),
                s.mainFrameOnly ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                s.atDocumentStart ? WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START : WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END,
                nullptr, nullptr);
            webkit_user_content_manager_add_script(core_->content, script);
            webkit_user_script_unref(script);
        }
    }
    void setUserAgent(const std::string& userAgent) override
    {
        webkit_settings_set_user_agent(webkit_web_view_get_settings(core_->view), userAgent.empty() ? nullptr : userAgent.c_str());
    }

    void snapshot(Snapshot done) override
    {
        // At most one picture a frame, however often the page changes.
        const gint64 wait = core_->lastSnapshot + kFrameMicroseconds - g_get_monotonic_time();
        if (wait <= 0) {
            takeSnapshot(core_, std::move(done));
            return;
        }
        auto* pending = new Pending<Snapshot> { core_, std::move(done) };
        g_timeout_add(guint(wait / 1000 + 1), [](gpointer data) -> gboolean {
            std::unique_ptr<Pending<Snapshot>> later(static_cast<Pending<Snapshot>*>(data));
            if (auto page = later->page.lock(); page && page->alive)
                takeSnapshot(page, std::move(later->done));
            return G_SOURCE_REMOVE;
        }, pending);
    }

    void pointer(PointerPhase phase, double x, double y) override;
    void scroll(double x, double y, double dx, double dy) override;
    void typeText(const std::string& utf8) override;
    void pressKey(const std::string& name) override;

private:
    static void evaluated(GObject* object, GAsyncResult* result, gpointer data);
    static void snapshotTaken(GObject* object, GAsyncResult* result, gpointer data);
    static void takeSnapshot(const std::shared_ptr<PageCore>& core, Snapshot done)
    {
        core->lastSnapshot = g_get_monotonic_time();
        auto* pending = new Pending<Snapshot> { core, std::move(done) };
        webkit_web_view_get_snapshot(core->view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
            &GtkPage::snapshotTaken, pending);
    }
    static constexpr gint64 kFrameMicroseconds = 1'000'000 / 60;
    static void messageReceived(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data);
    static gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data);
    static void frameElementsRead(GObject* object, GAsyncResult* result, gpointer data);
    static void loadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data);
    static gboolean loadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data);
    static void propertyChanged(GObject*, GParamSpec*, gpointer data);
    static gboolean damaged(GtkWidget*, GdkEvent*, gpointer data);
    static GtkWidget* createRequested(WebKitWebView*, WebKitNavigationAction* action, gpointer data);

    void sendKey(guint keyval, bool press);
    void deliver(GdkEvent* event);
    void focus();

    std::shared_ptr<PageCore> core_;
    double pointerX_ = 0;
    double pointerY_ = 0;
    bool pressed_ = false;
    bool focused_ = false;
};

class GtkEngine final : public Engine {
public:
    GtkEngine(const EngineSetup& setup, WebKitWebContext* context, WebKitWebsiteDataManager* data)
        : setup_(setup), context_(context), data_(data)
    {
        g_signal_connect(context_, "download-started", G_CALLBACK(&GtkEngine::downloadStarted), this);
    }
    ~GtkEngine() override
    {
        g_signal_handlers_disconnect_by_data(context_, this);
        g_object_unref(context_);
        g_object_unref(data_);
    }

    std::unique_ptr<Page> createPage(PageClient& client, int width, int height) override
    {
        return std::make_unique<GtkPage>(*this, context_, client, width, height);
    }

    int prepare(std::vector<platform::RunLoop::PollDescriptor>& fds) override
    {
        GMainContext* main = g_main_context_default();
        g_main_context_prepare(main, &priority_);
        std::vector<GPollFD> polled(16);
        gint timeout = -1;
        for (;;) {
            gint n = g_main_context_query(main, priority_, &timeout, polled.data(), gint(polled.size()));
            if (n <= gint(polled.size())) {
                polled.resize(std::size_t(n));
                break;
            }
            polled.resize(std::size_t(n));
        }
        fds.clear();
        for (const auto& p : polled)
            fds.push_back({ p.fd, short(p.events), 0 });
        return timeout;
    }

    bool dispatch(std::vector<platform::RunLoop::PollDescriptor>& fds) override
    {
        GMainContext* main = g_main_context_default();
        std::vector<GPollFD> polled;
        polled.reserve(fds.size());
        for (const auto& d : fds)
            polled.push_back({ d.fd, gushort(d.events), gushort(d.revents) });
        if (!g_main_context_check(main, priority_, polled.data(), gint(polled.size())))
            return false;
        g_main_context_dispatch(main);
        return true;
    }

    void cookies(const std::string& url, std::function<void(std::vector<Cookie>)> done) override
    {
        auto* pending = new std::function<void(std::vector<Cookie>)>(std::move(done));
        webkit_cookie_manager_get_cookies(cookieManager(), url.c_str(), nullptr, &GtkEngine::cookiesRead, pending);
    }
    void setCookie(const Cookie& cookie, std::function<void()> done) override
    {
        int maxAge = -1;
        if (cookie.expires > 0)
            maxAge = std::max(0, int(cookie.expires - double(g_get_real_time()) / 1e6));
        SoupCookie* c = soup_cookie_new(cookie.name.c_str(), cookie.value.c_str(), cookie.domain.c_str(),
            cookie.path.empty() ? "/" : cookie.path.c_str(), maxAge);
        soup_cookie_set_secure(c, cookie.secure);
        soup_cookie_set_http_only(c, cookie.httpOnly);
        auto* pending = new std::function<void()>(std::move(done));
        webkit_cookie_manager_add_cookie(cookieManager(), c, nullptr, &GtkEngine::cookieDone, pending);
        soup_cookie_free(c);
    }
    void deleteCookies(const std::string& domain, std::function<void()> done) override
    {
        // Every cookie of the domain and of its subdomains, whatever its path.
        // An empty domain names none (rather than every site).
        auto* pending = new std::pair<std::string, std::function<void()>>(domain, std::move(done));
        webkit_website_data_manager_fetch(data_, WEBKIT_WEBSITE_DATA_COOKIES, nullptr, &GtkEngine::cookieSitesFetched, pending);
    }
    void releaseCaches() override
    {
        webkit_web_context_clear_cache(context_);
        webkit_website_data_manager_clear(data_, WebKitWebsiteDataTypes(WEBKIT_WEBSITE_DATA_MEMORY_CACHE), 0, nullptr, nullptr, nullptr);
    }
    long webProcessResidentKiB() const override;

    const EngineSetup& setup() const { return setup_; }
    void log(bool warning, const std::string& line) const
    {
        if (setup_.log)
            setup_.log(warning, line);
    }

private:
    WebKitCookieManager* cookieManager() const { return webkit_website_data_manager_get_cookie_manager(data_); }

    static void downloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer data)
    {
        // Downloads are the app's decision, made as a navigation: the engine
        // never writes one itself.
        static_cast<GtkEngine*>(data)->log(false, "a download the page asked for was not started");
        webkit_download_cancel(download);
    }

    static void cookiesRead(GObject* object, GAsyncResult* result, gpointer data)
    {
        std::unique_ptr<std::function<void(std::vector<Cookie>)>> done(static_cast<std::function<void(std::vector<Cookie>)>*>(data));
        GList* list = webkit_cookie_manager_get_cookies_finish(WEBKIT_COOKIE_MANAGER(object), result, nullptr);
        std::vector<Cookie> cookies;
        for (GList* l = list; l; l = l->next) {
            auto* c = static_cast<SoupCookie*>(l->data);
            Cookie cookie;
            cookie.name = text(soup_cookie_get_name(c));
            cookie.value = text(soup_cookie_get_value(c));
            cookie.domain = text(soup_cookie_get_domain(c));
            cookie.path = text(soup_cookie_get_path(c));
            cookie.secure = soup_cookie_get_secure(c);
            cookie.httpOnly = soup_cookie_get_http_only(c);
            if (GDateTime* expires = soup_cookie_get_expires(c))
                cookie.expires = double(g_date_time_to_unix(expires));
            cookies.push_back(std::move(cookie));
        }
        g_list_free_full(list, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
        if (*done)
            (*done)(std::move(cookies));
    }
    static void cookieDone(GObject* object, GAsyncResult* result, gpointer data)
    {
        std::unique_ptr<std::function<void()>> done(static_cast<std::function<void()>*>(data));
        webkit_cookie_manager_add_cookie_finish(WEBKIT_COOKIE_MANAGER(object), result, nullptr);
        if (*done)
            (*done)();
    }
    static void cookieSitesFetched(GObject* object, GAsyncResult* result, gpointer data)
    {
        std::unique_ptr<std::pair<std::string, std::function<void()>>> pending(
            static_cast<std::pair<std::string, std::function<void()>>*>(data));
        auto* manager = WEBKIT_WEBSITE_DATA_MANAGER(object);
        GList* sites = webkit_website_data_manager_fetch_finish(manager, result, nullptr);
        GList* matching = nullptr;
        const std::string& domain = pending->first;
        for (GList* l = sites; l; l = l->next) {
            std::string name = text(webkit_website_data_get_name(static_cast<WebKitWebsiteData*>(l->data)));
            auto endsWith = [&](const std::string& s) { return s.size() >= domain.size() && s.compare(s.size() - domain.size(), domain.size(), domain) == 0; };
            if (!domain.empty() && (name == domain || (endsWith(name) && name.size() > domain.size() && name[name.size() - domain.size() - 1] == '.')))
                matching = g_list_prepend(matching, l->data);
        }
        if (!matching) {
            // The engine never finishes a removal of nothing: the caller
            // still hears, once, that the domain holds no cookie.
            g_list_free_full(sites, reinterpret_cast<GDestroyNotify>(webkit_website_data_unref));
            if (pending->second)
                pending->second();
            return;
        }
        auto* done = new std::function<void()>(std::move(pending->second));
        webkit_website_data_manager_remove(manager, WEBKIT_WEBSITE_DATA_COOKIES, matching, nullptr,
            [](GObject* o, GAsyncResult* r, gpointer d) {
                std::unique_ptr<std::function<void()>> f(static_cast<std::function<void()>*>(d));
                webkit_website_data_manager_remove_finish(WEBKIT_WEBSITE_DATA_MANAGER(o), r, nullptr);
                if (*f)
                    (*f)();
            },
            done);
        g_list_free(matching);
        g_list_free_full(sites, reinterpret_cast<GDestroyNotify>(webkit_website_data_unref));
    }

    EngineSetup setup_;
    WebKitWebContext* context_ = nullptr;
    WebKitWebsiteDataManager* data_ = nullptr;
    gint priority_ = 0;
};

long GtkEngine::webProcessResidentKiB() const
{
    // The web processes are ours: children, or grandchildren under the
    // sandbox (bubblewrap between).
    struct Process {
        long parent = 0;
        long residentKiB = 0;
        bool web = false;
    };
    std::map<long, Process> processes;
    GDir* proc = g_dir_open("/proc", 0, nullptr);
    if (!proc)
        return 0;
    while (const char* entry = g_dir_read_name(proc)) {
        if (!g_ascii_isdigit(entry[0]))
            continue;
        std::ifstream status(std::string("/proc/") + entry + "/status");
        Process p;
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("Name:", 0) == 0)
                p.web = line.find("WebKitWebProces") != std::string::npos;
            else if (line.rfind("PPid:", 0) == 0)
                p.parent = std::atol(line.c_str() + 5);
            else if (line.rfind("VmRSS:", 0) == 0)
                p.residentKiB = std::atol(line.c_str() + 6);
        }
        processes[std::atol(entry)] = p;
    }
    g_dir_close(proc);
    const long self = long(getpid());
    long total = 0;
    for (const auto& [pid, p] : processes) {
        if (!p.web)
            continue;
        long up = p.parent;
        for (int depth = 0; depth < 3 && up > 1; ++depth) {
            if (up == self) {
                total += p.residentKiB;
                break;
            }
            auto it = processes.find(up);
            up = it == processes.end() ? 0 : it->second.parent;
        }
    }
    return total;
}

GtkPage::GtkPage(GtkEngine& engine, WebKitWebContext* context, PageClient& client, int width, int height)
    : core_(std::make_shared<PageCore>())
{
    core_->engine = &engine;
    core_->client = &client;
    core_->content = webkit_user_content_manager_new();
    WebKitSettings* settings = webkit_settings_new();
    // Under Xvfb and on a plain X server there is no GPU to share.
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
    webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_default_charset(settings, "utf-8");
    core_->self = core_;
    core_->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
        core_->content, "settings", settings, "default-content-security-policy", kFramePolicy, nullptr));
    g_object_unref(settings);
    g_object_ref_sink(core_->view);
    core_->window = gtk_offscreen_window_new();
    gtk_container_add(GTK_CONTAINER(core_->window), GTK_WIDGET(core_->view));
    setSize(width, height);
    gtk_widget_show_all(core_->window);

    auto* data = core_.get();
    g_signal_connect(core_->view, "decide-policy", G_CALLBACK(&GtkPage::decidePolicy), data);
    g_signal_connect(core_->view, "load-changed", G_CALLBACK(&GtkPage::loadChanged), data);
    g_signal_connect(core_->view, "load-failed", G_CALLBACK(&GtkPage::loadFailed), data);
    g_signal_connect(core_->view, "create", G_CALLBACK(&GtkPage::createRequested), data);
    for (const char* property : { "notify::title", "notify::uri", "notify::estimated-load-progress", "notify::is-loading" })
        g_signal_connect(core_->view, property, G_CALLBACK(&GtkPage::propertyChanged), data);
    g_signal_connect(core_->window, "damage-event", G_CALLBACK(&GtkPage::damaged), data);
}

GtkPage::~GtkPage()
{
    core_->alive = false;
    g_signal_handlers_disconnect_by_data(core_->view, core_.get());
    g_signal_handlers_disconnect_by_data(core_->content, core_.get());
    g_signal_handlers_disconnect_by_data(core_->window, core_.get());
    // A page still running a script that never answered keeps its process
    // busy after the view has gone: it ends with the view.
    if (core_->unanswered > 0)
        webkit_web_view_terminate_web_process(core_->view);
    webkit_web_view_stop_loading(core_->view);
    for (const auto& name : core_->handlers)
        webkit_user_content_manager_unregister_script_message_handler(core_->content, name.c_str());
    gtk_widget_destroy(core_->window);
    g_object_unref(core_->view);
    g_object_unref(core_->content);
}

void GtkPage::evaluated(GObject* object, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<Pending<Evaluation>> pending(static_cast<Pending<Evaluation>*>(data));
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(object), result, &error);
    auto page = pending->page.lock();
    if (page)
        --page->unanswered;
    if (!page || !page->alive || !pending->done) {
        if (value)
            g_object_unref(value);
        g_clear_error(&error);
        return;
    }
    if (!value) {
        std::string message = error ? text(error->message) : std::string("the script failed");
        g_clear_error(&error);
        pending->done(false, {}, message);
        return;
    }
    keepScriptContext(value);
    std::string json;
    if (!jsc_value_is_undefined(value)) {
        char* s = jsc_value_to_json(value, 0);
        json = text(s);
        g_free(s);
    }
    g_object_unref(value);
    pending->done(true, json, {});
}

void GtkPage::snapshotTaken(GObject* object, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<Pending<Snapshot>> pending(static_cast<Pending<Snapshot>*>(data));
    cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(object), result, nullptr);
    auto page = pending->page.lock();
    if (!page || !page->alive || !pending->done) {
        if (surface)
            cairo_surface_destroy(surface);
        return;
    }
    cairo_surface_t* image = nullptr;
    if (surface) {
        // The caller keeps an image surface of its own, whatever kind the
        // engine handed back.
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        cairo_t* probe = cairo_create(surface);
        cairo_clip_extents(probe, &x1, &y1, &x2, &y2);
        cairo_destroy(probe);
        int width = int(x2 - x1);
        int height = int(y2 - y1);
        if (cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE) {
            width = cairo_image_surface_get_width(surface);
            height = cairo_image_surface_get_height(surface);
        }
        if (width > 0 && height > 0) {
            image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
            cairo_t* cr = cairo_create(image);
            cairo_set_source_surface(cr, surface, 0, 0);
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_paint(cr);
            cairo_destroy(cr);
        }
        cairo_surface_destroy(surface);
    }
    pending->done(image);
}

void GtkPage::messageReceived(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data)
{
    auto* core = static_cast<PageCore*>(data);
    if (!core->alive || !result)
        return;
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    std::string json = "null";
    if (value && !jsc_value_is_undefined(value)) {
        char* s = jsc_value_to_json(value, 0);
        if (s)
            json = s;
        g_free(s);
    }
    // The signal's detail is the handler's name; the manager is ours alone,
    // so the name comes back from the value's registration.
    const GSignalInvocationHint* hint = g_signal_get_invocation_hint(core->content);
    std::string name = hint ? text(g_quark_to_string(hint->detail)) : std::string();
    core->client->scriptMessage(name, json);
}

gboolean GtkPage::decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data)
{
    auto* core = static_cast<PageCore*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        // What the engine cannot show is never downloaded by it.
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        if (!webkit_response_policy_decision_is_mime_type_supported(response)) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) {
            // A frame's document is the page's business, not the app's.
            webkit_policy_decision_use(decision);
            return TRUE;
        }
        WebKitURIResponse* reply = webkit_response_policy_decision_get_response(response);
        Response r;
        r.url = text(webkit_uri_response_get_uri(reply));
        r.status = int(webkit_uri_response_get_status_code(reply));
        r.mimeType = text(webkit_uri_response_get_mime_type(reply));
        if (SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(reply)) {
            SoupMessageHeadersIter it;
            soup_message_headers_iter_init(&it, headers);
            const char* name = nullptr;
            const char* value = nullptr;
            while (soup_message_headers_iter_next(&it, &name, &value))
                r.headers.emplace_back(text(name), text(value));
        }
        g_object_ref(decision);
        core->client->decideResponse(r, [decision](bool allow) {
            if (allow)
                webkit_policy_decision_use(decision);
            else
                webkit_policy_decision_ignore(decision);
            g_object_unref(decision);
        });
        return TRUE;
    }
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    NavigationRequest r;
    r.url = text(webkit_uri_request_get_uri(request));
    r.method = text(webkit_uri_request_get_http_method(request));
    if (r.method.empty())
        r.method = "GET";
    switch (webkit_navigation_action_get_navigation_type(action)) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED: r.kind = NavigationKind::Link; break;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED: r.kind = NavigationKind::Form; break;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD: r.kind = NavigationKind::BackForward; break;
    case WEBKIT_NAVIGATION_TYPE_RELOAD: r.kind = NavigationKind::Reload; break;
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED: r.kind = NavigationKind::FormResubmit; break;
    default: r.kind = NavigationKind::Other; break;
    }
    r.newWindow = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
    bool outside = false;
    const bool loads = engineLoads(r.url, core->engine->setup(), outside);
    if (outside) {
        core->engine->log(true, "a page asked for a file outside the sandbox; refused");
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    // The frame's name is the target a link names, not the frame that
    // navigates: which frame it is shows as PageCore says.
    r.mainFrame = !r.newWindow;
    auto& asked = core->appLoads;
    const auto byApp = std::find(asked.begin(), asked.end(), normalized(r.url));
    bool askPage = false;
    if (byApp != asked.end()) {
        asked.erase(asked.begin(), byApp + 1);
    } else if (r.kind == NavigationKind::BackForward && std::exchange(core->appHistory, false)) {
        // The app's own step in the history.
    } else if (!r.newWindow && loads) {
        const char* referrer = nullptr;
        if (SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request))
            referrer = soup_message_headers_get_one(headers, "Referer");
        // A step in the history or a reload is sent with the referrer the
        // document first had, whoever's it was.
        const bool ownReferrer = r.kind == NavigationKind::BackForward || r.kind == NavigationKind::Reload || !referrer
            || originOf(referrer) == core->pageOrigin;
        r.mainFrame = ownReferrer;
        // A frame's first load comes as a plain navigation to a web page,
        // never one the engine must answer at once (the empty page of a new
        // frame is), so the page can be asked while the decision waits.
        const std::string scheme = schemeOf(r.url);
        askPage = ownReferrer && r.kind == NavigationKind::Other && (scheme == "http" || scheme == "https")
            && !core->pageOrigin.empty();
    }
    if (!r.mainFrame && !r.newWindow) {
        // Subframes of a page load what the page is allowed to load.
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    g_object_ref(decision);
    auto decide = [core, decision, loads, r]() {
        core->client->decideNavigation(r, [decision, loads, newWindow = r.newWindow](bool allow) {
            // Other schemes are the app's to open; the engine loads none.
            if (allow && loads && !newWindow)
                webkit_policy_decision_use(decision);
            else
                webkit_policy_decision_ignore(decision);
            g_object_unref(decision);
        });
    };
    if (!askPage) {
        decide();
        return TRUE;
    }
    // Whether a frame element of the page points at the address: asked in a
    // script world of the app's own, so the page's scripts cannot answer.
    auto* pending = new Pending<FrameQuestion> { core->self, { normalized(r.url), std::move(decide), decision } };
    webkit_web_view_evaluate_javascript(core->view, kFrameElementsScript, -1, kFrameWorld, nullptr, nullptr,
        &GtkPage::frameElementsRead, pending);
    return TRUE;
}

void GtkPage::frameElementsRead(GObject* object, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<Pending<FrameQuestion>> pending(static_cast<Pending<FrameQuestion>*>(data));
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(object), result, nullptr);
    bool frame = false;
    if (value)
        keepScriptContext(value);
    if (value && jsc_value_is_array(value)) {
        // ["address", ...]: each one as the engine writes it.
        for (guint i = 0;; ++i) {
            JSCValue* item = jsc_value_object_get_property_at_index(value, i);
            const bool more = item && jsc_value_is_string(item);
            if (more) {
                char* address = jsc_value_to_string(item);
                frame = frame || normalized(text(address)) == pending->done.url;
                g_free(address);
            }
            if (item)
                g_object_unref(item);
            if (!more)
                break;
        }
    }
    if (value)
        g_object_unref(value);
    WebKitPolicyDecision* decision = pending->done.decision;
    auto page = pending->page.lock();
    if (!page || !page->alive) {
        webkit_policy_decision_ignore(decision);
        g_object_unref(decision);
        return;
    }
    if (frame) {
        // A frame's first load: the page's frames load what they may.
        webkit_policy_decision_use(decision);
        g_object_unref(decision);
        return;
    }
    pending->done.decide();
}

void GtkPage::loadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data)
{
    auto* core = static_cast<PageCore*>(data);
    switch (event) {
    case WEBKIT_LOAD_STARTED:
        core->started = text(webkit_web_view_get_uri(view));
        core->client->loadStarted();
        break;
    case WEBKIT_LOAD_COMMITTED: {
        // A new document: its own origin.
        core->pageOrigin = originOf(text(webkit_web_view_get_uri(view)));
        // The engine never connects to a few well-known ports (1, 7, 25,
        // ...) and reports no failure for a load of one: it shows the empty
        // page in its place. The app hears of the failure such a load is.
        const std::string scheme = schemeOf(core->started);
        if ((scheme == "http" || scheme == "https") && text(webkit_web_view_get_uri(view)) == "about:blank") {
            LoadError e;
            e.domain = text(g_quark_to_string(WEBKIT_POLICY_ERROR));
            e.code = WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT;
            e.message = "Not allowed to use restricted network port";
            e.failingURL = core->started;
            core->client->loadFailed(e);
            break;
        }
        core->client->loadCommitted();
        break;
    }
    case WEBKIT_LOAD_FINISHED:
        core->client->loadFinished();
        core->client->frameChanged();
        break;
    default: break;
    }
}

gboolean GtkPage::loadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data)
{
    auto* core = static_cast<PageCore*>(data);
    LoadError e;
    e.failingURL = text(uri);
    e.message = error ? text(error->message) : std::string();
    e.domain = error ? text(g_quark_to_string(error->domain)) : std::string();
    e.code = error ? error->code : 0;
    core->client->loadFailed(e);
    // No error page of the engine's own: the app shows the failure.
    return TRUE;
}

void GtkPage::propertyChanged(GObject*, GParamSpec*, gpointer data)
{
    static_cast<PageCore*>(data)->client->pageChanged();
}

gboolean GtkPage::damaged(GtkWidget*, GdkEvent*, gpointer data)
{
    static_cast<PageCore*>(data)->client->frameChanged();
    return FALSE;
}

GtkWidget* GtkPage::createRequested(WebKitWebView*, WebKitNavigationAction*, gpointer)
{
    // New windows went to the decision as navigations; none is made here.
    return nullptr;
}

void GtkPage::focus()
{
    if (focused_)
        return;
    focused_ = true;
    GtkWidget* widget = GTK_WIDGET(core_->view);
    gtk_widget_grab_focus(widget);
    GdkEvent* event = gdk_event_new(GDK_FOCUS_CHANGE);
    event->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(core_->window)));
    event->focus_change.send_event = TRUE;
    event->focus_change.in = TRUE;
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    // To the view alone: the offscreen window has no place on the window
    // system to take the focus of.
    gtk_widget_send_focus_change(widget, event);
    gdk_event_free(event);
}

void GtkPage::deliver(GdkEvent* event)
{
    // The window system is asked about the pointer over an offscreen window
    // it does not know; the toolkit's answer without it is the right one, so
    // the error is dropped rather than ending the process.
    GdkDisplay* display = gdk_display_get_default();
    const bool x11 = GDK_IS_X11_DISPLAY(display);
    if (x11)
        gdk_x11_display_error_trap_push(display);
    gtk_widget_event(GTK_WIDGET(core_->view), event);
    if (x11)
        gdk_x11_display_error_trap_pop_ignored(display);
    gdk_event_free(event);
}

void GtkPage::pointer(PointerPhase phase, double x, double y)
{
    focus();
    GtkWidget* widget = GTK_WIDGET(core_->view);
    GdkWindow* window = gtk_widget_get_window(widget);
    if (!window)
        return;
    GdkDevice* device = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
    GdkEvent* event = nullptr;
    if (phase == PointerPhase::Move) {
        event = gdk_event_new(GDK_MOTION_NOTIFY);
        event->motion.window = GDK_WINDOW(g_object_ref(window));
        event->motion.x = x;
        event->motion.y = y;
        event->motion.x_root = x;
        event->motion.y_root = y;
        event->motion.state = pressed_ ? GDK_BUTTON1_MASK : 0;
        event->motion.time = GDK_CURRENT_TIME;
    } else {
        event = gdk_event_new(phase == PointerPhase::Down ? GDK_BUTTON_PRESS : GDK_BUTTON_RELEASE);
        event->button.window = GDK_WINDOW(g_object_ref(window));
        event->button.x = x;
        event->button.y = y;
        event->button.x_root = x;
        event->button.y_root = y;
        event->button.button = 1;
        event->button.state = phase == PointerPhase::Up ? GDK_BUTTON1_MASK : 0;
        event->button.time = GDK_CURRENT_TIME;
        pressed_ = phase == PointerPhase::Down;
    }
    gdk_event_set_device(event, device);
    pointerX_ = x;
    pointerY_ = y;
    deliver(event);
}

void GtkPage::scroll(double x, double y, double dx, double dy)
{
    GtkWidget* widget = GTK_WIDGET(core_->view);
    GdkWindow* window = gtk_widget_get_window(widget);
    if (!window)
        return;
    GdkEvent* event = gdk_event_new(GDK_SCROLL);
    event->scroll.window = GDK_WINDOW(g_object_ref(window));
    event->scroll.x = x;
    event->scroll.y = y;
    event->scroll.direction = GDK_SCROLL_SMOOTH;
    // One unit of a smooth scroll is a wheel step; the view speaks in points.
    event->scroll.delta_x = dx / 40.0;
    event->scroll.delta_y = dy / 40.0;
    event->scroll.time = GDK_CURRENT_TIME;
    gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
    deliver(event);
}

void GtkPage::sendKey(guint keyval, bool press)
{
    GtkWidget* widget = GTK_WIDGET(core_->view);
    GdkWindow* window = gtk_widget_get_window(widget);
    if (!window)
        return;
    GdkEvent* event = gdk_event_new(press ? GDK_KEY_PRESS : GDK_KEY_RELEASE);
    event->key.window = GDK_WINDOW(g_object_ref(window));
    event->key.keyval = keyval;
    event->key.time = GDK_CURRENT_TIME;
    GdkKeymapKey* keys = nullptr;
    gint n = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval, &keys, &n) && n > 0)
        event->key.hardware_keycode = guint16(keys[0].keycode);
    g_free(keys);
    gunichar c = gdk_keyval_to_unicode(keyval);
    char utf8[8] = {};
    if (c)
        g_unichar_to_utf8(c, utf8);
    event->key.string = g_strdup(utf8);
    event->key.length = gint(std::strlen(utf8));
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    deliver(event);
}

void GtkPage::typeText(const std::string& utf8)
{
    focus();
    // Keys for what a keyboard has keys for; the rest (Chinese, say) is
    // committed as an input method commits it.
    std::string composed;
    auto commit = [&] {
        if (!composed.empty())
            webkit_web_view_execute_editing_command_with_argument(core_->view, "InsertText", composed.c_str());
        composed.clear();
    };
    for (const char* p = utf8.c_str(); *p; p = g_utf8_next_char(p)) {
        const gunichar c = g_utf8_get_char(p);
        if (c < 0x80) {
            commit();
            const guint keyval = gdk_unicode_to_keyval(c);
            sendKey(keyval, true);
            sendKey(keyval, false);
        } else {
            composed.append(p, std::size_t(g_utf8_next_char(p) - p));
        }
    }
    commit();
}

void GtkPage::pressKey(const std::string& name)
{
    focus();
    guint keyval = gdk_keyval_from_name(name.c_str());
    if (keyval == GDK_KEY_VoidSymbol)
        return;
    sendKey(keyval, true);
    sendKey(keyval, false);
}

// Whether WebKit's own sandbox can start here: bubblewrap needs user
// namespaces, which some machines do not give.
bool sandboxRuns()
{
    gchar* bwrap = g_find_program_in_path("bwrap");
    if (!bwrap)
        return false;
    const gchar* argv[] = { bwrap, "--ro-bind", "/", "/", "--unshare-user", "--unshare-pid", "--", "/bin/true", nullptr };
    gint status = -1;
    gboolean ran = g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, GSpawnFlags(G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
        nullptr, nullptr, nullptr, nullptr, &status, nullptr);
    g_free(bwrap);
    return ran && g_spawn_check_wait_status(status, nullptr);
}

} // namespace

extern "C" __attribute__((visibility("default"))) platform::web::Engine* quorbelCreateWebEngine(
    const platform::web::EngineSetup& setup, std::string& error)
{
    // No accessibility bus here: without this each process warns it found none.
    g_setenv("NO_AT_BRIDGE", "1", FALSE);
    if (!gtk_init_check(nullptr, nullptr)) {
        error = "no display the toolkit can open";
        return nullptr;
    }
    if (setup.deviceScale > 1 && GDK_IS_X11_DISPLAY(gdk_display_get_default()))
        gdk_x11_display_set_window_scale(gdk_display_get_default(), setup.deviceScale);
    // The platform's run loop serves GLib's main context on this thread.
    if (!g_main_context_acquire(g_main_context_default())) {
        error = "another thread owns the toolkit's main context";
        return nullptr;
    }
    // The engine's processes write the cookies, the pages' storage and the
    // caches into the sandbox with the modes of a desktop browser, less the
    // umask they started with: they start from this process, now and
    // whenever the engine starts one again, so from here on the process's
    // umask leaves nothing to group or others. It only ever narrows, and
    // what the app writes itself sets its modes explicitly anyway.
    const mode_t umask = ::umask(077);
    ::umask(umask | 077);
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new("base-data-directory", setup.dataDirectory.c_str(),
        "base-cache-directory", setup.cacheDirectory.c_str(), nullptr);
    const std::string cookies = setup.dataDirectory + "/cookies.sqlite";
    webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(data), cookies.c_str(),
        WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    if (sandboxRuns()) {
        webkit_web_context_set_sandbox_enabled(context, TRUE);
        if (!setup.sandboxRoot.empty())
            webkit_web_context_add_path_to_sandbox(context, setup.sandboxRoot.c_str(), TRUE);
    } else if (setup.log) {
        setup.log(true, "this machine cannot run the web process's sandbox (bubblewrap needs user namespaces); pages run without it");
    }
    return new GtkEngine(setup, context, data);
}
