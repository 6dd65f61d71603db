#pragma once
#include "platform/foundation/Json.h"
#include "platform/ui/WebView.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class WKUserContentController;
class WKWebView;
class WKWebViewConfiguration;

enum class WKUserScriptInjectionTime { AtDocumentStart, AtDocumentEnd };

// A script the app puts into every page.
struct WKUserScript {
    std::string source;
    WKUserScriptInjectionTime injectionTime = WKUserScriptInjectionTime::AtDocumentEnd;
    bool forMainFrameOnly = true;
};

// What the page posted to a named handler; valid during the call.
struct WKScriptMessage {
    std::string name;
    const Json& body;
    std::weak_ptr<WKWebView> webView;
};

class WKScriptMessageHandler {
public:
    virtual ~WKScriptMessageHandler() = default;
    virtual void didReceiveScriptMessage(WKUserContentController& controller, const WKScriptMessage& message) = 0;
};

// The user scripts and the message handlers of the views made with one
// configuration. Handlers are held strongly, as the platform holds them: the
// app removes a handler that holds its screen when the screen goes.
class WKUserContentController {
public:
    WKUserContentController() = default;
    WKUserContentController(const WKUserContentController&) = delete;
    WKUserContentController& operator=(const WKUserContentController&) = delete;

    void addUserScript(WKUserScript script) { scripts_.push_back(std::move(script)); }
    void removeAllUserScripts() { scripts_.clear(); }
    const std::vector<WKUserScript>& userScripts() const { return scripts_; }
    // A second handler under the same name is refused (false), as the
    // platform refuses it.
    bool addScriptMessageHandler(std::shared_ptr<WKScriptMessageHandler> handler, const std::string& name);
    void removeScriptMessageHandlerForName(const std::string& name) { handlers_.erase(name); }
    std::shared_ptr<WKScriptMessageHandler> handlerForName(const std::string& name) const;
    std::vector<std::string> handlerNames() const;

private:
    std::vector<WKUserScript> scripts_;
    std::map<std::string, std::shared_ptr<WKScriptMessageHandler>> handlers_;
};

class WKWebViewConfiguration {
public:
    WKWebViewConfiguration() = default;
    WKWebViewConfiguration(const WKWebViewConfiguration&) = delete;
    WKWebViewConfiguration& operator=(const WKWebViewConfiguration&) = delete;

    const std::shared_ptr<WKUserContentController>& userContentController() const { return userContentController_; }
    void setUserContentController(std::shared_ptr<WKUserContentController> controller);

private:
    std::shared_ptr<WKUserContentController> userContentController_ = std::make_shared<WKUserContentController>();
};

// The platform's numbering: LinkActivated 0 ... Other -1.
enum class WKNavigationType { LinkActivated = 0, FormSubmitted = 1, BackForward = 2, Reload = 3, FormResubmitted = 4, Other = -1 };
enum class WKNavigationActionPolicy { Cancel, Allow };
enum class WKNavigationResponsePolicy { Cancel, Allow };

struct WKNavigationAction {
    HttpRequest request;
    WKNavigationType navigationType = WKNavigationType::Other;
    // False for a link that opens a new window: there is no frame to load
    // it into.
    bool targetsMainFrame = true;
};

struct WKNavigationResponse {
    WebResponse response;
    bool isForMainFrame = true;
};

// The newer engine's navigation delegate. Every navigation the delegate
// allowed ends in one finish or one failure after its start.
class WKNavigationDelegate {
public:
    virtual ~WKNavigationDelegate() = default;
    virtual void decidePolicyForNavigationAction(WKWebView&, const WKNavigationAction&,
        std::function<void(WKNavigationActionPolicy)> decisionHandler)
    {
        decisionHandler(WKNavigationActionPolicy::Allow);
    }
    // Asked for replies over http(s), whatever their status; Cancel fails the
    // navigation (kFrameLoadInterrupted).
    virtual void decidePolicyForNavigationResponse(WKWebView&, const WKNavigationResponse&,
        std::function<void(WKNavigationResponsePolicy)> decisionHandler)
    {
        decisionHandler(WKNavigationResponsePolicy::Allow);
    }
    virtual void didStartProvisionalNavigation(WKWebView&) { }
    virtual void didCommitNavigation(WKWebView&) { }
    virtual void didFinishNavigation(WKWebView&) { }
    virtual void didFailProvisionalNavigation(WKWebView&, const WebError&) { }
    virtual void didFailNavigation(WKWebView&, const WebError&) { }
};

class WKUIDelegate {
public:
    virtual ~WKUIDelegate() = default;
    // A link that opens a new window, once allowed. The view returned loads
    // it; none drops it.
    virtual std::shared_ptr<WKWebView> createWebViewWithConfiguration(WKWebView&,
        const std::shared_ptr<WKWebViewConfiguration>&, const WKNavigationAction&)
    {
        return nullptr;
    }
};

// The newer engine: the same page machinery as WebView, with its own
// delegates, user scripts run at the start or end of each document, script
// message handlers the page posts to (window.webkit.messageHandlers.NAME
// .postMessage(value)), and script results delivered through a completion on
// the main loop. Without the web engine the scripts go to the script handler.
class WKWebView : public WebView {
public:
    using EvaluationCompletion = std::function<void(std::optional<std::string> result, std::optional<WebError> error)>;

    explicit WKWebView(Rect frame = {}, std::shared_ptr<WKWebViewConfiguration> configuration = nullptr);
    ~WKWebView() override;

    const std::shared_ptr<WKWebViewConfiguration>& configuration() const { return configuration_; }
    std::shared_ptr<WKNavigationDelegate> navigationDelegate() const { return navigationDelegate_.lock(); }
    void setNavigationDelegate(std::weak_ptr<WKNavigationDelegate> delegate) { navigationDelegate_ = std::move(delegate); }
    std::shared_ptr<WKUIDelegate> UIDelegate() const { return uiDelegate_.lock(); }
    void setUIDelegate(std::weak_ptr<WKUIDelegate> delegate) { uiDelegate_ = std::move(delegate); }

    const std::string& URL() const { return currentURL(); }
    void loadFileURL(const std::string& url, const std::string& readAccessURL);
    // The completion runs later on the main loop, once.
    void evaluateJavaScript(std::string script, EvaluationCompletion completion);
    // The script's value as text (a string as it is, anything else as JSON),
    // waited for with the loop turning: "" for no value, an error, or no
    // answer within the bound (by default WebView::scriptAnswerSeconds()). Whatever the loop runs meanwhile may drop the
    // view's screen; the view itself stays alive until the wait ends.
    std::string stringByEvaluatingJavaScript(const std::string& script);
    std::string stringByEvaluatingJavaScript(const std::string& script, double boundSeconds);

    // --- The page's side ---
    // Delivered on the main loop; false when no handler has that name.
    bool postScriptMessage(const std::string& name, const Json& body);
    void followLink(std::string_view url, bool targetsNewWindow = false);

protected:
    void decidePolicyForNavigation(const HttpRequest& request, WebViewNavigationType type, bool newWindow,
        std::function<void(bool allow)> decide) override;
    void decidePolicyForResponse(const WebResponse& response, std::function<void(bool allow)> decide) override;
    void loadDidStart() override;
    void loadDidCommit() override;
    void loadDidFinish() override;
    void loadDidFail(const WebError& error, bool committed) override;
    void engineWillLoad() override;
    void engineScriptMessage(const std::string& handler, const std::string& json) override;

private:
    // The older engine's delegate and synchronous scripting are not part of
    // this engine.
    using WebView::delegate;
    using WebView::setDelegate;
    using WebView::stringByEvaluatingJavaScriptFromString;

    void runUserScripts(WKUserScriptInjectionTime time);

    std::shared_ptr<WKWebViewConfiguration> configuration_;
    std::weak_ptr<WKNavigationDelegate> navigationDelegate_;
    std::weak_ptr<WKUIDelegate> uiDelegate_;
};

} // namespace platform
