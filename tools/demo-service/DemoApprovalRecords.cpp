// The filed records, flows and form groups of DemoApprovals: the lists, a
// record's actions, refused as the server refuses them, and the flows.
#include "DemoApprovals.h"

#include "DemoRoutes.h"
#include "DemoWorldState.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "support/FakeRestService.h"

namespace {

// Held as 64 bits so that day products fit: 30 days are 30 * 24 * 3,600,000 = 2,592,000,000 ms,
// more than a 32-bit int holds.
constexpr std::int64_t kHourMs = 3600 * 1000;
// Goes out with code 30100. approve and depute also send it for an unknown record, since
// pendingFor gives null there as well.
constexpr const char* kStateChanged = "审批单状态已变更";

// Splits the two halves of the list: these four statuses are open, and any other text, an empty
// one included, counts as closed.
bool isOpenStatus(const std::string& status)
{
    return status == "0" || status == "2" || status == "7" || status == "8";
}

// Every "valueDaysAgo" in the tree becomes the "value" of that moment, and
// every "valueRangeDaysFromNow" [a, b] a range's {"start", "end"}.
void fillItemDates(Json& node, std::int64_t startMs)
{
    // The two forms give different shapes: a range becomes two numbers at UTC midnight, a single
    // date becomes text and keeps the time of day of startMs. [1, 3] gives the midnight that
    // starts tomorrow and the one that starts the third day from now. A range that is not two
    // integers stays as it is.
    if (node.is_object()) {
        if (auto range = node.find("valueRangeDaysFromNow"); range != node.end() && range->is_array() && range->size() == 2
            && (*range)[0].is_number_integer() && (*range)[1].is_number_integer()) {
            const auto day = 24 * kHourMs;
            const auto today = startMs - startMs % day;
            node["value"] = { { "start", today + (*range)[0].get<std::int64_t>() * day },
                { "end", today + (*range)[1].get<std::int64_t>() * day } };
            node.erase("valueRangeDaysFromNow");
        }
        if (node.contains("valueDaysAgo") && node["valueDaysAgo"].is_number_integer()) {
            node["value"] = std::to_string(startMs - node["valueDaysAgo"].get<std::int64_t>() * 24 * kHourMs);
            node.erase("valueDaysAgo");
        }
        // The erasing is done before this loop, because removing a key while walking the same
        // object would invalidate the iteration.
        for (auto& [key, child] : node.items())
            fillItemDates(child, startMs);
    } else if (node.is_array()) {
        for (auto& child : node)
            fillItemDates(child, startMs);
    }
}

// Fractions count: 1.5 gives the moment 5,400,000 ms before startMs. A missing or non-numeric
// "hoursAgo" gives empty text, which is how a step still waiting shows that it has no end time.
std::string hoursAgoText(const Json& node, std::int64_t startMs)
{
    auto it = node.find("hoursAgo");
    if (it == node.end() || !it->is_number())
        return {};
    return std::to_string(startMs - static_cast<std::int64_t>(it->get<double>() * kHourMs));
}

} // namespace

// Const, yet each call moves lastStampMs_ on, so two calls never return the same value: with a
// clock standing at 5000 and a last stamp of 5000 the result is 5001. The callers here hold lock_
// while they use it. No stamp lies before startMs_, so an action never sorts as older than the
// start.
std::int64_t DemoApprovals::nowMs() const
{
    // The clock of the moment, each stamp after the one before, so that two
    // actions in one millisecond still come in order.
    lastStampMs_ = std::max({ demoworld::nowMs(), startMs_, lastStampMs_ + 1 });
    return lastStampMs_;
}

// An empty id gives an empty object, which is what "approverInfo" becomes once nobody is left to
// approve. An id without a known name serves as its own name.
Json DemoApprovals::personJson(const std::string& userId) const
{
    if (userId.empty())
        return Json::object();
    auto name = names_.find(userId);
    return { { "id", userId }, { "fullname", name == names_.end() ? userId : name->second } };
}

// Builds one step of a record's "reviews". Result "0" is a step still waiting and gets an empty
// end time; the others are stamped now. In this code "1" is the filer's own step, "2" an approval,
// "3" a refusal and "7" an approval handed on.
Json DemoApprovals::historyEntry(const std::string& result, const std::string& userId, const std::string& cause) const
{
    Json entry = { { "result", result }, { "type", "0" }, { "ownerInfo", personJson(userId) },
        { "endTime", result == "0" ? std::string() : std::to_string(nowMs()) } };
    if (!cause.empty())
        entry["cause"] = cause;
    return entry;
}

// Turns the seed's relative times into absolute ones around startMs and fills the members. It
// stops at the first bad entry with the reason in error, and what was read up to then stays in the
// members.
bool DemoApprovals::readRecords(const Json& world, std::int64_t startMs, std::string& error)
{
    startMs_ = startMs;
    if (auto users = world.find("users"); users != world.end() && users->is_array())
        for (const auto& user : *users)
            names_[demoTextAt(user, "id")] = demoTextAt(user, "fullname");
    if (auto flows = world.find("approvalFlows"); flows != world.end() && flows->is_object()) {
        for (const auto& [type, flow] : flows->items()) {
            if (!flow.is_object() || demoTextAt(flow, "id").empty()) {
                error = "approvalFlows/" + type + ": a system flow needs an id";
                return false;
            }
            systemFlows_[type] = flow;
        }
    }
    if (auto custom = world.find("approvalCustomFlows"); custom != world.end() && custom->is_array())
        for (const auto& flow : *custom)
            customFlows_.push_back(flow);
    // A type that is not listed gets no entry here, and customFlowsEnabled then reports it as
    // enabled. A listed value that is not a boolean counts as off.
    if (auto enabled = world.find("approvalCustomFlowsEnabled"); enabled != world.end() && enabled->is_object())
        for (const auto& [type, on] : enabled->items())
            customEnabled_[type] = on.is_boolean() && on.get<bool>();
    classifications_ = world.value("approvalClassifications", Json::array());
    auto records = world.find("approvalRecords");
    if (records == world.end())
        return true;
    if (!records->is_array()) {
        error = "\"approvalRecords\" is no list";
        return false;
    }
    for (std::size_t i = 0; i < records->size(); ++i) {
        Json record = (*records)[i];
        const auto id = demoTextAt(record, "id");
        const auto type = demoTextAt(record, "type");
        if (id.empty() || type.empty() || demoTextAt(record, "owner").empty()) {
            error = "approvalRecords[" + std::to_string(i) + "]: a record needs an id, a type and an owner";
            return false;
        }
        record["startTime"] = hoursAgoText(record, startMs);
        // The last update is the end time of the last finished step in list order, or the start
        // time if none is finished. Filed 48 hours ago, approved 24 hours ago and one step waiting
        // gives the moment 24 hours ago.
        std::string last = record["startTime"];
        for (auto& entry : record["reviews"]) {
            entry["endTime"] = hoursAgoText(entry, startMs);
            entry.erase("hoursAgo");
            if (!entry["endTime"].get<std::string>().empty())
                last = entry["endTime"];
        }
        record["lastUpdateTime"] = last;
        record.erase("hoursAgo");
        // Unlike the ranges in fillItemDates, these periods count from startMs itself and not from
        // midnight. A missing bound counts as 0 days.
        if (auto periods = record.find("containFestivalPeriods"); periods != record.end() && periods->is_array())
            for (auto& period : *periods)
                period = { { "start", startMs + period.value("startDaysFromNow", 0) * 24 * kHourMs },
                    { "end", startMs + period.value("endDaysFromNow", 0) * 24 * kHourMs } };
        fillItemDates(record, startMs);
        // When two records share an id, the later one replaces the earlier.
        records_[id] = record;
    }
    return true;
}

// Types that have records come first, then those known only through a system flow, each type once.
std::vector<std::string> DemoApprovals::recordTypes() const
{
    std::lock_guard guard(lock_);
    std::vector<std::string> types;
    for (const auto& [id, record] : records_) {
        auto type = demoTextAt(record, "type");
        if (std::find(types.begin(), types.end(), type) == types.end())
            types.push_back(type);
    }
    for (const auto& [type, flow] : systemFlows_)
        if (std::find(types.begin(), types.end(), type) == types.end())
            types.push_back(type);
    return types;
}

// An empty box means filed and approving together. Any state other than "uncomplete" asks for the
// closed records.
testsupport::FakeRestReply DemoApprovals::list(const std::string& box, const std::string& state,
    const std::string& userId, int offset, int limit) const
{
    std::lock_guard guard(lock_);
    std::vector<const Json*> found;
    const bool open = state == "uncomplete";
    for (const auto& [id, record] : records_) {
        const auto status = demoTextAt(record, "status");
        if (isOpenStatus(status) != open)
            continue;
        const bool filed = demoTextAt(record, "owner") == userId;
        bool approving = demoTextAt(record, "approver") == userId;
        // A closed record also belongs to those who took part in it earlier, since "approver" is
        // empty by then. Result "1" is left out because that step is the filer's own, and filing
        // alone must not put a record into the filer's inbox.
        if (!open && !approving)
            for (const auto& entry : record.value("reviews", Json::array()))
                if (demoTextAt(entry.value("ownerInfo", Json::object()), "id") == userId && demoTextAt(entry, "result") != "1")
                    approving = true;
        // Among open records only status "2" waits for its approver; the other open ones show up
        // for their owner alone.
        if (open && approving && status != "2")
            approving = false;
        if ((box == "outbox" && filed) || (box == "inbox" && approving) || (box.empty() && (filed || approving)))
            found.push_back(&record);
    }
    // Newest first. The times are compared as text, which gives the right order because
    // present-day millisecond stamps all have 13 digits; an empty time sorts last.
    std::stable_sort(found.begin(), found.end(), [](const Json* a, const Json* b) {
        return demoTextAt(*a, "lastUpdateTime") > demoTextAt(*b, "lastUpdateTime");
    });
    // "total" counts all matches before paging: with 25 found, offset 20 and limit 10 give 5 items
    // and a total of 25. A negative offset counts as 0, and a limit of 0 or less gives no items.
    Json items = Json::array();
    for (std::size_t i = static_cast<std::size_t>(std::max(0, offset));
         i < found.size() && items.size() < static_cast<std::size_t>(std::max(0, limit)); ++i)
        items.push_back(*found[i]);
    return demoOk({ { "items", items }, { "total", found.size() } });
}

// A record asked for under the wrong type is refused just like an unknown id.
testsupport::FakeRestReply DemoApprovals::record(const std::string& type, const std::string& recordId) const
{
    std::lock_guard guard(lock_);
    auto found = records_.find(recordId);
    if (found == records_.end() || demoTextAt(found->second, "type") != type)
        return demoRefused("40012", "审批单不存在");
    return demoOk(found->second);
}

// The shared gate of approve and depute: the record must be in status "2" with this user as its
// current approver. It takes no lock itself; the caller must hold lock_ already and for as long as
// it uses the pointer, which leads into records_.
Json* DemoApprovals::pendingFor(const std::string& type, const std::string& recordId, const std::string& userId)
{
    auto found = records_.find(recordId);
    if (found == records_.end() || demoTextAt(found->second, "type") != type)
        return nullptr;
    auto& record = found->second;
    if (demoTextAt(record, "status") != "2" || demoTextAt(record, "approver") != userId)
        return nullptr;
    return &record;
}

// Closes the first waiting step and passes the record to the next. With steps u0 "1", u1 "0", u2
// "0", u1's approval makes u2 the approver and keeps status "2"; u2's approval finds nobody
// further and sets "4". A refusal by u1 drops u2's step and sets "3".
testsupport::FakeRestReply DemoApprovals::approve(const std::string& type, const std::string& recordId,
    const Json& body, const std::string& userId)
{
    // The server reads "agree" as the text "true" or "false".
    if (!body.is_object() || !body.contains("agree") || !body["agree"].is_string())
        return demoRefused("40001", "参数有误");
    // Any text other than "true" is a refusal.
    const bool agree = body["agree"] == "true";
    const std::string cause = body.value("cause", Json("")).is_string() ? body.value("cause", std::string()) : "";
    std::lock_guard guard(lock_);
    Json* record = pendingFor(type, recordId, userId);
    if (!record)
        return demoRefused("30100", kStateChanged);
    // Counted only once every check has passed, so refused requests leave the count alone.
    ++actions_;
    auto& reviews = (*record)["reviews"];
    // The size stands for "no waiting step"; the finished step is then appended, and its index is
    // still pending, so the code below works for both cases.
    std::size_t pending = reviews.size();
    for (std::size_t i = 0; i < reviews.size(); ++i)
        if (demoTextAt(reviews[i], "result") == "0") {
            pending = i;
            break;
        }
    const auto done = historyEntry(agree ? "2" : "3", userId, cause);
    if (pending < reviews.size())
        reviews[pending] = done;
    else
        reviews.push_back(done);
    std::string next;
    if (agree)
        for (std::size_t i = pending + 1; i < reviews.size() && next.empty(); ++i)
            if (demoTextAt(reviews[i], "result") == "0")
                next = demoTextAt(reviews[i]["ownerInfo"], "id");
    if (!agree) {
        // A refusal ends the flow: the steps not reached go.
        Json kept = Json::array();
        for (std::size_t i = 0; i < reviews.size(); ++i)
            if (i <= pending || demoTextAt(reviews[i], "result") != "0")
                kept.push_back(reviews[i]);
        reviews = kept;
    }
    (*record)["status"] = agree ? (next.empty() ? "4" : "2") : "3";
    (*record)["approver"] = next;
    (*record)["approverInfo"] = personJson(next);
    (*record)["lastUpdateTime"] = std::to_string(nowMs());
    return demoOk(*record);
}

// Status stays "2" in both modes; only the approver changes. With steps u0 "1", u1 "0", u2 "0", u1
// handing on to u5 gives u0 "1", u1 "7", u5 "0", u2 "0", so u2 still follows after u5.
testsupport::FakeRestReply DemoApprovals::depute(const std::string& type, const std::string& recordId,
    const Json& body, const std::string& userId)
{
    // "type" goes as a number: 0 hands the approval on, 1 approves and names
    // the next approver.
    if (!body.is_object() || !body.contains("type") || !body["type"].is_number_integer())
        return demoRefused("40001", "参数有误");
    const auto mode = body["type"].get<int>();
    const auto next = demoTextAt(body, "approverId");
    if ((mode != 0 && mode != 1) || next.empty())
        return demoRefused("40001", "请选择委托人");
    std::lock_guard guard(lock_);
    Json* record = pendingFor(type, recordId, userId);
    if (!record)
        return demoRefused("30100", kStateChanged);
    if (next == demoTextAt(*record, "owner"))
        return demoRefused("30101", "不能将审批发起者设置为委托人");
    ++actions_;
    auto& reviews = (*record)["reviews"];
    std::size_t pending = reviews.size();
    for (std::size_t i = 0; i < reviews.size(); ++i)
        if (demoTextAt(reviews[i], "result") == "0") {
            pending = i;
            break;
        }
    const auto cause = body.contains("cause") && body["cause"].is_string() ? body["cause"].get<std::string>() : "";
    const auto done = historyEntry(mode == 0 ? "7" : "2", userId, cause);
    if (pending < reviews.size())
        reviews[pending] = done;
    else
        reviews.push_back(done);
    // The new step goes directly behind the finished one and not at the end, because approve takes
    // the first waiting step as the current one.
    reviews.insert(reviews.begin() + static_cast<std::ptrdiff_t>(std::min(pending + 1, reviews.size())),
        historyEntry("0", next, ""));
    (*record)["approver"] = next;
    (*record)["approverInfo"] = personJson(next);
    (*record)["lastUpdateTime"] = std::to_string(nowMs());
    return demoOk(*record);
}

// Saves or files a record with a chosen flow. Only the owner may do so, and only from status "0",
// "1", "3" or "5", so a refused record can be filed again while one under approval cannot.
testsupport::FakeRestReply DemoApprovals::process(const std::string& type, const std::string& recordId,
    const Json& body, const std::string& userId)
{
    if (!body.is_object() || !body.contains("status") || !body["status"].is_string())
        return demoRefused("40001", "参数有误");
    const auto processId = demoTextAt(body, "processId");
    // Status "1" only stores the flow and the update time, leaving the record's own status and
    // steps alone; any other text files it.
    const bool save = body["status"] == "1";
    std::lock_guard guard(lock_);
    auto found = records_.find(recordId);
    if (found == records_.end() || demoTextAt(found->second, "type") != type)
        return demoRefused("40012", "审批单不存在");
    auto& record = found->second;
    const auto status = demoTextAt(record, "status");
    if (demoTextAt(record, "owner") != userId || !(status == "0" || status == "1" || status == "3" || status == "5"))
        return demoRefused("30100", kStateChanged);
    // Stays null unless a flow matches, which the is_object check below turns into a refusal. A
    // custom flow counts only for its own owner and type.
    Json flow;
    if (auto system = systemFlows_.find(type); system != systemFlows_.end() && demoTextAt(system->second, "id") == processId)
        flow = system->second;
    for (const auto& custom : customFlows_)
        if (demoTextAt(custom, "id") == processId && demoTextAt(custom, "owner") == userId
            && demoTextAt(custom, "flowType") == type)
            flow = custom;
    if (!flow.is_object())
        return demoRefused("30102", "请选择审批流");
    ++actions_;
    record["processId"] = processId;
    record["lastUpdateTime"] = std::to_string(nowMs());
    if (save)
        return demoOk(record);
    // Filing starts the steps afresh, so those of an earlier round are gone. Json::array makes
    // sure that the single entry is wrapped in a list, which plain braces can leave ambiguous.
    Json reviews = Json::array({ historyEntry("1", userId, "") });
    reviews[0]["type"] = demoTextAt(flow, "type") == "1" ? "1" : "0";
    for (const auto& approver : flow.value("process", Json::array()))
        if (approver.is_string())
            reviews.push_back(historyEntry("0", approver.get<std::string>(), ""));
    const std::string first = reviews.size() > 1 ? demoTextAt(reviews[1]["ownerInfo"], "id") : std::string();
    record["reviews"] = reviews;
    // A flow without approvers is complete at once: only the filer's step exists, first is empty
    // and the status becomes "4".
    record["status"] = first.empty() ? "4" : "2";
    record["approver"] = first;
    record["approverInfo"] = personJson(first);
    return demoOk(record);
}

// The system flow comes first, then the user's own flows for the type. Only id, title and type go
// out; the approvers and the owner stay inside.
testsupport::FakeRestReply DemoApprovals::flows(const std::string& type, const std::string& userId) const
{
    std::lock_guard guard(lock_);
    Json items = Json::array();
    auto shown = [](const Json& flow) {
        return Json { { "id", demoTextAt(flow, "id") }, { "title", demoTextAt(flow, "title") },
            { "type", demoTextAt(flow, "type") } };
    };
    if (auto system = systemFlows_.find(type); system != systemFlows_.end())
        items.push_back(shown(system->second));
    for (const auto& flow : customFlows_)
        if (demoTextAt(flow, "owner") == userId && demoTextAt(flow, "flowType") == type)
            items.push_back(shown(flow));
    return demoOk({ { "items", items } });
}

// The title is made from the approvers' names in order, joined by arrows. A bad id returns before
// anything is stored, so neither customFlows_ nor the id counter changes.
testsupport::FakeRestReply DemoApprovals::createFlow(const std::string& type, const Json& body, const std::string& userId)
{
    if (!body.is_object() || !body.contains("process") || !body["process"].is_array() || body["process"].empty())
        return demoRefused("40001", "请选择经办人");
    std::lock_guard guard(lock_);
    std::string title;
    Json process = Json::array();
    for (const auto& id : body["process"]) {
        if (!id.is_string())
            return demoRefused("40001", "参数有误");
        process.push_back(id);
        title += (title.empty() ? "" : "→") + personJson(id.get<std::string>()).value("fullname", std::string());
    }
    Json flow = { { "id", "cf" + std::to_string(nextFlow_++) }, { "title", title }, { "type", "1" },
        { "owner", userId }, { "flowType", type }, { "process", process } };
    customFlows_.push_back(flow);
    return demoOk({ { "id", flow["id"] }, { "title", title }, { "type", "1" } });
}

// Records already filed with the flow go on unaffected, because process copied its approvers into
// their steps. Another user's flow, or one of another type, is reported as not existing.
testsupport::FakeRestReply DemoApprovals::deleteFlow(const std::string& type, const std::string& flowId,
    const std::string& userId)
{
    std::lock_guard guard(lock_);
    if (auto system = systemFlows_.find(type); system != systemFlows_.end() && demoTextAt(system->second, "id") == flowId)
        return demoRefused("30103", "系统审批流不可删除");
    auto it = std::find_if(customFlows_.begin(), customFlows_.end(), [&](const Json& flow) {
        return demoTextAt(flow, "id") == flowId && demoTextAt(flow, "owner") == userId
            && demoTextAt(flow, "flowType") == type;
    });
    if (it == customFlows_.end())
        return demoRefused("40012", "审批流不存在");
    customFlows_.erase(it);
    return demoOk(Json::object());
}

// Enabled is the default: "0" comes back only for a type that the seed lists as off.
testsupport::FakeRestReply DemoApprovals::customFlowsEnabled(const std::string& type) const
{
    auto found = customEnabled_.find(type);
    return demoOk({ { "enabled", found == customEnabled_.end() || found->second ? "1" : "0" } });
}

testsupport::FakeRestReply DemoApprovals::classifications() const
{
    return demoOk({ { "children", classifications_ } });
}
