/*
 * Exercises reports, posts and drafts over HTTP, writing through one route and reading the effect
 * back through another. The fixture loads a world, starts a service on it and takes a token for
 * 1001 before each test, so changes made by one test are not seen by the next. Requests go through
 * call, which checks the status in the reply and returns its data part. The order inside a test
 * matters, since later lists are compared with what was sent just before.
 */
#include "DemoService.h"
#include "DemoWorld.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/net/HttpClient.h"
#include "support/TestHome.h"

namespace demofeedreports {

// The reports side of the demo's feed over HTTP, as the manager 1001 sees it:
// six subordinates, three of them submitted (two late), their reports in his
// inbox; what the composers send shows up in the lists.
class DemoFeedReportsTest : public ::testing::Test {
protected:
    // The world has to be loaded first, because the service is built on it and the token comes
    // from it. A fatal failure here keeps the test body from running, so tests can use all three
    // members without checking them.
    void SetUp() override
    {
        std::string error;
        world = DemoWorld::load(QUORBEL_DEMO_WORLD, error);
        ASSERT_TRUE(world) << error;
        service = std::make_unique<DemoService>(*world, DemoService::Options {});
        token = world->tokenFor("1001");
    }
    // Sends the request, waits for the callback and compares the body's status with expected,
    // which is "1" where a refusal is wanted. The checks are non-fatal, so a test goes on after a
    // mismatch. A reply without data yields a null Json, whose size is 0.
    Json call(platform::HttpMethod method, const std::string& path, const Json& params, std::string expected = "0")
    {
        auto request = platform::HttpRequest::json(method, service->baseUrl() + path, params);
        request.setHeader("Authorization", "Bearer " + token);
        std::optional<platform::HttpResponse> response;
        platform::HttpClient::shared().send(std::move(request), [&](const platform::HttpResponse& r) { response = r; });
        EXPECT_TRUE(testsupport::runUntil([&] { return response.has_value(); })) << path;
        const Json body = response ? response->json().value_or(Json()) : Json();
        EXPECT_EQ(body.value("status", ""), expected) << path << ": " << (response ? response->body : "");
        return body.value("data", Json());
    }
    // Asks for everything in one page: offset 0 with a limit far above the size of these lists.
    static Json statisticsQuery()
    {
        return { { "type", 1 }, { "reportDate", 0 }, { "offset", 0 }, { "limit", 2147483646 } };
    }

    // Declared before service so that it is destroyed after it, members being destroyed in reverse
    // order; the service is built on *world.
    std::unique_ptr<DemoWorld> world;
    std::unique_ptr<DemoService> service;
    std::string token;
};

TEST_F(DemoFeedReportsTest, StatisticsCoverTheSubordinatesAndTheirReports)
{
    Json stats = call(platform::HttpMethod::get, "reports/statistics", statisticsQuery());
    ASSERT_EQ(stats["committedUsers"].size(), 3u);
    EXPECT_EQ(stats["uncommittedUsersInfo"].size(), 3u);
    int late = 0;
    // delayed must be a JSON boolean: get<bool> throws on a string such as "1".
    for (const auto& entry : stats["committedUsers"])
        late += entry["delayed"].get<bool>() ? 1 : 0;
    EXPECT_EQ(late, 2);
    EXPECT_EQ(stats["reportList"]["items"].size(), 3u);
    EXPECT_EQ(call(platform::HttpMethod::get, "reports/subordinates/get", { { "type", "1" } })["subordinatesInfo"].size(), 6u);
    // The received reports are the subordinates' ones.
    EXPECT_GE(call(platform::HttpMethod::get, "reports", { { "type", "2" }, { "offset", "0" }, { "limit", "25" } })["items"].size(), 3u);

    // Fewer subordinates: the statistics follow.
    call(platform::HttpMethod::post, "reports/subordinates/addOrUpdate", { { "type", "1" }, { "subordinates", { "1002", "1004" } } });
    // Of the two subordinates kept, one has submitted and one has not, so the 3 and 3 from before
    // become 1 and 1.
    stats = call(platform::HttpMethod::get, "reports/statistics", statisticsQuery());
    EXPECT_EQ(stats["committedUsers"].size(), 1u);
    EXPECT_EQ(stats["uncommittedUsersInfo"].size(), 1u);
    call(platform::HttpMethod::post, "reports/subordinates/addOrUpdate", { { "subordinates", { "nobody" } } }, "1");
    call(platform::HttpMethod::post, "assistant/remind/batch", { { "targetIds", { "1004" } }, { "messageContent", "请提交" } });
}

TEST_F(DemoFeedReportsTest, SentReportsPostsAndDraftsAreListed)
{
    const Json report = call(platform::HttpMethod::post, "reports",
        { { "type", "1" }, { "content", "今天做了" }, { "reportToIds", { "1002" } }, { "reportDate", 0 } });
    // Type "1" asks for the reports the user sent, where the other test uses "2" for those
    // received. The new report is expected at index 0, ahead of the seeded ones.
    const Json sent = call(platform::HttpMethod::get, "reports", { { "type", "1" }, { "offset", "0" }, { "limit", "25" } });
    ASSERT_FALSE(sent["items"].empty());
    EXPECT_EQ(sent["items"][0]["id"], report["id"]);
    call(platform::HttpMethod::post, "reports", { { "content", "没有对象" } }, "1");

    // The same text is sent twice, first without userScope and then with it, so the missing scope
    // is what the refusal comes down to.
    call(platform::HttpMethod::post, "posts", { { "content", "大家好" } }, "1");
    const Json post = call(platform::HttpMethod::post, "posts", { { "content", "大家好" }, { "userScope", { "1002" } } });
    // A limit of 1 is enough, because the new post has to be at the head of the feed.
    EXPECT_EQ(call(platform::HttpMethod::get, "posts", { { "offset", "0" }, { "limit", "1" } })["items"][0]["id"], post["id"]);

    const Json drafts = call(platform::HttpMethod::get, "draftBox/get/list", Json::object());
    // This route returns the array itself as data, not an object with items. The type is checked
    // first because a non-empty object would also pass the check below.
    ASSERT_TRUE(drafts.is_array());
    EXPECT_FALSE(drafts.empty());
    call(platform::HttpMethod::put, "draftBox/clear/unread", Json::object());
}

} // namespace demofeedreports
