#include "DemoTasks.h"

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
    Json myTasks(const std::string& type, const std::string& status)
    {
        std::optional<Json> data;
        apiRequest("v2/tasks/myTasks", ApiRequestMethod::GET,
            { { "type", type }, { "status", status }, { "offset", "0" }, { "limit", "25" } },
            [&](const Json& d, const std::optional<std::string>& message, const std::optional<std::string>&) {
                data = message ? Json() : d;
            });
        EXPECT_TRUE(runUntil([&] { return data.has_value(); })) << console.str();
        return data.value_or(Json());
    }
};

TEST_F(DemoTasksTest, EachFilterAndStatusListsTheUsersPartInTheWorldsTasks)
{
    for (const char* status : { "1", "2" }) {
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
                EXPECT_EQ(task.value("status", 0) == 2, std::string(status) == "2");
                if (std::string(type) != "3") {
                    EXPECT_TRUE(todo.count(task.value("id", "")) || todo.size() == 25u);
                }
            }
        }
    }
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
    const Json& list = comments->is_array() ? *comments : comments->value("items", Json::array());
    ASSERT_EQ(list.size(), 3u) << comments->dump();

    std::optional<bool> sent;
    apiRequest("tasks", ApiRequestMethod::POST,
        { { "title", "演示里新建的任务" }, { "content", "" }, { "type", "0" }, { "principalIds", Json::array({ "1001" }) },
          { "userScope", Json::array() }, { "groupScope", Json::array() }, { "receiptRequired", "0" }, { "priority", 2 } },
        [&](const Json&, const std::optional<std::string>& message, const std::optional<std::string>&) { sent = !message; });
    ASSERT_TRUE(runUntil([&] { return sent.has_value(); })) << console.str();
    EXPECT_TRUE(*sent);
    bool listed = false;
    for (int offset = 0; offset < 200 && !listed; offset += 25) {
        std::optional<Json> page;
        apiRequest("v2/tasks/myTasks", ApiRequestMethod::GET,
            { { "type", "2" }, { "status", "1" }, { "offset", std::to_string(offset) }, { "limit", "25" } },
            [&](const Json& d, const std::optional<std::string>& message, const std::optional<std::string>&) {
                page = message ? Json() : d;
            });
        ASSERT_TRUE(runUntil([&] { return page.has_value(); })) << console.str();
        for (const auto& task : (*page)["items"])
            listed = listed || task.value("title", "") == "演示里新建的任务";
        if ((*page)["items"].empty())
            break;
    }
    EXPECT_TRUE(listed);
}

TEST(DemoMyTasks, PagesTheMatchingTasks)
{
    Json all = Json::array();
    for (int i = 0; i < 30; ++i)
        all.push_back({ { "id", "t" + std::to_string(i) }, { "status", i % 3 == 0 ? 2 : 0 },
                        { "createdByIdInfo", { { "id", i % 2 ? "1001" : "1002" } } },
                        { "principalIdsInfo", Json::array({ { { "id", "1001" } } }) },
                        { "scopeInfo", Json::array() } });
    EXPECT_EQ(demotasks::myTasks(all, "1001", "1", "1", 0, 25)["items"].size(), 20u);
    EXPECT_EQ(demotasks::myTasks(all, "1001", "1", "1", 15, 25)["items"].size(), 5u);
    EXPECT_EQ(demotasks::myTasks(all, "1001", "2", "2", 0, 25)["items"].size(), 5u);
    EXPECT_EQ(demotasks::myTasks(all, "1001", "3", "1", 0, 25)["items"].size(), 0u);
    EXPECT_EQ(demotasks::myTasks(all, "1002", "4", "2", 0, 25)["items"].size(), 5u);
}

} // namespace demotaskstest
