/*
 * Stores calendar events as rows of the events table in the Common database and rebuilds OAEvent
 * objects from them. Dates become whole seconds, while contacts, invitees, likes, files and images
 * become JSON text. The public writes open a block or transaction on the store's queue and call
 * the overloads that take a SqlDatabase, which run on that connection. The private insertEvent and
 * toEvent mirror each other: a column added or changed in one needs the same change in the other.
 */
#include "store/LocalCache.h"

#include "SDK/categories/StringToNumber.h"

#include "SDK/NetClient/JsonAccess.h"
#include "contacts/Contact.h"
#include "store/SqlDatabase.h"
#include "store/SqlDatabaseQueue.h"
#include "work/calendar/OAContact.h"
#include "work/calendar/OAEvent.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace {

// The cast is valid only because the object is the LocalCacheEvents part of a LocalCache; on a
// standalone object it would be undefined behaviour.
LocalCache& store(LocalCacheEvents& self)
{
    return static_cast<LocalCache&>(self);
}

// Whole seconds, the fraction dropped; NULL for no date, and for a moment no
// integer holds (the server's garbage).
SqlValue secondsValue(const std::optional<double>& date)
{
    // Both cases end as an empty optional: no date at all, and a value such as 1e300 that does not
    // fit 64 bits. 1700000000.9 is stored as 1700000000.
    const auto seconds = date ? int64IfRepresentable(*date) : std::nullopt;
    return seconds ? SqlValue(*seconds) : SqlValue();
}

// Reads back what secondsValue wrote. A NULL or non-numeric column gives no date rather than 0, so
// a missing date is not mistaken for 1970.
std::optional<double> dateOf(const Json& row, const char* column)
{
    auto value = jsonObjectAtPath(row, column);
    if (!value.is_number())
        return std::nullopt;
    return static_cast<double>(jsonNumberAsInt64(value));
}

// A missing contact is stored as NULL, a present one as the JSON text of its dictionary, which
// contactOf parses again.
SqlValue contactValue(const std::shared_ptr<Contact>& contact)
{
    return contact ? SqlValue(jsonStringFromObject(contact->toDict())) : SqlValue();
}

std::shared_ptr<Contact> contactOf(const Json& row, const char* column)
{
    return Contact::fromDict(dictionaryWithJsonString(jsonStringAtPath(row, column)));
}

std::string inviteesText(const std::vector<std::shared_ptr<OAContact>>& invitees)
{
    return jsonStringFromObject(OAContact::dictionarysWithArray(invitees));
}

// The creator's id is handed to OAContact along with the parsed list, so the caller must have read
// the row's creator beforehand.
std::vector<std::shared_ptr<OAContact>> inviteesOf(const Json& row, const char* column, const std::string& creatorId)
{
    return OAContact::instancesFromArray(dictionaryWithJsonString(jsonStringAtPath(row, column)), creatorId);
}

std::vector<std::shared_ptr<OAEvent>> eventsOf(const std::vector<Json>& rows)
{
    std::vector<std::shared_ptr<OAEvent>> events;
    events.reserve(rows.size());
    for (const auto& row : rows)
        events.push_back(LocalCacheEvents::toEvent(row));
    return events;
}

} // namespace

bool LocalCacheEvents::insertEvent(const OAEvent& event)
{
    // Nothing to store counts as success, so false is left for a store without a queue or a write
    // that failed.
    if (event.eventIdentifier().empty())
        return true;
    // One transaction: a reader never finds the event missing, and a failed
    // insert keeps the old row.
    auto queue = store(*this).queueOf(LocalCache::Database::Common);
    return queue && queue->inTransaction([&](SqlDatabase& db) {
        // For a new event this matches no row, and the insert simply adds one.
        removeEventByID(event.eventIdentifier(), db);
        return insertEvent(event, db);
    });
}

// True means that every event with an id was written; an empty list also gives true if the
// database has a queue.
bool LocalCacheEvents::insertEvents(const std::vector<std::shared_ptr<OAEvent>>& events)
{
    auto queue = store(*this).queueOf(LocalCache::Database::Common);
    if (!queue)
        return false;
    // Each old row goes only with its replacement: one insert that fails
    // undoes the whole batch rather than lose the event it replaced.
    return queue->inTransaction([&](SqlDatabase& db) {
        for (const auto& event : events) {
            // Null entries and events without an id are passed over without failing the batch.
            if (!event || event->eventIdentifier().empty())
                continue;
            // The check runs on the transaction's own connection and sees rows inserted earlier in
            // this loop. An id that occurs twice in the list therefore ends as one row, holding
            // the later event.
            if (isEvent(event->eventIdentifier(), db))
                removeEventByID(event->eventIdentifier(), db);
            if (!insertEvent(*event, db))
                return false;
        }
        return true;
    });
}

void LocalCacheEvents::removeEventByID(const std::string& eventId)
{
    if (eventId.empty())
        return;
    store(*this).inDatabase(LocalCache::Database::Common, [&](SqlDatabase& db) { removeEventByID(eventId, db); });
}

void LocalCacheEvents::removeAllEvents()
{
    store(*this).inDatabase(LocalCache::Database::Common, [](SqlDatabase& db) { db.execute("delete from events"); });
}

// The statement has no order, so callers that need one must sort the result.
std::vector<std::shared_ptr<OAEvent>> LocalCacheEvents::queryAllEvents()
{
    std::vector<Json> rows;
    store(*this).inDatabase(LocalCache::Database::Common,
        [&](SqlDatabase& db) { rows = db.queryRows("select * from events"); });
    return eventsOf(rows);
}

std::shared_ptr<OAEvent> LocalCacheEvents::eventWithID(const std::string& eventId)
{
    std::vector<Json> rows;
    store(*this).inDatabase(LocalCache::Database::Common,
        [&](SqlDatabase& db) { rows = db.queryRows("select * from events where id=? limit 1", { eventId }); });
    return rows.empty() ? nullptr : toEvent(rows.front());
}

// Loads every cached event and lets OAEvent::validInTime choose in memory, so the cost grows with
// the table and not with the width of the range.
std::vector<std::shared_ptr<OAEvent>> LocalCacheEvents::eventsInRange(const OATimeRange& range)
{
    std::vector<std::shared_ptr<OAEvent>> events;
    // A missing end of the range counts as 0 here. A range from 200 to 100 is empty, and so is one
    // that starts at 200 and has no end; neither reads the database.
    if (range.startTime().value_or(0) > range.endTime().value_or(0))
        return events;
    for (auto& event : queryAllEvents())
        if (event->validInTime(range))
            events.push_back(std::move(event));
    return events;
}

// Adds the row without looking for an old one, so callers remove that first within the same
// transaction. The 24 columns, placeholders and values match by position only: a new column must
// go in at the same place in all three. An alarm offset that does not fit 64 bits is stored as 0.
bool LocalCacheEvents::insertEvent(const OAEvent& event, SqlDatabase& db)
{
    Json likes = Json::array();
    for (const auto& id : event.likeIDList())
        likes.push_back(id);
    return db.execute(
        "INSERT INTO events (id,title,createdAt,updatedAt,startAt,endAt,createdByIdInfo,updatedByIdInfo,note,location,"
        "remindOffset,remind,commentCount, likeList, rejectedCount, acceptedCount, personCount, inviteStatus, "
        "isInvited, userInvitees, groupInvitees, departmentInvitees, files, images) VALUES "
        "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        { event.eventIdentifier(), event.title(), secondsValue(event.creationDate()),
            secondsValue(event.lastModifiedDate()), secondsValue(event.timeRange().startTime()),
            secondsValue(event.timeRange().endTime()), contactValue(event.creatorIdInfo()),
            contactValue(event.lastUpdaterIdInfo()), event.note(), event.location(),
            int64IfRepresentable(event.relativeAlarmOffset()).value_or(0),
            event.enableAlarm(), event.commentCount(), jsonStringFromObject(likes), event.rejectedCount(),
            event.acceptedCount(), event.personCount(), event.inviteStatus(), event.isInvited(),
            inviteesText(event.userInviteesInfo()), inviteesText(event.groupInviteesInfo()),
            inviteesText(event.departmentInviteesInfo()), jsonStringFromObject(OAEvent::attachmentsToArray(event.files())),
            jsonStringFromObject(event.images()) });
}

// Gives no result, and an empty id does nothing. It uses the caller's connection, so inside a
// transaction the removal is undone if a later insert fails.
void LocalCacheEvents::removeEventByID(const std::string& eventId, SqlDatabase& db)
{
    if (!eventId.empty())
        db.execute("delete from events where id=?", { eventId });
}

// Looks up the id on the given connection, so rows written but not yet committed there are found
// too.
bool LocalCacheEvents::isEvent(const std::string& eventId, SqlDatabase& db)
{
    return db.queryText("select id from events where id=? limit 1", { eventId }).has_value();
}

// Rebuilds an event from a row of "select *". Title, note and location are set only when the
// column holds text, so a NULL leaves the new event's own default; counts and flags fall back to 0
// and false.
std::shared_ptr<OAEvent> LocalCacheEvents::toEvent(const Json& row)
{
    auto event = std::make_shared<OAEvent>();
    event->setEventIdentifier(jsonStringAtPath(row, "id"));
    if (auto title = jsonObjectAtPath(row, "title"); title.is_string())
        event->setTitle(title.get<std::string>());
    event->setCreationDate(dateOf(row, "createdAt"));
    event->setLastModifiedDate(dateOf(row, "updatedAt"));
    event->timeRange().setStartTime(dateOf(row, "startAt"));
    event->timeRange().setEndTime(dateOf(row, "endAt"));
    event->setCreatorIdInfo(contactOf(row, "createdByIdInfo"));
    event->setLastUpdaterIdInfo(contactOf(row, "updatedByIdInfo"));
    if (auto note = jsonObjectAtPath(row, "note"); note.is_string())
        event->setNote(note.get<std::string>());
    if (auto location = jsonObjectAtPath(row, "location"); location.is_string())
        event->setLocation(location.get<std::string>());
    event->setRelativeAlarmOffset(jsonDoubleAtPath(row, "remindOffset", 0));
    event->setEnableAlarm(jsonIntegerAtPath(row, "remind", 0) != 0);
    event->setCommentCount(jsonIntegerAtPath(row, "commentCount", 0));
    // Stored as a JSON array and collected into a set, so repeated ids merge. Ids that are not
    // strings are turned into text, and anything but an array gives no likes.
    std::set<std::string> likes;
    if (auto stored = dictionaryWithJsonString(jsonStringAtPath(row, "likeList")); stored.is_array())
        for (const auto& id : stored)
            likes.insert(jsonDescription(id));
    event->setLikeIDList(std::move(likes));
    event->setRejectedCount(jsonIntegerAtPath(row, "rejectedCount", 0));
    event->setAcceptedCount(jsonIntegerAtPath(row, "acceptedCount", 0));
    event->setPersonCount(jsonIntegerAtPath(row, "personCount", 0));
    event->setInviteStatus(static_cast<std::int32_t>(jsonIntegerAtPath(row, "inviteStatus", 0)));
    event->setIsInvited(jsonIntegerAtPath(row, "isInvited", 0) != 0);
    // Must come after setCreatorIdInfo above, since the three invitee lists are built with this
    // id. Without a creator it is empty.
    const auto creatorId = event->creatorIdInfo() ? event->creatorIdInfo()->cid() : std::string();
    event->setUserInviteesInfo(inviteesOf(row, "userInvitees", creatorId));
    event->setGroupInviteesInfo(inviteesOf(row, "groupInvitees", creatorId));
    event->setDepartmentInviteesInfo(inviteesOf(row, "departmentInvitees", creatorId));
    event->setFiles(OAEvent::attachmentsFromArray(dictionaryWithJsonString(jsonStringAtPath(row, "files"))));
    event->setImages(dictionaryWithJsonString(jsonStringAtPath(row, "images")));
    return event;
}
