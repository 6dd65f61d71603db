/*
 * Serves the approval forms of a demo world and the records filed on them. fromWorld checks the
 * forms and fills two maps, from form id to definition and from type to form id; create and update
 * look a form up through them, build the whole record in recordJson and keep it in records_ under
 * lock_. readApprovalsSeed has to run before addApprovalsRoutes, because the routes are registered
 * per type from the types known at that moment. The handlers share one DemoApprovals object, which
 * they keep alive through their own shared_ptr.
 */
#include "DemoApprovals.h"

#include "DemoRoutes.h"
#include "DemoWorldState.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "support/FakeRestService.h"

namespace {

// A type becomes part of the route paths, so a "/" or "*" in it would change what a route matches:
// "leave-2" passes, "leave/2" does not.
bool isFormType(const std::string& type)
{
    // The loop below finds nothing wrong in an empty text, so it has to be refused here.
    if (type.empty())
        return false;
    for (char c : type)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            return false;
    return true;
}

// An amount as the stored claims carry it: a text.
Json amountText(const Json& amount)
{
    // A text stays as it is, null becomes "0", and a number becomes its JSON text, so 12.5 is kept
    // as "12.5".
    return amount.is_string() ? amount : Json(amount.is_null() ? std::string("0") : amount.dump());
}

// The child of `node` whose "id" is `id`, or null.
const Json* childWithId(const Json& node, const std::string& id)
{
    // The shape is tested first because indexing a const Json needs the key to be there. The
    // pointer returned points into `node` and is good only while that lives unchanged.
    if (!node.is_object() || !node.contains("children") || !node["children"].is_array())
        return nullptr;
    // With duplicate ids the first child wins; entries that are no objects are passed over.
    for (const auto& child : node["children"])
        if (child.is_object() && demoTextAt(child, "id") == id)
            return &child;
    return nullptr;
}

// A sent field value as a stored record holds it: texts as they came,
// lists and objects (attachments, periods) as their JSON text.
Json storedValue(const Json& value)
{
    // The number 5 becomes "5" and a list such as [1,2] becomes "[1,2]".
    return value.is_string() ? value : Json(value.dump());
}

// The big category entries of a stored claim from the "children" of a save
// body: each entry and each item takes its name and fields from the category
// tree, the fields' values from the item's "properties". An id the tree does
// not know is kept as it came, so nothing sent is lost.
Json claimCategories(const Json& tree, const Json& sent)
{
    Json bigs = Json::array();
    if (!sent.is_array())
        return bigs;
    // Entries that are no objects are dropped, here and among the items below.
    for (const auto& big : sent) {
        if (!big.is_object())
            continue;
        const Json* bigNode = childWithId(tree, demoTextAt(big, "id"));
        // Starts from the sent entry, so its other keys stay; a known category then overrides only
        // the name and weight.
        Json bigEntry = big;
        if (bigNode) {
            for (const char* key : { "name", "weight" })
                if (bigNode->contains(key))
                    bigEntry[key] = (*bigNode)[key];
        }
        bigEntry["amount"] = amountText(big.contains("amount") ? big["amount"] : Json());
        Json items = Json::array();
        if (big.contains("children") && big["children"].is_array())
            for (const auto& item : big["children"]) {
                if (!item.is_object())
                    continue;
                // An item is looked up only below its own big category; an item id that belongs to
                // another category counts as unknown.
                const Json* smallNode = bigNode ? childWithId(*bigNode, demoTextAt(item, "id")) : nullptr;
                // A known item starts from its tree node, so of what was sent for it only the
                // amount and the properties go in. An unknown one starts from the sent item.
                Json entry = smallNode ? *smallNode : item;
                // The values move into the fields under "children", so the sent map is not kept
                // beside them.
                entry.erase("properties");
                entry["amount"] = amountText(item.contains("amount") ? item["amount"] : Json());
                const Json properties = item.contains("properties") && item["properties"].is_object()
                    ? item["properties"]
                    : Json::object();
                // This is a copy of the tree's fields; writing values into it leaves the tree as
                // it was for the next item of the same category.
                Json fields = smallNode && (*smallNode).contains("children") && (*smallNode)["children"].is_array()
                    ? (*smallNode)["children"]
                    : Json::array();
                for (auto& field : fields) {
                    const std::string key = demoTextAt(field, "id");
                    if (field.is_object() && properties.contains(key))
                        field["value"] = storedValue(properties[key]);
                }
                // Values of fields the tree does not know come back too.
                for (const auto& [key, value] : properties.items()) {
                    // With a tree field "city" and sent properties "city" and "memo" (the number
                    // 3), "city" was filled above and "memo" is added here as a text field with
                    // the value "3".
                    const bool known = std::any_of(fields.begin(), fields.end(),
                        [&](const Json& field) { return demoTextAt(field, "id") == key; });
                    if (!known)
                        fields.push_back({ { "id", key }, { "name", key }, { "type", "text" }, { "value", storedValue(value) } });
                }
                entry["children"] = std::move(fields);
                items.push_back(std::move(entry));
            }
        bigEntry["children"] = std::move(items);
        bigs.push_back(std::move(bigEntry));
    }
    return bigs;
}

} // namespace

// Stops at the first bad form, returning null with `error` set; `error` is left alone on success.
// Both maps are filled together, so each type leads to a form that exists.
std::shared_ptr<DemoApprovals> DemoApprovals::fromWorld(const Json& world, std::string& error)
{
    auto approvals = std::make_shared<DemoApprovals>();
    const auto forms = world.find("approvalForms");
    if (forms == world.end() || !forms->is_array()) {
        error = "\"approvalForms\" is no list";
        return nullptr;
    }
    for (std::size_t i = 0; i < forms->size(); ++i) {
        const Json& form = (*forms)[i];
        const std::string where = "approvalForms[" + std::to_string(i) + "]";
        const std::string id = demoTextAt(form, "id");
        const std::string type = demoTextAt(form, "type");
        if (id.empty() || !isFormType(type) || !form.contains("children") || !form["children"].is_array()) {
            error = where + ": a form needs an id, a type of letters, digits, _ and -, and children";
            return nullptr;
        }
        // emplace never overwrites, so a false `second` means the key was taken. Forms "f1" and
        // "f2" both of type "leave" pass the id test but fail the type test, which keeps one form
        // per type.
        if (!approvals->forms_.emplace(id, form).second || !approvals->typeForms_.emplace(type, id).second) {
            error = where + ": the id or type \"" + id + "\" is used twice";
            return nullptr;
        }
    }
    return approvals;
}

std::vector<std::string> DemoApprovals::formTypes() const
{
    // The order is that of the map's keys. typeForms_ and forms_ are read without lock_
    // throughout, so code that changes them while calls are served would need locking added.
    std::vector<std::string> types;
    for (const auto& [type, id] : typeForms_)
        types.push_back(type);
    return types;
}

testsupport::FakeRestReply DemoApprovals::form(const std::string& formId, int depth) const
{
    const auto found = forms_.find(formId);
    if (found == forms_.end())
        return demoRefused("30510", "该审批单已被删除");
    // A form this client is too old for, to show the upgrade notice.
    if (found->second.value("onlyNewerClients", false))
        return demoRefused("30621", "当前版本过低，请升级");
    // Depth only chooses between a summary and the whole definition: 1 or less gives id, type and
    // name, while 2 and 5 give the same full form.
    if (depth <= 1)
        return demoOk({ { "id", formId }, { "type", found->second.value("type", "") },
            { "name", found->second.value("name", "") } });
    return demoOk(found->second);
}

// Builds a record from scratch for both create and update, which call it with lock_ held; it must
// not take lock_ itself, since a std::mutex cannot be locked twice by one thread.
Json DemoApprovals::recordJson(const std::string& id, const std::string& type, const Json& body,
    const std::string& userId) const
{
    // The shown number derives from the id, so record "9001" is numbered "SP9001".
    Json record { { "id", id }, { "type", type }, { "creatorId", userId }, { "owner", userId },
        { "ownerInfo", personJson(userId) }, { "status", "0" }, { "processId", "" }, { "number", "SP" + id },
        { "reviews", Json::array() }, { "startTime", std::to_string(nowMs()) },
        { "lastUpdateTime", std::to_string(nowMs()) } };
    // A type without a form gets an empty object rather than null, because the value() calls
    // further down throw on anything but an object.
    const auto formId = typeForms_.find(type);
    Json form = formId == typeForms_.end() ? Json::object() : forms_.at(formId->second);
    // The record carries its form filled with what was sent, as the detail
    // and the composer's edit mode read it.
    const Json properties = body.is_object() && body.contains("properties") ? body["properties"] : Json::object();
    // `form` is a copy, so the values filled in here never reach the shared definition in forms_.
    if (form.contains("children") && form["children"].is_array())
        for (auto& field : form["children"]) {
            const std::string key = demoTextAt(field, "id");
            if (properties.is_object() && properties.contains(key))
                field["value"] = properties[key].is_string() ? properties[key] : Json(properties[key].dump());
        }
    // A claim carries its items under its category tree's root, with the
    // total the client worked out; each item is rebuilt as its category node
    // holding the fields filled with what was sent.
    if (type == "reimburse" && body.is_object()) {
        Json amount = body.contains("amount") ? body["amount"] : Json(0);
        // The definition is moved out to serve as the tree, and `form` is then assigned anew as
        // the claim's root. The root takes its id from the body but its name from the definition,
        // which the title below reads.
        Json tree = std::move(form);
        form = { { "id", body.value("id", std::string()) }, { "name", tree.value("name", "") },
            { "amount", amountText(amount) },
            { "children", claimCategories(tree, body.contains("children") ? body["children"] : Json::array()) } };
    }
    record["title"] = form.value("name", "");
    record["meta"] = { { "title", form.value("name", "") }, { "subtitle", "" } };
    record["categories"] = Json::array({ form });
    record["properties"] = properties;
    // The children and properties are also kept just as they were sent, beside the filled form
    // under "categories".
    record["children"] = body.is_object() && body.contains("children") ? body["children"] : Json::array();
    // The key is left out when nothing was sent, instead of being stored as null.
    if (body.is_object() && body.contains("scopeList"))
        record["scopeList"] = body["scopeList"];
    return record;
}

testsupport::FakeRestReply DemoApprovals::create(const std::string& type, const Json& body, const std::string& userId)
{
    if (typeForms_.count(type) == 0)
        return demoRefused("30510", "该审批单已被删除");
    std::lock_guard guard(lock_);
    // Taking the number under lock_ gives two creates at once different ids: with nextRecord_ at
    // 9001 one gets "9001" and the other "9002".
    const std::string id = std::to_string(nextRecord_++);
    records_[id] = recordJson(id, type, body, userId);
    // The reply is built before the guard is released, so no other call can change the record
    // meanwhile.
    return demoOk(records_[id]);
}

testsupport::FakeRestReply DemoApprovals::update(const std::string& type, const std::string& recordId,
    const Json& body, const std::string& userId)
{
    std::lock_guard guard(lock_);
    const auto found = records_.find(recordId);
    // A record reached through another type's path is answered like a missing one: a "leave"
    // record is not found under "reimburse".
    if (found == records_.end() || found->second.value("type", "") != type)
        return demoRefused("40012", "审批单不存在");
    // The stored record is replaced whole under the same id, so its status is "0" again, its
    // reviews are empty and its times are new.
    found->second = recordJson(recordId, type, body, userId);
    return demoOk(found->second);
}

testsupport::FakeRestReply DemoApprovals::remove(const std::string& recordId, const std::string& userId)
{
    std::lock_guard guard(lock_);
    const auto found = records_.find(recordId);
    if (found == records_.end())
        return demoRefused("40012", "审批单不存在");
    // Only the filer, and only while the record is not under way or done.
    const auto status = demoTextAt(found->second, "status");
    // One refusal covers both a user who is not the owner and a status outside this list; status
    // "2", for example, cannot be deleted even by its owner.
    if (demoTextAt(found->second, "owner") != userId
        || !(status == "0" || status == "1" || status == "3" || status == "5" || status == "10"))
        return demoRefused("30100", "审批单状态已变更，不能删除");
    records_.erase(found);
    return demoOk(Json::object());
}

void readApprovalsSeed(demoworld::Seed& seed, DemoWorld::State& state)
{
    // Without this key approvals stays null, and addApprovalsRoutes then registers nothing.
    if (!seed.json.contains("approvalForms"))
        return;
    std::string error;
    state.approvals = DemoApprovals::fromWorld(seed.json, error);
    // The next step dereferences approvals, so this relies on fail not returning.
    if (!state.approvals)
        demoworld::fail("approvalForms", error);
    if (!state.approvals->readRecords(seed.json, seed.startMs, error))
        demoworld::fail("approvalRecords", error);
}

void addApprovalsRoutes(DemoRouteTable& routes, const DemoServiceHooks& service)
{
    // Each handler below copies this shared_ptr, so the object lives as long as any route that
    // uses it.
    const auto approvals = service.world.approvals();
    if (!approvals)
        return;
    routes.add("GET", "options/general/withClassification",
        [approvals](const DemoCall&) { return approvals->classifications(); });
    // segments holds what the stars matched, so "options/f1" passes "f1" on as the form id.
    // Without a "depth" in the query the summary is answered.
    routes.add("GET", "options/*", [approvals](const DemoCall& c) {
        return approvals->form(c.segments[0], c.queryNumber("depth", 1));
    });
    routes.add("DELETE", "approval/*",
        [approvals](const DemoCall& c) { return approvals->remove(c.segments[0], c.userId); });
    // The claim composer deletes a stored claim by its own path.
    routes.add("DELETE", "reimburse/*",
        [approvals](const DemoCall& c) { return approvals->remove(c.segments[0], c.userId); });
    for (const char* state : { "uncomplete", "complete" }) {
        // `state` and `box` point at string literals, which last for the whole run, so capturing
        // the bare pointers is enough. The path text is a temporary that ends with the add call.
        routes.add("GET", (std::string("approval/") + state).c_str(), [approvals, state](const DemoCall& c) {
            return approvals->list("", state, c.userId, c.queryNumber("offset", 0), c.queryNumber("limit", 25));
        });
        // Together with the path above, which uses the empty box for all records, this gives three
        // paths per state and six in all.
        for (const char* box : { "outbox", "inbox" })
            routes.add("GET", (std::string("approval/") + box + "/" + state).c_str(),
                [approvals, state, box](const DemoCall& c) {
                    return approvals->list(box, state, c.userId, c.queryNumber("offset", 0), c.queryNumber("limit", 25));
                });
    }
    auto types = approvals->formTypes();
    // Records may be of a type that has no form. Such types are added once each, so they get the
    // reading and acting routes without any path being registered twice.
    for (const auto& type : approvals->recordTypes())
        if (std::find(types.begin(), types.end(), type) == types.end())
            types.push_back(type);
    // The handlers capture `type` by value, because this list is gone once the function returns.
    for (const auto& type : types) {
        routes.add("GET", (type + "/enabled").c_str(),
            [approvals, type](const DemoCall&) { return approvals->customFlowsEnabled(type); });
        routes.add("GET", (type + "/reviews/*").c_str(),
            [approvals, type](const DemoCall& c) { return approvals->flows(type, c.userId); });
        routes.add("DELETE", (type + "/reviews/*").c_str(), [approvals, type](const DemoCall& c) {
            return approvals->deleteFlow(type, c.segments[0], c.userId);
        });
        routes.add("POST", (type + "/reviews").c_str(),
            [approvals, type](const DemoCall& c) { return approvals->createFlow(type, c.body, c.userId); });
        routes.add("GET", (type + "/*").c_str(),
            [approvals, type](const DemoCall& c) { return approvals->record(type, c.segments[0]); });
        routes.add("POST", (type + "/*/approval").c_str(), [approvals, type](const DemoCall& c) {
            return approvals->approve(type, c.segments[0], c.body, c.userId);
        });
        routes.add("POST", (type + "/*/depute").c_str(), [approvals, type](const DemoCall& c) {
            return approvals->depute(type, c.segments[0], c.body, c.userId);
        });
        routes.add("PUT", (type + "/*/process").c_str(), [approvals, type](const DemoCall& c) {
            return approvals->process(type, c.segments[0], c.body, c.userId);
        });
    }
    // Creating and updating are offered only for types with a form, as recordJson fills the record
    // from that form.
    for (const auto& type : approvals->formTypes()) {
        routes.add("POST", type.c_str(),
            [approvals, type](const DemoCall& c) { return approvals->create(type, c.body, c.userId); });
        routes.add("PUT", (type + "/*").c_str(), [approvals, type](const DemoCall& c) {
            return approvals->update(type, c.segments[0], c.body, c.userId);
        });
    }
}

// Only the pointer is copied inside withLock; calls on the object afterwards rely on its own
// lock_.
std::shared_ptr<DemoApprovals> DemoWorld::approvals() const
{
    return state_->withLock([](const State& s) { return s.approvals; });
}
