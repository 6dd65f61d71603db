/*
 * Pages through a list of likes against a fake server that cuts its pages from the requested
 * offset and limit. Tests ask the pager for pages, and its onEnded callback, counted by the
 * fixture, tells when a load is over. A gate can hold a reply back, which lets a test repeat a
 * request or refresh while a page is still on its way. The last test checks the same paging from
 * the screen, including how far the list must be pulled to refresh.
 */
#include <atomic>
#include <string>
#include <vector>

#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "WorkbenchFixture.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "store/ImageCache.h"
#include "SDK/customViews/PullRefreshTableView.h"
#include "workbench/NotifyPraiseVC.h"
#include "workbench/NotifyPraisePager.h"

namespace {

// A likes server: `total` likes, pages cut by the request's offset and limit,
// each like's content telling its place; held while `gate` is closed.
class NotifyPraisePagerTest : public wbtest::WorkbenchStoreTest {
protected:
    // A later call puts a new route in place of the old one, which is how a test changes the
    // server halfway. The gate and prefix are captured by value, so a request already held keeps
    // its own.
    void serve(int total, std::shared_ptr<testsupport::FakeRestGate> gate = nullptr, std::string prefix = "赞")
    {
        service.on("GET", "/api/notifications/subject/like", [this, total, gate, prefix](const testsupport::FakeRestRequest& request) {
            if (gate)
                ++held;
            const int offset = std::stoi(request.queryValue("offset"));
            const int limit = std::stoi(request.queryValue("limit"));
            Json items = Json::array();
            // With 60 likes, offset 50 and limit 25 this yields places 50 to 59; an offset at or
            // past the total yields an empty page.
            for (int i = offset; i < total && i < offset + limit; ++i)
                items.push_back({ { "sourceId", "1002" }, { "content", prefix + std::to_string(i) }, { "objectType", "101" }, { "objectId", "7" } });
            auto reply = testsupport::FakeRestReply::json({ { "status", "0" }, { "data", { { "items", items } } } });
            // The reply is complete before it is held, so it shows the likes as they were when the
            // request came, not when the gate opens.
            return gate ? testsupport::FakeRestReply::heldBy(gate, reply) : reply;
        });
    }
    std::vector<std::string> offsets() const
    {
        std::vector<std::string> found;
        for (const auto& request : requestsTo("/api/notifications/subject/like"))
            found.push_back(request.queryValue("offset"));
        return found;
    }
    void load(NotifyPraisePager& pager)
    {
        // Read before the request, so that an earlier load's end can't satisfy the wait. Failed
        // loads count too, as onEnded also fires for them.
        const int before = ended;
        pager.requestComments();
        ASSERT_TRUE(testsupport::runUntil([&] { return ended > before; }));
    }
    std::shared_ptr<NotifyPraisePager> makePager()
    {
        auto pager = NotifyPraisePager::create();
        pager->onEnded = [this] { ++ended; };
        return pager;
    }
    int ended = 0;
    // Requests the gated route has taken (on the service's threads).
    std::atomic<int> held { 0 };
};

} // namespace

TEST_F(NotifyPraisePagerTest, PagesOf25WithALoadMoreRowWhileFull)
{
    serve(60);
    auto pager = makePager();
    load(*pager);
    EXPECT_EQ(pager->allData().size(), 25u);
    EXPECT_TRUE(pager->hasMoreData());
    load(*pager);
    load(*pager);
    EXPECT_EQ(pager->allData().size(), 60u);
    // The last page brings 10 of the 25 asked for, and this short page is what ends the paging.
    EXPECT_FALSE(pager->hasMoreData()) << "10 likes on the last page";
    EXPECT_EQ(offsets(), (std::vector<std::string> { "0", "25", "50" }));
    EXPECT_EQ(requestsTo("/api/notifications/subject/like")[0].queryValue("limit"), "25");
}

TEST_F(NotifyPraisePagerTest, TheLoadMoreRowShownAgainWhileItsPageComesAsksOnceAndAddsOnce)
{
    serve(60);
    auto pager = makePager();
    load(*pager);
    auto gate = testsupport::FakeRestGate::create();
    // Only the second page is gated; the first came through the open route, so the pager is at
    // offset 25 with its rows in place.
    serve(60, gate);
    pager->requestComments();
    pager->requestComments();  // the row displayed again before the page came
    pager->requestComments();
    // Loads in flight are known by their offset, so the two repeated calls find 25 already asked
    // for and send nothing.
    EXPECT_TRUE(pager->isInFlight(25));
    gate->release();
    ASSERT_TRUE(testsupport::runUntil([&] { return !pager->isInFlight(25); }));
    EXPECT_EQ(offsets(), (std::vector<std::string> { "0", "25" }));
    ASSERT_EQ(pager->allData().size(), 50u);
    // The content carries the place on the server: row 49 holding like 49 shows that no page was
    // added twice or skipped.
    EXPECT_EQ(pager->allData()[49]["content"], "赞49");
}

TEST_F(NotifyPraisePagerTest, ARefreshAfterThreePagesAsksTheFirstAndReplacesTheRows)
{
    serve(100);
    auto pager = makePager();
    load(*pager);
    load(*pager);
    load(*pager);
    ASSERT_EQ(pager->allData().size(), 75u);
    // A load-more still on its way when the user pulls to refresh is dropped.
    auto gate = testsupport::FakeRestGate::create();
    serve(100, gate);
    pager->requestComments();
    // Held by the gate, not only seen: the service records a request before
    // it picks the route, and the route changes right after this.
    ASSERT_TRUE(testsupport::runUntil([&] { return held == 1; }));
    EXPECT_EQ(offsets().size(), 4u);
    // From here new requests get 30 differently worded likes, while the request for offset 75
    // still waits with the old ones.
    serve(30, nullptr, "新");
    pager->refresh();
    pager->requestComments();
    // The page number was 3, so seeing 1 means that the refreshed first page has arrived.
    ASSERT_TRUE(testsupport::runUntil([&] { return pager->page() == 1; }));
    EXPECT_EQ(offsets().back(), "0");
    EXPECT_EQ(pager->allData().size(), 25u);
    EXPECT_EQ(pager->allData()[0]["content"], "新0");
    const int before = ended;
    gate->release();
    // A dropped page still reports its end, which tells the test that the late reply has been
    // dealt with. Had it been added, there would be 50 rows.
    ASSERT_TRUE(testsupport::runUntil([&] { return ended > before; }));
    EXPECT_EQ(pager->allData().size(), 25u) << "the page asked before the refresh";
    EXPECT_EQ(pager->page(), 1);
}

TEST_F(NotifyPraisePagerTest, AFailureKeepsTheRowsAndEndsTheLoad)
{
    serve(30);
    auto pager = makePager();
    load(*pager);
    service.on("GET", "/api/notifications/subject/like", testsupport::FakeRestReply::json({ { "status", "1" }, { "message", "失败" } }, 500));
    // That load() returns at all is part of the check: a failed request has to fire onEnded too.
    load(*pager);
    EXPECT_EQ(pager->allData().size(), 25u);
    EXPECT_EQ(pager->page(), 1);
}

TEST_F(NotifyPraisePagerTest, ThePageRefreshesWhenLetGoPulledDown65Points)
{
    serve(60);
    ImageCache::setSharedCache(std::make_shared<ImageCache>());
    auto window = std::make_shared<platform::Window>();
    window->makeKeyAndVisible();
    auto page = std::make_shared<NotifyPraiseVC>();
    window->setRootViewController(wrapInNavigationController(page));
    platform::testing::ScreenDriver driver(window);
    driver.settle();
    // Nobody asks the pager here; the screen loads its first page by itself when shown.
    ASSERT_TRUE(testsupport::runUntil([&] { return page->pager()->page() == 1; }));
    EXPECT_EQ(page->title(), "赞");
    EXPECT_EQ(page->tableView()->numberOfRows(0), 26) << "25 likes and the load-more row";
    const auto before = offsets().size();
    page->didReleasePull(-64);
    driver.settle();
    EXPECT_EQ(offsets().size(), before);
    // The limit is inclusive: letting go at -64 sends nothing, at -65 exactly one request, again
    // from offset 0.
    page->didReleasePull(-65);
    ASSERT_TRUE(testsupport::runUntil([&] { return offsets().size() == before + 1; }));
    EXPECT_EQ(offsets().back(), "0");
}
