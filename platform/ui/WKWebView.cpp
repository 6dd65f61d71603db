/*
 * Builds on the page loading inherited from WebView: policy questions are translated for a
 * navigation delegate, load events run user scripts before they are reported, and page messages go
 * to handlers registered by name. Scripts and handlers live in the controller reached through the
 * configuration, which several views can share. With a web engine attached, scripts and messages
 * travel through it; without one, they are handled here through evaluate and tasks on the main
 * loop. Delegates are held weakly and locked at the time of use.
 */
#include "platform/ui/WKWebView.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/web/WebEngine.h"

#include <nlohmann/json.hpp>

namespace platform {

namespace {

WKNavigationType navigationTypeOf(WebViewNavigationType type)
{
    switch (type) {
    case WebViewNavigationType::LinkClicked: return WKNavigationType::LinkActivated;
    case WebViewNavigationType::FormSubmitted: return WKNavigationType::FormSubmitted;
    case WebViewNavigationType::BackForward: return WKNavigationType::BackForward;
    case WebViewNavigationType::Reload: return WKNavigationType::Reload;
    case WebViewNavigationType::FormResubmitted: return WKNavigationType::FormResubmitted;
    case WebViewNavigationType::Other: return WKNavigationType::Other;
    }
    return WKNavigationType::Other;
}

} // namespace

bool WKUserContentController::addScriptMessageHandler(std::shared_ptr<WKScriptMessageHandler> handler, const std::string& name)
{
    // Null is refused here so that a null from handlerForName means one thing: no handler under
    // that name.
    if (!handler || handlers_.count(name))
        return false;
    handlers_.emplace(name, std::move(handler));
    return true;
}

std::shared_ptr<WKScriptMessageHandler> WKUserContentController::handlerForName(const std::string& name) const
{
    auto it = handlers_.find(name);
    return it == handlers_.end() ? nullptr : it->second;
}

std::vector<std::string> WKUserContentController::handlerNames() const
{
    std::vector<std::string> names;
    for (const auto& [name, handler] : handlers_)
        names.push_back(name);
    return names;
}

void WKWebViewConfiguration::setUserContentController(std::shared_ptr<WKUserContentController> controller)
{
    // Null leaves the current controller in place, so the pointer stays set from construction on
    // and the view's methods dereference it without a check.
    if (controller)
        userContentController_ = std::move(controller);
}

// A missing configuration is replaced by a new one with its own controller, so configuration_ is
// not null after construction. One that is passed in is shared, not copied: a handler removed
// through it is gone for this view too.
WKWebView::WKWebView(Rect frame, std::shared_ptr<WKWebViewConfiguration> configuration)
    : WebView(frame)
    , configuration_(configuration ? std::move(configuration) : std::make_shared<WKWebViewConfiguration>())
{
}

WKWebView::~WKWebView() = default;

void WKWebView::loadFileURL(const std::string& url, const std::string&)
{
    HttpRequest request;
    request.url = url;
    loadRequest(std::move(request));
}

void WKWebView::evaluateJavaScript(std::string script, EvaluationCompletion completion)
{
    std::weak_ptr<Responder> weak = weak_from_this();
    if (usesEngine()) {
        // A string comes back as its text, anything else as JSON; undefined
        // as no result and no error.
        evaluateInEngine(script, [weak, completion = std::move(completion)](bool ok, std::string json, std::string message) {
            if (!completion)
                return;
            if (!ok) {
                WebError error;
                error.domain = "WKErrorDomain";
                error.code = 4;  // a script raised an exception
                error.message = std::move(message);
                completion(std::nullopt, error);
                return;
            }
            // Tested before parsing, since an empty text is how undefined arrives and it would not
            // parse.
            if (json.empty()) {
                completion(std::nullopt, std::nullopt);
                return;
            }
            // With exceptions off, bad input parses to a discarded value, which is not a string,
            // so the raw text is passed on. The answer "abc" loses its quotes, while 42 and
            // {"a":1} are handed over unchanged.
            auto value = Json::parse(json, nullptr, false);
            completion(value.is_string() ? value.get<std::string>() : json, std::nullopt);
        });
        return;
    }
    // Posted so that the completion runs after this call has returned. If the view is gone by
    // then, the script is not run but the completion is still called, with no result.
    RunLoop::main().post([weak, script = std::move(script), completion = std::move(completion)] {
        auto self = std::static_pointer_cast<WKWebView>(weak.lock());
        std::optional<std::string> result;
        if (self)
            result = self->evaluate(script);
        if (completion)
            completion(result, std::nullopt);
    });
}

std::string WKWebView::stringByEvaluatingJavaScript(const std::string& script)
{
    return stringByEvaluatingJavaScript(script, scriptAnswerSeconds());
}

std::string WKWebView::stringByEvaluatingJavaScript(const std::string& script, double boundSeconds)
{
    // Keeps the view alive while the loop turns, since work run there may release the last other
    // reference.
    auto alive = std::static_pointer_cast<WKWebView>(weak_from_this().lock());
    struct Answer {
        bool done = false;
        std::string text;
    };
    // Shared with the completion: after a timeout this call returns, and a late answer still needs
    // somewhere valid to write.
    auto answer = std::make_shared<Answer>();
    evaluateJavaScript(script, [answer](std::optional<std::string> result, std::optional<WebError> error) {
        answer->done = true;
        if (result && !error)
            answer->text = std::move(*result);
    });
    if (!RunLoop::main().runUntil([&] { return answer->done; }, boundSeconds)) {
        Log::warning("WKWebView", "a page did not answer a script within {} s", boundSeconds);
        return {};
    }
    return answer->text;
}

bool WKWebView::postScriptMessage(const std::string& name, const Json& body)
{
    auto controller = configuration_->userContentController();
    if (!controller->handlerForName(name))
        return false;
    // For the engine, dump() turns name and body into escaped literals, so a quote or line break
    // in either cannot end the generated script early.
    if (usesEngine()) {
        // Posted by the page itself, through the bridge the page sees.
        evaluateInEngine("window.webkit.messageHandlers[" + Json(name).dump() + "].postMessage(" + body.dump() + ")", nullptr);
        return true;
    }
    std::weak_ptr<Responder> weak = weak_from_this();
    RunLoop::main().post([weak, controller, name, body] {
        // Removed meanwhile: the message goes nowhere, as on the phone.
        auto handler = controller->handlerForName(name);
        if (!handler)
            return;
        // The message holds the body by reference, here to the copy captured by this task; a
        // handler that wants it later has to copy it.
        WKScriptMessage message { name, body, std::static_pointer_cast<WKWebView>(weak.lock()) };
        handler->didReceiveScriptMessage(*controller, message);
    });
    return true;
}

void WKWebView::followLink(std::string_view url, bool targetsNewWindow)
{
    HttpRequest request;
    request.url = resolve(url);
    navigate(std::move(request), WebViewNavigationType::LinkClicked, targetsNewWindow);
}

void WKWebView::decidePolicyForNavigation(const HttpRequest& request, WebViewNavigationType type, bool newWindow,
    std::function<void(bool)> decide)
{
    // A same-window navigation passes the policy straight to decide. A new window is answered
    // false even when allowed, because this view must not load it; Allow then leads to asking the
    // UI delegate for another view, while Cancel ends the matter.
    WKNavigationAction action { request, navigationTypeOf(type), !newWindow };
    std::weak_ptr<Responder> weak = weak_from_this();
    auto answer = [weak, action, decide = std::move(decide)](WKNavigationActionPolicy policy) {
        if (policy == WKNavigationActionPolicy::Cancel || action.targetsMainFrame) {
            decide(policy == WKNavigationActionPolicy::Allow);
            return;
        }
        // No frame to load a new window's page into: the UI delegate may
        // give a view for it.
        decide(false);
        // Locked here and not earlier, as the delegate may keep the answer and give it after the
        // view has gone.
        auto self = std::static_pointer_cast<WKWebView>(weak.lock());
        auto ui = self ? self->uiDelegate_.lock() : nullptr;
        if (!ui)
            return;
        if (auto view = ui->createWebViewWithConfiguration(*self, self->configuration_, action))
            view->loadRequest(action.request);
    };
    if (auto d = navigationDelegate_.lock())
        d->decidePolicyForNavigationAction(*this, action, std::move(answer));
    else
        answer(WKNavigationActionPolicy::Allow);
}

void WKWebView::decidePolicyForResponse(const WebResponse& response, std::function<void(bool)> decide)
{
    auto d = navigationDelegate_.lock();
    if (!d) {
        decide(true);
        return;
    }
    d->decidePolicyForNavigationResponse(*this, WKNavigationResponse { response, true },
        [decide = std::move(decide)](WKNavigationResponsePolicy policy) { decide(policy == WKNavigationResponsePolicy::Allow); });
}

void WKWebView::loadDidStart()
{
    if (auto d = navigationDelegate_.lock())
        d->didStartProvisionalNavigation(*this);
}

void WKWebView::loadDidCommit()
{
    // WebView::commit has stored the new page's text and title by now, so these scripts already
    // see them; the delegate hears of the commit afterwards.
    runUserScripts(WKUserScriptInjectionTime::AtDocumentStart);
    if (auto d = navigationDelegate_.lock())
        d->didCommitNavigation(*this);
}

void WKWebView::loadDidFinish()
{
    runUserScripts(WKUserScriptInjectionTime::AtDocumentEnd);
    if (auto d = navigationDelegate_.lock())
        d->didFinishNavigation(*this);
}

void WKWebView::loadDidFail(const WebError& error, bool committed)
{
    auto d = navigationDelegate_.lock();
    if (!d)
        return;
    if (committed)
        d->didFailNavigation(*this, error);
    else
        d->didFailProvisionalNavigation(*this, error);
}

void WKWebView::engineWillLoad()
{
    // The engine puts the scripts into the documents itself and delivers the
    // handlers' messages; it learns them before each load.
    const auto& controller = configuration_->userContentController();
    std::vector<web::UserScript> scripts;
    for (const auto& s : controller->userScripts())
        scripts.push_back({ s.source, s.injectionTime == WKUserScriptInjectionTime::AtDocumentStart, s.forMainFrameOnly });
    configureEngine(scripts, controller->handlerNames());
}

void WKWebView::engineScriptMessage(const std::string& name, const std::string& json)
{
    // Controller and handler are held by shared pointers for the whole call, so a handler may
    // remove itself while it is being called.
    auto controller = configuration_->userContentController();
    // Removed meanwhile: the message goes nowhere, as on the phone.
    auto handler = controller->handlerForName(name);
    if (!handler)
        return;
    Json body = Json::parse(json, nullptr, false);
    if (body.is_discarded()) {
        Log::warning("WKWebView", "a page posted a message that is not JSON to {}; dropped", name);
        return;
    }
    WKScriptMessage message { name, body, std::static_pointer_cast<WKWebView>(weak_from_this().lock()) };
    handler->didReceiveScriptMessage(*controller, message);
}

void WKWebView::runUserScripts(WKUserScriptInjectionTime time)
{
    // The engine was given these scripts in engineWillLoad; running them here as well would run
    // them twice.
    if (usesEngine())
        return;
    // Copied: a script's answer may change the configuration.
    auto scripts = configuration_->userContentController()->userScripts();
    for (const auto& s : scripts)
        if (s.injectionTime == time)
            evaluate(s.source);
}

} // namespace platform
