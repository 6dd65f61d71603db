// What the server pushes: over MQTT while connected, and the two call notices
// of remote notifications the user opens.
#include "OAAppDelegate.h"

#include <nlohmann/json.hpp>

#include "PushDispatchTable.h"
#include "PushHooks.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/mqtt/MosquittoClient.h"
#include "chat/Thread.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "store/ChatStoreHook.h"
#include "store/LocalCache.h"

namespace {

constexpr const char* kVchatTopic = "messages/vchat";
constexpr const char* kVchatCreatedAction = "vchat/created";
constexpr const char* kVchatInvitedAction = "vchat/invited";
// The history a new group conversation brings along.
constexpr std::int32_t kNewGroupHistoryLimit = 100;

const Json* pushContent(const Json& message)
{
    // The result points into the message and is valid only as long as that lives. A content of
    // JSON null still gives a non-null pointer, so callers test the type as well.
    if (!message.is_object())
        return nullptr;
    const auto it = message.find("content");
    return it == message.end() ? nullptr : &*it;
}

// An id or time as pushes carry them: a non-empty text, or a whole number.
std::optional<std::string> pushIdText(const Json& content, const char* key)
{
    const auto it = content.find(key);
    if (it == content.end())
        return std::nullopt;
    if (it->is_string() && !it->get_ref<const std::string&>().empty())
        return it->get<std::string>();
    // The number 17 becomes "17", the same as the text "17" would. Fractions, booleans and empty
    // texts count as missing.
    if (it->is_number_integer())
        return it->dump();
    return std::nullopt;
}

} // namespace

void OAAppDelegate::didReceiveMessage(const Json& message, const std::string& mainKey, const std::string& subKey)
{
    // A push still arriving while a new connection is being made belongs to
    // the one given up.
    if (!mosquittoClient_ || !mosquittoClient_->isConnected())
        return;
    PushDispatchTable::shared().dispatch(*this, message, mainKey, subKey);
}

// Handles new messages and acknowledgements of sent ones; other sub keys pass without effect.
// Content is checked before it is handed on, and what fails is reported through the dispatch
// table's drop.
void OAAppDelegate::processMessage(const std::string& subKey, const Json& message)
{
    const Json* content = pushContent(message);
    if (subKey == "add") {
        if (!content || !content->is_object() || !pushIdText(*content, "id")) {
            PushDispatchTable::drop("messages", subKey, "the content is no message with an id");
            return;
        }
        LocalCache::instance().receivePushMsg(*content);
    } else if (subKey == "ack") {
        std::optional<std::string> uuid, id, createdAt;
        if (content && content->is_object()) {
            uuid = pushIdText(*content, "uuid");
            id = pushIdText(*content, "id");
            createdAt = pushIdText(*content, "createdAt");
        }
        // The three values are needed together to match an acknowledgement to its message, so one
        // missing value discards the whole push.
        if (!uuid || !id || !createdAt) {
            PushDispatchTable::drop("messages", subKey, "uuid, id or createdAt is missing or mistyped");
            return;
        }
        // The hook may be unset, in which case the acknowledgement ends here.
        if (auto& ack = ChatStoreHook::shared().onReceiveMsgACK)
            ack(*uuid, *id, *createdAt);
    }
}

void OAAppDelegate::processChatMsg(const std::string& subKey, const Json& message)
{
    if (subKey != "add" && subKey != "update" && subKey != "delete")
        return;
    const Json* content = pushContent(message);
    // Missing content and content that yields no conversation both end as an empty targetId, so
    // one test covers them.
    auto thread = content ? Thread::threadWithJsonDictionary(*content) : nullptr;
    const std::string targetId = thread ? thread->targetId() : std::string();
    if (targetId.empty()) {
        PushDispatchTable::drop("chats", subKey, "the content is no conversation with a targetId");
        return;
    }
    auto& store = LocalCache::instance();
    // The writes go to the databases open now: after a logout or an
    // organisation switch in the meantime they are dropped, not applied to
    // another account's list.
    const auto bound = store.openDatabasesNow();
    auto onQueue = [queue = mqttQueue_, bound](std::function<void(LocalCache&)> write) {
        // Before mqtt_init there is no queue, and the write is skipped.
        if (!queue)
            return;
        queue->async([bound, write = std::move(write)] {
            auto& store = LocalCache::instance();
            // Compared when the write runs, not when it is queued, since the databases may be
            // closed or exchanged in between.
            if (store.isOpenNow(bound))
                write(store);
        });
    };
    if (subKey == "delete") {
        QZUser::updateCurrentUser();
        // The hook is called right away on the calling thread, while the stored messages are
        // deleted later on the queue.
        if (auto& back = PushHooks::shared().backIfChatDeleted)
            back(targetId);
        onQueue([targetId](LocalCache& s) { s.deleteMsgList(targetId); });
    } else if (subKey == "add") {
        // The conversation is saved before its last message is worked out, and listeners are told
        // last, so that they read finished rows.
        onQueue([thread, targetId](LocalCache& s) {
            s.saveThreadMsgList({ thread });
            s.updateChatLastMsgById(targetId);
            s.notifyChatsChanged();
        });
        // The history request goes out at once and does not wait for the queued save.
        if (thread->isGroup())
            store.pullOlMessage(targetId, "0", kNewGroupHistoryLimit);
    } else {
        thread->setUpdate("");
        onQueue([thread, targetId](LocalCache& s) {
            // An update must not add a conversation the list does not have. Asked on the serial
            // queue, the test already sees an "add" that was queued just before.
            if (!s.isMsgListItemExist(targetId))
                return;
            s.saveThreadMsgList({ thread });
            s.notifyChatChanged(targetId);
        });
    }
}

void OAAppDelegate::applicationDidReceiveRemoteNotification(ApplicationState state, const Json& payload)
{
    // With the application in front, a remote notification is ignored.
    if (state == ApplicationState::Active)
        return;
    didReceiveAPNSNotificationWithAction(jsonStringAtPath(payload, "action"), jsonObjectAtPath(payload, "content"));
}

// Takes the same path as a received notification, but without an application state to weigh.
// Anything other than an object is ignored without a report.
void OAAppDelegate::handleAPNSNotification(const Json& payload)
{
    if (!payload.is_object())
        return;
    didReceiveAPNSNotificationWithAction(jsonStringAtPath(payload, "action"), jsonObjectAtPath(payload, "content"));
}

void OAAppDelegate::didReceiveAPNSNotificationWithAction(const std::string& action, const Json& content)
{
    // Stays null for every action but the two call notices, and such actions end without a report.
    const char* notification = nullptr;
    if (action == kVchatCreatedAction)
        notification = kVchatReceivedSessionCreationNotification;
    else if (action == kVchatInvitedAction)
        notification = kVchatReceivedSessionInvitationNotification;
    if (!notification)
        return;
    if (!content.is_object()) {
        // The part behind the slash is the sub key: "vchat/created" is reported as "created".
        PushDispatchTable::drop("vchat", action.substr(action.find('/') + 1), "the content is not an object");
        return;
    }
    // The content travels with the notification, so observers can count on it being an object.
    platform::NotificationCenter::defaultCenter().post(notification, nullptr, content);
}

bool OAAppDelegate::pushVchatCreatedNotificationWithParam(const Json& content)
{
    // Read before sending, because the send drops the message when there is no connection. True
    // means the client was connected at that moment, not that the message arrived.
    const bool connected = isMqttConnected();
    sendMQTTMessageWithTopic(kVchatTopic, kVchatCreatedAction, content);
    return connected;
}

bool OAAppDelegate::pushVchatInvitedNotificationWithParam(const Json& content)
{
    const bool connected = isMqttConnected();
    // Without a connection this sends nothing but still asks for a reconnect, so the caller has to
    // repeat the notice after a false result.
    sendMQTTMessageWithTopic(kVchatTopic, kVchatInvitedAction, content);
    return connected;
}

bool OAAppDelegate::isMqttConnected() const
{
    // Also false before mqtt_init has created the client.
    return mosquittoClient_ && mosquittoClient_->isConnected();
}
