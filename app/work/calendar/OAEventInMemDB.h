#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class OAEvent;
class OATimeRange;

// The signed-in user's events in memory, indexed by 30-day buckets counted
// from 1970, so the calendar answers "which events touch this day" without
// the database, and the list of coming reminders. An event longer than
// kLongEventBuckets buckets is kept once with its range of buckets rather
// than in each of them. Queries see the index of the last rebuild. Any
// thread: one recursive lock guards everything; a rebuild builds its index
// aside and holds the lock only to read the events and to put the index in
// place.
class OAEventInMemDB {
public:
    static constexpr const char* kEventStoreLookupCacheDidSetupNotification = "kEventStoreLookupCacheDidSetupNotification";
    static constexpr const char* kEventStoreDidChangeAlarmListNotification = "kEventStoreDidChangeAlarmListNotification";
    static constexpr double kBucketSeconds = 2592000;          // 30 days
    static constexpr double kLastBucketMoment = 3151872000;    // 2069-11-17 00:00 UTC
    static constexpr std::int64_t kBeforeEpochBucket = -1;
    static constexpr std::int64_t kBeyondBucket = 1217;
    static constexpr std::int64_t kLongEventBuckets = 12;
    // How long after a rebuild the screens hear of it.
    static constexpr double kLookupNotificationDelay = 0.2;

    struct LookupGroup {
        std::int64_t index = 0;
        std::vector<std::string> IDs;
        // The events of those ids as the rebuild saw them, in the same order.
        std::vector<std::shared_ptr<OAEvent>> events;
    };
    using EventList = std::vector<std::shared_ptr<OAEvent>>;
    // An event over more than kLongEventBuckets buckets.
    struct LongEvent {
        std::int64_t first = 0;
        std::int64_t last = 0;
        std::string ID;
        std::shared_ptr<OAEvent> event;
    };

    static OAEventInMemDB& sharedInstance();

    OAEventInMemDB() = default;
    OAEventInMemDB(const OAEventInMemDB&) = delete;
    OAEventInMemDB& operator=(const OAEventInMemDB&) = delete;

    // --- Writing (the span is carried for the callers and not used) ---
    bool saveEvents(const EventList& events);
    // Replaces the event of the same id. An event without id, and a refused
    // one that the signed-in user did not create, are not kept (an earlier
    // copy of that id stays).
    bool saveEvent(const std::shared_ptr<OAEvent>& event, int span = 0);
    bool removeEvent(const std::shared_ptr<OAEvent>& event, int span = 0);
    bool removeEventByID(const std::string& eventId, int span = 0);
    // The index and the alarm list stay until the next rebuild.
    bool removeAllEvents();
    // Runs the change under the store's lock when `stillCurrent` holds at
    // that moment: a writer of a session that ended meanwhile changes nothing.
    bool applyIf(const std::function<bool()>& stillCurrent, const std::function<void(OAEventInMemDB&)>& change);

    // --- Reading ---
    // The stored event itself; nothing for an empty or unknown id.
    std::shared_ptr<OAEvent> eventWithIdentifier(const std::string& eventId) const;
    static std::int64_t groupIndexOf(std::optional<double> date);
    // Copies of the events whose range meets the given one, as of the last
    // rebuild; order unspecified.
    EventList eventsInRange(const OATimeRange& range) const;
    // The stored events themselves (not copies) of the local day of the date
    // in the shared calendar, midnight to the next midnight (23 or 25 hours
    // on a daylight-saving switch), as of the last rebuild; order
    // unspecified. The day lists only read them: whoever changes an event
    // copies it first (the event screen does), and a write replaces the
    // stored event rather than changing it.
    EventList eventsInDay(std::optional<double> date) const;
    // Stored events whose reminder lies strictly inside the range, earliest
    // first.
    EventList sortEventsInRangeByAlarmDate(const OATimeRange& range) const;

    // --- Index and reminders ---
    void setupLookupTable();
    // Recomputes the list from now on and then, with the lock let go, posts
    // kEventStoreDidChangeAlarmListNotification on the calling thread.
    void recalulateAlarmList();
    // Index and alarm list on a background thread; the screens hear of it on
    // the main thread 0.2 s after the last rebuild of a burst. A call while a
    // rebuild runs leaves one more pass to run after it, never more.
    void rebuildCache();
    // Whether a rebuild is running or waiting (tests wait on it).
    bool isRebuilding() const;
    // Called by a rebuild once it has read the events and before it puts
    // its index in place, with the store's lock let go (tests hold a rebuild
    // there).
    void setWhileIndexing(std::function<void()> hook);

    EventList alarmList() const;
    std::unordered_map<std::string, std::shared_ptr<OAEvent>> eventsDict() const;
    std::vector<LookupGroup> eventsLookupTable() const;
    std::vector<LongEvent> longEvents() const;
    std::size_t eventCount() const;

private:
    void runRebuilds();
    EventList findInRange(const OATimeRange& range, bool copies) const;

    mutable std::recursive_mutex lock_;
    EventList alarmList_;
    std::unordered_map<std::string, std::shared_ptr<OAEvent>> eventsDict_;
    std::vector<LookupGroup> eventsLookupTable_;
    // Sorted by their first bucket.
    std::vector<LongEvent> longEvents_;
    // Counts the writes; the index remembers the count it was built at, so a
    // query of an unchanged store takes the events straight from it.
    std::uint64_t writes_ = 0;
    std::uint64_t indexedWrites_ = 0;

    std::function<void()> whileIndexing_;
    mutable std::mutex rebuildLock_;
    bool rebuildRunning_ = false;
    bool rebuildPending_ = false;
};
