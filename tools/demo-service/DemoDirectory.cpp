/*
 * Answers the demo service's requests about people, departments, chat groups, customer grants and
 * join requests, from one state that the methods reach through withLock. The seed reader fills
 * that state in a fixed order: organisation, then users, then departments that refer to both.
 * Reads build JSON while the lock is held; changes to members or departments also raise
 * directoryVersion, because a sync sends its lists only to a caller with a lower version. The
 * routes at the end turn calls into these methods, check administrator rights before most changes,
 * and publish a push after a member has changed.
 */
#include "DemoDirectory.h"

#include <algorithm>

#include "DemoFeed.h"
#include "DemoProjects.h"
#include "DemoTasks.h"
#include "DemoRoutes.h"
#include "DemoWorldState.h"

using namespace demoworld;
using State = DemoWorld::State;
using testsupport::FakeRestReply;

// --- Seed ---

void readDirectorySeed(Seed& seed, State& state)
{
    // The checks below rely on fail() not returning: the lines after each one use the value it has
    // just rejected. Users must be read before departments, since knownUsers() is asked about
    // department members, and the organisation comes first because its id is the default parent.
    const Json& json = seed.json;
    if (!json.is_object())
        fail("seed", "must be a JSON object");
    const auto org = json.find("organization");
    if (org == json.end() || !org->is_object())
        fail("organization", "must be an object");
    state.organizationId = requiredText(*org, "id", "organization");
    state.organizationName = requiredText(*org, "fullname", "organization");
    seed.ids.insert(state.organizationId);

    const Json& users = requiredArray(json, "users", "seed");
    for (std::size_t i = 0; i < users.size(); ++i) {
        const std::string where = "users[" + std::to_string(i) + "]";
        if (!users[i].is_object())
            fail(where, "must be an object");
        // The requiredText fields must be in the seed, while jobTitle, mobile and email may be
        // left out.
        State::User u;
        u.id = requiredText(users[i], "id", where);
        u.fullname = requiredText(users[i], "fullname", where);
        u.jobTitle = optionalText(users[i], "jobTitle", where);
        u.mobile = optionalText(users[i], "mobile", where);
        u.email = optionalText(users[i], "email", where);
        // The id is claimed before the move in the next line, after which u no longer holds its
        // texts. The index in where, such as "users[2]", names the faulty entry in the message.
        seed.claim(u.id, where);
        state.users.push_back(std::move(u));
    }
    // isManager() treats the first user as an administrator, so a world with at least one user
    // starts with somebody who can use the administration routes.
    if (state.users.empty())
        fail("users", "the world needs at least one user");

    const Json& departments = requiredArray(json, "departments", "seed");
    for (std::size_t i = 0; i < departments.size(); ++i) {
        const std::string where = "departments[" + std::to_string(i) + "]";
        if (!departments[i].is_object())
            fail(where, "must be an object");
        State::Department d;
        d.id = requiredText(departments[i], "id", where);
        d.fullname = requiredText(departments[i], "fullname", where);
        d.parentId = optionalText(departments[i], "parentId", where);
        // A department without a parent hangs directly below the organisation, so parentId is
        // filled for every seeded department.
        if (d.parentId.empty())
            d.parentId = state.organizationId;
        d.managerId = optionalText(departments[i], "managerId", where);
        d.userIds = idList(departments[i], "userIds", where);
        state.knownUsers(d.userIds, where);
        // An empty managerId means that there is no manager and is not looked up; a given one has
        // to name a user read above.
        if (!d.managerId.empty())
            state.knownUsers({ d.managerId }, where);
        seed.claim(d.id, where);
        state.departments.push_back(std::move(d));
    }
    // The start time serves as the first version. A later start has a higher one, so a version
    // kept from an earlier run compares as lower and the lists are sent again.
    state.directoryVersion = seed.startMs;
    // The list is optional, and entries that are not texts are skipped without a failure.
    // Membership here counts only until changeMember() stores roles for the user, as isAdmin()
    // looks at those first.
    for (const auto& id : json.value("administrators", Json::array()))
        if (id.is_string())
            state.administrators.insert(id.get<std::string>());
}

Json DemoWorld::directory(const std::string& version, const std::string& userId) const
{
    // The answer is all or nothing: a caller below directoryVersion gets the full lists and not
    // the differences, while one at or above it gets empty items with the current version. With
    // version 500 stored, a caller sending 499 receives everything and one sending 500 receives no
    // items.
    return state_->withLock([&](const State& s) {
        Json items = Json::array();
        // Everything is limited to the organisation of the asking user; users and departments are
        // compared by the organisation of their own id.
        const std::string orgId = s.organizationOf(userId);
        auto ours = [&](const std::string& id) { return s.organizationOf(id) == orgId; };
        if (numberOf(version) < s.directoryVersion) {
            // Pending users are left out. The three kinds of entry share one list and are told
            // apart by "type": "1" for users, "3" for departments and "4" for chat groups.
            for (const auto& u : s.users)
                if (ours(u.id) && !s.isPending(u.id)) {
                    items.push_back({ { "id", u.id }, { "type", "1" }, { "status", s.statusOf(u.id) },
                        { "roles", s.isAdmin(u.id) ? Json::array({ "1" }) : Json::array() }, { "fullname", u.fullname },
                        { "jobTitle", u.jobTitle }, { "mobile", u.mobile }, { "email", u.email },
                        { "avatar", s.avatars.count(u.id) ? s.avatars.at(u.id) : std::string() } });
                    // What an administrator changed in the member's editor;
                    // nothing else of a PUT body reaches the directory.
                    if (auto edited = s.memberFields.find(u.id); edited != s.memberFields.end())
                        for (const char* key : { "fullname", "jobTitle", "joinedAt" })
                            if (auto value = edited->second.find(key); value != edited->second.end() && value->is_string())
                                items.back()[key] = *value;
                }
            // The parent and manager are sent as ids only, and userIds is the member list as
            // stored.
            for (const auto& d : s.departments)
                if (ours(d.id))
                    items.push_back({ { "id", d.id }, { "type", "3" }, { "status", "1" }, { "fullname", d.fullname },
                        { "parentId", d.parentId }, { "managerId", d.managerId }, { "tenantId", orgId },
                        { "userIds", d.userIds } });
            // A chat has no organisation of its own here, so its first member decides. That is why
            // an empty group must be ruled out before front() is called.
            for (const auto& c : s.chats)
                if (c.group && !c.members.empty() && ours(c.members.front()))
                    items.push_back({ { "id", c.id }, { "type", "4" }, { "status", "1" },
                        { "fullname", c.fullname }, { "avatar", "" }, { "updatedAt", std::to_string(c.updatedMs) },
                        { "userIds", c.members } });
        }
        // The version goes out with the items under the same lock, so the two belong together. The
        // app sends it back as "updatedAt" in its next sync.
        return Json { { "items", items }, { "updatedAt", std::to_string(s.directoryVersion) } };
    });
}

// --- Customer grants ---

Json DemoWorld::customerGrants(const std::string& userId) const
{
    // A user is granted the departments whose userIds contain him; managing a department without
    // being listed in it does not count. The employee feed is always empty, but its key stays in
    // the answer.
    return state_->withLock([&](const State& s) {
        Json departments = Json::array();
        for (const auto& d : s.departments)
            if (std::find(d.userIds.begin(), d.userIds.end(), userId) != d.userIds.end())
                departments.push_back(d.id);
        return Json { { "departmentIdFeed", { { "items", departments } } },
                      { "employeeIdFeed", { { "items", Json::array() } } } };
    });
}

std::vector<std::string> DemoWorld::userIds() const
{
    // Ids come in the order of the users list, without the organisation and pending filters that
    // directory() applies.
    return state_->withLock([](const State& s) {
        std::vector<std::string> ids;
        for (const auto& u : s.users)
            ids.push_back(u.id);
        return ids;
    });
}


// --- Contact book: member status and chat-group members, administrators only ---

std::optional<std::string> DemoWorld::changeMemberStatus(const std::string& actorId, const Json& changes)
{
    // An empty optional means success, and a text is the refusal to show. Rights are checked
    // first, so a caller without them learns nothing about whether his changes were well formed.
    return state_->withLock([&](State& s) -> std::optional<std::string> {
        if (!s.isAdmin(actorId))
            return std::string("您没有权限进行此操作");
        if (!changes.is_array() || changes.empty())
            return std::string("参数错误");
        // The whole batch is checked before anything is written. If the second of three changes
        // has status "5", the first is not applied either.
        for (const auto& change : changes) {
            const std::string id = textOf(change, "id");
            const std::string status = textOf(change, "status");
            if (!s.user(id) || (status != "1" && status != "2" && status != "3"))
                return std::string("参数错误");
        }
        for (const auto& change : changes)
            s.memberStatus[textOf(change, "id")] = textOf(change, "status");
        // One new version covers the whole batch. Without it directory() would answer callers that
        // are up to date with empty items, and they would not see the new statuses.
        s.directoryVersion = s.nextVersion();
        return std::nullopt;
    });
}


// --- Member pages and administration, departments, invitations ---

bool DemoWorld::isAdministrator(const std::string& userId) const
{
    // Asks the current state on each call, so a role change counts from the next request on.
    return state_->withLock([&](const State& s) { return s.isAdmin(userId); });
}

Json DemoWorld::memberActivities(const std::string& memberId, int type, int offset, int limit) const
{
    // The member's real reports and share posts, newest first, then the newest tasks.
    const Json work = state_->withLock([&](const State& s) { return demoMemberWork(s, memberId); });
    // Type 0 keeps every kind; any other number is compared with the numeric objectType that
    // demoMemberWork() writes.
    Json all = Json::array();
    for (const auto& item : work)
        if (type == 0 || item.at("objectType") == type)
            all.push_back(item);
    // Tasks come from the projects part, which may be absent. They are appended after the reports
    // and posts and are not merged in by time, so they close the list whatever their dates.
    if (type == 0 || type == 103)
        if (const auto tasks = projects())
            for (auto& task : demotasks::memberRecentTasks(tasks->allTasks(), memberId, 3))
                all.push_back(std::move(task));
    // Paging comes after filtering. With seven entries, offset 5 and limit 20 the page holds two
    // and "total" says 7. A negative offset counts as 0, and a limit of 0 or less gives an empty
    // page.
    Json page = Json::array();
    for (int i = std::max(0, offset); i < int(all.size()) && int(page.size()) < limit; ++i)
        page.push_back(all[std::size_t(i)]);
    return { { "items", page }, { "total", all.size() } };
}

bool DemoWorld::changeMember(const std::string& memberId, const Json& change)
{
    // Parts of the change that are absent or of the wrong type leave the stored values alone. True
    // means that the member exists and the change was an object, even if nothing in it differed.
    return state_->withLock([&](State& s) {
        if (!s.user(memberId) || !change.is_object())
            return false;
        // The new roles replace the old list. An empty list is stored too and matters: isAdmin()
        // then finds an entry without "1" and no longer falls back to the seed's administrators or
        // the manager rule.
        if (auto roles = change.find("roles"); roles != change.end() && roles->is_array()) {
            std::vector<std::string> list;
            for (const auto& role : *roles)
                if (role.is_string())
                    list.push_back(role.get<std::string>());
            s.memberRoles[memberId] = list;
        }
        // The given list is the member's complete set of departments. He is first taken out of
        // each department and then appended where an id matches, so leaving a department out
        // removes him from it; ids that match no department have no effect.
        if (auto departments = change.find("allDepartmentIds"); departments != change.end() && departments->is_array()) {
            for (auto& d : s.departments) {
                auto& ids = d.userIds;
                ids.erase(std::remove(ids.begin(), ids.end(), memberId), ids.end());
                for (const auto& id : *departments)
                    if (id.is_string() && id.get<std::string>() == d.id)
                        ids.push_back(memberId);
            }
        }
        // The remaining fields are merged key by key into what earlier changes stored, so a change
        // of jobTitle keeps an earlier fullname. The User record itself stays as it was seeded.
        for (const auto& [key, value] : change.items())
            if (key != "roles" && key != "allDepartmentIds")
                s.memberFields[memberId][key] = value;
        s.directoryVersion = s.nextVersion();
        return true;
    });
}

std::vector<DemoWorld::Push> DemoWorld::directoryChangedPushes(const std::string& memberId) const
{
    // One push goes to each user of the member's organisation, the member included. It carries
    // only an action and empty content, so the data itself has to be fetched through the sync.
    return state_->withLock([&](const State& s) {
        std::vector<Push> pushes;
        const std::string orgId = s.organizationOf(memberId);
        const std::string payload = Json { { "action", "security/contacts/update" }, { "content", Json::object() } }.dump();
        for (const auto& u : s.users)
            if (s.organizationOf(u.id) == orgId)
                pushes.push_back({ kUserTopicPrefix + u.id, payload });
        return pushes;
    });
}

bool DemoWorld::setMemberStatus(const std::string& memberId, const std::string& status)
{
    // The single-member form of changeMemberStatus(), with the same three status values. It takes
    // no actor, so deciding who may call it is up to the caller.
    return state_->withLock([&](State& s) {
        if (!s.user(memberId) || (status != "1" && status != "2" && status != "3"))
            return false;
        s.memberStatus[memberId] = status;
        s.directoryVersion = s.nextVersion();
        return true;
    });
}

std::optional<Json> DemoWorld::departmentDetail(const std::string& departmentId) const
{
    // Members are given by id alone, while the manager also gets a name. The name is empty when
    // managerId is empty or matches no user; an unknown department gives an empty optional.
    return state_->withLock([&](const State& s) -> std::optional<Json> {
        for (const auto& d : s.departments) {
            if (d.id != departmentId)
                continue;
            Json contacts = Json::array();
            for (const auto& id : d.userIds)
                contacts.push_back({ { "id", id } });
            const auto* manager = s.user(d.managerId);
            return Json { { "fullname", d.fullname }, { "manager", { { "id", d.managerId }, { "fullname", manager ? manager->fullname : "" } } },
                { "contacts", contacts } };
        }
        return std::nullopt;
    });
}

bool DemoWorld::changeDepartment(const std::string& departmentId, const Json& change)
{
    // Fields are independent, and only those present with the right type are applied. A match
    // returns true and raises the version even when no field was usable; false means an unknown
    // department or a change that is not an object.
    return state_->withLock([&](State& s) {
        for (auto& d : s.departments) {
            if (d.id != departmentId || !change.is_object())
                continue;
            // An empty name is ignored and keeps the old one, whereas an empty managerId below is
            // accepted and leaves the department without a manager.
            if (auto name = change.find("fullname"); name != change.end() && name->is_string() && !name->get<std::string>().empty())
                d.fullname = name->get<std::string>();
            if (auto manager = change.find("managerId"); manager != change.end() && manager->is_string())
                d.managerId = manager->get<std::string>();
            // The new ids replace the member list and are not added to it; an empty array
            // therefore empties the department.
            if (auto ids = change.find("contactIds"); ids != change.end() && ids->is_array()) {
                d.userIds.clear();
                for (const auto& id : *ids)
                    if (id.is_string())
                        d.userIds.push_back(id.get<std::string>());
            }
            s.directoryVersion = s.nextVersion();
            return true;
        }
        return false;
    });
}

Json DemoWorld::createDepartment(const std::string&, const Json& fields)
{
    return state_->withLock([&](State& s) {
        State::Department d;
        d.id = "3" + std::to_string(100 + s.departments.size());
        d.fullname = fields.value("fullname", "");
        d.parentId = fields.value("parentId", "");
        d.managerId = fields.value("managerId", "");
        if (auto ids = fields.find("contactIds"); ids != fields.end() && ids->is_array())
            for (const auto& id : *ids)
                if (id.is_string())
                    d.userIds.push_back(id.get<std::string>());
        // A copy is stored, because d is still read for the answer below.
        s.departments.push_back(d);
        s.directoryVersion = s.nextVersion();
        return Json { { "id", d.id }, { "fullname", d.fullname }, { "parentId", d.parentId }, { "managerId", d.managerId },
            { "userIds", d.userIds } };
    });
}

bool DemoWorld::deleteDepartment(const std::string& departmentId)
{
    // Comparing the sizes shows whether anything was removed, so an unknown id returns false and
    // leaves the directory version alone.
    return state_->withLock([&](State& s) {
        const auto before = s.departments.size();
        s.departments.erase(std::remove_if(s.departments.begin(), s.departments.end(),
                                [&](const State::Department& d) { return d.id == departmentId; }),
            s.departments.end());
        if (s.departments.size() == before)
            return false;
        s.directoryVersion = s.nextVersion();
        return true;
    });
}

Json DemoWorld::invitationSettings(const std::string&) const
{
    // Requests are counted by status: "0" is pending, "1" approved and "4" rejected. Each
    // comparison adds 0 or 1, and a request without a status counts as pending. The two requests
    // present at the start give "2", "0" and "0"; the counts go out as texts.
    return state_->withLock([&](const State& s) {
        int pending = 0, approved = 0, rejected = 0;
        for (const auto& request : s.joinRequests) {
            const auto status = request.value("status", "0");
            pending += status == "0";
            approved += status == "1";
            rejected += status == "4";
        }
        return Json { { "shareData",
                          { { "message", "我正在使用Quorbel和同事一起工作，快来加入" + s.organizationName + "吧！" },
                              { "shareUrl", "https://quorbel.example/join/" + s.organizationId }, { "title", "加入" + s.organizationName },
                              { "description", "点击链接申请加入" } } },
            { "approvalData",
                { { "pendingCount", std::to_string(pending) }, { "approveCount", std::to_string(approved) },
                    { "rejectCount", std::to_string(rejected) } } } };
    });
}

Json DemoWorld::joinRequests(int status) const
{
    // The number is compared as text with the stored status, so 4 selects the requests that
    // reviewJoinRequest() rejected.
    return state_->withLock([&](const State& s) {
        Json items = Json::array();
        for (const auto& request : s.joinRequests)
            if (request.value("status", "0") == std::to_string(status))
                items.push_back(request);
        return Json { { "items", items } };
    });
}

std::optional<Json> DemoWorld::reviewJoinRequest(const std::string& requestId, bool approve, const std::string& reviewerId)
{
    // Only a pending request can be reviewed. A second review finds no match and returns an empty
    // optional, so the first decision, its time and its reviewer stay. An accepted applicant is
    // not added to the users here.
    return state_->withLock([&](State& s) -> std::optional<Json> {
        for (auto& request : s.joinRequests) {
            if (request.value("id", "") != requestId || request.value("status", "0") != "0")
                continue;
            // The reviewer's name is copied into the request, so it stays as it was at the time of
            // the review; an unknown reviewer leaves it empty.
            const auto* reviewer = s.user(reviewerId);
            request["status"] = approve ? "1" : "4";
            request["approvalTime"] = std::to_string(nowMs());
            request["approverFullname"] = reviewer ? reviewer->fullname : "";
            return request;
        }
        return std::nullopt;
    });
}


// --- Routes ---

void addDirectoryRoutes(DemoRouteTable& routes, const DemoServiceHooks& service)
{
    // Contact book: an administrator's member status changes and a group
    // owner's member removal; the rights are the world's.
    // A changed member reaches the other devices through the directory's
    // synchronisation, which the push starts.
    auto announce = [service](const std::string& memberId) {
        // Has to run after the change, since the push makes apps ask for the directory again and
        // they should then find the new version.
        service.publish(service.world.directoryChangedPushes(memberId));
    };
    routes.add("POST", "contacts/status", [service, announce](const DemoCall& c) {
        // A body that is not an object, or has no "data", becomes a null value.
        // changeMemberStatus() refuses that as a wrong argument, after its check of the rights.
        const Json changes = c.body.is_object() ? c.body.value("data", Json()) : Json();
        if (auto refusal = service.world.changeMemberStatus(c.userId, changes))
            return demoRefused("403", *refusal);
        // Announcing the first member is enough for a batch within one organisation, because
        // directoryChangedPushes() addresses all of that organisation's users.
        if (changes.is_array() && !changes.empty())
            announce(demoTextAt(changes.front(), "id"));
        return demoOk(Json::object());
    });
    // The directory's synchronisation.
    routes.add("POST", "addressbook/sync",
        [service](const DemoCall& c) { return demoOk(service.world.directory(demoTextAt(c.body, "updatedAt"), c.userId)); });
    // The customer module's grants (the contacts' granted lists).
    routes.add("GET", "crm-authorize/customer/principalIds",
        [service](const DemoCall& c) { return demoOk(service.world.customerGrants(c.userId)); });

    // Member pages and administration, departments and invitations: only
    // administrators change anything; the others get the server's refusal.
    auto adminOnly = [service](std::function<FakeRestReply(const DemoCall&)> answer) {
        // Wraps a handler so that the rights are checked when the call arrives and not when the
        // route is added. The handler does not run at all for other users.
        return [service, answer](const DemoCall& c) {
            return service.world.isAdministrator(c.userId) ? answer(c) : demoRefused("403", "您没有权限进行此操作");
        };
    };
    routes.add("GET", "activities/*", [service](const DemoCall& c) {
        const auto number = [&](const char* key, int fallback) {
            // A missing parameter takes the fallback, while text that is no number becomes 0
            // through atoi: "type=abc" asks for all kinds, and "limit=abc" gives an empty page.
            const auto text = c.request.queryValue(key);
            return text.empty() ? fallback : std::atoi(text.c_str());
        };
        return demoOk(service.world.memberActivities(c.segments[0], number("type", 0), number("offset", 0), number("limit", 20)));
    });
    // The push follows only a successful change; an unknown member or a body that is not an object
    // is answered with 404 and announces nothing.
    routes.add("PUT", "contacts/*", adminOnly([service, announce](const DemoCall& c) {
        if (!service.world.changeMember(c.segments[0], c.body))
            return demoRefused("404", "成员不存在");
        announce(c.segments[0]);
        return demoOk(Json::object());
    }));
    routes.add("GET", "organizations/*", [service](const DemoCall& c) {
        auto detail = service.world.departmentDetail(c.segments[0]);
        return detail ? demoOk(*detail) : demoRefused("404", "部门不存在");
    });
    // Department changes publish no push. They raise the directory version, so apps receive them
    // with their next sync.
    routes.add("PUT", "organizations/*", adminOnly([service](const DemoCall& c) {
        return service.world.changeDepartment(c.segments[0], c.body) ? demoOk(Json::object()) : demoRefused("404", "部门不存在");
    }));
    routes.add("DELETE", "organizations/*", adminOnly([service](const DemoCall& c) {
        return service.world.deleteDepartment(c.segments[0]) ? demoOk(Json::object()) : demoRefused("404", "部门不存在");
    }));
    routes.add("POST", "organizations", adminOnly([service](const DemoCall& c) { return demoOk(service.world.createDepartment(c.userId, c.body)); }));
    routes.add("GET", "user/settings/invitation", [service](const DemoCall& c) { return demoOk(service.world.invitationSettings(c.userId)); });
    // Without a status the pending requests, status 0, are listed.
    routes.add("GET", "user/pending", adminOnly([service](const DemoCall& c) {
        const auto status = c.request.queryValue("status");
        return demoOk(service.world.joinRequests(status.empty() ? 0 : std::atoi(status.c_str())));
    }));
    // Both paths share one handler, and the path decides the outcome. The flag is captured by
    // value, so each route keeps its own.
    for (const auto* path : { "user/approve", "user/reject" }) {
        const bool approve = std::string(path) == "user/approve";
        routes.add("POST", path, adminOnly([service, approve](const DemoCall& c) {
            auto reviewed = service.world.reviewJoinRequest(demoTextAt(c.body, "id"), approve, c.userId);
            return reviewed ? demoOk(*reviewed) : demoRefused("404", "申请不存在或已审核");
        }));
    }
}
