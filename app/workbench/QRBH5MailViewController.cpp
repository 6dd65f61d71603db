/*
 * Hosts the mail web app in one web view and decides, for each address the view asks about,
 * whether it loads there, is a page's hook or belongs on another screen. PageDelegate passes the
 * view's questions and events to the screen, and handlePageAddress makes the decision. When the
 * main page answers 404 or a load fails before anything shows, a bundled page takes its place;
 * loadLocalPage notes its address first so that the same decision lets it through. The mail
 * address itself is loaded by refresh, which the delayed first load, a page's hook and a returning
 * network all use.
 */
#include "workbench/QRBH5MailViewController.h"
#include "platform/net/QueryEncoding.h"

#include <cstdio>

#include "SDK/NetClient/ServerEnvironment.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "files/WorkFile.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/UrlOrigin.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ValueControls.h"
#include "platform/ui/WKWebView.h"
#include "shell/QZPlaceholderViewController.h"
#include "workbench/VoteModelPages.h"

namespace {

// Pins a page to the device's width at scale 1 and turns zooming off, by adding a viewport tag to
// its head.
constexpr const char* kMailViewportScript
    = "var meta = document.createElement('meta'); meta.setAttribute('name', 'viewport'); "
      "meta.setAttribute('content', 'width=device-width, initial-scale=1.0, maximum-scale=1.0, user-scalable=no'); "
      "document.getElementsByTagName('head')[0].appendChild(meta);";

bool mailHolds(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// The same three values always give the same key, in every run and on every
// machine, so the preview's cache finds an attachment again (FNV-1a, 64 bits).
std::string attachmentKey(const std::string& text)
{
    std::uint64_t hash = 14695981039346656037ull;
    // Read as unsigned, a byte above 0x7f has the same value on every platform; a signed char
    // would be widened with its sign and change the key.
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return std::to_string(hash);
}

const char* localPagePath(int state)
{
    switch (state) {
    case 1:
        return "start/empty";
    case 2:
        return "fail/error";
    case 3:
        return "fail/indexBack";
    case 4:
        return "fail/index";
    default:
        return nullptr;
    }
}

bool isLocalFileAddress(const std::string& url)
{
    return url.rfind("file://", 0) == 0;
}

} // namespace

// The screen owns this delegate, so the delegate holds the screen only weakly. Each callback that
// needs the screen locks it first, and an event that comes after the screen has gone changes
// nothing.
class QRBH5MailViewController::PageDelegate : public platform::WKNavigationDelegate, public platform::WKUIDelegate {
public:
    explicit PageDelegate(std::weak_ptr<QRBH5MailViewController> owner) : owner_(std::move(owner)) { }

    void decidePolicyForNavigationAction(platform::WKWebView& view, const platform::WKNavigationAction& action,
        std::function<void(platform::WKNavigationActionPolicy)> decisionHandler) override
    {
        auto owner = owner_.lock();
        // Only a question from the screen's own web view reaches handlePageAddress. In every other
        // case, a vanished screen included, the answer is Allow, because the view waits until the
        // handler has been called.
        const bool handled = owner && owner->webView_.get() == &view && owner->handlePageAddress(action.request.url);
        decisionHandler(handled ? platform::WKNavigationActionPolicy::Cancel : platform::WKNavigationActionPolicy::Allow);
    }
    void decidePolicyForNavigationResponse(platform::WKWebView&, const platform::WKNavigationResponse& response,
        std::function<void(platform::WKNavigationResponsePolicy)> decisionHandler) override
    {
        // The answer is given before the local page is asked for, so the new load does not start
        // while the view still waits for a decision. A 404 in a frame inside the page leaves the
        // page as it is.
        decisionHandler(platform::WKNavigationResponsePolicy::Allow);
        if (auto owner = owner_.lock(); owner && response.isForMainFrame && response.response.statusCode == 404)
            owner->loadLocalPage(kPageError);
    }
    void didStartProvisionalNavigation(platform::WKWebView&) override
    {
        if (auto owner = owner_.lock())
            owner->setLoading(true);
    }
    void didFinishNavigation(platform::WKWebView&) override
    {
        if (auto owner = owner_.lock())
            owner->setLoading(false);
    }
    void didFailNavigation(platform::WKWebView&, const platform::WebError&) override
    {
        if (auto owner = owner_.lock())
            owner->setLoading(false);
    }
    void didFailProvisionalNavigation(platform::WKWebView&, const platform::WebError& error) override
    {
        auto owner = owner_.lock();
        if (!owner)
            return;
        owner->setLoading(false);
        // A load that was cancelled, or interrupted by a policy decision, does not mean that the
        // server is out of reach. handlePageAddress causes such ends itself when it opens another
        // screen; without this test the mail page would then be replaced by the failure page.
        if (error.code == platform::WebError::kCancelled
            || (error.domain == platform::WebError::kWebKitDomain && error.code == platform::WebError::kFrameLoadInterrupted))
            return;
        owner->loadLocalPage(kPageIndex);
    }
    std::shared_ptr<platform::WKWebView> createWebViewWithConfiguration(platform::WKWebView& view,
        const std::shared_ptr<platform::WKWebViewConfiguration>&, const platform::WKNavigationAction& action) override
    {
        // A link that wants a new window loads in the same view, and the null result means that no
        // second view is made.
        view.loadRequest(action.request);
        return nullptr;
    }

private:
    std::weak_ptr<QRBH5MailViewController> owner_;
};

void QRBH5MailViewController::registerScreen()
{
    ScreenFactoryRegistry::registerFactory<Json>(kClassName, [](const Json& arguments) -> std::shared_ptr<platform::ViewController> {
        auto screen = std::make_shared<QRBH5MailViewController>();
        // A missing "url", or one that is not a string, leaves the address empty, and refresh()
        // then loads nothing.
        if (const auto it = arguments.find("url"); it != arguments.end() && it->is_string())
            screen->setUrl(it->get<std::string>());
        return screen;
    });
}

QRBH5MailViewController::QRBH5MailViewController() : QZViewController(kClassName)
{
    char key[64];
    // The object's own address in the key keeps the delayed loads of two open mail screens apart,
    // so closing one does not cancel the other's.
    std::snprintf(key, sizeof key, "QRBH5MailFirstLoad%p", static_cast<const void*>(this));
    firstLoadKey_ = key;
}

QRBH5MailViewController::~QRBH5MailViewController()
{
    // Takes back whatever could still call into the screen: the delayed load, the observers
    // registered under this pointer and the web view's delegates. The view is handed out as a
    // shared pointer and may outlive the screen.
    platform::RunLoop::main().cancel(firstLoadKey_);
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (webView_) {
        webView_->stopLoading();
        webView_->setNavigationDelegate({});
        webView_->setUIDelegate({});
    }
}

std::shared_ptr<QRBH5MailViewController> QRBH5MailViewController::self()
{
    // Works only once a shared_ptr owns the screen, so the constructor cannot use it; viewDidLoad
    // is where it is first needed.
    return std::static_pointer_cast<QRBH5MailViewController>(shared_from_this());
}

std::string QRBH5MailViewController::localPageUrl(int state)
{
    const char* path = localPagePath(state);
    if (!path)
        return {};
    const std::string page = path;
    // "fail/index" is split into the folder "fail" and the page "index", so the resource is looked
    // up as index.html in "h5-mail.bundle/fail".
    const auto slash = page.rfind('/');
    const auto found = platform::Bundle::main().pathForResource(page.substr(slash + 1), "html",
        std::string(kBundleName) + ".bundle/" + page.substr(0, slash));
    return found ? "file://" + *found : std::string();
}

std::string QRBH5MailViewController::safeAttachmentName(const std::string& name)
{
    // A name is refused whole, not repaired: "../a.pdf" gives "", and so does "a..b.pdf", because
    // two dots anywhere are enough.
    if (name.empty() || name == "." || mailHolds(name, "/") || mailHolds(name, "\\") || mailHolds(name, ".."))
        return {};
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f)
            return {};
    return name;
}

std::string QRBH5MailViewController::attachmentExtension(const std::string& fileName)
{
    // Only the part after the last dot counts: "a.tar.gz" gives "gz", while "notes" and "notes."
    // give "". An extension of 11 characters is dropped, not shortened.
    const auto dot = fileName.rfind('.');
    if (dot == std::string::npos)
        return {};
    const std::string extension = fileName.substr(dot + 1);
    if (extension.empty() || extension.size() > 10)
        return {};
    for (unsigned char c : extension)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return {};
    return extension;
}

QRBH5MailViewController::Attachment QRBH5MailViewController::attachmentOf(const std::string& url)
{
    Attachment attachment;
    attachment.fileName = safeAttachmentName(VoteModelPages::queryValue(url, "fileName").value_or(""));
    attachment.fid = VoteModelPages::queryValue(url, "fid").value_or("");
    attachment.emailIdentity = VoteModelPages::queryValue(url, "emailIdentity").value_or("");
    // Without an accepted name there is neither an extension nor a key, though fid and
    // emailIdentity are still returned; attachmentFile tests the name for this reason.
    if (!attachment.fileName.empty()) {
        attachment.extension = attachmentExtension(attachment.fileName);
        attachment.fileId = attachmentKey(attachment.fid + attachment.fileName + attachment.emailIdentity);
    }
    return attachment;
}

// Never returns null: without an accepted name the file carries the address alone. For
// "report.pdf" the name set is the preview title followed by ".pdf", so the attachment's own name
// is not passed on.
std::shared_ptr<WorkFile> QRBH5MailViewController::attachmentFile(const std::string& url)
{
    auto file = std::make_shared<WorkFile>();
    if (!url.empty())
        file->setUrlStr(url);
    const auto attachment = attachmentOf(url);
    if (attachment.fileName.empty())
        return file;
    file->setFileId(attachment.fileId);
    // The name gives the type and the cached copy's suffix, so a name is set
    // only with a checked extension (a bare name would count as one whole).
    if (!attachment.extension.empty())
        file->setName(std::string(kPreviewName) + "." + attachment.extension);
    return file;
}

bool QRBH5MailViewController::isMailPage(const std::string& url)
{
    const auto page = platform::UrlOrigin::of(url);
    const auto mail = platform::UrlOrigin::of(ServerEnvironment::instance().mailEntryUrl());
    return page && mail && page->host == mail->host;
}

bool QRBH5MailViewController::isFromServicePage() const
{
    if (!webView_)
        return false;
    const std::string& shown = webView_->URL();
    if (shown.empty())
        return true;
    if (isMailPage(shown))
        return true;
    // The index page serves to find the bundle's folder: ".../h5-mail.bundle/fail/index.html" is
    // cut down to ".../h5-mail.bundle/", which covers "start" as well as "fail". If the bundle
    // lacks that page, no shown file counts as the app's own.
    const std::string local = localPageUrl(kPageIndex);
    if (local.empty() || !isLocalFileAddress(shown))
        return false;
    // The bundle's own pages: the folder the local pages share.
    const std::string folder = local.substr(0, local.rfind("/fail/") + 1);
    // The prefix alone is not enough: an address can begin with the folder and then climb out of
    // it with "..".
    return shown.rfind(folder, 0) == 0 && !mailHolds(shown, "..");
}

bool QRBH5MailViewController::handlePageAddress(const std::string& url)
{
    // Hooks are looked for in the decoded text, so one written with percent escapes is found too;
    // the host tests use the address as it came.
    const std::string decoded = platform::percentDecode(url);
    // A hook is the service's own word: asked by its page, for an address that
    // is no other host's page.
    const bool otherHostPage = platform::UrlOrigin::of(url) && !isMailPage(url);
    const bool hookAllowed = !otherHostPage && isFromServicePage();
    // The hooks come before the mail page test, because a hook's address may lie on the mail host
    // and would otherwise simply be loaded. An address that holds several hook words follows the
    // first one tested here.
    if (hookAllowed && mailHolds(decoded, "exitweb")) {
        webView_->stopLoading();
        popOrDismissTop(true);
        return true;
    }
    if (hookAllowed && mailHolds(decoded, "refreshweb")) {
        refresh();
        return true;
    }
    if (hookAllowed && mailHolds(decoded, "attachDownload")) {
        webView_->stopLoading();
        openViewController(QZPlaceholderViewController::screenOrPlaceholder(std::string("FileDisplayViewController"),
            attachmentFile(url), kPreviewName));
        return true;
    }
    if (isMailPage(url))
        return false;
    // The local page passes once: the note is cleared on the match, and a later ask for the same
    // file goes to the branch below.
    if (!pendingLocalPage_.empty() && url == pendingLocalPage_) {
        pendingLocalPage_.clear();
        return false;
    }
    webView_->stopLoading();
    openViewController(QZPlaceholderViewController::screenOrPlaceholder(
        std::string(ScreenFactoryRegistry::kWebViewController), url, ""));
    return true;
}

void QRBH5MailViewController::makeWebView()
{
    auto configuration = std::make_shared<platform::WKWebViewConfiguration>();
    configuration->userContentController()->addUserScript({ kMailViewportScript });
    webView_ = std::make_shared<platform::WKWebView>(view()->bounds(), configuration);
    webView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    webView_->setOpaque(false);
    webView_->setBackgroundColor(platform::Color::clear());
    pageDelegate_ = std::make_shared<PageDelegate>(self());
    webView_->setNavigationDelegate(pageDelegate_);
    webView_->setUIDelegate(pageDelegate_);
    view()->insertSubview(webView_, 0);
}

void QRBH5MailViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    std::weak_ptr<QRBH5MailViewController> weak = self();
    platform::NotificationCenter::defaultCenter().addObserver(this, platform::kReachabilityChangedNotification,
        [weak](const platform::Notification&) {
            auto screen = weak.lock();
            // The notification also comes when the network is lost, so the state is asked again
            // before loading.
            if (screen && platform::Reachability::shared().isReachable())
                screen->refresh();
        });
    // Typing into a mail page takes the whole height: the bar goes while the
    // keyboard shows, only for the mail screen itself.
    for (const auto& [name, hide] : { std::pair { platform::kKeyboardWillShowNotification, true },
             std::pair { platform::kKeyboardWillHideNotification, false } }) {
        // A structured binding cannot be captured by its plain name in C++17, hence the
        // init-capture; each of the two observers keeps its own copy of the flag.
        platform::NotificationCenter::defaultCenter().addObserver(this, name, [weak, hide = hide](const platform::Notification&) {
            auto screen = weak.lock();
            auto navigation = screen ? screen->navigationController() : nullptr;
            if (navigation && navigation->topViewController() == screen && screen->view()->window())
                navigation->setNavigationBarHidden(hide, true);
        });
    }
    makeWebView();
    loadingView_ = std::make_shared<platform::View>(view()->bounds());
    loadingView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    loadingView_->setBackgroundColor(platform::Color::rgb(255, 255, 255));
    busyIndicator_ = std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorStyle::Gray);
    const auto size = busyIndicator_->intrinsicContentSize();
    busyIndicator_->setFrame({ (view()->bounds().width() - size.width) / 2, 160, size.width, size.height });
    loadingView_->addSubview(busyIndicator_);
    loadingView_->setHidden(true);
    view()->addSubview(loadingView_);
    setTitle(kTitle);
    platform::RunLoop::main().schedule(firstLoadKey_, kFirstLoadDelay, [weak] {
        if (auto screen = weak.lock())
            screen->firstLoad();
    });
}

void QRBH5MailViewController::firstLoad()
{
    if (auto navigation = navigationController())
        navigation->setNavigationBarHidden(false, false);
    // Without a network the local page comes at once, instead of after the request's time limit of
    // 10 seconds.
    if (!platform::Reachability::shared().isReachable()) {
        loadLocalPage(kPageIndex);
        return;
    }
    refresh();
}

void QRBH5MailViewController::refresh()
{
    // Loads url_ afresh, wherever the user has gone since inside the view. Before the web view
    // exists, or without an address, nothing happens.
    if (!webView_ || url_.empty())
        return;
    platform::HttpRequest request;
    request.url = url_;
    request.timeoutSeconds = kTimeoutSeconds;
    webView_->loadRequest(std::move(request));
}

void QRBH5MailViewController::loadLocalPage(int state)
{
    const std::string page = localPageUrl(state);
    if (!webView_ || page.empty())
        return;
    // Noted before the load starts, because handlePageAddress compares the asked address with it;
    // otherwise the file would be sent to the in-app browser.
    pendingLocalPage_ = page;
    // The folder is what the view may read besides the page: for "fail/index" it is the "fail"
    // folder.
    const std::string folder = page.substr(0, page.rfind('/') + 1);
    webView_->loadFileURL(page, folder);
}

// Every way a load can end, finished or failed, must come back here with false, or the cover stays
// over the page.
void QRBH5MailViewController::setLoading(bool loading)
{
    if (!loadingView_)
        return;
    loadingView_->setHidden(!loading);
    if (loading) {
        view()->bringSubviewToFront(loadingView_.get());
        busyIndicator_->startAnimating();
    } else {
        busyIndicator_->stopAnimating();
    }
}
