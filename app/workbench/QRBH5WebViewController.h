#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "baseViewController/QZViewController.h"

namespace platform {
class WKWebView;
}

// The workbench's container of web apps: a page on the newer web engine,
// and a script bridge through which the page asks the app for things. The
// page navigates to "bridge-js://invoke?" followed by percent-encoded JSON
// {"functionname", "args"}; the container answers by calling the page's
// callback ("callbackFunction" of "args") with (status, result, message, 0).
//
// Only the calls a container lists in bridgeMethods() are ever run, and only
// for pages of its trusted origin; the callback's name must be a plain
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
        std::weak_ptr<platform::WKWebView> webView;
        double callTime = 0;
    };
    using BridgeMethod = std::function<void(const H5Info&)>;

    static constexpr const char* kBridgePrefix = "bridge-js://invoke?";
    static constexpr const char* kUnknownCallMessage = "操作失败";

    QRBH5WebViewController();
    ~QRBH5WebViewController() override;

    const std::string& url() const { return url_; }
    void setUrl(std::string url) { url_ = std::move(url); }
    bool shouldHideNavigationBar() const { return shouldHideNavigationBar_; }
    void setShouldHideNavigationBar(bool hide) { shouldHideNavigationBar_ = hide; }
    // Pages of this origin may use the bridge (default: the API base's).
    void setTrustedPageBase(std::string base) { trustedPageBase_ = std::move(base); }
    std::string trustedPageBase() const;

    std::shared_ptr<platform::WKWebView> webView() const { return webView_; }
    // With the bar hidden the page is never a dead end: a back button of the
    // container's own floats at its top left.
    static constexpr const char* kBackButtonId = "QRBH5WebViewController.back";

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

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

    // The bridge: true when the address was a bridge call (handled or not).
    bool handleBridgeURL(const std::string& url);
    static void returnH5Result(const std::string& result, const H5Info& info);
    static void returnH5Error(const std::string& message, unsigned long status, const H5Info& info);
    // A name the page may give as its callback.
    static bool isValidCallbackName(const std::string& name);

protected:
    // The calls this container answers, by function name.
    virtual std::map<std::string, BridgeMethod> bridgeMethods() { return {}; }

private:
    class NavigationDelegate;
    bool isTrustedPage(const std::string& url) const;

    std::string url_;
    std::string trustedPageBase_;
    bool shouldHideNavigationBar_ = false;
    std::shared_ptr<platform::WKWebView> webView_;
    std::shared_ptr<NavigationDelegate> navigationDelegate_;
};
