/*
 * Holds a demo calendar in memory and serves it to the "schedule" routes. The seed reader builds
 * the calendar, links it to customers and puts it in the world's state; a route then fetches it,
 * calls one method and turns the Answer into a reply, where status "0" means success. The methods
 * called by the routes take lock_ themselves, while helpers such as placeForUser, readBody,
 * eventJson and nextChange rely on their caller holding it. Changes stamp an event with a rising
 * time, which lets a client ask for what changed since its last fetch.
 */
#include "DemoCalendar.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "DemoCrmCustomers.h"
#include "DemoRoutes.h"
#include "DemoWorldState.h"

namespace {

constexpr std::int64_t kCalendarMinuteMs = 60 * 1000;
constexpr const char* kCalendarGoneStatus = "40012";

// The app shows every time in Beijing time (UTC+8, no daylight saving),
// whatever the machine's zone: the world's hours are Beijing hours.
constexpr std::int64_t kCalendarWorldOffsetS = 8 * 3600;

// The Beijing time of a day so many days from the moment, at an hour (which
// may carry minutes as a fraction).
std::int64_t calendarLocalMomentMs(std::int64_t fromMs, int daysFromNow, double hour)
{
    // Eight hours are added first, so gmtime_r's UTC fields read as Beijing's clock whatever the
    // machine's zone. 20:00 UTC on 1 March becomes 04:00 on 2 March, and "today" is then the 2nd.
    const std::time_t from = static_cast<std::time_t>(fromMs / 1000 + kCalendarWorldOffsetS);
    std::tm day {};
    gmtime_r(&from, &day);
    // May run past the month's end or below 1; timegm carries it over, so 34 March becomes 3
    // April.
    day.tm_mday += daysFromNow;
    day.tm_hour = static_cast<int>(std::floor(hour));
    // 9.5 gives 9:30. Rounding is needed because 9.1 leaves slightly less than 6 minutes in
    // floating point, which cutting off would turn into 5.
    day.tm_min = static_cast<int>(std::lround((hour - std::floor(hour)) * 60));
    day.tm_sec = 0;
    // timegm read Beijing's clock as if it were UTC, so the eight hours come off again.
    return (static_cast<std::int64_t>(timegm(&day)) - kCalendarWorldOffsetS) * 1000;
}

// Reads a time sent as a number or as text. A number is taken as it is, text only when it yields a
// positive value; otherwise the result is empty, which callers treat as not sent.
std::optional<std::int64_t> calendarMsOf(const Json& body, const char* key)
{
    const auto it = body.find(key);
    if (it == body.end())
        return std::nullopt;
    if (it->is_number())
        return it->get<std::int64_t>();
    if (it->is_string())
        if (const auto n = demoworld::numberOf(it->get<std::string>()); n > 0)
            return n;
    return std::nullopt;
}

// Accepts ids as text or whole numbers, so 42 becomes "42". Empty strings and other types are
// dropped, and a value that is no list gives no ids.
std::vector<std::string> calendarIdsOf(const Json& list)
{
    std::vector<std::string> ids;
    if (!list.is_array())
        return ids;
    for (const auto& item : list) {
        if (item.is_string() && !item.get<std::string>().empty())
            ids.push_back(item.get<std::string>());
        else if (item.is_number_integer())
            ids.push_back(item.dump());
    }
    return ids;
}

// Shared by the lookups for two cases: no event has the id, or the user is neither its creator nor
// an invitee.
DemoCalendar::Answer calendarGone() { return { kCalendarGoneStatus, "该日程已被删除", nullptr }; }

} // namespace

// Stops at the first event it cannot use, returning null with the reason in error. Whether the
// people exist is not checked here; readCalendarSeed does that against the directory.
std::unique_ptr<DemoCalendar> DemoCalendar::fromSeed(const Json& seed, std::int64_t startMs, NameOf nameOf,
    std::string& error)
{
    auto calendar = std::unique_ptr<DemoCalendar>(new DemoCalendar());
    calendar->nameOf_ = std::move(nameOf);
    if (!seed.is_object() || !seed.contains("events") || !seed["events"].is_array()) {
        error = "needs a list \"events\"";
        return nullptr;
    }
    std::set<std::string> ids;
    const Json& events = seed["events"];
    for (std::size_t i = 0; i < events.size(); ++i) {
        const std::string where = "calendar.events[" + std::to_string(i) + "]";
        const Json& item = events[i];
        Event event;
        event.id = demoworld::textOf(item, "id");
        event.title = demoworld::textOf(item, "title");
        event.creator = demoworld::textOf(item, "creator");
        if (event.id.empty() || event.title.empty() || event.creator.empty()) {
            error = where + ": needs an \"id\", a \"title\" and a \"creator\"";
            return nullptr;
        }
        if (!ids.insert(event.id).second) {
            error = where + ": the id \"" + event.id + "\" is used twice";
            return nullptr;
        }
        const std::int64_t minutes = item.value("minutes", 60);
        if (minutes < 0) {
            error = where + ": \"minutes\" is negative";
            return nullptr;
        }
        event.durationMs = minutes * kCalendarMinuteMs;
        // The first of three ways to set the time, and it wins over the others. No start is
        // computed: a startMs of 0 means "not placed yet" to the other methods, until placeForUser
        // fills it in.
        if (item.contains("minutesAfterSignIn")) {
            event.afterSignInMs = item.value("minutesAfterSignIn", 0) * kCalendarMinuteMs;
        } else if (item.value("allDay", false)) {
            // Runs from Beijing midnight to one second before the next, 00:00:00 to 23:59:59;
            // "minutes" has no effect on it.
            event.startMs = calendarLocalMomentMs(startMs, item.value("daysFromNow", 0), 0);
            event.endMs = calendarLocalMomentMs(startMs, item.value("daysFromNow", 0) + 1, 0) - 1000;
        } else {
            event.startMs = calendarLocalMomentMs(startMs, item.value("daysFromNow", 0), item.value("startHour", 9.0));
            event.endMs = event.startMs + event.durationMs;
        }
        // Kept as milliseconds before the start. A reminder of 0 rings at the start itself and
        // differs from no reminder, so the key's presence is tested instead of its value.
        if (item.contains("reminder"))
            event.reminderMs = item.value("reminder", 0) * kCalendarMinuteMs;
        event.location = demoworld::textOf(item, "location");
        event.note = demoworld::textOf(item, "note");
        event.invitees = calendarIdsOf(item.value("invitees", Json::array()));
        // Answers use the codes eventJson counts: 1 accepted, 2 refused. An invitee without an
        // entry has not answered.
        if (item.contains("answers") && item["answers"].is_object())
            for (const auto& [user, answer] : item["answers"].items())
                if (answer.is_number_integer())
                    event.answers[user] = answer.get<int>();
        event.createdMs = event.updatedMs = startMs - item.value("createdMinutesAgo", 60 * 24) * kCalendarMinuteMs;
        calendar->events_.push_back(std::move(event));
    }
    calendar->nextId_ = static_cast<int>(calendar->events_.size()) + 1;
    // Stamps from nextChange come after the world's start, hence after the updatedMs of events
    // seeded with a "createdMinutesAgo" of 0 or more.
    calendar->lastChangeMs_ = startMs;
    return calendar;
}

// Decides who may read an event. The answer given plays no part: an invitee who refused still sees
// it.
bool DemoCalendar::sees(const Event& event, const std::string& userId) const
{
    return event.creator == userId
        || std::find(event.invitees.begin(), event.invitees.end(), userId) != event.invitees.end();
}

// Later than the previous stamp even when the clock has not moved: with the last one at 1000 and
// the clock at 1000 it gives 1001. The "updatedAt" filter of list compares strictly, so two
// changes sharing a stamp could hide one of them. Call with lock_ held.
std::int64_t DemoCalendar::nextChange()
{
    lastChangeMs_ = std::max(lastChangeMs_ + 1, demoworld::nowMs());
    return lastChangeMs_;
}

// Gives sign-in events their time; list calls it under lock_ before it filters. An event has one
// time for everyone who sees it, so the first of them to fetch places it for the others too.
void DemoCalendar::placeForUser(const std::string& userId, bool freshDevice)
{
    const bool first = signedIn_.insert(userId).second;
    if (!first && !freshDevice)
        return;
    // Events that follow the sign-in (its first fetch): a reminder due a
    // minute after it. Another device signing in later meets its own once
    // the reminder placed for an earlier one has rung.
    const auto now = demoworld::nowMs();
    for (auto& event : events_) {
        if (!event.afterSignInMs || !sees(event, userId))
            continue;
        // True once the reminder's moment has passed. For a start at 10:05 with a reminder 4
        // minutes before, a new device at 10:00 leaves the event alone and one at 10:02 moves it.
        const bool rung = event.startMs != 0 && event.startMs - event.reminderMs.value_or(0) <= now;
        if (event.startMs == 0 || (freshDevice && rung)) {
            event.startMs = now + *event.afterSignInMs;
            event.endMs = event.startMs + event.durationMs;
            // The new stamp lets the other participants' "updatedAt" requests pick up the move.
            event.updatedMs = nextChange();
        }
    }
}

// Describes the event as one user sees it: only "inviteStatus" depends on userId. Needs lock_
// held, as it reads the file base and may ask for the customer's name.
Json DemoCalendar::eventJson(const Event& event, const std::string& userId) const
{
    const auto person = [&](const std::string& id) {
        return Json { { "id", id }, { "fullname", nameOf_ ? nameOf_(id) : id }, { "type", "0" } };
    };
    // The service counts without the creator: the app adds him to both
    // counts itself, so counting him here shows him twice.
    int accepted = 0, refused = 0, invited = 0;
    // Skips a creator who is also listed as invitee, to match the counts. Invitees a, b and c with
    // a accepting and b refusing give accepted 1, refused 1, total 3.
    Json infos = Json::array();
    for (const auto& id : event.invitees) {
        if (id == event.creator)
            continue;
        ++invited;
        const auto it = event.answers.find(id);
        const int answer = it == event.answers.end() ? 0 : it->second;
        accepted += answer == 1;
        refused += answer == 2;
        infos.push_back(person(id));
    }
    // The creator counts as having accepted; others get 0 until they answer.
    int inviteStatus = 1;
    if (event.creator != userId) {
        const auto it = event.answers.find(userId);
        inviteStatus = it == event.answers.end() ? 0 : it->second;
    }
    // "alertTime" is the offset from the start, so a reminder 15 minutes before goes out as
    // -900000 and readBody turns the sign back. "alert" is what tells a reminder at the start from
    // none, since both have offset 0.
    Json json = { { "id", event.id }, { "content", event.title }, { "startAt", event.startMs }, { "endAt", event.endMs },
        { "createdAt", event.createdMs }, { "updatedAt", event.updatedMs }, { "createdById", event.creator },
        { "createdByIdInfo", person(event.creator) }, { "inviteStatus", inviteStatus },
        { "isInvited", true }, { "alert", event.reminderMs.has_value() },
        { "alertTime", event.reminderMs ? -*event.reminderMs : 0 }, { "commentCount", 0 },
        { "invited", { { "accepted", accepted }, { "refused", refused },
                         { "total", invited },
                         { "singleInviteItems", event.invitees }, { "singleInviteItemsInfo", infos } } } };
    if (!event.location.empty())
        json["loc"] = event.location;
    if (!event.note.empty())
        json["note"] = event.note;
    Json pictures = Json::array();
    for (const auto& id : event.pictureIds)
        pictures.push_back({ { "id", id }, { "url", fileBase_ + id } });
    json["attachments"] = std::move(pictures);
    json["newAttachments"] = event.files;
    // Stays an empty object unless the customer is known. The name is looked up for each reply and
    // not stored with the event.
    json["associateCustomer"] = Json::object();
    if (const auto name = knownCustomer(event.customerId))
        json["associateCustomer"] = { { "id", event.customerId }, { "name", *name } };
    return json;
}

// Replaces an event's pictures, files and customer. The customer is checked before anything is
// touched, so a false return leaves the event as it was.
bool DemoCalendar::attach(const std::string& eventId, std::vector<std::string> pictureIds, Json files,
    const std::string& customerId)
{
    std::lock_guard guard(lock_);
    if (!customerId.empty() && !knownCustomer(customerId))
        return false;
    for (auto& event : events_) {
        if (event.id != eventId)
            continue;
        event.pictureIds = std::move(pictureIds);
        event.files = files.is_array() ? std::move(files) : Json::array();
        event.customerId = customerId;
        return true;
    }
    return false;
}

// A bound that is not given does not filter. The result keeps the order in which events are
// stored, not that of their times.
DemoCalendar::Answer DemoCalendar::list(const std::string& userId, std::optional<std::int64_t> startAt,
    std::optional<std::int64_t> endAt, std::optional<std::int64_t> updatedAt)
{
    std::lock_guard guard(lock_);
    // A request without any bound is taken as a device's first fetch after signing in; one with
    // "updatedAt" or a time range is not.
    placeForUser(userId, !updatedAt && !startAt && !endAt);
    Json items = Json::array();
    for (const auto& event : events_) {
        if (!sees(event, userId) || event.startMs == 0)
            continue;
        // Keeps events that overlap the range, ends included: one from 9:00 to 10:00 is still
        // listed for a "startAt" of 10:00.
        if ((startAt && event.endMs < *startAt) || (endAt && event.startMs > *endAt))
            continue;
        // Strictly later, so a client can send back the highest stamp it has seen without getting
        // that event again.
        if (updatedAt && event.updatedMs <= *updatedAt)
            continue;
        items.push_back(eventJson(event, userId));
    }
    return { "0", "", { { "items", items } } };
}

// Ids that are unknown or belong to events the user does not see are left out without an error,
// and the result follows the calendar's order, not the request's.
DemoCalendar::Answer DemoCalendar::byIds(const std::string& userId, const Json& body)
{
    std::lock_guard guard(lock_);
    const auto asked = calendarIdsOf(body.is_object() ? body.value("items", Json::array()) : Json());
    Json items = Json::array();
    for (const auto& event : events_)
        if (sees(event, userId) && std::find(asked.begin(), asked.end(), event.id) != asked.end())
            items.push_back(eventJson(event, userId));
    return { "0", "", { { "items", items } } };
}

DemoCalendar::Answer DemoCalendar::get(const std::string& userId, const std::string& eventId)
{
    std::lock_guard guard(lock_);
    for (const auto& event : events_)
        if (event.id == eventId && sees(event, userId))
            return { "0", "", eventJson(event, userId) };
    return calendarGone();
}

// Shared by create and update. A missing title, start or end keeps the event's value, and so do
// the invitees without an "invited" object. Place, note, reminder, pictures, files and customer
// are replaced, so leaving them out clears them: an update has to carry the whole form.
void DemoCalendar::readBody(Event& event, const Json& body)
{
    if (const auto title = demoworld::textOf(body, "content"); !title.empty())
        event.title = title;
    if (const auto start = calendarMsOf(body, "startAt"))
        event.startMs = *start;
    if (const auto end = calendarMsOf(body, "endAt"))
        event.endMs = *end;
    event.location = demoworld::textOf(body, "loc");
    event.note = demoworld::textOf(body, "note");
    // nlohmann does not treat 1 and true as equal, so both forms are compared.
    const bool alert = body.value("alert", Json(0)) == Json(1) || body.value("alert", Json(false)) == Json(true);
    event.reminderMs.reset();
    if (alert) {
        const auto offset = body.value("alertTime", Json(0));
        // The app's offset is negative for a time before the start: -900000 is stored as 900000.
        // Anything but a number means a reminder at the start.
        event.reminderMs = offset.is_number() ? -offset.get<std::int64_t>() : 0;
    }
    if (body.contains("invited") && body["invited"].is_object())
        event.invitees = calendarIdsOf(body["invited"].value("singleInviteItems", Json::array()));
    // What the form sends: picture ids, file dictionaries, the customer.
    event.pictureIds = calendarIdsOf(body.value("attachments", Json::array()));
    event.files = Json::array();
    for (const auto& file : body.value("newAttachments", Json::array()))
        if (file.is_object() && !demoworld::textOf(file, "id").empty())
            event.files.push_back(file);
    event.customerId = body.contains("associateCustomer") ? demoworld::textOf(body["associateCustomer"], "id") : "";
    // An unknown customer is dropped and the rest of the event is still saved, unlike in attach,
    // which refuses.
    if (!knownCustomer(event.customerId))
        event.customerId.clear();
}

DemoCalendar::Answer DemoCalendar::create(const std::string& userId, const Json& body)
{
    // Both times must be readable by calendarMsOf, because readBody skips one it cannot read and a
    // new event has no earlier value to keep.
    if (!body.is_object() || demoworld::textOf(body, "content").empty() || !calendarMsOf(body, "startAt")
        || !calendarMsOf(body, "endAt"))
        return { "1", "日程内容和时间不能为空", nullptr };
    std::lock_guard guard(lock_);
    Event event;
    event.id = "ev" + std::to_string(nextId_++);
    event.creator = userId;
    readBody(event, body);
    // The creator takes part anyway; left in the list he would also be among his own invitees.
    event.invitees.erase(std::remove(event.invitees.begin(), event.invitees.end(), userId), event.invitees.end());
    event.createdMs = event.updatedMs = nextChange();
    events_.push_back(event);
    return { "0", "", eventJson(event, userId) };
}

DemoCalendar::Answer DemoCalendar::update(const std::string& userId, const std::string& eventId, const Json& body)
{
    std::lock_guard guard(lock_);
    for (auto& event : events_) {
        if (event.id != eventId || !sees(event, userId))
            continue;
        // Invitees get this far because they see the event; for anyone else the loop has already
        // passed over it and the answer is "gone".
        if (event.creator != userId)
            return { "1", "只有创建人可以修改日程", nullptr };
        // readBody asks the body for keys with value(), which throws on anything but an object, so
        // an empty object stands in.
        readBody(event, body.is_object() ? body : Json::object());
        event.updatedMs = nextChange();
        return { "0", "", eventJson(event, userId) };
    }
    return calendarGone();
}

DemoCalendar::Answer DemoCalendar::remove(const std::string& userId, const std::string& eventId)
{
    std::lock_guard guard(lock_);
    const auto it = std::find_if(events_.begin(), events_.end(),
        [&](const Event& event) { return event.id == eventId && sees(event, userId); });
    if (it == events_.end())
        return calendarGone();
    if (it->creator != userId)
        return { "1", "只有创建人可以删除日程", nullptr };
    // The id is copied out first, because erase makes the iterator unusable.
    deleted_.insert(it->id);
    events_.erase(it);
    return { "0", "", Json::object() };
}

DemoCalendar::Answer DemoCalendar::answerInvitation(const std::string& userId, const std::string& eventId, bool accept)
{
    std::lock_guard guard(lock_);
    for (auto& event : events_) {
        if (event.id != eventId || !sees(event, userId))
            continue;
        if (event.creator == userId)
            return { "1", "不能回复自己的日程", nullptr };
        // A second answer overwrites the first, so an invitee can change his mind.
        event.answers[userId] = accept ? 1 : 2;
        event.updatedMs = nextChange();
        return { "0", "", eventJson(event, userId) };
    }
    return calendarGone();
}

// Empty for no id, for an id the lookup does not find, and while no lookup is set. The lookup set
// by readCalendarSeed locks the CRM's mutex while the calendar's lock_ is held, so code holding
// that mutex must not call into the calendar, or the two can deadlock.
std::optional<std::string> DemoCalendar::knownCustomer(const std::string& customerId) const
{
    if (customerId.empty() || !customerName_)
        return std::nullopt;
    return customerName_(customerId);
}

// Lists the creator first, as accepted, then the others with 0 for no answer yet; the skip below
// keeps him from appearing twice.
DemoCalendar::Answer DemoCalendar::invitees(const std::string& userId, const std::string& eventId)
{
    std::lock_guard guard(lock_);
    for (const auto& event : events_) {
        if (event.id != eventId || !sees(event, userId))
            continue;
        Json list = Json::array();
        list.push_back({ { "userId", event.creator }, { "inviteStatus", 1 } });
        for (const auto& invitee : event.invitees) {
            if (invitee == event.creator)
                continue;
            const auto answer = event.answers.find(invitee);
            list.push_back({ { "userId", invitee }, { "inviteStatus", answer == event.answers.end() ? 0 : answer->second } });
        }
        return { "0", "", Json { { "singleInvited", std::move(list) } } };
    }
    return calendarGone();
}

// Plays a colleague moving a meeting. Candidates have invitees and a fixed time; events that
// follow a sign-in are left out, since placeForUser sets theirs. Empty when there is none.
std::optional<DemoCalendar::Change> DemoCalendar::colleagueChange(std::size_t step)
{
    std::lock_guard guard(lock_);
    std::vector<Event*> movable;
    for (auto& event : events_)
        if (!event.invitees.empty() && event.startMs != 0 && !event.afterSignInMs)
            movable.push_back(&event);
    if (movable.empty())
        return std::nullopt;
    // The remainder picks the event and the quotient the direction. With three movable events,
    // steps 0 to 2 move each half an hour later and steps 3 to 5 move them back, provided the
    // caller raises step by one each time.
    Event& event = *movable[step % movable.size()];
    // Half an hour later, then back again, so the calendar stays as seeded.
    const std::int64_t shift = (step / movable.size()) % 2 == 0 ? 30 * kCalendarMinuteMs : -30 * kCalendarMinuteMs;
    event.startMs += shift;
    event.endMs += shift;
    event.updatedMs = nextChange();
    Change change;
    change.eventId = event.id;
    change.userIds = event.invitees;
    change.userIds.push_back(event.creator);
    return change;
}

// Builds a map from day to quarter to the users busy then. A day's key is its Beijing midnight in
// milliseconds, and quarters count from 0 at midnight to 95. A meeting from 9:20 to 10:00 fills
// quarters 37, 38 and 39.
DemoCalendar::Answer DemoCalendar::busyQuarters(const std::vector<std::string>& userIds, std::int64_t startMs,
    std::int64_t endMs)
{
    constexpr std::int64_t kDayMs = 24 * 3600 * 1000;
    constexpr std::int64_t kQuarterMs = 15 * kCalendarMinuteMs;
    // Two months at most: enough for the 30 days the app asks for.
    if (endMs <= startMs || endMs - startMs > 62 * kDayMs)
        return { "1", "时间范围不正确", nullptr };
    const auto beijingMidnight = [](std::int64_t ms) {
        const std::int64_t local = ms + kCalendarWorldOffsetS * 1000;
        // Rounds down for times before 1970 too, where plain division would round towards zero and
        // give the following day.
        const std::int64_t day = local >= 0 ? local / kDayMs : -((-local + kDayMs - 1) / kDayMs);
        return day * kDayMs - kCalendarWorldOffsetS * 1000;
    };
    std::lock_guard guard(lock_);
    Json map = Json::object();
    for (const auto& event : events_) {
        // Here the ends do not count: an event that finishes just when the range begins takes up
        // none of it.
        if (event.startMs == 0 || event.endMs <= startMs || event.startMs >= endMs)
            continue;
        for (const auto& user : userIds) {
            // An invitee who has not answered counts as busy; only a refusal frees the time.
            const bool takesPart = event.creator == user
                || (std::find(event.invitees.begin(), event.invitees.end(), user) != event.invitees.end()
                    && (!event.answers.count(user) || event.answers.at(user) != 2));
            if (!takesPart)
                continue;
            const std::int64_t from = std::max(event.startMs, startMs);
            const std::int64_t to = std::min(event.endMs, endMs);
            // Begins at the quarter containing the first moment, so 9:20 goes back to 9:15, even
            // if that lies before the range's start.
            for (std::int64_t quarter = from - (from - beijingMidnight(from)) % kQuarterMs; quarter < to; quarter += kQuarterMs) {
                // Worked out anew for each quarter, so an event running past midnight continues
                // under the next day's key from quarter 0.
                const std::int64_t day = beijingMidnight(quarter);
                Json& list = map[std::to_string(day)][std::to_string((quarter - day) / kQuarterMs)];
                if (list.is_null())
                    list = Json::array();
                // Two events overlapping in one quarter would otherwise name the user twice.
                if (std::find(list.begin(), list.end(), Json(user)) == list.end())
                    list.push_back(user);
            }
        }
    }
    return { "0", "", Json { { "busyQuarterMap", map } } };
}

// Takes the lock because eventJson may be reading the base for another request at the same time.
void DemoCalendar::setFileBase(const std::string& base)
{
    std::lock_guard guard(lock_);
    fileBase_ = base;
}

std::size_t DemoCalendar::eventCount()
{
    std::lock_guard guard(lock_);
    return events_.size();
}

// --- The world's part ---------------------------------------------------------

namespace {

// An event's "pictures" ([{"width", "height", "colour"}]), "files"
// ([{"name", "text"}]), "customer" (an id of "customers") and "comments"
// ([{"from", "text", "minutesAgo"}], oldest first).
void readCalendarEventExtras(demoworld::Seed& seed, DemoWorld::State& state, DemoCalendar& calendar, const Json& item,
    const std::string& where)
{
    // fromSeed has already stored the event under this id; attach finds it again by it.
    const std::string id = demoworld::textOf(item, "id");
    std::vector<std::string> pictures;
    Json files = Json::array();
    for (const auto& [key, kind] : { std::pair { "pictures", "picture" }, std::pair { "files", "file" } }) {
        const auto list = item.find(key);
        if (list == item.end())
            continue;
        if (!list->is_array())
            demoworld::fail(where + "." + key, "must be a list");
        for (std::size_t n = 0; n < list->size(); ++n) {
            demoworld::SeedAttachment attachment;
            const std::string at = where + "." + key + "[" + std::to_string(n) + "]";
            // The entry is wrapped under its kind, as in {"picture": ...}, so the one reader
            // handles both lists.
            if (!demoworld::readSeedAttachment(Json { { kind, (*list)[n] } }, at, state, attachment))
                demoworld::fail(at, std::string("must be a ") + kind);
            // An event keeps just the ids of its pictures but the whole description of its files,
            // the same split readBody makes.
            if (std::string(kind) == "picture")
                pictures.push_back(demoworld::textOf(attachment.content, "id"));
            else
                files.push_back(attachment.content);
        }
    }
    // attach is called only when there is something to add. The event exists by now, so a false
    // return points to the customer, and that includes a world without a CRM, where no name lookup
    // is set.
    const std::string customer = demoworld::textOf(item, "customer");
    if ((!pictures.empty() || !files.empty() || !customer.empty())
        && !calendar.attach(id, std::move(pictures), std::move(files), customer))
        demoworld::fail(where + ".customer", "names no customer of \"customers\"");
    const auto comments = item.find("comments");
    if (comments == item.end())
        return;
    if (!comments->is_array())
        demoworld::fail(where + ".comments", "must be a list");
    // Comments are kept in the world's state, not in the calendar. Their ids come from its running
    // counter, so oldest first in the seed also means rising ids.
    auto& stored = state.comments[std::string("107/") + id];
    for (std::size_t c = 0; c < comments->size(); ++c) {
        const Json& entry = (*comments)[c];
        const std::string at = where + ".comments[" + std::to_string(c) + "]";
        DemoFeedState::Comment comment;
        comment.id = std::to_string(++state.lastCommentId);
        comment.from = demoworld::textOf(entry, "from");
        comment.content = demoworld::textOf(entry, "text");
        if (comment.from.empty() || comment.content.empty())
            demoworld::fail(at, "needs a \"from\" and a \"text\"");
        state.knownUsers({ comment.from }, at);
        comment.createdMs = seed.startMs - entry.value("minutesAgo", 0) * kCalendarMinuteMs;
        stored.push_back(std::move(comment));
    }
}

} // namespace

// The order matters: the customer lookup must be set before the extras are read, because attach
// asks it. The calendar goes into the state last, once its events have been checked.
void readCalendarSeed(demoworld::Seed& seed, DemoWorld::State& state)
{
    if (!seed.json.contains("calendar"))
        return;
    std::string error;
    // A copy, so that looking up a name later needs neither the state nor its lock. An id without
    // a name is shown as itself.
    std::map<std::string, std::string> names;
    for (const auto& user : state.users)
        names[user.id] = user.fullname;
    auto calendar = DemoCalendar::fromSeed(seed.json["calendar"], seed.startMs,
        [names](const std::string& id) {
            const auto it = names.find(id);
            return it == names.end() ? id : it->second;
        },
        error);
    if (!calendar)
        demoworld::fail("calendar", error);
    // Events link to the CRM's customers, whose seed is read first.
    if (const auto crm = state.crmCustomers)
        calendar->setCustomerName([crm](const std::string& id) -> std::optional<std::string> {
            // The whole text must be a positive number: "12a" leaves end at the "a" and is turned
            // down. Empty text leaves end at the terminator, which is why it is tested separately.
            char* end = nullptr;
            const long long n = std::strtoll(id.c_str(), &end, 10);
            if (id.empty() || *end != '\0' || n <= 0)
                return std::nullopt;
            std::lock_guard lock(crm->mutex);
            const auto* customer = crm->customer(n);
            if (!customer)
                return std::nullopt;
            return customer->json.value("name", std::string());
        });
    // fromSeed has made sure that "events" is a list, so it can be indexed without another check.
    const Json& events = seed.json["calendar"]["events"];
    for (std::size_t i = 0; i < events.size(); ++i) {
        const Json& item = events[i];
        const std::string where = "calendar.events[" + std::to_string(i) + "]";
        state.knownUsers({ demoworld::textOf(item, "creator") }, "calendar");
        state.knownUsers(calendarIdsOf(item.value("invitees", Json::array())), "calendar");
        readCalendarEventExtras(seed, state, *calendar, item, where);
    }
    state.calendar = std::move(calendar);
}

// Hands out a shared pointer taken under the state's lock. The caller then works with the calendar
// under the calendar's own lock, without holding up the rest of the world.
std::shared_ptr<DemoCalendar> DemoWorld::calendar() const
{
    return state_->withLock([](const State& s) { return s.calendar; });
}

// Makes the change and returns one push for each participant. Empty when the world has no calendar
// or nothing in it can be moved.
std::optional<std::vector<DemoWorld::Push>> DemoWorld::calendarChange(std::size_t step)
{
    const auto calendar = this->calendar();
    if (!calendar)
        return std::nullopt;
    const auto change = calendar->colleagueChange(step);
    if (!change)
        return std::nullopt;
    std::vector<Push> pushes;
    // Names the event but not its new time; a client has to fetch the event to see what changed.
    const std::string payload = Json { { "action", "schedule/update" }, { "content", { { "content", change->eventId } } } }.dump();
    for (const auto& user : change->userIds)
        pushes.push_back({ demoworld::kUserTopicPrefix + user, payload });
    return pushes;
}

namespace {

using CalendarCall = std::function<DemoCalendar::Answer(DemoCalendar&, const DemoCall&)>;

// Wraps a calendar method as a route handler: finds the calendar, passes on the file base, makes
// the call and translates its Answer.
DemoAnswer calendarRoute(const DemoServiceHooks& service, CalendarCall call)
{
    return [service, call](const DemoCall& c) {
        const auto calendar = service.world.calendar();
        if (!calendar)
            return demoRefused("404", "演示服务没有日程");
        // Has to precede the call, since eventJson puts this base in front of the picture ids.
        calendar->setFileBase(service.endpoints().apiBase + "files/");
        const auto answer = call(*calendar, c);
        return answer.status == "0" ? demoOk(answer.data) : demoRefused(answer.status, answer.message);
    };
}

// Text that is not a number to its last character counts as not given. For list that matters: a
// request whose bounds are all unreadable looks like a first fetch.
std::optional<std::int64_t> calendarQueryMs(const DemoCall& c, const char* key)
{
    const auto text = c.request.queryValue(key);
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    return end && *end == '\0' ? std::optional<std::int64_t>(value) : std::nullopt;
}

} // namespace

void addCalendarRoutes(DemoRouteTable& routes, const DemoServiceHooks& service)
{
    routes.add("GET", "schedule", calendarRoute(service, [](DemoCalendar& calendar, const DemoCall& c) {
        return calendar.list(c.userId, calendarQueryMs(c, "startAt"), calendarQueryMs(c, "endAt"), calendarQueryMs(c, "updatedAt"));
    }));
    routes.add("POST", "schedule/list", calendarRoute(service, [](DemoCalendar& calendar, const DemoCall& c) {
        return calendar.byIds(c.userId, c.body);
    }));
    routes.add("POST", "schedule", calendarRoute(service, [](DemoCalendar& calendar, const DemoCall& c) {
        return calendar.create(c.userId, c.body);
    }));
    // Not wrapped by calendarRoute, because it needs the world as well, to turn departments into
    // their members.
    routes.add("POST", "schedule/sug", [service](const DemoCall& c) {
        const auto calendar = service.world.calendar();
        if (!calendar)
            return demoRefused("404", "演示服务没有日程");
        calendar->setFileBase(service.endpoints().apiBase + "files/");
        // The users asked for, then the members of the departments asked
        // for; a chat group's members are not known here.
        std::vector<std::string> users = calendarIdsOf(c.body.value("refUsers", Json::array()));
        // Ids the world does not know as departments add nobody and cause no error.
        for (const auto& group : calendarIdsOf(c.body.value("refGroups", Json::array())))
            if (const auto detail = service.world.departmentDetail(group))
                for (const auto& member : detail->value("contacts", Json::array()))
                    if (member.is_object())
                        users.push_back(demoworld::textOf(member, "id"));
        // unique removes only neighbouring duplicates, so sorting comes first. Someone asked for
        // by name and through a department is then looked at once.
        std::sort(users.begin(), users.end());
        users.erase(std::unique(users.begin(), users.end()), users.end());
        // A missing date becomes 0. With both missing the range is empty, and busyQuarters refuses
        // it.
        const auto answer = calendar->busyQuarters(users, calendarMsOf(c.body, "startDate").value_or(0),
            calendarMsOf(c.body, "endDate").value_or(0));
        return answer.status == "0" ? demoOk(answer.data) : demoRefused(answer.status, answer.message);
    });
    // In these patterns segments[0] is the part matched by the star, the event's id.
    routes.add("PUT", "schedule/*/invite/accept", calendarRoute(service, [](DemoCalendar& calendar, const DemoCall& c) {
        return calendar.answerInvitation(c.userId, c.segments[0], true);
    }));
    routes.add("PUT", "schedule/*/invite/refuse", calendarRoute(service, [](DemoCalendar& calendar, const DemoCall& c) {
        return calendar.answerInvitation(c.userId, c.segments[0], false);
    }));
    routes.add("GET", "schedule/*/invite", calendarRoute(service, [](DemoCalendar& calendar, const DemoCall& c) {
        return calendar.invitees(c.userId, c.segments[0]);
    }));
    routes.add("GET", "schedule/*", calendarRoute(service, [](DemoCalendar& calendar, const DemoCall& c) {
        return calendar.get(c.userId, c.segments[0]);
    }));
    routes.add("PUT", "schedule/*", calendarRoute(service, [](DemoCalendar& calendar, const DemoCall& c) {
        return calendar.update(c.userId, c.segments[0], c.body);
    }));
    routes.add("DELETE", "schedule/*", calendarRoute(service, [](DemoCalendar& calendar, const DemoCall& c) {
        return calendar.remove(c.userId, c.segments[0]);
    }));
}
