// Calendar events as the event sync and the event screens read them from the
// service, and written back.
#include "FuzzTarget.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "work/calendar/OAEvent.h"
#include "work/calendar/OAEventInvitees.h"
#include "work/calendar/OASuggestedTime.h"

namespace {

// Reads one value three ways, as events, as an invite reply and as suggested times, so each reader
// also meets input shaped for the others.
void fuzzEvents(std::string_view data)
{
    const Json value = dictionaryWithJsonString(data);
    std::vector<std::shared_ptr<OAEvent>> events = OAEvent::eventsFromArray(value);
    if (auto event = OAEvent::eventWithDictionary(value))
        events.push_back(event);

    for (const auto& event : events) {
        event->description();
        event->abusoluteAlarmDate();
        event->validInDate(event->timeRange().startTime());
        event->timeRange().hash();
        OATimeRange::daysInRange(event->timeRange());
        const auto copy = event->copy();
        fuzzCheck(copy->isEqualToContentOfEvent(*event), "a copied event has the same content");

        const Json written = OAEvent::dictionaryFromEvent(*event);
        const auto reread = OAEvent::eventWithDictionary(written);
        // With an empty id the written dictionary must not read back as an event. With an id, a
        // failed reading is tolerated, and the id is compared only when there is an event.
        fuzzCheck(!event->eventIdentifier().empty() || !reread, "an event without id is written without one");
        if (reread)
            fuzzCheck(reread->eventIdentifier() == event->eventIdentifier(), "a written event reads back its id");
    }
    OAEvent::sortedEventsByDefault(events);

    // The invitees by answer of "schedule/<id>/invite".
    const auto invitees = OAEventInvitees::fromReply(value, "1001");
    // Counts over the sections to compare with the three answer groups: 3 accepted, 1 refused and
    // 2 unknown must list 6, so an invitee dropped from the sections or listed twice shows.
    std::size_t listed = 0;
    for (const auto& section : invitees.sections()) {
        listed += section.userIds.size();
        for (const auto& id : section.userIds)
            fuzzCheck(!id.empty() && id != "1001", "no empty id and never the creator");
    }
    fuzzCheck(listed == invitees.accepted.size() + invitees.refused.size() + invitees.unknownStatus.size(),
        "every grouped invitee is in one section");

    // The invitees' busy quarters of "schedule/sug".
    for (const auto& day : OASuggestedTime::instancesFromDictionary(value)) {
        // Runs one step past both ends of the day: -1 and kQuartersPerDay itself must give an
        // empty list, while a quarter inside the day may be busy or free.
        for (long long q = -1; q <= OASuggestedTime::kQuartersPerDay; ++q) {
            const auto busy = day->busyListInQuarter(q);
            fuzzCheck(busy.empty() || (q >= 0 && q < OASuggestedTime::kQuartersPerDay), "only quarters of the day are busy");
        }
    }
}

[[maybe_unused]] const bool registeredEvents = registerFuzzTarget("events", fuzzEvents);

} // namespace
