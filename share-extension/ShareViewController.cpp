/*
 * Runs the share sheet: it fetches the shared link in the background, reads login, service address
 * and scopes from the shared defaults, and uploads the post through a background session. The link
 * arrives on the main queue and is kept in shareUrl_, while configurationItems fills
 * authorization_, apiBase_ and postGroupId_. Validation and posting both go through canPost, so
 * these members must be set before the post button can work. Choosing another scope changes
 * postGroupId_ and validates again. Without a login or scopes, tapping the scope row opens the
 * application instead.
 */
#include "ShareViewController.h"

#include "ConfigMenuTableViewController.h"
#include "ShareStyle.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/ExtensionContext.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Utf16.h"
#include "platform/net/UrlOrigin.h"
#include "platform/ui/Button.h"
#include "platform/ui/ExtensionHostWindow.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"

#include <atomic>
#include <cfloat>
#include <cxxabi.h>
#include <nlohmann/json.hpp>
#include <typeinfo>

namespace {

constexpr const char* kCategory = "QuorbelShare";

std::string demangled(const std::type_info& type)
{
    int status = 0;
    // The returned buffer is allocated with malloc and belongs to the caller, hence the free
    // below. On failure it is null, which free accepts, and the raw type name is used.
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : type.name();
    std::free(name);
    return out;
}

// "scheme://" and then a host: the transport's parser reads "https:///x" or
// "https:x" as a link to host "x", which is not what the text says.
bool namesAHost(const std::string& url)
{
    const auto colon = url.find(':');
    if (colon == std::string::npos || url.compare(colon, 3, "://") != 0)
        return false;
    const auto start = colon + 3;
    return start < url.size() && std::string_view("/\\?#@").find(url[start]) == std::string_view::npos;
}

bool isPositiveWholeNumber(const std::string& text)
{
    // At most 18 digits always fit a signed 64-bit integer, whose largest value has 19, so the
    // later std::stoll cannot overflow. Signs and spaces are refused as non-digits.
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    // One digit other than 0 is enough: "007" passes, "000" does not.
    return text.find_first_not_of('0') != std::string::npos;
}

} // namespace

std::string shareOptionText(const Json& entry, const char* key)
{
    if (!entry.is_object())
        return {};
    const auto found = entry.find(key);
    if (found == entry.end())
        return {};
    if (found->is_string())
        return found->get<std::string>();
    // True for signed and unsigned integers alike: 12 becomes "12", while 12.0 is a floating-point
    // value and gives an empty text.
    if (found->is_number_integer())
        return found->dump();
    return {};
}

// --- Replies ---

void ShareUploadReplies::didReceiveData(platform::BackgroundUrlSession&, platform::BackgroundSessionTask& task,
    const std::string& data)
{
    std::lock_guard lock(mutex_);
    // Appends, as a reply may come in several pieces; the first piece creates the entry. The mutex
    // guards both maps, so replies can be read on another thread than the one they arrive on.
    requestData_[task.taskIdentifier()] += data;
}

void ShareUploadReplies::didCompleteWithError(platform::BackgroundUrlSession&, platform::BackgroundSessionTask& task,
    const platform::HttpResponse&)
{
    std::lock_guard lock(mutex_);
    // A missing entry starts at 0, so the first completion makes it 1. hasCompleted asks only
    // whether the entry exists.
    ++completed_[task.taskIdentifier()];
}

void ShareUploadReplies::clear()
{
    std::lock_guard lock(mutex_);
    // Drops the reply texts only; completed_ keeps its entries, so hasCompleted still answers for
    // earlier tasks.
    requestData_.clear();
}

std::string ShareUploadReplies::dataOf(std::uint64_t taskIdentifier) const
{
    std::lock_guard lock(mutex_);
    const auto found = requestData_.find(taskIdentifier);
    // Hands out a copy, made while the lock is held, so the caller can use it while more data
    // arrives. An unknown task gives an empty text.
    return found == requestData_.end() ? std::string() : found->second;
}

bool ShareUploadReplies::hasCompleted(std::uint64_t taskIdentifier) const
{
    std::lock_guard lock(mutex_);
    return completed_.count(taskIdentifier) != 0;
}

// --- Sheet ---

ShareViewController::ShareViewController()
    : fetching_(std::make_shared<std::atomic<int>>(0))
{
}

ShareViewController::~ShareViewController() = default;

void ShareViewController::viewDidLoad()
{
    fetchItemDataAtBackground();
}

// Counts the fetch pass itself and each link still loading. The counter is shared with the queued
// blocks, so they can still lower it after the sheet is gone.
bool ShareViewController::isFetchingLink() const { return fetching_->load() != 0; }

std::optional<std::string> ShareViewController::acceptableLink(const Json& item)
{
    if (!item.is_string())
        return std::nullopt;
    // get_ref avoids a copy but throws on another type, so the string test above must come first.
    const auto& link = item.get_ref<const std::string&>();
    // A file: URL would name the sharing app's own files; only web links go
    // out, and only as long as a link sensibly is.
    if (link.size() > kMaxLinkBytes || !platform::UrlOrigin::of(link) || !namesAHost(link))
        return std::nullopt;
    return link;
}

bool ShareViewController::isUsableAuthorization(const std::string& value)
{
    // CR, LF or NUL would end the header early or fail every send, and a
    // header of many kilobytes is refused by the service.
    return !value.empty() && value.size() <= kMaxAuthorizationBytes && !platform::hasControlCharacter(value);
}

bool ShareViewController::isUsableApiBase(const std::string& value)
{
    // The post's path is appended as it is: without the final "/" it would
    // become part of the last segment; after a query or fragment it would
    // not be a path at all.
    return value.size() <= kMaxApiUrlBytes && !value.empty() && value.back() == '/'
        && value.find_first_of("?#") == std::string::npos && platform::UrlOrigin::of(value) && namesAHost(value);
}

void ShareViewController::fetchItemDataAtBackground()
{
    auto context = extensionContext();
    if (!context)
        return;
    // The blocks hold the sheet weakly, so a slow provider does not keep a closed sheet alive. The
    // context is held strongly, because its items are read on the other queue.
    std::weak_ptr<ShareViewController> weak = std::static_pointer_cast<ShareViewController>(sharedFromThis());
    auto fetching = fetching_;
    // Raised before the block is queued, so isFetchingLink is true as soon as this method returns.
    ++*fetching;
    platform::DispatchQueue::global().async([context, weak, fetching] {
        const auto& items = context->inputItems();
        if (!items.empty()) {
            for (const auto& provider : items.front().attachments) {
                // A provider that also offers an image or plain text is passed over, even if it
                // offers a URL as well.
                if (!provider || provider->hasItemConformingToTypeIdentifier(platform::kUTTypeImage)
                    || provider->hasItemConformingToTypeIdentifier(platform::kUTTypePlainText))
                    continue;
                if (!provider->hasItemConformingToTypeIdentifier(platform::kUTTypeURL))
                    continue;
                // Each load takes its own count before the pass gives up its one. With one link
                // the counter goes 1, 2, then back to 0 only when both the pass and the load are
                // done, in whichever order they end.
                ++*fetching;
                provider->loadItemForTypeIdentifier(platform::kUTTypeURL,
                    [weak, fetching](const std::optional<Json>& item, const std::string&) {
                        auto link = item ? acceptableLink(*item) : std::nullopt;
                        if (link) {
                            // Logs the host alone, so the path and query of a shared link stay out
                            // of the log. The origin can be dereferenced because acceptableLink
                            // has already required one.
                            platform::Log::info(kCategory, "The URL is: {}", platform::UrlOrigin::of(*link)->host);
                        } else if (item) {
                            platform::Log::info(kCategory, "a shared URL that cannot be posted was left out");
                        }
                        // The sheet reads the link on the main thread: it
                        // is handed over there.
                        platform::DispatchQueue::main().async([weak, link, fetching] {
                            // The link is stored before the count drops, so a main-thread reader
                            // that sees 0 finds it in place. The count drops for a refused link
                            // too. With several links, the last to be handed over stays.
                            if (auto self = weak.lock(); self && link)
                                self->setShareUrl(*link);
                            --*fetching;
                        });
                    });
            }
        }
        platform::DispatchQueue::main().async([fetching] { --*fetching; });
    });
}

void ShareViewController::setShareUrl(std::string url) { shareUrl_ = std::move(url); }

// Copies only entries with a text title and a positive whole id, so callers can read both members
// without checks. Ids come out as text whichever way they were stored: 7 and "7" both become "7".
// Anything but an array gives an empty list.
Json ShareViewController::usableScopes(const Json& stored)
{
    Json usable = Json::array();
    if (!stored.is_array())
        return usable;
    for (const auto& entry : stored) {
        if (!entry.is_object())
            continue;
        const auto title = entry.find("title");
        const auto id = shareOptionText(entry, "targetId");
        if (title == entry.end() || !title->is_string() || !isPositiveWholeNumber(id))
            continue;
        // Each inner pair starts with a text, so the JSON library reads the braces as one object
        // with two members, not as nested arrays.
        usable.push_back({ { "title", title->get<std::string>() }, { "targetId", id } });
    }
    return usable;
}

// Reads the stored login, address and scopes afresh and builds the scope row and its menu from
// them. This also resets the choice to the first usable scope.
std::vector<std::shared_ptr<platform::ComposeSheetConfigurationItem>> ShareViewController::configurationItems()
{
    auto& suite = platform::UserDefaults::suite(kSuiteName);
    const Json scopes = usableScopes(suite.objectForKey(kContactArrayKey));
    authorization_ = suite.stringForKey(kAuthorizationKey);
    // An empty login counts as none, so the tests below only need to ask whether there is a value.
    if (authorization_ && authorization_->empty())
        authorization_.reset();
    apiBase_ = suite.stringForKey(kApiUrlKey);
    if (scopes.empty()) {
        postGroupTitle_.reset();
        postGroupId_.reset();
    } else {
        postGroupTitle_ = scopes.front()["title"].get<std::string>();
        postGroupId_ = scopes.front()["targetId"].get<std::string>();
    }

    auto item = platform::ComposeSheetConfigurationItem::create();
    item->setTitle("可见范围");
    // Either gap makes the row ask for a login, matching the tap handler, which opens the menu
    // only when both are there.
    if (!authorization_ || !postGroupTitle_) {
        item->setValuePending(true);
        item->setValue("(请登录Quorbel)");
    } else {
        item->setValue(*postGroupTitle_);
    }
    scopeItem_ = item;

    configMenu_ = std::make_shared<ConfigMenuTableViewController>();
    configMenu_->setOptionNames(scopes.get<std::vector<Json>>());
    configMenu_->setSelectedGroupId(postGroupId_.value_or(""));
    // This object owns the menu and the row, and both keep closures that lead back here. Strong
    // captures would form cycles and nothing would be freed.
    std::weak_ptr<ShareViewController> weak = std::static_pointer_cast<ShareViewController>(sharedFromThis());
    std::weak_ptr<platform::ComposeSheetConfigurationItem> weakItem = item;
    configMenu_->selectOptionBlock = [weak, weakItem](const platform::IndexPath&, const Json& option) {
        auto self = weak.lock();
        if (!self)
            return;
        // The option refers to an entry in the menu's list. It stays valid after the pop because
        // configMenu_ still holds the menu.
        self->popConfigurationViewController();
        if (auto row = weakItem.lock())
            row->setValue(shareOptionText(option, "title"));
        // postContentToService sends this id, so it must change along with the row's text. The
        // validation that follows brings the post button in line with it.
        self->postGroupId_ = shareOptionText(option, "targetId");
        self->validateContent();
    };
    item->tapHandler = [weak] {
        auto self = weak.lock();
        if (!self)
            return;
        if (self->postGroupTitle_ && self->authorization_) {
            // Passed on at each tap, so the check mark follows the latest choice; the menu reloads
            // its table when it appears.
            self->configMenu_->setSelectedGroupId(self->postGroupId_.value_or(""));
            self->pushConfigurationViewController(self->configMenu_);
        } else {
            self->openApplication();
        }
    };
    return { item };
}

void ShareViewController::viewDidAppear(bool animated)
{
    ComposeServiceViewController::viewDidAppear(animated);
    replies_->clear();

    auto navigation = navigationController();
    if (navigation) {
        navigation->navigationBar()->setTintColor(platform::Color::whiteColor());
        navigation->navigationBar()->setBarTintColor(kShareBarColor);
    }
    // Without a navigation controller the bar is looked for by class name among the sheet's direct
    // subviews. If neither yields one there is nothing to style, and the method ends early.
    std::shared_ptr<platform::NavigationBar> bar = navigation ? navigation->navigationBar() : nullptr;
    if (!bar) {
        const auto isBar = viewClassNamed("UINavigationBar");
        for (const auto& subview : view()->subviews())
            if (isBar && isBar(*subview)) {
                // The static cast does no check of its own; it relies on the class name test just
                // above.
                bar = std::static_pointer_cast<platform::NavigationBar>(subview);
                break;
            }
        // The sheet's own bar takes the same colours as a navigation bar
        // would.
        if (bar) {
            bar->setTintColor(platform::Color::whiteColor());
            bar->setBarTintColor(kShareBarColor);
        }
    }
    if (!bar)
        return;

    // The platform lays sheets out left to right.
    const bool rightToLeft = false;
    double extreme = rightToLeft ? 3.40282347e38 : 1.17549435e-38;
    std::shared_ptr<platform::Button> post;
    std::shared_ptr<platform::Button> cancel;
    const auto isTitleView = viewClassNamed("SLSheetTitleView");
    // Walks a copy of the list, which keeps the loop valid and the views alive should the bar's
    // own list change during styling.
    for (const auto& subview : std::vector(bar->subviews())) {
        if (auto button = std::dynamic_pointer_cast<platform::Button>(subview)) {
            const double x = button->frame().x();
            // The button furthest right becomes the post button and the one it displaces the
            // cancel button. With buttons at x 8 and then 300, the first is taken as post, then
            // moves to cancel when the second beats 8.
            if (rightToLeft ? x < extreme : x > extreme) {
                if (post)
                    cancel = post;
                post = button;
                extreme = x;
            }
        } else if (isTitleView && isTitleView(*subview)) {
            auto label = std::make_shared<platform::Label>(platform::Rect(-22, -11, 100, 44));
            label->setText("Quorbel");
            label->setFont(platform::Font::boldSystemFont(18));
            label->setTextColor(platform::Color::whiteColor());
            label->sizeToFit();
            subview->addSubview(label);
            subview->layoutIfNeeded();
        }
    }
    if (cancel) {
        cancel->setTitle("取消");
        cancel->sizeToFit();
    }
    if (post) {
        post->setTitle("发送");
        post->sizeToFit();
        if (!postGroupTitle_)
            post->setEnabled(false);
    }
    bar->setNeedsLayout();
    // The post button follows the check again, now that it is styled.
    validateContent();
}

bool ShareViewController::canPost() const
{
    // A login or address the service cannot take would only end the sheet
    // as if it had posted.
    return authorization_ && isUsableAuthorization(*authorization_) && apiBase_ && isUsableApiBase(*apiBase_)
        && postGroupId_ && isPositiveWholeNumber(*postGroupId_);
}

bool ShareViewController::isContentValid()
{
    const auto length = static_cast<long>(platform::utf16Length(contentText()));
    // Counts UTF-16 units, so a character outside the basic plane, such as most emoji, uses up
    // two. The result goes negative for a text that is too long.
    const long remaining = static_cast<long>(kMaxContentLength) - length;
    // The lower bound keeps a huge text from overflowing the int. Validity is judged on the
    // unbounded value.
    setCharactersRemaining(static_cast<int>(std::max(remaining, -1000000L)));
    // A post without a login, an address or a scope would be lost: the
    // sheet offers none.
    return remaining >= 0 && canPost();
}

// Builds the request without sending it, and gives nothing if the address is missing or the
// finished URL has no origin. Login and scope are not enforced here: a missing login leaves out
// its header and an unusable scope is sent as 0. didSelectPost rules both out through canPost
// beforehand.
std::optional<platform::HttpRequest> ShareViewController::postContentToService(const std::string& link) const
{
    if (!apiBase_)
        return std::nullopt;
    platform::HttpRequest request;
    request.method = platform::HttpMethod::post;
    // Plain joining works because isUsableApiBase demands a final "/": a base ending in "/api/"
    // gives "/api/posts?lang=utf8".
    request.url = *apiBase_ + "posts?lang=utf8";
    if (!platform::UrlOrigin::of(request.url))
        return std::nullopt;
    request.timeoutSeconds = kPostTimeoutSeconds;
    request.headers = { { "Accept", "application/json" }, { "X-Requested-With", "XMLHttpRequest" },
        { "Content-Type", "application/json" } };
    if (authorization_)
        request.headers.emplace_back("Authorization", *authorization_);
    std::int64_t scope = 0;
    if (postGroupId_ && isPositiveWholeNumber(*postGroupId_))
        scope = std::stoll(*postGroupId_);
    // The link goes on its own line after the text, and the scope is sent as a number inside a
    // one-element array.
    const Json body = { { "content", platform::sanitizeUtf8(contentText()) + "\n" + link },
        { "groupScope", Json::array({ scope }) } };
    // Writes one line without indentation. Invalid UTF-8, which the link might still hold as only
    // the text was sanitized, is replaced; by default dump would throw.
    request.body = body.dump(-1, ' ', false, Json::error_handler_t::replace);
    return request;
}

void ShareViewController::didSelectPost()
{
    // Checked again here although the button follows the same test, since the code below
    // dereferences apiBase_.
    if (!canPost())
        return;
    auto request = postContentToService(shareUrl_.value_or(""));
    if (!request)
        return;
    // Made at the first post and kept for later ones. replies_ is its delegate and gathers the
    // answers by task identifier.
    if (!session_) {
        auto configuration
            = platform::BackgroundSessionConfiguration::backgroundSessionConfigurationWithIdentifier(kBackgroundConfigIdentifier);
        configuration.sharedContainerIdentifier = kSuiteName;
        session_ = platform::BackgroundUrlSession::create(configuration, replies_);
    }
    if (!session_) {
        platform::Log::error(kCategory, "no background session: the post stays in the sheet");
        return;
    }
    // A post whose answer is lost may still have reached the feed: before
    // it is sent again, the feed's newest posts of this user are read for
    // it (the content holds the text and the link).
    const std::string content = Json::parse(request->body, nullptr, false).value("content", std::string());
    // The content to look for is read back from the finished body, so it equals what is sent,
    // replaced bytes included. It has to be taken before the request is moved into the upload task
    // below.
    platform::TakenCheck check { *apiBase_ + "profile", "data/id",
        *apiBase_ + "posts?offset=0&limit=" + std::to_string(kTakenCheckPosts), "data/items", "createdByIdInfo/id",
        { { "content", content } } };
    // The service answers every request with an envelope; only "status"
    // "0" means it took the post.
    sessionTask_ = session_->uploadTaskWithStreamedRequest(std::move(*request), platform::ReplyCondition { "status", "0" },
        std::move(check));
    // The task is started before the sheet is completed. Completion does not wait for the answer,
    // which is left to the background session.
    sessionTask_->resume();
    if (auto context = extensionContext())
        context->completeRequestReturningItems({}, nullptr);
}

void ShareViewController::openApplication()
{
    // Starts at the next responder, so this controller is not asked itself. The walk goes on to
    // the end of the chain, so each responder that can open URLs gets the call.
    for (auto* responder = nextResponder(); responder; responder = responder->nextResponder()) {
        platform::Log::info(kCategory, "responder = {}", demangled(typeid(*responder)));
        if (auto* opener = dynamic_cast<platform::UrlOpeningResponder*>(responder))
            opener->openURL(kAppURL);
    }
}
