/*
 * Runs the demo service in the test's own process and sends it real HTTP requests as one signed-in
 * user. A single test walks through reports, announcements, likes, comments and drafts in turn,
 * and later steps use ids that earlier ones returned. Replies are read as an envelope whose status
 * is the text "0" on success, with the result under data. Writes go through the service, and one
 * of them is also looked up in the world object directly, so both must work on the same state.
 */
#include "DemoService.h"
#include "DemoWorld.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/net/HttpClient.h"
#include "support/TestHome.h"

namespace demofeedbases {

// The feed bases' routes against the repository's world: report details
// with receipts, deleting, sending an announcement, likes, comments and the
// draft box.
TEST(DemoFeedBasesTest, DetailsDeletionsAnnouncementsLikesAndDrafts)
{
    std::string error;
    auto world = DemoWorld::load(QUORBEL_DEMO_WORLD, error);
    ASSERT_TRUE(world) << error;
    DemoService service(*world, {});
    // The token decides whose requests these are, and with that which reports and comments count
    // as the user's own.
    const std::string token = world->tokenFor("1001");
    // Sends one request and waits for it. It returns the whole envelope and not just the data,
    // because the refusals below are recognised by their status. A body that is not JSON comes
    // back as null.
    auto send = [&](platform::HttpMethod method, const std::string& path, const Json& params) {
        auto request = platform::HttpRequest::json(method, service.baseUrl() + path, params);
        request.setHeader("Authorization", "Bearer " + token);
        std::optional<platform::HttpResponse> response;
        platform::HttpClient::shared().send(std::move(request), [&](const platform::HttpResponse& r) { response = r; });
        EXPECT_TRUE(testsupport::runUntil([&] { return response.has_value(); })) << path;
        return response.value_or(platform::HttpResponse {}).json().value_or(Json());
    };
    using platform::HttpMethod;

    // Reports sent by, sent to and copied to the demo user, with receipts.
    const Json sentByMe = send(HttpMethod::get, "reports/r1", Json::object());
    ASSERT_EQ(sentByMe.value("status", ""), "0") << sentByMe.dump();
    EXPECT_EQ(sentByMe["data"]["createdByIdInfo"]["id"], "1001");
    EXPECT_EQ(sentByMe["data"]["receiptRequired"], "1");
    EXPECT_TRUE(sentByMe["data"]["readReceipt"].is_array());
    EXPECT_EQ(send(HttpMethod::get, "reports/r2", Json::object())["data"]["reportToIdsInfo"][0]["id"], "1001");
    EXPECT_EQ(send(HttpMethod::get, "reports/r3", Json::object()).value("status", ""), "0");

    // Someone else's report cannot be deleted; the user's own can, once.
    EXPECT_NE(send(HttpMethod::del, "reports/r2", Json::object()).value("status", ""), "0");
    // Comes after the reads of r1 above, which need the report to be there still; the next read
    // must then give 40012.
    EXPECT_EQ(send(HttpMethod::del, "reports/r1", Json::object()).value("status", ""), "0");
    EXPECT_EQ(send(HttpMethod::get, "reports/r1", Json::object()).value("status", ""), "40012");

    // A sent announcement leads the announcement centre.
    const Json sent = send(HttpMethod::post, "announcements",
        { { "title", "演示公告" }, { "content", "内容" }, { "userScope", { "1002" } }, { "groupScope", Json::array() },
            { "receiptRequired", "1" } });
    ASSERT_EQ(sent.value("status", ""), "0") << sent.dump();
    const std::string id = sent["data"]["id"];
    // Asks the world for the first item of feed 104, the number that the likes and comments below
    // also give as the objectType of an announcement.
    EXPECT_EQ(world->feedPage("1001", "104", 0, 1, "")["items"][0]["id"], id);
    // An announcement that names no recipients must be refused.
    EXPECT_NE(send(HttpMethod::post, "announcements", { { "title", "无范围" } }).value("status", ""), "0");

    // Likes toggle.
    send(HttpMethod::post, "likes", { { "objectType", "104" }, { "objectId", id } });
    // Counts travel as text. The new announcement starts without likes, so the first post gives
    // "1" and the same post again takes it back to "0".
    EXPECT_EQ(send(HttpMethod::get, "announcements/" + id, Json::object())["data"]["likeCount"], "1");
    send(HttpMethod::post, "likes", { { "objectType", "104" }, { "objectId", id } });
    EXPECT_EQ(send(HttpMethod::get, "announcements/" + id, Json::object())["data"]["likeCount"], "0");

    // Own comments go; others' stay.
    const Json comment = send(HttpMethod::post, "comments", { { "content", "好" }, { "objectType", "104" }, { "objectId", id } });
    const std::string commentId = comment["data"]["id"];
    EXPECT_EQ(send(HttpMethod::del, "comments/" + commentId, Json::object()).value("status", ""), "0");
    // The comment is already gone, so deleting it a second time must be refused.
    EXPECT_NE(send(HttpMethod::del, "comments/" + commentId, Json::object()).value("status", ""), "0");

    // The draft box: three seeded drafts, created, read back with its scope, updated and deleted.
    EXPECT_EQ(send(HttpMethod::get, "draftBox/get/dr1", Json::object())["data"]["groupScopeInfo"][0]["id"], "3001");
    const Json created = send(HttpMethod::post, "draftBox/create", { { "workType", "104" }, { "title", "草稿" } });
    ASSERT_EQ(created.value("status", ""), "0") << created.dump();
    // The returned id ties the remaining steps together: update, read back, delete, and a last
    // read that must fail.
    const std::string draftId = created["data"]["id"];
    EXPECT_EQ(send(HttpMethod::put, "draftBox/update", { { "id", draftId }, { "workType", "104" }, { "title", "改过" } }).value("status", ""), "0");
    EXPECT_EQ(send(HttpMethod::get, "draftBox/get/" + draftId, Json::object())["data"]["title"], "改过");
    EXPECT_EQ(send(HttpMethod::del, "draftBox/delete/" + draftId, Json::object()).value("status", ""), "0");
    EXPECT_NE(send(HttpMethod::get, "draftBox/get/" + draftId, Json::object()).value("status", ""), "0");
}

} // namespace demofeedbases
