/*
 * Checks how a work detail and its comments are loaded: the stored copy is delivered first, then
 * the server's reply, and the store is updated or cleared according to that reply. The tests hand
 * the loader callbacks that write into an Events record and compare the record with what the store
 * holds afterwards. A gate holds a reply back where the order of events matters, so the stored
 * copy, a change of organisation and the reply can be told apart.
 */
#include "work/detailPage/QZWorkDetailLoader.h"

#include <vector>

#include "app/work/FeedFixture.h"
#include "work/comment/QRBCommentManager.h"

using testsupport::FakeRestGate;
using testsupport::FakeRestReply;

class QZWorkDetailLoaderTest : public FeedFixture {
protected:
    struct Events {
        // Details in order of arrival, from the store and from the server alike, so a position in
        // this list tells which came first.
        std::vector<Json> delivered;
        std::vector<std::pair<WorkDetailOutcome, std::string>> closed;
        std::vector<std::string> failed;
        bool dismissing = false;
        int replies = 0;
    };
    // The callbacks refer to the caller's Events and don't copy it, so it has to outlive the
    // request. Waiting for replies or for a delivery before leaving the scope takes care of that.
    // The braces fill DetailCallbacks by position, so the order here must match its members.
    QZWorkDetailLoader::DetailCallbacks callbacksFor(Events& events)
    {
        return { [&events](const Json& detail) { events.delivered.push_back(detail); },
            [&events](WorkDetailOutcome outcome, const std::string& message) { events.closed.push_back({ outcome, message }); },
            [&events](const std::string& message) { events.failed.push_back(message); },
            [&events] { return events.dismissing; }, [&events] { ++events.replies; } };
    }
    static Json detail(const char* content) { return { { "id", "r1" }, { "content", content } }; }
};

TEST_F(QZWorkDetailLoaderTest, ShowsTheStoredDetailThenTheFreshOne)
{
    auto gate = FakeRestGate::create();
    service.on("GET", "/api/reports/*", FakeRestReply::heldBy(gate, ok(detail("新"))));
    QZWorkDetailLoader::saveLocalDetailInfo("101", "r1", detail("旧"));

    Events events;
    EXPECT_TRUE(QZWorkDetailLoader::requestDetail("101", "r1", "reports", callbacksFor(events)));
    // Requesting must not call back before it returns, so a screen can finish its own setup first.
    EXPECT_TRUE(events.delivered.empty()) << "the stored copy comes on the next turn";
    // The reply is still held here, so the first delivery can only be the stored copy.
    ASSERT_TRUE(testsupport::runUntil([&] { return !events.delivered.empty() && service.requestCount() == 1; }));
    EXPECT_EQ(events.delivered[0]["content"], "旧");
    gate->release();
    ASSERT_TRUE(testsupport::runUntil([&] { return events.delivered.size() == 2; }));
    EXPECT_EQ(events.delivered[1]["content"], "新");
    EXPECT_EQ(QZWorkDetailLoader::loadLocalDetailInfo("101", "r1"), detail("新"));
    EXPECT_FALSE(QZWorkDetailLoader::loadLocalDetailInfo("104", "r1")) << "kinds sharing an id keep their own copies";
}

TEST_F(QZWorkDetailLoaderTest, AnswersEveryStatusOfTheTable)
{
    struct Case {
        const char* name;
        FakeRestReply reply;
        // The stored copy is always shown first and isn't counted here. "failed" therefore expects
        // 1 + 1 = 2 deliveries, while "deleted" expects just the one.
        std::size_t delivered;  // after the stored copy
        std::optional<WorkDetailOutcome> closed;
        bool failed;
        // Whether the stored copy survives the reply. It goes when the object is deleted or out of
        // reach, and stays when the server merely failed or sent something unusable.
        bool keepsCopy;
    } cases[] = {
        { "deleted", failure("40012", "已删除"), 0, WorkDetailOutcome::deleted, false, false },
        { "deleted elsewhere", failure("60021", "已删除"), 0, WorkDetailOutcome::deleted, false, false },
        { "out of reach", failure("40002", "无权查看"), 0, WorkDetailOutcome::outOfReach, false, false },
        { "failed", failure("50000", "服务器忙"), 1, std::nullopt, true, true },
        { "no dictionary", ok(Json::array({ 1 })), 0, std::nullopt, false, true },
        { "not JSON", FakeRestReply::text("<html>"), 1, std::nullopt, true, true },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        service.on("GET", "/api/reports/*", c.reply);
        // Saved anew for each case, because the cases that close the detail remove the copy and
        // the next one would start without it.
        QZWorkDetailLoader::saveLocalDetailInfo("101", "r1", detail("旧"));
        Events events;
        const auto before = service.requestCount();
        QZWorkDetailLoader::requestDetail("101", "r1", "reports", callbacksFor(events));
        // The reply callback runs once whatever the status, which makes it the one event that all
        // the cases can wait for.
        ASSERT_TRUE(testsupport::runUntil([&] { return events.replies == 1; }));
        EXPECT_EQ(service.requestCount(), before + 1);
        EXPECT_EQ(events.delivered.size(), 1 + c.delivered);
        EXPECT_EQ(events.closed.empty(), !c.closed);
        if (c.closed) {
            EXPECT_EQ(events.closed[0].first, *c.closed);
        }
        EXPECT_EQ(!events.failed.empty(), c.failed);
        EXPECT_EQ(bool(QZWorkDetailLoader::loadLocalDetailInfo("101", "r1")), c.keepsCopy);
    }
}

TEST_F(QZWorkDetailLoaderTest, ARefusedOrStaleReplyNeverReachesAStore)
{
    // Damaged stored texts are not shown and go.
    LocalCache::instance().insertActivityDetails(QRBCommentManager::commentCacheKey("101", "r1"), std::string("detail"),
        std::string("{\"id\":"));
    EXPECT_FALSE(QZWorkDetailLoader::loadLocalDetailInfo("101", "r1"));
    // Loading has a side effect: the text that could not be parsed is removed from the cache. This
    // check has to come after the load above.
    EXPECT_TRUE(LocalCache::instance().queryActivityDetails(QRBCommentManager::commentCacheKey("101", "r1"), "detail").empty());

    // An empty id sends nothing.
    Events events;
    EXPECT_FALSE(QZWorkDetailLoader::requestDetail("101", "", "reports", callbacksFor(events)));
    // Empty callbacks are enough, since an empty id returns before anything is sent. The request
    // count below covers both calls.
    QZWorkDetailLoader::requestComments("101", "", "comments/list/withLog", {});
    EXPECT_EQ(service.requestCount(), 0u);

    // Ids travel as one encoded segment.
    auto gate = FakeRestGate::create();
    service.on("GET", "/api/reports/*", FakeRestReply::heldBy(gate, ok(detail("新"))));
    QZWorkDetailLoader::requestDetail("101", "a/b?c#d", "reports", callbacksFor(events));
    ASSERT_TRUE(testsupport::runUntil([&] { return service.requestCount() == 1; }));
    // The slash, question mark and hash are escaped, so the id can't add a path segment, start a
    // query or cut the path short.
    EXPECT_EQ(service.lastRequest()->rawPath, "/api/reports/a%2Fb%3Fc%23d");

    // The organisation switches while the reply is under way.
    signIn("u1", "org2");
    gate->release();
    ASSERT_TRUE(testsupport::runUntil([&] { return events.replies == 1; }));
    EXPECT_TRUE(events.delivered.empty());
    // The late reply must be stored neither under the organisation now signed in nor, after
    // switching back, under the one that asked. Hence the same check on both sides of the next
    // sign-in.
    EXPECT_FALSE(QZWorkDetailLoader::loadLocalDetailInfo("101", "a/b?c#d"));
    signIn("u1", "org1");
    EXPECT_FALSE(QZWorkDetailLoader::loadLocalDetailInfo("101", "a/b?c#d"));
}

TEST_F(QZWorkDetailLoaderTest, CommentsComeFromTheServerAndFallBackOnTheStoredList)
{
    // Three entries: one with an id, one without and a bare number. Only the number is dropped, so
    // an entry without an id still counts as a comment.
    const Json comments = Json::array({ { { "id", "c1" } }, { { "content", "没有id" } }, 5 });
    service.on("GET", "/api/comments/list/withLog", ok(comments));
    std::vector<Json> delivered;
    std::vector<std::string> failed;
    // The lambdas capture the two local lists by reference, and the last callback is left null, so
    // the loader has to cope without it.
    QZWorkDetailLoader::CommentCallbacks callbacks { [&](const Json& list) { delivered.push_back(list); },
        [&](const std::string& message) { failed.push_back(message); }, nullptr };
    QZWorkDetailLoader::requestComments("104", "a1", "comments/list/withLog", callbacks);
    ASSERT_TRUE(testsupport::runUntil([&] { return delivered.size() == 1; }));
    EXPECT_EQ(delivered[0].size(), 2u) << "what is no comment is left out";
    EXPECT_EQ(service.lastRequest()->queryValue("objectType"), "104");
    EXPECT_EQ(service.lastRequest()->queryValue("objectId"), "a1");

    service.on("GET", "/api/comments/list/withLog", failure("50000", "服务器忙"));
    QZWorkDetailLoader::requestComments("104", "a1", "comments/list/withLog", callbacks);
    ASSERT_TRUE(testsupport::runUntil([&] { return delivered.size() == 2; }));
    EXPECT_EQ(failed, std::vector<std::string> { "服务器忙" });
    // The server's error is reported and the stored list is delivered as well. It equals the first
    // delivery, so what was stored is the list already rid of the number.
    EXPECT_EQ(delivered[1], delivered[0]);
}
