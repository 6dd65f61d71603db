/*
 * Sends the demo service the task requests the app uses, as the signed-in account, and checks
 * lists, details, status changes, deletion, comments and creation. The base fixture loads the
 * world, starts the service and signs in before each fixture test. Answers arrive through
 * callbacks, so a request fills an optional and runUntil waits until it holds something, then the
 * test judges the value. The fixture's helpers wrap that wait, and the last test skips the service
 * and calls the paging function on an array built by hand.
 */
#include "DemoTasks.h"
#include "DemoWorldState.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <set>

#include "SDK/NetClient/RequestFunctions.h"
#include "demo/DemoSignedInTest.h"

namespace demotaskstest {

using testsupport::runUntil;

// My tasks over the repository's world, signed in as 王小明 (1001).
class DemoTasksTest : public demotest::SignedInDemoTest {
protected:
    // Returns the first page only, 25 tasks at most; use listed() to find a task that may lie
    // further on. A refused or unanswered request gives a null Json.
    Json myTasks(const std::string& type, const std::string& status)
    {
        // Empty means no answer yet, while a refusal stores a null Json, so the wait ends either
        // way.
        std::optional<Json> data;
        apiRequest("v2/tasks/myTasks", ApiRequestMethod::GET,
            { { "type", type }, { "status", status }, { "offset", "0" }, { "limit", "25" } },
            [&](const Json& d, const std::optional<std::string>& message, const std::optional<std::string>&) {
                data = message ? Json() : d;
            });
        // EXPECT, because gtest's ASSERT macros return without a value and this function has one
        // to return. The service's console output joins the failure message.
        EXPECT_TRUE(runUntil([&] { return data.has_value(); })) << console.str();
        return data.value_or(Json());
    }
    // Whether the service accepted the request; its data into `data`.
    bool call(const std::string& api, ApiRequestMethod method, const Json& params, Json* data = nullptr)
    {
        // Three states: empty while waiting, then true or false once the service has answered.
        std::optional<bool> ok;
        apiRequest(api, method, params,
            [&](const Json& d, const std::optional<std::string>& message, const std::optional<std::string>&) {
                ok = !message;
                // Written on a refusal too, so look at the returned flag before trusting the
                // contents.
                if (data)
                    *data = d;
            });
        EXPECT_TRUE(runUntil([&] { return ok.has_value(); })) << console.str();
        return ok.value_or(false);
    }
    // The task as a list of the user's tasks shows it, on whichever page.
    std::optional<Json> listed(const std::string& type, const std::string& status, const std::string& id)
    {
        // The step equals the limit, so pages neither overlap nor leave gaps: offsets 0, 25, up to
        // 475 cover 500 tasks. An empty page or a refusal ends the search early.
        for (int offset = 0; offset < 500; offset += 25) {
            Json page;
            if (!call("v2/tasks/myTasks", ApiRequestMethod::GET,
                    { { "type", type }, { "status", status }, { "offset", std::to_string(offset) }, { "limit", "25" } }, &page)
                || page["items"].empty())
                break;
            for (const auto& task : page["items"])
                if (task.value("id", "") == id)
                    return task;
        }
        return std::nullopt;
    }
};

TEST_F(DemoTasksTest, TasksOutsideProjectsAndFinishedOnesAreListedAndChangeLikeOthers)
{
    // The finished list has rows to show, some of them in no project.
    const auto done = myTasks("4", "2");
    EXPECT_GE(done["items"].size(), 3u);
    const auto finished = listed("4", "2", "m06");
    ASSERT_TRUE(finished) << done.dump();
    // The fallback "x" makes a missing projectId fail: the key has to be there and hold an empty
    // string.
    EXPECT_EQ(finished->value("projectId", "x"), "");
    EXPECT_EQ(finished->value("status", 0), 2);

    struct Case {
        const char* type;
        const char* id; // a task outside projects that the list holds
    };
    const Case cases[] = { { "1", "m01" }, { "2", "m03" }, { "3", "m04" }, { "4", "m05" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const auto task = listed(c.type, "1", c.id);
        ASSERT_TRUE(task);
        EXPECT_EQ(task->value("projectId", "x"), "");
    }

    // Its detail, a status change and a delete find it as they find a project's.
    Json detail;
    ASSERT_TRUE(call("projects/tasks/m02", ApiRequestMethod::GET, Json::object(), &detail));
    EXPECT_EQ(detail.value("title", ""), "提交十二月差旅报销单");
    // Its creator confirms it done (3) and reopens it (0), then confirms it
    // again: the finished list follows.
    struct Step {
        int action;
        bool finished;
    };
    // Order matters: the last step leaves m02 finished, so the delete below has a row to remove
    // from the finished list.
    for (const auto& step : { Step { 3, true }, Step { 0, false }, Step { 3, true } }) {
        SCOPED_TRACE(step.action);
        Json changed;
        EXPECT_TRUE(call("projects/tasks/status", ApiRequestMethod::PUT, { { "taskId", "m02" }, { "action", step.action } },
            &changed));
        // Action 3 must give status 2 and action 0 status 0; the fallback -1 matches neither, so
        // an answer without a status fails.
        EXPECT_EQ(changed.value("status", -1), step.finished ? 2 : 0);
        if (step.action == 3) {
            EXPECT_TRUE(listed("2", "2", "m02"));
        }
    }
    EXPECT_TRUE(call("projects/tasks/delete", ApiRequestMethod::PUT, { { "taskId", "m02" } }));
    // The loop's last step found m02 in this same list, so its absence now comes from the delete.
    EXPECT_FALSE(listed("2", "2", "m02"));
}

TEST_F(DemoTasksTest, AMemberPagesRecentTasksAreTheWorldsAndOpen)
{
    for (const char* member : { "1001", "1002" }) {
        SCOPED_TRACE(member);
        Json page;
        ASSERT_TRUE(call(std::string("activities/") + member, ApiRequestMethod::GET, { { "type", "103" } }, &page));
        // Without a row the loop below would check nothing and still pass.
        ASSERT_FALSE(page["items"].empty());
        for (const auto& row : page["items"]) {
            Json detail;
            EXPECT_TRUE(call("projects/tasks/" + row.value("objectId", ""), ApiRequestMethod::GET, Json::object(), &detail));
            // The two fallbacks differ on purpose: if both titles were missing, "" and "-" would
            // not compare equal.
            EXPECT_EQ(detail.value("title", ""), row.value("title", "-"));
        }
    }
}

TEST_F(DemoTasksTest, EachFilterAndStatusListsTheUsersPartInTheWorldsTasks)
{
    for (const char* status : { "1", "2" }) {
        // Ids from the first page of type 4, which the lists of types 1 and 2 are compared
        // against.
        std::set<std::string> todo;
        const auto todoPage = myTasks("4", status);
        for (const auto& task : todoPage["items"])
            todo.insert(task.value("id", ""));
        for (const char* type : { "1", "2", "3" }) {
            SCOPED_TRACE(std::string(type) + "/" + status);
            const auto page = myTasks(type, status);
            ASSERT_TRUE(page["items"].is_array());
            EXPECT_LE(page["items"].size(), 25u);
            for (const auto& task : page["items"]) {
                // Compares two truths: under filter "2" each row must have status 2, and under "1"
                // none may.
                EXPECT_EQ(task.value("status", 0) == 2, std::string(status) == "2");
                if (std::string(type) != "3") {
                    // A full set of 25 may have more tasks behind it, so a missing id proves
                    // nothing then. With 24 or fewer the page was complete and the id must be in
                    // it. Type 3 is exempt from this check.
                    EXPECT_TRUE(todo.count(task.value("id", "")) || todo.size() == 25u);
                }
            }
        }
    }
    // The loops above also pass on empty lists, so these two make sure there were open tasks to
    // compare.
    EXPECT_FALSE(myTasks("4", "1")["items"].empty());
    EXPECT_FALSE(myTasks("2", "1")["items"].empty());
}

TEST_F(DemoTasksTest, ATasksDetailHasItsCommentsAndAComposedTaskIsListed)
{
    std::optional<Json> comments;
    apiRequest("comments/list/withLog", ApiRequestMethod::GET, { { "objectType", "103" }, { "objectId", "a01" } },
        [&](const Json& d, const std::optional<std::string>& message, const std::optional<std::string>&) {
            comments = message ? Json() : d;
        });
    ASSERT_TRUE(runUntil([&] { return comments.has_value(); })) << console.str();
    // Accepts a bare array or an object with "items". One branch yields a temporary, so the
    // expression makes a new Json, which the const reference keeps alive to the end of the test.
    const Json& list = comments->is_array() ? *comments : comments->value("items", Json::array());
    ASSERT_EQ(list.size(), 3u) << comments->dump();

    std::optional<bool> sent;
    // Taken before the request goes out, as the lower bound for the new task's createdAt.
    const std::int64_t before = demoworld::nowMs();
    apiRequest("tasks", ApiRequestMethod::POST,
        { { "title", "演示里新建的任务" }, { "content", "" }, { "type", "0" }, { "principalIds", Json::array({ "1001" }) },
          { "userScope", Json::array({ "1005" }) }, { "groupScope", Json::array() }, { "receiptRequired", "0" }, { "priority", 2 },
          { "dueDate", "4102444800000" } },
        [&](const Json&, const std::optional<std::string>& message, const std::optional<std::string>&) { sent = !message; });
    ASSERT_TRUE(runUntil([&] { return sent.has_value(); })) << console.str();
    EXPECT_TRUE(*sent);
    bool listed = false;
    // Looks for the title, since the id of the new task is not taken from the reply. Up to eight
    // pages are read, offsets 0 to 175, and the local flag hides the fixture's listed() here.
    for (int offset = 0; offset < 200 && !listed; offset += 25) {
        std::optional<Json> page;
        apiRequest("v2/tasks/myTasks", ApiRequestMethod::GET,
            { { "type", "2" }, { "status", "1" }, { "offset", std::to_string(offset) }, { "limit", "25" } },
            [&](const Json& d, const std::optional<std::string>& message, const std::optional<std::string>&) {
                page = message ? Json() : d;
            });
        ASSERT_TRUE(runUntil([&] { return page.has_value(); })) << console.str();
        for (const auto& task : (*page)["items"])
            if (task.value("title", "") == "演示里新建的任务") {
                listed = true;
                // Composed without a project, it is filed in none, with its cc and due date.
                EXPECT_EQ(task.value("projectId", "x"), "");
                // ASSERT, because the next line indexes the first entry.
                ASSERT_EQ(task["scopeInfo"].size(), 1u);
                EXPECT_EQ(task["scopeInfo"][0].value("id", ""), "1005");
                EXPECT_NE(task.value("dueDate", ""), "");
                // Made now, not when the service started.
                EXPECT_GE(std::stoll(task.value("createdAt", "0")), before);
                EXPECT_LE(std::stoll(task.value("createdAt", "0")), demoworld::nowMs());
            }
        if ((*page)["items"].empty())
            break;
    }
    EXPECT_TRUE(listed);
}

TEST(DemoMyTasks, PagesTheMatchingTasks)
{
    Json all = Json::array();
    // Of 30 tasks the ten with i divisible by 3 are finished and 20 are open. Odd ones are created
    // by 1001, even ones by 1002; 1001 is principal of them all and nobody is in scope.
    for (int i = 0; i < 30; ++i)
        all.push_back({ { "id", "t" + std::to_string(i) }, { "status", i % 3 == 0 ? 2 : 0 },
                        { "createdByIdInfo", { { "id", i % 2 ? "1001" : "1002" } } },
                        { "principalIdsInfo", Json::array({ { { "id", "1001" } } }) },
                        { "scopeInfo", Json::array() } });
    EXPECT_EQ(demotasks::myTasks(all, "1001", "1", "1", 0, 25)["items"].size(), 20u);
    // The offset counts matching tasks, not array positions: 20 open ones less 15 skipped leave 5.
    EXPECT_EQ(demotasks::myTasks(all, "1001", "1", "1", 15, 25)["items"].size(), 5u);
    // Created by 1001 and finished: i = 3, 9, 15, 21 and 27.
    EXPECT_EQ(demotasks::myTasks(all, "1001", "2", "2", 0, 25)["items"].size(), 5u);
    EXPECT_EQ(demotasks::myTasks(all, "1001", "3", "1", 0, 25)["items"].size(), 0u);
    // 1002 is principal of none, so these five come from creating them: i = 0, 6, 12, 18 and 24.
    EXPECT_EQ(demotasks::myTasks(all, "1002", "4", "2", 0, 25)["items"].size(), 5u);
}

} // namespace demotaskstest
