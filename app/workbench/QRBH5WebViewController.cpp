/*
 * Runs a web app in two stacked web views and answers the calls its pages make to the app through
 * special addresses. Before a load, the engine's delegate asks the screen, which looks for a
 * bridge call or a hook first and only then settles which view loads the page. On the newer engine
 * the first view hands its loads to the second; on the older one the two take turns, so a page
 * stays visible while the next one loads. The view that finished last is kept in front, and
 * lastUrl_ remembers what a reload asks for. The engine choice and the delegates must exist before
 * makeWebViews runs.
 */
#include "workbench/QRBH5WebViewController.h"
#include "platform/net/QueryEncoding.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <system_error>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "SDK/NetClient/screen/DeviceUtility.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/UrlOrigin.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/WKWebView.h"
#include "platform/ui/web/URLCache.h"

namespace {

std::string h5Lowercased(std::string text)
{
    // The cast matters: tolower is undefined for negative values, which bytes above 0x7f are where
    // char is signed.
    for (auto& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool h5Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// "args" arrives as an object or as the JSON text of one.
Json h5ArgsObject(const Json& args)
{
    // Callers get an object in every case: text that is no JSON, or that holds an array, ends as
    // an empty object, so members can be looked up without a further test.
    if (args.is_object())
        return args;
    if (args.is_string()) {
        Json parsed = dictionaryWithJsonString(args.get_ref<const std::string&>());
        if (parsed.is_object())
            return parsed;
    }
    return Json::object();
}

// A script string literal of the text: JSON escaping, with bytes that are
// not UTF-8 replaced rather than refused. JSON leaves the line and paragraph
// separators as they are, which older script engines end a string at.
std::string h5ScriptString(const std::string& text)
{
    std::string literal = Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
    for (const auto& [raw, escaped] : { std::pair<std::string, std::string> { "\xE2\x80\xA8", "\\u2028" },
                                        std::pair<std::string, std::string> { "\xE2\x80\xA9", "\\u2029" } }) {
        // The search goes on behind the six characters just written in place of the three bytes,
        // so a replaced part is not looked at again.
        for (auto at = literal.find(raw); at != std::string::npos; at = literal.find(raw, at + escaped.size()))
            literal.replace(at, raw.size(), escaped);
    }
    return literal;
}

std::uint32_t h5Rgb(const std::string& hex)
{
    char* end = nullptr;
    // The text must have six characters and be read to its end: "FFF" is too short and "12345G"
    // stops at the G, so both give the fixed colour 0x6ACE81.
    const unsigned long value = std::strtoul(hex.c_str(), &end, 16);
    return hex.size() == 6 && end && *end == '\0' ? static_cast<std::uint32_t>(value) : 0x6ACE81;
}

} // namespace

// Both engines' moments of the two views go to the screen; it holds the
// screen weakly, so the views' delegate never keeps it alive.
class QRBH5WebViewController::NavigationDelegate : public platform::WKNavigationDelegate, public platform::WKUIDelegate {
public:
    explicit NavigationDelegate(std::weak_ptr<QRBH5WebViewController> owner) : owner_(std::move(owner)) { }
    // answer() uses this to hold the screen while a script runs in the view.
    std::shared_ptr<QRBH5WebViewController> owner() const { return owner_.lock(); }

    void decidePolicyForNavigationAction(platform::WKWebView& view, const platform::WKNavigationAction& action,
        std::function<void(platform::WKNavigationActionPolicy)> decisionHandler) override
    {
        auto owner = owner_.lock();
        // The handler is called even without a screen, because the view waits for a decision; the
        // load is then refused.
        if (!owner) {
            decisionHandler(platform::WKNavigationActionPolicy::Cancel);
            return;
        }
        // Capturing by reference works because decide() calls this before it returns, once on each
        // path. A decide() that kept it for later would use a handler that is gone.
        owner->decide(view, action.request.url, !action.targetsMainFrame, [&](bool allow) {
            decisionHandler(allow ? platform::WKNavigationActionPolicy::Allow : platform::WKNavigationActionPolicy::Cancel);
        });
    }
    void decidePolicyForNavigationResponse(platform::WKWebView& view, const platform::WKNavigationResponse& response,
        std::function<void(platform::WKNavigationResponsePolicy)> decisionHandler) override
    {
        if (response.response.statusCode == 404)
            if (auto owner = owner_.lock())
                owner->pageNotFound(view, response.response.url);
        decisionHandler(platform::WKNavigationResponsePolicy::Allow);
    }
    void didStartProvisionalNavigation(platform::WKWebView&) override
    {
        if (auto owner = owner_.lock())
            owner->startedLoading();
    }
    void didFinishNavigation(platform::WKWebView& view) override
    {
        if (auto owner = owner_.lock())
            owner->finishedLoading(view);
    }
    void didFailProvisionalNavigation(platform::WKWebView& view, const platform::WebError& error) override
    {
        if (auto owner = owner_.lock())
            owner->failedLoading(view, error.domain, error.code);
    }
    // A failure after the page has shown leaves it as it is.
    void didFailNavigation(platform::WKWebView&, const platform::WebError&) override
    {
        if (auto owner = owner_.lock())
            owner->stoppedLoading();
    }

private:
    std::weak_ptr<QRBH5WebViewController> owner_;
};

// The older engine asks and tells through a delegate of its own.
class QRBH5WebViewController::OlderEngineDelegate : public platform::WebViewDelegate {
public:
    explicit OlderEngineDelegate(std::weak_ptr<QRBH5WebViewController> owner) : owner_(std::move(owner)) { }
    std::shared_ptr<QRBH5WebViewController> owner() const { return owner_.lock(); }

    bool shouldStartLoadWithRequest(platform::WebView& view, const platform::HttpRequest& request,
                                    platform::WebViewNavigationType) override
    {
        auto owner = owner_.lock();
        return owner && owner->decideOnOlderEngine(view, request.url);
    }
    void webViewDidStartLoad(platform::WebView&) override
    {
        if (auto owner = owner_.lock())
            owner->startedLoading();
    }
    void webViewDidFinishLoad(platform::WebView& view) override
    {
        if (auto owner = owner_.lock())
            owner->finishedLoadingOnOlderEngine(view);
    }
    void didFailLoadWithError(platform::WebView& view, const platform::WebError& error) override
    {
        if (auto owner = owner_.lock())
            owner->failedLoading(view, error.domain, error.code);
    }

private:
    std::weak_ptr<QRBH5WebViewController> owner_;
};

QRBH5WebViewController::QRBH5WebViewController() = default;

// The views are handed out as shared pointers and may outlive the screen, so their loads are
// stopped and their delegates taken away here.
QRBH5WebViewController::~QRBH5WebViewController() { releaseWebViews(); }

// A base that was set replaces the server's address and is not added to it, so pages of the API
// server then lose their access to the bridge.
std::string QRBH5WebViewController::trustedPageBase() const
{
    return trustedPageBase_.empty() ? ServerEnvironment::instance().API_BASE_URL() : trustedPageBase_;
}

std::vector<std::string> QRBH5WebViewController::trustedPageBases() const
{
    // A container opened for one service's pages (attendance) trusts that
    // service alone.
    return { trustedPageBase() };
}

bool QRBH5WebViewController::newerEngineOnThisSystem() const
{
    // The systems before 8 have the older engine only.
    return systemVersionNumber() >= 8;
}

const std::string& QRBH5WebViewController::boundleName() const
{
    // The fallback is static because a reference is returned; a local string would be gone by the
    // time the caller reads it.
    static const std::string fallback = kDefaultBundleName;
    return boundleName_.empty() ? fallback : boundleName_;
}

const std::string& QRBH5WebViewController::statusBarColor() const
{
    static const std::string fallback = kDefaultStatusBarColor;
    return statusBarColor_.empty() ? fallback : statusBarColor_;
}

// The front view is held weakly, and before a page has finished there is none, so the second view
// stands in. While the views are released the result is null, which callers must test.
std::shared_ptr<platform::WebView> QRBH5WebViewController::webView() const
{
    if (auto front = front_.lock())
        return front;
    return webView2_;
}

// A view that is neither of the two, such as one released since, gives null, and load() then takes
// the first view.
std::shared_ptr<platform::WebView> QRBH5WebViewController::otherWkWebViewForWkWebView(const platform::WebView* view) const
{
    if (view && view == webView1_.get())
        return webView2_;
    if (view && view == webView2_.get())
        return webView1_;
    return nullptr;
}

void QRBH5WebViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    const double width = view()->bounds().width();
    statusBarView_ = std::make_shared<platform::View>(platform::Rect { 0, 0, width, kStatusBarHeight });
    statusBarView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    statusBarView_->setBackgroundColor(platform::Color::hex(h5Rgb(statusBarColor())));
    view()->addSubview(statusBarView_);
    // Every page comes from the network as it is now: nothing of an earlier
    // visit is served from the cache.
    usesNewerEngine_ = newerEngineOnThisSystem();
    auto& cache = platform::URLCache::shared();
    cache.removeAllCachedResponses();
    cache.setDiskCapacity(0);
    // The older engine learns of a missing page only from the reply the
    // cache kept, so it keeps replies' heads in memory; nothing is served
    // from them.
    cache.setMemoryCapacity(usesNewerEngine_ ? 0 : platform::URLCache::kDefaultMemoryCapacity);
    auto self = std::static_pointer_cast<QRBH5WebViewController>(shared_from_this());
    navigationDelegate_ = std::make_shared<NavigationDelegate>(self);
    olderEngineDelegate_ = std::make_shared<OlderEngineDelegate>(self);
    makeWebViews();

    loadingView_ = std::make_shared<platform::View>(view()->bounds());
    loadingView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    loadingView_->setAccessibilityIdentifier(kLoadingViewId);
    loadingView_->setBackgroundColor(platform::Color::rgb(255, 255, 255, 0.6));
    auto spinner = std::make_shared<platform::Label>(platform::Rect { 0, view()->bounds().height() / 2 - 12, width, 24 });
    spinner->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleTopMargin
                                 | platform::Autoresizing::FlexibleBottomMargin);
    spinner->setText("加载中…");
    spinner->setTextAlignment(platform::TextAlignment::Center);
    spinner->setTextColor(platform::Color::rgb(153, 153, 153));
    loadingView_->addSubview(spinner);
    loadingView_->setHidden(true);
    view()->addSubview(loadingView_);

    // With the navigation bar hidden its back button is missing as well, so the screen adds its
    // own, placed below the status strip and above the web views.
    if (shouldHideNavigationBar_) {
        auto back = std::make_shared<platform::Button>(platform::Rect { 8, 8 + kStatusBarHeight, 36, 36 });
        back->setAccessibilityIdentifier(kBackButtonId);
        back->setAccessibilityLabel("返回");
        back->setTitle("‹");
        back->titleLabel()->setFont(platform::Font::boldSystemFont(26));
        back->setTitleColor(platform::Color::rgb(255, 255, 255));
        back->setBackgroundColor(platform::Color::rgb(0, 0, 0, 0.25));
        back->setCornerRadius(18);
        back->addTarget(platform::ControlEvent::TouchUpInside, [](platform::Control&) { popOrDismissTop(true); });
        view()->addSubview(back);
        backButton_ = back;
    }
    // firstLoad() starts in the first view, so that view is the one expected to ask first.
    isFromFirstWebView_ = true;
    lastUrl_ = kInitialLastUrl;
    std::weak_ptr<QRBH5WebViewController> weak = std::static_pointer_cast<QRBH5WebViewController>(shared_from_this());
    platform::RunLoop::main().schedule(kFirstLoadDelay, [weak] {
        if (auto self = weak.lock())
            self->firstLoad();
    });
}

void QRBH5WebViewController::makeWebViews()
{
    // Existing views are kept, so load() and viewWillAppear() may call this at any time to get
    // back what a memory warning took.
    if (webView1_ && webView2_)
        return;
    const auto bounds = view()->bounds();
    const platform::Rect frame { 0, kStatusBarHeight, bounds.width(), bounds.height() - kStatusBarHeight };
    if (!usesNewerEngine_) {
        // Each view goes in at the bottom, below the status strip and whatever else is there
        // already. The second thus starts beneath the first, until finishedLoading() raises the
        // one that is ready.
        for (auto* slot : { &webView1_, &webView2_ }) {
            auto web = std::make_shared<platform::WebView>(frame);
            web->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
            web->setOpaque(false);
            web->setDelegate(olderEngineDelegate_);
            view()->insertSubview(web, 0);
            *slot = std::move(web);
        }
        front_.reset();
        return;
    }
    auto configuration = std::make_shared<platform::WKWebViewConfiguration>();
    // Runs at the document's end, when the head it appends to exists, and in the main frame only,
    // so framed pages keep their own layout.
    configuration->userContentController()->addUserScript({ "var meta = document.createElement('meta'); "
        "meta.setAttribute('name', 'viewport'); meta.setAttribute('content', 'width=device-width'); "
        "document.getElementsByTagName('head')[0].appendChild(meta);",
        platform::WKUserScriptInjectionTime::AtDocumentEnd, true });
    for (auto* slot : { &webView1_, &webView2_ }) {
        auto web = std::make_shared<platform::WKWebView>(frame, configuration);
        web->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
        web->setOpaque(false);
        web->setBackgroundColor(platform::Color::clear());
        web->setNavigationDelegate(navigationDelegate_);
        web->setUIDelegate(navigationDelegate_);
        // Below the strip, the cover and the back button.
        view()->insertSubview(web, 0);
        *slot = std::move(web);
    }
    front_.reset();
}

void QRBH5WebViewController::releaseWebViews()
{
    // Empty slots are skipped, so the destructor may run this again after a memory warning has
    // already done so. Delegates are cleared before a view is let go: if someone else still holds
    // it, it no longer calls into the screen.
    for (auto* slot : { &webView1_, &webView2_ }) {
        if (!*slot)
            continue;
        if (auto* wk = dynamic_cast<platform::WKWebView*>(slot->get())) {
            wk->stopLoading();
            wk->setNavigationDelegate({});
            wk->setUIDelegate({});
        } else {
            (*slot)->loadHTMLString("");
            (*slot)->stopLoading();
            (*slot)->setDelegate({});
        }
        (*slot)->removeFromSuperview();
        slot->reset();
    }
    front_.reset();
}

void QRBH5WebViewController::firstLoad()
{
    // Without a network the local failure page is loaded instead; when it finishes, it sets
    // lastUrl_ to the start address, so a reload from it asks for the real page.
    const bool reachable = platform::Reachability::shared().isReachable();
    load(webView1_, reachable ? url_ : localUrlWithState(kPageFailed));
}

void QRBH5WebViewController::viewWillAppear(bool animated)
{
    QZViewController::viewWillAppear(animated);
    if (viewsReleased_) {
        // Back after a memory warning: the page the user saw comes again.
        viewsReleased_ = false;
        makeWebViews();
        // While lastUrl_ still has its initial value no page has been noted, so the start address
        // is loaded.
        load(webView1_, lastUrl_ == kInitialLastUrl ? url_ : lastUrl_);
    }
    if (shouldHideNavigationBar_)
        if (auto navigation = navigationController())
            navigation->setNavigationBarHidden(true, false);
}

void QRBH5WebViewController::viewWillDisappear(bool animated)
{
    QZViewController::viewWillDisappear(animated);
    // The bar comes back only when the screen is leaving its parent or being dismissed; when
    // another screen merely covers this one, the bar is left alone.
    if (shouldHideNavigationBar_ && (isMovingFromParentViewController() || isBeingDismissed()))
        if (auto navigation = navigationController())
            navigation->setNavigationBarHidden(false, false);
}

void QRBH5WebViewController::didReceiveMemoryWarning()
{
    QZViewController::didReceiveMemoryWarning();
    // The next load, or the screen's next showing, makes them again: the
    // screen is not left blank.
    if (webView1_ || webView2_)
        viewsReleased_ = true;
    // Must follow the test above: the release empties both pointers, and the note for
    // viewWillAppear() would never be made.
    releaseWebViews();
}

std::string QRBH5WebViewController::localPagesFolder() const
{
    // The closing slash is part of the rule in isLocalPage(): without it, a neighbouring folder
    // whose name merely begins the same would match the prefix.
    return platform::Sandbox::caches() + "/web-pages/" + boundleName() + ".bundle/";
}

// An empty result means that there is no page to show: an unknown state, a page the bundle lacks
// or a copy that failed. load() ignores an empty address, so what is on screen then stays.
std::string QRBH5WebViewController::localUrlWithState(int state) const
{
    const char* page = nullptr;
    switch (state) {
    case kPageEmpty: page = "start/empty"; break;
    case kPageNotFound: page = "fail/error"; break;
    case kPageFailedLater: page = "fail/indexBack"; break;
    case kPageFailed: page = "fail/index"; break;
    default: return {};
    }
    const auto source = platform::Bundle::main().pathForResource(page, "html", boundleName() + ".bundle");
    if (!source)
        return {};
    // The web engine shows files of the app's sandbox only: the page is
    // shown from a copy there, the user's alone like the rest of it.
    const std::filesystem::path copy = localPagesFolder() + page + ".html";
    int error = 0;
    // The page is copied again on each call, so a copy left by an earlier bundle is overwritten
    // and does not linger.
    const auto contents = platform::AtomicFile::read(*source, &error);
    if (!contents || !platform::Sandbox::createPrivateDirectories(copy.parent_path().string())
        || !platform::AtomicFile::write(copy.string(), *contents, 0600, &error, false)) {
        platform::Log::warning("workbench", "A local page could not be prepared: {}", std::generic_category().message(error));
        return {};
    }
    return "file://" + copy.string();
}

bool QRBH5WebViewController::isLocalPage(const std::string& url) const
{
    const std::string prefix = "file://" + localPagesFolder();
    // The prefix test alone would accept an address that starts in the folder and leaves it again
    // through "..".
    return url.compare(0, prefix.size(), prefix) == 0 && url.find("..") == std::string::npos;
}

void QRBH5WebViewController::load(const std::shared_ptr<platform::WebView>& target, const std::string& address)
{
    if (address.empty())
        return;
    // Any load after a memory warning brings the views back, even while the screen stays visible
    // and viewWillAppear() does not run.
    if (!webView1_ || !webView2_)
        makeWebViews();
    auto web = target ? target : webView1_;
    platform::HttpRequest request;
    request.url = address;
    request.timeoutSeconds = kRequestTimeout;
    web->loadRequest(std::move(request));
}

void QRBH5WebViewController::decide(platform::WebView& web, const std::string& address, bool newWindow,
                                    const std::function<void(bool)>& allow)
{
    // Bridge calls and hooks are commands and not pages, so they are answered before any view is
    // chosen, and the load itself is refused.
    if (processSpecialRequestIfNeeded(address, web)) {
        allow(false);
        return;
    }
    const bool expected = isFromFirstWebView_ ? &web == webView1_.get() : &web == webView2_.get();
    if (expected)
        isFromFirstWebView_ = !isFromFirstWebView_;
    auto self = std::static_pointer_cast<platform::WebView>(web.shared_from_this());
    // The start page passes here twice: firstLoad() asks in the first view, which is stopped and
    // hands the address to the second; the second view then asks in turn, skips this branch and is
    // allowed.
    if (&web == webView1_.get()) {
        // Every page shows in the second view; the first stays blank behind.
        web.stopLoading();
        allow(false);
        load(webView2_, address);
        return;
    }
    // The repeated load asks again, this time for the main frame, and reaches the allow at the
    // end, so it does not come round a second time.
    if (newWindow) {
        // A page's new window opens in the same view; no view is made for it.
        allow(false);
        load(self, address);
        return;
    }
    allow(true);
}

bool QRBH5WebViewController::decideOnOlderEngine(platform::WebView& web, const std::string& address)
{
    if (processSpecialRequestIfNeeded(address, web))
        return false;
    // At the start the first view is expected: its load goes through and the turn passes to the
    // second. A link tapped in the first view is now out of turn, so it is stopped and loaded in
    // the second view, whose own ask is in turn and passes. The first view's page stays in sight
    // meanwhile.
    const bool expected = isFromFirstWebView_ ? &web == webView1_.get() : &web == webView2_.get();
    if (expected) {
        isFromFirstWebView_ = !isFromFirstWebView_;
        return true;
    }
    // The page in front stays until the next one has finished in the other
    // view; loading it here as well would ask the service twice.
    web.stopLoading();
    // Without a network the other view gets the local failure page in place of the address.
    const bool reachable = platform::Reachability::shared().isReachable();
    load(otherWkWebViewForWkWebView(&web), reachable ? address : localUrlWithState(kPageFailed));
    return false;
}

void QRBH5WebViewController::finishedLoadingOnOlderEngine(platform::WebView& web)
{
    const std::string shown = web.currentURL();
    // This engine's delegate is not told the status, so it is looked up in the reply the cache
    // kept. If no reply was kept, a missing page counts as an ordinary one.
    if (const auto reply = platform::URLCache::shared().cachedResponseForURL(shown); reply && reply->statusCode == 404)
        pageNotFound(web, shown);
    finishedLoading(web);
}

bool QRBH5WebViewController::processSpecialRequestIfNeeded(const std::string& address, const platform::WebView& web)
{
    // True means that the address was a command and must not be loaded. The hooks are looked at
    // only when the address is no bridge call, so a hook word inside a call's arguments does not
    // trigger the hook.
    return processH5FunctionCallIfNeeded(address, web) || processOtherSpecialActionsIfNeeded(address, web);
}

bool QRBH5WebViewController::processH5FunctionCallIfNeeded(const std::string& address, const platform::WebView& web)
{
    const auto call = decodeBridgeCall(address);
    if (!call || call->functionName.empty())
        return false;
    // A page of another origin (a link the service's page showed, an ad in a
    // frame, a new window) never reaches the app's calls.
    if (!isTrustedPage(web.currentURL())) {
        platform::Log::warning("workbench", "A bridge call from an untrusted page was refused");
        // A refused call still counts as handled; otherwise the view would go on to load the
        // call's address as a page.
        return true;
    }
    // The answer goes back as a script, which needs a view that is not const. The calling view is
    // remembered, not the one in front, so the reply reaches the page that asked even if the other
    // view has been raised meanwhile.
    auto caller = std::const_pointer_cast<platform::WebView>(
        std::static_pointer_cast<const platform::WebView>(web.shared_from_this()));
    H5Info info { call->args, call->callbackFunction, caller, platform::RunLoop::main().now() };
    // Handled before the table is consulted, so an entry named "close" in bridgeMethods() is never
    // reached.
    if (call->functionName == "close") {
        close();
        return true;
    }
    const auto methods = bridgeMethods();
    const auto method = methods.find(call->functionName);
    // A name that is listed without a function is treated as unknown too, because an empty
    // function cannot be called. The page gets an error with status 1 and is not left waiting for
    // its callback.
    if (method == methods.end() || !method->second) {
        info.callTime = 0;
        returnH5Error(kUnknownCallMessage, 1, info);
        return true;
    }
    method->second(info);
    return true;
}

bool QRBH5WebViewController::processOtherSpecialActionsIfNeeded(const std::string& address, const platform::WebView& web)
{
    // Decoded and lowercased first, so "ExitWeb" and a percent-escaped spelling are both found.
    // When an address holds both words, leaving wins over reloading.
    const std::string text = h5Lowercased(platform::percentDecode(address));
    const bool exit = h5Contains(text, "exitweb");
    if (!exit && !h5Contains(text, "refreshweb"))
        return false;
    // A foreign page's link that happens to hold the word is an ordinary link.
    const std::string& page = web.currentURL();
    if (!isTrustedPage(page) && !isLocalPage(page))
        return false;
    if (exit) {
        // Both views are stopped, because either may still be loading when the screen goes.
        for (const auto& view : { webView1_, webView2_ })
            if (view)
                view->stopLoading();
        popOrDismissTop(true);
        return true;
    }
    refresh(web);
    return true;
}

// Stops the loads of both views and passes the turn to the other view. The screen itself stays;
// leaving it is the work of the "exitweb" hook.
void QRBH5WebViewController::close()
{
    for (const auto& view : { webView1_, webView2_ })
        if (view)
            view->stopLoading();
    isFromFirstWebView_ = !isFromFirstWebView_;
}

// On the older engine the other view loads the page while the present one stays visible. On the
// newer one a reload asked from the second view goes to the first, and decide() passes it back to
// the second.
void QRBH5WebViewController::refresh(const platform::WebView& web)
{
    load(otherWkWebViewForWkWebView(&web), lastUrl_);
}

void QRBH5WebViewController::startedLoading()
{
    if (!loadingView_)
        return;
    view()->bringSubviewToFront(loadingView_.get());
    // A page that never finishes is still no dead end.
    if (backButton_)
        view()->bringSubviewToFront(backButton_.get());
    loadingView_->setHidden(false);
}

void QRBH5WebViewController::stoppedLoading()
{
    if (loadingView_)
        loadingView_->setHidden(true);
}

void QRBH5WebViewController::finishedLoading(platform::WebView& web)
{
    stoppedLoading();
    auto shownView = std::static_pointer_cast<platform::WebView>(web.shared_from_this());
    front_ = shownView;
    // Raised to just above the other view and not to the very top, so the status strip, the
    // loading cover and the back button stay over the page.
    if (auto other = otherWkWebViewForWkWebView(&web))
        view()->insertSubviewAbove(shownView, other.get());
    const std::string shown = platform::percentDecode(web.currentURL());
    // A local page is never what a reload shows again: the start page after
    // the first failure, else the page that failed or was missing.
    if (isLocalPage(web.currentURL())) {
        // The two remaining local pages leave lastUrl_ alone: after "fail/error.html" a reload
        // asks for the address pageNotFound() noted, and after "fail/indexBack.html" for the last
        // page noted before the failure.
        if (h5Contains(shown, "/fail/index.html") || h5Contains(shown, "/start/empty.html"))
            lastUrl_ = url_;
        return;
    }
    if (h5Contains(shown, "index.html") || h5Contains(shown, "empty.html"))
        lastUrl_ = url_;
    else if (!h5Contains(shown, "indexBack.html"))
        lastUrl_ = shown;
    if (!h5Contains(shown, "index.html") && !h5Contains(shown, "indexBack.html"))
        lastUrl_ = shown;
}

void QRBH5WebViewController::failedLoading(platform::WebView& web, const std::string& domain, int code)
{
    stoppedLoading();
    // decide() and decideOnOlderEngine() stop and refuse loads themselves when they move a page to
    // the other view, and the engine can report this as a cancelled or interrupted load. Without
    // this test such a move would bring up the failure page.
    if (code == platform::WebError::kCancelled
        || (domain == platform::WebError::kWebKitDomain && code == platform::WebError::kFrameLoadInterrupted))
        return;
    // The choice settles what a reload asks for. When the kPageFailed page finishes, lastUrl_ is
    // set to the start address; kPageFailedLater leaves it, so the user returns to the page
    // reached before.
    const bool atStart = url_.empty() || h5Contains(url_, lastUrl_.c_str()) || h5Contains(lastUrl_, "empty.html");
    load(otherWkWebViewForWkWebView(&web), localUrlWithState(atStart ? kPageFailed : kPageFailedLater));
}

void QRBH5WebViewController::pageNotFound(platform::WebView& web, const std::string& missing)
{
    // A reload from the page that says so asks for the missing page again,
    // whichever of the two pages finishes first.
    lastUrl_ = missing;
    load(otherWkWebViewForWkWebView(&web), localUrlWithState(kPageNotFound));
}

bool QRBH5WebViewController::isTrustedPage(const std::string& address) const
{
    // Parsed origins are compared, not the beginnings of texts, so a longer host that merely
    // starts with a trusted name does not match. An address without an origin is refused, and a
    // base that cannot be parsed matches nothing.
    const auto page = platform::UrlOrigin::of(address);
    if (!page)
        return false;
    for (const auto& base : trustedPageBases()) {
        const auto trusted = platform::UrlOrigin::of(base);
        if (trusted && *trusted == *page)
            return true;
    }
    return false;
}

// Runs a bridge address as if the front page had asked for it, so that page must still pass the
// origin test. False means that there is no view, or that the address holds no usable call.
bool QRBH5WebViewController::handleBridgeURL(const std::string& address)
{
    auto web = webView();
    if (!web || !decodeBridgeCall(address))
        return false;
    return processH5FunctionCallIfNeeded(address, *web);
}

std::optional<QRBH5WebViewController::BridgeCall> QRBH5WebViewController::decodeBridgeCall(const std::string& address)
{
    const std::string prefix = kBridgePrefix;
    // The scheme and host in any case; the JSON as it was sent.
    if (address.size() < prefix.size() || h5Lowercased(address.substr(0, prefix.size())) != prefix)
        return std::nullopt;
    // Only the part behind the prefix is decoded, so a prefix that is itself percent-escaped is
    // not recognised. For {"functionname":"close"} the result is the name "close", the arguments
    // "{}" and an empty callback.
    const Json call = dictionaryWithJsonString(platform::percentDecode(std::string_view(address).substr(prefix.size())));
    if (!call.is_object())
        return std::nullopt;
    const Json args = call.contains("args") ? h5ArgsObject(call["args"]) : Json::object();
    return BridgeCall { jsonStringAtPath(call, "functionname"),
                        args.dump(-1, ' ', false, Json::error_handler_t::replace),
                        jsonStringAtPath(args, "callbackFunction") };
}

std::optional<std::string> QRBH5WebViewController::callbackScript(const std::string& callback, unsigned long status,
                                                                  const std::string& result, const std::string& message)
{
    if (!isValidCallbackName(callback))
        return std::nullopt;
    // For the callback "cb", status 0, the result "ok" and no message, the script is
    // cb(0,"ok","",0). The name goes in unquoted, which is why it is checked first; the two texts
    // go in as string literals.
    return callback + "(" + std::to_string(status) + "," + h5ScriptString(result) + "," + h5ScriptString(message) + ",0)";
}

long QRBH5WebViewController::answer(const H5Info& info, unsigned long status, const std::string& result,
                                    const std::string& message)
{
    auto web = info.webView.lock();
    const auto script = callbackScript(info.callbackFunction, status, result, message);
    // A page that named no callback, or whose view is gone, gets no answer and the caller gets 0.
    // The same 0 comes from a script whose value is not a number, so it does not tell these cases
    // apart.
    if (!web || !script)
        return 0;
    // A screen closed while the page answers (the loop turns meanwhile)
    // goes away after the wait, not under it.
    std::shared_ptr<QRBH5WebViewController> screen;
    if (auto* wk = dynamic_cast<platform::WKWebView*>(web.get())) {
        if (auto delegate = std::dynamic_pointer_cast<NavigationDelegate>(wk->navigationDelegate()))
            screen = delegate->owner();
    } else if (auto delegate = std::dynamic_pointer_cast<OlderEngineDelegate>(web->delegate())) {
        screen = delegate->owner();
    }
    const std::string value = evaluateScript(*web, *script);
    return std::strtol(value.c_str(), nullptr, 10);
}

std::string QRBH5WebViewController::evaluateScript(platform::WebView& web, const std::string& script)
{
    if (auto* wk = dynamic_cast<platform::WKWebView*>(&web))
        return wk->stringByEvaluatingJavaScript(script);
    return web.stringByEvaluatingJavaScriptFromString(script);
}

// Success is status 0 with an empty message; returnH5Error() sends the caller's status with an
// empty result instead. The callback thus has the same arguments in both cases.
long QRBH5WebViewController::returnH5Result(const std::string& result, const H5Info& info)
{
    return answer(info, 0, result, "");
}

long QRBH5WebViewController::returnH5Error(const std::string& message, unsigned long status, const H5Info& info)
{
    return answer(info, status, "", message);
}

bool QRBH5WebViewController::isValidCallbackName(const std::string& name)
{
    // Identifiers joined by dots ("cb", "app.cb_1$"), nothing else.
    if (name.empty() || name.front() == '.' || name.back() == '.')
        return false;
    // True while the next character begins an identifier. In "app.1x" the dot sets it again and
    // the digit is refused; in "a..b" the second dot finds it still set. A closing dot would pass
    // this loop, so it is refused beforehand.
    bool start = true;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '.') {
            if (start)
                return false;
            start = true;
            continue;
        }
        if (start && std::isdigit(u))
            return false;
        if (!(std::isalnum(u) || u == '_' || u == '$'))
            return false;
        start = false;
    }
    return true;
}
