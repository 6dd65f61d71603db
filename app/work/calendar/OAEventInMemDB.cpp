#include "work/calendar/OAEventInMemDB.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "SDK/NetClient/QZUser.h"
#include "SDK/categories/CalendarAdditions.h"
#include "contacts/Contact.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "work/calendar/OAEvent.h"
#include "work/calendar/OATimeRange.h"

namespace {

constexpr const char* kLookupNotificationTimerKey = "OAEventInMemDB.lookupCacheDidSetup";

bool isRefusedByAnother(const OAEvent& event)
{
    if (event.inviteStatus() != 2)
        return false;
    const auto& creator = event.creatorIdInfo();
    return !creator || creator->cid() != QZUser::currentUser().userId();
}

} // namespace

OAEventInMemDB& OAEventInMemDB::sharedInstance()
{
    static OAEventInMemDB store;
    return store;
}

bool OAEventInMemDB::saveEvents(const EventList& events)
{
    std::lock_guard guard(lock_);
    for (const auto& event : events)
        saveEvent(event, 0);
    return true;
}

bool OAEventInMemDB::saveEvent(const std::shared_ptr<OAEvent>& event, int /*span*/)
{
    if (!event || event->eventIdentifier().empty() || isRefusedByAnother(*event))
        return true;
    std::lock_guard guard(lock_);
    eventsDict_[event->eventIdentifier()] = event;
    ++writes_;
    return true;
}

bool OAEventInMemDB::removeEvent(const std::shared_ptr<OAEvent>& event, int span)
{
    return event ? removeEventByID(event->eventIdentifier(), span) : true;
}

bool OAEventInMemDB::removeEventByID(const std::string& eventId, int /*span*/)
{
    if (eventId.empty())
        return true;
    std::lock_guard guard(lock_);
    eventsDict_.erase(eventId);
    ++writes_;
    return true;
}

bool OAEventInMemDB::removeAllEvents()
{
    std::lock_guard guard(lock_);
    eventsDict_.clear();
    ++writes_;
    return true;
}

bool OAEventInMemDB::applyIf(const std::function<bool()>& stillCurrent,
    const std::function<void(OAEventInMemDB&)>& change)
{
    std::lock_guard guard(lock_);
    if (!stillCurrent())
        return false;
    change(*this);
    return true;
}

std::shared_ptr<OAEvent> OAEventInMemDB::eventWithIdentifier(const std::string& eventId) const
{
    if (eventId.empty())
        return nullptr;
    std::lock_guard guard(lock_);
    const auto it = eventsDict_.find(eventId);
    return it == eventsDict_.end() ? nullptr : it->second;
}

std::int64_t OAEventInMemDB::groupIndexOf(std::optional<double> date)
{
    const double t = date.value_or(0);
    if (t < 0)
        return kBeforeEpochBucket;
    if (t > kLastBucketMoment)
        return kBeyondBucket;
    return static_cast<std::int64_t>(std::floor(t / kBucketSeconds));
}

OAEventInMemDB::EventList OAEventInMemDB::eventsInRange(const OATimeRange& range) const
{
    return findInRange(range, true);
}

OAEventInMemDB::EventList OAEventInMemDB::findInRange(const OATimeRange& range, bool copies) const
{
    EventList found;
    if (!range.startTime() || !range.endTime() || *range.startTime() > *range.endTime())
        return found;
    const auto first = groupIndexOf(range.startTime());
    const auto last = groupIndexOf(range.endTime());
    std::lock_guard guard(lock_);
    auto group = std::lower_bound(eventsLookupTable_.begin(), eventsLookupTable_.end(), first,
        [](const LookupGroup& g, std::int64_t index) { return g.index < index; });
    const bool oneBucket = first == last;
    if (writes_ == indexedWrites_) {
        // Nothing written since the rebuild: the index holds the stored events
        // themselves, each in every bucket from its start's to its end's. In
        // a later bucket of the range, an event that began in an earlier
        // bucket was met there already.
        for (; group != eventsLookupTable_.end() && group->index <= last; ++group) {
            const bool laterBucket = !oneBucket && group->index > first;
            for (const auto& event : group->events) {
                if (laterBucket && groupIndexOf(event->timeRange().startTime()) < group->index)
                    continue;
                if (!event->validInTime(range))
                    continue;
                found.push_back(copies ? event->copy() : event);
            }
        }
        for (const auto& long_ : longEvents_) {
            if (long_.first > last)
                break;
            if (long_.last >= first && long_.event->validInTime(range))
                found.push_back(copies ? long_.event->copy() : long_.event);
        }
        return found;
    }
    std::unordered_set<std::string> seen;
    auto take = [&](const std::string& id) {
        if (!seen.insert(id).second)
            return;
        const auto it = eventsDict_.find(id);
        if (it != eventsDict_.end() && it->second->validInTime(range))
            found.push_back(copies ? it->second->copy() : it->second);
    };
    for (; group != eventsLookupTable_.end() && group->index <= last; ++group)
        for (const auto& id : group->IDs)
            take(id);
    for (const auto& long_ : longEvents_) {
        if (long_.first > last)
            break;
        if (long_.last >= first)
            take(long_.ID);
    }
    return found;
}

OAEventInMemDB::EventList OAEventInMemDB::eventsInDay(std::optional<double> date) const
{
    if (!date)
        return {};
    // A day is not always 86,400 s: the next midnight is reckoned in the
    // calendar, so the day of a daylight-saving switch keeps its last hour.
    const auto& calendar = Calendar::defaultCalendar();
    const auto day = calendar.components(*date);
    const double midnight = calendar.dateFromComponents(day.year, day.month, day.day);
    const double nextMidnight = calendar.dateFromComponents(day.year, day.month, day.day + 1);
    // A day of 200 events is listed at every day tapped: copying each one
    // would cost more than the list itself.
    return findInRange(OATimeRange(midnight, nextMidnight), false);
}

OAEventInMemDB::EventList OAEventInMemDB::sortEventsInRangeByAlarmDate(const OATimeRange& range) const
{
    EventList found;
    if (!range.startTime() || !range.endTime())
        return found;
    {
        std::lock_guard guard(lock_);
        for (const auto& [id, event] : eventsDict_) {
            const double alarm = event->abusoluteAlarmDate();
            if (alarm > *range.startTime() && alarm < *range.endTime())
                found.push_back(event);
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a->abusoluteAlarmDate() < b->abusoluteAlarmDate();
    });
    return found;
}

void OAEventInMemDB::setupLookupTable()
{
    // The events as they are now, taken under the lock; the index is built
    // from them with the lock let go, so that the day lists go on answering
    // from the index before while a large store is indexed.
    std::vector<std::pair<std::string, std::shared_ptr<OAEvent>>> stored;
    std::uint64_t writes = 0;
    std::function<void()> hook;
    {
        std::lock_guard guard(lock_);
        stored.reserve(eventsDict_.size());
        for (const auto& [id, event] : eventsDict_)
            stored.emplace_back(id, event);
        writes = writes_;
        hook = whileIndexing_;
    }
    if (hook)
        hook();
    std::vector<std::pair<std::int64_t, std::size_t>> elements;
    elements.reserve(stored.size());
    std::vector<LongEvent> longEvents;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const auto& range = stored[i].second->timeRange();
        const auto first = groupIndexOf(range.startTime());
        const auto last = groupIndexOf(range.endTime());
        if (last - first > kLongEventBuckets) {
            longEvents.push_back(LongEvent { first, last, stored[i].first, stored[i].second });
            continue;
        }
        for (auto index = first; index <= last; ++index)
            elements.emplace_back(index, i);
    }
    std::stable_sort(elements.begin(), elements.end(),
        [](const auto& a, const auto& b) { return a.first < b.first; });
    std::stable_sort(longEvents.begin(), longEvents.end(),
        [](const LongEvent& a, const LongEvent& b) { return a.first < b.first; });
    std::vector<LookupGroup> table;
    for (const auto& [index, at] : elements) {
        if (table.empty() || table.back().index != index)
            table.push_back(LookupGroup { index, {}, {} });
        table.back().IDs.push_back(stored[at].first);
        table.back().events.push_back(stored[at].second);
    }
    std::lock_guard guard(lock_);
    eventsLookupTable_.swap(table);
    longEvents_.swap(longEvents);
    // Writes made while the index was built are not in it: queries then
    // read the stored events through the ids, as after any write.
    indexedWrites_ = writes;
}

void OAEventInMemDB::recalulateAlarmList()
{
    {
        std::lock_guard guard(lock_);
        const double now = platform::RunLoop::main().now();
        alarmList_ = sortEventsInRangeByAlarmDate(OATimeRange(now, OAEvent::kDistantFuture));
    }
    // Posted with the lock let go: an observer that waits for a thread which
    // needs the store would otherwise hold every reader up.
    platform::NotificationCenter::defaultCenter().post(kEventStoreDidChangeAlarmListNotification);
}

void OAEventInMemDB::rebuildCache()
{
    {
        std::lock_guard guard(rebuildLock_);
        if (rebuildRunning_) {
            rebuildPending_ = true;
            return;
        }
        rebuildRunning_ = true;
    }
    platform::startBackgroundThread([this] { runRebuilds(); });
}

void OAEventInMemDB::runRebuilds()
{
    for (;;) {
        setupLookupTable();
        recalulateAlarmList();
        std::lock_guard guard(rebuildLock_);
        if (!rebuildPending_)
            break;
        rebuildPending_ = false;
    }
    // The timer is armed on the main thread, and only then is the rebuild
    // over for those who wait on it: a burst of rebuilds ends in one notice.
    platform::RunLoop::main().post([this] {
        platform::RunLoop::main().schedule(kLookupNotificationTimerKey, kLookupNotificationDelay, [] {
            platform::NotificationCenter::defaultCenter().post(kEventStoreLookupCacheDidSetupNotification);
        });
        std::lock_guard guard(rebuildLock_);
        if (rebuildPending_) {
            rebuildPending_ = false;
            platform::startBackgroundThread([this] { runRebuilds(); });
        } else {
            rebuildRunning_ = false;
        }
    });
}

void OAEventInMemDB::setWhileIndexing(std::function<void()> hook)
{
    std::lock_guard guard(lock_);
    whileIndexing_ = std::move(hook);
}

bool OAEventInMemDB::isRebuilding() const
{
    std::lock_guard guard(rebuildLock_);
    return rebuildRunning_;
}

OAEventInMemDB::EventList OAEventInMemDB::alarmList() const
{
    std::lock_guard guard(lock_);
    return alarmList_;
}

std::unordered_map<std::string, std::shared_ptr<OAEvent>> OAEventInMemDB::eventsDict() const
{
    std::lock_guard guard(lock_);
    return eventsDict_;
}

std::vector<OAEventInMemDB::LookupGroup> OAEventInMemDB::eventsLookupTable() const
{
    std::lock_guard guard(lock_);
    return eventsLookupTable_;
}

std::vector<OAEventInMemDB::LongEvent> OAEventInMemDB::longEvents() const
{
    std::lock_guard guard(lock_);
    return longEvents_;
}

std::size_t OAEventInMemDB::eventCount() const
{
    std::lock_guard guard(lock_);
    return eventsDict_.size();
}
