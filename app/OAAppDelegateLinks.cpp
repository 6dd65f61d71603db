/*
 * Routes taps on links in text labels to the screen or system application that can open them, and
 * holds a few app-wide helpers. A label's tap reaches the application delegate through a small
 * forwarding object, is sorted by the kind of link, and ends in the in-app browser, a vote screen,
 * an admin screen, a system URL or nothing. The single alert and the network activity count live
 * in function-local statics without a lock, so the static methods share them across the whole app.
 * The remaining helpers build sandbox paths, draw a view into a picture and mark files for
 * exclusion from backups.
 */
#include "OAAppDelegate.h"

#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "SDK/NetClient/StoredValues.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/MZEmojiLabel/MZEmojiLabelDelegate.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "contacts/ContactLookup.h"
#include "contacts/QPAddressBookUser.h"
#include "platform/foundation/BackupExclusion.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UrlOpener.h"
#include "platform/foundation/WiFiInfo.h"
#include "platform/graphics/Canvas.h"
#include "platform/net/UrlOrigin.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/ViewRenderer.h"
#include "shell/QZPlaceholderViewController.h"

#include <nlohmann/json.hpp>

#include <variant>

namespace {

// Vote pages are linked by their desktop paths; the app shows the mobile ones.
constexpr std::pair<const char*, const char*> kLinkVotePaths[] = {
    { "pc/vote.html", "mobile/votingDetail.html" },
    { "pc/result.html", "mobile/votingResult.html" },
};

void linkReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    // The search resumes behind the inserted text, so a replacement that contains the searched
    // text is not replaced again. The searched text must not be empty: it would match at every
    // position.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The link is on the service's own API origin (scheme, host and port as the
// transport reads them): the only place the user's token may go.
bool linkIsOnApiOrigin(const std::string& url)
{
    // An address without a readable origin is refused first, so that two unreadable ones cannot
    // count as equal.
    auto origin = platform::UrlOrigin::of(url);
    return origin && origin == platform::UrlOrigin::of(ServerEnvironment::instance().API_BASE_URL());
}

// Tapped texts are opened as they were tapped, without escaping: what would
// not stand as a URL opens nothing.
bool linkFormsSystemUrl(const std::string& url)
{
    // Controls, the space and DEL are refused, and so is every byte of a non-ASCII character,
    // since those are 0x80 or above. A percent sign passes, so a link that is already escaped
    // stays usable. Empty text passes too, which is why linkOpenSystem tests for it separately.
    for (unsigned char c : url) {
        if (c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`' || c == '{'
            || c == '|' || c == '}')
            return false;
    }
    return true;
}

void linkOpenSystem(const std::string& scheme, const std::string& link)
{
    if (link.empty() || !linkFormsSystemUrl(link)) {
        platform::Log::info("shell", "A tapped link that is no address was not opened");
        return;
    }
    platform::UrlOpener::shared().openURL(scheme + link);
}

void linkOpenBrowser(const std::string& url, const std::string& title)
{
    auto browser = QZPlaceholderViewController::screenOrPlaceholder(ScreenFactoryRegistry::kWebViewController, url, title);
    browser->setTitle(title);
    openViewController(browser);
}

bool linkUserIsAdmin()
{
    // A user the contact lookup does not find counts as no administrator.
    auto me = ContactLookup::getUserWithId(QZUser::currentUser().userId());
    return me && me->isAdmin();
}

// Hands the label's taps to the application delegate, which outlives it.
class ShellLinkDelegate : public MZEmojiLabelDelegate {
public:
    explicit ShellLinkDelegate(std::weak_ptr<OAAppDelegate> delegate) : delegate_(std::move(delegate)) { }
    void mzEmojiLabelDidSelectLink(MZEmojiLabel& label, const std::string& link, EmojiLabelLinkKind kind) override
    {
        if (auto delegate = delegate_.lock())
            delegate->mzEmojiLabelDidSelectLink(label, link, kind);
    }

private:
    // Weak, because the application delegate owns this object through linkDelegate_; a shared
    // pointer back would keep both alive for good.
    std::weak_ptr<OAAppDelegate> delegate_;
};

// The one app-wide alert, held until its button is tapped.
std::shared_ptr<platform::AlertController>& appAlertSlot()
{
    static std::shared_ptr<platform::AlertController> slot;
    return slot;
}

int& networkActivityCounter()
{
    static int counter = 0;
    return counter;
}

std::string linkFileUrl(const std::string& path)
{
    return "file://" + path + (path.empty() || path.back() == '/' ? "" : "/");
}

} // namespace

std::shared_ptr<MZEmojiLabelDelegate> OAAppDelegate::linkDelegate()
{
    // Created at the first request and then shared by the labels. The application delegate must
    // already be held by a shared pointer, or the weak reference taken here is empty and taps go
    // nowhere.
    if (!linkDelegate_)
        linkDelegate_ = std::make_shared<ShellLinkDelegate>(weak_from_this());
    return linkDelegate_;
}

// Web, phone and mail links are finished inside the switch, and mentions and hash tags are ignored
// there. Other kinds leave it and are compared with the fixed phrases below.
void OAAppDelegate::mzEmojiLabelDidSelectLink(MZEmojiLabel&, const std::string& link, EmojiLabelLinkKind kind)
{
    switch (kind) {
    case EmojiLabelLinkKind::url: {
        // A link without "://" is taken as a bare host and path. The prefix has to come before the
        // check, which judges a complete address.
        std::string url = link.find("://") == std::string::npos ? "http://" + link : link;
        if (!isPlainWebAddress(url)) {
            platform::Log::info("shell", "A tapped link that is no web address was not opened");
            return;
        }
        // The vote paths are rewritten in a copy, so that a page opened in the ordinary browser
        // keeps the address it was linked by.
        std::string page = url;
        for (const auto& [desktop, mobile] : kLinkVotePaths)
            linkReplaceAll(page, desktop, mobile);
        // Tested after the rewriting, so a desktop vote link and one that is already mobile are
        // both recognised.
        const bool vote = page.find("mobile/votingDetail.html") != std::string::npos
            || page.find("mobile/votingResult.html") != std::string::npos;
        // The user's id and token go only to the service itself; a vote page
        // elsewhere opens as any other page, as it was linked.
        if (vote && linkIsOnApiOrigin(page)) {
            const auto& user = QZUser::currentUser();
            // Both values are joined with "&", which relies on the link already carrying a query.
            page += "&id=" + user.userId() + "&at=" + user.accessToken();
            const Json arguments = { { "url", page }, { "title", "投票详情" }, { "isHideRightButton", true },
                { "isMessage", true } };
            openViewController(
                QZPlaceholderViewController::screenOrPlaceholder(kWebVoteViewController, arguments, "投票详情"));
            return;
        }
        linkOpenBrowser(url, "");
        return;
    }
    case EmojiLabelLinkKind::phoneNumber:
        linkOpenSystem("tel://", link);
        return;
    case EmojiLabelLinkKind::email:
        linkOpenSystem("mailto://", link);
        return;
    // Returns instead of breaking out, so that a mention or tag spelled like one of the phrases
    // below triggers nothing.
    case EmojiLabelLinkKind::at:
    case EmojiLabelLinkKind::poundSign:
        return;
    default:
        break;
    }
    // For anyone else these two phrases stay plain text: the tap falls through to the last
    // comparison, which is open to every user.
    if (linkUserIsAdmin()) {
        if (link == kInviteColleaguesText) {
            openViewController(QZPlaceholderViewController::screenOrPlaceholder(kInviteViewController, std::monostate {}, "邀请同事"));
            return;
        }
        if (link == kReviewJoinRequestsText) {
            openViewController(QZPlaceholderViewController::screenOrPlaceholder(
                kInviteResultListViewController, Json({ { "inviteType", 0 } }), "审核"));
            return;
        }
    }
    // The page path is appended without a slash of its own, so the base address has to end in one.
    if (link == kStartUsingText)
        linkOpenBrowser(ServerEnvironment::instance().API_BASE_URL() + "h5/qrbinfo/index.html", kStartUsingText);
}

void OAAppDelegate::alert(const std::string& title, const std::string& message)
{
    auto& slot = appAlertSlot();
    // While one alert is up, further ones are dropped and not queued.
    if (slot)
        return;
    auto top = topMostViewController();
    // Left before the slot is filled; a slot holding an alert that was never presented would block
    // every later one.
    if (!top) {
        platform::Log::warning("shell", "An alert has no screen to show on");
        return;
    }
    slot = platform::AlertController::create(title, message, platform::AlertControllerStyle::Alert);
    // The handler empties the slot through its accessor instead of capturing the alert, which
    // would then own itself. Until it has run, alert() shows nothing new.
    slot->addAction(platform::AlertAction::create(kAlertCloseButton, platform::AlertActionStyle::Cancel,
        [](platform::AlertAction&) { appAlertSlot().reset(); }));
    top->presentViewController(slot, true);
}

bool OAAppDelegate::isAlertShowing()
{
    return appAlertSlot() != nullptr;
}

void OAAppDelegate::increaseNetworkActivityIndicator()
{
    int& counter = networkActivityCounter();
    if (counter < 0)
        counter = 0;
    ++counter;
    auto& application = platform::Application::shared();
    if (!application.isNetworkActivityIndicatorVisible())
        application.setNetworkActivityIndicatorVisible(true);
}

void OAAppDelegate::decreaseNetworkActivityIndicator()
{
    // Each call is meant to match one increase: after three increases and two decreases the count
    // is 1 and the indicator stays on. A surplus decrease leaves the count at 0, so the next
    // increase still yields 1.
    int& counter = networkActivityCounter();
    if (counter > 0)
        --counter;
    auto& application = platform::Application::shared();
    if (application.isNetworkActivityIndicatorVisible() && counter == 0)
        application.setNetworkActivityIndicatorVisible(false);
}

int OAAppDelegate::networkActivityCount()
{
    return networkActivityCounter();
}

std::optional<std::string> OAAppDelegate::currentWiFiSSID()
{
    // The first supported interface that reports a network name wins; without one the result is
    // empty, not an empty string.
    for (const auto& interface : platform::WiFiInfo::shared().interfaces()) {
        if (interface.supported && interface.ssid)
            return interface.ssid;
    }
    return std::nullopt;
}

std::shared_ptr<platform::Image> OAAppDelegate::captureView(const platform::View& view)
{
    // The picture takes the size of the main screen, whatever the size of the view.
    platform::Canvas canvas(platform::MainScreen::bounds().size, 1);
    // Opaque: what the view leaves uncovered is black, not transparent.
    canvas.fillRect(platform::MainScreen::bounds(), platform::Color::black());
    platform::ViewRenderer::draw(view, canvas);
    return canvas.makeImage();
}

std::string OAAppDelegate::profileImageLocalPath()
{
    // The id becomes a file name: one that could name another folder is refused.
    const std::string userId = QZUser::currentUser().userId();
    // The explicit length 3 keeps the NUL in the set of refused characters; built from the bare
    // literal, the string would end before it. Callers get an empty path for a refused or missing
    // id.
    if (userId.empty() || userId == "." || userId == ".." || userId.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
        return {};
    return platform::Sandbox::library() + "/profileImages/" + userId + ".png";
}

std::string OAAppDelegate::applicationDocumentsDirectory()
{
    return linkFileUrl(platform::Sandbox::documents());
}

std::string OAAppDelegate::applicationLibraryDirectory()
{
    return linkFileUrl(platform::Sandbox::library());
}

bool OAAppDelegate::addSkipBackupAttributeToItemAtURL(const std::string& fileUrl)
{
    constexpr std::string_view scheme = "file://";
    const std::string path = fileUrl.rfind(scheme, 0) == 0 ? fileUrl.substr(scheme.size()) : fileUrl;
    // A path with an embedded NUL would be cut short by C file functions and could then name a
    // different item.
    if (path.empty() || path.find('\0') != std::string::npos)
        return false;
    const bool done = platform::BackupExclusion::setExcludedFromBackup(path);
    if (!done)
        platform::Log::warning("shell", "Could not keep an item out of backups: it does not exist");
    return done;
}

void OAAppDelegate::registerForReachability()
{
    platform::Reachability::shared().startNotifier();
}
