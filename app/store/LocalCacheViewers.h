#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Guarded.h"

class Status;
class Thread;
class NotifyCenterItem;

// A screen that shows chat or notification-centre data and wants to hear when
// it changes. Every callback is optional and arrives on the main thread.
class MsgNotifyDelegate {
public:
    virtual ~MsgNotifyDelegate() = default;

    // New messages of one conversation were stored.
    virtual void onNewMsg(const std::string& /*chatId*/, const std::vector<std::shared_ptr<Status>>& /*msgs*/) { }
    // The conversation list changed.
    virtual void onChatsChanged() { }
    // One visible conversation changed.
    virtual void onChatChanged(const std::shared_ptr<Thread>& /*thread*/) { }
    // Declared for screens that follow deletions; the store does not send it.
    virtual void onChatDeleted(const std::string& /*chatId*/) { }
    // Stored messages changed in bulk.
    virtual void onMsgsChanged() { }
    // Chat synchronisation: 0 started, 1 finished, 2 failed offline, 3 failed online.
    virtual void onPullStatusChange(unsigned /*status*/) { }
    virtual void onNotifyCenterChanged() { }
    // The items concerned, when known.
    virtual void onNotifyCenterChangedWithItems(
        const std::optional<std::vector<std::shared_ptr<NotifyCenterItem>>>& /*items*/) { }
};

// The store's viewer list. Viewers are held weakly, in registration order;
// every notify operation may be called from any thread and delivers later on
// the main thread, never inside the call. Closing the databases forgets every
// viewer: nothing reaches them afterwards, not even a change made before the
// close whose delivery was still waiting.
class LocalCacheViewers {
public:
    // Appends; registering twice delivers twice.
    void registerMsgDelegate(const std::weak_ptr<MsgNotifyDelegate>& viewer);
    // Removes every entry of the viewer, and entries of viewers that are gone.
    void unregisterMsgDelegate(const std::shared_ptr<MsgNotifyDelegate>& viewer);

    void notifyAllMsgViewer(const std::string& chatId, const std::vector<std::shared_ptr<Status>>& msgs);
    void notifyChatsChanged();
    void notifyChatChanged(const std::string& chatId);
    void notifyMsgsChanged();
    void notifyPullStatus(unsigned status);
    void notifyNotifyCenterChanged(const std::optional<std::vector<std::shared_ptr<NotifyCenterItem>>>& items);
    void notifyNotifyCenterChanged() { notifyNotifyCenterChanged(std::nullopt); }

    // The last synchronisation state told to the viewers.
    std::uint64_t _pullNotifyResult() const;

protected:
    LocalCacheViewers() = default;
    ~LocalCacheViewers() = default;
    // At closing: the list starts empty again and the last state is 1.
    void resetViewers();

private:
    using Viewers = std::vector<std::weak_ptr<MsgNotifyDelegate>>;
    // Calls `call` on every live viewer on the main thread, then `after`;
    // nothing at all once the list was reset in between.
    void deliver(std::function<void(MsgNotifyDelegate&)> call, std::function<void()> after = nullptr);
    bool isRegistered(const std::shared_ptr<MsgNotifyDelegate>& viewer, std::uint64_t generation) const;

    struct State {
        Viewers allMsgViewer;
        // Raised by every reset; a delivery block of an earlier list does nothing.
        std::uint64_t generation = 0;
        std::uint64_t pullNotifyResult = 1;
    };
    platform::Guarded<State> state_;
};
