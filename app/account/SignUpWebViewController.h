#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"

// The browser the first-run splash opens on the organisation sign-up page:
// the page tells it the sign-up is done by asking for "app://enterapp",
// whereupon it closes and runs its finish handler; its "取消" runs the cancel
// block in place of closing. Main thread.
class SignUpWebViewController : public platform::ViewController, public platform::WebViewDelegate {
public:
    static constexpr const char* kEnterAppURL = "app://enterapp";

    explicit SignUpWebViewController(std::string url);

    void loadView() override;
    void viewDidLoad() override;

    // The address it was opened with, and the one of the page shown now.
    const std::string& url() const { return url_; }
    std::string currentUrl() const;
    std::shared_ptr<platform::WebView> webView() const { return webView_; }

    void setFinishRegister(std::function<void()> block) { finishRegister_ = std::move(block); }
    void setCancelBlock(std::function<void()> block) { cancelBlock_ = std::move(block); }
    void setCancelButtonTitle(std::string title) { cancelButtonTitle_ = std::move(title); }
    void cancel();

    bool shouldStartLoadWithRequest(platform::WebView&, const platform::HttpRequest& request,
                                    platform::WebViewNavigationType) override;

private:
    std::string url_;
    std::string cancelButtonTitle_ = "取消";
    std::function<void()> finishRegister_;
    std::function<void()> cancelBlock_;
    std::shared_ptr<platform::WebView> webView_;
};
