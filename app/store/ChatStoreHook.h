#pragma once
#include <functional>
#include <memory>
#include <string>

class Status;
namespace platform {
class DispatchQueue;
}

// What the chat store needs of the chat module and the application delegate,
// which sit above it. They fill these at start-up; an empty one is skipped.
// Called from the thread the store works on (main, "mqtt_queue" or a
// synchronisation thread); the filler moves to main where it must.
class ChatStoreHook {
public:
    static ChatStoreHook& shared();

    ChatStoreHook() = default;
    ChatStoreHook(const ChatStoreHook&) = delete;
    ChatStoreHook& operator=(const ChatStoreHook&) = delete;

    // Publishes (or uploads and publishes) a waiting message again.
    std::function<void(const std::shared_ptr<Status>& msg)> resendMsg;
    // The chat room's acknowledgement entry: uuid, server id, server time.
    std::function<void(const std::string& uuid, const std::string& newId, const std::string& time)> onReceiveMsgACK;
    // Whether the MQTT subscription is granted, and the refresh of the other
    // push-related data that follows a synchronisation.
    std::function<bool()> isMqttSubscribed;
    std::function<void()> makeOtherMqttRelatedRequest;
    // Badges of the chat tab, the back button and the application icon.
    std::function<void()> refreshChatUnreadBadges;
    std::function<void()> refreshAppIconBadge;
    // The new-message vibration (system sound 4095).
    std::function<void()> vibrate;
    // The serial queue "mqtt_queue" on which pushed messages are handled, one
    // at a time in arrival order; the application delegate creates it at
    // launch. Without it pushed messages are dropped.
    std::shared_ptr<platform::DispatchQueue> mqttQueue;
};
