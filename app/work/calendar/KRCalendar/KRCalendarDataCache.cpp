/*
 * Remembers for each day whether it has events and whether some of them are unanswered. The first
 * question of either kind about a day fetches its events once and stores both answers, so the
 * other question needs no second fetch. With the cache setting off, each question goes to the data
 * source and nothing is stored. Stored answers stay until reloadData, which must therefore follow
 * a change of events.
 */
#include "work/calendar/KRCalendar/KRCalendarDataCache.h"

#include "work/calendar/KRCalendar/KRCalendar.h"
#include "work/calendar/KRCalendar/KRCalendarDataSource.h"
#include "work/calendar/KRCalendar/KRDateFormatter.h"
#include "work/calendar/OAEvent.h"

KRCalendarDataCache::KRCalendarDataCache()
    : getUnprocessedEvents([](const std::vector<std::shared_ptr<OAEvent>>& events) {
        // Null entries are skipped, so they do not count as unanswered.
        std::vector<std::shared_ptr<OAEvent>> unanswered;
        for (const auto& event : events) {
            if (event && event->inviteStatus() == 0)
                unanswered.push_back(event);
        }
        return unanswered;
    })
    , dateFormatter_(std::make_unique<KRDateFormatter>())
{
    dateFormatter_->setDateFormat("yyyy-MM-dd");
}

KRCalendarDataCache::~KRCalendarDataCache() = default;

void KRCalendarDataCache::reloadData()
{
    events_.clear();
    unprocessedEvents_.clear();
}

std::string KRCalendarDataCache::keyOfDate(double date) const
{
    auto owner = calendarManager.lock();
    const std::string zone = owner ? owner->calendarAppearance().calendar().timeZoneId() : std::string();
    if (!zone.empty())
        dateFormatter_->setTimeZone(zone);
    // The zone must be set before formatting, as it decides which day the moment falls on. Without
    // an owner the formatter keeps its last zone and the key begins with a space.
    return zone + " " + dateFormatter_->stringFromDate(date);
}

bool KRCalendarDataCache::haveEvent(std::optional<double> date)
{
    auto owner = calendarManager.lock();
    auto source = owner ? owner->dataSource() : nullptr;
    // This false is not stored, so a source set later is still asked about the day.
    if (!source || !date)
        return false;
    if (!owner->calendarAppearance().useCacheSystem)
        return !source->calendarEvents(*owner, *date).empty();
    const auto key = keyOfDate(*date);
    // Tests for the key and not its value: a stored false is an answer too, and days without
    // events would otherwise be fetched again each time.
    if (!events_.count(key))
        calcDataInDate(*date, key);
    return events_[key];
}

bool KRCalendarDataCache::haveUnProcessedEvent(std::optional<double> date)
{
    auto owner = calendarManager.lock();
    auto source = owner ? owner->dataSource() : nullptr;
    if (!source || !date)
        return false;
    if (!owner->calendarAppearance().useCacheSystem)
        return !getUnprocessedEvents(source->calendarEvents(*owner, *date)).empty();
    const auto key = keyOfDate(*date);
    if (!unprocessedEvents_.count(key))
        calcDataInDate(*date, key);
    return unprocessedEvents_[key];
}

void KRCalendarDataCache::calcDataInDate(double date, const std::string& key)
{
    auto owner = calendarManager.lock();
    auto source = owner ? owner->dataSource() : nullptr;
    if (!source)
        return;
    const auto events = source->calendarEvents(*owner, date);
    // The filter runs only when a day is fetched, so replacing it does not alter marks already
    // stored.
    unprocessedEvents_[key] = !getUnprocessedEvents(events).empty();
    events_[key] = !events.empty();
}
