/*
 * Shows the service's vote pages and turns certain page addresses into screens and actions of the
 * app. The navigation decisions of both web engines meet in handlePageAddress, which lets
 * VoteModelPages read the address in the light of the screen's roles and then opens a child
 * screen, forwards a vote, calls a stored callback or lets the page load. A child screen reaches
 * back to its opener through clickLinkBlocked_ and popView_. The address and roles have to be set
 * before the view loads, because viewDidLoad reads them to build the filter button and start the
 * first load. What leaving the screen empties, returning to the list loads again, with
 * inAppCenterCount_ carrying that fact between the two calls.
 */
#include "workbench/QZWebVoteViewController.h"

#include <algorithm>

#include "OAAppDelegate.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "SDK/NetClient/screen/DeviceUtility.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "baseViewController/ContactPickerRequest.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "chat/Thread.h"
#include "contacts/ContactLookup.h"
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZDepartment.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Reachability.h"
#include "platform/net/UrlOrigin.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PopoverActionSheet.h"
#include "platform/ui/WKWebView.h"
#include "platform/ui/web/WebCookieStore.h"
#include "shell/QZPlaceholderViewController.h"
#include "store/LocalCache.h"
#include "store/LocalCacheChat.h"
#include "work/QZComposeAnnouncementViewController.h"
#include "work/QZComposePostsViewController.h"
#include "work/QZComposeViewController.h"
#include "work/WorkScreenRequests.h"

namespace {

// Added as a user script to the newer engine's configuration, so it applies to the pages loaded
// there without the pages having to declare a viewport. It lays the page out at the device's width
// and pins the scale at 1.
constexpr const char* kViewportScript
    = "var meta = document.createElement('meta'); meta.setAttribute('name', 'viewport'); "
      "meta.setAttribute('content', 'width=device-width, initial-scale=1.0, maximum-scale=1.0, user-scalable=no'); "
      "document.getElementsByTagName('head')[0].appendChild(meta);";
// Run by viewWillDisappear. It clears the body but leaves the document loaded, so the list has to
// be requested again before it can show anything.
constexpr const char* kEmptyPageScript = "document.body.innerHTML='';";


// The chat target type of a forwarding id; empty when the user may not send
// there (a department the user is not in, an id nobody has).
std::string voteForwardTargetType(const std::string& id, std::string& name)
{
    // The lookups run in the order user, group, department, and the first match settles the type,
    // so an id known as a user is not tried as a group.
    if (auto user = ContactLookup::getUserWithId(id)) {
        name = user->fullName();
        return "2";
    }
    if (auto group = ContactLookup::getChatGroupWithId(id)) {
        name = group->title();
        return "1";
    }
    if (auto department = ContactLookup::getDepartWithId(id)) {
        // The name is filled in before membership is checked. A refused department therefore
        // returns an empty type together with its name, which fowardMsg uses to list it among the
        // failures.
        name = department->fullName();
        const std::string me = QZUser::currentUser().userId();
        const auto members = department->members();
        // Without a signed-in user id no department is accepted, since an empty id could otherwise
        // match an empty entry in the members.
        if (!me.empty() && std::find(members.begin(), members.end(), me) != members.end())
            return "11";
    }
    return {};
}

} // namespace

// Carries the newer engine's questions to the screen. The screen owns this object, so the way back
// is a weak pointer; a strong one would keep both alive for good.
class QZWebVoteViewController::PageDelegate : public platform::WKNavigationDelegate, public platform::WKUIDelegate {
public:
    explicit PageDelegate(std::weak_ptr<QZWebVoteViewController> owner) : owner_(std::move(owner)) { }

    void decidePolicyForNavigationAction(platform::WKWebView&, const platform::WKNavigationAction& action,
        std::function<void(platform::WKNavigationActionPolicy)> decisionHandler) override
    {
        auto owner = owner_.lock();
        // True from handlePageAddress means the app has dealt with the address, so the load is
        // cancelled. Once the screen is gone nothing can handle the address and the load is
        // allowed.
        const bool handled = owner && owner->handlePageAddress(action.request.url);
        decisionHandler(handled ? platform::WKNavigationActionPolicy::Cancel : platform::WKNavigationActionPolicy::Allow);
    }
    // The reply's status decides, as the page arrives: nothing is fetched
    // twice and nothing waits on the main thread.
    void decidePolicyForNavigationResponse(platform::WKWebView&, const platform::WKNavigationResponse& response,
        std::function<void(platform::WKNavigationResponsePolicy)> decisionHandler) override
    {
        auto owner = owner_.lock();
        // Just the main frame counts: a missing resource in an inner frame must not cover a page
        // that is otherwise there. The handler has to be called exactly once, hence the return
        // after cancelling.
        if (owner && response.isForMainFrame && response.response.statusCode == 404) {
            owner->showCover(false);
            decisionHandler(platform::WKNavigationResponsePolicy::Cancel);
            return;
        }
        decisionHandler(platform::WKNavigationResponsePolicy::Allow);
    }
    // A page's new window opens in the same view.
    std::shared_ptr<platform::WKWebView> createWebViewWithConfiguration(platform::WKWebView& view,
        const std::shared_ptr<platform::WKWebViewConfiguration>&, const platform::WKNavigationAction& action) override
    {
        view.loadRequest(action.request);
        // Null tells the engine that no second view was made; the request has already been given
        // to the present one.
        return nullptr;
    }

private:
    std::weak_ptr<QZWebVoteViewController> owner_;
};

// Builds the screen from loosely typed arguments. A key that is missing or has the wrong type
// reads as an empty text or false, so "isPost": "true" as a string leaves the role off.
std::shared_ptr<QZWebVoteViewController> QZWebVoteViewController::createWithArguments(const Json& arguments)
{
    auto screen = std::make_shared<QZWebVoteViewController>();
    auto text = [&](const char* key) {
        const auto it = arguments.find(key);
        return it != arguments.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    auto flag = [&](const char* key) {
        const auto it = arguments.find(key);
        return it != arguments.end() && it->is_boolean() && it->get<bool>();
    };
    screen->setUrl(text("url"));
    screen->setTitle(text("title"));
    // Four roles can be asked for from outside. The others used here, such as createPage and
    // closePage, are set by the screen itself on the children it opens.
    VoteModelPages::Roles roles;
    roles.isAppCenter = flag("isAppCenter");
    roles.isPost = flag("isPost");
    roles.isReport = flag("isReport");
    roles.isMessage = flag("isMessage");
    screen->setRoles(roles);
    return screen;
}

std::shared_ptr<QZWebVoteViewController> QZWebVoteViewController::createWithRequest(const WebVoteRequest& request)
{
    auto screen = std::make_shared<QZWebVoteViewController>();
    screen->setUrl(request.url);
    screen->setTitle(request.title);
    // The request's block returns nothing, so the wrapper answers true for it, and
    // handlePageAddress then cancels the load of the address that announced the new vote. Without
    // a block the callback stays unset and that address loads.
    if (auto block = request.linkBlock)
        screen->setClickLinkBlocked([block](const VoteModel& vote) {
            block(vote);
            return true;
        });
    return screen;
}

void QZWebVoteViewController::registerScreen()
{
    // Both factories share one name and differ by argument type, so a caller picks between them by
    // what it passes: Json for the roles, WebVoteRequest for a callback.
    ScreenFactoryRegistry::registerFactory<Json>(kClassName,
        [](const Json& arguments) -> std::shared_ptr<platform::ViewController> { return createWithArguments(arguments); });
    ScreenFactoryRegistry::registerFactory<WebVoteRequest>(kClassName,
        [](const WebVoteRequest& request) -> std::shared_ptr<platform::ViewController> { return createWithRequest(request); });
}

QZWebVoteViewController::QZWebVoteViewController() : QZWebViewController(kClassName) { setIsHideRightButton(true); }

QZWebVoteViewController::~QZWebVoteViewController()
{
    // The web view may outlive the screen if something else still holds it, so it is stopped and
    // detached here. The sheet is dismissed for the same reason: its entries hold the screen
    // weakly and would do nothing from now on.
    if (webView_) {
        webView_->stopLoading();
        webView_->setNavigationDelegate({});
        webView_->setUIDelegate({});
    }
    if (actionSheet_)
        actionSheet_->dismiss();
}

std::shared_ptr<QZWebVoteViewController> QZWebVoteViewController::self()
{
    // Needs the screen to be owned by a shared_ptr already, so it can't be used in the constructor
    // or destructor. This is why screens are made with make_shared and callbacks are set up from
    // viewDidLoad onwards.
    return std::static_pointer_cast<QZWebVoteViewController>(shared_from_this());
}

// Works from its arguments alone. A failed condition costs the request its login cookie, not the
// load: the page is still asked for, with the same address and timeout.
platform::HttpRequest QZWebVoteViewController::firstRequest(const std::string& url, const std::string& apiBase,
    const std::optional<std::string>& loginCookie)
{
    platform::HttpRequest request;
    request.url = url;
    request.timeoutSeconds = kTimeoutSeconds;
    // The value is pasted into a header line, so one that does not pass the plain-value test is
    // left out rather than escaped.
    if (!loginCookie || !LoginCookie::isPlainValue(*loginCookie))
        return request;
    // The login belongs to the API base's origin. A page whose origin differs, or an address from
    // which no origin can be read, is requested without it.
    const auto page = platform::UrlOrigin::of(url);
    const auto api = platform::UrlOrigin::of(apiBase);
    if (!page || !api || !(*page == *api))
        return request;
    request.setHeader("Cookie", std::string(kCookieName) + "=" + *loginCookie);
    // The cookie stays with the service: a redirect elsewhere is not followed.
    request.redirects = platform::HttpRedirects::sameOrigin;
    return request;
}

void QZWebVoteViewController::viewDidLoad()
{
    QZWebViewController::viewDidLoad();
    // The systems before 8 have the older engine only: the pages then show
    // in the browser's view, which loads them itself when the screen shows.
    usesNewerEngine_ = systemVersionNumber() >= 8;
    if (usesNewerEngine_)
        removeOlderView();
    auto root = view();
    if (roles_.isAppCenter) {
        // The list opens under the first filter's name, but the page loaded is still the one the
        // creator set; an address built from a filter comes with chooseFilter.
        const auto& first = VoteModelPages::kFilters[0];
        filterButton_ = std::make_shared<platform::Button>(platform::Rect { 0, 0, 160, 44 });
        filterButton_->setAccessibilityIdentifier(kFilterButtonId);
        filterButton_->setTitle(std::string(first.name) + " ▾");
        filterButton_->titleLabel()->setFont(platform::Font::boldSystemFont(17));
        filterButton_->setTitleColor(platform::Color::rgb(255, 255, 255));
        // The screen owns the button and the button owns this action, so a strong pointer here
        // would form a cycle and the screen would never be freed.
        std::weak_ptr<QZWebVoteViewController> weak = self();
        filterButton_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
            if (auto screen = weak.lock())
                screen->showActionSheet();
        });
        navigationItem().setTitleView(filterButton_);
        setTitle(first.name);
    }

    cover_ = std::make_shared<platform::View>(root->bounds());
    cover_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    cover_->setBackgroundColor(platform::Color::rgb(255, 255, 255));
    const double width = root->bounds().width();
    // The parts are centred from the width at load time. At a width of 320 the image starts at 320
    // / 2 - 60 = 100 and ends at 220, leaving 100 on either side. Downwards the image ends at 230,
    // the title runs from 246 to 270, the message from 276 to 296, and the button starts at 316.
    coverImage_ = std::make_shared<platform::ImageView>(platform::Rect { width / 2 - 60, 110, 120, 120 });
    coverTitle_ = std::make_shared<platform::Label>(platform::Rect { 20, 246, width - 40, 24 });
    coverTitle_->setTextAlignment(platform::TextAlignment::Center);
    coverTitle_->setFont(platform::Font::systemFont(17));
    coverMessage_ = std::make_shared<platform::Label>(platform::Rect { 20, 276, width - 40, 20 });
    coverMessage_->setTextAlignment(platform::TextAlignment::Center);
    coverMessage_->setFont(platform::Font::systemFont(14));
    coverMessage_->setTextColor(platform::Color::rgb(153, 153, 153));
    reloadButton_ = std::make_shared<platform::Button>(platform::Rect { width / 2 - 60, 316, 120, 36 });
    reloadButton_->setAccessibilityIdentifier(kReloadButtonId);
    reloadButton_->setTitle("重新加载");
    reloadButton_->setTitleColor(platform::Color::rgb(40, 136, 229));
    reloadButton_->setCornerRadius(4);
    {
        std::weak_ptr<QZWebVoteViewController> weak = self();
        reloadButton_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
            if (auto screen = weak.lock())
                screen->reloadWebPage();
        });
    }
    // The list's type is spelled out because the four pointers have different types, and a bare
    // braced list could not settle on their common base.
    for (const auto& part : std::initializer_list<std::shared_ptr<platform::View>> { coverImage_, coverTitle_, coverMessage_, reloadButton_ })
        cover_->addSubview(part);
    cover_->setHidden(true);
    root->addSubview(cover_);

    // The cover has to exist by now, since deciding the first address calls showCover or
    // hideCover.
    if (usesNewerEngine_)
        reloadWebPage();
}

// Loads the address now held in url(), whichever engine is in use. It serves the first load, the
// cover's button, a new filter and the return to the list, so callers change the address first.
void QZWebVoteViewController::reloadWebPage()
{
    // Asking for view() would build the view as a side effect. A call that comes too early is
    // dropped, as viewDidLoad starts the newer engine's load itself.
    if (!isViewLoaded())
        return;
    if (!usesNewerEngine_) {
        if (auto web = webview()) {
            platform::HttpRequest request;
            request.url = url();
            request.timeoutSeconds = kTimeoutSeconds;
            web->loadRequest(std::move(request));
        }
        return;
    }
    // The view is made once and reused by later reloads. It is missing on the first call and after
    // didReceiveMemoryWarning has dropped it.
    if (!webView_) {
        auto configuration = std::make_shared<platform::WKWebViewConfiguration>();
        configuration->userContentController()->addUserScript({ kViewportScript });
        webView_ = std::make_shared<platform::WKWebView>(view()->bounds(), configuration);
        webView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
        // Kept in a member as well as handed to the view, so that the delegate lives as long as
        // the screen does.
        pageDelegate_ = std::make_shared<PageDelegate>(self());
        webView_->setNavigationDelegate(pageDelegate_);
        webView_->setUIDelegate(pageDelegate_);
        // Index 0 puts the pages beneath the cover, which viewDidLoad added earlier; on top they
        // would hide the offline and missing-page messages.
        view()->insertSubview(webView_, 0);
    }
    loadFirstPage();
}

void QZWebVoteViewController::loadFirstPage()
{
    const std::string apiBase = ServerEnvironment::instance().API_BASE_URL();
    std::weak_ptr<QZWebVoteViewController> weak = self();
    // The cookies arrive through a callback, by which time the screen may be gone or its web view
    // dropped; both are checked before loading. The address is read inside the callback, so a
    // filter chosen in the meantime is the one that loads.
    platform::web::WebCookieStore::cookiesForURL(apiBase, [weak, apiBase](std::vector<platform::web::Cookie> cookies) {
        auto screen = weak.lock();
        if (!screen || !screen->webView_)
            return;
        std::optional<std::string> login;
        // The search runs to the end, so if several cookies carry the name, the last one is used.
        for (const auto& cookie : cookies)
            if (cookie.name == kCookieName)
                login = cookie.value;
        screen->webView_->loadRequest(firstRequest(screen->url(), apiBase, login));
    });
}

bool QZWebVoteViewController::isCoverShown() const
{
    return cover_ && !cover_->isHidden();
}

std::string QZWebVoteViewController::coverTitle() const
{
    // The label keeps its text after the cover is hidden, so the text counts only while the cover
    // shows.
    return isCoverShown() ? coverTitle_->text() : std::string();
}

// One cover serves two cases. Offline it offers the reload button; for a missing page the button
// is hidden, leaving just the picture and the two lines of text.
void QZWebVoteViewController::showCover(bool offline)
{
    if (!cover_)
        return;
    coverImage_->setImage(bundleImage(offline ? "vote_blank_failure" : "vote_blank_404"));
    coverTitle_->setText(offline ? kOfflineTitle : kMissingTitle);
    coverMessage_->setText(offline ? kOfflineMessage : kMissingMessage);
    reloadButton_->setHidden(!offline);
    cover_->setHidden(false);
    // Other subviews may have been added since the cover was, so it is raised whenever it is
    // shown.
    view()->bringSubviewToFront(cover_.get());
}

void QZWebVoteViewController::hideCover()
{
    if (cover_)
        cover_->setHidden(true);
}

void QZWebVoteViewController::showActionSheet()
{
    if (!filterButton_)
        return;
    // A sheet still open from an earlier tap is closed before its pointer is overwritten;
    // afterwards the screen could no longer dismiss it.
    if (actionSheet_)
        actionSheet_->dismiss();
    actionSheet_ = platform::PopoverActionSheet::create("");
    actionSheet_->setBaseColor(platform::Color::rgb(40, 62, 84));
    actionSheet_->setAlpha(0.9);
    actionSheet_->setCornerRadius(5);
    std::weak_ptr<QZWebVoteViewController> weak = self();
    std::size_t index = 0;
    for (const auto& filter : VoteModelPages::kFilters) {
        // The index is captured by value, so each entry keeps its own position in kFilters while
        // the counter moves on.
        actionSheet_->addEntry(filter.name, [weak, index](platform::PopoverActionSheet&) {
            if (auto screen = weak.lock())
                screen->chooseFilter(index);
        });
        ++index;
    }
    // The sheet hangs from the middle of the button's lower edge. A 160 by 44 button whose
    // converted frame starts at (80, 20) gives the point (160, 64).
    const auto frame = filterButton_->convertRect(filterButton_->bounds(), nullptr);
    actionSheet_->showAtPoint({ frame.midX(), frame.maxY() }, filterButton_);
}

void QZWebVoteViewController::chooseFilter(std::size_t index)
{
    // An index past the table is ignored, and the title, type and page stay as they were.
    if (index >= std::size(VoteModelPages::kFilters))
        return;
    if (actionSheet_) {
        actionSheet_->dismiss();
        actionSheet_.reset();
    }
    const auto& filter = VoteModelPages::kFilters[index];
    if (filterButton_)
        filterButton_->setTitle(std::string(filter.name) + " ▾");
    setTitle(filter.name);
    type_ = filter.type;
    const auto& user = QZUser::currentUser();
    // The address must be in place before reloadWebPage, which loads whatever url() holds.
    setUrl(VoteModelPages::listAddress(ServerEnvironment::instance().API_BASE_URL(), user.userId(), user.accessToken(),
        filter.typeText));
    reloadWebPage();
}

// Makes a screen with no roles and no callbacks. The caller adds the roles before opening it, as
// they steer both viewDidLoad and the reading of its addresses.
std::shared_ptr<QZWebVoteViewController> QZWebVoteViewController::childScreen(const std::string& url,
    const std::string& title) const
{
    auto screen = std::make_shared<QZWebVoteViewController>();
    screen->setUrl(url);
    screen->setTitle(title);
    return screen;
}

// Opens the create page as a child wired back to this screen: a vote added there goes to this
// screen's callback, and a save address there pops back to here. The closures hold this screen
// weakly, so the child does not keep it alive through them.
bool QZWebVoteViewController::voteAddPage(const VoteModelPages::Step& step)
{
    auto create = childScreen(step.url, "创建投票");
    VoteModelPages::Roles roles;
    roles.createPage = true;
    create->setRoles(roles);
    create->parentView_ = self();
    std::weak_ptr<QZWebVoteViewController> weak = self();
    create->setClickLinkBlocked([weak](const VoteModel& vote) {
        auto parent = weak.lock();
        // Handed on, the parent's block settles it; the create page's own
        // load then goes on.
        if (parent && parent->clickLinkBlocked_)
            parent->clickLinkBlocked_(vote);
        return false;
    });
    create->setPopView([weak] {
        auto parent = weak.lock();
        if (auto navigation = parent ? parent->navigationController() : nullptr)
            navigation->popToViewController(parent.get(), true);
    });
    if (auto navigation = navigationController())
        navigation->pushViewController(create, true);
    else
        openViewController(create);
    // Reported as handled, so this page stays where it is while the create page loads the address
    // in its own screen.
    return true;
}

bool QZWebVoteViewController::shouldStartLoad(const std::string& address)
{
    // The older engine's way in. The order matters: an address the vote screen has dealt with
    // never reaches the browser's own rules, and an unhandled one still has to pass them.
    return !handlePageAddress(address) && QZWebViewController::shouldStartLoad(address);
}

void QZWebVoteViewController::webViewDidFinishLoad()
{
    QZWebViewController::webViewDidFinishLoad();
    auto web = webview();
    if (!web)
        return;
    // The page's reply tells of a missing page once it has come; nothing is
    // asked for a second time and nothing waits on the main thread.
    if (const auto& reply = web->response(); reply && reply->statusCode == 404)
        showCover(false);
    // A page without a title leaves the one given by the opener in place.
    if (const auto title = web->stringByEvaluatingJavaScriptFromString("document.title"); !title.empty())
        setTitle(title);
}

// Decides one address for both engines: true cancels the load, false lets it go on. The checks run
// from the network state through screens to open, shares and added votes to the save address, and
// an earlier one that cancels keeps the later ones from running.
bool QZWebVoteViewController::handlePageAddress(const std::string& url)
{
    if (!platform::Reachability::shared().isReachable()) {
        showCover(true);
        return true;
    }
    // A cover left from an earlier failure goes as soon as a new address is tried; otherwise the
    // new page would load unseen behind it.
    hideCover();

    // The mark outlives this call: viewWillDisappear reads it to decide whether the page has to be
    // emptied.
    const auto step = VoteModelPages::stepFor(url, roles_);
    if (step.marksResultDetail)
        resultDetail_ = true;
    // Creating returns at once, while the other openings fall through to step.cancel. A child
    // screen can therefore open and, unless the step says cancel, this page still goes on with the
    // address.
    switch (step.opening) {
    case VoteModelPages::Opening::None:
        break;
    case VoteModelPages::Opening::Create:
        return voteAddPage(step);
    case VoteModelPages::Opening::Detail: {
        auto detail = childScreen(step.url, "投票详情");
        VoteModelPages::Roles roles;
        roles.detailedPage = true;
        detail->setRoles(roles);
        openViewController(detail);
        break;
    }
    case VoteModelPages::Opening::Result:
    case VoteModelPages::Opening::ResultReplacing:
    case VoteModelPages::Opening::ResultDetail: {
        auto result = childScreen(step.url, "投票结果");
        VoteModelPages::Roles roles;
        if (step.opening == VoteModelPages::Opening::ResultDetail)
            roles.resultDetail = true;
        else
            roles.closePage = true;
        result->setRoles(roles);
        auto navigation = navigationController();
        // Replacing needs a navigation stack. Without one, the result is opened like the other
        // children.
        if (step.opening == VoteModelPages::Opening::ResultReplacing && navigation)
            replaceTopViewController(navigation, result);
        else
            openViewController(result);
        break;
    }
    }
    if (step.cancel)
        return true;

    // A share address is a command to the app and not a page, so its load is cancelled whichever
    // target it names.
    if (const auto share = VoteModelPages::shareOf(url)) {
        switch (share->target) {
        case VoteModelPages::ShareTarget::Contact:
            SendContact(share->vote);
            break;
        case VoteModelPages::ShareTarget::Post:
            SendPost(share->vote);
            break;
        case VoteModelPages::ShareTarget::Announcement:
            SendAnnouncement(share->vote);
            break;
        case VoteModelPages::ShareTarget::Report:
            SendReport(share->vote);
            break;
        }
        return true;
    }
    // The callback has the last word: true cancels the load, false lets the address go on to the
    // save check. On a create page the callback answers false, so its own load continues.
    if (const auto added = VoteModelPages::addedVoteOf(url); added && clickLinkBlocked_) {
        if (clickLinkBlocked_(*added))
            return true;
    }
    // Going back does not cancel the load: the method still returns false, so the save address
    // itself is requested.
    if (VoteModelPages::isSaveAddress(url) && popView_)
        popView_();
    return false;
}

// The list stays in the stack beneath the composer. Other screens are replaced by it, so going
// back from the composer does not lead to the page the share came from.
void QZWebVoteViewController::openComposer(const std::shared_ptr<platform::ViewController>& composer)
{
    auto navigation = navigationController();
    if (roles_.isAppCenter || !navigation)
        openViewController(composer);
    else
        replaceTopViewController(navigation, composer);
}

void QZWebVoteViewController::SendReport(const VoteModel& vote)
{
    auto composer = std::make_shared<QZComposeViewController>();
    composer->setReportType(0);
    composer->setVoteModel(vote);
    openComposer(composer);
}

void QZWebVoteViewController::SendPost(const VoteModel& vote)
{
    auto composer = std::make_shared<QZComposePostsViewController>();
    composer->setVoteModel(vote);
    openComposer(composer);
}

void QZWebVoteViewController::SendAnnouncement(const VoteModel& vote)
{
    auto composer = std::make_shared<QZComposeAnnouncementViewController>();
    composer->setVoteModel(vote);
    openComposer(composer);
}

void QZWebVoteViewController::SendContact(const VoteModel& vote)
{
    std::weak_ptr<QZWebVoteViewController> weak = self();
    ContactPickerRequest request;
    request.title = "选择联系人";
    request.selMulti = false;
    request.selGroup = true;
    request.needFavorite = false;
    // The vote is captured by value because the reference points into a local of
    // handlePageAddress, which is gone when the user picks somebody.
    request.completion = [weak, vote](const std::vector<std::string>& users, const std::vector<std::string>& departments,
                             const std::vector<std::string>& groups) {
        std::vector<std::string> ids = users;
        ids.insert(ids.end(), departments.begin(), departments.end());
        ids.insert(ids.end(), groups.begin(), groups.end());
        // The picker reports three lists, joined here into one. Exactly one id goes on to the
        // confirmation; an empty choice or several ids do nothing.
        if (auto screen = weak.lock(); screen && ids.size() == 1)
            screen->confirmForwarding(ids, vote);
    };
    auto picker = QZPlaceholderViewController::screenOrPlaceholder(OAAppDelegate::kContactBookViewController, request, "选择联系人");
    openComposer(picker);
}

// Expects at least one id, which SendContact guarantees. Nothing is sent before the user confirms.
void QZWebVoteViewController::confirmForwarding(const std::vector<std::string>& ids, const VoteModel& vote)
{
    std::string name;
    // An empty type has two causes: a department the user is not in is explained with a message,
    // while an id nobody has ends quietly.
    if (voteForwardTargetType(ids[0], name).empty()) {
        if (ContactLookup::getDepartWithId(ids[0]))
            AlertBox::showMessage(kDepartmentRefused, kMessageSeconds);
        return;
    }
    // The list forwards itself; any other screen hands back to the screen
    // that opened it, else stays the target itself.
    auto target = roles_.isAppCenter ? self() : parentView();
    if (!target)
        target = self();
    auto alert = platform::AlertController::create("", "确定发送给“" + name + "”?", platform::AlertControllerStyle::Alert);
    alert->addAction(platform::AlertAction::create("取消", platform::AlertActionStyle::Cancel));
    std::weak_ptr<QZWebVoteViewController> weakTarget = target;
    // The text is built before the alert appears and captured by value, so the later confirmation
    // needs nothing from this screen.
    const std::string text = VoteModelPages::chatDetailAddress(ServerEnvironment::instance().API_BASE_URL(), vote.voteId());
    alert->addAction(platform::AlertAction::create("确定", platform::AlertActionStyle::Default,
        [weakTarget, ids, text](platform::AlertAction&) {
            auto target = weakTarget.lock();
            if (!target)
                return;
            // The stack is noted before sending, because fowardMsg runs popView_, which may
            // already take the target out of it. The pop below happens only if the target is still
            // in that same stack.
            auto navigation = target->navigationController();
            target->fowardMsg(text, ids);
            if (navigation && target->navigationController() == navigation)
                navigation->popToViewController(target.get(), true);
        }));
    if (auto top = topMostViewController())
        top->presentViewController(alert, true);
}

bool QZWebVoteViewController::fowardMsg(const std::string& text, const std::vector<std::string>& ids)
{
    std::vector<std::string> failed;
    auto& store = LocalCache::instance();
    for (const auto& id : ids) {
        std::string name;
        // The type is worked out again for each id at sending, so an id that can no longer be
        // resolved is listed as failed, not sent.
        const std::string targetType = id.empty() ? std::string() : voteForwardTargetType(id, name);
        if (targetType.empty()) {
            failed.push_back(name.empty() ? id : name);
            continue;
        }
        Thread::Fields fields;
        fields.targetId = id;
        fields.targetType = targetType;
        fields.title = name;
        auto thread = std::make_shared<Thread>(std::move(fields));
        if (!OAAppDelegate::sendTextMsg(text, thread)) {
            failed.push_back(name);
            continue;
        }
        // Reached only after a successful send, so a failed message neither brings a chat into
        // view nor changes its last message.
        store.makeChatVisible(id);
        store.updateChatLastMsgById(id);
    }
    if (!failed.empty()) {
        std::string names;
        // Joins the names with a separator between them and none in front: 甲 and 乙 become 甲、乙.
        for (const auto& name : failed)
            names += (names.empty() ? "" : "、") + name;
        auto alert = platform::AlertController::create("转发失败", "未能将消息发送到如下用户:" + names,
            platform::AlertControllerStyle::Alert);
        alert->addAction(platform::AlertAction::create("确定", platform::AlertActionStyle::Cancel));
        if (auto top = topMostViewController())
            top->presentViewController(alert, true);
    } else {
        AlertBox::showMessage(kForwarded, kMessageSeconds);
    }
    // Runs after success and failure alike; a screen without the callback stays where it is.
    if (popView_)
        popView_();
    return true;
}

void QZWebVoteViewController::viewDidAppear(bool animated)
{
    QZWebViewController::viewDidAppear(animated);
    if (!usesNewerEngine_)
        return;
    // The list reloads on return (its page was emptied on leaving); a view
    // dropped on a memory warning is made again.
    if ((roles_.isAppCenter && inAppCenterCount_ > 0) || !webView_) {
        inAppCenterCount_ = 0;
        reloadWebPage();
    }
}

void QZWebVoteViewController::viewWillDisappear(bool animated)
{
    // The browser's view, where it is in use, is emptied by the browser.
    QZWebViewController::viewWillDisappear(animated);
    if (!usesNewerEngine_)
        resultDetail_ = false;
    if (actionSheet_)
        actionSheet_->dismiss();
    // The view is tested too, as a memory warning may have dropped it; viewDidAppear then makes a
    // new one whatever the count says.
    if ((roles_.isAppCenter || resultDetail_) && webView_) {
        // Nothing waits for the page: the script runs when the page gets to it.
        webView_->evaluateJavaScript(kEmptyPageScript, nullptr);
        if (roles_.isAppCenter)
            inAppCenterCount_ = 1;
    }
}

void QZWebVoteViewController::didReceiveMemoryWarning()
{
    QZWebViewController::didReceiveMemoryWarning();
    // The view is given up only while the screen is out of sight. In a window, the user would see
    // the page vanish, with no viewDidAppear to bring it back.
    if (!webView_ || (isViewLoaded() && view()->window()))
        return;
    // The delegates go first, so that stopping the load and taking the view down are not reported
    // to the screen. The empty pointer left at the end is what makes viewDidAppear load again.
    webView_->setNavigationDelegate({});
    webView_->setUIDelegate({});
    webView_->stopLoading();
    webView_->removeFromSuperview();
    webView_.reset();
}
