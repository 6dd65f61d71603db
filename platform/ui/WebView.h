#pragma once
#include "platform/net/HttpRequest.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

namespace web {
class Page;
struct UserScript;
}

class HttpOperation;
class Image;
class ScrollView;
class WebView;

// Why a page asks to be loaded.
enum class WebViewNavigationType { LinkClicked, FormSubmitted, BackForward, Reload, FormResubmitted, Other };

// A load that did not end in a page, in the platform's domains and codes.
struct WebError {
    static constexpr const char* kURLDomain = "NSURLErrorDomain";
    static constexpr const char* kWebKitDomain = "WebKitErrorDomain";
    // kURLDomain
    static constexpr int kCancelled = -999;
    static constexpr int kBadURL = -1000;
    static constexpr int kTimedOut = -1001;
    static constexpr int kUnsupportedURL = -1002;
    static constexpr int kCannotConnectToHost = -1004;
    static constexpr int kNetworkConnectionLost = -1005;
    static constexpr int kCannotDecodeContentData = -1016;
    static constexpr int kFileDoesNotExist = -1100;
    static constexpr int kFileIsDirectory = -1101;
    static constexpr int kDataLengthExceedsMaximum = -1103;
    // kWebKitDomain
    static constexpr int kCannotShowMIMEType = 100;
    static constexpr int kCannotShowURL = 101;
    static constexpr int kFrameLoadInterrupted = 102;
    // The address names a port web pages may not use (1, 7, 25, ...).
    static constexpr int kCannotUseRestrictedPort = 103;
    static constexpr int kPlugInLoadHandled = 204;

    std::string domain;
    int code = 0;
    std::string message;
    std::string failingURL;
};

// The reply to the main document of an http(s) load.
struct WebResponse {
    std::string url;
    int statusCode = 0;
    std::string mimeType;
    std::vector<std::pair<std::string, std::string>> headers;
};

// The older engine's delegate. Every load the delegate allowed ends in
// exactly one finish or failure after its start; a load stopped or replaced
// by another ends with kCancelled.
class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;
    // Asked before every load (pages, links, history, reloads); false refuses
    // it and nothing else is reported.
    virtual bool shouldStartLoadWithRequest(WebView&, const HttpRequest&, WebViewNavigationType) { return true; }
    virtual void webViewDidStartLoad(WebView&) { }
    virtual void webViewDidFinishLoad(WebView&) { }
    virtual void didFailLoadWithError(WebView&, const WebError&) { }
};

// A web view. With the web engine on (web::setEngineEnabled, the app turns
// it on at launch) it shows pages through WebKit: pages drawn into the view,
// scripts run, taps and typing reach the page, and every navigation the page
// or the app starts goes to the delegate's decision. Only http, https, the
// sandbox's own file URLs and about:blank are loaded by the engine; other
// schemes reach the decision and are never loaded. With no display the view
// stays blank.
//
// With the engine off it is a headless stand-in: it fetches pages for real
// (http and https through the process's HTTP client, file URLs from disk,
// HTML given as text), keeps the history, the title and the loading state, and
// reports to its delegate as the platform does. Scripts are not run: the
// page is played by a script handler (a test, or nothing), which answers
// every script the app evaluates.
//
// Refused without fetching, through a failure: addresses that are not http,
// https, file or about:blank; malformed addresses; pages over
// kMaximumPageBytes; text that is not valid in its character set; content
// types a phone cannot show (audio and video are handed to a plug-in,
// kPlugInLoadHandled); links from a page of the network to a local file
// (kCannotShowURL).
class WebView : public View, public TextInput {
public:
    using ScriptHandler = std::function<std::string(std::string_view script)>;

    static constexpr std::size_t kMaximumPageBytes = 16u << 20;

    explicit WebView(Rect frame = {});
    ~WebView() override;

    std::shared_ptr<WebViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<WebViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // --- Loading (main thread) ---
    void loadRequest(HttpRequest request);
    // The page's address is the base URL, else about:blank.
    void loadHTMLString(std::string html, std::string baseURL = {});
    void loadData(std::string data, std::string mimeType, std::string textEncodingName, std::string baseURL);
    void reload();
    // Ends the running load (kCancelled); the shown page stays.
    void stopLoading();
    bool isLoading() const { return loading_; }
    // The request of the running load, else of the page shown.
    const HttpRequest& request() const { return loading_ ? pending_.request : shown_.request; }
    // The address of the page shown.
    const std::string& currentURL() const { return shown_.request.url; }
    // The text of the page's <title>.
    const std::string& title() const { return title_; }
    // The reply to the page shown, when it came over http(s).
    const std::optional<WebResponse>& response() const { return response_; }
    // The page's HTML or text as it arrived (empty for documents shown from a
    // file: the file is recorded instead).
    const std::string& pageText() const { return text_; }
    const std::string& documentPath() const { return documentPath_; }
    const std::string& mimeType() const { return mimeType_; }

    // --- History ---
    bool canGoBack() const;
    bool canGoForward() const;
    void goBack();
    void goForward();

    // Between 0 and 1 while a page loads.
    double estimatedProgress() const;
    // The user agent pages see; empty for the engine's own.
    void setCustomUserAgent(std::string userAgent);
    const std::string& customUserAgent() const { return userAgent_; }

    // --- Scripting ---
    // With the engine, the script's value as text ("" for undefined, null, an
    // error, or a page that has not answered within scriptAnswerSeconds();
    // the loop keeps running meanwhile). Without it, a handler answers.
    static constexpr double kScriptAnswerSeconds = 2;
    // The bound in use: kScriptAnswerSeconds, or QUORBEL_SCRIPT_ANSWER_SECONDS
    // when set to more (the tests widen it on a loaded machine).
    static double scriptAnswerSeconds();
    // Without a handler the view answers document.title and the body's text
    // itself and gives "" for anything else.
    void setScriptHandler(ScriptHandler handler) { scriptHandler_ = std::move(handler); }
    std::string stringByEvaluatingJavaScriptFromString(std::string_view script);

    // --- The page's side ---
    // A link tapped in the page; relative addresses resolve against the page.
    void followLink(std::string_view url);

    // --- Look ---
    bool scalesPageToFit() const { return scalesPageToFit_; }
    void setScalesPageToFit(bool on) { scalesPageToFit_ = on; }
    const std::shared_ptr<ScrollView>& scrollView() const { return scrollView_; }

    void drawContent(Canvas& canvas) const override;
    std::shared_ptr<View> hitTest(Point point) override;
    void touchesBegan(const std::vector<Touch>& touches) override;
    void touchesMoved(const std::vector<Touch>& touches) override;
    void touchesEnded(const std::vector<Touch>& touches) override;
    void touchesCancelled(const std::vector<Touch>& touches) override;

    // --- The engine ---
    // Whether this view shows its pages through the web engine.
    bool usesEngine() const { return engine_ != nullptr; }
    // Typing into the page's focused field (the engine only): a tap in the
    // page makes the view the first responder, and the keyboard's keys go to
    // the page. Keys by name: "Return", "BackSpace", "Tab".
    void typeText(const std::string& text);
    void pressKey(const std::string& keyName);
    // The wheel over the page at the point (in the view): dy > 0 shows what
    // is further down.
    void scrollPage(Point at, double dx, double dy);
    bool canBecomeFirstResponder() const override { return usesEngine(); }
    bool isTextInput() const override { return usesEngine(); }
    void insertText(std::string_view text) override { typeText(std::string(text)); }
    void deleteBackward() override { pressKey("BackSpace"); }
    void pressReturn() override { pressKey("Return"); }
    bool hasText() const override { return usesEngine(); }
    // The page's latest drawing, null before the first.
    std::shared_ptr<Image> pageImage() const;
    // Drawings of the page taken so far, and whether one is under way: the
    // engine draws a changed page a moment after the change, so what the
    // page holds may not show yet. drawPageAgain asks for a new drawing.
    std::uint64_t pageDrawings() const;
    bool isDrawingPage() const;
    void drawPageAgain();

protected:
    void describe(std::string& line) const override;
    void boundsSizeChanged(Size old) override;

    // The engine's moments. This engine tells its delegate; the newer engine
    // has a delegate of its own.
    virtual void decidePolicyForNavigation(const HttpRequest& request, WebViewNavigationType type, bool newWindow,
        std::function<void(bool allow)> decide);
    virtual void decidePolicyForResponse(const WebResponse& response, std::function<void(bool allow)> decide);
    virtual void loadDidStart();
    virtual void loadDidCommit() { }
    virtual void loadDidFinish();
    virtual void loadDidFail(const WebError& error, bool committed);

    // Runs a navigation through the decision and, when allowed, loads it.
    void navigate(HttpRequest request, WebViewNavigationType type, bool newWindow = false);
    // The page playing its side of a script.
    std::string evaluate(std::string_view script);
    // Resolves an address of the page shown.
    std::string resolve(std::string_view url) const;

    // The engine: a load is about to start (the place to hand it the
    // scripts and handlers of the view); a page posted to a handler.
    virtual void engineWillLoad() { }
    virtual void engineScriptMessage(const std::string& /*handler*/, const std::string& /*json*/) { }
    using EngineEvaluation = std::function<void(bool ok, std::string resultJson, std::string error)>;
    void evaluateInEngine(const std::string& script, EngineEvaluation done);
    void configureEngine(const std::vector<web::UserScript>& scripts, const std::vector<std::string>& handlers);
    // Puts the engine behind the view when it is on; false when it is off.
    bool attachEngine();

private:
    // The engine's side of the calls above (WebViewEngine.cpp).
    void engineLoad(const HttpRequest& request);
    void engineSettlePointer();
    web::Page* enginePage() const;

private:
    struct Entry {
        HttpRequest request;
        // Loaded from the text given (loadHTMLString, loadData) rather than
        // fetched.
        bool hasContent = false;
        std::string content;
        std::string mimeType;
        std::string encoding;
        // A link of a page from the network: it may not reach local files.
        bool fromRemotePage = false;
    };
    struct Document;
    struct EngineView;
    friend struct EngineView;

    void go(Entry entry, WebViewNavigationType type, int historyIndex);
    void begin(Entry entry, int historyIndex);
    void fetch(std::uint64_t generation);
    void fetchHttp(std::uint64_t generation);
    void fetchFile(std::uint64_t generation, const std::string& path);
    void respond(std::uint64_t generation, Document document);
    void commit(std::uint64_t generation, Document document);
    void fail(std::uint64_t generation, WebError error);
    void endLoad();
    bool isCurrent(std::uint64_t generation) const { return loading_ && generation == generation_; }

    std::weak_ptr<WebViewDelegate> delegate_;
    std::shared_ptr<ScrollView> scrollView_;
    ScriptHandler scriptHandler_;
    std::vector<Entry> history_;
    int index_ = -1;
    Entry shown_;
    Entry pending_;
    int pendingIndex_ = -1;  // the history entry being loaded, -1 for a new one
    std::uint64_t generation_ = 0;
    bool loading_ = false;
    bool startReported_ = false;
    bool failed_ = false;
    std::shared_ptr<HttpOperation> operation_;
    std::string title_;
    std::string text_;
    std::string mimeType_;
    std::string documentPath_;
    std::optional<WebResponse> response_;
    bool scalesPageToFit_ = false;
    std::string userAgent_;
    struct EngineViewDeleter {
        void operator()(EngineView* engine) const;
    };
    std::unique_ptr<EngineView, EngineViewDeleter> engine_;
    // The engine is on but cannot run here: nothing is drawn.
    bool blank_ = false;
};

} // namespace platform
