/*
 * Keeps the demo world's outdoor check-ins and location sign-ins and answers the routes that list,
 * read, add and delete them. The seed reader fills two lists of the same record type in the
 * world's state, and both go out through the same detail builder. The handlers reach the lists
 * through withOutdoorState, so the work on them runs under the state's lock; replies are built
 * there as JSON copies and returned after it. Seeding comes before the routes are used, because it
 * also sets the counter that new records take their ids from.
 */
#include "DemoAttendanceOutdoor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <tuple>

#include "DemoRoutes.h"
#include "DemoWorldState.h"

using namespace demoworld;
using State = DemoWorld::State;
using OutdoorRecord = DemoAttendanceState::OutdoorRecord;
using testsupport::FakeRestReply;

namespace {

// Upper bound of "limit": a request for 500 records gets a page of 100.
constexpr int kMaxOutdoorPage = 100;

// An id the directory does not know still gives an entry, with an empty "fullname". POST "outdoor"
// does not check its recipients against the directory, so such ids can turn up here.
Json outdoorContactJson(const State& s, const std::string& userId)
{
    const auto* u = s.user(userId);
    return Json { { "id", userId }, { "fullname", u ? u->fullname : std::string() }, { "type", "1" } };
}

Json outdoorContactsJson(const State& s, const std::vector<std::string>& ids)
{
    Json out = Json::array();
    for (const auto& id : ids)
        out.push_back(outdoorContactJson(s, id));
    return out;
}

bool named(const std::vector<std::string>& ids, const std::string& userId)
{
    return std::find(ids.begin(), ids.end(), userId) != ids.end();
}

// Which of the list filters show the record to the user.
bool outdoorListed(const OutdoorRecord& r, const std::string& userId, const std::string& type)
{
    const bool sent = r.authorId == userId;
    const bool received = named(r.reportTo, userId);
    const bool copied = named(r.cc, userId);
    if (type == "1")
        return sent;
    if (type == "2")
        return received;
    if (type == "4")
        return copied;
    // Reached with "0", by the list and also by GET "outdoor/{id}", where it decides whether the
    // user may read the record at all: someone who is neither author, recipient nor copied gets
    // false.
    return sent || received || copied;
}

// The seed's place as the record keeps it: latitude and longitude in the
// vendor's datum, written with single quotes as older servers did.
std::string seedCoordinate(const Json& item, const std::string& where)
{
    // A missing key becomes a null value, which is no number, so missing and mistyped degrees are
    // rejected by the same test.
    const Json lat = item.value("latitude", Json());
    const Json lon = item.value("longitude", Json());
    if (!lat.is_number() || !lon.is_number())
        fail(where, "needs \"latitude\" and \"longitude\" (degrees in the vendor's datum)");
    // Six decimals: 31.2 and 121.5 become ['31.200000','121.500000']. snprintf cuts the text at
    // the buffer's size instead of writing past it.
    char text[96];
    std::snprintf(text, sizeof text, "['%.6f','%.6f']", lat.get<double>(), lon.get<double>());
    return text;
}

// Reads one entry of either list. A sign-in ("outdoor" false) has its recipients and receipt flag
// left at their defaults, and neither kind gets pictures or a province, city and district from the
// seed.
OutdoorRecord seedRecord(Seed& seed, const State& s, const Json& item, const std::string& where, bool outdoor)
{
    OutdoorRecord r;
    r.id = requiredText(item, "id", where);
    r.authorId = requiredText(item, "from", where);
    if (!s.user(r.authorId))
        fail(where, "\"from\" names no user of the directory");
    r.title = item.value("title", std::string());
    r.poi = requiredText(item, "poi", where);
    r.place = requiredText(item, "place", where);
    r.content = item.value("content", std::string());
    r.vendor = requiredText(item, "vendor", where);
    r.coordinate = seedCoordinate(item, where);
    // Counted back from the world's start: 90 minutes ago is startMs - 5,400,000. The 64-bit
    // factor matters, since a plain int product would overflow from 35,792 minutes, about 25 days.
    r.createdMs = seed.startMs - item.value("minutesAgo", 0) * std::int64_t(60000);
    if (outdoor) {
        r.reportTo = idList(item, "to", where);
        r.cc = item.contains("cc") ? idList(item, "cc", where) : std::vector<std::string> {};
        r.receiptRequired = item.value("receiptRequired", false);
    }
    return r;
}

// The short form for lists. The time goes out as text holding the milliseconds, as it does in the
// detail, not as a JSON number.
Json outdoorListItem(const State& s, const OutdoorRecord& r)
{
    return Json { { "id", r.id }, { "type", "106" }, { "title", r.title }, { "place", r.place },
        { "createdAt", std::to_string(r.createdMs) }, { "createdByIdInfo", outdoorContactJson(s, r.authorId) } };
}

// Serves outdoor records and sign-ins alike; a sign-in's empty recipient lists come out as empty
// arrays. Comment and like counts are fixed at "0" because the record stores neither.
Json outdoorDetail(const State& s, const OutdoorRecord& r, const std::string& fileBase)
{
    Json pictures = Json::array();
    for (const auto& id : r.pictureIds)
        pictures.push_back(fileBase + id);
    return Json { { "id", r.id }, { "title", r.title }, { "poi", r.poi }, { "place", r.place },
        { "content", r.content }, { "province", r.province }, { "city", r.city }, { "district", r.district },
        { "createdAt", std::to_string(r.createdMs) }, { "createdById", r.authorId },
        { "createdByIdInfo", outdoorContactJson(s, r.authorId) }, { "reportToIdsInfo", outdoorContactsJson(s, r.reportTo) },
        { "scopeInfo", outdoorContactsJson(s, r.cc) }, { "mapServiceVendor", r.vendor }, { "coordinate", r.coordinate },
        { "receiptRequired", r.receiptRequired ? "1" : "0" }, { "attachments", pictures }, { "likeList", Json::array() },
        { "commentCount", "0" }, { "likeCount", "0" } };
}

// Forgiving reader: a missing key or a value that is no array gives an empty list, and entries
// that are not text or are empty are skipped. ["u1", "", 5] gives just "u1".
std::vector<std::string> bodyIds(const Json& body, const char* key)
{
    std::vector<std::string> ids;
    if (auto it = body.find(key); it != body.end() && it->is_array())
        for (const auto& id : *it)
            if (id.is_string() && !id.get_ref<const std::string&>().empty())
                ids.push_back(id.get<std::string>());
    return ids;
}

// The organisation the user works in: an other organisation's member, or
// the directory's own.
std::string organizationOf(const State& s, const std::string& userId)
{
    const auto it = s.organizationOfEntry.find(userId);
    return it == s.organizationOfEntry.end() ? s.organizationId : it->second;
}

} // namespace

void readAttendanceOutdoorSeed(Seed& seed, State& state)
{
    // The section is optional; without it the lists and the id counter stay as they were.
    if (!seed.json.contains("outdoor"))
        return;
    const Json& outdoor = seed.json["outdoor"];
    if (!outdoor.is_object())
        fail("outdoor", "is no object");
    // Spans both lists, because the one counter has to start above the ids of records and sign-ins
    // together.
    int highest = 0;
    // Each row holds the seed's key, the list it fills and whether its entries have recipients, so
    // both kinds go through the same checks.
    for (const auto& [key, list, isOutdoor] : { std::tuple { "records", &state.outdoorRecords, true },
             std::tuple { "signins", &state.signins, false } }) {
        if (!outdoor.contains(key))
            continue;
        const Json& items = requiredArray(outdoor, key, "outdoor");
        for (std::size_t i = 0; i < items.size(); ++i) {
            const std::string where = std::string("outdoor.") + key + "[" + std::to_string(i) + "]";
            auto record = seedRecord(seed, state, items[i], where, isOutdoor);
            // Compared within one list only: a record and a sign-in may share an id, as they are
            // looked up by different routes.
            for (const auto& other : *list)
                if (other.id == record.id)
                    fail(where, "the id \"" + record.id + "\" is used twice");
            // atoi gives 0 for an id that does not begin with a number, so such ids leave the
            // counter alone. Seeded ids "12" and "7" make the next one 13.
            highest = std::max(highest, std::atoi(record.id.c_str()));
            list->push_back(std::move(record));
        }
    }
    state.nextOutdoorId = highest + 1;
    if (outdoor.contains("cameraOnlyOrganizations"))
        for (const auto& id : idList(outdoor, "cameraOnlyOrganizations", "outdoor"))
            state.cameraOnlyOrganizations.insert(id);
}

// Runs the work under the state's lock. References and pointers into the state must not be kept
// once it returns, as another request may change the lists.
void DemoWorld::withOutdoorState(const std::function<void(State&)>& work)
{
    state_->withLock([&](State& s) { work(s); });
}

void addAttendanceOutdoorRoutes(DemoRouteTable& routes, const DemoServiceHooks& service)
{
    // Newest first, paged by "offset" and "limit".
    routes.add("GET", "outdoor/my", [service](const DemoCall& c) {
        // A missing or empty "type" means "0", the unfiltered list.
        const std::string type = c.request.queryValue("type").empty() ? "0" : c.request.queryValue("type");
        if (type != "0" && type != "1" && type != "2" && type != "4")
            return demoRefused("1", "未知的外勤类型");
        // A negative offset counts as 0, and the limit is held between 1 and 100, with 25 when
        // none is given.
        const int offset = std::max(0, c.queryNumber("offset", 0));
        const int limit = std::clamp(c.queryNumber("limit", 25), 1, kMaxOutdoorPage);
        Json items = Json::array();
        service.world.withOutdoorState([&](State& s) {
            // Pointers into outdoorRecords, valid only while the lock is held. Sorting them leaves
            // the stored order untouched.
            std::vector<const OutdoorRecord*> shown;
            for (const auto& r : s.outdoorRecords)
                if (outdoorListed(r, c.userId, type))
                    shown.push_back(&r);
            // Records of the same millisecond keep their stored order, so pages stay consistent
            // from one request to the next.
            std::stable_sort(shown.begin(), shown.end(),
                [](const OutdoorRecord* a, const OutdoorRecord* b) { return a->createdMs > b->createdMs; });
            // An offset past the end gives an empty page. With 40 records shown, offset 25 and
            // limit 25 return the last 15.
            for (std::size_t i = std::size_t(offset); i < shown.size() && items.size() < std::size_t(limit); ++i)
                items.push_back(outdoorListItem(s, *shown[i]));
        });
        return demoOk(Json { { "items", items } });
    });
    routes.add("GET", "outdoor/*", [service](const DemoCall& c) {
        std::optional<Json> detail;
        const std::string fileBase = service.endpoints().apiBase + "files/";
        service.world.withOutdoorState([&](State& s) {
            for (const auto& r : s.outdoorRecords)
                if (r.id == c.segments[0] && outdoorListed(r, c.userId, "0"))
                    detail = outdoorDetail(s, r, fileBase);
        });
        return detail ? demoOk(*detail) : demoRefused("40012", "该外勤已被删除");
    });
    routes.add("DELETE", "outdoor/*", [service](const DemoCall& c) {
        // Starts as the answer for an unknown id and is emptied only after a deletion, so the
        // early returns below leave the right reason behind.
        std::string refusal = "该外勤已被删除";
        service.world.withOutdoorState([&](State& s) {
            auto it = std::find_if(s.outdoorRecords.begin(), s.outdoorRecords.end(),
                [&](const OutdoorRecord& r) { return r.id == c.segments[0]; });
            if (it == s.outdoorRecords.end())
                return;
            if (it->authorId != c.userId) {
                refusal = "只有发起人可以删除";
                return;
            }
            s.outdoorRecords.erase(it);
            refusal.clear();
        });
        return refusal.empty() ? demoOk(Json::object()) : demoRefused("1", refusal);
    });
    routes.add("POST", "outdoor", [service](const DemoCall& c) {
        const Json& body = c.body;
        if (!body.is_object())
            return demoRefused("1", "请求内容不是对象");
        // Filled and checked before the lock is taken; a refused request uses up no id.
        OutdoorRecord r;
        r.authorId = c.userId;
        r.title = demoTextAt(body, "title");
        r.content = demoTextAt(body, "content");
        r.poi = demoTextAt(body, "poi");
        r.place = demoTextAt(body, "place");
        r.province = demoTextAt(body, "province");
        r.city = demoTextAt(body, "city");
        r.district = demoTextAt(body, "district");
        r.vendor = demoTextAt(body, "mapServiceVendor");
        r.coordinate = demoTextAt(body, "coordinate");
        r.receiptRequired = demoTextAt(body, "receiptRequired") == "1";
        r.reportTo = bodyIds(body, "reportToIds");
        r.cc = bodyIds(body, "userScope");
        r.pictureIds = bodyIds(body, "attachments");
        // Tested after bodyIds has dropped empty entries, so a list holding nothing but empty
        // strings is refused too.
        if (r.reportTo.empty())
            return demoRefused("1", "请选择汇报对象");
        if (r.place.empty() || r.coordinate.empty())
            return demoRefused("1", "缺少外勤地点");
        // The code tells which datum the coordinate is in, so a record with any other value could
        // not be placed on a map.
        if (r.vendor != "1" && r.vendor != "2" && r.vendor != "3" && r.vendor != "4")
            return demoRefused("1", "未知的地图来源");
        Json created;
        service.world.withOutdoorState([&](State& s) {
            // Taking the id and stepping the counter under one lock keeps two simultaneous posts
            // from sharing an id: with the counter at 13 this record is "13" and the next "14".
            r.id = std::to_string(s.nextOutdoorId++);
            r.createdMs = nowMs();
            created = outdoorDetail(s, r, service.endpoints().apiBase + "files/");
            s.outdoorRecords.push_back(r);
        });
        return demoOk(created);
    });
    // Searches the sign-ins alone; an outdoor record's id finds nothing here unless a sign-in
    // carries the same one.
    routes.add("GET", "attendances/*", [service](const DemoCall& c) {
        std::optional<Json> detail;
        const std::string fileBase = service.endpoints().apiBase + "files/";
        service.world.withOutdoorState([&](State& s) {
            for (const auto& r : s.signins)
                if (r.id == c.segments[0])
                    detail = outdoorDetail(s, r, fileBase);
        });
        return detail ? demoOk(*detail) : demoRefused("40012", "该签到已被删除");
    });
    // The set is looked up by the user's organisation, with the directory's own as fallback; "1"
    // stands for camera only.
    routes.add("GET", "outdoorConfig/getConfig", [service](const DemoCall& c) {
        bool cameraOnly = false;
        service.world.withOutdoorState(
            [&](State& s) { cameraOnly = s.cameraOnlyOrganizations.count(organizationOf(s, c.userId)) > 0; });
        return demoOk(Json { { "accessToPicture", cameraOnly ? "1" : "0" } });
    });
}
