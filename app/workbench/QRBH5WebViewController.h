#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "baseViewController/QZViewController.h"

namespace platform {
class View;
class WebView;
}

// The workbench's container of web apps: a page on either web engine, and
// a script bridge through which the page asks the app for things. The
// page navigates to "bridge-js://invoke?" followed by percent-encoded JSON
// {"functionname", "args"}; the container answers by calling the page's
// callback ("callbackFunction" of "args") with (status, result, message, 0).
//
// Two views take turns: a new page loads in the view that is not in front,
// so the page shown stays until the next one has finished. While a page is
// missing or failing the container shows its own local pages (the bundle
// "h5-template"), from which "refreshweb" loads again what the user last saw.
//
// Only the calls a container lists in bridgeMethods() are ever run, and
// bridge calls and the page hooks ("exitweb", "refreshweb") only count from
// pages of the service (its API base, the container's trusted base) and from
// the container's own local pages; the callback's name must be a plain
// script name and every value goes into the script as a JSON string, so a
// page (or what it shows) cannot make the app run anything else. Main thread.
class QRBH5WebViewController : public QZViewController {
public:
    // What a bridge call brings: the page's arguments, the calling web view
    // and when the call came.
    struct H5Info {
        // The page's "args" as JSON text, and the callback named in them.
        std::string args;
        std::string callbackFunction;
        std::weak_ptr<platform::WebView> webView;
        double callTime = 0;
    };
    using BridgeMethod = std::function<void(const H5Info&)>;

    static constexpr const char* kBridgePrefix = "bridge-js://invoke?";
    static constexpr const char* kUnknownCallMessage = "操作失败";
    static constexpr const char* kDefaultBundleName = "h5-template";
    static constexpr const char* kDefaultStatusBarColor = "6ACE81";
    static constexpr const char* kInitialLastUrl = "start/empty.html";
    // The first load waits this long after the view has loaded.
    static constexpr double kFirstLoadDelay = 0.3;
    static constexpr double kRequestTimeout = 10;
    static constexpr double kStatusBarHeight = 20;

    // The local pages, by the state that shows them.
    enum H5LocalPage { kPageEmpty = 1, kPageNotFound = 2, kPageFailedLater = 3, kPageFailed = 4 };

    QRBH5WebViewController();
    ~QRBH5WebViewController() override;

    const std::string& url() const { return url_; }
    void setUrl(std::string url) { url_ = std::move(url); }
    bool shouldHideNavigationBar() const { return shouldHideNavigationBar_; }
    void setShouldHideNavigationBar(bool hide) { shouldHideNavigationBar_ = hide; }
    // Pages of this origin, rather than the API base's, may use the bridge.
    void setTrustedPageBase(std::string base) { trustedPageBase_ = std::move(base); }
    std::string trustedPageBase() const;
    const std::string& boundleName() const;
    void setBoundleName(std::string name) { boundleName_ = std::move(name); }
    // The colour of the strip under the status bar, as hex "RRGGBB".
    const std::string& statusBarColor() const;
    void setStatusBarColor(std::string hex) { statusBarColor_ = std::move(hex); }
    // What "refreshweb" loads again.
    const std::string& lastUrl() const { return lastUrl_; }
    bool isFromFirstWebView() const { return isFromFirstWebView_; }

    // The view in front (the one that last finished a page); before any page
    // has finished, the one pages end up in.
    std::shared_ptr<platform::WebView> webView() const;
    std::shared_ptr<platform::WebView> webView1() const { return webView1_; }
    std::shared_ptr<platform::WebView> webView2() const { return webView2_; }
    std::shared_ptr<platform::WebView> otherWkWebViewForWkWebView(const platform::WebView* view) const;
    // Which engine the views run: the newer one (a platform::WKWebView each)
    // wherever the system has it, else the older one with its synchronous
    // scripts. Chosen when the view loads.
    bool usesNewerEngine() const { return usesNewerEngine_; }
    // A script run in the view, whichever engine it is: its value as text
    // ("" when the page gave none within the engine's bound).
    static std::string evaluateScript(platform::WebView& view, const std::string& script);
    const std::shared_ptr<platform::View>& loadingView() const { return loadingView_; }
    // With the bar hidden the page is never a dead end: a back button of the
    // container's own floats at its top left.
    static constexpr const char* kBackButtonId = "QRBH5WebViewController.back";
    static constexpr const char* kLoadingViewId = "QRBH5WebViewController.loading";

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void didReceiveMemoryWarning() override;

    // The address of a local page of the bundle; "" for a state that names
    // none, or a page the bundle lacks.
    std::string localUrlWithState(int state) const;
    // Stops both views and turns which one the next page is expected in; the
    // bridge's "close".
    void close();
    // Loads lastUrl into the other view of the given one.
    void refresh(const platform::WebView& view);
    // A bridge call or a page hook from the view's page: handled (and so
    // never loaded) or not.
    virtual bool processSpecialRequestIfNeeded(const std::string& url, const platform::WebView& view);

    // A bridge address read: the function's name, the "args" as JSON text
    // and the callback named in them; nothing for another address or one
    // that holds no JSON object.
    struct BridgeCall {
        std::string functionName;
        std::string args;
        std::string callbackFunction;
    };
    static std::optional<BridgeCall> decodeBridgeCall(const std::string& url);
    // The script that answers a page: the callback with the status, the
    // result and the message as script strings; nothing for a callback name
    // the page may not give.
    static std::optional<std::string> callbackScript(const std::string& callback, unsigned long status,
                                                     const std::string& result, const std::string& message);

    // The bridge: true when the address was a bridge call (handled or not),
    // made from the view in front.
    bool handleBridgeURL(const std::string& url);
    // The answers run in the calling view and wait for the page's callback
    // (at most the engine's bound); its value as a number, 0 when there was
    // no one to answer or the value is no number. A screen closed while the
    // answer waits goes away after the wait.
    static long returnH5Result(const std::string& result, const H5Info& info);
    static long returnH5Error(const std::string& message, unsigned long status, const H5Info& info);
    // A name the page may give as its callback.
    static bool isValidCallbackName(const std::string& name);

protected:
    // The calls this container answers, by function name, besides "close".
    virtual std::map<std::string, BridgeMethod> bridgeMethods() { return {}; }
    // The page bases whose pages may use the bridge and the hooks: the
    // trusted base (the API base unless set); a subclass adds its service's.
    virtual std::vector<std::string> trustedPageBases() const;
    // Whether this system runs the container on the newer engine.
    virtual bool newerEngineOnThisSystem() const;

private:
    class NavigationDelegate;
    friend class NavigationDelegate;
    class OlderEngineDelegate;
    friend class OlderEngineDelegate;
    bool isTrustedPage(const std::string& url) const;
    bool isLocalPage(const std::string& url) const;
    std::string localPagesFolder() const;
    bool processH5FunctionCallIfNeeded(const std::string& url, const platform::WebView& view);
    bool processOtherSpecialActionsIfNeeded(const std::string& url, const platform::WebView& view);
    static long answer(const H5Info& info, unsigned long status, const std::string& result, const std::string& message);
    void makeWebViews();
    void releaseWebViews();
    void firstLoad();
    // Loads the address (a local page as the file it is) into the view.
    void load(const std::shared_ptr<platform::WebView>& view, const std::string& url);
    void decide(platform::WebView& view, const std::string& url, bool newWindow, const std::function<void(bool)>& allow);
    bool decideOnOlderEngine(platform::WebView& view, const std::string& url);
    void finishedLoadingOnOlderEngine(platform::WebView& view);
    void startedLoading();
    void stoppedLoading();
    void finishedLoading(platform::WebView& view);
    void failedLoading(platform::WebView& view, const std::string& domain, int code);
    void pageNotFound(platform::WebView& view, const std::string& missing);

    std::string url_;
    std::string lastUrl_ = kInitialLastUrl;
    std::string trustedPageBase_;
    std::string boundleName_;
    std::string statusBarColor_;
    bool shouldHideNavigationBar_ = false;
    bool isFromFirstWebView_ = true;
    bool viewsReleased_ = false;
    bool usesNewerEngine_ = true;
    std::shared_ptr<platform::WebView> webView1_;
    std::shared_ptr<platform::WebView> webView2_;
    std::weak_ptr<platform::WebView> front_;
    std::shared_ptr<platform::View> statusBarView_;
    std::shared_ptr<platform::View> loadingView_;
    std::shared_ptr<platform::View> backButton_;
    std::shared_ptr<NavigationDelegate> navigationDelegate_;
    std::shared_ptr<OlderEngineDelegate> olderEngineDelegate_;
};
