// CRM sales (world/crm-sales.json, "crmSales"): follow-ups with their types,
// likes and replies, opportunities with their dictionary of stages and
// levels, and the claim of a customer from an open sea. The customers are
// those of DemoCrmCustomers.cpp: their own follow-ups (notes written there)
// show in the same timelines, and the grants a viewer has on a customer
// come from there. "timeline" generates one customer's long history (every
// kind of follow-up, with pictures, files, likes and replies); the same
// settings make the same history each start.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "DemoCrmCustomers.h"
#include "DemoCrmStatistics.h"
#include "DemoRoutes.h"
#include "DemoWorldState.h"

using namespace demoworld;

// Named, not anonymous: the unity build joins this file with others.
namespace democrmsales {

constexpr const char* kNoFollowUp = "跟进记录不存在";
constexpr const char* kNoOpportunity = "机会不存在";
constexpr const char* kNoRight = "你没有操作该客户的权限";

// Built by position in several places, as in { id, from, content, replyTo, createdMs }. The three
// text members sit side by side, so swapping their order here would still compile and would
// silently exchange what the replies hold.
struct Reply {
    std::int64_t id = 0;
    std::string from;
    std::string content;
    std::string replyTo;   // the answered user, or empty
    std::int64_t createdMs = 0;
};

// One entry of a timeline, whatever made it: seeded, generated, written as an opportunity's
// comment, or copied over from the customers' notes. The id comes from the same counter as replies
// and created opportunities when it is made here, and from the seed or the customers' note
// otherwise.
struct FollowUp {
    std::int64_t id = 0;
    std::int64_t customerId = 0;
    std::int64_t type = 0;
    std::int64_t subId = 0;       // the opportunity (type 1) or the linked object
    std::string from;
    std::string content;          // types 10 to 13: the linked object's JSON text
    std::string pictures;         // picture URLs joined with "," as sent
    // These are bare ids. followUpJson puts the file base before each one when an answer is built,
    // because the service's address is known there and not while the seed is read.
    std::vector<std::string> pictureIds;  // seeded pictures, served under files/
    Json files = Json::array();
    std::int64_t createdMs = 0;
    // User ids in the order the likes came in. The toggle adds an id only when it is absent, and
    // likeCount is simply the length of this list.
    std::vector<std::string> likes;
    std::vector<Reply> replies;
};

// The sales state that the routes, the seed reader and the opportunity count share under one lock.
// Customers are not held here, only their ids, so names and grants are looked up in
// DemoCrmCustomers at each call.
struct Sales {
    std::mutex mutex;
    Json dictionary = Json::object();
    std::map<std::int64_t, Json> opportunities;  // id -> the members as sent
    std::vector<FollowUp> followUps;             // oldest first
    // Customers whose COMMENT_CREATE grant is to be taken away. The ids are only noted while
    // seeding; salesRoute carries them over into the customers' own "withhold" sets.
    std::set<std::int64_t> commentCreateWithheld;
    // Customer -> the opportunity grants its opportunity feed withholds.
    std::map<std::int64_t, std::set<std::string>> feedWithheld;
    std::map<std::string, std::string> names;
    // One counter for follow-ups, replies and opportunities made here. After seeding it stands one
    // above the highest seeded id, so a number drawn from it meets no seeded opportunity or
    // follow-up.
    std::int64_t nextId = 1;
    // The customers' grants are changed once, at the first call.
    std::weak_ptr<DemoCrmCustomers> prepared;
};

// One state for the whole process, built at the first call. It outlives a single world, so
// readCrmSalesSeed resets each member before it reads; a member added to Sales has to be reset
// there as well.
Sales& sales()
{
    static Sales kept;
    return kept;
}

// Takes digits alone: a sign, a blank or a decimal point gives nothing. The limit of 18 digits
// keeps std::stoll from throwing, since the largest 64-bit value has 19 digits.
std::optional<std::int64_t> wholeNumber(const std::string& text)
{
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoll(text);
}

// Accepts a number or its text, so 42 and "42" give the same id. Negative numbers, fractions, null
// and other kinds give nothing, which callers turn into a refusal or a default.
std::optional<std::int64_t> wholeNumber(const Json& value)
{
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0)
        return value.get<std::int64_t>();
    // Reached by unsigned values beyond the signed range, whose signed reading came out negative
    // above. Dropping the top bit keeps the result non-negative: 9223372036854775813 becomes 5.
    if (value.is_number_unsigned())
        return static_cast<std::int64_t>(value.get<std::uint64_t>() & 0x7fffffffffffffffULL);
    return value.is_string() ? wholeNumber(value.get<std::string>()) : std::nullopt;
}

// A text member, "" when absent or of another kind.
std::string textAt(const Json& body, const char* key)
{
    // find() on something that is not an object would not give a usable member, so a missing or
    // malformed body reads as having no text. Callers rely on this to refuse such a body.
    if (!body.is_object())
        return {};
    const auto it = body.find(key);
    return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Reads a wildcard part of the route's path as an id; index 0 is the first one. Nothing comes back
// when the part is missing or is not a whole number, and handlers treat that like an unknown id.
std::optional<std::int64_t> segmentNumber(const DemoCall& c, std::size_t index = 0)
{
    return c.segments.size() > index ? wholeNumber(c.segments[index]) : std::nullopt;
}

// Falls back to the id itself for a user who is not among the world's users, so an answer shows
// something even for a stranger.
std::string nameOf(const Sales& s, const std::string& id)
{
    const auto it = s.names.find(id);
    return it == s.names.end() ? id : it->second;
}

Json personJson(const Sales& s, const std::string& id)
{
    return { { "id", id }, { "fullname", nameOf(s, id) } };
}

bool grants(const Json& operations, const char* code)
{
    return std::any_of(operations.begin(), operations.end(), [&](const Json& o) { return o == code; });
}

// Cuts one page from rows that are already sorted and filtered. With 45 rows, offset=40 and
// limit=20 give the rows 40 to 44; an offset past the end gives an empty array. A limit of 0 is
// raised to 1 and one of 9999 is lowered to 500, and a negative offset counts as 0.
Json page(const std::vector<Json>& rows, const DemoCall& c)
{
    const int offset = std::max(0, c.queryNumber("offset", 0));
    const int limit = std::clamp(c.queryNumber("limit", 20), 1, 500);
    Json items = Json::array();
    for (std::size_t i = std::size_t(offset); i < rows.size() && int(items.size()) < limit; ++i)
        items.push_back(rows[i]);
    return items;
}

// Gives an empty name for an unknown customer, so a follow-up or opportunity whose customer does
// not exist can still be listed. The caller holds the customers' lock.
std::string customerName(const DemoCrmCustomers& crm, std::int64_t id)
{
    const auto* customer = crm.customer(id);
    return customer ? customer->json.value("name", std::string()) : std::string();
}

// Builds the row that both feeds and the detail route send. The result depends on the viewer in
// one member, "isLike", which is the text "1" or "0"; the counts come from the lists at the time
// of the call.
Json followUpJson(const Sales& s, const DemoCrmCustomers& crm, const FollowUp& f, const std::string& viewer,
    const std::string& fileBase)
{
    // Works on a copy, since the stored text must stay as it was sent. The comma goes in only when
    // something is already there: with no sent pictures and the ids a and b the result is base +
    // "a," + base + "b".
    std::string pictures = f.pictures;
    for (const auto& id : f.pictureIds)
        pictures += (pictures.empty() ? "" : ",") + fileBase + id;
    Json json { { "id", f.id }, { "customerId", f.customerId }, { "customerName", customerName(crm, f.customerId) },
        { "type", f.type }, { "content", f.content }, { "ownerId", f.from }, { "createdById", f.from },
        { "createdByIdInfo", personJson(s, f.from) }, { "createdAt", f.createdMs }, { "attachment", pictures },
        { "newAttachments", f.files }, { "likeCount", f.likes.size() }, { "replyCount", f.replies.size() },
        { "isLike", std::find(f.likes.begin(), f.likes.end(), viewer) != f.likes.end() ? "1" : "0" } };
    // Zero stands for no linked object, and the member is then left out rather than sent as 0.
    if (f.subId)
        json["subId"] = f.subId;
    // Only for type 1 does subId name an opportunity. When that opportunity has been deleted, the
    // name is sent as an empty text and the follow-up itself stays in the timeline.
    if (f.type == 1) {
        const auto it = s.opportunities.find(f.subId);
        json["opportunityName"] = it == s.opportunities.end() ? "" : it->second.value("name", "");
    }
    return json;
}

// The notes written through the customers' own route, as follow-ups here.
FollowUp fromCustomers(const DemoCrmCustomers::FollowUp& f)
{
    // The type stays 0 and subId stays 0, so a customer note is never taken for an opportunity's
    // comment. Likes and replies start empty, because the customers' record has no place for them.
    FollowUp out;
    out.id = f.id;
    out.customerId = f.customerId;
    out.from = f.from;
    out.content = f.content;
    out.pictures = f.pictures;
    out.files = f.files;
    out.createdMs = f.createdMs;
    return out;
}

// Every follow-up known, newest first (ties by id).
std::vector<const FollowUp*> allFollowUps(const Sales& s, const DemoCrmCustomers& crm, std::vector<FollowUp>& scratch)
{
    // Both the result and the caller depend on `scratch`: the returned pointers lead into it and
    // into s.followUps. It has to live as long as the result is used, and neither vector may be
    // changed in the meantime.
    scratch.clear();
    scratch.reserve(crm.followUps.size());
    // A note that followUpFor has copied here exists in both lists under the same id. Leaving out
    // the customers' one keeps it from showing twice, and the copy that stays is the one with the
    // likes and replies.
    std::set<std::int64_t> taken;
    for (const auto& f : s.followUps)
        taken.insert(f.id);
    for (const auto& f : crm.followUps)
        if (!taken.count(f.id))
            scratch.push_back(fromCustomers(f));
    // Pointers are gathered only after scratch is completely filled, so no later push_back can
    // move the elements they lead to.
    std::vector<const FollowUp*> all;
    for (const auto& f : s.followUps)
        all.push_back(&f);
    for (const auto& f : scratch)
        all.push_back(&f);
    // Sorting here means that the stored order does not matter to the feeds; a note copied over
    // late is appended at the end of s.followUps and still appears at its own time. For equal
    // times the higher id comes first.
    std::stable_sort(all.begin(), all.end(), [](const FollowUp* a, const FollowUp* b) {
        return a->createdMs != b->createdMs ? a->createdMs > b->createdMs : a->id > b->id;
    });
    return all;
}

// --- Opportunity grants ----------------------------------------------------

// The codes less those withheld.
Json grantedCodes(std::initializer_list<const char*> codes, const std::set<std::string>& withheld)
{
    // Keeps the order in which the codes are listed and returns an array even when nothing is
    // left. A withheld code that is not in the list has no effect.
    Json granted = Json::array();
    for (const char* code : codes)
        if (!withheld.count(code))
            granted.push_back(code);
    return granted;
}

// The grants the seed's "withhold" of an opportunity leaves.
Json opportunityOperations(const Json& stored)
{
    // An opportunity without "withhold" has an empty set here and so gets the full list. Entries
    // that are not texts are passed over.
    std::set<std::string> withheld;
    for (const auto& code : stored.value("withhold", Json::array()))
        if (code.is_string())
            withheld.insert(code.get<std::string>());
    return grantedCodes({ "OPPORTUNITY_ACCESS", "OPPORTUNITY_EDIT", "OPPORTUNITY_DELETE", "COMMENT_ACCESS", "COMMENT_CREATE",
                            "COMMENT_ENTER", "CUSTOMER_ENTER" },
        withheld);
}

// The grants of a customer's opportunity feed.
Json customerFeedOperations(const Sales& s, std::int64_t customerId)
{
    // Kept static so that the choice below is between two lasting sets and can be passed on by
    // reference, without a temporary copy for customers that withhold nothing.
    static const std::set<std::string> none;
    const auto it = s.feedWithheld.find(customerId);
    return grantedCodes({ "OPPORTUNITY_ACCESS", "OPPORTUNITY_CREATE", "OPPORTUNITY_EDIT", "OPPORTUNITY_DELETE" },
        it == s.feedWithheld.end() ? none : it->second);
}

// Turns a stored opportunity into the one sent to the client. "withhold" is taken out because the
// client sees its effect in "operations"; the customer's and owner's names are added at each call,
// so they follow the present customer data.
Json opportunityJson(const Sales& s, const DemoCrmCustomers& crm, const Json& stored)
{
    Json json = stored;
    json.erase("withhold");
    const std::int64_t customer = wholeNumber(stored.value("customerId", Json())).value_or(0);
    json["customerName"] = customerName(crm, customer);
    const std::string owner = textOf(stored, "owner");
    json["ownerInfo"] = personJson(s, owner);
    // Whoever may see an opportunity has every grant the seed leaves.
    json["operations"] = opportunityOperations(stored);
    return json;
}

using Answer = std::function<testsupport::FakeRestReply(Sales&, DemoCrmCustomers&, const DemoCall&)>;

// Asks the service at each call rather than once at registration, so the address used is the one
// that holds when the request is answered.
std::string fileBaseOf(const DemoServiceHooks& service)
{
    return service.endpoints().apiBase + "files/";
}

// A route over both states, the customers' lock first; "404" without a CRM.
DemoAnswer salesRoute(const DemoServiceHooks& service, Answer answer)
{
    // The handler keeps its own copies of `service` and `answer`, since it runs long after the
    // registering function has returned. Both locks stay held until the answer is complete, so an
    // answer function may use references into either state but must not take these locks again.
    return [service, answer](const DemoCall& c) {
        const auto crm = service.world.crmCustomers();
        if (!crm)
            return demoRefused("404", "演示服务没有客户");
        // opportunityCountOf is entered with the customers' lock held and then takes the sales'
        // one. Locking in the other order here could leave two threads waiting for each other.
        std::lock_guard crmLock(crm->mutex);
        auto& s = sales();
        std::lock_guard lock(s.mutex);
        // Compares the customers of this call with those already prepared. A freshly built world
        // has another object, so the grants are withheld there as well; for the same one the step
        // is skipped. The weak pointer keeps the static state from holding an old world's
        // customers alive.
        if (s.prepared.lock() != crm) {
            // Customers that let nobody write follow-ups.
            for (auto id : s.commentCreateWithheld)
                if (auto it = crm->customers.find(id); it != crm->customers.end())
                    it->second.withhold.insert("COMMENT_CREATE");
            s.prepared = crm;
        }
        return answer(s, *crm, c);
    };
}

// A linear search over the stored follow-ups only. The pointer leads into a vector, so it is good
// until the next follow-up is added.
FollowUp* followUpById(Sales& s, std::int64_t id)
{
    for (auto& f : s.followUps)
        if (f.id == id)
            return &f;
    return nullptr;
}

// A follow-up of either file by id; one of the customers' is copied here
// the first time it is asked for, and the copy stands for it from then on
// (its likes and replies live here).
FollowUp* followUpFor(Sales& s, DemoCrmCustomers& crm, std::int64_t id)
{
    // The sales' list is asked first, so once a note has been copied the search ends here and does
    // not copy it a second time.
    if (auto* f = followUpById(s, id))
        return f;
    for (const auto& f : crm.followUps)
        if (f.id == id) {
            // This push_back may move the whole vector, which ends the life of pointers to
            // follow-ups obtained earlier. The copy goes to the end regardless of its date;
            // allFollowUps sorts by time and leaves out the original with this id.
            s.followUps.push_back(fromCustomers(f));
            return &s.followUps.back();
        }
    return nullptr;
}

std::optional<std::int64_t> queryNumber(const DemoCall& c, const char* key)
{
    return wholeNumber(c.request.queryValue(key));
}

void addFollowUpRoutes(DemoRouteTable& routes, const DemoServiceHooks& service)
{
    routes.add("GET", "followup/feed/customer/*", salesRoute(service, [service](Sales& s, DemoCrmCustomers& crm, const DemoCall& c) {
        const std::string fileBase = fileBaseOf(service);
        const auto id = segmentNumber(c);
        // An unreadable id and an unknown customer get the same refusal. The order matters: the
        // grants below can be worked out only for a customer that exists.
        const auto* customer = id ? crm.customer(*id) : nullptr;
        if (!customer)
            return demoRefused("40012", "客户不存在");
        const Json operations = crm.operationsFor(*customer, c.userId);
        if (!grants(operations, "CUSTOMER_ACCESS"))
            return demoRefused("40003", kNoRight);
        std::vector<FollowUp> scratch;
        std::vector<Json> rows;
        for (const auto* f : allFollowUps(s, crm, scratch))
            if (f->customerId == customer->id)
                rows.push_back(followUpJson(s, crm, *f, c.userId, fileBase));
        // Passes on just the comment grants out of what the viewer holds on the customer. A
        // customer named in commentCreateWithheld lost COMMENT_CREATE in salesRoute, so that code
        // is missing here.
        Json granted = Json::array();
        for (const char* code : { "COMMENT_ACCESS", "COMMENT_CREATE", "COMMENT_ENTER" })
            if (grants(operations, code))
                granted.push_back(code);
        return demoOk({ { "items", page(rows, c) }, { "operations", granted } });
    }));
    routes.add("GET", "followup/feed/opportunity/*", salesRoute(service, [service](Sales& s, DemoCrmCustomers& crm, const DemoCall& c) {
        const std::string fileBase = fileBaseOf(service);
        const auto id = segmentNumber(c);
        if (!id || !s.opportunities.count(*id))
            return demoRefused("1", kNoOpportunity);
        std::vector<FollowUp> scratch;
        std::vector<Json> rows;
        // The type is tested along with subId because other types use subId for other objects. A
        // type 10 entry with subId 9800 must not appear under an opportunity that happens to have
        // the id 9800.
        for (const auto* f : allFollowUps(s, crm, scratch))
            if (f->type == 1 && f->subId == *id)
                rows.push_back(followUpJson(s, crm, *f, c.userId, fileBase));
        return demoOk({ { "items", page(rows, c) },
            { "operations", { "COMMENT_ACCESS", "COMMENT_CREATE", "COMMENT_ENTER" } } });
    }));
    routes.add("GET", "followup/likes", salesRoute(service, [](Sales& s, DemoCrmCustomers& crm, const DemoCall& c) {
        const auto id = queryNumber(c, "objectId");
        // Even this read may copy a customer's note into the sales' list, as followUpFor does for
        // whatever it finds there. The visible content does not change by it.
        const FollowUp* f = id ? followUpFor(s, crm, *id) : nullptr;
        if (!f)
            return demoRefused("1", kNoFollowUp);
        Json likes = Json::array();
        for (const auto& user : f->likes)
            likes.push_back({ { "createdById", user }, { "createdByIdInfo", personJson(s, user) } });
        return demoOk(likes);
    }));
    // The like toggle of the follow-up detail.
    routes.add("POST", "followup/likes", salesRoute(service, [](Sales& s, DemoCrmCustomers& crm, const DemoCall& c) {
        const auto id = c.body.is_object() ? wholeNumber(c.body.value("objectId", Json())) : std::nullopt;
        FollowUp* f = id ? followUpFor(s, crm, *id) : nullptr;
        if (!f)
            return demoRefused("1", kNoFollowUp);
        // The same request likes and takes the like back: the viewer's id is added when absent and
        // erased when present. Sending it twice therefore restores the former state, so a repeated
        // request is not harmless.
        const auto it = std::find(f->likes.begin(), f->likes.end(), c.userId);
        if (it == f->likes.end())
            f->likes.push_back(c.userId);
        else
            f->likes.erase(it);
        return demoOk(Json::object());
    }));
    routes.add("GET", "followup/replies", salesRoute(service, [](Sales& s, DemoCrmCustomers& crm, const DemoCall& c) {
        const auto id = queryNumber(c, "objectId");
        const FollowUp* f = id ? followUpFor(s, crm, *id) : nullptr;
        if (!f)
            return demoRefused("1", kNoFollowUp);
        Json replies = Json::array();
        for (const auto& r : f->replies) {
            // The time goes out as text here, whereas a follow-up's "createdAt" is a number.
            // "unread" is fixed at "0", as no reading state is kept.
            Json reply { { "id", r.id }, { "content", r.content }, { "createdAt", std::to_string(r.createdMs) },
                { "createdById", r.from }, { "createdByIdInfo", personJson(s, r.from) }, { "unread", "0" } };
            // The members about the answered user appear only for an answer to somebody; a reply
            // to the follow-up itself has neither of them.
            if (!r.replyTo.empty()) {
                reply["replyToId"] = r.replyTo;
                reply["replyToIdInfo"] = personJson(s, r.replyTo);
            }
            replies.push_back(std::move(reply));
        }
        return demoOk(replies);
    }));
    routes.add("POST", "followup/replies", salesRoute(service, [](Sales& s, DemoCrmCustomers& crm, const DemoCall& c) {
        const auto id = c.body.is_object() ? wholeNumber(c.body.value("objectId", Json())) : std::nullopt;
        FollowUp* f = id ? followUpFor(s, crm, *id) : nullptr;
        if (!f)
            return demoRefused("1", kNoFollowUp);
        const std::string content = textAt(c.body, "content");
        if (content.empty())
            return demoRefused("1", "请填写内容");
        // The number is drawn only after the checks above, so a refused reply uses none. The id is
        // also what the client gets back as the result.
        Reply r { s.nextId++, c.userId, content, textOf(c.body, "replyToId"), nowMs() };
        f->replies.push_back(r);
        return demoOk(r.id);
    }));
    routes.add("GET", "followup/*", salesRoute(service, [service](Sales& s, DemoCrmCustomers& crm, const DemoCall& c) {
        const std::string fileBase = fileBaseOf(service);
        const auto id = segmentNumber(c);
        const FollowUp* f = id ? followUpFor(s, crm, *id) : nullptr;
        if (!f)
            return demoRefused("1", kNoFollowUp);
        Json json = followUpJson(s, crm, *f, c.userId, fileBase);
        // The detail replaces the feed's customer-based grants with two fixed ones. COMMENT_CREATE
        // is not among them, whoever the viewer is.
        json["operations"] = { "COMMENT_ACCESS", "COMMENT_ENTER" };
        return demoOk(json);
    }));
}

void addOpportunityRoutes(DemoRouteTable& routes, const DemoServiceHooks& service)
{
    routes.add("GET", "opportunity/dict", salesRoute(service, [](Sales& s, DemoCrmCustomers&, const DemoCall&) {
        return demoOk(s.dictionary);
    }));
    routes.add("GET", "opportunity/feed/customer/*", salesRoute(service, [](Sales& s, DemoCrmCustomers& crm, const DemoCall& c) {
        const auto id = segmentNumber(c);
        // An id that cannot be read counts as customer 0 for the grants; the test in the loop then
        // lets no opportunity through, and the answer is an ordinary one with no items.
        const Json operations = customerFeedOperations(s, id.value_or(0));
        const bool mayRead = grants(operations, "OPPORTUNITY_ACCESS");
        std::vector<Json> rows;
        // Without OPPORTUNITY_ACCESS the list stays empty but the request still succeeds, and the
        // client sees the reason in "operations". Rows come in ascending id order, as the map
        // keeps them.
        for (const auto& [oid, o] : s.opportunities)
            if (id && mayRead && wholeNumber(o.value("customerId", Json())) == id)
                rows.push_back(opportunityJson(s, crm, o));
        return demoOk({ { "items", page(rows, c) }, { "operations", operations } });
    }));
    // One handler serves the three lists. The mode is copied into the lambda as a string, because
    // the handler runs after this loop is over.
    for (const char* mode : { "my", "sub", "all" }) {
        const std::string path = std::string("opportunity/") + mode;
        routes.add("POST", path.c_str(), salesRoute(service, [mode = std::string(mode)](Sales& s, DemoCrmCustomers& crm,
                                                                 const DemoCall& c) {
            // A viewer without subordinates has no entry here. "sub" is then empty for him and
            // "all" shows the same as "my".
            const auto managed = crm.subordinates.find(c.userId);
            std::vector<const Json*> matched;
            // A missing, empty or non-array "progress" means no filter by stage. Otherwise one
            // matching entry is enough, and since both sides go through wholeNumber, a sent "2"
            // matches a stored 2.
            const Json stages = c.body.is_object() ? c.body.value("progress", Json::array()) : Json::array();
            for (const auto& [id, o] : s.opportunities) {
                const std::string owner = textOf(o, "owner");
                const bool sub = managed != crm.subordinates.end()
                    && std::find(managed->second.begin(), managed->second.end(), owner) != managed->second.end();
                const bool wanted = mode == "my" ? owner == c.userId : mode == "sub" ? sub : owner == c.userId || sub;
                const bool staged = !stages.is_array() || stages.empty()
                    || std::any_of(stages.begin(), stages.end(),
                        [&](const Json& p) { return wholeNumber(p) == wholeNumber(o.value("progress", Json())); });
                if (wanted && staged)
                    matched.push_back(&o);
            }
            // The newest first, as the service lists them: one the user has
            // just made leads the first page; the world's own keep their
            // order after the new ones.
            std::stable_sort(matched.begin(), matched.end(), [](const Json* a, const Json* b) {
                // An opportunity without "createdAt" counts as 0 and so comes after the dated
                // ones. The stable sort then leaves the undated ones in the map's ascending id
                // order.
                return wholeNumber(a->value("createdAt", Json())).value_or(0) > wholeNumber(b->value("createdAt", Json())).value_or(0);
            });
            std::vector<Json> rows;
            for (const Json* o : matched)
                rows.push_back(opportunityJson(s, crm, *o));
            Json items = Json::array();
            // Here the paging comes in the body, not in the query, so page() cannot be used.
            // Without a limit 20 rows are sent; a limit of 0 gives an empty page, and offsets past
            // the end do too.
            const std::int64_t offset = c.body.is_object() ? wholeNumber(c.body.value("offset", Json())).value_or(0) : 0;
            const std::int64_t limit = c.body.is_object() ? wholeNumber(c.body.value("limit", Json())).value_or(20) : 20;
            for (std::size_t i = std::size_t(std::max<std::int64_t>(0, offset)); i < rows.size() && std::int64_t(items.size()) < limit; ++i)
                items.push_back(rows[i]);
            return demoOk({ { "items", items } });
        }));
    }
    routes.add("POST", "opportunity/create", salesRoute(service, [](Sales& s, DemoCrmCustomers& crm, const DemoCall& c) {
        // textAt gives an empty text for a body that is not an object, so this check also covers
        // the value() call below, which would throw on such a body.
        if (textAt(c.body, "name").empty())
            return demoRefused("1", "机会名称不能为空");
        const auto customer = wholeNumber(c.body.value("customerId", Json()));
        if (!customer || !crm.customer(*customer))
            return demoRefused("40012", "客户不存在");
        const std::int64_t id = s.nextId++;
        // The body is kept whole, with members this code does not know, so that they come back as
        // they were sent. The id, owner and creation time are set afterwards and thereby replace
        // whatever the body said about them.
        Json o = c.body;
        o["id"] = id;
        o["owner"] = c.userId;
        o["createdAt"] = nowMs();
        s.opportunities[id] = o;
        return demoOk(id);
    }));
    routes.add("POST", "opportunity/*/update", salesRoute(service, [](Sales& s, DemoCrmCustomers&, const DemoCall& c) {
        const auto id = segmentNumber(c);
        auto it = id ? s.opportunities.find(*id) : s.opportunities.end();
        if (it == s.opportunities.end())
            return demoRefused("1", kNoOpportunity);
        // Only the listed members are taken over. A change to the id, the owner or the customer is
        // ignored, and members left out of the body keep their old values.
        if (c.body.is_object())
            for (const char* key : { "name", "expectedAmount", "expectedTime", "level", "progress", "description" })
                if (c.body.contains(key))
                    it->second[key] = c.body[key];
        return demoOk(Json::object());
    }));
    routes.add("DELETE", "opportunity/*/delete", salesRoute(service, [](Sales& s, DemoCrmCustomers&, const DemoCall& c) {
        const auto id = segmentNumber(c);
        // erase() returns how many entries went, so 0 means the id was unknown. Follow-ups on the
        // opportunity are left in place: they stay in the customer's timeline with an empty
        // opportunity name.
        if (!id || !s.opportunities.erase(*id))
            return demoRefused("1", kNoOpportunity);
        return demoOk(Json::object());
    }));
    routes.add("POST", "opportunity/*/comment", salesRoute(service, [](Sales& s, DemoCrmCustomers&, const DemoCall& c) {
        const auto id = segmentNumber(c);
        auto it = id ? s.opportunities.find(*id) : s.opportunities.end();
        if (it == s.opportunities.end())
            return demoRefused("1", kNoOpportunity);
        FollowUp f;
        f.id = s.nextId++;
        // Taking the customer over from the opportunity is what makes the comment show in the
        // customer's timeline as well as in the opportunity's.
        f.customerId = wholeNumber(it->second.value("customerId", Json())).value_or(0);
        f.type = 1;
        f.subId = *id;
        f.from = c.userId;
        f.content = textAt(c.body, "content");
        f.pictures = textAt(c.body, "attachment");
        // value() answers null for a missing member, so the array test also proves that it exists.
        // That matters because the following [] reads a constant object, where a missing key is
        // not allowed.
        if (c.body.is_object() && c.body.value("newAttachments", Json()).is_array())
            f.files = c.body["newAttachments"];
        // Text, pictures or files alone are enough; only a comment with none of them is refused.
        // Its number has been drawn by then, so a refusal leaves a gap in the ids.
        if (f.content.empty() && f.pictures.empty() && f.files.empty())
            return demoRefused("1", "请填写内容");
        f.createdMs = nowMs();
        s.followUps.push_back(f);
        return demoOk(f.id);
    }));
    // "portal" and "view": the record in "item"; "objectId" (a notification's
    // subject, which names the opportunity itself here): the record as "data".
    for (const char* kind : { "portal", "view" }) {
        const std::string path = std::string("opportunity/*/") + kind;
        routes.add("GET", path.c_str(), salesRoute(service, [](Sales& s, DemoCrmCustomers& crm, const DemoCall& c) {
            const auto id = segmentNumber(c);
            auto it = id ? s.opportunities.find(*id) : s.opportunities.end();
            if (it == s.opportunities.end())
                return demoRefused("1", kNoOpportunity);
            return demoOk({ { "item", opportunityJson(s, crm, it->second) } });
        }));
    }
    routes.add("GET", "opportunity/*/objectId", salesRoute(service, [](Sales& s, DemoCrmCustomers& crm, const DemoCall& c) {
        const auto id = segmentNumber(c);
        auto it = id ? s.opportunities.find(*id) : s.opportunities.end();
        if (it == s.opportunities.end())
            return demoRefused("1", kNoOpportunity);
        return demoOk(opportunityJson(s, crm, it->second));
    }));
}

void addOpenSeaRoutes(DemoRouteTable& routes, const DemoServiceHooks& service)
{
    // Claiming: the customer leaves its open sea and becomes the viewer's.
    routes.add("POST", "opensea/customer/acquire", salesRoute(service, [](Sales&, DemoCrmCustomers& crm, const DemoCall& c) {
        const auto customer = c.body.is_object() ? wholeNumber(c.body.value("customerId", Json())) : std::nullopt;
        auto it = customer ? crm.customers.find(*customer) : crm.customers.end();
        if (it == crm.customers.end())
            return demoRefused("40012", "客户不存在");
        // Reached only when the customer id was read from the body, which shows that the body is
        // an object and value() can be called on it.
        const auto sea = wholeNumber(c.body.value("openseaId", Json()));
        // The sea is named as a number or text in the request and kept as text, hence the
        // conversion. A customer already claimed has an empty openseaId, so a second claim ends
        // here, as does one that names the wrong sea.
        if (it->second.openseaId.empty() || !sea || std::to_string(*sea) != it->second.openseaId)
            return demoRefused("1", "该客户已被领取");
        // The sea and the owner change together under the customers' lock, which keeps the rule
        // that a customer in an open sea has no owner.
        it->second.openseaId.clear();
        it->second.owner = c.userId;
        it->second.json["updatedAt"] = nowMs();
        return demoOk(Json::object());
    }));
}

// The generated history of one customer: `count` follow-ups, one an hour
// back from the start, cycling through `types`, with pictures on every
// third note, files on every fourth, likes and replies on every other.
void generateTimeline(Sales& s, const Json& settings, const std::string& at, Seed& seed, DemoWorld::State& state)
{
    const std::int64_t customer = wholeNumber(settings.value("customerId", Json())).value_or(0);
    if (!customer)
        fail(at + ".customerId", "must be a whole number");
    // Negative counts become 0 and large ones stop at 2000. With 0 the settings are still checked
    // and the pictures made, but no entry is added.
    const int count = std::clamp(settings.value("count", 0), 0, 2000);
    const Json types = settings.value("types", Json::array({ 0 }));
    const Json people = settings.value("people", Json::array());
    const std::int64_t opportunity = settings.value("opportunityId", std::int64_t(0));
    std::vector<std::string> from;
    // get() throws for an entry that is not a text, so a wrong "people" list stops the start
    // instead of being passed over.
    for (const auto& p : people)
        from.push_back(p.get<std::string>());
    if (from.empty() || !types.is_array() || types.empty())
        fail(at, "needs \"people\" and \"types\"");
    state.knownUsers(from, at + ".people");
    // Four pictures and one file are made once and shared by the whole history, so even 2000
    // entries add just these. Despite the vector's name it holds ids, which followUpJson
    // completes.
    std::vector<std::string> pictureUrls;
    for (int i = 0; i < 4; ++i) {
        SeedAttachment attachment;
        const unsigned colours[] = { 0x5a8fd0, 0xd08a5a, 0x6cb06c, 0xb06cb0 };
        char colour[16];
        // Prints the colour as six hex digits with leading zeros, so 0x5a8fd0 becomes "#5a8fd0".
        // That is seven characters and the closing zero, well within the 16 of the buffer.
        std::snprintf(colour, sizeof colour, "#%06x", colours[i]);
        readSeedAttachment(Json { { "picture", { { "width", 320 }, { "height", 240 }, { "colour", colour } } } },
            at + ".pictures", state, attachment);
        pictureUrls.push_back(textOf(attachment.content, "id"));
    }
    SeedAttachment fileAttachment;
    readSeedAttachment(Json { { "file", { { "name", "拜访纪要.txt" }, { "text", "拜访纪要：客户关心交付周期。" } } } },
        at + ".files", state, fileAttachment);
    const std::string notes[] = { "电话沟通了二期需求，客户希望下月初给出报价。", "上门拜访，演示了移动审批和考勤。",
        "客户采购部确认预算，等待总经理签字。", "发送了产品白皮书和案例，约下周复盘。" };
    // What an entry carries is derived from its index alone, without random numbers, which is why
    // equal settings give equal content. The index counts backwards in time: the higher it is, the
    // older the entry.
    for (int i = 0; i < count; ++i) {
        FollowUp f;
        f.id = s.nextId++;
        f.customerId = customer;
        f.type = wholeNumber(types[std::size_t(i) % types.size()]).value_or(0);
        f.from = from[std::size_t(i) % from.size()];
        // Entries lie seven hours apart: index 0 is 7 hours before the start, index 1 is 14 hours,
        // and index 23 is 168 hours, a full week.
        f.createdMs = seed.startMs - std::int64_t(i + 1) * 3600000 * 7;
        // One day after the entry itself. It serves as the due date of a type 12 entry and as the
        // beginning of a type 13 one, which ends 5400000 ms, or 90 minutes, later.
        const std::int64_t startMs = f.createdMs + 86400000;
        switch (f.type) {
        case 10:
            f.subId = 9800 + i;
            // dump() stores the linked object as JSON text inside "content", so the client has to
            // parse that member once more for types 10 to 13.
            f.content = Json { { "title", "拜访客户" }, { "poi", "博远光电总部" }, { "place", "苏州工业园区星湖街 328 号" } }.dump();
            break;
        case 11:
            f.subId = 9800 + i;
            f.content = Json { { "title", "第" + std::to_string(i + 1) + "周工作周报" },
                { "content", "本周完成了客户需求调研，整理了报价单，下周安排演示。" } }.dump();
            break;
        case 12:
            f.subId = 9800 + i;
            // Every fourth index, starting with 0, gets no principals and a null due date; the
            // others name the first and last of the people. With a single person in the settings
            // that person is named twice.
            f.content = Json { { "title", "准备报价单" }, { "principalIds", i % 4 ? Json::array({ from[0], from.back() }) : Json::array() },
                { "dueDate", i % 4 ? Json(startMs) : Json(nullptr) } }.dump();
            break;
        case 13:
            f.subId = 9800 + i;
            f.content = Json { { "content", "与客户技术负责人开会" }, { "startAt", startMs }, { "endAt", startMs + 5400000 } }.dump();
            break;
        default:
            if (f.type == 1)
                f.subId = opportunity;
            f.content = notes[std::size_t(i) % 4];
            // Here i is a multiple of 3, so i % 6 is 0 or 3 and a note has either one picture or
            // four: index 0 gets one, 3 gets four, 6 gets one again.
            if (i % 3 == 0) {
                const int n = 1 + i % 6;
                for (int k = 0; k < n; ++k)
                    f.pictureIds.push_back(pictureUrls[std::size_t(k) % pictureUrls.size()]);
            }
            // Indices 1, 5, 9 and so on carry the file i % 3 + 1 times: index 1 twice, 5 three
            // times, 9 once.
            if (i % 4 == 1) {
                for (int k = 0; k <= i % 3; ++k)
                    f.files.push_back(fileAttachment.content);
                // Every second note with files, at index 1, 9, 17 and on, loses its text, which
                // gives the history entries made of attachments alone.
                if (i % 8 == 1)
                    f.content.clear();
            }
        }
        // Even entries are liked by the first i % n + 1 of the n people. With three people, index
        // 0 has one like, 2 has three and 4 has two.
        if (i % 2 == 0)
            for (std::size_t k = 0; k <= std::size_t(i) % from.size(); ++k)
                f.likes.push_back(from[k]);
        // Odd entries have i % 3 + 1 replies: two at index 1, one at 3, three at 5. They are dated
        // one minute apart after the entry, and each draws its id from the common counter.
        if (i % 2 == 1)
            for (int k = 0; k < 1 + i % 3; ++k)
                f.replies.push_back({ s.nextId++, from[std::size_t(k) % from.size()],
                                        "收到，" + std::to_string(k + 1) + "号跟进。", {}, f.createdMs + (k + 1) * 60000 });
        s.followUps.push_back(std::move(f));
    }
}

// The replies seeded with a follow-up ("replies" [{"from", "content",
// "replyTo"?, "minutesAgo"}]), numbered after every seeded id.
void readSeededReplies(Sales& s, const Json& followUps, const Seed& seed, DemoWorld::State& state)
{
    // Runs after the follow-ups are stored and nextId is set. `followUps` is the seed's array, so
    // entries are matched to the stored ones by id and not by position.
    for (std::size_t i = 0; i < followUps.size(); ++i) {
        const Json& item = followUps[i];
        const Json replies = item.value("replies", Json::array());
        const auto id = wholeNumber(item.value("id", Json()));
        auto f = std::find_if(s.followUps.begin(), s.followUps.end(), [&](const FollowUp& x) { return id && x.id == *id; });
        // Nothing is to be done for an entry without replies. The second test guards the f-> below
        // against an entry that has no stored counterpart.
        if (replies.empty() || f == s.followUps.end())
            continue;
        for (std::size_t j = 0; j < replies.size(); ++j) {
            const std::string at = "crmSales.followups[" + std::to_string(i) + "].replies[" + std::to_string(j) + "]";
            Reply r { s.nextId++, requiredText(replies[j], "from", at), replies[j].value("content", std::string()),
                replies[j].value("replyTo", std::string()), seed.startMs - minutesAgoMs(replies[j], at) };
            state.knownUsers({ r.from }, at);
            // Replies keep the order of the seed; they are not sorted by "minutesAgo". Adding to
            // this inner list leaves s.followUps itself unmoved, so the iterator stays usable
            // through the loop.
            f->replies.push_back(std::move(r));
        }
    }
}

// "customerOpportunities" {"customerId", "count", "owner", "firstId"}: that
// many opportunities of one customer, over the stages and levels in turn;
// "opportunityFeedWithheld" {customer id: [codes]}: the grants that
// customer's opportunity feed withholds. The highest id made.
std::int64_t readOpportunitySeedExtras(Sales& s, const Json& crm, const Seed& seed, DemoWorld::State& state)
{
    // Stays 0 when no opportunities are made, which changes nothing in the caller, as it takes the
    // larger of this and its own highest id.
    std::int64_t highest = 0;
    const Json many = crm.value("customerOpportunities", Json());
    if (many.is_object()) {
        const std::string at = "crmSales.customerOpportunities";
        const auto customer = wholeNumber(many.value("customerId", Json()));
        const auto firstId = wholeNumber(many.value("firstId", Json()));
        if (!customer || !firstId)
            fail(at, "needs whole-number \"customerId\" and \"firstId\"");
        const std::string owner = requiredText(many, "owner", at);
        state.knownUsers({ owner }, at);
        const std::int64_t count = std::clamp<std::int64_t>(many.value("count", std::int64_t(0)), 0, 1000);
        for (std::int64_t i = 0; i < count; ++i) {
            // With firstId 5000 and count 3 the ids are 5000 to 5002, the amounts 10000, 12500 and
            // 15000, and the expected dates 3, 6 and 9 days after the start. Stages run from 1 to
            // 6 and levels from 1 to 3, then begin again. An opportunity already stored under one
            // of these ids is replaced.
            const std::int64_t id = *firstId + i;
            s.opportunities[id] = { { "id", id }, { "name", "批量采购第" + std::to_string(i + 1) + "期" },
                { "customerId", *customer }, { "owner", owner }, { "expectedAmount", 10000 + 2500 * i },
                { "expectedTime", seed.startMs + (i + 1) * 86400000 * 3 }, { "progress", i % 6 + 1 }, { "level", i % 3 + 1 },
                { "description", "" } };
            highest = std::max(highest, id);
        }
    }
    // Held in a local because items() only refers to its object; called on the temporary that
    // value() returns, it would leave the loop reading a value that is gone.
    const Json withheld = crm.value("opportunityFeedWithheld", Json::object());
    for (const auto& [key, codes] : withheld.items()) {
        // JSON keys are texts, so the customer id is parsed from one. A key that is no whole
        // number, or codes that are no array, are passed over without an error.
        const auto customer = wholeNumber(key);
        if (!customer || !codes.is_array())
            continue;
        for (const auto& code : codes)
            if (code.is_string())
                s.feedWithheld[*customer].insert(code.get<std::string>());
    }
    return highest;
}

// The number of opportunities of a customer, for its record (the customers'
// lock is held by the caller; this takes the sales' one after it).
std::int64_t opportunityCountOf(std::int64_t customerId)
{
    // Must not be called by code that already holds the sales' lock, such as an answer function in
    // salesRoute, because the mutex cannot be taken twice by one thread.
    auto& s = sales();
    std::lock_guard lock(s.mutex);
    std::int64_t count = 0;
    // Counts by adding the comparison's 0 or 1. An opportunity whose customer id cannot be read
    // compares unequal to every id and is not counted.
    for (const auto& [id, o] : s.opportunities)
        count += wholeNumber(o.value("customerId", Json())) == customerId;
    return count;
}

// Exact to the second only: the last three digits of the result are 0.
std::int64_t nowMsForContracts()
{
    return static_cast<std::int64_t>(std::time(nullptr)) * 1000;
}

} // namespace democrmsales

// --- Contracts, payment plans and payment records ----------------------------
// "crmSales"."contracts": {"items" [{"id", "name", "customerId",
// "opportunityId"?, "signedPerson", "customerSignedPerson"?, "totalAmount",
// "discount"?, "payType", "signedDaysAgo", "contractNum"?, "description"?,
// "plans"? [{"stage", "receivable", "daysAhead"}], "records"? [{"stage",
// "paidAmount", "payType", "isInvoice", "daysAgo"}], "generate"? {"count"}}],
// "createPreRefusedUsers" [user ids], "createRefusedCustomers" [{"id",
// "message"}]}. Amounts are kept in cents; a contract's paid amount is the
// sum of its records, a plan's that of its stage's records. A "generate"
// entry adds that many plans and records, over every pay type.
namespace democontracts {

// The contracts' own state under its own lock. Plans and records are kept apart from their
// contracts and point to them by "contractId", so paid amounts are added up when asked for and
// nothing has to be kept in step.
struct Contracts {
    std::mutex mutex;
    std::map<std::int64_t, Json> contracts;   // as sent, amounts in cents under "...Cents"
    std::map<std::int64_t, Json> plans;
    std::map<std::int64_t, Json> records;
    // Asked by "contract/create/pre" alone; the create route itself goes by refusedCustomers and
    // the viewer's grants.
    std::set<std::string> preRefusedUsers;
    std::map<std::int64_t, std::string> refusedCustomers;
    // After seeding, new contracts, plans and records all draw from this one counter.
    std::int64_t nextId = 1;
};

// Kept for the whole process like the sales' state, so readContracts has to reset each member
// before it fills them for a new world.
Contracts& contracts()
{
    static Contracts kept;
    return kept;
}

constexpr const char* kNoContract = "合同不存在";

// Cents of an amount sent as a number or a text ("0.29" is 29).
std::optional<std::int64_t> centsOf(const Json& value)
{
    std::string text;
    if (value.is_number_integer())
        return value.get<std::int64_t>() * 100;
    // dump() writes the shortest text that reads back as the same number, so 0.29 becomes "0.29"
    // and then 29. Multiplying the floating-point value by 100 and cutting it off could give 28
    // instead.
    if (value.is_number_float())
        text = value.dump();
    else if (value.is_string())
        text = value.get<std::string>();
    else
        return std::nullopt;
    const auto dot = text.find('.');
    const std::string whole = text.substr(0, dot);
    std::string fraction = dot == std::string::npos ? std::string() : text.substr(dot + 1);
    // Padding and cutting always leaves two digits: nothing becomes "00", "5" becomes "50", and
    // "239" becomes "23", so further decimals are dropped and not rounded.
    fraction = (fraction + "00").substr(0, 2);
    // The sign is taken from the text before the digits are converted. It would otherwise be lost
    // for "-0.29", whose whole part converts to 0.
    const bool negative = !whole.empty() && whole[0] == '-';
    const std::string digits = negative ? whole.substr(1) : whole;
    // Allows ".5", which is 50 cents, but not an empty text or ".". With at most 15 digits before
    // the point the value times 100 stays well within 64 bits.
    if ((digits.empty() && fraction == "00") || digits.size() > 15
        || digits.find_first_not_of("0123456789") != std::string::npos
        || fraction.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const std::int64_t cents = (digits.empty() ? 0 : std::stoll(digits)) * 100 + std::stoll(fraction);
    return negative ? -cents : cents;
}

// Sends whole amounts as integers and others with decimals: 2900 becomes 29 and 29 becomes 0.29.
// This is the only step where an amount leaves whole cents, and it is done just for output.
Json centsJson(std::int64_t cents)
{
    if (cents % 100 == 0)
        return cents / 100;
    return static_cast<double>(cents) / 100.0;
}

// The id is stored as the client or the seed sent it, a number or a text. Zero stands for one that
// cannot be read.
std::int64_t customerOfContract(const Json& c)
{
    return democrmsales::wholeNumber(c.value("customerId", Json())).value_or(0);
}

// What the viewer may do with the contracts of a customer: everything as its
// owner or the owner's manager, reading as a joint follower, nothing else.
Json contractOperations(const DemoCrmCustomers& crm, std::int64_t customerId, const std::string& viewer)
{
    const auto* customer = crm.customer(customerId);
    if (!customer)
        return Json::array();
    // Contract rights are not stored but follow from the customer's grants at each call, so they
    // change as soon as the customer gets another owner. CUSTOMER_EDIT opens the full list here.
    const Json grants = crm.operationsFor(*customer, viewer);
    if (democrmsales::grants(grants, "CUSTOMER_EDIT"))
        return { "CONTRACT_ACCESS", "CONTRACT_CREATE", "CONTRACT_EDIT", "CONTRACT_DELETE", "CONTRACT_PLAN_ACCESS",
            "CONTRACT_PLAN_CREATE", "CONTRACT_PLAN_EDIT", "CONTRACT_RECORD_ACCESS", "CONTRACT_RECORD_CREATE",
            "CONTRACT_RECORD_EDIT" };
    // A customer in an open sea has no owner; seeing such a customer does not open its contracts.
    if (democrmsales::grants(grants, "CUSTOMER_ACCESS") && !customer->owner.empty())
        return { "CONTRACT_ACCESS", "CONTRACT_PLAN_ACCESS", "CONTRACT_RECORD_ACCESS" };
    return Json::array();
}

// Adds up the records of one contract: all of them without a stage, or those of the given stage.
// It goes through the whole record table at each call.
std::int64_t paidOf(const Contracts& k, std::int64_t contractId, const std::optional<std::int64_t>& stage)
{
    std::int64_t paid = 0;
    for (const auto& [id, r] : k.records)
        if (r.value("contractId", std::int64_t(0)) == contractId
            && (!stage || democrmsales::wholeNumber(r.value("stage", Json())) == stage))
            paid += r.value("paidAmountCents", std::int64_t(0));
    return paid;
}

// Makes the contract as the client sees it from the stored one. The caller holds the customers'
// and the contracts' locks; the sales' lock is taken briefly inside, so it must not be held
// already.
Json contractJson(const Contracts& k, const DemoCrmCustomers& crm, const Json& stored, const std::string& viewer)
{
    Json json = stored;
    const std::int64_t id = stored.value("id", std::int64_t(0));
    json["totalAmount"] = centsJson(stored.value("totalAmountCents", std::int64_t(0)));
    // Computed anew each time, so a created, changed or deleted record shows at once without any
    // update of the contract.
    json["paidAmount"] = centsJson(paidOf(k, id, std::nullopt));
    json.erase("totalAmountCents");
    const std::int64_t customerId = customerOfContract(stored);
    json["customerName"] = democrmsales::customerName(crm, customerId);
    // The member "opportunityName" is missing both for a contract without an opportunity and for
    // one whose opportunity has been deleted.
    if (const auto opportunity = democrmsales::wholeNumber(stored.value("opportunityId", Json()))) {
        auto& s = democrmsales::sales();
        std::lock_guard lock(s.mutex);
        if (const auto it = s.opportunities.find(*opportunity); it != s.opportunities.end())
            json["opportunityName"] = it->second.value("name", std::string());
    }
    // A customer in an open sea gets neither of the two owner members.
    if (const auto* customer = crm.customer(customerId); customer && !customer->owner.empty()) {
        json["customerOwnerId"] = customer->owner;
        // nameOf is a std::function that may be unset, and calling it then would throw; the id
        // stands in for the name in that case.
        json["customerOwnerIdInfo"] = { { "id", customer->owner },
            { "fullname", crm.nameOf ? crm.nameOf(customer->owner) : customer->owner } };
    }
    const std::string signer = textOf(stored, "signedPerson");
    json["signedPersonName"] = crm.nameOf ? crm.nameOf(signer) : signer;
    json["operations"] = contractOperations(crm, customerId, viewer);
    return json;
}

// Serves both tables: a plan keeps its amount under "receivableCents", a record under
// "paidAmountCents", and either is sent in currency units under the name without "Cents".
Json paymentJson(const Contracts& k, const DemoCrmCustomers& crm, const Json& stored, bool plan)
{
    Json json = stored;
    const char* key = plan ? "receivable" : "paidAmount";
    json[key] = centsJson(stored.value(std::string(key) + "Cents", std::int64_t(0)));
    json.erase(std::string(key) + "Cents");
    // What has been paid on a plan is the sum of the records with the same contract and stage. Two
    // plans of one stage therefore both show the full sum.
    if (plan)
        json["paidAmount"] = centsJson(paidOf(k, stored.value("contractId", std::int64_t(0)),
            democrmsales::wholeNumber(stored.value("stage", Json()))));
    json["stage"] = textOf(stored, "stage");
    const std::string owner = textOf(stored, "owner");
    json["ownerInfo"] = { { "id", owner }, { "fullname", crm.nameOf ? crm.nameOf(owner) : owner } };
    return json;
}

// Whether the viewer sees the contract at all.
bool visible(const DemoCrmCustomers& crm, const Json& c, const std::string& viewer)
{
    return democrmsales::grants(contractOperations(crm, customerOfContract(c), viewer), "CONTRACT_ACCESS");
}

// A route over the customers and the contracts, the customers' lock first.
DemoAnswer contractRoute(const DemoServiceHooks& service,
    std::function<testsupport::FakeRestReply(Contracts&, DemoCrmCustomers&, const DemoCall&)> answer)
{
    return [service, answer](const DemoCall& c) {
        const auto crm = service.world.crmCustomers();
        if (!crm)
            return demoRefused("404", "演示服务没有客户");
        std::lock_guard crmLock(crm->mutex);
        auto& k = contracts();
        // Taken after the customers' lock; contractJson may take the sales' one while both are
        // held.
        std::lock_guard lock(k.mutex);
        return answer(k, *crm, c);
    };
}

// The writable members of a body; amounts in cents. A refusal's message,
// or nothing.
std::optional<std::string> takeContract(Json& stored, const Json& body)
{
    if (textOf(body, "name").empty())
        return std::string("合同标题不能为空");
    const auto total = centsOf(body.value("totalAmount", Json()));
    // The upper limit in cents is an amount of 999999999999.99. Zero is allowed.
    if (!total || *total < 0 || *total > 99999999999999)
        return std::string("合同金额不正确");
    // Members outside this list, such as "id" or "createdAt", cannot be changed through a body.
    // The amount is left out because it is stored as cents below.
    for (const char* key : { "name", "customerId", "opportunityId", "discount", "signedDate", "signedPerson",
             "customerSignedPerson", "payType", "startDate", "endDate", "contractNum", "description", "attachments",
             "newAttachments" })
        if (body.contains(key))
            stored[key] = body[key];
    stored["totalAmountCents"] = *total;
    return std::nullopt;
}

// Checks the stage and the amount before it writes. It copies "contractId" as sent, so both
// callers write the proper one again afterwards.
std::optional<std::string> takePayment(Json& stored, const Json& body, bool plan)
{
    const auto stage = democrmsales::wholeNumber(body.value("stage", Json()));
    if (!stage || *stage < 1 || *stage > 30)
        return std::string("期数必须在1～30之间");
    const char* key = plan ? "receivable" : "paidAmount";
    const auto amount = centsOf(body.value(key, Json()));
    if (!amount || *amount < 0 || *amount > 99999999999999)
        return std::string("金额不正确");
    for (const char* k : { "contractId", "owner", "paidDate", "payType", "isInvoice", "description", "attachments",
             "newAttachments" })
        if (body.contains(k))
            stored[k] = body[k];
    stored["stage"] = *stage;
    stored[std::string(key) + "Cents"] = *amount;
    return std::nullopt;
}

// Registers one set of routes for plans or for records; the flag picks the paths, the grant codes
// and the table. It is called once for each kind.
void addPaymentRoutes(DemoRouteTable& routes, const DemoServiceHooks& service, bool plan)
{
    const std::string kind = plan ? "plan" : "record";
    const char* access = plan ? "CONTRACT_PLAN_ACCESS" : "CONTRACT_RECORD_ACCESS";
    const char* create = plan ? "CONTRACT_PLAN_CREATE" : "CONTRACT_RECORD_CREATE";
    const char* edit = plan ? "CONTRACT_PLAN_EDIT" : "CONTRACT_RECORD_EDIT";
    // The written return type is needed: without it the lambda would return a copy of the map, and
    // changes would be lost, as would the meaning of comparing find() with end().
    auto table = [plan](Contracts& k) -> std::map<std::int64_t, Json>& { return plan ? k.plans : k.records; };
    auto grantsOn = [](const Contracts& k, const DemoCrmCustomers& crm, std::int64_t contractId, const std::string& viewer) {
        const auto it = k.contracts.find(contractId);
        // A contract that is gone gives no grants, so the checks that follow refuse the call
        // instead of reading a missing entry.
        return it == k.contracts.end() ? Json::array() : contractOperations(crm, customerOfContract(it->second), viewer);
    };
    // The handlers capture by copy, including the two lambdas above and the pointers to the code
    // texts, which are literals and last as long as the program.
    routes.add("GET", ("contract/*/" + kind + "/feed").c_str(),
        contractRoute(service, [=](Contracts& k, DemoCrmCustomers& crm, const DemoCall& c) {
            const auto id = democrmsales::segmentNumber(c);
            if (!id || !k.contracts.count(*id))
                return demoRefused("1", kNoContract);
            const Json operations = grantsOn(k, crm, *id, c.userId);
            if (!democrmsales::grants(operations, access))
                return demoRefused("1", "你没有查看的权限");
            Json items = Json::array();
            // Entries come in ascending id order and all at once; this feed has no paging.
            for (const auto& [pid, p] : table(k))
                if (p.value("contractId", std::int64_t(0)) == *id)
                    items.push_back(paymentJson(k, crm, p, plan));
            return demoOk({ { "items", items }, { "operations", operations } });
        }));
    routes.add("GET", ("contract/" + kind + "/*/view").c_str(),
        contractRoute(service, [=](Contracts& k, DemoCrmCustomers& crm, const DemoCall& c) {
            const auto id = democrmsales::segmentNumber(c);
            const auto it = id ? table(k).find(*id) : table(k).end();
            if (it == table(k).end())
                return demoRefused("1", "记录不存在");
            return demoOk({ { "item", paymentJson(k, crm, it->second, plan) },
                { "operations", grantsOn(k, crm, it->second.value("contractId", std::int64_t(0)), c.userId) } });
        }));
    routes.add("POST", ("contract/" + kind + "/create").c_str(),
        contractRoute(service, [=](Contracts& k, DemoCrmCustomers& crm, const DemoCall& c) {
            const auto contractId = democrmsales::wholeNumber(c.body.value("contractId", Json()));
            if (!contractId || !k.contracts.count(*contractId))
                return demoRefused("1", kNoContract);
            if (!democrmsales::grants(grantsOn(k, crm, *contractId, c.userId), create))
                return demoRefused("1", "你没有添加的权限");
            Json stored = { { "id", k.nextId } };
            // nextId is read above and raised only at the return, so a refused entry uses up no
            // number.
            if (auto refused = takePayment(stored, c.body, plan))
                return demoRefused("1", *refused);
            // Replaces the contractId copied from the body, which may be the text "12", with the
            // number. The other routes read it as an integer, and value() throws when the stored
            // member has another type.
            stored["contractId"] = *contractId;
            table(k)[k.nextId] = stored;
            return demoOk(k.nextId++);
        }));
    routes.add("POST", ("contract/" + kind + "/*/update").c_str(),
        contractRoute(service, [=](Contracts& k, DemoCrmCustomers& crm, const DemoCall& c) {
            const auto id = democrmsales::segmentNumber(c);
            const auto it = id ? table(k).find(*id) : table(k).end();
            if (it == table(k).end())
                return demoRefused("1", "记录不存在");
            const std::int64_t contractId = it->second.value("contractId", std::int64_t(0));
            if (!democrmsales::grants(grantsOn(k, crm, contractId, c.userId), edit))
                return demoRefused("1", "你没有修改的权限");
            Json stored = it->second;
            if (auto refused = takePayment(stored, c.body, plan))
                return demoRefused("1", *refused);
            // Puts back the original contract, so an update cannot move the entry to another one,
            // whatever the body says.
            stored["contractId"] = contractId;
            it->second = stored;
            return demoOk(*id);
        }));
    routes.add("POST", ("contract/" + kind + "/*/delete").c_str(),
        contractRoute(service, [=](Contracts& k, DemoCrmCustomers& crm, const DemoCall& c) {
            const auto id = democrmsales::segmentNumber(c);
            const auto it = id ? table(k).find(*id) : table(k).end();
            if (it == table(k).end())
                return demoRefused("1", "记录不存在");
            // There is no separate code for deleting a plan or record, so the grant to edit covers
            // it.
            if (!democrmsales::grants(grantsOn(k, crm, it->second.value("contractId", std::int64_t(0)), c.userId), edit))
                return demoRefused("1", "你没有删除的权限");
            table(k).erase(it);
            return demoOk(nullptr);
        }));
}

// The first instant (GMT, milliseconds) of the month after the one starting
// at `monthMs`.
std::int64_t nextMonthMs(std::int64_t monthMs)
{
    std::time_t t = static_cast<std::time_t>(monthMs / 1000);
    std::tm tm {};
    gmtime_r(&t, &tm);
    // For December this gives month 12, which timegm carries over to January of the next year. The
    // input has to be the first of a month: from 31 January the result would be 31 February, which
    // rolls over into March.
    tm.tm_mon += 1;
    return static_cast<std::int64_t>(timegm(&tm)) * 1000;
}

void addContractRoutes(DemoRouteTable& routes, const DemoServiceHooks& service)
{
    routes.add("GET", "contract/create/pre", contractRoute(service, [](Contracts& k, DemoCrmCustomers&, const DemoCall& c) {
        if (k.preRefusedUsers.count(c.userId))
            return demoOk({ { "message", "您没有新建合同的权限" }, { "isCreate", false } });
        return demoOk({ { "isCreate", true }, { "customFieldView", Json::array() } });
    }));
    for (const char* mode : { "my", "sub", "owner_month" }) {
        routes.add("POST", (std::string("contract/search/") + mode).c_str(),
            contractRoute(service, [mode = std::string(mode)](Contracts& k, DemoCrmCustomers& crm, const DemoCall& c) {
                const auto managed = crm.subordinates.find(c.userId);
                const auto isSub = [&](const std::string& user) {
                    return managed != crm.subordinates.end()
                        && std::find(managed->second.begin(), managed->second.end(), user) != managed->second.end();
                };
                // Users are compared as texts; an id sent as the number 42 is turned into "42" by
                // dump().
                std::set<std::string> scope;
                for (const auto& u : c.body.value("scope", Json::array()))
                    scope.insert(u.is_string() ? u.get<std::string>() : u.dump());
                const std::int64_t monthMs = democrmsales::wholeNumber(c.body.value("month", Json())).value_or(0);
                const std::string term = textOf(c.body, "term");
                std::vector<Json> rows;
                // Runs from the highest id down, which puts newly created contracts first, since
                // their numbers lie above the seeded ones.
                for (auto it = k.contracts.rbegin(); it != k.contracts.rend(); ++it) {
                    const Json& stored = it->second;
                    const std::string signer = textOf(stored, "signedPerson");
                    bool wanted = false;
                    if (mode == "my")
                        wanted = signer == c.userId;
                    else if (mode == "sub")
                        wanted = isSub(signer);
                    else {
                        const std::int64_t signedMs = democrmsales::wholeNumber(stored.value("signedDate", Json())).value_or(0);
                        // An empty scope means the viewer and his subordinates; otherwise just the
                        // named signers. The month includes its first instant and excludes that of
                        // the next, so a signing at midnight on the first falls into one month
                        // only. Without a readable month nothing matches.
                        wanted = (scope.empty() ? signer == c.userId || isSub(signer) : scope.count(signer) > 0)
                            && monthMs > 0 && signedMs >= monthMs && signedMs < nextMonthMs(monthMs);
                    }
                    // Built before the term is tested, because the customer's name is not stored
                    // with the contract and is first filled in here.
                    const Json json = contractJson(k, crm, stored, c.userId);
                    // Narrows the rows already wanted; the term has to occur exactly, in upper and
                    // lower case, in the contract's or the customer's name. An empty term filters
                    // nothing.
                    if (wanted && !term.empty())
                        wanted = textOf(json, "name").find(term) != std::string::npos
                            || textOf(json, "customerName").find(term) != std::string::npos;
                    if (wanted)
                        rows.push_back(json);
                }
                const std::int64_t offset = democrmsales::wholeNumber(c.body.value("offset", Json())).value_or(0);
                const std::int64_t limit = std::clamp<std::int64_t>(
                    democrmsales::wholeNumber(c.body.value("limit", Json())).value_or(20), 1, 500);
                Json items = Json::array();
                for (std::size_t i = std::size_t(offset); i < rows.size() && std::int64_t(items.size()) < limit; ++i)
                    items.push_back(rows[i]);
                return demoOk({ { "items", items } });
            }));
    }
    routes.add("GET", "contract/feed/customer/*", contractRoute(service, [](Contracts& k, DemoCrmCustomers& crm, const DemoCall& c) {
        const auto id = democrmsales::segmentNumber(c);
        std::vector<Json> rows;
        for (auto it = k.contracts.rbegin(); it != k.contracts.rend(); ++it)
            if (id && customerOfContract(it->second) == *id)
                rows.push_back(contractJson(k, crm, it->second, c.userId));
        const Json operations = id ? contractOperations(crm, *id, c.userId) : Json::array();
        // Grants are decided for the whole customer, so the rows are either all shown or all
        // dropped. The answer succeeds in both cases and carries the operations.
        if (!democrmsales::grants(operations, "CONTRACT_ACCESS"))
            rows.clear();
        return demoOk({ { "items", democrmsales::page(rows, c) }, { "operations", operations } });
    }));
    for (const char* view : { "view", "portal" }) {
        routes.add("GET", (std::string("contract/*/") + view).c_str(),
            contractRoute(service, [](Contracts& k, DemoCrmCustomers& crm, const DemoCall& c) {
                const auto id = democrmsales::segmentNumber(c);
                const auto it = id ? k.contracts.find(*id) : k.contracts.end();
                if (it == k.contracts.end())
                    return demoRefused("1", kNoContract);
                Json item = contractJson(k, crm, it->second, c.userId);
                Json data = { { "operations", item["operations"] }, { "item", item } };
                // A viewer without access gets a successful answer with a message and no "item";
                // the data built above is replaced entirely.
                if (!democrmsales::grants(item["operations"], "CONTRACT_ACCESS"))
                    data = { { "message", "你没有查看该合同的权限" }, { "operations", Json::array() } };
                return demoOk(data);
            }));
    }
    routes.add("POST", "contract/create", contractRoute(service, [](Contracts& k, DemoCrmCustomers& crm, const DemoCall& c) {
        const auto customer = democrmsales::wholeNumber(c.body.value("customerId", Json()));
        if (!customer || !crm.customer(*customer))
            return demoRefused("40012", "客户不存在");
        // This comes before the check of the grants, so a customer on this list answers with its
        // own message to whoever asks.
        if (auto refused = k.refusedCustomers.find(*customer); refused != k.refusedCustomers.end())
            return demoRefused("1", refused->second);
        if (!democrmsales::grants(contractOperations(crm, *customer, c.userId), "CONTRACT_CREATE"))
            return demoRefused("1", "你没有新建合同的权限");
        Json stored = { { "id", k.nextId }, { "createdAt", democrmsales::nowMsForContracts() } };
        if (auto refused = takeContract(stored, c.body))
            return demoRefused("1", *refused);
        // The id is stored and handed out only after takeContract has accepted the body, so
        // refused attempts leave no gaps.
        k.contracts[k.nextId] = stored;
        return demoOk(k.nextId++);
    }));
    routes.add("POST", "contract/*/update", contractRoute(service, [](Contracts& k, DemoCrmCustomers& crm, const DemoCall& c) {
        const auto id = democrmsales::segmentNumber(c);
        const auto it = id ? k.contracts.find(*id) : k.contracts.end();
        if (it == k.contracts.end())
            return demoRefused("1", kNoContract);
        if (!democrmsales::grants(contractOperations(crm, customerOfContract(it->second), c.userId), "CONTRACT_EDIT"))
            return demoRefused("1", "你没有修改该合同的权限");
        // Changes are made on a copy and put in place only when they are accepted.
        Json stored = it->second;
        if (auto refused = takeContract(stored, c.body))
            return demoRefused("1", *refused);
        it->second = stored;
        return demoOk(*id);
    }));
    routes.add("POST", "contract/*/delete", contractRoute(service, [](Contracts& k, DemoCrmCustomers& crm, const DemoCall& c) {
        const auto id = democrmsales::segmentNumber(c);
        const auto it = id ? k.contracts.find(*id) : k.contracts.end();
        if (it == k.contracts.end())
            return demoRefused("1", kNoContract);
        if (!democrmsales::grants(contractOperations(crm, customerOfContract(it->second), c.userId), "CONTRACT_DELETE"))
            return demoRefused("1", "你没有删除该合同的权限");
        // From here on the iterator is invalid, so the clean-up below goes by *id. Plans and
        // records are removed with their contract, or they would stay in the tables with no
        // contract to reach them by.
        k.contracts.erase(it);
        for (auto* table : { &k.plans, &k.records })
            for (auto p = table->begin(); p != table->end();)
                p = p->second.value("contractId", std::int64_t(0)) == *id ? table->erase(p) : std::next(p);
        return demoOk(nullptr);
    }));
    addPaymentRoutes(routes, service, true);
    addPaymentRoutes(routes, service, false);
}

void readContracts(const Json& settings, const Seed& seed, DemoWorld::State& state)
{
    auto& k = contracts();
    std::lock_guard lock(k.mutex);
    // Everything is reset before the settings are looked at, so a world without contracts, for
    // which null is passed, does not keep those of the previous one.
    k.contracts.clear();
    k.plans.clear();
    k.records.clear();
    k.preRefusedUsers.clear();
    k.refusedCustomers.clear();
    k.nextId = 1;
    if (!settings.is_object())
        return;
    for (const auto& user : settings.value("createPreRefusedUsers", Json::array()))
        if (user.is_string())
            k.preRefusedUsers.insert(user.get<std::string>());
    for (const auto& refused : settings.value("createRefusedCustomers", Json::array()))
        if (auto id = democrmsales::wholeNumber(refused.value("id", Json())))
            k.refusedCustomers[*id] = refused.value("message", std::string("该客户不能新建合同"));
    std::int64_t highest = 96000;
    std::int64_t nextPayment = 1;
    const Json items = settings.value("items", Json::array());
    // Plans and records of all contracts are gathered first and stored in a second pass, where
    // seeded and generated entries go through the same code and one running number.
    std::vector<std::tuple<std::int64_t, Json, bool>> payments;  // contract, entry, plan
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string at = "crmSales.contracts.items[" + std::to_string(i) + "]";
        const Json& item = items[i];
        const auto id = democrmsales::wholeNumber(item.value("id", Json()));
        if (!id)
            fail(at, "needs a whole-number \"id\"");
        const std::string signer = requiredText(item, "signedPerson", at);
        state.knownUsers({ signer }, at);
        Json stored = item;
        // These describe how to make other entries or dates and are not members of a contract;
        // left in, they would be sent to the client.
        for (const char* generated : { "plans", "records", "generate", "signedDaysAgo" })
            stored.erase(generated);
        const auto total = centsOf(item.value("totalAmount", Json(0)));
        // The lines after this one use *total, so they count on fail() not returning.
        if (!total)
            fail(at, "needs a \"totalAmount\"");
        stored["totalAmountCents"] = *total;
        stored.erase("totalAmount");
        const std::int64_t signedMs = seed.startMs - item.value("signedDaysAgo", std::int64_t(10)) * 86400000;
        // The signing date is kept as text and the creation time as a number. The statistics read
        // "createdAt" as an integer, so its type must not change.
        stored["signedDate"] = std::to_string(signedMs);
        stored["createdAt"] = signedMs;
        k.contracts[*id] = stored;
        highest = std::max(highest, *id);
        for (const auto& plan : item.value("plans", Json::array()))
            payments.emplace_back(*id, plan, true);
        for (const auto& record : item.value("records", Json::array()))
            payments.emplace_back(*id, record, false);
        const std::int64_t generate = item.value("generate", Json::object()).value("count", std::int64_t(0));
        for (std::int64_t n = 1; n <= generate; ++n) {
            // Stages run from 1 to 30 and then start over: n = 30 gives 30 and n = 31 gives 1
            // again.
            const std::int64_t stage = (n - 1) % 30 + 1;
            payments.emplace_back(*id, Json { { "stage", stage }, { "receivable", 1000 + 250 * n }, { "daysAhead", n * 7 } }, true);
            // For n = 1 the amount is 500.29 and for n = 3 it is 1100: two of three records get
            // cents, which exercises the exact conversion. The records come closer to the start as
            // n grows, from 39 days before it at n = 1 to the start itself at n = 40.
            payments.emplace_back(*id, Json { { "stage", stage }, { "paidAmount", 200 + 300 * (n % 5) + (n % 3 ? 0.29 : 0) },
                                           { "payType", n % 7 }, { "isInvoice", n % 2 == 0 }, { "daysAgo", 40 - n } },
                false);
        }
    }
    for (const auto& [contractId, entry, plan] : payments) {
        // Seeded entries belong to the contract's signer. The contract exists for each of them, as
        // payments are gathered only after it is stored, so the [] below adds none.
        Json stored = { { "id", nextPayment }, { "contractId", contractId }, { "stage", entry.value("stage", 1) },
            { "owner", textOf(k.contracts[contractId], "signedPerson") }, { "description", "" } };
        const char* key = plan ? "receivable" : "paidAmount";
        stored[std::string(key) + "Cents"] = centsOf(entry.value(key, Json(0))).value_or(0);
        // Plans count forward from the start, 30 days unless given, and records count back, one
        // day unless given. Both end up in "paidDate".
        const std::int64_t days = plan ? entry.value("daysAhead", std::int64_t(30)) : -entry.value("daysAgo", std::int64_t(1));
        stored["paidDate"] = std::to_string(seed.startMs + days * 86400000);
        if (!plan) {
            stored["payType"] = entry.value("payType", 0);
            stored["isInvoice"] = entry.value("isInvoice", false);
        }
        (plan ? k.plans : k.records)[nextPayment++] = stored;
    }
    // Lies above every contract id and every payment id. With contracts up to 96000 and ten
    // payments, nextPayment is 11 and the counter begins at 100011.
    k.nextId = std::max(highest + 1, nextPayment + 100000);
}

} // namespace democontracts

// "crmSales": {"opportunityDictionary" {"progress", "level"}, "opportunities"
// [{"id", "name", "customerId", "owner", "expectedAmount", "expectedDaysAhead",
// "progress", "level", "description"}], "commentCreateWithheld" [customer
// ids], "followups" [{"id", "customerId", "type", "subId"?, "from",
// "content", "minutesAgo", "likes"?, "replies"? [{"from", "content",
// "replyTo"?, "minutesAgo"}]}], "timeline" {"customerId", "count",
// "types", "people", "opportunityId"}}.
void readCrmSalesSeed(Seed& seed, DemoWorld::State& state)
{
    using namespace democrmsales;
    auto& s = sales();
    std::lock_guard lock(s.mutex);
    // The static state may still hold an earlier world. Forgetting `prepared` as well makes the
    // next call withhold the comment grants of the new customers.
    s.dictionary = Json::object();
    s.opportunities.clear();
    s.followUps.clear();
    s.commentCreateWithheld.clear();
    s.feedWithheld.clear();
    s.names.clear();
    s.prepared.reset();
    s.nextId = 1;
    const Json& crm = seed.json.value("crmSales", Json());
    if (!crm.is_object()) {
        // Without sales there are no contracts either; null makes readContracts clear its tables
        // and stop.
        democontracts::readContracts(Json(), seed, state);
        return;
    }
    for (const auto& user : state.users)
        s.names[user.id] = user.fullname;
    s.dictionary = crm.value("opportunityDictionary", Json::object());
    // The lower bound for the counter: with no higher id in the seed, the first one drawn is
    // 90001.
    std::int64_t highest = 90000;
    const Json opportunities = crm.value("opportunities", Json::array());
    for (std::size_t i = 0; i < opportunities.size(); ++i) {
        const std::string at = "crmSales.opportunities[" + std::to_string(i) + "]";
        Json o = opportunities[i];
        const auto id = wholeNumber(o.value("id", Json()));
        if (!id)
            fail(at, "needs a whole-number \"id\"");
        state.knownUsers({ requiredText(o, "owner", at) }, at);
        // The seed gives days counted from the start, 30 if none are named, so the dates stay
        // fresh whenever the world is started. The client gets the resulting time and not the
        // days.
        o["expectedTime"] = seed.startMs + o.value("expectedDaysAhead", std::int64_t(30)) * 86400000;
        o.erase("expectedDaysAhead");
        highest = std::max(highest, *id);
        s.opportunities[*id] = o;
    }
    for (const auto& id : crm.value("commentCreateWithheld", Json::array()))
        if (auto n = wholeNumber(id))
            s.commentCreateWithheld.insert(*n);
    highest = std::max(highest, readOpportunitySeedExtras(s, crm, seed, state));
    const Json followUps = crm.value("followups", Json::array());
    for (std::size_t i = 0; i < followUps.size(); ++i) {
        const Json& item = followUps[i];
        const std::string at = "crmSales.followups[" + std::to_string(i) + "]";
        FollowUp f;
        f.id = wholeNumber(item.value("id", Json())).value_or(0);
        // An id of 0 is refused like a missing one, since both arrive here as 0.
        if (!f.id)
            fail(at, "needs a whole-number \"id\"");
        f.customerId = wholeNumber(item.value("customerId", Json())).value_or(0);
        f.type = item.value("type", 0);
        f.subId = item.value("subId", std::int64_t(0));
        f.from = requiredText(item, "from", at);
        state.knownUsers({ f.from }, at);
        f.content = item.value("content", std::string());
        f.createdMs = seed.startMs - minutesAgoMs(item, at);
        for (const auto& like : item.value("likes", Json::array()))
            f.likes.push_back(like.get<std::string>());
        highest = std::max(highest, f.id);
        s.followUps.push_back(std::move(f));
    }
    // Has to stand after the last seeded id has been seen and before the replies and the timeline,
    // which draw their numbers from it.
    s.nextId = highest + 1;
    readSeededReplies(s, followUps, seed, state);
    if (crm.contains("timeline"))
        generateTimeline(s, crm["timeline"], "crmSales.timeline", seed, state);
    // The timeline is appended from its newest entry to its oldest, and the seed's entries may
    // come in any order. Sorting restores the oldest-first order once, after all of them are in.
    std::stable_sort(s.followUps.begin(), s.followUps.end(),
        [](const auto& a, const auto& b) { return a.createdMs < b.createdMs; });
    democontracts::readContracts(crm.value("contracts", Json()), seed, state);
}

std::int64_t demoCrmOpportunityCount(std::int64_t customerId)
{
    return democrmsales::opportunityCountOf(customerId);
}

void addCrmSalesRoutes(DemoRouteTable& routes, const DemoServiceHooks& service)
{
    using namespace democrmsales;
    addFollowUpRoutes(routes, service);
    addOpportunityRoutes(routes, service);
    addOpenSeaRoutes(routes, service);
    democontracts::addContractRoutes(routes, service);
}

// --- The contracts as the statistics count them ------------------------------
// One pass over the contracts and one over their payment records, under the
// contracts' lock only: the signer, signing time, amount and what came in of
// each contract, and each payment record at its date. A record keeps the
// person who took it, its contract's signer when none was named.
DemoCrmContractFigures demoCrmContractFigures()
{
    using democrmsales::wholeNumber;
    auto& k = democontracts::contracts();
    std::lock_guard lock(k.mutex);
    DemoCrmContractFigures out;
    // Filled in the first pass and read in the second, so each contract's sum is found without
    // going through the records again.
    std::map<std::int64_t, std::int64_t> paid;
    for (const auto& [id, r] : k.records) {
        const std::int64_t contractId = r.value("contractId", std::int64_t(0));
        const auto contract = k.contracts.find(contractId);
        const auto at = wholeNumber(r.value("paidDate", Json()));
        // A record with no contract, or with no readable date, is counted neither as a payment nor
        // in its contract's sum.
        if (contract == k.contracts.end() || !at)
            continue;
        const std::int64_t cents = r.value("paidAmountCents", std::int64_t(0));
        paid[contractId] += cents;
        std::string owner = textOf(r, "owner");
        // Amounts stay in cents here; centsJson is not applied to the figures.
        out.payments.push_back({ owner.empty() ? textOf(contract->second, "signedPerson") : owner, *at, cents, cents });
    }
    out.contracts.reserve(k.contracts.size());
    for (const auto& [id, c] : k.contracts) {
        // Without a readable signing date the creation time is used, and 0 when that is missing
        // too.
        const auto at = wholeNumber(c.value("signedDate", Json())).value_or(c.value("createdAt", std::int64_t(0)));
        const auto got = paid.find(id);
        // Each contract gets its row, with 0 as the sum received when no record was counted for
        // it.
        out.contracts.push_back({ textOf(c, "signedPerson"), at, c.value("totalAmountCents", std::int64_t(0)),
            got == paid.end() ? 0 : got->second });
    }
    return out;
}
