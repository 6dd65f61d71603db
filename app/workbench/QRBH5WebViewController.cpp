#include "workbench/QRBH5WebViewController.h"

#include <cctype>
#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/UrlOrigin.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/WKWebView.h"

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string percentDecoded(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

// "args" arrives as an object or as the JSON text of one.
Json argsObject(const Json& args)
{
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
// not UTF-8 replaced rather than refused.
std::string scriptString(const std::string& text)
{
    return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
}

void callBack(const QRBH5WebViewController::H5Info& info, unsigned long status, const std::string& result,
              const std::string& message)
{
    auto webView = info.webView.lock();
    const auto script = QRBH5WebViewController::callbackScript(info.callbackFunction, status, result, message);
    if (webView && script)
        webView->evaluateJavaScript(*script, nullptr);
}

} // namespace

class QRBH5WebViewController::NavigationDelegate : public platform::WKNavigationDelegate {
public:
    explicit NavigationDelegate(std::weak_ptr<QRBH5WebViewController> owner) : owner_(std::move(owner)) { }
    void decidePolicyForNavigationAction(platform::WKWebView&, const platform::WKNavigationAction& action,
        std::function<void(platform::WKNavigationActionPolicy)> decisionHandler) override
    {
        auto owner = owner_.lock();
        if (owner && owner->handleBridgeURL(action.request.url)) {
            decisionHandler(platform::WKNavigationActionPolicy::Cancel);
            return;
        }
        decisionHandler(platform::WKNavigationActionPolicy::Allow);
    }

private:
    std::weak_ptr<QRBH5WebViewController> owner_;
};

QRBH5WebViewController::QRBH5WebViewController() = default;

QRBH5WebViewController::~QRBH5WebViewController()
{
    if (webView_)
        webView_->stopLoading();
}

std::string QRBH5WebViewController::trustedPageBase() const
{
    return trustedPageBase_.empty() ? ServerEnvironment::instance().API_BASE_URL() : trustedPageBase_;
}

void QRBH5WebViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    webView_ = std::make_shared<platform::WKWebView>(view()->bounds());
    webView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    navigationDelegate_ = std::make_shared<NavigationDelegate>(
        std::static_pointer_cast<QRBH5WebViewController>(shared_from_this()));
    webView_->setNavigationDelegate(navigationDelegate_);
    view()->addSubview(webView_);
    if (shouldHideNavigationBar_) {
        auto back = std::make_shared<platform::Button>(platform::Rect { 8, 8, 36, 36 });
        back->setAccessibilityIdentifier(kBackButtonId);
        back->setAccessibilityLabel("返回");
        back->setTitle("‹");
        back->titleLabel()->setFont(platform::Font::boldSystemFont(26));
        back->setTitleColor(platform::Color::rgb(255, 255, 255));
        back->setBackgroundColor(platform::Color::rgb(0, 0, 0, 0.25));
        back->setCornerRadius(18);
        back->addTarget(platform::ControlEvent::TouchUpInside, [](platform::Control&) { popOrDismissTop(true); });
        view()->addSubview(back);
    }
    if (!url_.empty()) {
        platform::HttpRequest request;
        request.url = url_;
        webView_->loadRequest(std::move(request));
    }
}

void QRBH5WebViewController::viewWillAppear(bool animated)
{
    QZViewController::viewWillAppear(animated);
    if (shouldHideNavigationBar_)
        if (auto navigation = navigationController())
            navigation->setNavigationBarHidden(true, animated);
}

void QRBH5WebViewController::viewWillDisappear(bool animated)
{
    QZViewController::viewWillDisappear(animated);
    if (shouldHideNavigationBar_)
        if (auto navigation = navigationController())
            navigation->setNavigationBarHidden(false, animated);
}

bool QRBH5WebViewController::isTrustedPage(const std::string& url) const
{
    const auto page = platform::UrlOrigin::of(url);
    const auto trusted = platform::UrlOrigin::of(trustedPageBase());
    return page && trusted && *page == *trusted;
}

bool QRBH5WebViewController::handleBridgeURL(const std::string& url)
{
    if (url.compare(0, std::string(kBridgePrefix).size(), kBridgePrefix) != 0)
        return false;
    // A page of another origin (a link the trusted page showed, an ad in a
    // frame) never reaches the app's calls.
    if (!webView_ || !isTrustedPage(webView_->currentURL())) {
        platform::Log::warning("workbench", "A bridge call from an untrusted page was ignored");
        return true;
    }
    const auto call = decodeBridgeCall(url);
    if (!call)
        return true;
    H5Info info { call->args, call->callbackFunction, webView_, platform::RunLoop::main().now() };
    const auto methods = bridgeMethods();
    const auto method = methods.find(call->functionName);
    if (method == methods.end() || !method->second) {
        returnH5Error(kUnknownCallMessage, 1, info);
        return true;
    }
    method->second(info);
    return true;
}

std::optional<QRBH5WebViewController::BridgeCall> QRBH5WebViewController::decodeBridgeCall(const std::string& url)
{
    const std::string prefix = kBridgePrefix;
    if (url.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    const Json call = dictionaryWithJsonString(percentDecoded(std::string_view(url).substr(prefix.size())));
    if (!call.is_object())
        return std::nullopt;
    const Json args = call.contains("args") ? argsObject(call["args"]) : Json::object();
    return BridgeCall { jsonStringAtPath(call, "functionname"),
                        args.dump(-1, ' ', false, Json::error_handler_t::replace),
                        jsonStringAtPath(args, "callbackFunction") };
}

std::optional<std::string> QRBH5WebViewController::callbackScript(const std::string& callback, unsigned long status,
                                                                  const std::string& result, const std::string& message)
{
    if (!isValidCallbackName(callback))
        return std::nullopt;
    return callback + "(" + std::to_string(status) + "," + scriptString(result) + "," + scriptString(message) + ",0)";
}

void QRBH5WebViewController::returnH5Result(const std::string& result, const H5Info& info)
{
    callBack(info, 0, result, "");
}

void QRBH5WebViewController::returnH5Error(const std::string& message, unsigned long status, const H5Info& info)
{
    callBack(info, status, "", message);
}

bool QRBH5WebViewController::isValidCallbackName(const std::string& name)
{
    if (name.empty())
        return false;
    const auto first = static_cast<unsigned char>(name[0]);
    if (!(std::isalpha(first) || first == '_' || first == '$'))
        return false;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (!(std::isalnum(u) || u == '_' || u == '$' || u == '.'))
            return false;
    }
    return true;
}
