// The calendar's synchronisation with the service: the operations of the
// event screen, the range, list and full fetches, the single fetch of a push,
// and the cached comments.
#include "work/calendar/OAEventManager.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <set>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "files/OAFileCenterFile.h"
#include "files/OAFileCenterRecord.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/JsonParse.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/QueryEncoding.h"
#include "store/LocalCache.h"
#include "work/calendar/OAEvent.h"
#include "work/calendar/OAEventInMemDB.h"

namespace {

constexpr const char* kFullFetchTimerKey = "OAEventManager.fullFetch";
constexpr const char* kCommentDetailType = "comment";

// A missing or empty message shows nothing, so callers can pass on whatever the reply carried
// without testing it first.
void showEventFailure(const std::optional<std::string>& message)
{
    if (message && !message->empty())
        AlertBox::showMessage(*message, OAEventManager::kMessageSeconds);
}

// This is the test of failure that the replies in the event operations go through: a non-empty
// message means the call failed. The status plays no part in it; getEventWithID reads the status
// as well, to tell an event that is gone from other failures.
bool eventCallFailed(const std::optional<std::string>& message) { return message && !message->empty(); }

// "schedule/<id>" and its kin: the id is one encoded path segment, so an id
// from a push or a reply can never reach another path.
std::string schedulePath(const std::string& eventId, const char* tail = "")
{
    return "schedule/" + platform::percentEncode(eventId) + tail;
}

// The calendar keeps time in seconds and the service takes whole milliseconds. The cast cuts off
// what is left below a millisecond, so 12.3456 becomes 12345.
std::int64_t eventMilliseconds(double seconds) { return static_cast<std::int64_t>(seconds * 1000); }

double syncNowSeconds() { return platform::RunLoop::main().now(); }

// Gives null for a reply that is not an object or is an empty one. Callers read null as "no event
// came back" and leave the rows and the store as they are, though the call itself may have
// succeeded.
std::shared_ptr<OAEvent> eventOfReply(const Json& data)
{
    if (!data.is_object() || data.empty())
        return nullptr;
    return OAEvent::eventWithDictionary(data);
}

// Cuts a picture's address down to the name the service knows it by. With "a/b/c.png?w=100" the
// query goes first, leaving "a/b/c.png", and the part after the last slash is "c.png".
std::string lastPathComponentOfPicture(const std::string& url)
{
    // The query and fragment have to go before the slash search, since either may hold slashes of
    // its own. Without them find_first_of gives npos and substr keeps the whole text.
    std::string path = url.substr(0, url.find_first_of("?#"));
    // A trailing slash would make the last component empty: "a/b/" is first cut to "a/b", which
    // then gives "b". A text of nothing but slashes ends up empty, and buildImageDict skips it.
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

// --- Request bodies -------------------------------------------------------

Json OAEventManager::eventDictToServer(const OAEvent& event)
{
    // The plain dictionary comes first because the three builders write over keys in it: files go
    // to "newAttachments", picture ids to "attachments", and the customer to "customerId" and
    // "associateCustomer".
    Json dict = OAEvent::dictionaryFromEvent(event);
    buildFileDict(dict, event);
    buildImageDict(dict, event);
    buildCustomerDict(dict, event);
    return dict;
}

// The body for the draft box. It differs from eventDictToServer in two ways: buildImageDict is not
// run, so "attachments" stays as dictionaryFromEvent left it, and "workType" tells the draft box
// what kind of object it is given.
Json OAEventManager::draftEventDictToServer(const OAEvent& event)
{
    Json dict = OAEvent::dictionaryFromEvent(event);
    buildFileDict(dict, event);
    buildCustomerDict(dict, event);
    dict["workType"] = kEventObjectType;
    return dict;
}

void OAEventManager::buildFileDict(Json& dict, const OAEvent& event)
{
    // The list is written even when it is empty, so an event whose files were all removed sends an
    // empty array rather than no key. Items that fileOfFileItem gives nothing for are left out.
    Json files = Json::array();
    for (const auto& item : event.files()) {
        if (const auto file = fileOfFileItem(item))
            files.push_back(file->dict());
    }
    dict["newAttachments"] = std::move(files);
}

// A picture reaches the event either as an address or as a dictionary, and the service is sent ids
// alone. For an address the id is its last path component, for a dictionary its "id"; a picture
// that yields neither is dropped from the list.
void OAEventManager::buildImageDict(Json& dict, const OAEvent& event)
{
    Json ids = Json::array();
    for (const auto& image : event.images()) {
        std::string id;
        if (image.is_string())
            id = lastPathComponentOfPicture(image.get<std::string>());
        else if (image.is_object())
            id = jsonStringAtPath(image, "id");
        if (!id.empty())
            ids.push_back(id);
    }
    dict["attachments"] = std::move(ids);
}

void OAEventManager::buildCustomerDict(Json& dict, const OAEvent& event)
{
    // An event without a customer id must not carry a stale one: "customerId" is erased and
    // "associateCustomer" becomes an empty object. With an id both keys are written from the same
    // customer, so they agree.
    const auto& customer = event.customer();
    const std::string id = customer.is_object() ? jsonStringAtPath(customer, "id") : std::string();
    if (id.empty()) {
        dict.erase("customerId");
        dict["associateCustomer"] = Json::object();
        return;
    }
    dict["customerId"] = id;
    dict["associateCustomer"] = { { "id", id }, { "name", jsonStringAtPath(customer, "name") } };
}

// --- Server operations ----------------------------------------------------

void OAEventManager::createEvent(const OAEvent& event, ApiCompletion completion)
{
    apiRequest("schedule", ApiRequestMethod::POST, eventDictToServer(event),
        [this, completion](const Json& data, const std::optional<std::string>& message,
            const std::optional<std::string>& status) {
            if (eventCallFailed(message)) {
                showEventFailure(message);
            } else if (auto created = eventOfReply(data)) {
                LocalCache::instance().insertEvent(*created);
                eventStore().saveEvent(created, 0);
                eventStore().rebuildCache();
            }
            if (completion)
                completion(data, message, status);
        });
}

void OAEventManager::updateEvent(const OAEvent& oldEvent, const OAEvent& newEvent, int span, ApiCompletion completion)
{
    // Without an id there is no path to send to. The call ends here with no request, and the
    // completion is not run.
    if (oldEvent.eventIdentifier().empty())
        return;
    // The id is copied because the reply arrives after this call has returned, when the caller's
    // event may no longer exist.
    const std::string oldId = oldEvent.eventIdentifier();
    apiRequest(schedulePath(oldId), ApiRequestMethod::PUT, eventDictToServer(newEvent),
        [this, oldId, span, completion](const Json& data, const std::optional<std::string>& message,
            const std::optional<std::string>& status) {
            if (eventCallFailed(message)) {
                showEventFailure(message);
            } else if (auto updated = eventOfReply(data)) {
                // The one who changed it takes part in it, whatever the reply
                // says of their answer.
                updated->setInviteStatus(1);
                // The old event goes out before the new one comes in. When the reply keeps the
                // same id, the reverse order would delete the event just inserted; when it brings
                // another id, the old one would otherwise stay beside it.
                LocalCache::instance().removeEventByID(oldId);
                eventStore().removeEventByID(oldId, span);
                LocalCache::instance().insertEvent(*updated);
                eventStore().saveEvent(updated, span);
                eventStore().rebuildCache();
            }
            if (completion)
                completion(data, message, status);
        });
}

// The event leaves the rows and the store once the service has confirmed, so a failed delete
// changes nothing locally. As with an update, an event without an id ends the call without running
// the completion.
void OAEventManager::deleteEvent(const OAEvent& event, int span, ApiCompletion completion)
{
    if (event.eventIdentifier().empty())
        return;
    const std::string id = event.eventIdentifier();
    apiRequest(schedulePath(id), ApiRequestMethod::DELETE, Json::object(),
        [this, id, span, completion](const Json& data, const std::optional<std::string>& message,
            const std::optional<std::string>& status) {
            if (eventCallFailed(message)) {
                showEventFailure(message);
            } else {
                // Noted before the records are removed, so a reply to getEventWithID handled from
                // here on finds the id in wasDeleted and does not put the event back.
                rememberDeleted(id);
                LocalCache::instance().removeEventByID(id);
                eventStore().removeEventByID(id, span);
                eventStore().rebuildCache();
            }
            if (completion)
                completion(data, message, status);
        });
}

namespace {

// Wraps a draft call's completion so that a failure is shown before the caller hears of it. It
// touches neither the local cache nor the event store: a draft call leaves the calendar's own
// events alone.
ApiCompletion eventDraftCompletion(ApiCompletion completion)
{
    return [completion](const Json& data, const std::optional<std::string>& message,
               const std::optional<std::string>& status) {
        if (eventCallFailed(message))
            showEventFailure(message);
        if (completion)
            completion(data, message, status);
    };
}

} // namespace

void OAEventManager::createEventDraft(const OAEvent& event, ApiCompletion completion)
{
    apiRequest("draftBox/create", ApiRequestMethod::POST, draftEventDictToServer(event),
        eventDraftCompletion(std::move(completion)));
}

void OAEventManager::updateEventDraft(const OAEvent& oldEvent, const OAEvent& newEvent, int /*span*/,
    ApiCompletion completion)
{
    Json body = draftEventDictToServer(newEvent);
    // The edited event supplies the content and the old one the identity, so the draft is updated
    // under the id it already has. Here the id travels in the body, not in the path.
    body["id"] = oldEvent.eventIdentifier();
    apiRequest("draftBox/update", ApiRequestMethod::PUT, body, eventDraftCompletion(std::move(completion)));
}

void OAEventManager::deleteDraftEvent(const OAEvent& event, int /*span*/, ApiCompletion completion)
{
    if (event.eventIdentifier().empty())
        return;
    apiRequest("draftBox/delete/" + platform::percentEncode(event.eventIdentifier()), ApiRequestMethod::DELETE,
        Json::object(), eventDraftCompletion(std::move(completion)));
}

// Answers an invitation. Accepting stores the event of the reply, refusing removes the event under
// the id that was asked about. The completion gets false for an empty id or a failed call and true
// otherwise, also when the reply held no event and nothing changed locally.
void OAEventManager::accept(bool accepting, const std::string& eventId, BoolCompletion completion)
{
    if (eventId.empty()) {
        if (completion)
            completion(false);
        return;
    }
    apiRequest(schedulePath(eventId, accepting ? "/invite/accept" : "/invite/refuse"), ApiRequestMethod::PUT,
        Json::object(),
        [this, accepting, eventId, completion](const Json& data, const std::optional<std::string>& message,
            const std::optional<std::string>&) {
            if (eventCallFailed(message)) {
                showEventFailure(message);
                if (completion)
                    completion(false);
                return;
            }
            if (auto answered = eventOfReply(data)) {
                if (accepting) {
                    LocalCache::instance().insertEvent(*answered);
                    eventStore().saveEvent(answered, 0);
                } else {
                    LocalCache::instance().removeEventByID(eventId);
                    eventStore().removeEventByID(eventId, 0);
                }
                eventStore().rebuildCache();
            }
            if (completion)
                completion(true);
        });
}

// Runs the completion twice for a usable id: at once with the cached event, which may be null, and
// again when the service has answered. The second argument tells the cached call (true) from the
// server's (false), and the third is true when the event is gone. An empty id gets one call with
// null.
void OAEventManager::getEventWithID(const std::string& eventId, EventCompletion completion)
{
    if (!completion)
        return;
    if (eventId.empty()) {
        completion(nullptr, true, false);
        return;
    }
    completion(LocalCache::instance().eventWithID(eventId), true, false);
    apiRequest(schedulePath(eventId), ApiRequestMethod::GET, Json::object(),
        [this, eventId, completion](const Json& data, const std::optional<std::string>& message,
            const std::optional<std::string>& status) {
            // Replies come over separate connections: this one may be handled
            // after the delete's success, and must not undo it.
            const bool gone = (status && *status == kObjectGoneStatus) || wasDeleted(eventId);
            // A reply saying that the event is gone may carry a message too. It is kept out of
            // this branch, so it removes the records below instead of showing an alert.
            if (eventCallFailed(message) && !gone) {
                showEventFailure(message);
                completion(nullptr, false, false);
                return;
            }
            if (gone) {
                // Remembering the id here gives a "gone" reply the same lasting effect as a
                // delete: a slower reply that still holds the event is turned away as well.
                rememberDeleted(eventId);
                removeAllRecordsOfEventWithID(eventId);
                eventStore().rebuildCache();
                completion(nullptr, false, true);
                return;
            }
            // A success without an event says nothing of the event: it stays.
            auto event = eventOfReply(data);
            // An event the user has no invitation status for and is not invited to is handed to
            // the caller but not stored, so opening it does not add it to the calendar.
            if (event && (event->inviteStatus() != 0 || event->isInvited())) {
                LocalCache::instance().insertEvent(*event);
                eventStore().saveEvent(event, 0);
            }
            eventStore().rebuildCache();
            completion(event, false, false);
        });
}

void OAEventManager::getRemoteEventsFrom(std::optional<double> start, std::optional<double> end,
    std::optional<double> updatedAt, ApiCompletion completion)
{
    // Bounds that are not given are left out of the query instead of being sent as zero. A start
    // of 1.5 seconds goes out as 1500.
    Json query = Json::object();
    if (start)
        query["startAt"] = eventMilliseconds(*start);
    if (end)
        query["endAt"] = eventMilliseconds(*end);
    if (updatedAt)
        query["updatedAt"] = eventMilliseconds(*updatedAt);
    // Notes which events the store holds in the asked range before the request leaves.
    // processRangeReply compares the reply with this list to find events the service no longer
    // returns. One open end is filled with the distant past or future; with neither end given the
    // list stays empty.
    std::vector<std::string> idsInRange;
    if (start || end) {
        const OATimeRange range(start.value_or(-OAEvent::kDistantFuture), end.value_or(OAEvent::kDistantFuture));
        for (const auto& event : eventStore().eventsInRange(range))
            idsInRange.push_back(event->eventIdentifier());
    }
    // Only an unbounded fetch that asks for no change since a moment is
    // answered with the whole set; an answer to "updatedAt" holds what
    // changed and is merged.
    const bool replaceAll = !start && !end && !updatedAt;
    // Taken when the request is made. If the session has changed by the time the reply is
    // processed, isCurrentSession turns this number down and the events are not stored; the
    // completion still runs.
    const auto generation = generation_.load();
    apiRequest("schedule", ApiRequestMethod::GET, query,
        [this, replaceAll, idsInRange, generation, completion](const Json& data,
            const std::optional<std::string>& message, const std::optional<std::string>& status) {
            // Moves the work to the sync queue, where replies and cache reloads take their turn.
            // The capture copies the reply, since the references are good for the length of this
            // callback and the block runs later.
            runOnSyncQueue([=, this] {
                if (!eventCallFailed(message))
                    processRangeReply(data, replaceAll, idsInRange, generation);
                if (completion)
                    completion(data, message, status);
            });
        });
}

// Takes in events that were fetched elsewhere. It works on the calling thread under the current
// session, and with no list of expected ids it never leads to a second request.
void OAEventManager::storeFetchedEvents(const Json& data, bool replaceAll)
{
    processRangeReply(data, replaceAll, {}, generation_.load());
}

void OAEventManager::processRangeReply(const Json& data, bool replaceAll,
    const std::vector<std::string>& idsInRange, std::uint64_t generation)
{
    if (!isCurrentSession(generation))
        return;
    const auto events = OAEvent::eventsFromArray(jsonArrayAtPath(data, "items"));
    std::set<std::string> replied;
    for (const auto& event : events)
        replied.insert(event->eventIdentifier());
    // Absence from a range reply is not yet proof of deletion, as the event may have moved out of
    // the range. If the store held A, B and C and the reply brings A, C and D, then B is missing
    // and is asked for by id; processListReply removes it if that reply lacks it too.
    std::vector<std::string> missing;
    for (const auto& id : idsInRange) {
        if (!replied.count(id))
            missing.push_back(id);
    }
    // The store first: its index rebuilds on its own thread while the rows
    // are written.
    eventStore().applyIf([&] { return isCurrentSession(generation); }, [&](OAEventInMemDB& store) {
        if (replaceAll)
            store.removeAllEvents();
        store.saveEvents(events);
    });
    eventStore().rebuildCache();
    if (replaceAll)
        LocalCache::instance().removeAllEvents();
    LocalCache::instance().insertEvents(events);
    // Comes last, after the reply's own events are stored. The list reply asks for nothing
    // further, so the chain ends after one more request.
    if (!missing.empty())
        getRemoteEventsWithEventIDs(missing, nullptr);
}

void OAEventManager::getRemoteEventsWithEventIDs(const std::vector<std::string>& eventIds, ApiCompletion completion)
{
    // There is nothing to ask for, so no request is made and the completion is not run.
    if (eventIds.empty())
        return;
    const auto generation = generation_.load();
    apiRequest("schedule/list", ApiRequestMethod::POST, { { "items", eventIds } },
        [this, eventIds, generation, completion](const Json& data, const std::optional<std::string>& message,
            const std::optional<std::string>& status) {
            runOnSyncQueue([=, this] {
                if (!eventCallFailed(message))
                    processListReply(data, eventIds, generation);
                if (completion)
                    completion(data, message, status);
            });
        });
}

void OAEventManager::processListReply(const Json& data, const std::vector<std::string>& asked, std::uint64_t generation)
{
    if (!isCurrentSession(generation))
        return;
    const auto events = OAEvent::eventsFromArray(jsonArrayAtPath(data, "items"));
    std::set<std::string> replied;
    for (const auto& event : events)
        replied.insert(event->eventIdentifier());
    // An id that was asked for by name and not answered counts as gone: its row, its comments and
    // its place in the store are removed. This is done only after a reply without a failure
    // message, so a lost connection does not empty the calendar.
    for (const auto& id : asked) {
        if (!replied.count(id))
            removeAllRecordsOfEventWithID(id);
    }
    LocalCache::instance().insertEvents(events);
    eventStore().applyIf([&] { return isCurrentSession(generation); },
        [&](OAEventInMemDB& store) { store.saveEvents(events); });
    eventStore().rebuildCache();
}

// --- Local reloads ----------------------------------------------------------

void OAEventManager::reloadEventsFromCache(bool fromCache)
{
    if (!fromCache) {
        platform::RunLoop::main().schedule(kFullFetchTimerKey, kFullFetchDelay,
            [this] { incrementalFetchAllEventsFromServer(); });
        return;
    }
    // Taken before the block is queued and tested inside it, so rows are not loaded into a session
    // that began while the block was waiting.
    const auto generation = generation_.load();
    // On the same queue as the server replies' processing, so a reload never
    // lands over events a reply brought after it started.
    runOnSyncQueue([this, generation] {
        if (!isCurrentSession(generation))
            return;
        const auto events = LocalCache::instance().queryAllEvents();
        eventStore().applyIf([&] { return isCurrentSession(generation); }, [&](OAEventInMemDB& store) {
            store.removeAllEvents();
            store.saveEvents(events);
        });
        eventStore().rebuildCache();
    });
}

void OAEventManager::incrementalFetchAllEventsFromServer()
{
    // The last sync time is stored as text in milliseconds: "1500000.000000" reads back as 1500
    // seconds. Text without a number, or one that is not finite, leaves this empty, and the fetch
    // then asks for the whole set.
    std::optional<double> lastFetch;
    const auto stored = LocalCache::instance().getValueForKey(kLastAllEventsSyncTimeTag);
    if (stored && !stored->empty()) {
        char* end = nullptr;
        const double ms = std::strtod(stored->c_str(), &end);
        if (end != stored->c_str() && std::isfinite(ms))
            lastFetch = ms / 1000;
    }
    const double startedAt = syncNowSeconds();
    // Holds back a fetch that follows the last one too closely. The distance counts in both
    // directions, so a stamp slightly ahead of the clock holds it back too, while one far ahead
    // does not block fetching.
    if (lastFetch && std::fabs(startedAt - *lastFetch) < kFullFetchGuardSeconds)
        return;
    const auto generation = generation_.load();
    getRemoteEventsFrom(std::nullopt, std::nullopt, lastFetch,
        [this, generation](const Json&, const std::optional<std::string>& message, const std::optional<std::string>&) {
            // Only a fetch that brought its answer counts: a failed one must
            // not hold the next back, nor let it ask for less.
            if (!eventCallFailed(message) && isCurrentSession(generation)) {
                char text[64];
                std::snprintf(text, sizeof text, "%f", syncNowSeconds() * 1000);
                LocalCache::instance().storeValueForKey(std::string(text), kLastAllEventsSyncTimeTag);
            }
            // Counts the fetches that have finished, failed ones included. A call stopped by the
            // guard above never gets here and is not counted.
            ++fullFetchesDone_;
        });
}

void OAEventManager::rememberDeleted(const std::string& eventId)
{
    // Completions on different threads may note and look up ids at the same moment, so deletedIds_
    // is touched under this lock here and in wasDeleted.
    std::lock_guard lock(deletedMutex_);
    deletedIds_.insert(eventId);
}

bool OAEventManager::wasDeleted(const std::string& eventId) const
{
    std::lock_guard lock(deletedMutex_);
    return deletedIds_.count(eventId) != 0;
}

// Drops the row, the cached comments and the store's event for one id. It does not rebuild the
// store's index: callers do that once afterwards, which spares a rebuild for every id when a list
// is cleared.
void OAEventManager::removeAllRecordsOfEventWithID(const std::string& eventId)
{
    if (eventId.empty())
        return;
    LocalCache::instance().removeEventByID(eventId);
    LocalCache::instance().removeActivityDetails(eventId, kCommentDetailType);
    eventStore().removeEventByID(eventId, 0);
}

// --- Comments ---------------------------------------------------------------

void OAEventManager::saveComments(const Json& comments, const std::string& eventId)
{
    if (eventId.empty())
        return;
    LocalCache::instance().insertActivityDetails(eventId, std::string(kCommentDetailType), comments.dump());
}

// Reads the first stored text and gives it back only if it is an array. An empty array is a known
// "no comments", while nullopt means that nothing usable is cached.
std::optional<Json> OAEventManager::getCommentsOfEventWithID(const std::string& eventId)
{
    if (eventId.empty())
        return std::nullopt;
    const auto texts = LocalCache::instance().queryActivityDetails(eventId, kCommentDetailType);
    if (texts.empty())
        return std::nullopt;
    auto parsed = platform::parseJson(texts.front());
    if (!parsed.is_array())
        return std::nullopt;
    return parsed;
}

// Like getEventWithID this answers twice: first from the cache with true, then from the service
// with false. An empty id gets the first answer alone.
void OAEventManager::getCommentsOfEvent(const std::string& eventId, CommentsCompletion completion)
{
    if (!completion)
        return;
    if (eventId.empty()) {
        completion(std::nullopt, true);
        return;
    }
    completion(getCommentsOfEventWithID(eventId), true);
    const std::string api = std::string("comments/list/withLog?objectType=") + kEventObjectType
        + "&objectId=" + platform::percentEncode(eventId);
    QZClient::instance().requestWithAPI(api, ApiRequestMethod::GET, Json::object(),
        [this, eventId, completion](const Json& data, const std::optional<std::string>& message,
            const std::optional<std::string>& status) {
            // Here the status decides, not the message. An array replaces the cached comments; a
            // success without an array means there are none, so the cached ones are removed.
            if (status && *status == "0") {
                if (data.is_array()) {
                    saveComments(data, eventId);
                    completion(data, false);
                } else {
                    LocalCache::instance().removeActivityDetails(eventId, kCommentDetailType);
                    completion(std::nullopt, false);
                }
                return;
            }
            // On failure the cached comments stay for the next visit. The caller hears of it
            // before the toast appears.
            completion(std::nullopt, false);
            if (message && !message->empty())
                showToast(*message);
        });
}
