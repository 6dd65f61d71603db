/*
 * Shows a web page and watches its navigation for one special address. loadView must run before
 * viewDidLoad, which uses the web view without a test. From then on each request passes through
 * shouldStartLoadWithRequest, which either lets it load or closes the screen and runs the finish
 * handler.
 */
#include "account/SignUpWebViewController.h"

#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "platform/net/HttpRequest.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationItem.h"

SignUpWebViewController::SignUpWebViewController(std::string url)
    : url_(std::move(url))
{
}

void SignUpWebViewController::loadView()
{
    webView_ = std::make_shared<platform::WebView>(platform::MainScreen::bounds());
    webView_->setAccessibilityIdentifier("SignUpWebViewController.page");
    setView(webView_);
}

void SignUpWebViewController::viewDidLoad()
{
    std::weak_ptr<SignUpWebViewController> weak = std::static_pointer_cast<SignUpWebViewController>(sharedFromThis());
    // The title is read once here, so setCancelButtonTitle has an effect only if called before the
    // view loads.
    navigationItem().setLeftBarButtonItem(std::make_shared<platform::BarButtonItem>(cancelButtonTitle_,
        platform::BarButtonItemStyle::Plain, [weak](platform::BarButtonItem&) {
            if (auto self = weak.lock())
                self->cancel();
        }));
    // Set before the first load, so that the opening request is put to the delegate too.
    webView_->setDelegate(std::weak_ptr<platform::WebViewDelegate>(weak));
    platform::HttpRequest request;
    request.url = url_;
    webView_->loadRequest(request);
}

std::string SignUpWebViewController::currentUrl() const
{
    return webView_ ? webView_->currentURL() : std::string();
}

void SignUpWebViewController::cancel()
{
    // A cancel block takes over completely: the screen does not close itself, so the block has to
    // do so if that is wanted.
    if (cancelBlock_) {
        cancelBlock_();
        return;
    }
    popOrDismissTop(true);
}

bool SignUpWebViewController::shouldStartLoadWithRequest(platform::WebView&, const platform::HttpRequest& request,
                                                         platform::WebViewNavigationType)
{
    if (request.url.rfind(kEnterAppURL, 0) != 0)
        return true;
    popOrDismissTop(true);
    if (finishRegister_)
        finishRegister_();
    return false;
}
