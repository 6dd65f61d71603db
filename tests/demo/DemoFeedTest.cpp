/*
 * Checks the feed data of DemoWorld directly and then the HTTP routes that serve it. Most of the
 * tests call feedPage, comments, addComment and feedChange on a world of their own, with no
 * service involved; the last one starts a DemoService and compares its answers with the same
 * world. Tests that change something first record the state before it, then read the lists again,
 * so they depend on the order of their calls rather than on exact seeded counts. User 1001 is the
 * viewer, and 1002 serves as a second one where marks must differ by viewer.
 */
#include "DemoService.h"
#include "DemoWorld.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <set>

#include "platform/foundation/JsonParse.h"
#include "platform/graphics/Image.h"
#include "platform/net/HttpClient.h"
#include "support/TestHome.h"

namespace demofeed {

// Prefix handed to the world for building file addresses. Nothing is fetched from it: the picture
// check cuts it off again and asks the world for the bytes.
constexpr const char* kFiles = "http://demo/files/";

// Uses EXPECT because the fatal ASSERT macros cannot be used in a function that returns a value.
// The result may therefore be null, and callers assert on it before use.
std::unique_ptr<DemoWorld> seededWorld()
{
    std::string error;
    auto world = DemoWorld::load(QUORBEL_DEMO_WORLD, error);
    EXPECT_TRUE(world) << error;
    return world;
}

// An announcement's row reads "author 至 scope": every seeded one names the
// departments it went to.
TEST(DemoFeedTest, AnnouncementsNameTheDepartmentsTheyWentTo)
{
    auto world = seededWorld();
    ASSERT_TRUE(world);
    const Json items = world->feedPage("1001", "104", 0, 25, kFiles).at("items");
    ASSERT_FALSE(items.empty());
    for (const auto& item : items) {
        SCOPED_TRACE(item.value("title", ""));
        // A missing scopeInfo becomes a null Json, which fails the array check with the title in
        // the trace instead of throwing.
        const Json scope = item.value("scopeInfo", Json());
        ASSERT_TRUE(scope.is_array());
        // Without this an empty scope would pass, since the loop below would have nothing to
        // check.
        ASSERT_FALSE(scope.empty());
        for (const auto& to : scope)
            EXPECT_FALSE(to.value("fullname", "").empty()) << to.dump();
    }
}

// The seeded feed: about thirty share posts and five announcements, newest
// first, paged by offset and limit, with what the feed rows show.
TEST(DemoFeedTest, TheSeededFeedPagesNewestFirstWithAttachmentsLikesAndComments)
{
    auto world = seededWorld();
    ASSERT_TRUE(world);
    Json all = Json::array();
    // A page of fewer than 25 items ends the loop. Thirty posts, for example, arrive as pages of
    // 25 and 5.
    for (int offset = 0;; offset += 25) {
        const Json page = world->feedPage("1001", "105", offset, 25, kFiles).at("items");
        for (const auto& item : page)
            all.push_back(item);
        if (page.size() < 25)
            break;
    }
    ASSERT_GE(all.size(), 30u);
    EXPECT_EQ(world->feedPage("1001", "104", 0, 25, kFiles).at("items").size(), 5u);

    std::set<std::string> ids;
    // most holds the largest number of attachments on one post. withReplies counts comments; the
    // remaining counters count posts.
    std::size_t most = 0, withFiles = 0, unread = 0, withReplies = 0, mentioning = 0, linking = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Json& item = all[i];
        // insert reports false for an id seen before, which catches a post delivered twice where
        // two pages meet.
        EXPECT_TRUE(ids.insert(item.at("id").get<std::string>()).second) << item.dump();
        if (i > 0) {
            EXPECT_GE(std::stoll(all[i - 1].at("createdAt").get<std::string>()),
                std::stoll(item.at("createdAt").get<std::string>()));
        }
        EXPECT_EQ(item.at("objectType"), "105");
        // Counts are sent as text, so a post with three entries in likeList must say "3".
        EXPECT_EQ(item.at("likeCount"), std::to_string(item.at("likeList").size()));
        EXPECT_FALSE(item.at("createdByIdInfo").at("fullname").get<std::string>().empty());
        most = std::max(most, item.at("attachments").size());
        withFiles += !item.at("newAttachments").empty();
        unread += item.at("unread") == "1";
        mentioning += !item.at("atUserInfo").empty();
        const std::string content = item.at("content");
        linking += content.find("https://") != std::string::npos;
        // The count on the feed row has to agree with the comment list, which is asked for
        // separately under the same type and id.
        const Json comments = world->comments("105", item.at("id"), kFiles);
        EXPECT_EQ(item.at("commentCount"), std::to_string(comments.size()));
        for (const auto& c : comments)
            withReplies += c.contains("replyToIdInfo");
    }
    // Exactly nine: at least one post carries nine attachments and none carries more.
    EXPECT_EQ(most, 9u);
    EXPECT_GT(withFiles, 0u);
    EXPECT_GT(unread, 0u);
    EXPECT_GT(withReplies, 0u);
    EXPECT_GT(mentioning, 0u);
    EXPECT_GT(linking, 0u);
    // Unread marks are the viewer's own.
    std::size_t unreadForOther = 0;
    // The same posts as seen by 1002. The loop above found unread ones for 1001, so a mark shared
    // between viewers would show up here.
    const Json othersView = world->feedPage("1002", "105", 0, 100, kFiles).at("items");
    for (const auto& item : othersView)
        unreadForOther += item.at("unread") == "1";
    EXPECT_EQ(unreadForOther, 0u);

    // A picture's address serves a picture of the seeded size.
    const Json first = world->feedPage("1001", "105", 0, 100, kFiles).at("items");
    // Looks for the first post that has attachments and stops after testing its first one.
    for (const auto& item : first) {
        if (item.at("attachments").empty())
            continue;
        const std::string url = item.at("attachments")[0];
        // Dropping the kFiles prefix from the address leaves the name that fileBytes looks up.
        const auto bytes = world->fileBytes(url.substr(std::string(kFiles).size()));
        ASSERT_TRUE(bytes) << url;
        EXPECT_TRUE(platform::Image::fromData(*bytes)) << url;
        break;
    }
}

// Comments the app sends stay with their object (of their kind) until the
// service stops; a reply names whom it answers; an empty one is refused.
TEST(DemoFeedTest, SentCommentsJoinTheirObjectsList)
{
    auto world = seededWorld();
    ASSERT_TRUE(world);
    // Later sizes are compared with this one, so the test does not depend on how many comments p2
    // is seeded with.
    const auto before = world->comments("105", "p2", kFiles).size();
    std::string error;
    // People are given by id, in atUser and replyToId, and the stored comment must come back with
    // them resolved: 1003 turns into a name in replyToIdInfo, and 1002 into an entry of
    // atUserInfo. The mention also stays in the text as typed.
    auto comment = world->addComment("1001",
        { { "content", "看过了 @李娜" }, { "atUser", { "1002" } }, { "atGroup", Json::array() }, { "objectType", "105" },
            { "objectId", "p2" }, { "id", "9" }, { "commentToId", "9" }, { "replyToId", "1003" } },
        kFiles, error);
    ASSERT_TRUE(comment) << error;
    EXPECT_EQ(comment->at("replyToIdInfo").at("fullname"), "张伟");
    EXPECT_EQ(comment->at("atUserInfo")[0].at("id"), "1002");
    const Json after = world->comments("105", "p2", kFiles);
    ASSERT_EQ(after.size(), before + 1);
    EXPECT_EQ(after.back().at("content"), "看过了 @李娜");
    // Another kind of object with the same id has its own list.
    EXPECT_TRUE(world->comments("101", "p2", kFiles).empty());

    // Each body has one thing wrong with it: empty text, no objectId, or an attachment id that
    // does not exist. The name is only used in failure messages.
    struct Refused {
        const char* name;
        Json body;
    } refused[] = {
        { "nothing said", { { "content", "" }, { "objectType", "105" }, { "objectId", "p2" } } },
        { "no object", { { "content", "嗯" }, { "objectType", "105" } } },
        { "unknown picture", { { "content", "嗯" }, { "objectType", "105" }, { "objectId", "p2" }, { "attachments", { "nope" } } } },
    };
    for (const auto& r : refused) {
        EXPECT_FALSE(world->addComment("1001", r.body, kFiles, error)) << r.name;
        EXPECT_FALSE(error.empty()) << r.name;
    }
    // Still one more than at the start, so none of the refused bodies left a comment behind.
    EXPECT_EQ(world->comments("105", "p2", kFiles).size(), before + 1);
}

// The routes over HTTP: the feed lists by offset and limit, the comment list
// of an object, a sent comment, and the report statistics' people lists.
TEST(DemoFeedTest, AColleaguesNewPostIsPushedToEveryoneElseNowAndThen)
{
    auto world = seededWorld();
    ASSERT_TRUE(world);
    // The head of the feed before the change, kept as a copy to compare with the head afterwards.
    const Json before = world->feedPage("1001", "105", 0, 1, kFiles).at("items").at(0);
    // The call both adds a colleague's post to the feed and returns the pushes that announce it.
    // An empty result means that nothing was due.
    const auto pushes = world->feedChange(0);
    ASSERT_TRUE(pushes);
    const Json first = world->feedPage("1001", "105", 0, 1, kFiles).at("items").at(0);
    EXPECT_NE(first.at("id"), before.at("id"));
    EXPECT_EQ(first.at("unread"), "1");
    EXPECT_FALSE(first.at("content").get<std::string>().empty());
    // Equal times are accepted, so the new post may share its second with the newest seeded one as
    // long as it comes first.
    EXPECT_GE(std::stoll(first.at("createdAt").get<std::string>()), std::stoll(before.at("createdAt").get<std::string>()));
    const std::string author = first.at("createdByIdInfo").at("id");
    EXPECT_NE(author, "1001") << "the demo account never posts on its own";

    std::set<std::string> topics;
    for (const auto& push : *pushes) {
        topics.insert(push.topic);
        // The payload is JSON carried as text, so it has to be parsed before its fields can be
        // checked.
        const Json payload = Json::parse(push.payload);
        EXPECT_EQ(payload.at("action"), "feed/unread");
        EXPECT_EQ(payload.at("content").at("unread"), "1");
    }
    // topics is a set, so this counts distinct receivers. With ten users there would be nine
    // topics, and since the author's own is absent, those nine are everyone else.
    EXPECT_EQ(topics.size(), world->userIds().size() - 1);
    EXPECT_TRUE(topics.count("u/1001"));
    EXPECT_FALSE(topics.count("u/" + author));
    // Not again before the interval is over; the list stays.
    EXPECT_FALSE(world->feedChange(1));
    EXPECT_EQ(world->feedPage("1001", "105", 0, 1, kFiles).at("items").at(0).at("id"), first.at("id"));
}

TEST(DemoFeedTest, TheFeedRoutesAnswerASignedInUser)
{
    auto world = seededWorld();
    ASSERT_TRUE(world);
    DemoService service(*world, {});
    const std::string token = world->tokenFor("1001");
    // Returns the whole response, so a caller can look at the HTTP status as well as the body.
    // With signedIn false the Authorization header is left out.
    auto send = [&](platform::HttpMethod method, const std::string& path, const Json& params, bool signedIn = true) {
        auto request = platform::HttpRequest::json(method, service.baseUrl() + path, params);
        if (signedIn)
            request.setHeader("Authorization", "Bearer " + token);
        std::optional<platform::HttpResponse> response;
        platform::HttpClient::shared().send(std::move(request), [&](const platform::HttpResponse& r) { response = r; });
        EXPECT_TRUE(testsupport::runUntil([&] { return response.has_value(); })) << path;
        return response.value_or(platform::HttpResponse {});
    };
    // Built on send for calls that must succeed: it expects status "0" in the body and returns the
    // data part, or a null Json if there is none.
    auto get = [&](const std::string& path, const Json& params) {
        const auto response = send(platform::HttpMethod::get, path, params);
        const Json body = response.json().value_or(Json());
        EXPECT_EQ(body.value("status", ""), "0") << path << ": " << response.body;
        return body.value("data", Json());
    };
    // The second page over HTTP must be as long as the one the world gives directly. Offset and
    // limit travel as strings here and as numbers in the statistics query below.
    EXPECT_EQ(get("posts", { { "offset", "25" }, { "limit", "25" } })["items"].size(), world->feedPage("1001", "105", 25, 25, kFiles)["items"].size());
    EXPECT_EQ(get("announcements", { { "offset", "0" }, { "limit", "2" } })["items"].size(), 2u);
    const auto statistics = [](int commit) {
        // commit selects the list: 0 is used to read uncommittedUsers, 1 to read committedUsers.
        return Json { { "type", 1 }, { "reportDate", 0 }, { "offset", 0 }, { "limit", 2147483646 }, { "commit", commit } };
    };
    EXPECT_EQ(get("reports/statistics/users", statistics(0))["uncommittedUsers"].size(), 3u);
    const Json committed = get("reports/statistics/users", statistics(1))["committedUsers"];
    ASSERT_EQ(committed.size(), 3u);
    // Depends on the order of the list: the second of the three is one who submitted late.
    EXPECT_EQ(committed[1]["delayed"], true);

    const auto sent = send(platform::HttpMethod::post, "comments",
        { { "content", "好" }, { "objectType", "104" }, { "objectId", "a1" } });
    EXPECT_EQ(sent.json().value_or(Json()).value("status", ""), "0") << sent.body;
    const Json list = get("comments/list/withLog", { { "objectType", "104" }, { "objectId", "a1" } });
    // back() needs a non-empty array, so the type is settled before the last entry is read. The
    // comment just sent is expected at the end.
    ASSERT_TRUE(list.is_array());
    EXPECT_EQ(list.back()["content"], "好");
    EXPECT_EQ(list.back()["createdByIdInfo"]["id"], "1001");
    // Without a session nothing is served.
    EXPECT_EQ(send(platform::HttpMethod::get, "posts", Json(), false).statusCode, 401);
}

} // namespace demofeed
