#pragma once
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class KRCalendar;
class KRDateFormatter;
class OAEvent;

// Whether a day has events (and unanswered ones), asked of the data source
// once per day between reloads. A day's key names the zone with the date,
// so marks made before the device changed zone are not taken for the days
// of the new one. Main thread.
class KRCalendarDataCache {
public:
    using EventFilter = std::function<std::vector<std::shared_ptr<OAEvent>>(const std::vector<std::shared_ptr<OAEvent>>&)>;

    KRCalendarDataCache();
    ~KRCalendarDataCache();
    KRCalendarDataCache(const KRCalendarDataCache&) = delete;
    KRCalendarDataCache& operator=(const KRCalendarDataCache&) = delete;

    void reloadData();
    bool haveEvent(std::optional<double> date);
    bool haveUnProcessedEvent(std::optional<double> date);
    void calcDataInDate(double date, const std::string& key);
    std::string keyOfDate(double date) const;

    std::weak_ptr<KRCalendar> calendarManager;
    // By default the events not yet answered (inviteStatus 0).
    EventFilter getUnprocessedEvents;

private:
    std::unordered_map<std::string, bool> events_;
    std::unordered_map<std::string, bool> unprocessedEvents_;
    std::unique_ptr<KRDateFormatter> dateFormatter_;
};
