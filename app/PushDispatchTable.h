#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/Json.h"

class OAAppDelegate;

// Posted by the dispatch on the main thread; the user info is the whole
// pushed message, except for the two call notices, which carry its content.
constexpr const char* KActivityUnreadDraftNotificationKey = "KActivityUnreadDraftNotificationKey";
constexpr const char* kActivityBackLogNotificationKey = "kActivityBackLogNotificationKey";
constexpr const char* kActivityBackLogRefreshKey = "kActivityBackLogRefreshKey";
constexpr const char* kReviewBackLogRefreshKey = "kReviewBackLogRefreshKey";
constexpr const char* kActivityUnreadCommentNotificationKey = "kActivityUnreadCommentNotificationKey";
constexpr const char* kActivityUnreadNotificationKey = "kActivityUnreadNotificationKey";
constexpr const char* kVchatReceivedSessionCreationNotification = "kVchatReceivedSessionCreationNotification";
constexpr const char* kVchatReceivedSessionInvitationNotification = "kVchatReceivedSessionInvitationNotification";

// Counters a push stores in the local store's key/value table.
constexpr const char* kUnreadDraftCountKey = "UNREAD_DRAFT_COUNT";
constexpr const char* kTaskBacklogKey = "TASK_BACKLOG";
constexpr const char* kUnreadCommentCountKey = "UNREAD_COMMENT_COUNT";

// Which subsystem each pushed action goes to, by main key and sub key
// (compared exactly). A push whose members are missing or of the wrong kind
// is dropped whole, with a log line that names the action and what was wrong
// (never a value): nothing of it is applied.
class PushDispatchTable {
public:
    // The message as handed over, and the sub key of its action.
    using Handler = void (*)(OAAppDelegate& delegate, const Json& message, const std::string& subKey);

    static const PushDispatchTable& shared();

    // The handler of the action; nullptr for combinations not in the table.
    Handler handlerFor(std::string_view mainKey, std::string_view subKey) const;
    // Applies one pushed message; false when the table has no entry for it.
    bool dispatch(OAAppDelegate& delegate, const Json& message, const std::string& mainKey,
        const std::string& subKey) const;
    // Every entry as (main key, sub key); "*" is any sub key.
    std::vector<std::pair<std::string, std::string>> actions() const;

    // Logs why a push was dropped: the action (cut to a short length) and
    // the reason, nothing of its content.
    static void drop(std::string_view mainKey, std::string_view subKey, std::string_view why);

private:
    struct Entry {
        const char* mainKey;
        const char* subKey; // nullptr: any sub key
        Handler handler;
    };
    PushDispatchTable();

    std::vector<Entry> entries_;
};
