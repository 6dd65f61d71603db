/*
 * Compares, unpacks and filters the data behind the workbench's cards without touching a view. The
 * functions are independent of each other and keep no state; unsuitable JSON gives false or an
 * empty list instead of an error.
 */
#include "workbench/WorkConsoleCardData.h"

#include <nlohmann/json.hpp>

#include "work/calendar/OAEvent.h"

namespace WorkConsoleCardData {

bool isDeepEqualDictionaryArray(const Json& one, const Json& another)
{
    if (!one.is_array() || !another.is_array() || one.size() != another.size())
        return false;
    for (std::size_t i = 0; i < one.size(); ++i) {
        // The object test comes first because equal values are not enough: [1] against [1] is
        // false.
        if (!one[i].is_object() || !another[i].is_object() || one[i] != another[i])
            return false;
    }
    return true;
}

std::vector<std::string> decodeRawDictionaries(const Json& dictionaries, const std::string& key)
{
    std::vector<std::string> texts;
    if (!dictionaries.is_array())
        return texts;
    for (const auto& entry : dictionaries) {
        if (!entry.is_object())
            continue;
        const auto found = entry.find(key);
        if (found == entry.end() || found->is_null())
            continue;
        // A string is taken without quotes, other values as their JSON text: 5 becomes "5".
        texts.push_back(found->is_string() ? found->get<std::string>() : found->dump());
    }
    return texts;
}

std::optional<unsigned> layoutActionForCounts(std::size_t oldCount, std::size_t newCount)
{
    if (oldCount == 0 && newCount > 0)
        return 0u;
    if (oldCount > 0 && newCount == 0)
        return 1u;
    // Going from 3 to 5, or staying at 0, asks for no action.
    return std::nullopt;
}

std::vector<std::shared_ptr<OAEvent>> todaysEvents(const std::vector<std::shared_ptr<OAEvent>>& eventsOfDay, double now)
{
    std::vector<std::shared_ptr<OAEvent>> pending;
    std::vector<std::shared_ptr<OAEvent>> accepted;
    for (const auto& event : eventsOfDay) {
        if (!event)
            continue;
        if (event->inviteStatus() == 0)
            pending.push_back(event);
        else if (event->inviteStatus() == 1)
            accepted.push_back(event);
    }
    std::vector<std::shared_ptr<OAEvent>> kept;
    // Sorting the two groups apart keeps a late pending event ahead of an early accepted one.
    for (auto* part : { &pending, &accepted }) {
        for (const auto& event : OAEvent::sortedEventsByDefault(*part)) {
            OATimeRange fromNow = event->timeRange();
            // Moving the start to now turns the validity check into a test of whether the event
            // has already ended.
            fromNow.setStartTime(now);
            if (fromNow.isValid())
                kept.push_back(event);
        }
    }
    return kept;
}

} // namespace WorkConsoleCardData
