#pragma once
#include <functional>
#include <memory>
#include <string>

#include "baseViewController/QZViewController.h"
#include "baseViewController/TreasureDetailPageProtocol.h"

class TreasureItem;

namespace platform {
class View;
class WebView;
}

// The app's in-app browser: one page on the older web engine with a load
// progress bar and a menu ("浏览器中打开", "收藏"). Pages of the service talk
// to the app through "app://" addresses (back, title, started, enterapp);
// telephone and app-installing addresses are handed to the system after the
// user agrees.
//
// What a page may ask depends on where it comes from: the "app://" commands,
// "tel" and "itms-services" count only from pages of the service's hosts
// (the API base's), and the user's password goes, as Basic authorisation in
// a header only, to the API base's scheme and host alone. Main thread.
class QZWebViewController : public QZViewController, public TreasureDetailPageProtocol {
public:
    static constexpr const char* kClassName = "QZWebViewController";
    static constexpr const char* kDefaultBackTitle = "返回";
    static constexpr const char* kOpenInBrowser = "浏览器中打开";
    static constexpr const char* kTreasure = "收藏";
    static constexpr const char* kCancel = "取消";
    static constexpr const char* kConfirmOpen = "确定";
    static constexpr const char* kDefaultPageTitle = "网页";
    static constexpr const char* kWebPageObjectType = "112";
    static constexpr const char* kMoreImage = "remind_iocn_more";
    static constexpr const char* kMenuLabel = "更多";
    static constexpr const char* kWebViewId = "QZWebViewController.web";
    static constexpr const char* kProgressId = "QZWebViewController.progress";
    // After a WeChat or App Store address the screen closes this much later.
    static constexpr double kLeaveDelay = 2;
    static constexpr double kProgressFade = 0.27;

    QZWebViewController();
    ~QZWebViewController() override;
    // The iPad's interface where the device is one; the same screen here.
    static std::shared_ptr<QZWebViewController> autoInit();

    const std::string& url() const { return url_; }
    void setUrl(std::string url) { url_ = std::move(url); }
    // As a favourite's page: the address of a link favourite; other kinds
    // are ignored.
    void setTreasure(const std::shared_ptr<TreasureItem>& item);
    const std::string& filename() const { return filename_; }
    void setFilename(std::string name) { filename_ = std::move(name); }
    const std::string& currentUrl() const { return currentUrl_; }
    void setCancelButtonTitle(std::string title) { cancelButtonTitle_ = std::move(title); }
    void setIsHideRightButton(bool hide) { isHideRightButton_ = hide; }
    bool needTreasure() const { return needTreasure_; }
    void setNeedTreasure(bool need) override { needTreasure_ = need; }
    void setNeedToAddAuthorization(bool add) { needToAddAuthorization_ = add; }
    void setNeedToRemoveNavWhenStart(bool remove) { needToRemoveNavWhenStart_ = remove; }
    void setFinishRegister(std::function<void()> action) { finishRegister_ = std::move(action); }
    void setCancelBlock(std::function<void()> action) { cancelBlock_ = std::move(action); }
    // Sees every address before it loads; true cancels the load.
    void setClickLinkBlock(std::function<bool(const std::string&)> block) { clickLinkBlock_ = std::move(block); }

    const std::shared_ptr<platform::WebView>& webview() const { return webview_; }
    const std::shared_ptr<platform::View>& progressView() const { return progressView_; }
    double progress() const { return progress_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void backButtonPressed();
    void rightButtonClick();
    void doTreasure();
    void thirdOpen();
    std::string pageTitle();

    // The navigation decision: whether the engine may load the address.
    virtual bool shouldStartLoad(const std::string& url);
    void webViewDidStartLoad();
    virtual void webViewDidFinishLoad();
    void webViewDidFailLoad();
    void webViewProgress(double progress);

protected:
    explicit QZWebViewController(std::string nibName);
    // A screen that shows its pages in a view of its own (the newer engine)
    // drops the browser's: the browser's loads and emptying then do nothing.
    void removeOlderView();

private:
    class Delegate;
    bool isServicePage() const;
    bool isServiceAddress(const std::string& url) const;
    // Hands the address to the system once the user agrees.
    void confirmOpening(const std::string& url);

    std::string url_;
    std::string filename_;
    std::string currentUrl_;
    std::string signedAddress_;
    std::string cancelButtonTitle_;
    bool isHideRightButton_ = false;
    bool needTreasure_ = true;
    bool needToAddAuthorization_ = false;
    bool needToRemoveNavWhenStart_ = false;
    bool emptied_ = false;
    std::function<void()> finishRegister_;
    std::function<void()> cancelBlock_;
    std::function<bool(const std::string&)> clickLinkBlock_;
    std::shared_ptr<platform::WebView> webview_;
    std::shared_ptr<platform::View> progressView_;
    double progress_ = 0;
    std::shared_ptr<Delegate> delegate_;
};
