/*
 * Routes a push message to its handler by a pair of keys. dispatch looks the pair up in a fixed
 * table and calls a plain function, which stores a count, posts a notification, calls an optional
 * hook or passes the message to the delegate. Handlers that need a certain content check its shape
 * first and report a bad one through drop, leaving stored values untouched. Hooks in PushHooks may
 * be empty, so each is tested before it is called.
 */
#include "PushDispatchTable.h"

#include <nlohmann/json.hpp>

#include "OAAppDelegate.h"
#include "PushHooks.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/StoredValues.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "store/LocalCache.h"

namespace {

// The main tab whose new-feature dot the feed and comment notices show.
constexpr int kSharedPostsTab = 2;
constexpr std::size_t kLoggedActionLength = 48;

// Returns a reference into the message, or to a shared null value when there is no content. The
// result must not outlive the message.
const Json& contentOf(const Json& message)
{
    static const Json none;
    if (!message.is_object())
        return none;
    const auto it = message.find("content");
    return it == message.end() ? none : *it;
}

// A count as the badges read it: a whole number or a text of digits.
std::optional<std::string> pushCountText(const Json& value)
{
    // The library keeps signed and unsigned integers apart, so a signed value needs its own test
    // against zero. 7 becomes "7", while -1 and 3.5 are refused.
    if (value.is_number_unsigned() || (value.is_number_integer() && value.get<std::int64_t>() >= 0))
        return value.dump();
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        // Eighteen digits at most keep the number within a signed 64-bit integer, whose largest
        // value has nineteen. The text is returned unchanged, so "007" keeps its zeros.
        if (!text.empty() && text.size() <= 18 && text.find_first_not_of("0123456789") == std::string::npos)
            return text;
    }
    return std::nullopt;
}

void postWithMessage(const char* name, const Json& message)
{
    platform::NotificationCenter::defaultCenter().post(name, nullptr, message);
}

void showSharedPostsDot()
{
    if (auto& feature = PushHooks::shared().setTabFeature)
        feature(kSharedPostsTab, true);
}

// The count is cached before the notification goes out, so an observer that reads the cache in
// response finds the new value. A bad count changes nothing and posts nothing.
void storeCount(const char* key, const Json& value, const Json& message, const char* mainKey, const char* subKey,
    const char* notification)
{
    const auto count = pushCountText(value);
    if (!count) {
        PushDispatchTable::drop(mainKey, subKey, "the count is missing or not a whole number");
        return;
    }
    setCachedValue(key, *count);
    // Wrapping the key in a string view compares the text. Two bare char pointers would be
    // compared by address.
    if (std::string_view(mainKey) == "comments")
        showSharedPostsDot();
    postWithMessage(notification, message);
}

void pushMessages(OAAppDelegate& delegate, const Json& message, const std::string& subKey)
{
    delegate.processMessage(subKey, message);
}

void pushChats(OAAppDelegate& delegate, const Json& message, const std::string& subKey)
{
    delegate.processChatMsg(subKey, message);
}

void pushDraftUnread(OAAppDelegate&, const Json& message, const std::string&)
{
    storeCount(kUnreadDraftCountKey, contentOf(message), message, "draft", "unread",
        KActivityUnreadDraftNotificationKey);
}

void pushTasksRemind(OAAppDelegate&, const Json& message, const std::string&)
{
    const Json& content = contentOf(message);
    static const Json none;
    // The key is tested first because reading a missing key from a constant JSON object is
    // undefined. The count lies one level deeper here: {"content": {"content": 5}} gives 5, and
    // any other shape gives null, which storeCount drops.
    const Json& inner = content.is_object() && content.contains("content") ? content["content"] : none;
    storeCount(kTaskBacklogKey, inner, message, "tasks", "remind", kActivityBackLogNotificationKey);
}

void pushTasksTodo(OAAppDelegate&, const Json& message, const std::string&)
{
    postWithMessage(kActivityBackLogRefreshKey, message);
}

void pushApprove(OAAppDelegate&, const Json& message, const std::string&)
{
    postWithMessage(kReviewBackLogRefreshKey, message);
}

void pushCommentsUnread(OAAppDelegate&, const Json& message, const std::string&)
{
    storeCount(kUnreadCommentCountKey, contentOf(message), message, "comments", "unread",
        kActivityUnreadCommentNotificationKey);
}

// No count is read or cached for the feed: the message is posted as it came and the dot is
// switched on.
void pushFeedUnread(OAAppDelegate&, const Json& message, const std::string&)
{
    postWithMessage(kActivityUnreadNotificationKey, message);
    showSharedPostsDot();
}

void pushContactsUpdate(OAAppDelegate&, const Json&, const std::string&)
{
    if (auto& synchronize = PushHooks::shared().synchronizeContact)
        synchronize();
    // Runs whether or not a contact hook is installed, so the current user's own data is refreshed
    // either way.
    QZUser::updateCurrentUser();
}

void pushNotifyCenter(OAAppDelegate&, const Json&, const std::string&)
{
    LocalCache::instance().pullUnreadNotifyCenterItems();
}

void pushCrmDictionary(OAAppDelegate&, const Json&, const std::string&)
{
    if (auto& refresh = PushHooks::shared().refreshCrmCustomerDict)
        refresh();
}

void pushSchedule(OAAppDelegate&, const Json& message, const std::string&)
{
    const Json& content = contentOf(message);
    const auto inner = content.is_object() ? content.find("content") : content.end();
    // The tests run from left to right, so the iterator is read only once the content is known to
    // be an object holding the key. An empty id is dropped like a missing one.
    if (!content.is_object() || inner == content.end() || !inner->is_string()
        || inner->get_ref<const std::string&>().empty()) {
        PushDispatchTable::drop("schedule", "update", "the event id is missing or not a text");
        return;
    }
    if (auto& fetch = PushHooks::shared().getEventWithID)
        fetch(inner->get<std::string>());
}

void pushVchat(const char* subKey, const char* notification, const Json& message)
{
    const Json& content = contentOf(message);
    if (!content.is_object()) {
        PushDispatchTable::drop("vchat", subKey, "the content is not an object");
        return;
    }
    // Observers get the inner content here, not the whole message that postWithMessage sends.
    platform::NotificationCenter::defaultCenter().post(notification, nullptr, content);
}

void pushVchatCreated(OAAppDelegate&, const Json& message, const std::string&)
{
    pushVchat("created", kVchatReceivedSessionCreationNotification, message);
}

void pushVchatInvited(OAAppDelegate&, const Json& message, const std::string&)
{
    pushVchat("invited", kVchatReceivedSessionInvitationNotification, message);
}

} // namespace

// The table is built on first use and is constant from then on, so lookups need no locking.
const PushDispatchTable& PushDispatchTable::shared()
{
    static const PushDispatchTable table;
    return table;
}

// A null sub key stands for any sub key, which is why the handlers for "messages" and "chats" pass
// theirs on to the delegate. Put a specific entry ahead of such a wildcard, or the wildcard will
// take its messages.
PushDispatchTable::PushDispatchTable()
    : entries_ {
        { "messages", nullptr, pushMessages },
        { "chats", nullptr, pushChats },
        { "draft", "unread", pushDraftUnread },
        { "tasks", "remind", pushTasksRemind },
        { "tasks", "todo/status/update", pushTasksTodo },
        { "approve", "status/update", pushApprove },
        { "comments", "unread", pushCommentsUnread },
        { "feed", "unread", pushFeedUnread },
        { "security", "contacts/update", pushContactsUpdate },
        { "subject", "chats/update", pushNotifyCenter },
        { "notifications", "subjects", pushNotifyCenter },
        { "CRM", "customerDictChange", pushCrmDictionary },
        { "schedule", "update", pushSchedule },
        { "vchat", "created", pushVchatCreated },
        { "vchat", "invited", pushVchatInvited },
    }
{
}

PushDispatchTable::Handler PushDispatchTable::handlerFor(std::string_view mainKey, std::string_view subKey) const
{
    // The first matching entry wins. The null test comes before the comparison because a string
    // view can't be made from a null pointer.
    for (const auto& entry : entries_)
        if (mainKey == entry.mainKey && (!entry.subKey || subKey == entry.subKey))
            return entry.handler;
    return nullptr;
}

// True means that a handler was found and run, even if it then dropped the message for bad
// content. False is kept for key pairs the table doesn't know.
bool PushDispatchTable::dispatch(OAAppDelegate& delegate, const Json& message, const std::string& mainKey,
    const std::string& subKey) const
{
    const Handler handler = handlerFor(mainKey, subKey);
    if (!handler)
        return false;
    handler(delegate, message, subKey);
    return true;
}

std::vector<std::pair<std::string, std::string>> PushDispatchTable::actions() const
{
    std::vector<std::pair<std::string, std::string>> list;
    // A wildcard entry is listed with "*" in place of its null sub key, as a string can't be built
    // from null.
    for (const auto& entry : entries_)
        list.emplace_back(entry.mainKey, entry.subKey ? entry.subKey : "*");
    return list;
}

void PushDispatchTable::drop(std::string_view mainKey, std::string_view subKey, std::string_view why)
{
    // Each key is cut to 48 characters to keep the log line short. Shorter keys pass unchanged,
    // since substr stops at the end of the text.
    platform::Log::warning("push", "{}/{} dropped: {}", mainKey.substr(0, kLoggedActionLength),
        subKey.substr(0, kLoggedActionLength), why);
}
