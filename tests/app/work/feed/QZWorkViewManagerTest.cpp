/*
 * Checks how the list loader pages through the service, keeps its list in the local store and
 * handles loads that overlap, fail or bring nothing. A load asks the fake service for a page by
 * offset and limit, and the items reach both workArray and the store; a hard load starts over at
 * offset 0, a soft one continues after the items held. The service handler and the tests share the
 * served posts, the fixed reply and the hold flag under one mutex. Loads finish asynchronously, so
 * the tests wait with runUntil before they look at the results.
 */
#include "work/feed/QZWorkViewManager.h"

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <mutex>

#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "SDK/customViews/AlertBox.h"
#include "app/AppTest.h"
#include "app/FakeServer.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "store/LocalCache.h"
#include "work/feed/QZWorkViewItem.h"

using testsupport::FakeRestReply;
using testsupport::FakeRestRequest;
using testsupport::runUntil;

namespace {

// Carries no objectType, so the 105 found on a loaded item shows that the loader supplies the
// kind.
Json post(int n, bool unread = false)
{
    return { { "id", "p" + std::to_string(n) }, { "content", "第" + std::to_string(n) + "条" },
        { "commentCount", "0" }, { "likeCount", "0" }, { "unread", unread ? "1" : "0" } };
}

std::vector<std::string> idsOf(const QZWorkViewManager::ItemList& items)
{
    std::vector<std::string> ids;
    for (const auto& item : items)
        ids.push_back(item->itemId());
    return ids;
}

// A signed-in user's store and a fake service whose "posts" answer pages of
// its list by offset and limit, or what a test puts in its way.
class QZWorkViewManagerTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        ServerEnvironment::instance().setEnviroment(0);
        QZUser::currentUser().setUserId("1001");
        QZUser::currentUser().setOrganizationId("2001");
        ASSERT_TRUE(store.openCommonDB());
        useFakeServer(service);
        window->makeKeyAndVisible();
        service.on("GET", "/api/posts", [this](const FakeRestRequest& request) {
            std::unique_lock lock(mutex);
            // The handler has to run off the test's thread, since the test goes on to call release
            // while it waits here. The wait gives up the mutex meanwhile, so hold, serve and
            // answer aren't blocked.
            released.wait(lock, [&] { return !holding; });
            if (!reply.is_null())
                return FakeRestReply::json(reply);
            // Offset 25 and limit 25 out of 100 posts give p26 to p50; an offset past the end
            // gives an empty list, not an error.
            const auto offset = static_cast<std::size_t>(std::stoi(request.queryValue("offset")));
            const auto limit = static_cast<std::size_t>(std::stoi(request.queryValue("limit")));
            Json items = Json::array();
            for (std::size_t i = offset; i < serverPosts.size() && items.size() < limit; ++i)
                items.push_back(serverPosts[i]);
            return FakeRestReply::json({ { "status", "0" }, { "data", { { "items", items } } } });
        });
        loader = QZWorkViewManager::initWithType("105");
    }
    void TearDown() override
    {
        // Comes first, because a handler still held would go on waiting during the rest of the
        // teardown.
        release();
        AlertBox::removeBoxes();
        store.closeDB();
    }

    // Both ends are included and the earlier posts are replaced: serve(1, 30) leaves exactly p1 to
    // p30.
    void serve(int from, int to)
    {
        std::lock_guard lock(mutex);
        serverPosts.clear();
        for (int n = from; n <= to; ++n)
            serverPosts.push_back(post(n));
    }
    void answer(Json whole)
    {
        std::lock_guard lock(mutex);
        reply = std::move(whole);
    }
    void hold()
    {
        std::lock_guard lock(mutex);
        holding = true;
    }
    void release()
    {
        {
            std::lock_guard lock(mutex);
            holding = false;
        }
        released.notify_all();
    }
    // True means only that the done callback came. It also comes after a failed reply or a dropped
    // load, so success has to be read from workArray.
    bool load(bool hard)
    {
        bool done = false;
        loader->requestDataFromServerHard(hard, [&] { done = true; });
        return runUntil([&] { return done; });
    }
    bool loadStored(const std::shared_ptr<QZWorkViewManager>& which)
    {
        bool done = false;
        which->requestDataFromDBWithDoneBlock([&] { done = true; });
        return runUntil([&] { return done; });
    }
    Json storedRows() { return store.queryMyListItems("posts", std::nullopt, 0, 1000); }
    std::string lastOffset() const { return service.lastRequest()->queryValue("offset"); }

    testsupport::VirtualClock clock;
    testsupport::FakeRestService service;
    LocalCache& store = LocalCache::instance();
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<QZWorkViewManager> loader;

    std::mutex mutex;
    std::condition_variable released;
    bool holding = false;
    std::vector<Json> serverPosts;
    Json reply;  // null: pages of serverPosts
};

TEST_F(QZWorkViewManagerTest, PagesOfTwentyFiveComeThroughTheStore)
{
    EXPECT_EQ(loader->dataListApi(), "posts");
    EXPECT_EQ(QZWorkViewManager::initWithType("104")->dataListApi(), "announcements");
    EXPECT_EQ(QZWorkViewManager::initWithType("101")->dataListApi(), std::nullopt);

    ASSERT_TRUE(loadStored(loader));
    EXPECT_TRUE(loader->workArray().empty());
    EXPECT_FALSE(loader->hasMoreData());

    serve(1, 100);
    ASSERT_TRUE(load(true));
    EXPECT_EQ(lastOffset(), "0");
    EXPECT_EQ(service.lastRequest()->queryValue("limit"), "25");
    EXPECT_EQ(loader->workArray().size(), 25u);
    EXPECT_TRUE(loader->hasMoreData());
    EXPECT_EQ(loader->workArray().front()->objectType(), "105");

    ASSERT_TRUE(load(false));
    EXPECT_EQ(lastOffset(), "25");
    EXPECT_EQ(loader->workArray().size(), 50u);

    // The third page repeats p3: it moves to the end and shows once.
    {
        std::lock_guard lock(mutex);
        // Index 50 is the first place of the third page, so p3 is served where p51 was.
        serverPosts[50] = post(3);
    }
    ASSERT_TRUE(load(false));
    EXPECT_EQ(lastOffset(), "50");
    // Of the 50 items held the old p3 goes, leaving 49; the new page follows from index 49 with p3
    // first, 74 items in all.
    const auto ids = idsOf(loader->workArray());
    ASSERT_EQ(ids.size(), 49u + 25u);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "p3"), 1);
    EXPECT_EQ(ids[49], "p3");
    EXPECT_FALSE(loader->hasMoreData());

    // Another loader of the kind opens on the stored list.
    auto other = QZWorkViewManager::initWithType("105");
    ASSERT_TRUE(loadStored(other));
    EXPECT_EQ(idsOf(other->workArray()).front(), "p1");
    EXPECT_EQ(other->workArray().size(), 25u) << "a fresh loader shows the first stored page";

    // A hard load starts again at the new first page.
    serve(100, 200);
    // The hard load replaces the stored rows too: the pages kept so far give way to the 25 of the
    // new first page.
    ASSERT_TRUE(load(true));
    EXPECT_EQ(lastOffset(), "0");
    EXPECT_EQ(loader->workArray().size(), 25u);
    EXPECT_EQ(loader->workArray().front()->itemId(), "p100");
    EXPECT_EQ(storedRows().size(), 25u);

    // A short first page leaves nothing more to ask for.
    serve(1, 10);
    ASSERT_TRUE(load(true));
    EXPECT_EQ(loader->workArray().size(), 10u);
    EXPECT_FALSE(loader->hasMoreData());
}

TEST_F(QZWorkViewManagerTest, AReplyWithoutItemsOrAFailureKeepsTheList)
{
    serve(1, 30);
    ASSERT_TRUE(load(true));
    ASSERT_EQ(loader->workArray().size(), 25u);

    struct Case {
        const char* name;
        bool hard;
        Json reply;
        const char* shown;  // message box, null: none
    } cases[] = {
        { "hard load without items", true, { { "status", "0" }, { "data", Json::object() } }, nullptr },
        { "hard load with items that are no list", true, { { "status", "0" }, { "data", { { "items", "x" } } } }, nullptr },
        { "failed hard load", true, { { "status", "1" }, { "message", "服务器忙" } }, "服务器忙" },
        { "failed next page", false, { { "status", "1" }, { "message", "服务器忙" } }, "服务器忙" },
    };
    platform::testing::ScreenDriver driver(window);
    for (const auto& c : cases) {
        // A reply with status 0 but no usable items must leave the list and the stored rows alone,
        // just like a failed one; only the failures bring up a message.
        answer(c.reply);
        ASSERT_TRUE(load(c.hard)) << c.name;
        EXPECT_EQ(loader->workArray().size(), 25u) << c.name;
        EXPECT_EQ(storedRows().size(), 25u) << c.name;
        // The flag has to fall after a failure as well, or the next load would be taken for one
        // asked for during a load.
        EXPECT_FALSE(loader->loading()) << c.name;
        if (c.shown) {
            EXPECT_TRUE(driver.isShown(c.shown)) << c.name;
            // The two advances put the clock at 1.5 s and then 2.5 s, either side of the 2 s the
            // message is shown.
            clock.advance(1.5);
            EXPECT_TRUE(driver.isShown(c.shown)) << c.name << ": still shown before 2 s";
            clock.advance(1);
            driver.settle();
            EXPECT_FALSE(driver.isShown(c.shown)) << c.name << ": gone after 2 s";
        }
        // Both failures use the same text, so a box left over would satisfy the next case's check.
        AlertBox::removeBoxes();
    }
}

TEST_F(QZWorkViewManagerTest, LoadsAskedForDuringALoadAreNotLost)
{
    serve(1, 60);
    ASSERT_TRUE(load(true));
    // Keeps the next request waiting in the handler, so the loads below are asked for while it is
    // still under way.
    hold();
    bool nextDone = false, storeDone = false, otherNextDone = false, refreshDone = false;
    loader->requestDataFromServerHard(false, [&] { nextDone = true; });
    ASSERT_TRUE(loader->loading());
    loader->requestDataFromDBWithDoneBlock([&] { storeDone = true; });
    loader->requestDataFromServerHard(false, [&] { otherNextDone = true; });
    loader->requestDataFromServerHard(true, [&] { refreshDone = true; });
    // The dropped store load and next page end their indicators at once.
    EXPECT_TRUE(runUntil([&] { return storeDone && otherNextDone; }));
    EXPECT_FALSE(nextDone);
    EXPECT_FALSE(refreshDone);
    // The first load and the held next page make two; the dropped and the postponed loads have
    // sent nothing.
    ASSERT_TRUE(runUntil([&] { return service.requestCount() == 2; }));

    release();
    ASSERT_TRUE(runUntil([&] { return refreshDone; }));
    EXPECT_TRUE(nextDone);
    // The pull-to-refresh ran after the next page, as a hard load.
    EXPECT_EQ(service.requestCount(), 3u);
    EXPECT_EQ(lastOffset(), "0");
    EXPECT_EQ(loader->workArray().size(), 25u);
    EXPECT_FALSE(loader->loading());
}

TEST_F(QZWorkViewManagerTest, UnreadMarksClearAtOnceAndChangedRowsAreRewritten)
{
    {
        std::lock_guard lock(mutex);
        serverPosts = { post(1), post(2, true), post(3), post(4, true), post(5) };
    }
    ASSERT_TRUE(load(true));
    loader->clearAllItemsUnread();
    for (const auto& item : loader->workArray())
        EXPECT_FALSE(item->unread()) << item->itemId();
    // The items are cleared by the time clearAllItemsUnread returns, but the rows may be written
    // later, so the store is polled with this count.
    auto unreadStored = [&] {
        int n = 0;
        for (const auto& row : storedRows())
            n += row.value("unread", "") == "1";
        return n;
    };
    EXPECT_TRUE(runUntil([&] { return unreadStored() == 0; }));

    // A changed item goes back into its row; an item without a row adds none.
    auto item = loader->workArray()[1];
    item->setCommentCount(9);
    loader->syncItemToCache(item);
    // post(77) has no row in the store and the string is no item; neither may add a row.
    loader->syncItemsToCache(Json::array({ post(77), "not an item" }));
    EXPECT_TRUE(runUntil([&] { return storedRows()[1].value("commentCount", "") == "9"; }));
    EXPECT_EQ(storedRows().size(), 5u);

    // Removal: past the end nothing; without the flag the row comes back.
    loader->removeItemAt(5, true);
    EXPECT_EQ(loader->workArray().size(), 5u);
    // Without the flag only the list in memory loses p1, so loading from the store brings it back;
    // with the flag the row goes as well.
    loader->removeItemAt(0, false);
    EXPECT_EQ(loader->workArray().front()->itemId(), "p2");
    ASSERT_TRUE(loadStored(loader));
    EXPECT_EQ(loader->workArray().front()->itemId(), "p1");
    loader->removeItemAt(0, true);
    ASSERT_TRUE(loadStored(loader));
    EXPECT_EQ(idsOf(loader->workArray()), (std::vector<std::string> { "p2", "p3", "p4", "p5" }));
}

} // namespace
