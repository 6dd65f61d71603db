// The web view's engine side: pages shown, scripts run and input delivered
// through the web engine module (platform/ui/web/WebEngine.h).
#include "platform/ui/WebView.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Image.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/web/WebEngine.h"
#include "platform/ui/web/WebEngineLoader.h"
#include "platform/ui/web/URLCache.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace platform {

namespace {

WebViewNavigationType navigationTypeOf(web::NavigationKind kind)
{
    switch (kind) {
    case web::NavigationKind::Link: return WebViewNavigationType::LinkClicked;
    case web::NavigationKind::Form: return WebViewNavigationType::FormSubmitted;
    case web::NavigationKind::BackForward: return WebViewNavigationType::BackForward;
    case web::NavigationKind::Reload: return WebViewNavigationType::Reload;
    case web::NavigationKind::FormResubmit: return WebViewNavigationType::FormResubmitted;
    case web::NavigationKind::Other: return WebViewNavigationType::Other;
    }
    return WebViewNavigationType::Other;
}

// The engine's errors in the platform's domains and codes.
WebError platformError(const web::LoadError& e)
{
    WebError error;
    error.failingURL = e.failingURL;
    error.message = e.message;
    if (e.domain == "WebKitNetworkError" && e.code == 302) {
        error.domain = WebError::kURLDomain;
        error.code = WebError::kCancelled;
    } else if (e.domain == "WebKitPolicyError") {
        error.domain = WebError::kWebKitDomain;
        error.code = e.code == 100 ? WebError::kCannotShowMIMEType
            : e.code == 101        ? WebError::kCannotShowURL
            : e.code == 103        ? WebError::kCannotUseRestrictedPort
            : e.code == 204        ? WebError::kPlugInLoadHandled
                                   : WebError::kFrameLoadInterrupted;
    } else if (e.domain == "WebKitNetworkError" && e.code == 303) {
        error.domain = WebError::kURLDomain;
        error.code = WebError::kFileDoesNotExist;
    } else if (e.domain == "WebKitNetworkError" && e.code == 301) {
        error.domain = WebError::kURLDomain;
        error.code = WebError::kUnsupportedURL;
    } else if (e.domain == "g-io-error-quark" && e.code == 24) {
        error.domain = WebError::kURLDomain;
        error.code = WebError::kTimedOut;
    } else {
        error.domain = WebError::kURLDomain;
        error.code = WebError::kCannotConnectToHost;
    }
    return error;
}

// The addresses the engine loads itself; the others are the app's.
bool engineLoads(const std::string& url)
{
    auto colon = url.find(':');
    std::string scheme = colon == std::string::npos ? std::string() : url.substr(0, colon);
    for (auto& c : scheme)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return scheme == "http" || scheme == "https" || scheme == "file" || url == "about:blank";
}

} // namespace

struct WebView::EngineView final : web::PageClient {
    explicit EngineView(WebView& view)
        : view(view)
    {
    }

    // Keeps the view alive while it tells the app: a delegate may drop the
    // screen that holds it.
    std::shared_ptr<Responder> keep() const { return view.weak_from_this().lock(); }

    void decideNavigation(const web::NavigationRequest& request, std::function<void(bool allow)> decide) override
    {
        auto alive = keep();
        if (!request.mainFrame && !request.newWindow) {
            // A frame of the page goes where frames may go; the app decides
            // on the page alone, and hears nothing of a frame's addresses.
            decide(engineLoads(request.url));
            return;
        }
        HttpRequest r;
        r.url = request.url;
        r.method = request.method == "POST" ? HttpMethod::post : HttpMethod::get;
        auto answered = std::make_shared<bool>(false);
        std::weak_ptr<Responder> weak = view.weak_from_this();
        view.decidePolicyForNavigation(r, navigationTypeOf(request.kind), request.newWindow,
            [answered, weak, loadable = engineLoads(request.url) && !request.newWindow, decide = std::move(decide)](bool allow) {
                // A decision counts once, however often a delegate answers.
                if (*answered)
                    return;
                *answered = true;
                decide(allow);
                // A load the app asked for that the decision refused, or that
                // the engine does not make, never started.
                auto self = std::static_pointer_cast<WebView>(weak.lock());
                if (!(allow && loadable) && self && self->engine_ && !self->engine_->page->isLoading())
                    self->loading_ = false;
            });
    }

    void decideResponse(const web::Response& reply, std::function<void(bool allow)> decide) override
    {
        auto alive = keep();
        WebResponse response { reply.url, reply.status, reply.mimeType, reply.headers };
        // The app reads a page's status from the shared cache, as it reads
        // the replies the platform fetched itself.
        if (reply.url.rfind("http", 0) == 0)
            URLCache::shared().storeCachedResponse(response);
        view.response_ = response;
        auto answered = std::make_shared<bool>(false);
        view.decidePolicyForResponse(response, [answered, decide = std::move(decide)](bool allow) {
            if (*answered)
                return;
            *answered = true;
            decide(allow);
        });
    }

    void loadStarted() override
    {
        auto alive = keep();
        failed = false;
        committed = false;
        view.response_.reset();
        view.loading_ = true;
        view.failed_ = false;
        view.pending_.request.url = page->url();
        view.loadDidStart();
    }

    void loadCommitted() override
    {
        auto alive = keep();
        committed = true;
        view.shown_.request.url = page->url();
        view.index_ = std::max(view.index_, 0);
        view.loadDidCommit();
    }

    void loadFinished() override
    {
        auto alive = keep();
        // The engine reports the end of a failed load too; it ended in the
        // failure.
        if (failed) {
            view.loading_ = false;
            return;
        }
        // The engine may tell the page's title after its end; the app reads
        // it when told of the end, so it asks the page first.
        std::weak_ptr<Responder> weak = view.weak_from_this();
        page->evaluate("document.title", [weak](bool ok, std::string json, std::string) {
            auto self = std::static_pointer_cast<WebView>(weak.lock());
            if (!self || !self->engine_)
                return;
            self->engine_->pageChanged();
            if (ok) {
                auto title = Json::parse(json, nullptr, false);
                if (title.is_string())
                    self->title_ = title.get<std::string>();
            }
            self->loading_ = self->engine_->page->isLoading();
            self->loadDidFinish();
        });
    }

    void loadFailed(const web::LoadError& error) override
    {
        auto alive = keep();
        failed = true;
        view.loading_ = false;
        view.failed_ = true;
        view.loadDidFail(platformError(error), committed);
    }

    void pageChanged() override
    {
        view.title_ = page->title();
        const std::string url = page->url();
        if (!view.loading_ || committed)
            view.shown_.request.url = url;
        view.pending_.request.url = url;
        progress = page->progress();
    }

    void frameChanged() override
    {
        if (snapshotting) {
            dirty = true;
            return;
        }
        snapshotting = true;
        dirty = false;
        const Rect b = view.bounds();
        if (b.width() != size.width || b.height() != size.height) {
            size = { b.width(), b.height() };
            page->setSize(int(std::lround(size.width)), int(std::lround(size.height)));
        }
        page->snapshot([this](_cairo_surface* surface) {
            snapshotting = false;
            if (auto image = Image::adoptSurface(surface, MainScreen::scale())) {
                frame = std::move(image);
                ++frames;
            }
            if (dirty)
                frameChanged();
        });
    }

    void scriptMessage(const std::string& handler, const std::string& json) override
    {
        auto alive = keep();
        view.engineScriptMessage(handler, json);
    }

    WebView& view;
    std::unique_ptr<web::Page> page;
    std::shared_ptr<Image> frame;
    std::uint64_t frames = 0;
    Size size;
    double progress = 0;
    bool snapshotting = false;
    bool dirty = false;
    bool committed = false;
    bool failed = false;
    bool pressed = false;
    bool pointerUnsettled = false;
};

void WebView::EngineViewDeleter::operator()(EngineView* engine) const { delete engine; }

web::Page* WebView::enginePage() const { return engine_ ? engine_->page.get() : nullptr; }

void WebView::engineLoad(const HttpRequest& request)
{
    if (!web::isSandboxFileURL(request.url)) {
        // Files of the system and of other apps are never shown; the refusal
        // comes after the call, as a load's failure does.
        Log::warning("WebView", "a file outside the app's sandbox was refused");
        std::weak_ptr<Responder> weak = weak_from_this();
        RunLoop::main().post([weak, url = request.url] {
            auto self = std::static_pointer_cast<WebView>(weak.lock());
            if (!self)
                return;
            WebError error;
            error.domain = WebError::kWebKitDomain;
            error.code = WebError::kCannotShowURL;
            error.message = "The URL can't be shown";
            error.failingURL = url;
            self->loadDidFail(error, false);
        });
        return;
    }
    engineWillLoad();
    loading_ = true;
    pending_.request = request;
    if (request.headers.empty())
        engine_->page->loadURL(request.url);
    else
        engine_->page->loadURLWithHeaders(request.url, request.headers);
}

bool WebView::attachEngine()
{
    if (engine_)
        return true;
    if (blank_ || !web::isEngineEnabled())
        return false;
    web::Engine* engine = web::sharedEngine();
    if (!engine) {
        blank_ = true;
        return false;
    }
    std::unique_ptr<EngineView, EngineViewDeleter> ev(new EngineView(*this));
    const Rect b = bounds();
    ev->size = { b.width(), b.height() };
    ev->page = engine->createPage(*ev, int(std::lround(b.width())), int(std::lround(b.height())));
    if (!userAgent_.empty())
        ev->page->setUserAgent(userAgent_);
    // The page handles its own scrolling and touches.
    scrollView_->setUserInteractionEnabled(false);
    engine_ = std::move(ev);
    return true;
}

void WebView::evaluateInEngine(const std::string& script, EngineEvaluation done)
{
    if (!engine_) {
        if (done)
            done(false, {}, "no web engine");
        return;
    }
    engine_->page->evaluate(script, std::move(done));
}

void WebView::configureEngine(const std::vector<web::UserScript>& scripts, const std::vector<std::string>& handlers)
{
    if (!engine_)
        return;
    engine_->page->setUserScripts(scripts);
    for (const auto& name : handlers)
        engine_->page->addMessageHandler(name);
}

double WebView::estimatedProgress() const
{
    if (engine_)
        return engine_->page->progress();
    return loading_ ? 0.1 : 1.0;
}

void WebView::setCustomUserAgent(std::string userAgent)
{
    userAgent_ = std::move(userAgent);
    if (engine_)
        engine_->page->setUserAgent(userAgent_);
}

std::shared_ptr<Image> WebView::pageImage() const { return engine_ ? engine_->frame : nullptr; }

std::uint64_t WebView::pageDrawings() const { return engine_ ? engine_->frames : 0; }

bool WebView::isDrawingPage() const { return engine_ && (engine_->snapshotting || engine_->dirty); }

void WebView::drawPageAgain()
{
    if (engine_)
        engine_->frameChanged();
}

// The engine hands a page its pointer events one at a time, each after the
// page took the one before, but its keys at once: keys typed right after a
// tap would reach the field focused before it. A few round trips to the page
// let the tap land first.
void WebView::engineSettlePointer()
{
    if (!engine_ || !engine_->pointerUnsettled)
        return;
    engine_->pointerUnsettled = false;
    for (int trip = 0; trip < 3; ++trip) {
        auto answered = std::make_shared<bool>(false);
        engine_->page->evaluate("0", [answered](bool, std::string, std::string) { *answered = true; });
        if (!RunLoop::main().runUntil([&] { return *answered; }, scriptAnswerSeconds()))
            return;
    }
}

void WebView::typeText(const std::string& text)
{
    if (!engine_)
        return;
    engineSettlePointer();
    engine_->page->typeText(text);
}

void WebView::pressKey(const std::string& keyName)
{
    if (!engine_)
        return;
    engineSettlePointer();
    engine_->page->pressKey(keyName);
}

void WebView::boundsSizeChanged(Size)
{
    // The page is laid out again at the new size and drawn anew.
    if (engine_)
        engine_->frameChanged();
}

void WebView::scrollPage(Point at, double dx, double dy)
{
    if (engine_)
        engine_->page->scroll(at.x, at.y, dx, dy);
}

std::shared_ptr<View> WebView::hitTest(Point point)
{
    // The page takes its own touches: none goes to the scroll view inside.
    if (engine_ && !isHidden() && isUserInteractionEnabled() && pointInside(point))
        return std::static_pointer_cast<View>(shared_from_this());
    return View::hitTest(point);
}

void WebView::touchesBegan(const std::vector<Touch>& touches)
{
    if (!engine_ || touches.empty())
        return View::touchesBegan(touches);
    Point p = convertPointFromWindow(touches.front().windowLocation);
    engine_->pressed = true;
    engine_->page->pointer(web::PointerPhase::Move, p.x, p.y);
    engine_->page->pointer(web::PointerPhase::Down, p.x, p.y);
}

void WebView::touchesMoved(const std::vector<Touch>& touches)
{
    if (!engine_ || touches.empty())
        return View::touchesMoved(touches);
    const Touch& t = touches.front();
    Point p = convertPointFromWindow(t.windowLocation);
    Point before = convertPointFromWindow(t.previousWindowLocation);
    // A drag scrolls the page the way the finger moves it.
    engine_->page->scroll(p.x, p.y, before.x - p.x, before.y - p.y);
}

void WebView::touchesEnded(const std::vector<Touch>& touches)
{
    if (!engine_ || touches.empty())
        return View::touchesEnded(touches);
    Point p = convertPointFromWindow(touches.front().windowLocation);
    engine_->pressed = false;
    engine_->page->pointer(web::PointerPhase::Up, p.x, p.y);
    engine_->pointerUnsettled = true;
    // The keyboard comes once the finger is up: a screen that moves the
    // page for it (a bar going away) would otherwise move it under the
    // finger, and the press and the release would fall on different places
    // of the page, which is no click.
    if (!isFirstResponder())
        becomeFirstResponder();
}

void WebView::touchesCancelled(const std::vector<Touch>& touches)
{
    if (!engine_ || touches.empty())
        return View::touchesCancelled(touches);
    if (engine_->pressed) {
        Point p = convertPointFromWindow(touches.front().windowLocation);
        engine_->pressed = false;
        engine_->page->pointer(web::PointerPhase::Up, p.x, p.y);
    }
}

} // namespace platform
