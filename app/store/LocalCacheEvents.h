#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"

class OAEvent;
class OATimeRange;
class SqlDatabase;

// The calendar's copy of every event it received (table events of the Common
// database), one row per event id, so the calendar fills at once after a
// start and without network. Moments are kept as whole seconds; contacts,
// invitees, likes, attachments and pictures as JSON texts.
class LocalCacheEvents {
public:
    // Replaces the event's row (delete and insert commit together). An event
    // without id stores nothing. False when the row could not be written (the
    // old one is kept).
    bool insertEvent(const OAEvent& event);
    // Replaces each event's row in list order, in one transaction: of one id
    // twice, the later stays. Events without id are skipped. False when a row
    // could not be written: then nothing of the batch is, and the old rows
    // stay.
    bool insertEvents(const std::vector<std::shared_ptr<OAEvent>>& events);
    // An empty id removes nothing.
    void removeEventByID(const std::string& eventId);
    void removeAllEvents();

    // Every stored event, in the order the database gives them.
    std::vector<std::shared_ptr<OAEvent>> queryAllEvents();
    std::shared_ptr<OAEvent> eventWithID(const std::string& eventId);
    // The stored events whose range meets the given one; none when its start
    // is after its end.
    std::vector<std::shared_ptr<OAEvent>> eventsInRange(const OATimeRange& range);

    // Inside a turn of the Common database the caller already holds.
    static bool insertEvent(const OAEvent& event, SqlDatabase& db);
    static void removeEventByID(const std::string& eventId, SqlDatabase& db);
    static bool isEvent(const std::string& eventId, SqlDatabase& db);
    // The event of a row keyed by column names.
    static std::shared_ptr<OAEvent> toEvent(const Json& row);

protected:
    LocalCacheEvents() = default;
    ~LocalCacheEvents() = default;
};
