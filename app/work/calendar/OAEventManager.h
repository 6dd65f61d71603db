#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "SDK/NetClient/ApiTypes.h"
#include "platform/foundation/Json.h"

class OAEvent;
class OAEventInMemDB;
class OATimeRange;

namespace platform {
class DispatchQueue;
}

// The calendar's one manager: the synchronisation with the service's
// "schedule" interface and the draft box (OAEventManagerSync.cpp), the
// in-memory store, the shell's lifecycle hooks and the reminders
// (OAEventManagerReminders.cpp). Main thread unless an operation says
// otherwise.
class OAEventManager {
public:
    static constexpr const char* kLastAllEventsSyncTimeTag = "OA_LAST_ALL_EVENTS_SYNC_TIME_TAG";
    static constexpr const char* kLastEnterBackgroundTime = "OA_LAST_ENTER_BACKGROUND_TIME";
    static constexpr const char* kEventNotificationKey = "OA_EVENT_NOTIFICATION_KEY";
    static constexpr const char* kEventNotificationIdPrefix = "OA_EVENT_NOTIFICATION_WITH_ID_";
    static constexpr const char* kEventObjectType = "107";
    static constexpr const char* kObjectGoneStatus = "40012";
    // Bursts of full-fetch requests within this make one fetch.
    static constexpr double kFullFetchDelay = 0.5;
    // A full fetch this close to the last successful one is skipped.
    static constexpr double kFullFetchGuardSeconds = 60;
    static constexpr double kMessageSeconds = 2;
    // Posted on the main thread once the server's copy of an event the push
    // channel named has been read; "id" in the user information names it.
    static constexpr const char* kEventDidChangeOnServerNotification = "OAEventDidChangeOnServerNotification";

    using BoolCompletion = std::function<void(bool success)>;
    // (event, from the local copy, deleted on the server)
    using EventCompletion = std::function<void(const std::shared_ptr<OAEvent>& event, bool fromCache, bool deleted)>;
    // (comment list or nothing, from the local copy)
    using CommentsCompletion = std::function<void(const std::optional<Json>& comments, bool fromCache)>;

    static OAEventManager& sharedInstance();

    OAEventManager();
    ~OAEventManager();
    OAEventManager(const OAEventManager&) = delete;
    OAEventManager& operator=(const OAEventManager&) = delete;

    OAEventInMemDB& eventStore();
    // Fills the shell's calendar entries and the "schedule"/"update" push.
    static void installShellHooks();

    // --- Request bodies ---
    static Json eventDictToServer(const OAEvent& event);
    static Json draftEventDictToServer(const OAEvent& event);
    static void buildFileDict(Json& dict, const OAEvent& event);
    static void buildImageDict(Json& dict, const OAEvent& event);
    static void buildCustomerDict(Json& dict, const OAEvent& event);

    // --- Server operations (completions after the local effects) ---
    void createEvent(const OAEvent& event, ApiCompletion completion);
    void updateEvent(const OAEvent& oldEvent, const OAEvent& newEvent, int span, ApiCompletion completion);
    void deleteEvent(const OAEvent& event, int span, ApiCompletion completion);
    void createEventDraft(const OAEvent& event, ApiCompletion completion);
    void updateEventDraft(const OAEvent& oldEvent, const OAEvent& newEvent, int span, ApiCompletion completion);
    void deleteDraftEvent(const OAEvent& event, int span, ApiCompletion completion);
    void accept(bool accepting, const std::string& eventId, BoolCompletion completion);
    // First the local row (fromCache), then the server's answer. Only the
    // service's "no longer exists" removes the event locally.
    void getEventWithID(const std::string& eventId, EventCompletion completion);
    // GET "schedule" with the bounds given (milliseconds). The reply is
    // processed, and the completion called, on the calendar's serial queue.
    // Without bounds and without `updatedAt` the reply is the whole set and
    // replaces the local one; with `updatedAt` it holds what changed since
    // and is merged.
    void getRemoteEventsFrom(std::optional<double> start, std::optional<double> end,
        std::optional<double> updatedAt, ApiCompletion completion);
    // POST "schedule/list"; asked ids the reply lacks are dropped locally.
    // Processed on the serial queue. Nothing for an empty list.
    void getRemoteEventsWithEventIDs(const std::vector<std::string>& eventIds, ApiCompletion completion);

    // What a range or full fetch does with its reply's data, on the calling
    // thread: the queue runs it for the fetches, benchmarks measure it.
    void storeFetchedEvents(const Json& data, bool replaceAll);

    // --- Local reloads and comments ---
    // true: the store is filled from the events table on the serial queue;
    // false: a full fetch 0.5 s later, bursts making one.
    void reloadEventsFromCache(bool fromCache);
    void incrementalFetchAllEventsFromServer();
    // Row, cached comments and store entry; no rebuild. Any thread.
    void removeAllRecordsOfEventWithID(const std::string& eventId);
    void saveComments(const Json& comments, const std::string& eventId);
    std::optional<Json> getCommentsOfEventWithID(const std::string& eventId);
    void getCommentsOfEvent(const std::string& eventId, CommentsCompletion completion);

    // --- Lifecycle and reminders ---
    void handleAppDidLaunched();
    void handleAppDidEnterBackground();
    void handleAppDidResume();
    // Logout: timer, sound and every event go; work of the session still
    // queued or in flight leaves the store empty.
    void reset();
    void rescheduleNotificationsInApp();
    void alertAllPastEvents();
    void alertEvent(const std::shared_ptr<OAEvent>& event);
    static std::string alertTitleOfEvent(const OAEvent& event);
    // "今天09:00 - 10:00", "今天23:00 - 3月3日 01:00", "2025年…" in the
    // device's zone, measured against now.
    static std::string alertTimeOfEvent(const OAEvent& event);

    // --- Tests ---
    // Blocks until the serial queue has run what was queued before. Not on
    // the queue itself.
    void waitForSyncQueue();
    bool hasAlarmTimer() const { return alarmTimer_ != 0; }
    // Full fetches whose answer (or failure) has been dealt with.
    int fullFetchesDone() const { return fullFetchesDone_.load(); }
    std::uint64_t sessionGeneration() const { return generation_.load(); }

private:
    struct Ringing;
    void runOnSyncQueue(std::function<void()> work);
    bool isCurrentSession(std::uint64_t generation) const { return generation == generation_.load(); }
    void processRangeReply(const Json& data, bool replaceAll, const std::vector<std::string>& idsInRange,
        std::uint64_t generation);
    void processListReply(const Json& data, const std::vector<std::string>& asked, std::uint64_t generation);
    void tick();
    void handleAppDidLaunchedNotification();
    void stopRinging();

    std::shared_ptr<platform::DispatchQueue> syncQueue_;
    std::atomic<std::uint64_t> generation_ { 0 };
    std::atomic<int> fullFetchesDone_ { 0 };
    // Events this session deleted: a fetch reply for one, even one asked
    // before the delete went through, must not put it back.
    void rememberDeleted(const std::string& eventId);
    bool wasDeleted(const std::string& eventId) const;
    mutable std::mutex deletedMutex_;
    std::set<std::string> deletedIds_;
    std::uint64_t alarmTimer_ = 0;
    std::vector<std::shared_ptr<OAEvent>> pendingAlarms_;
    std::unique_ptr<Ringing> ringing_;
};
