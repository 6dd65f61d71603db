/*
 * Shows a page from the app's bundle or a web address in one web view, and loads it again after
 * each return because leaving empties the view. The engine's callbacks arrive through a delegate.
 * Its question before a load goes to shouldStartLoad, which runs page commands, asks the user
 * before certain addresses are opened and signs requests to the service; start, finish and failure
 * drive the progress bar. The web view exists from viewDidLoad until removeOlderView, so several
 * methods test for it first.
 */
#include "workbench/QZWebViewController.h"
#include "platform/net/QueryEncoding.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/categories/StringBase64.h"
#include "baseViewController/NavigationAddition.h"
#include "work/treasure/basicModel/TreasureItem.h"
#include "work/treasure/manager/TreasureStore.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UrlOpener.h"
#include "platform/net/UrlOrigin.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/WebView.h"
#include "platform/ui/web/URLCache.h"

#include <fstream>
#include <sstream>

namespace {

constexpr const char* kBlankPage = "<html><head></head><body></body></html>";

} // namespace

// The engine's moments, passed on to the screen; held weakly by the view.
class QZWebViewController::Delegate : public platform::WebViewDelegate {
public:
    explicit Delegate(std::weak_ptr<QZWebViewController> owner) : owner_(std::move(owner)) { }
    bool shouldStartLoadWithRequest(platform::WebView&, const platform::HttpRequest& request, platform::WebViewNavigationType) override
    {
        auto owner = owner_.lock();
        // Once the screen is gone there is nobody to judge the address, so the load is refused.
        return owner && owner->shouldStartLoad(request.url);
    }
    void webViewDidStartLoad(platform::WebView&) override
    {
        if (auto owner = owner_.lock())
            owner->webViewDidStartLoad();
    }
    void webViewDidFinishLoad(platform::WebView&) override
    {
        if (auto owner = owner_.lock())
            owner->webViewDidFinishLoad();
    }
    void didFailLoadWithError(platform::WebView&, const platform::WebError&) override
    {
        if (auto owner = owner_.lock())
            owner->webViewDidFailLoad();
    }

private:
    std::weak_ptr<QZWebViewController> owner_;
};

QZWebViewController::QZWebViewController() = default;

QZWebViewController::QZWebViewController(std::string nibName) : QZViewController(std::move(nibName)) { }

QZWebViewController::~QZWebViewController() { removeOlderView(); }

// Also runs from the destructor; without a web view it returns at once, so a second call does
// nothing. The delegate is detached and the view leaves its parent before the pointer is dropped,
// as others may still hold the view.
void QZWebViewController::removeOlderView()
{
    if (!webview_)
        return;
    webview_->loadHTMLString("");
    webview_->stopLoading();
    webview_->setDelegate({});
    webview_->removeFromSuperview();
    webview_.reset();
}

std::shared_ptr<QZWebViewController> QZWebViewController::autoInit() { return std::make_shared<QZWebViewController>(); }

void QZWebViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    if (auto navigation = navigationController(); navigation && navigation->isNavigationBarHidden())
        navigation->setNavigationBarHidden(false, true);
    const auto bounds = view()->bounds();
    webview_ = std::make_shared<platform::WebView>(bounds);
    webview_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    webview_->setAccessibilityIdentifier(kWebViewId);
    webview_->setScalesPageToFit(true);
    // The screen has to keep the delegate in a member, since the web view does not own it.
    // shared_from_this requires that a shared_ptr already owns the screen, as autoInit arranges.
    delegate_ = std::make_shared<Delegate>(std::static_pointer_cast<QZWebViewController>(shared_from_this()));
    webview_->setDelegate(delegate_);
    view()->addSubview(webview_);
    // Starts with no width and fully transparent. webViewProgress changes only width and alpha and
    // keeps the height of 2. Added after the web view, the bar lies on top of it.
    progressView_ = std::make_shared<platform::View>(platform::Rect { 0, 0, 0, 2 });
    progressView_->setAccessibilityIdentifier(kProgressId);
    progressView_->setBackgroundColor(platform::Color::rgb(0x6A, 0xCE, 0x81));
    progressView_->setAlpha(0);
    view()->addSubview(progressView_);

    std::weak_ptr<QZWebViewController> weak = std::static_pointer_cast<QZWebViewController>(shared_from_this());
    attachBackButtonTitleWithSelector(*this, cancelButtonTitle_.empty() ? kDefaultBackTitle : cancelButtonTitle_,
        [weak](platform::BarButtonItem&) {
            if (auto self = weak.lock())
                self->backButtonPressed();
        });
    if (needToRemoveNavWhenStart_)
        webview_->setHidden(true);
    if (!isHideRightButton_) {
        navigationItem().setRightBarButtonItem(barButtonWithImage(bundleImage(std::string(kMoreImage) + ".png"),
            [weak](platform::BarButtonItem&) {
                if (auto self = weak.lock())
                    self->rightButtonClick();
            }));
        // A picture alone: the name is what a screen reader (and the
        // console) finds it by.
        navigationItem().rightBarButtonItem()->setAccessibilityLabel(kMenuLabel);
    }
}

void QZWebViewController::viewWillAppear(bool animated)
{
    QZViewController::viewWillAppear(animated);
    if (!webview_)
        return;
    // A bundled page takes precedence: when a file name is set, url_ is not loaded here, even if
    // the file is missing.
    if (!filename_.empty()) {
        const auto path = platform::Bundle::main().pathForResource(filename_, "");
        if (!path) {
            platform::Log::warning("browser", "A page of the app was not found");
            return;
        }
        std::ifstream in(*path, std::ios::binary);
        std::ostringstream html;
        html << in.rdbuf();
        // The resource folder is the base address, so relative links in the page resolve to files
        // in the bundle. The trailing slash makes it count as a folder.
        webview_->loadHTMLString(html.str(), "file://" + platform::Bundle::main().resourcePath() + "/");
        return;
    }
    // The flag is tested first, so after a return the page is not asked for its text at all.
    // Otherwise the address is loaded only if the page shown has no text, which keeps a page that
    // is already there.
    if (!url_.empty() && (emptied_ || webview_->stringByEvaluatingJavaScriptFromString("document.body.textContent").empty())) {
        emptied_ = false;
        platform::HttpRequest request;
        request.url = url_;
        webview_->loadRequest(std::move(request));
    }
}

void QZWebViewController::viewWillDisappear(bool animated)
{
    QZViewController::viewWillDisappear(animated);
    // Emptied each time: a screen that comes back loads its start page again.
    // The empty page may still be on its way when the screen shows again:
    // the screen remembers it emptied the view rather than asking the page.
    if (webview_) {
        webview_->stopLoading();
        webview_->loadHTMLString(kBlankPage);
        emptied_ = true;
    }
    // Both the cache and the activity indicator are shared by the whole app, so this reaches
    // beyond the screen's own page.
    platform::URLCache::shared().removeAllCachedResponses();
    platform::Application::shared().setNetworkActivityIndicatorVisible(false);
}

// Compares scheme, host and port, and ignores the path. With a service at https, the same host
// over http does not match. An address that yields no origin is not the service's.
bool QZWebViewController::isServiceAddress(const std::string& url) const
{
    const auto page = platform::UrlOrigin::of(url);
    const auto service = platform::UrlOrigin::of(ServerEnvironment::instance().API_BASE_URL());
    return page && service && page->scheme == service->scheme && page->host == service->host && page->port == service->port;
}

// Judges the page now shown, which is the sender of a command, and not the address it asks for.
bool QZWebViewController::isServicePage() const { return webview_ && isServiceAddress(webview_->currentURL()); }

// Decides whether the engine may load an address; false means it was handled or refused here. The
// order matters: clickLinkBlock_ comes first and can consume any address, page commands included,
// and signing comes last, for what is left.
bool QZWebViewController::shouldStartLoad(const std::string& address)
{
    if (clickLinkBlock_ && clickLinkBlock_(address))
        return false;
    const auto scheme = platform::UrlOpener::schemeOf(address).value_or("");
    std::weak_ptr<QZWebViewController> weak = std::static_pointer_cast<QZWebViewController>(shared_from_this());
    if (scheme == "app") {
        // Commands from the service's pages only; any other page's "app"
        // address is swallowed.
        if (!isServicePage()) {
            platform::Log::warning("browser", "An app command from a page outside the service was refused");
            return false;
        }
        if (address == "app://back") {
            // The whole presented stack goes, not one screen of it.
            auto navigation = navigationController();
            if (auto presenting = navigation ? navigation->presentingViewController() : nullptr)
                presenting->dismissViewController(true);
        } else if (address.find("app://title") != std::string::npos) {
            setTitle(address.size() > 12 ? platform::percentDecode(address.substr(12)) : std::string());
        } else if (address == "app://started") {
            if (needToRemoveNavWhenStart_) {
                if (auto navigation = navigationController())
                    navigation->setNavigationBarHidden(true, false);
                webview_->setHidden(false);
            }
        } else if (address == "app://enterapp") {
            popOrDismissTop(false);
            if (finishRegister_)
                finishRegister_();
        }
        return false;
    }
    if (scheme == "weixin" || scheme == "itms-appss") {
        // There is no return in this branch, so the address goes on to the checks below while the
        // screen steps back a little later. The weak pointer covers a screen closed within the
        // delay.
        platform::RunLoop::main().schedule(kLeaveDelay, [weak] {
            if (auto self = weak.lock())
                self->backButtonPressed();
        });
    } else if (scheme == "itms-services" || scheme == "tel") {
        // Installing code or placing a call: only for the service's pages,
        // and only once the user agrees.
        if (!isServicePage()) {
            platform::Log::warning("browser", "A {} address from a page outside the service was refused", scheme);
            return false;
        }
        std::string target = address;
        if (scheme == "tel" && target.find("://") == std::string::npos)
            target.insert(4, "//");
        confirmOpening(target);
        return false;
    }
    // Signing takes two passes. The first refuses the plain request, remembers its address and
    // loads a copy with the header. That copy comes through here too, matches signedAddress_ and
    // is let through. Without the remembered address each copy would be refused and sent again
    // without end. Clearing it means that a later visit to the same address is signed afresh.
    if (needToAddAuthorization_ && isServiceAddress(address)) {
        if (address == signedAddress_) {
            // The copy that carries the header.
            signedAddress_.clear();
        } else {
            // The user's password travels to the service alone, in a header
            // and never in the address.
            const auto& user = QZUser::currentUser();
            platform::HttpRequest signed_;
            signed_.url = address;
            signed_.setHeader("authorization", "Basic " + base64encode(user.getBasicAuth() + ":" + user.password()));
            signedAddress_ = address;
            std::weak_ptr<platform::WebView> web = webview_;
            // Posted so that the new load starts after this callback has returned its refusal, not
            // from inside it. The request is copied into the task, and the view is held weakly in
            // case the screen closes first.
            platform::RunLoop::main().post([web, signed_] {
                if (auto view = web.lock())
                    view->loadRequest(signed_);
            });
            return false;
        }
    }
    return true;
}

// Shows the full address as the alert's title, so the user sees what will be opened. Only the
// confirming action opens it; Cancel has no handler. The address is captured by value because the
// alert outlives this call.
void QZWebViewController::confirmOpening(const std::string& address)
{
    auto alert = platform::AlertController::create(address, "", platform::AlertControllerStyle::Alert);
    alert->addAction(platform::AlertAction::create(kCancel, platform::AlertActionStyle::Cancel));
    alert->addAction(platform::AlertAction::create(kConfirmOpen, platform::AlertActionStyle::Default,
        [address](platform::AlertAction&) { platform::UrlOpener::shared().openURL(address); }));
    presentViewController(alert, true);
}

void QZWebViewController::webViewDidStartLoad() { webViewProgress(0); }

void QZWebViewController::webViewDidFinishLoad()
{
    if (!webview_)
        return;
    // Read from the engine and not taken from url_, since links and redirects may have led
    // elsewhere.
    currentUrl_ = webview_->currentURL();
    if (needToRemoveNavWhenStart_) {
        if (auto navigation = navigationController())
            navigation->setNavigationBarHidden(true, false);
        webview_->setHidden(false);
    }
    webViewProgress(1);
}

// A failure ends the progress display just as a finished load does; the delegate does not pass the
// error on.
void QZWebViewController::webViewDidFailLoad() { webViewProgress(1); }

// At 0 or less the bar appears with no width and the indicator turns on; at 1 or more the
// indicator turns off and the bar is scheduled to vanish. The width is the screen's width times
// the progress, so 0.5 on a width of 320 gives 160.
void QZWebViewController::webViewProgress(double progress)
{
    auto& application = platform::Application::shared();
    if (progress <= 0) {
        application.setNetworkActivityIndicatorVisible(true);
        progressView_->setAlpha(1);
    } else if (progress >= 1) {
        application.setNetworkActivityIndicatorVisible(false);
        std::weak_ptr<platform::View> bar = progressView_;
        // progress_ still holds the previous value here, so it must be updated after this. A jump
        // from 0 to 1 waits 1 + kProgressFade, and a repeated 1 waits only kProgressFade.
        platform::RunLoop::main().schedule(1 - progress_ + kProgressFade, [bar] {
            if (auto shown = bar.lock())
                shown->setAlpha(0);
        });
    }
    progress_ = progress;
    auto frame = progressView_->frame();
    progressView_->setFrame({ 0, frame.y(), view()->bounds().width() * progress, frame.height() });
}

// Tries one way back at a time: cancelBlock_ replaces everything else, then the page's own
// history, then the screen itself. It also serves the delayed step back after "weixin" and
// "itms-appss" addresses, so those follow the same order.
void QZWebViewController::backButtonPressed()
{
    if (cancelBlock_) {
        cancelBlock_();
        return;
    }
    if (webview_ && webview_->canGoBack()) {
        webview_->goBack();
        return;
    }
    auto navigation = navigationController();
    // As the only screen of its stack there is nothing to pop to, so the presentation is dismissed
    // instead. With two or more screens just this one is popped.
    if (!navigation || navigation->viewControllers().size() < 2) {
        if (auto presenting = presentingViewController())
            presenting->dismissViewController(true);
        else if (navigation)
            navigation->dismissViewController(true);
        return;
    }
    navigation->popViewController(true);
}

// Builds the menu anew on each tap, so the current needTreasure_ decides whether the middle entry
// appears. The actions hold the screen weakly, as it may close while the sheet is open.
void QZWebViewController::rightButtonClick()
{
    std::weak_ptr<QZWebViewController> weak = std::static_pointer_cast<QZWebViewController>(shared_from_this());
    auto sheet = platform::AlertController::create("", "", platform::AlertControllerStyle::ActionSheet);
    sheet->addAction(platform::AlertAction::create(kOpenInBrowser, platform::AlertActionStyle::Default, [weak](platform::AlertAction&) {
        if (auto self = weak.lock())
            self->thirdOpen();
    }));
    if (needTreasure_)
        sheet->addAction(platform::AlertAction::create(kTreasure, platform::AlertActionStyle::Default, [weak](platform::AlertAction&) {
            if (auto self = weak.lock())
                self->doTreasure();
        }));
    sheet->addAction(platform::AlertAction::create(kCancel, platform::AlertActionStyle::Cancel));
    presentViewController(sheet, true);
}

// The title is read from the page at this moment, while the address stored with it is url_, which
// viewWillAppear loads as the start page.
void QZWebViewController::doTreasure()
{
    TreasureStore::currentStore().treasureWebPageWithTitle(pageTitle(), url_);
}

void QZWebViewController::thirdOpen() { platform::UrlOpener::shared().openURL(url_); }

// Falls back to kDefaultPageTitle when there is no web view or the page has no title, so the
// result does not depend on a page being loaded.
std::string QZWebViewController::pageTitle()
{
    std::string title = webview_ ? webview_->stringByEvaluatingJavaScriptFromString("document.title") : std::string();
    return title.empty() ? kDefaultPageTitle : title;
}

// Only a link item carries an address; for another kind of item, or null, the cast gives null and
// the screen stays as it was.
void QZWebViewController::setTreasure(const std::shared_ptr<TreasureItem>& item)
{
    if (auto link = std::dynamic_pointer_cast<TreasureLinkItem>(item))
        setUrl(link->linkUrl());
}
