/*
 * Answers the task list of a signed-in user, builds recent-work rows for a member, and loads
 * seeded task comments into the shared state. Both lists filter the same array of JSON tasks
 * through takesPart, which decides a user's part from the id lists inside a task. The route
 * handler asks the world for its projects on each call and passes their tasks on. The comments
 * take another path: they are written once from the seed, under keys built from the task id.
 */
#include "DemoTasks.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "DemoProjects.h"
#include "DemoRoutes.h"
#include "DemoWorldState.h"
#include "support/FakeRestService.h"

namespace {

// A value that is not an array, such as a null left in the data, counts as naming nobody.
bool namesUser(const Json& contacts, const std::string& userId)
{
    if (!contacts.is_array())
        return false;
    return std::any_of(contacts.begin(), contacts.end(), [&](const Json& c) { return demoTextAt(c, "id") == userId; });
}

// Types "1", "2" and "3" pick one role; another value, "4" or an empty one included, falls through
// to principal or creator. Someone who is only copied in therefore matches type "3" alone.
bool takesPart(const Json& task, const std::string& userId, const std::string& type)
{
    const bool principal = namesUser(task.value("principalIdsInfo", Json::array()), userId);
    const bool creator = demoTextAt(task.value("createdByIdInfo", Json::object()), "id") == userId;
    if (type == "1")
        return principal;
    if (type == "2")
        return creator;
    if (type == "3")
        return namesUser(task.value("scopeInfo", Json::array()), userId);
    return principal || creator;
}

} // namespace

namespace demotasks {

// Filters first and cuts the page afterwards, so "total" counts the matches before paging. With 30
// matches, offset 25 and limit 25 the reply holds 5 items and total 30.
Json myTasks(const Json& allTasks, const std::string& userId, const std::string& type, const std::string& status,
             int offset, int limit)
{
    Json matching = Json::array();
    for (const auto& task : allTasks) {
        const bool finished = task.value("status", 0) == 2;
        // Only status "2" asks for finished tasks; another text, even an empty one, selects the
        // unfinished ones.
        if (takesPart(task, userId, type) && finished == (status == "2"))
            matching.push_back(task);
    }
    Json page = Json::array();
    // A negative offset starts at 0 and a negative limit gives an empty page; an offset past the
    // end also gives no items.
    for (int i = std::max(0, offset); i < int(matching.size()) && int(page.size()) < std::max(0, limit); ++i)
        page.push_back(matching[std::size_t(i)]);
    return Json { { "items", page }, { "total", matching.size() } };
}

Json memberRecentTasks(const Json& allTasks, const std::string& memberId, std::size_t count)
{
    Json rows = Json::array();
    if (!allTasks.is_array())
        return rows;
    for (const auto& task : allTasks) {
        // The scan keeps the order of allTasks and stops at count, so the rows are the newest only
        // if the caller passes the newest first.
        if (rows.size() >= count)
            break;
        if (!takesPart(task, memberId, "4"))
            continue;
        const std::string id = demoTextAt(task, "id");
        const std::string created = demoTextAt(task, "createdAt");
        // Stays 0 when createdAt does not start with a number, because from_chars leaves its
        // target untouched on failure.
        std::int64_t createdMs = 0;
        std::from_chars(created.data(), created.data() + created.size(), createdMs);
        // The row id joins the object type and the task id, so task "7" becomes "103-7", while
        // objectId keeps the bare "7".
        rows.push_back({ { "id", "103-" + id }, { "objectId", id }, { "objectType", 103 },
                         { "title", task.value("title", "") }, { "content", task.value("content", "") },
                         { "createdAt", createdMs }, { "attachTotal", task.value("newAttachments", Json::array()).size() } });
    }
    return rows;
}

} // namespace demotasks

// "taskComments" (world/tasks.json): task id -> the comments under its
// detail, [{"from", "text", "minutesAgo"}], served as any work object's.
void readTasksSeed(demoworld::Seed& seed, DemoWorld::State& state)
{
    const auto found = seed.json.find("taskComments");
    if (found == seed.json.end())
        return;
    if (!found->is_object())
        demoworld::fail("taskComments", "must be an object of task ids");
    for (const auto& [taskId, comments] : found->items()) {
        const std::string where = "taskComments." + taskId;
        if (!comments.is_array())
            demoworld::fail(where, "must be an array");
        // The prefix is the same object type 103 that memberRecentTasks puts in its rows. Comments
        // are appended in seed order and are not sorted by minutesAgo.
        auto& stored = state.comments["103/" + taskId];
        for (std::size_t c = 0; c < comments.size(); ++c) {
            const std::string at = where + "[" + std::to_string(c) + "]";
            if (!comments[c].is_object())
                demoworld::fail(at, "must be an object");
            DemoFeedState::Comment comment;
            // The counter is raised before use, so it holds the last id given out: from 10 the
            // next comment gets "11".
            comment.id = std::to_string(++state.lastCommentId);
            comment.from = demoworld::requiredText(comments[c], "from", at);
            state.knownUsers({ comment.from }, at);
            comment.content = demoworld::requiredText(comments[c], "text", at);
            const auto minutes = comments[c].value("minutesAgo", 0);
            if (minutes < 0)
                demoworld::fail(at, "\"minutesAgo\" must not be negative");
            // Widened before multiplying, since 30 days are 43200 minutes or 2592000000 ms, more
            // than a 32-bit int holds.
            comment.createdMs = seed.startMs - std::int64_t(minutes) * 60000;
            stored.push_back(std::move(comment));
        }
    }
}

void addTasksRoutes(DemoRouteTable& routes, const DemoServiceHooks& service)
{
    // The handler runs after this function has returned, so it captures its own copy of the hooks.
    routes.add("GET", "v2/tasks/myTasks", [service](const DemoCall& c) {
        const auto projects = service.world.projects();
        if (!projects)
            return demoOk(Json { { "items", Json::array() } });
        return demoOk(demotasks::myTasks(projects->allTasks(), c.userId, c.request.queryValue("type"),
                                         c.request.queryValue("status"), c.queryNumber("offset", 0),
                                         c.queryNumber("limit", 25)));
    });
}
