#pragma once
#include <functional>
#include <string>

// Where pushed actions reach subsystems that sit above the shell or have not
// been built yet: each fills its entry at start-up. An empty entry is skipped
// without a word, so the push that needs it changes nothing else either.
// Main thread only.
class PushHooks {
public:
    static PushHooks& shared();

    PushHooks() = default;
    PushHooks(const PushHooks&) = delete;
    PushHooks& operator=(const PushHooks&) = delete;

    // The chat room: when it shows this conversation, back to the root of
    // its navigation stack ("chats"/"delete").
    std::function<void(const std::string& targetId)> backIfChatDeleted;
    // The main tab frame's new-feature dot of a tab.
    std::function<void(int tabIndex, bool shown)> setTabFeature;
    // The contact directory's incremental synchronisation.
    std::function<void()> synchronizeContact;
    // The CRM customer dictionary is fetched again.
    std::function<void()> refreshCrmCustomerDict;
    // The calendar manager fetches one event.
    std::function<void(const std::string& eventId)> getEventWithID;
};
