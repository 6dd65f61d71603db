// CRM customers (world/crm-customers.json, "crmCustomers"): the customer
// dictionary ("customer/dict"), customers and their searches by scope, the
// detail with the viewer's grants, contacts, phones, follow-ups, counts and
// statistics, and the sales-lead library ("clue") with its region and
// industry menus. Grants follow who the viewer is to the customer: its
// owner may do everything, the owner's manager edits but does not move it
// to an open sea, a joint follower only looks and follows up; a customer's
// "withhold" takes grants away for the demo.
#include "DemoCrmCustomers.h"

#include <algorithm>
#include <charconv>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "DemoRoutes.h"
#include "DemoWorldState.h"

using namespace demoworld;

// Named, not anonymous: the unity build joins this file with others.
namespace democrm {

// The refusal texts shared by several routes. The texts for a missing customer or contact go out
// with status "40012", the missing right with "40003"; refusals of bad input use the default "1"
// of refused().
constexpr const char* kNoCustomer = "客户不存在";
constexpr const char* kNoContact = "联系人不存在";
constexpr const char* kNoRight = "你没有操作该客户的权限";

// A whole number of a path segment or a member ("7001", 7001); none for
// anything else, so that no other text picks a record.
std::optional<std::int64_t> wholeNumber(const std::string& text)
{
    // from_chars takes no leading blanks and no "+", and stops at the first character that is not
    // a digit. So the end pointer has to be compared with the end of the text: "7001" gives 7001,
    // while "70x1" stops after "70" and gives none. A number too big for 64 bits sets the error
    // code and gives none as well, as does a negative one.
    std::int64_t n = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), n);
    if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size() || n < 0)
        return std::nullopt;
    return n;
}

// Ids reach the demo both as JSON numbers and as text, so callers pass either through here. Null,
// a missing member given as Json(), a fraction, a list or an object gives none, which lets a route
// treat "not sent" and "not an id" in the same way.
std::optional<std::int64_t> wholeNumber(const Json& value)
{
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (value.is_number_unsigned())
        return std::int64_t(value.get<std::uint64_t>() & 0x7fffffffffffffffULL);
    return value.is_string() ? wholeNumber(value.get<std::string>()) : std::nullopt;
}

// Brings an id to text so that 7001 and "7001" compare equal wherever ids are matched. Anything
// that is neither text nor a whole number becomes the empty text, so an empty result means that
// there is no usable id.
std::string idText(const Json& value)
{
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_number_integer() || value.is_number_unsigned())
        return value.dump();
    return {};
}

// Reads a whole-number member, times as well as modes, offsets and versions. A missing or
// unreadable member gives 0, so callers cannot tell it from a real 0 and have to give 0 its own
// meaning, as pageOf does for "limit".
std::int64_t msOf(const Json& object, const char* key)
{
    const auto it = object.find(key);
    return it == object.end() ? 0 : wholeNumber(*it).value_or(0);
}

bool contains(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// True when the term occurs in the name or the phone, compared byte by byte and so with regard to
// case. An empty term matches every record; a caller that wants no result for no term has to test
// for that itself, as the company-wide search does.
bool nameHas(const Json& object, const std::string& term)
{
    if (term.empty())
        return true;
    for (const char* key : { "name", "phone" })
        if (object.value(key, std::string()).find(term) != std::string::npos)
            return true;
    return false;
}

// A page of a list: "offset" from 0, "limit" 1 to 200 (20 when absent).
Json pageOf(const std::vector<Json>& all, const Json& body)
{
    // A negative offset counts as 0. One past the end is no error: the loop below does not run and
    // the page is an empty list.
    const std::int64_t offset = std::max<std::int64_t>(0, body.is_object() ? msOf(body, "offset") : 0);
    std::int64_t limit = body.is_object() ? msOf(body, "limit") : 0;
    // The 0 that msOf gives for a missing limit becomes 20 before the clamp, or it would end up as
    // 1. So no limit gives 20 rows, 500 gives 200 and -3 gives 1.
    limit = std::clamp<std::int64_t>(limit == 0 ? 20 : limit, 1, 200);
    Json items = Json::array();
    // With 45 rows, offset 40 and limit 20 the loop stops at the end of the list after 5 rows. The
    // routes that send a "total" count the whole list, not this page.
    for (std::size_t i = std::size_t(offset); i < all.size() && std::int64_t(items.size()) < limit; ++i)
        items.push_back(all[i]);
    return items;
}

// What the request's query holds as the page, in the shape pageOf reads.
Json queryPage(const DemoCall& c)
{
    return { { "offset", c.queryNumber("offset", 0) }, { "limit", c.queryNumber("limit", 20) } };
}

using Customer = DemoCrmCustomers::Customer;

// A filter by a list of ids. A wanted value that is no list, or an empty list, means that no
// filter was set, so everything passes. The ids are compared as text, so [1, 2] matches a stored
// "2".
bool sameIds(const Json& wanted, const Json& value)
{
    if (!wanted.is_array() || wanted.empty())
        return true;
    const std::string have = idText(value);
    return std::any_of(wanted.begin(), wanted.end(), [&](const Json& id) { return idText(id) == have; });
}

// --- The customer lists' filter panel: the unknown status and the people ---

// The status filter: the listed codes, where -1 stands for every status the
// dictionary does not know (the panel's "未知状态").
bool passesStatusFilter(const Json& dictionary, const Json& customerStatus, const Json& wanted)
{
    // A status the panel lists by its code passes here, before the unknown status is looked at. So
    // a filter of both "-1" and "2" keeps customers of status 2 as well as those with a status
    // unknown to the dictionary.
    if (!wanted.is_array() || wanted.empty() || sameIds(wanted, customerStatus))
        return true;
    const bool unknownWanted = std::any_of(wanted.begin(), wanted.end(), [](const Json& id) { return idText(id) == "-1"; });
    if (!unknownWanted)
        return false;
    // Reached only when "-1" was asked for and the status matched none of the listed codes. With
    // dictionary ids 1 to 4, status 9 equals none of them and passes, while status 2 is found and
    // fails.
    const std::string have = idText(customerStatus);
    const Json known = dictionary.value("status", Json::array());
    return std::none_of(known.begin(), known.end(), [&](const Json& option) { return idText(option.value("id", Json())) == have; });
}

// The owners a search body's "scope" names: its people, and the members of
// its departments; "*" is the whole company (wholeCompany).
std::set<std::string> scopeOwners(const DemoCrmCustomers& crm, const Json& body, bool& wholeCompany)
{
    std::set<std::string> scope;
    wholeCompany = false;
    if (!body.is_object())
        return scope;
    for (const auto& entry : body.value("scope", Json::array())) {
        const std::string id = idText(entry);
        // An id is first tried as a department, whose people then stand in for it. An id with no
        // members goes in as it is: it is a person, or a department without people. That keeps the
        // scope from being empty, which customersOfMode would read as no limit at all.
        const auto members = crm.membersOf ? crm.membersOf(id) : std::vector<std::string>();
        if (members.empty())
            scope.insert(id);
        else
            scope.insert(members.begin(), members.end());
        // The flag is set besides the set's entries, because "*" is no owner's id and would match
        // no customer by itself. Once any entry is "*", the other entries no longer narrow the
        // result.
        wholeCompany = wholeCompany || id == "*";
    }
    return scope;
}

// --- End of the filter panel's part ---

// The customer filters of a search body: "item", the four code lists.
bool passesFilters(const DemoCrmCustomers& crm, const Customer& c, const Json& body)
{
    // A request without a JSON object has no filters, so every customer passes. Otherwise the
    // term, the status and the three code lists must all hold; within one code list any listed
    // code is enough.
    if (!body.is_object())
        return true;
    if (!nameHas(c.json, body.value("item", std::string())))
        return false;
    if (!passesStatusFilter(crm.dictionary, c.json.value("status", Json()), body.value("status", Json())))
        return false;
    // These three have no code for "unknown", unlike the status, so plain sameIds is enough. An
    // empty list sets no filter, while a non-empty one drops a customer that lacks the member,
    // unless the list itself holds an id that reads as empty text.
    for (const char* key : { "source", "category", "level" })
        if (body.contains(key) && !sameIds(body[key], c.json.value(key, Json())))
            return false;
    return true;
}

// The order of names a Chinese reader expects: by pinyin, as the server's
// database collates them (code order would put 兰 before 北). Built once;
// used only under the customers' lock, as a collator is no thread-safe
// object to share.
icu::Collator* nameCollator()
{
    // A static local is built on the first call and kept until the program ends. If ICU cannot
    // make the collator, null is kept for good, and sortCustomers then falls back to comparing the
    // names' bytes.
    static const std::unique_ptr<icu::Collator> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(icu::Locale("zh"), status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    return collator.get();
}

// Sorted by "orderType" (1 created, 2 updated, 3 name, 4 last follow-up)
// and "orderDirection" (1 ascending, 2 descending); ties by id.
void sortCustomers(std::vector<const Customer*>& list, const Json& body)
{
    // Without a body the order is by name, ascending. A body without "orderType" gives type 0,
    // which leads to the same order, because any type other than 1, 2 and 4 leaves the key null
    // below.
    const std::int64_t type = body.is_object() ? msOf(body, "orderType") : 3;
    const bool descending = body.is_object() && msOf(body, "orderDirection") == 2;
    const char* key = type == 1 ? "createdAt" : type == 2 ? "updatedAt" : type == 4 ? "followupAt" : nullptr;
    // Names are compared by their collation keys, made once per customer.
    std::map<const Customer*, std::string> nameKeys;
    if (!key) {
        auto* collator = nameCollator();
        // Making the keys before the sort costs one collation per customer instead of one for each
        // comparison. The keys are byte strings whose plain order is the collator's order, so the
        // comparison below can use the ordinary string operators.
        for (const Customer* c : list) {
            const std::string name = c->json.value("name", std::string());
            if (!collator) {
                nameKeys[c] = name;
                continue;
            }
            const icu::UnicodeString text = icu::UnicodeString::fromUTF8(name);
            // The first call passes no buffer and only tells how many bytes the key needs; the
            // second call fills a string of that size. Both must get the same text, or the size
            // would not fit the key.
            std::string sortKey(static_cast<std::size_t>(collator->getSortKey(text, nullptr, 0)), '\0');
            collator->getSortKey(text, reinterpret_cast<std::uint8_t*>(sortKey.data()), static_cast<std::int32_t>(sortKey.size()));
            nameKeys[c] = std::move(sortKey);
        }
    }
    std::stable_sort(list.begin(), list.end(), [&](const Customer* a, const Customer* b) {
        if (key) {
            // A customer without the time member counts as 0. Sorted by last follow-up, those
            // never followed up therefore come first when ascending and last when descending.
            const auto x = msOf(a->json, key), y = msOf(b->json, key);
            if (x != y)
                return descending ? x > y : x < y;
        } else {
            const auto& x = nameKeys[a];
            const auto& y = nameKeys[b];
            if (x != y)
                return descending ? x > y : x < y;
        }
        // Ties fall to the smaller id even in descending order. This gives every pair of customers
        // a fixed order, so that a list asked for page by page does not repeat or skip a row while
        // the data stays the same.
        return a->id < b->id;
    });
}

// Puts the message first and gives the status a default, so that the many refusals of bad input
// need only their text. It is the reverse of demoRefused, which takes the status first.
testsupport::FakeRestReply refused(const std::string& message, const std::string& status = "1")
{
    return demoRefused(status, message);
}

// Copies the customer members a create or update may set.
void takeCustomerMembers(Json& into, const Json& body)
{
    // Only the members named here are taken from a request, so a body cannot set "id", "createdAt"
    // or "updatedAt". A null or missing member leaves the stored value as it is, which makes an
    // update partial; an empty text does overwrite.
    for (const char* key : { "name", "phone", "fax", "address", "url", "zipcode", "description", "attachments",
                             "newAttachments", "status", "source", "category", "level" })
        if (body.contains(key) && !body[key].is_null())
            into[key] = body[key];
    // The custom values arrive as an object but are kept as JSON text under "customField".
    // readCrmCustomersSeed stores its "customValues" as text under the same member, so seeded and
    // edited customers have one shape.
    if (body.contains("customValueList") && body["customValueList"].is_object())
        into["customField"] = body["customValueList"].dump();
}

// Shared by contact create, contact update and the seed. Members that are no text are passed over
// without a refusal, so the stored value stays. The link to a customer is not among them; the
// callers set it after their own checks.
void takeContactMembers(Json& into, const Json& body)
{
    for (const char* key : { "name", "phone", "title", "email", "description", "department", "address", "card" })
        if (body.contains(key) && body[key].is_string())
            into[key] = body[key];
}

// The numbers of a "phone" text, split at ",".
std::vector<std::string> splitNumbers(const std::string& phones)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    // The test is "not past the end" so that a text ending in a comma leads to one more turn with
    // nothing in it. Empty pieces are dropped: "138,,139," gives "138" and "139", and an empty
    // text gives no numbers. Blanks around a number stay part of it.
    while (start <= phones.size()) {
        const auto comma = phones.find(',', start);
        const auto end = comma == std::string::npos ? phones.size() : comma;
        if (end > start)
            out.push_back(phones.substr(start, end - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return out;
}

std::shared_ptr<DemoCrmCustomers> crmOf(const DemoServiceHooks& service)
{
    return service.world.crmCustomers();
}

using CrmAnswer = std::function<testsupport::FakeRestReply(DemoCrmCustomers&, const DemoCall&)>;

// A route over the CRM's state, under its lock; "404" without a CRM.
DemoAnswer crmRoute(const DemoServiceHooks& service, CrmAnswer answer)
{
    // The hooks and the answer are captured by copy because the returned function runs long after
    // this call has ended. Requests are served from that function alone, so each handler added
    // through crmRoute may read and change the CRM without locking it again.
    return [service, answer](const DemoCall& c) {
        const auto crm = crmOf(service);
        if (!crm)
            return demoRefused("404", "演示服务没有客户");
        // The shared pointer is declared before the lock, so the lock is released first and the
        // state that owns the mutex outlives it. The reply is built in full under the lock, which
        // is why handlers may use pointers into the maps.
        std::lock_guard lock(crm->mutex);
        return answer(*crm, c);
    };
}

// The customer a path's segment names; null for no such customer (and for
// a segment that is no whole number).
const Customer* customerAt(DemoCrmCustomers& crm, const DemoCall& c, std::size_t segment = 0)
{
    const auto id = c.segments.size() > segment ? wholeNumber(c.segments[segment]) : std::nullopt;
    // The pointer is to a constant customer. Handlers that change it look the same id up again in
    // crm.customers, where the entry is sure to exist because it was found here under the same
    // lock.
    return id ? crm.customer(*id) : nullptr;
}

// Tests a list made by operationsFor, jointOperationsFor or contactOperationsFor for one code. An
// empty list grants nothing, so a viewer with no tie to the customer fails each test.
bool grants(const Json& operations, const char* code)
{
    return std::find(operations.begin(), operations.end(), Json(code)) != operations.end();
}

// A detail: the customer under "item", the refusal's text beside it.
testsupport::FakeRestReply customerDetail(DemoCrmCustomers& crm, const Customer* customer, const std::string& viewer)
{
    if (!customer)
        return refused(kNoCustomer, "40012");
    // The viewer's rights are not judged here. They travel inside the item as "operations", which
    // customerJson works out for this viewer, and the message goes along whatever they are.
    return demoOk({ { "item", crm.customerJson(*customer, viewer) }, { "message", "你没有查看该客户的权限" } });
}

// A follow-up as the feed shows it, put together at each request. The customer's and the author's
// names are looked up anew, so a renamed customer shows its present name. Without a name lookup
// the author's id stands in for his name.
Json followUpJson(const DemoCrmCustomers& crm, const DemoCrmCustomers::FollowUp& f)
{
    const Customer* customer = crm.customer(f.customerId);
    return { { "id", f.id }, { "customerId", f.customerId },
             { "customerName", customer ? customer->json.value("name", std::string()) : std::string() },
             { "type", 0 }, { "content", f.content }, { "ownerId", f.from }, { "createdById", f.from },
             { "createdByIdInfo", { { "id", f.from }, { "fullname", crm.nameOf ? crm.nameOf(f.from) : f.from } } },
             { "createdAt", f.createdMs }, { "attachment", f.pictures }, { "newAttachments", f.files },
             { "likeCount", 0 }, { "replyCount", 0 }, { "isLike", "0" } };
}

// The customers the viewer's search path and mode ask for.
std::vector<const Customer*> customersOfMode(const DemoCrmCustomers& crm, const std::string& viewer, const std::string& path,
    const Json& body)
{
    // A viewer who manages no one has no entry in the map. He gets an empty list, so "sub" finds
    // nothing for him and "all" gives only what he owns or follows.
    const auto managed = crm.subordinates.find(viewer);
    const std::vector<std::string> subordinates = managed == crm.subordinates.end() ? std::vector<std::string>() : managed->second;
    const std::int64_t mode = body.is_object() ? msOf(body, "customerType") : 1;
    // "all" and "sub": the scope's people and departments; an empty scope
    // is every customer the viewer may see.
    bool wholeCompany = false;
    const std::set<std::string> scope = path == "my" ? std::set<std::string>() : scopeOwners(crm, body, wholeCompany);
    // The scope only narrows what the viewer may see and cannot widen it: it is combined by "and"
    // with his tie to the customer. With scope {u2}, a manager of u2 and u3 sees the customers of
    // u2 but not those of u3, nor his own.
    const auto inScope = [&](const Customer& c) { return scope.empty() || wholeCompany || scope.count(c.owner) > 0; };
    std::vector<const Customer*> list;
    for (const auto& [id, c] : crm.customers) {
        // A customer without an owner lies in an open sea and belongs to no one's list. Without
        // this skip, a joint follower left on such a record could still see it among his own.
        if (c.owner.empty())
            continue;
        const bool own = c.owner == viewer;
        const bool joint = contains(c.joint, viewer);
        const bool sub = contains(subordinates, c.owner);
        bool wanted = false;
        // "customerType" matters for "my" alone: 2 gives the customers owned, 3 those followed
        // jointly, and any other value both. The scope is not consulted here, as one's own list
        // has none.
        if (path == "my")
            wanted = mode == 2 ? own : mode == 3 ? joint : (own || joint);
        else if (path == "sub")
            wanted = sub && inScope(c);
        else
            wanted = (own || joint || sub) && inScope(c);
        if (wanted && passesFilters(crm, c, body))
            list.push_back(&c);
    }
    sortCustomers(list, body);
    return list;
}

// Makes the rows for the whole list before pageOf cuts out a page. Each row counts the customer's
// contacts by going through all of them, so the cost grows with customers times contacts.
std::vector<Json> jsonOfCustomers(const DemoCrmCustomers& crm, const std::vector<const Customer*>& list,
    const std::string& viewer)
{
    std::vector<Json> rows;
    rows.reserve(list.size());
    for (const auto* c : list)
        rows.push_back(crm.customerJson(*c, viewer));
    return rows;
}

// A menu reply: the version, and the items only for an app whose version
// differs (its menu is then out of date).
Json menuReply(const std::string& asked, std::int64_t version, const Json& items)
{
    Json data { { "version", version } };
    // An app without a menu asks with a version that does not match and gets the items. Text that
    // is no whole number counts as 0, so "abc" gets the items as long as the menu's own version is
    // not 0.
    if (wholeNumber(asked).value_or(0) != version)
        data["items"] = items;
    return data;
}

void addCustomerRoutes(DemoRouteTable& routes, const DemoServiceHooks& service)
{
    routes.add("GET", "customer/dict", crmRoute(service, [](DemoCrmCustomers& crm, const DemoCall& c) {
        // An app that holds the current version is told only the version.
        const auto asked = wholeNumber(c.request.queryValue("version")).value_or(0);
        // The test for 0 keeps an app without a version from being told that it is up to date when
        // the dictionary has none either. Past this test the dictionary is known to hold a
        // "version", so reading it by index adds nothing.
        if (asked != 0 && asked == msOf(crm.dictionary, "version"))
            return demoOk({ { "version", crm.dictionary["version"] } });
        return demoOk(crm.dictionary);
    }));
    routes.add("GET", "customer/create/pre", crmRoute(service, [](DemoCrmCustomers& crm, const DemoCall&) {
        return demoOk({ { "isCreateCustomer", true }, { "message", "" }, { "customFieldView", crm.customFields } });
    }));
    routes.add("POST", "customer/create", crmRoute(service, [](DemoCrmCustomers& crm, const DemoCall& c) {
        if (!c.body.is_object() || c.body.value("name", std::string()).empty())
            return refused("客户名称不能为空");
        Customer created;
        // One counter serves customers, contacts and follow-ups. The seed sets it one above the
        // highest id it read or made, so new ids cannot meet seeded ones; whoever adds another way
        // to create records has to draw from it too.
        created.id = crm.nextId++;
        created.owner = c.userId;
        const std::int64_t now = nowMs();
        // The id and the times are written first and the body's members added after. That order
        // cannot harm them, because takeCustomerMembers copies none of the three.
        created.json = { { "id", created.id }, { "createdAt", now }, { "updatedAt", now } };
        takeCustomerMembers(created.json, c.body);
        crm.customers[created.id] = created;
        return demoOk(created.id);
    }));
    // One handler serves the three searches, and the path's last word decides whose customers are
    // listed. The captured pointer is to a string literal, which lives as long as the program, so
    // a copy of the pointer is enough.
    for (const char* path : { "my", "sub", "all" }) {
        const std::string pattern = std::string("customer/search/") + path;
        routes.add("POST", pattern.c_str(), crmRoute(service, [path](DemoCrmCustomers& crm, const DemoCall& c) {
            const auto list = customersOfMode(crm, c.userId, path, c.body);
            return demoOk({ { "items", pageOf(jsonOfCustomers(crm, list, c.userId), c.body) }, { "total", list.size() } });
        }));
    }
    routes.add("POST", "customer/contacts/update", crmRoute(service, [](DemoCrmCustomers& crm, const DemoCall& c) {
        const auto id = c.body.is_object() ? wholeNumber(c.body.value("customerId", Json())) : std::nullopt;
        const Customer* customer = id ? crm.customer(*id) : nullptr;
        if (!customer)
            return refused(kNoCustomer, "40012");
        if (!grants(crm.operationsFor(*customer, c.userId), "CUSTOMER_EDIT"))
            return refused(kNoRight, "40003");
        // The body names the customer's full set of contacts, not an addition. With contacts 1 and
        // 2 linked and [2, 3] sent, 3 is linked, 2 stays and 1 is released to customer 0, which
        // means none. An empty or missing list releases them all.
        std::set<std::int64_t> chosen;
        for (const auto& contactId : c.body.value("contactIds", Json::array()))
            if (const auto n = wholeNumber(contactId))
                chosen.insert(*n);
        for (auto& [contactId, contact] : crm.contacts) {
            if (chosen.count(contactId))
                contact.customerId = customer->id;
            else if (contact.customerId == customer->id)
                contact.customerId = 0;
        }
        return demoOk(Json::object());
    }));
    routes.add("GET", "customer/statics/amount", crmRoute(service, [](DemoCrmCustomers& crm, const DemoCall& c) {
        const auto managed = crm.subordinates.find(c.userId);
        std::int64_t owned = 0, joint = 0, sub = 0;
        bool unknown = false;
        // The dictionary's ids are gathered once as text, so that each customer costs one lookup.
        // A customer without a status reads as empty text and counts as unknown too, provided that
        // each option has an id.
        std::set<std::string> statuses;
        for (const auto& option : crm.dictionary.value("status", Json::array()))
            statuses.insert(idText(option.value("id", Json())));
        for (const auto& [id, customer] : crm.customers) {
            if (customer.owner.empty())
                continue;
            const bool mine = customer.owner == c.userId;
            const bool follows = contains(customer.joint, c.userId);
            const bool under = managed != crm.subordinates.end() && contains(managed->second, customer.owner);
            // A bool adds 0 or 1. One customer may raise more than one count, for example when the
            // viewer follows a customer of his subordinate, so the three counts need not add up to
            // the length of the "all" list.
            owned += mine;
            joint += follows;
            sub += under;
            if ((mine || follows || under) && !statuses.count(idText(customer.json.value("status", Json()))))
                unknown = true;
        }
        // The counts go out as text while the flag is a real bool; an app that reads these members
        // depends on those types.
        return demoOk({ { "ownedCustomerCount", std::to_string(owned) }, { "jointCustomerCount", std::to_string(joint) },
                        { "subCustomerCount", std::to_string(sub) }, { "containsUnknownState", unknown } });
    }));
    routes.add("POST", "customer/statics", crmRoute(service, [](DemoCrmCustomers& crm, const DemoCall& c) {
        // Counts per status of what the viewer may see, the body's filters
        // and scope applied.
        Json body = c.body.is_object() ? c.body : Json::object();
        body["customerType"] = 5;
        const auto list = customersOfMode(crm, c.userId, "all", body);
        Json items = Json::array();
        // The rows follow the dictionary, so a status with no customers is listed with 0. A
        // customer whose status the dictionary does not know falls into no row, and the counts may
        // add up to less than the list.
        for (const auto& option : crm.dictionary.value("status", Json::array())) {
            const std::string status = idText(option.value("id", Json()));
            const auto count = std::count_if(list.begin(), list.end(),
                [&](const Customer* customer) { return idText(customer->json.value("status", Json())) == status; });
            items.push_back({ { "status", option.value("id", Json()) }, { "name", option.value("name", std::string()) },
                              { "count", count } });
        }
        return demoOk({ { "items", items } });
    }));
    routes.add("GET", "customer/object/*", crmRoute(service, [](DemoCrmCustomers& crm, const DemoCall& c) {
        // A notification's object id is the customer's own id here.
        return customerDetail(crm, customerAt(crm, c), c.userId);
    }));
    routes.add("GET", "customer/*/view", crmRoute(service, [](DemoCrmCustomers& crm, const DemoCall& c) {
        return customerDetail(crm, customerAt(crm, c), c.userId);
    }));
    routes.add("POST", "customer/*/update", crmRoute(service, [](DemoCrmCustomers& crm, const DemoCall& c) {
        const Customer* customer = customerAt(crm, c);
        if (!customer)
            return refused(kNoCustomer, "40012");
        if (!grants(crm.operationsFor(*customer, c.userId), "CUSTOMER_EDIT"))
            return refused(kNoRight, "40003");
        // The name may be left out of an update, which keeps the old one, but it may not be sent
        // empty. The check comes before anything is stored, so a refused update changes nothing.
        if (!c.body.is_object() || (c.body.contains("name") && c.body.value("name", std::string()).empty()))
            return refused("客户名称不能为空");
        // customerAt gives a constant pointer, so the entry is fetched again to be written. The
        // new "updatedAt" moves the customer in lists sorted by the last update.
        auto& stored = crm.customers[customer->id];
        takeCustomerMembers(stored.json, c.body);
        stored.json["updatedAt"] = nowMs();
        return demoOk(Json::object());
    }));
    routes.add("GET", "customer/*/mobile", crmRoute(service, [](DemoCrmCustomers& crm, const DemoCall& c) {
        const Customer* customer = customerAt(crm, c);
        if (!customer)
            return refused(kNoCustomer, "40012");
        // The numbers need the right to access the customer. In an open sea that right is
        // everyone's by operationsFor, so the numbers of a sea customer are given to any viewer
        // unless its "withhold" holds the code.
        if (!grants(crm.operationsFor(*customer, c.userId), "CUSTOMER_ACCESS"))
            return refused(kNoRight, "40003");
        Json phones = Json::array();
        // Contacts without a phone are left out, so the list may be shorter than the customer's
        // "contactCount". A phone text with several numbers goes out whole and is not split here.
        for (const auto& [id, contact] : crm.contacts)
            if (contact.customerId == customer->id && !contact.json.value("phone", std::string()).empty())
                phones.push_back({ { "name", contact.json.value("name", std::string()) },
                                   { "phone", contact.json.value("phone", std::string()) } });
        return demoOk({ { "phone", customer->json.value("phone", std::string()) }, { "contactPhone", phones } });
    }));
    routes.add("POST", "customer/*/comment", crmRoute(service, [](DemoCrmCustomers& crm, const DemoCall& c) {
        const Customer* customer = customerAt(crm, c);
        if (!customer)
            return refused(kNoCustomer, "40012");
        if (!grants(crm.operationsFor(*customer, c.userId), "COMMENT_CREATE"))
            return refused(kNoRight, "40003");
        DemoCrmCustomers::FollowUp f;
        f.id = crm.nextId++;
        f.customerId = customer->id;
        f.from = c.userId;
        f.content = c.body.is_object() ? c.body.value("content", std::string()) : std::string();
        // The two kinds of attachment have different shapes: the pictures are one text, the files
        // a list. A member of the wrong type is dropped as if it had not been sent.
        f.pictures = c.body.is_object() && c.body.value("attachment", Json()).is_string() ? c.body["attachment"].get<std::string>() : "";
        if (c.body.is_object() && c.body.value("newAttachments", Json()).is_array())
            f.files = c.body["newAttachments"];
        // A follow-up needs a text, a picture or a file; one of them is enough. The id was drawn
        // before this check, so a refused follow-up leaves a gap in the numbering, which does no
        // harm because ids need only be unique.
        if (f.content.empty() && f.pictures.empty() && f.files.empty())
            return refused("请填写内容");
        f.createdMs = nowMs();
        // Adding at the end keeps the list oldest first, the order into which the seed sorts it,
        // and the feed relies on that order. The customer's "followupAt" gets the same time, which
        // the sort by last follow-up reads.
        crm.followUps.push_back(f);
        crm.customers[customer->id].json["followupAt"] = f.createdMs;
        return demoOk(f.id);
    }));
    // The detail with the access check; the calendar's events open their
    // customers here too.
    routes.add("GET", "customer/*", crmRoute(service, [](DemoCrmCustomers& crm, const DemoCall& c) {
        return customerDetail(crm, customerAt(crm, c), c.userId);
    }));
    routes.add("GET", "followup/feed/customer/*", crmRoute(service, [](DemoCrmCustomers& crm, const DemoCall& c) {
        const Customer* customer = customerAt(crm, c);
        if (!customer)
            return refused(kNoCustomer, "40012");
        const Json operations = crm.operationsFor(*customer, c.userId);
        if (!grants(operations, "CUSTOMER_ACCESS"))
            return refused(kNoRight, "40003");
        std::vector<Json> rows;
        // The list is kept oldest first, so walking it backwards gives the newest follow-up first
        // without a sort.
        for (auto it = crm.followUps.rbegin(); it != crm.followUps.rend(); ++it)
            if (it->customerId == customer->id)
                rows.push_back(followUpJson(crm, *it));
        // Only the three codes about comments go out here, and each of them only if the viewer
        // holds it. A joint follower gets all three unless the customer withholds one.
        Json granted = Json::array();
        for (const char* code : { "COMMENT_ACCESS", "COMMENT_CREATE", "COMMENT_ENTER" })
            if (grants(operations, code))
                granted.push_back(code);
        return demoOk({ { "items", pageOf(rows, queryPage(c)) }, { "operations", granted } });
    }));
}

// --- The duplicate check ---

// The name with every occurrence of the term marked "<hl>…</hl>", as the
// service marks what a company-wide search matched.
std::string markedName(const std::string& name, const std::string& term)
{
    // An empty term is found at every position and would not move the search on, so the loop below
    // would not end. Returning the name as it is avoids that.
    if (term.empty())
        return name;
    std::string out;
    std::size_t at = 0;
    // Each turn copies the text before the match and then the marked term, and goes on behind the
    // match. In "abcab" the term "ab" is marked at 0 and at 3 with "c" between them. Matches do
    // not overlap: in "aaa" the term "aa" is marked once and the last "a" is copied as the tail.
    for (std::size_t found; (found = name.find(term, at)) != std::string::npos; at = found + term.size())
        out += name.substr(at, found - at) + "<hl>" + term + "</hl>";
    return out + name.substr(at);
}

void addCustomerCheckRoutes(DemoRouteTable& routes, const DemoServiceHooks& service)
{
    routes.add("POST", "customer/search/company/all", crmRoute(service, [](DemoCrmCustomers& crm, const DemoCall& c) {
        // Every customer of the company whose name or phone holds the term,
        // open seas included, its name marked where it matched; nothing for
        // no term.
        const std::string term = c.body.is_object() ? c.body.value("item", std::string()) : std::string();
        std::vector<Json> rows;
        for (const auto& [id, customer] : crm.customers) {
            // nameHas lets everything pass for an empty term, so the empty term has to be tested
            // apart to give no rows.
            if (term.empty() || !nameHas(customer.json, term))
                continue;
            Json row = crm.customerJson(customer, c.userId);
            // The row is a copy, so the marks do not reach the stored name. A customer found by
            // its phone alone keeps its name unmarked.
            row["name"] = markedName(row.value("name", std::string()), term);
            rows.push_back(std::move(row));
        }
        return demoOk({ { "items", pageOf(rows, c.body) }, { "total", rows.size() } });
    }));
}

void addContactRoutes(DemoRouteTable& routes, const DemoServiceHooks& service)
{
    routes.add("GET", "contact/feed/customer/*", crmRoute(service, [](DemoCrmCustomers& crm, const DemoCall& c) {
        const Customer* customer = customerAt(crm, c);
        if (!customer)
            return refused(kNoCustomer, "40012");
        const Json operations = crm.operationsFor(*customer, c.userId);
        if (!grants(operations, "CUSTOMER_ACCESS"))
            return refused(kNoRight, "40003");
        std::vector<Json> rows;
        for (const auto& [id, contact] : crm.contacts)
            if (contact.customerId == customer->id)
                rows.push_back(crm.contactJson(contact, c.userId));
        std::vector<const char*> codes { "CONTACT_ACCESS" };
        // Either right opens the whole set of contact codes, so a customer that withholds
        // "CUSTOMER_EDIT" but not "CONTACT_CREATE" still gives its owner all four. A manager has
        // both rights as well, while a joint follower has neither and may only look.
        if (grants(operations, "CUSTOMER_EDIT") || grants(operations, "CONTACT_CREATE"))
            codes = { "CONTACT_ACCESS", "CONTACT_CREATE", "CONTACT_EDIT", "CONTACT_DELETE" };
        Json granted = Json::array();
        for (const char* code : codes)
            if (!customer->withhold.count(code))
                granted.push_back(code);
        return demoOk({ { "items", pageOf(rows, queryPage(c)) }, { "operations", granted } });
    }));
    routes.add("POST", "contact/create", crmRoute(service, [](DemoCrmCustomers& crm, const DemoCall& c) {
        if (!c.body.is_object() || c.body.value("name", std::string()).empty())
            return refused("联系人姓名不能为空");
        DemoCrmCustomers::Contact contact;
        // The customer is optional; without a readable id the contact is made with no link. When
        // an id is given, a customer the viewer may not access is refused with the same words as
        // one that does not exist.
        if (const auto customerId = wholeNumber(c.body.value("customerId", Json()))) {
            const Customer* customer = crm.customer(*customerId);
            if (!customer || !grants(crm.operationsFor(*customer, c.userId), "CUSTOMER_ACCESS"))
                return refused(kNoCustomer, "40012");
            contact.customerId = customer->id;
        }
        // The id is drawn after the checks, so a refused request uses up none. It goes back as
        // text, while the creation of a customer answers with a number.
        contact.id = crm.nextId++;
        contact.owner = c.userId;
        contact.updatedMs = nowMs();
        contact.json = Json::object();
        takeContactMembers(contact.json, c.body);
        crm.contacts[contact.id] = contact;
        return demoOk(std::to_string(contact.id));
    }));
    routes.add("POST", "contact/search/my", crmRoute(service, [](DemoCrmCustomers& crm, const DemoCall& c) {
        // 1: the viewer's contacts (his own and those of customers he may
        // see); 3: those linked to no customer. Newest change first.
        const std::int64_t mode = c.body.is_object() ? msOf(c.body, "contactType") : 1;
        const std::string term = c.body.is_object() ? c.body.value("term", std::string()) : std::string();
        std::vector<const DemoCrmCustomers::Contact*> list;
        for (const auto& [id, contact] : crm.contacts) {
            const Customer* customer = contact.customerId ? crm.customer(contact.customerId) : nullptr;
            // Two ways lead to seeing a contact: having entered it, or having access to its
            // customer. As open-sea customers are accessible to everyone, their contacts appear
            // here for every viewer unless access is withheld.
            const bool sees = contact.owner == c.userId
                || (customer && grants(crm.operationsFor(*customer, c.userId), "CUSTOMER_ACCESS"));
            if (!sees || (mode == 3 && contact.customerId != 0) || !nameHas(contact.json, term))
                continue;
            list.push_back(&contact);
        }
        // The newest change comes first and the smaller id decides between equal times, which
        // keeps the order fixed from one page to the next.
        std::stable_sort(list.begin(), list.end(), [](const auto* a, const auto* b) {
            return a->updatedMs != b->updatedMs ? a->updatedMs > b->updatedMs : a->id < b->id;
        });
        std::vector<Json> rows;
        for (const auto* contact : list)
            rows.push_back(crm.contactJson(*contact, c.userId));
        return demoOk({ { "items", pageOf(rows, c.body) }, { "total", rows.size() } });
    }));
    routes.add("GET", "contact/*/view", crmRoute(service, [](DemoCrmCustomers& crm, const DemoCall& c) {
        const auto id = wholeNumber(c.segments[0]);
        // An unreadable id is turned into the end of the map, so one comparison covers both a
        // malformed segment and an unknown contact.
        const auto found = id ? crm.contacts.find(*id) : crm.contacts.end();
        if (found == crm.contacts.end())
            return refused(kNoContact, "40012");
        return demoOk({ { "item", crm.contactJson(found->second, c.userId) }, { "message", "你没有查看该联系人的权限" } });
    }));
    routes.add("POST", "contact/*/update", crmRoute(service, [](DemoCrmCustomers& crm, const DemoCall& c) {
        const auto id = wholeNumber(c.segments[0]);
        const auto found = id ? crm.contacts.find(*id) : crm.contacts.end();
        if (found == crm.contacts.end())
            return refused(kNoContact, "40012");
        if (!grants(crm.contactOperationsFor(found->second, c.userId), "CONTACT_EDIT"))
            return refused("你没有编辑该联系人的权限", "40003");
        if (!c.body.is_object() || (c.body.contains("name") && c.body.value("name", std::string()).empty()))
            return refused("联系人姓名不能为空");
        auto& contact = found->second;
        // The link is settled first, because its refusal has to come before any member is changed;
        // otherwise a refused update would be half done. A missing or null "customerId" leaves the
        // present link alone.
        if (const auto customerId = wholeNumber(c.body.value("customerId", Json()))) {
            const Customer* customer = crm.customer(*customerId);
            if (!customer || !grants(crm.operationsFor(*customer, c.userId), "CUSTOMER_ACCESS"))
                return refused(kNoCustomer, "40012");
            contact.customerId = customer->id;
        }
        takeContactMembers(contact.json, c.body);
        contact.updatedMs = nowMs();
        return demoOk(Json::object());
    }));
    routes.add("POST", "contact/import", crmRoute(service, [](DemoCrmCustomers& crm, const DemoCall& c) {
        // Phone-book entries become the viewer's contacts, linked to no
        // customer. An entry without a name, or whose number one of the
        // viewer's contacts already has, is not taken; the answer lists the
        // "contactId" of each entry taken.
        const Json items = c.body.is_object() ? c.body.value("items", Json()) : Json();
        if (!items.is_array())
            return refused("导入数据有误");
        // Holds every single number of the viewer's contacts, as one contact may have several
        // joined by commas. Contacts of other users do not count, so two users can each import the
        // same person.
        std::set<std::string> known;
        for (const auto& [id, contact] : crm.contacts)
            if (contact.owner == c.userId)
                for (const auto& number : splitNumbers(contact.json.value("phone", std::string())))
                    known.insert(number);
        Json taken = Json::array();
        for (const auto& item : items) {
            if (!item.is_object() || !item.value("contactId", Json()).is_string())
                continue;
            const std::string name = item.value("name", Json()).is_string() ? item["name"].get<std::string>() : std::string();
            const std::string phone = item.value("phone", Json()).is_string() ? item["phone"].get<std::string>() : std::string();
            const auto numbers = splitNumbers(phone);
            // One known number is enough to pass over the entry, even if its other numbers are
            // new. An entry without a phone has nothing to compare and is taken as long as it has
            // a name.
            if (name.empty() || std::any_of(numbers.begin(), numbers.end(), [&](const auto& n) { return known.count(n) > 0; }))
                continue;
            DemoCrmCustomers::Contact contact;
            contact.id = crm.nextId++;
            contact.owner = c.userId;
            contact.updatedMs = nowMs();
            contact.json = { { "name", name }, { "phone", phone } };
            for (const char* key : { "title", "description" })
                if (item.value(key, Json()).is_string() && !item[key].get<std::string>().empty())
                    contact.json[key] = item[key];
            crm.contacts[contact.id] = contact;
            // The numbers join the known ones at once, so a phone book that lists "138" twice
            // gives one contact: the second entry finds it here and is passed over.
            known.insert(numbers.begin(), numbers.end());
            // This is the entry's id in the phone book, sent back unchanged, and not the id of the
            // contact made for it.
            taken.push_back(item["contactId"]);
        }
        return demoOk(taken);
    }));
}

// The open seas: the list, moving a customer of the viewer's into one, and
// the customers of one sea or of all.
void addOpenSeaRoutes(DemoRouteTable& routes, const DemoServiceHooks& service)
{
    routes.add("GET", "opensea", crmRoute(service, [](DemoCrmCustomers& crm, const DemoCall& c) {
        // The seas are the demo organisation's: its people in another
        // organisation have none.
        if (crm.otherOrganizationPeople.count(c.userId))
            return demoOk({ { "items", Json::array() } });
        return demoOk({ { "items", crm.openseas } });
    }));
    routes.add("POST", "opensea/customer/put", crmRoute(service, [](DemoCrmCustomers& crm, const DemoCall& c) {
        const auto customerId = c.body.is_object() ? wholeNumber(c.body.value("customerId", Json())) : std::nullopt;
        const auto seaId = c.body.is_object() ? wholeNumber(c.body.value("openseaId", Json())) : std::nullopt;
        // A missing or unreadable id and an unknown customer both end at the same refusal. The
        // iterator is not constant, so the entry can be changed through it below without another
        // lookup.
        auto it = customerId ? crm.customers.find(*customerId) : crm.customers.end();
        if (it == crm.customers.end())
            return refused(kNoCustomer, "40012");
        // The code is held by the owner alone, not by his manager. A customer already in a sea has
        // no owner and so grants no one this right, which keeps it from being moved on to another
        // sea.
        if (!grants(crm.operationsFor(it->second, c.userId), "CUSTOMER_PUT_OPENSEA"))
            return refused("您不是客户负责人，您无权限将此客户放入公海", "40003");
        const std::string sea = seaId ? std::to_string(*seaId) : std::string();
        // openseaName gives empty text for an unknown sea, which makes it the test for existence.
        // All checks are done before the customer is touched, so a refusal leaves it with its
        // owner.
        if (sea.empty() || crm.openseaName(sea).empty())
            return refused("公海不存在");
        // In the sea the customer is no one's: it leaves every list.
        it->second.owner.clear();
        it->second.joint.clear();
        it->second.openseaId = sea;
        it->second.json["updatedAt"] = nowMs();
        return demoOk(Json::object());
    }));
    routes.add("POST", "opensea/customer/grouplist", crmRoute(service, [](DemoCrmCustomers& crm, const DemoCall& c) {
        const Json ids = c.body.is_object() ? c.body.value("ids", Json::array()) : Json::array();
        const std::string term = c.body.is_object() ? c.body.value("item", std::string()) : std::string();
        std::vector<const Customer*> list;
        // Without ids sameIds lets every sea pass, so the search covers all of them. The first
        // test keeps out customers with an owner, which would otherwise pass too.
        for (const auto& [id, customer] : crm.customers)
            if (!customer.openseaId.empty() && sameIds(ids, customer.openseaId) && (term.empty() || nameHas(customer.json, term)))
                list.push_back(&customer);
        sortCustomers(list, c.body);
        std::vector<Json> rows;
        for (const auto* customer : list)
            rows.push_back(crm.customerJson(*customer, c.userId));
        return demoOk({ { "items", pageOf(rows, c.body) }, { "total", rows.size() } });
    }));
}

void addSalesLeadRoutes(DemoRouteTable& routes, const DemoServiceHooks& service)
{
    routes.add("POST", "clue", crmRoute(service, [](DemoCrmCustomers& crm, const DemoCall& c) {
        // Each filter ("province", "city", "firstIndustry", "secondIndustry")
        // applies when it is a non-empty text.
        const auto filter = [&](const char* key) {
            return c.body.is_object() ? c.body.value(key, std::string()) : std::string();
        };
        // Pairs the name a request uses with the member of the lead it is compared to. The two
        // differ only for the last one, where "secondIndustry" is looked up in the lead's
        // "industry".
        const std::pair<const char*, const char*> filters[] = {
            { "province", "province" }, { "city", "city" }, { "firstIndustry", "firstIndustry" }, { "secondIndustry", "industry" } };
        std::vector<Json> rows;
        for (const auto& lead : crm.salesLeads) {
            bool wanted = true;
            for (const auto& [asked, member] : filters) {
                const std::string value = filter(asked);
                // All filters that were set must match exactly, and an empty one lets each lead
                // pass. With only "city" sent, the other three hold for every lead and the city
                // alone decides.
                wanted = wanted && (value.empty() || lead.value(member, std::string()) == value);
            }
            if (wanted)
                rows.push_back(lead);
        }
        return demoOk({ { "items", pageOf(rows, c.body) } });
    }));
    routes.add("GET", "clue/industry/*", crmRoute(service, [](DemoCrmCustomers& crm, const DemoCall& c) {
        return demoOk(menuReply(c.segments[0], crm.industryVersion, crm.industries));
    }));
    routes.add("GET", "clue/region/*", crmRoute(service, [](DemoCrmCustomers& crm, const DemoCall& c) {
        return demoOk(menuReply(c.segments[0], crm.regionVersion, crm.regions));
    }));
}

// The CRM home: its tile order per user. The order goes out as the server
// keeps it, a text holding the list of {"id", "order"}; a user who never
// saved one gets no text, and the app saves its default order.
void addHomeRoutes(DemoRouteTable& routes, const DemoServiceHooks& service)
{
    routes.add("GET", "crm-platform/principal", crmRoute(service, [](DemoCrmCustomers& crm, const DemoCall& c) {
        const auto found = crm.homeTileOrders.find(c.userId);
        if (found == crm.homeTileOrders.end())
            return demoOk(Json::object());
        // The stored list holds just the ids, and their positions become the orders. Tiles 5, 3
        // and 8 go out with the orders 0, 1 and 2; dump() then turns the list into the text the
        // app expects.
        Json items = Json::array();
        for (std::size_t order = 0; order < found->second.size(); ++order)
            items.push_back({ { "id", found->second[order] }, { "order", order } });
        return demoOk({ { "platformItems", items.dump() } });
    }));
    routes.add("POST", "crm-platform/principal/update", crmRoute(service, [](DemoCrmCustomers& crm, const DemoCall& c) {
        const Json list = c.body.is_object() ? c.body.value("itemList", Json()) : Json();
        if (!list.is_array())
            return refused("参数错误");
        // The whole request is read into this list before the stored order is touched. One entry
        // without a usable id or order refuses everything and leaves the user's former order in
        // place.
        std::vector<std::pair<std::int64_t, std::int64_t>> placed;
        for (const auto& item : list) {
            const auto id = item.is_object() ? wholeNumber(item.value("id", Json())) : std::nullopt;
            const auto order = item.is_object() ? wholeNumber(item.value("order", Json())) : std::nullopt;
            if (!id || !order)
                return refused("参数错误");
            placed.emplace_back(*order, *id);
        }
        // Sorted by the order asked for; being stable, the sort leaves tiles with the same order
        // as they were sent. Only the sequence is stored, so the orders 10, 40 and 20 come back as
        // 0, 2 and 1 for the same tiles.
        std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        auto& ids = crm.homeTileOrders[c.userId];
        ids.clear();
        for (const auto& [order, id] : placed)
            ids.push_back(id);
        return demoOk(Json::object());
    }));
}

// Reads an id that a seeded entry must have; `at` names the entry in the error. 0 is refused
// because a contact's customerId of 0 stands for no customer. fail() must not return, as the line
// after it reads the value.
std::int64_t requiredId(const Json& item, const char* key, const std::string& at)
{
    const auto id = wholeNumber(item.value(key, Json()));
    if (!id || *id == 0)
        fail(at, std::string("\"") + key + "\" must be a whole number above 0");
    return *id;
}

// Reads a list of user ids, as numbers or as text, and hands them to knownUsers together with the
// place in the seed. A missing member gives an empty list, so it is optional to the callers.
std::vector<std::string> userIdsAt(const Json& item, const char* key, const std::string& at, const DemoWorld::State& state)
{
    std::vector<std::string> ids;
    for (const auto& id : item.value(key, Json::array()))
        ids.push_back(idText(id));
    state.knownUsers(ids, at);
    return ids;
}

// A customer's "pictures" and "files" as its remarks' attachments: the
// pictures' ids joined with ",", the files as the file centre lists them.
void readCustomerAttachments(const Json& item, const std::string& at, DemoWorld::State& state, Json& json)
{
    std::string pictures;
    Json files = Json::array();
    for (const auto& [key, kind] : { std::pair { "pictures", "picture" }, std::pair { "files", "file" } }) {
        const Json list = item.value(key, Json::array());
        if (!list.is_array())
            fail(at + "." + key, "must be a list");
        for (std::size_t n = 0; n < list.size(); ++n) {
            SeedAttachment attachment;
            const std::string where = at + "." + key + "[" + std::to_string(n) + "]";
            // readSeedAttachment expects an object with the kind as its member name, so each entry
            // of the list is wrapped that way. An entry of the "pictures" list 40 at position 2 is
            // reported as "pictures[2]" behind the customer's own place.
            if (!readSeedAttachment(Json { { kind, list[n] } }, where, state, attachment))
                fail(where, std::string("must be a ") + kind);
            if (std::string(kind) == "picture") {
                pictures += (pictures.empty() ? "" : ",") + textOf(attachment.content, "id");
            } else {
                Json file = attachment.content;
                // The file gets its id a second time as a number under "recordId"; an id that is
                // no whole number gives 0 there.
                file["recordId"] = wholeNumber(textOf(file, "id")).value_or(0);
                files.push_back(file);
            }
        }
    }
    // The members are set only when there is something in them, so a customer without attachments
    // has neither. They bear the names that takeCustomerMembers copies, so a later update replaces
    // the seeded ones.
    if (!pictures.empty())
        json["attachments"] = pictures;
    if (!files.empty())
        json["newAttachments"] = files;
}

// --- A customer's owner and joint followers --------------------------------

// The customer of "customer/<id>/joint...", and whether the viewer may
// change its people: its owner and the owner's manager may.
Json jointOperationsFor(const DemoCrmCustomers& crm, const Customer& c, const std::string& viewer)
{
    Json operations = crm.operationsFor(c, viewer);
    // The two codes are added on top of what operationsFor gives, for whoever may edit. A customer
    // that withholds "CUSTOMER_EDIT" thereby loses both as well, while withholding "OWNER_CHANGE"
    // alone takes away just that one.
    if (grants(operations, "CUSTOMER_EDIT"))
        for (const char* code : { "JOINT_CHANGE", "OWNER_CHANGE" })
            if (!c.withhold.count(code))
                operations.push_back(code);
    return operations;
}

// nameOf gives the id back when it knows no such user, so a different answer proves that the user
// exists. A user whose full name equals his id would therefore count as unknown, and without a
// name lookup everyone does.
bool knownUser(const DemoCrmCustomers& crm, const std::string& id)
{
    return !id.empty() && crm.nameOf && crm.nameOf(id) != id;
}

// The customer of a change of its people, when the viewer holds the code;
// otherwise the refusal to send.
Customer* customerToChange(DemoCrmCustomers& crm, const DemoCall& c, const char* code,
                           std::optional<testsupport::FakeRestReply>& refusal)
{
    const Customer* found = customerAt(crm, c);
    if (!found)
        refusal = refused(kNoCustomer, "40012");
    else if (!grants(jointOperationsFor(crm, *found, c.userId), code))
        refusal = refused(kNoRight, "40003");
    // Null and a filled refusal go together, so a caller that gets null may send the refusal
    // without testing it. The pointer is into the map and is valid while the handler holds the
    // CRM's lock.
    return refusal ? nullptr : &crm.customers[found->id];
}

void addJointRoutes(DemoRouteTable& routes, const DemoServiceHooks& service)
{
    routes.add("GET", "customer/*/joint/view", crmRoute(service, [](DemoCrmCustomers& crm, const DemoCall& c) {
        const Customer* customer = customerAt(crm, c);
        if (!customer)
            return refused(kNoCustomer, "40012");
        const Json operations = jointOperationsFor(crm, *customer, c.userId);
        if (!grants(operations, "CUSTOMER_ACCESS"))
            return refused(kNoRight, "40003");
        Json principals = Json::array();
        for (const auto& id : customer->joint)
            principals.push_back({ { "principalId", id } });
        return demoOk({ { "item", { { "owner", customer->owner }, { "principals", principals } } },
                        { "operations", operations } });
    }));
    // Adds the people not yet following it (nor owning it); the reply names
    // those added.
    routes.add("POST", "customer/*/joint", crmRoute(service, [](DemoCrmCustomers& crm, const DemoCall& c) {
        std::optional<testsupport::FakeRestReply> refusal;
        Customer* changed = customerToChange(crm, c, "JOINT_CHANGE", refusal);
        if (!changed)
            return *refusal;
        Customer& customer = *changed;
        Json added = Json::array();
        for (const auto& id : c.body.value("principalIds", Json::array())) {
            const std::string text = idText(id);
            // Unknown people, the owner and those already following are passed over without an
            // error. As each person is added at once, an id sent twice is found the second time
            // and added only once.
            if (!knownUser(crm, text) || text == customer.owner || contains(customer.joint, text))
                continue;
            // New followers go to the front. With [a] stored and b and c sent, the list becomes
            // [c, b, a], while the reply names them in the order sent, [b, c].
            customer.joint.insert(customer.joint.begin(), text);
            added.push_back(text);
        }
        return demoOk({ { "items", added } });
    }));
    routes.add("DELETE", "customer/*/joint", crmRoute(service, [](DemoCrmCustomers& crm, const DemoCall& c) {
        std::optional<testsupport::FakeRestReply> refusal;
        Customer* changed = customerToChange(crm, c, "JOINT_CHANGE", refusal);
        if (!changed)
            return *refusal;
        // Removing someone who does not follow the customer changes nothing and still answers with
        // success, so the request may be repeated.
        std::erase(changed->joint, c.request.queryValue("principalId"));
        return demoOk(Json::object());
    }));
    // Hands the customer to a colleague, who stops being a joint follower.
    routes.add("PUT", "customer/*/owner", crmRoute(service, [](DemoCrmCustomers& crm, const DemoCall& c) {
        std::optional<testsupport::FakeRestReply> refusal;
        Customer* changed = customerToChange(crm, c, "OWNER_CHANGE", refusal);
        if (!changed)
            return *refusal;
        const std::string owner = c.request.queryValue("principalId");
        // Checked before the change, because an owner unknown to the world would leave a customer
        // whose name and rights belong to no one.
        if (!knownUser(crm, owner))
            return refused("负责人不存在", "40013");
        // The former owner keeps no tie to the customer unless he manages the new one; he is not
        // made a joint follower. The new owner leaves the joint list, which keeps the rule of the
        // add route that an owner does not follow his own customer.
        changed->owner = owner;
        std::erase(changed->joint, owner);
        return demoOk(Json::object());
    }));
}

// "crmCustomerPeople": the customers of the owner, joint-follower and
// contact screens ({"customers": [{"id", "name", "owner", "joint",
// "withhold", "phone", "address", "createdMinutesAgo",
// "updatedMinutesAgo"}], "generatedContacts": [{"customerId", "count",
// "firstId", "owner", "names", "enteredDaysAgo"}]}): the generated
// contacts take their names in turn from "names" with their number behind.
void readCustomerPeopleSeed(const Seed& seed, DemoWorld::State& state, DemoCrmCustomers& crm, std::int64_t& highest)
{
    const Json& seedJson = seed.json;
    const auto found = seedJson.find("crmCustomerPeople");
    if (found == seedJson.end())
        return;
    const Json& people = *found;
    const Json customers = people.value("customers", Json::array());
    // Runs after the customers of "crmCustomers" were read and adds to the same map, so the check
    // for a used id covers both lists. Each of these customers must have an owner; none can start
    // in an open sea.
    for (std::size_t i = 0; i < customers.size(); ++i) {
        const Json& item = customers[i];
        const std::string at = "crmCustomerPeople.customers[" + std::to_string(i) + "]";
        DemoCrmCustomers::Customer c;
        c.id = requiredId(item, "id", at);
        if (crm.customers.count(c.id))
            fail(at, "the id " + std::to_string(c.id) + " is used twice");
        requiredText(item, "name", at);
        c.owner = requiredText(item, "owner", at);
        state.knownUsers({ c.owner }, at);
        c.joint = userIdsAt(item, "joint", at, state);
        for (const auto& code : item.value("withhold", Json::array()))
            c.withhold.insert(idText(code));
        c.json = Json::object();
        for (const char* key : { "name", "phone", "address", "status", "source", "category", "level" })
            if (item.contains(key))
                c.json[key] = item[key];
        c.json["createdAt"] = seed.startMs - item.value("createdMinutesAgo", std::int64_t(0)) * 60000;
        c.json["updatedAt"] = seed.startMs - item.value("updatedMinutesAgo", std::int64_t(0)) * 60000;
        // The caller's running maximum is raised here, so that the ids handed out later start
        // above these customers. The id has to be read before the customer is moved into the map
        // in the next line.
        highest = std::max(highest, c.id);
        crm.customers[c.id] = std::move(c);
    }
    const Json generated = people.value("generatedContacts", Json::array());
    for (std::size_t i = 0; i < generated.size(); ++i) {
        const Json& item = generated[i];
        const std::string at = "crmCustomerPeople.generatedContacts[" + std::to_string(i) + "]";
        const std::int64_t customerId = requiredId(item, "customerId", at);
        // The contacts may belong to a customer of either list, since both are in the map by now.
        // The same customer may also be named by several entries, as long as their id ranges do
        // not meet.
        if (!crm.customer(customerId))
            fail(at, "names no customer");
        const std::int64_t first = requiredId(item, "firstId", at);
        const std::string owner = requiredText(item, "owner", at);
        state.knownUsers({ owner }, at);
        const Json names = item.value("names", Json::array({ "联系人" }));
        const std::int64_t count = item.value("count", std::int64_t(0));
        for (std::int64_t n = 0; n < count; ++n) {
            DemoCrmCustomers::Contact contact;
            contact.id = first + n;
            if (crm.contacts.count(contact.id))
                fail(at, "the contact id " + std::to_string(contact.id) + " is used twice");
            contact.customerId = customerId;
            contact.owner = owner;
            // With two names and a count of 3, the contacts are called by the first name and 1,
            // the second and 2, and the first again and 3. The number behind the name is one above
            // the zero-based n, while the id is "firstId" plus n.
            const std::string name = names[std::size_t(n) % names.size()].get<std::string>();
            contact.json = { { "name", name + std::to_string(n + 1) }, { "title", "采购专员" },
                             { "phone", "1390000" + std::to_string(1000 + n) } };
            // Entered before the world's other contacts, so that those
            // still open the user's contact list.
            contact.updatedMs = seed.startMs - item.value("enteredDaysAgo", std::int64_t(60)) * 86400000 - n * 60000;
            highest = std::max(highest, contact.id);
            crm.contacts[contact.id] = std::move(contact);
        }
    }
}

} // namespace democrm

// --- The state ---------------------------------------------------------------

const DemoCrmCustomers::Customer* DemoCrmCustomers::customer(std::int64_t id) const
{
    // The pointer stays valid while other customers are added, since a std::map does not move its
    // entries. It must not be kept beyond the CRM's lock.
    const auto found = customers.find(id);
    return found == customers.end() ? nullptr : &found->second;
}

std::string DemoCrmCustomers::openseaName(const std::string& id) const
{
    // Ids are compared as text, so a sea may be seeded with a number or a text. Empty text means
    // that there is no such sea, which callers use as their check; a sea without a name therefore
    // counts as missing.
    for (const auto& sea : openseas)
        if (democrm::idText(sea.value("id", Json())) == id)
            return sea.value("name", std::string());
    return {};
}

Json DemoCrmCustomers::operationsFor(const Customer& c, const std::string& viewer) const
{
    std::vector<const char*> codes;
    const auto managed = subordinates.find(viewer);
    // The first matching case decides, from the closest tie to the loosest. A manager who also
    // follows the customer jointly gets the manager's codes, which include the right to edit. A
    // viewer with none of these ties ends with no codes at all.
    if (c.owner.empty()) {
        codes = { "CUSTOMER_ACCESS" };
    } else if (c.owner == viewer) {
        codes = { "CUSTOMER_ACCESS", "CUSTOMER_ENTER", "CUSTOMER_EDIT", "CUSTOMER_PUT_OPENSEA", "CONTACT_CREATE",
                  "COMMENT_ACCESS", "COMMENT_CREATE", "COMMENT_ENTER" };
    } else if (managed != subordinates.end() && democrm::contains(managed->second, c.owner)) {
        codes = { "CUSTOMER_ACCESS", "CUSTOMER_ENTER", "CUSTOMER_EDIT", "CONTACT_CREATE", "COMMENT_ACCESS",
                  "COMMENT_CREATE", "COMMENT_ENTER" };
    } else if (democrm::contains(c.joint, viewer)) {
        codes = { "CUSTOMER_ACCESS", "CUSTOMER_ENTER", "COMMENT_ACCESS", "COMMENT_CREATE", "COMMENT_ENTER" };
    }
    Json operations = Json::array();
    // "withhold" is applied last and to every viewer alike, the owner included. A withheld
    // "CUSTOMER_EDIT" thus closes the edit routes, which ask for their code through this method.
    for (const char* code : codes)
        if (!c.withhold.count(code))
            operations.push_back(code);
    return operations;
}

Json DemoCrmCustomers::customerJson(const Customer& c, const std::string& viewer) const
{
    // Starts from a copy of the stored members and sets the computed ones over it, so rights,
    // names and counts are those of the moment and of this viewer and are not written back to the
    // customer.
    Json json = c.json;
    json["id"] = c.id;
    json["operations"] = operationsFor(c, viewer);
    if (!c.owner.empty()) {
        // An owner id made of digits goes out as a number, any other as text; "ownerInfo" keeps it
        // as text in both cases. A customer in an open sea has neither member.
        json["owner"] = democrm::wholeNumber(c.owner).has_value() ? Json(*democrm::wholeNumber(c.owner)) : Json(c.owner);
        json["ownerInfo"] = { { "id", c.owner }, { "fullname", nameOf ? nameOf(c.owner) : c.owner } };
    }
    Json joint = Json::array();
    for (const auto& id : c.joint)
        joint.push_back({ { "id", id }, { "fullname", nameOf ? nameOf(id) : id } });
    json["jointInfo"] = joint;
    json["jointCount"] = c.joint.size();
    std::int64_t contactCount = 0;
    // Each contact whose customer matches adds 1. The count is taken anew each time, so linking or
    // releasing a contact needs no counter to be kept in step.
    for (const auto& [id, contact] : contacts)
        contactCount += contact.customerId == c.id;
    json["contactCount"] = contactCount;
    json["opportunityCount"] = demoCrmOpportunityCount(c.id);
    json["contractCount"] = 0;
    if (!c.openseaId.empty()) {
        json["openseaId"] = c.openseaId;
        json["openseaName"] = openseaName(c.openseaId);
    }
    json["customFieldList"] = customFields;
    return json;
}

Json DemoCrmCustomers::contactOperationsFor(const Contact& c, const std::string& viewer) const
{
    // The right to a contact comes from having entered it or through its customer. Without a
    // linked customer the second way gives an empty list, and then the contact is its owner's
    // alone.
    const Customer* linked = c.customerId ? customer(c.customerId) : nullptr;
    const Json customerOps = linked ? operationsFor(*linked, viewer) : Json::array();
    // Whoever may edit the customer may also change its contacts. A joint follower falls through
    // to the next case and may only look at them, unless he entered the contact himself.
    if (c.owner == viewer || democrm::grants(customerOps, "CUSTOMER_EDIT"))
        return { "CONTACT_ACCESS", "CONTACT_EDIT", "CONTACT_DELETE" };
    if (democrm::grants(customerOps, "CUSTOMER_ACCESS"))
        return { "CONTACT_ACCESS" };
    return Json::array();
}

Json DemoCrmCustomers::contactJson(const Contact& c, const std::string& viewer) const
{
    Json json = c.json;
    json["id"] = c.id;
    json["owner"] = c.owner;
    json["updatedAt"] = c.updatedMs;
    json["operations"] = contactOperationsFor(c, viewer);
    if (const Customer* linked = c.customerId ? customer(c.customerId) : nullptr) {
        json["customerId"] = linked->id;
        json["customerName"] = linked->json.value("name", std::string());
    } else {
        // Both members are present even without a link, as null and as empty text, so a reader of
        // the reply finds the same set of members for each contact.
        json["customerId"] = nullptr;
        json["customerName"] = "";
    }
    return json;
}

std::shared_ptr<DemoCrmCustomers> DemoWorld::crmCustomers() const
{
    // The world's lock covers only the copying of the shared pointer. What the CRM holds is
    // guarded by its own mutex, which crmRoute takes afterwards, so a long customer request does
    // not hold up the rest of the world.
    return state_->withLock([](const State& s) { return s.crmCustomers; });
}

// --- The open seas' generated customers ----------------------------------------

namespace democrm {

// "openSeaCustomers": {"firstId", "perSea", "seas" [sea ids]}: fills each
// listed sea up to `perSea` customers (the seeded ones in it count), ids
// counting up from `firstId`, named from a
// city and a trade, entered and updated an hour apart further back each.
// Gives the highest id made (0 for none).
std::int64_t generateOpenSeaCustomers(const Json& crm, Seed& seed, DemoCrmCustomers& kept)
{
    const auto found = crm.find("openSeaCustomers");
    if (found == crm.end())
        return 0;
    const std::string at = "crmCustomers.openSeaCustomers";
    const Json& settings = *found;
    if (!settings.is_object())
        fail(at, "must be an object");
    const std::int64_t firstId = requiredId(settings, "firstId", at);
    // Limits a mistaken seed to 1000 customers a sea; a missing, zero or negative number makes
    // none.
    const int perSea = std::clamp(settings.value("perSea", 0), 0, 1000);
    static const char* const cities[] = { "杭州", "苏州", "宁波", "合肥", "南京", "无锡", "青岛", "济南", "天津", "厦门" };
    static const char* const trades[] = { "精工机械", "恒达物流", "新源电子", "瑞康医疗", "博远科技", "嘉禾食品",
                                          "华信建材", "远航纺织", "金鼎化工", "天成家具", "安捷汽配", "云帆印务" };
    // Both counters run on across the seas instead of starting again at each one. That keeps the
    // ids apart and also gives each sea other names than the one before it.
    std::int64_t id = firstId;
    int made = 0;
    for (const auto& sea : settings.value("seas", Json::array())) {
        const std::string seaId = idText(sea);
        if (kept.openseaName(seaId).empty())
            fail(at + ".seas", "names no open sea of \"openseas\"");
        // The sea holds `perSea` in all: the seeded customers already in it
        // count.
        int held = 0;
        // With "perSea" 20 and 3 customers seeded into the sea, the loop below makes 17. A sea
        // that already holds more than "perSea" gets none and loses none.
        for (const auto& [customerId, customer] : kept.customers)
            held += customer.openseaId == seaId;
        for (int i = held; i < perSea; ++i, ++id, ++made) {
            if (kept.customers.count(id))
                fail(at, "the id " + std::to_string(id) + " is used twice");
            DemoCrmCustomers::Customer c;
            c.id = id;
            c.openseaId = seaId;
            const std::size_t n = static_cast<std::size_t>(made);
            // Every name once: the trade moves on with each full round of cities.
            const std::string name = std::string(cities[n % std::size(cities)])
                + trades[(n / std::size(cities) + n) % std::size(trades)] + "有限公司"
                + (n >= std::size(cities) * std::size(trades) ? std::to_string(n) : std::string());
            // The remainders spread the customers over the codes: the status runs through 1 to 4,
            // the source through 1 to 5, and category and level through 1 to 3, so each of the
            // list's filters has something to find.
            c.json = { { "name", name }, { "phone", "0571-8" + std::to_string(6000000 + made) }, { "status", 1 + made % 4 },
                { "source", 1 + made % 5 }, { "category", 1 + made % 3 }, { "level", 1 + made % 3 } };
            // The first customer was entered 40000 minutes before the start and each later one 90
            // minutes earlier still. The updates begin 300 minutes back and go by 60, so an update
            // stays later than the entry for each number made.
            c.json["createdAt"] = seed.startMs - (40000 + std::int64_t(made) * 90) * 60000;
            c.json["updatedAt"] = seed.startMs - (300 + std::int64_t(made) * 60) * 60000;
            kept.customers[c.id] = std::move(c);
        }
    }
    // The counter stands one past the last id used: with firstId 5000 and three made it is 5003,
    // and 5002 is given back. With none made, the 0 leaves the caller's maximum as it was.
    return made ? id - 1 : 0;
}

} // namespace democrm

// --- The world's part ----------------------------------------------------------

// "crmCustomers": {"dictionary", "customFields", "subordinates" (manager ->
// user ids), "openseas" [{"id", "name"}], "customers" [{"id", "name",
// "owner" (absent: in "opensea"), "joint", "opensea", "withhold", "status",
// "source", "category", "level", "phone", ..., "description", "pictures",
// "files", "customValues" {field id: value}, "createdMinutesAgo",
// "updatedMinutesAgo", "followupMinutesAgo"}], "contacts" [{"id", "name",
// "phone", "title", ..., "customerId"?, "owner"}], "followups" [{"id",
// "customerId", "from", "content", "minutesAgo"}], "salesLeads",
// "leadMenus" {"regionVersion", "regions", "industryVersion",
// "industries"}, "homeTileOrders" {user id: [tile ids in order]}}.
void readCrmCustomersSeed(Seed& seed, DemoWorld::State& state)
{
    const auto found = seed.json.find("crmCustomers");
    if (found == seed.json.end())
        return;
    const Json& crm = *found;
    if (!crm.is_object())
        fail("crmCustomers", "must be an object");
    // Everything is read into an object of its own, which joins the world only in the last line.
    // Entries check against what was read before them, so seas come before customers, and
    // customers before contacts and follow-ups.
    auto kept = std::make_shared<DemoCrmCustomers>();
    kept->dictionary = crm.value("dictionary", Json::object());
    if (!kept->dictionary.is_object() || !kept->dictionary.value("source", Json()).is_array())
        fail("crmCustomers.dictionary", "needs a list \"source\"");
    kept->customFields = crm.value("customFields", Json::array());
    kept->openseas = crm.value("openseas", Json::array());
    const Json subordinates = crm.value("subordinates", Json::object());
    if (!subordinates.is_object())
        fail("crmCustomers.subordinates", "must be an object of user ids");
    for (const auto& entry : subordinates.items()) {
        const std::string manager = entry.key();
        state.knownUsers({ manager }, "crmCustomers.subordinates");
        kept->subordinates[manager] = democrm::userIdsAt(subordinates, manager.c_str(), "crmCustomers.subordinates." + manager, state);
    }
    std::int64_t highest = 0;
    const Json& customers = requiredArray(crm, "customers", "crmCustomers");
    for (std::size_t i = 0; i < customers.size(); ++i) {
        const Json& item = customers[i];
        const std::string at = "crmCustomers.customers[" + std::to_string(i) + "]";
        DemoCrmCustomers::Customer c;
        c.id = democrm::requiredId(item, "id", at);
        if (kept->customers.count(c.id))
            fail(at, "the id " + std::to_string(c.id) + " is used twice");
        requiredText(item, "name", at);
        c.owner = textOf(item, "owner");
        c.openseaId = textOf(item, "opensea");
        // The two tests are equal when both members are set or both are missing, and either case
        // is refused. So a seeded customer has exactly one place, an owner or a sea, which the
        // lists rely on to tell the two apart.
        if (c.owner.empty() == c.openseaId.empty())
            fail(at, "needs either an \"owner\" or an \"opensea\"");
        if (!c.owner.empty())
            state.knownUsers({ c.owner }, at);
        if (!c.openseaId.empty() && kept->openseaName(c.openseaId).empty())
            fail(at, "names no open sea of \"openseas\"");
        c.joint = democrm::userIdsAt(item, "joint", at, state);
        for (const auto& code : item.value("withhold", Json::array()))
            c.withhold.insert(democrm::idText(code));
        c.json = Json::object();
        for (const char* key : { "name", "phone", "fax", "address", "url", "zipcode", "description", "status", "source",
                                 "category", "level" })
            if (item.contains(key))
                c.json[key] = item[key];
        c.json["createdAt"] = seed.startMs - item.value("createdMinutesAgo", std::int64_t(0)) * 60000;
        c.json["updatedAt"] = seed.startMs - item.value("updatedMinutesAgo", std::int64_t(0)) * 60000;
        if (item.contains("followupMinutesAgo"))
            c.json["followupAt"] = seed.startMs - item.value("followupMinutesAgo", std::int64_t(0)) * 60000;
        democrm::readCustomerAttachments(item, at, state, c.json);
        if (const auto values = item.find("customValues"); values != item.end()) {
            Json list = Json::array();
            for (const auto& [fieldId, value] : values->items())
                list.push_back({ { "id", fieldId }, { "value", value } });
            // The values are wrapped and then dumped, because "customField" holds JSON text and
            // not an object. {"7": "x"} becomes one entry with the id "7" and the value "x".
            c.json["customField"] = Json { { "customValueItemList", list } }.dump();
        }
        highest = std::max(highest, c.id);
        kept->customers[c.id] = std::move(c);
    }
    const Json contacts = crm.value("contacts", Json::array());
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        const Json& item = contacts[i];
        const std::string at = "crmCustomers.contacts[" + std::to_string(i) + "]";
        DemoCrmCustomers::Contact c;
        c.id = democrm::requiredId(item, "id", at);
        requiredText(item, "name", at);
        c.owner = requiredText(item, "owner", at);
        state.knownUsers({ c.owner }, at);
        c.customerId = democrm::wholeNumber(item.value("customerId", Json())).value_or(0);
        if (c.customerId && !kept->customer(c.customerId))
            fail(at, "names no customer of \"customers\"");
        c.json = Json::object();
        democrm::takeContactMembers(c.json, item);
        // The seed gives no times for contacts; each one is a minute older than the one before it.
        // The contact list, newest change first, thus shows them in the order in which the seed
        // lists them.
        c.updatedMs = seed.startMs - std::int64_t(i) * 60000;
        highest = std::max(highest, c.id);
        kept->contacts[c.id] = std::move(c);
    }
    const Json followUps = crm.value("followups", Json::array());
    for (std::size_t i = 0; i < followUps.size(); ++i) {
        const Json& item = followUps[i];
        const std::string at = "crmCustomers.followups[" + std::to_string(i) + "]";
        DemoCrmCustomers::FollowUp f;
        f.id = democrm::requiredId(item, "id", at);
        f.customerId = democrm::requiredId(item, "customerId", at);
        if (!kept->customer(f.customerId))
            fail(at, "names no customer of \"customers\"");
        f.from = requiredText(item, "from", at);
        state.knownUsers({ f.from }, at);
        f.content = requiredText(item, "content", at);
        f.createdMs = seed.startMs - minutesAgoMs(item, at);
        highest = std::max(highest, f.id);
        kept->followUps.push_back(std::move(f));
    }
    // The feed walks this list backwards and new follow-ups are added at its end, so it has to
    // start out oldest first. Entries of the same minute keep the seed's order.
    std::stable_sort(kept->followUps.begin(), kept->followUps.end(),
        [](const auto& a, const auto& b) { return a.createdMs < b.createdMs; });
    kept->salesLeads = crm.value("salesLeads", Json::array());
    // The leads' ids count for the maximum as well, so that no new customer or contact gets the id
    // of a lead.
    for (const auto& lead : kept->salesLeads)
        highest = std::max(highest, democrm::wholeNumber(lead.value("id", Json())).value_or(0));
    const Json menus = crm.value("leadMenus", Json::object());
    kept->regions = menus.value("regions", Json::array());
    kept->industries = menus.value("industries", Json::array());
    kept->regionVersion = menus.value("regionVersion", std::int64_t(1));
    kept->industryVersion = menus.value("industryVersion", std::int64_t(1));
    democrm::readCustomerPeopleSeed(seed, state, *kept, highest);
    highest = std::max(highest, democrm::generateOpenSeaCustomers(crm, seed, *kept));
    // Has to come after every part that brings in ids, the two generated ones included. Taken
    // earlier, the counter could hand out an id that is already in use, and the create routes
    // would then overwrite that record.
    kept->nextId = highest + 1;
    const Json homeOrders = crm.value("homeTileOrders", Json::object());
    if (!homeOrders.is_object())
        fail("crmCustomers.homeTileOrders", "must be an object of user ids");
    for (const auto& [userId, ids] : homeOrders.items()) {
        const std::string at = "crmCustomers.homeTileOrders." + userId;
        state.knownUsers({ userId }, at);
        if (!ids.is_array())
            fail(at, "must be a list of tile ids");
        // requiredId reads a member of an object, so each bare tile id is wrapped in one. The
        // list's order is the order of the tiles on the user's home.
        for (const auto& id : ids)
            kept->homeTileOrders[userId].push_back(democrm::requiredId(Json { { "id", id } }, "id", at));
    }

    for (const auto& [entry, organization] : state.organizationOfEntry)
        kept->otherOrganizationPeople.insert(entry);

    std::map<std::string, std::string> names;
    for (const auto& user : state.users)
        names[user.id] = user.fullname;
    // The names are copied into the function, so looking one up under the CRM's lock needs no lock
    // of the world. It also means that the names are those of the seed. An unknown id comes back
    // unchanged, which knownUser relies on.
    kept->nameOf = [names](const std::string& id) {
        const auto it = names.find(id);
        return it == names.end() ? id : it->second;
    };
    // A department's people, its sub-departments' included.
    const auto departments = state.departments;
    kept->membersOf = [departments](const std::string& id) {
        std::vector<std::string> users;
        std::set<std::string> within { id };
        // Repeats until a pass adds no department, because a child may be listed before its
        // parent. For A over B over C listed as C, B, A, the first pass finds B, the second C and
        // the third nothing. Departments already found are skipped, so even a ring of parents
        // comes to an end.
        for (bool grew = true; grew;) {
            grew = false;
            for (const auto& d : departments)
                if (!within.count(d.id) && within.count(d.parentId))
                    grew = within.insert(d.id).second;
        }
        for (const auto& d : departments)
            if (within.count(d.id))
                users.insert(users.end(), d.userIds.begin(), d.userIds.end());
        // An id that is no department gives an empty list, which scopeOwners takes as the sign of
        // a person. Someone in two of the departments is listed twice here; the set in scopeOwners
        // takes him once.
        return users;
    };
    state.crmCustomers = std::move(kept);
}

void addCrmCustomersRoutes(DemoRouteTable& routes, const DemoServiceHooks& service)
{
    democrm::addCustomerRoutes(routes, service);
    democrm::addCustomerCheckRoutes(routes, service);
    democrm::addContactRoutes(routes, service);
    democrm::addSalesLeadRoutes(routes, service);
    democrm::addOpenSeaRoutes(routes, service);
    democrm::addHomeRoutes(routes, service);
    democrm::addJointRoutes(routes, service);
}
