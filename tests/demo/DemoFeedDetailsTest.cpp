/*
 * Starts a DemoService over a freshly loaded world and reads it back over HTTP as user 1001,
 * checking that what the lists name can really be opened. Both tests go through a local get lambda
 * that sends the bearer token, waits for the reply and hands back the parsed body. The first test
 * follows object ids from a colleague's activities to their detail paths and then tries a fixed
 * table of paths. The second gathers the comment notices page by page, checks order and mix, and
 * opens the object behind each one. A test loads its own world, so nothing carries over between
 * them.
 */
#include "DemoService.h"
#include "DemoWorld.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/net/HttpClient.h"
#include "support/TestHome.h"

namespace demofeeddetails {

// The paths the report, announcement and share details read their object
// from, for objects of the repository's world and for one that is not there.
TEST(DemoFeedDetailsTest, EachDetailPathAnswersForTheWorldsObjects)
{
    std::string error;
    auto world = DemoWorld::load(QUORBEL_DEMO_WORLD, error);
    ASSERT_TRUE(world) << error;
    DemoService service(*world, {});
    const std::string token = world->tokenFor("1001");
    // Turns the asynchronous send into a plain call: the callback fills a local captured by
    // reference, so the lambda has to wait for it before returning. When the body gives no JSON
    // the result is a null Json.
    auto get = [&](const std::string& path) {
        auto request = platform::HttpRequest::json(platform::HttpMethod::get, service.baseUrl() + path, Json::object());
        request.setHeader("Authorization", "Bearer " + token);
        std::optional<platform::HttpResponse> response;
        platform::HttpClient::shared().send(std::move(request), [&](const platform::HttpResponse& r) { response = r; });
        EXPECT_TRUE(testsupport::runUntil([&] { return response.has_value(); })) << path;
        return response.value_or(platform::HttpResponse {}).json().value_or(Json());
    };
    // 李娜's recent work on her member page: each report and share post it
    // lists opens.
    const Json recent = get("activities/1002?type=0&offset=0&limit=20");
    ASSERT_EQ(recent.value("status", ""), "0") << recent.dump();
    // Counts the details really fetched, so that a list holding other kinds of objects cannot let
    // the loop pass without checking anything.
    int opened = 0;
    for (const auto& item : recent["data"]["items"]) {
        const int type = item.value("objectType", 0);
        const std::string id = item.value("objectId", "");
        if (type != 101 && type != 105)
            continue;
        // Type 101 reads from reports/ and 105 from projects/posts/; other types were skipped
        // above, so the else branch means 105 here.
        const Json detail = get((type == 101 ? "reports/" : "projects/posts/") + id);
        EXPECT_EQ(detail.value("status", ""), "0") << id;
        ++opened;
    }
    EXPECT_GE(opened, 4) << "her reports and share posts";
    // Her weekly report is discussed.
    const Json comments = get("comments/list/withLog?objectType=101&objectId=r8");
    ASSERT_EQ(comments.value("status", ""), "0");
    EXPECT_EQ(comments["data"].size(), 8u);
    EXPECT_EQ(comments["data"][1]["replyToIdInfo"]["id"], "1001");

    struct Case {
        const char* path;
        const char* status;
        // Compared only for rows whose status is "0", so the post that does not exist leaves it
        // empty.
        const char* author;
    } cases[] = {
        { "reports/r8", "0", "1002" },
        { "announcements/a1", "0", "1006" },
        { "projects/posts/p6", "0", "1002" },
        { "projects/posts/nothing", "40012", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const Json reply = get(c.path);
        EXPECT_EQ(reply.value("status", ""), c.status) << reply.dump();
        // reply is const, and operator[] on a const Json needs the key to be present, so data is
        // read only after a successful status.
        if (std::string(c.status) == "0") {
            EXPECT_EQ(reply["data"]["createdByIdInfo"]["id"], c.author);
        }
    }
}

// 提醒's notices: colleagues' comments on the user's posts and reports and
// their replies to the user, ten a page, newest first.
TEST(DemoFeedDetailsTest, CommentNoticesPageNewestFirstWithRepliesAndUnreadOnes)
{
    std::string error;
    auto world = DemoWorld::load(QUORBEL_DEMO_WORLD, error);
    ASSERT_TRUE(world) << error;
    DemoService service(*world, {});
    const std::string token = world->tokenFor("1001");
    auto get = [&](const std::string& path) {
        auto request = platform::HttpRequest::json(platform::HttpMethod::get, service.baseUrl() + path, Json::object());
        request.setHeader("Authorization", "Bearer " + token);
        std::optional<platform::HttpResponse> response;
        platform::HttpClient::shared().send(std::move(request), [&](const platform::HttpResponse& r) { response = r; });
        EXPECT_TRUE(testsupport::runUntil([&] { return response.has_value(); })) << path;
        return response.value_or(platform::HttpResponse {}).json().value_or(Json());
    };
    Json all = Json::array();
    // Offsets run 0, 10, 20 and so on until a page comes back with fewer than ten items. With
    // exactly 20 notices the third request, at offset 20, returns an empty page and ends the loop.
    for (int offset = 0;; offset += 10) {
        const Json reply = get("notifications/unreadlist?type=1&limit=10&offset=" + std::to_string(offset));
        ASSERT_EQ(reply.value("status", ""), "0") << reply.dump();
        const Json& items = reply["data"]["items"];
        for (const auto& item : items)
            all.push_back(item);
        if (items.size() < 10)
            break;
        // Bounds the loop: if offset were ignored, full pages would come back for ever. The test
        // gives up when the page at offset 100, the eleventh, is still full.
        ASSERT_LT(offset, 100);
    }
    ASSERT_GE(all.size(), 12u) << "a dozen colleagues' comments";
    int unread = 0, replies = 0, onReports = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Json& item = all[i];
        EXPECT_NE(item["sourceId"], "1001") << "the user's own comments are no notices";
        if (i > 0) {
            // createdAt is text, so it is converted before comparing; as strings "9" would rank
            // above "10". Equal times are allowed.
            EXPECT_GE(std::stoll(all[i - 1]["createdAt"].get<std::string>()), std::stoll(item["createdAt"].get<std::string>()));
        }
        // Each comparison adds 0 or 1, so these lines count matching notices. A notice is counted
        // as a reply when it carries commentToContent at all, whatever the text.
        unread += item["unread"] == "1";
        replies += item.contains("commentToContent");
        onReports += item["objectType"] == "101";
        EXPECT_FALSE(item["sourceIdInfo"]["fullname"].get<std::string>().empty());
    }
    EXPECT_GT(unread, 2);
    // Together with the line above this demands a mix: some notices unread, but not all of them.
    EXPECT_LT(unread, int(all.size()));
    EXPECT_GT(replies, 2);
    EXPECT_GT(onReports, 5);
    // Each notice's object opens.
    for (const auto& item : all) {
        // Here objectType is a string, while the activities list above gives it as a number.
        // Anything other than 101 and 104 is opened as a share post.
        const std::string type = item["objectType"];
        const std::string path = type == "101" ? "reports/" : type == "104" ? "announcements/" : "projects/posts/";
        EXPECT_EQ(get(path + item["objectId"].get<std::string>()).value("status", ""), "0");
    }
}

} // namespace demofeeddetails
