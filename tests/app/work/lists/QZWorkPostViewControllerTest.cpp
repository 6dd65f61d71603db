/*
 * Runs the shared-posts list against a fake REST service, a test-driven clock and the local store,
 * then checks what the user would see and which requests went out. The fixture answers the routes
 * the list needs, and openList brings a controller to the state most tests start from: pushed,
 * settled and refreshed once. Two inputs then drive the list. Notification-centre posts announce
 * new posts or a changed comment count, and values written to the store are what the list reads
 * back. Because replies arrive asynchronously, tests wait with runUntil and advance the clock past
 * the pull delay before they look at results. A short second fixture covers the announcement
 * centre.
 */
#include "work/lists/QZWorkPostViewController.h"
#include "work/lists/QZAnnouncementCenterViewController.h"

#include <mutex>

#include <nlohmann/json.hpp>

#include "PushDispatchTable.h"
#include "PushHooks.h"
#include "SDK/NetClient/StoredValues.h"
#include "SDK/customViews/BadgeView.h"
#include "app/work/FeedFixture.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "store/LocalCache.h"
#include "store/LocalCacheWorkItems.h"
#include "store/SqlDatabase.h"
#include "work/QZWorkFeedShared.h"
#include "work/comment/QZGetTextAndFileAndPhotoViewController.h"
#include "work/detailPage/ShareDetailVC.h"
#include "work/feed/QZWorkViewItem.h"
#include "work/feed/QZWorkViewManager.h"
#include "work/unread/QZUnreadCommentViewController.h"

using testsupport::FakeRestRequest;
using testsupport::runUntil;

namespace {

// Builds a post in the shape the feed expects, with the counts as strings: two comments become
// "2". The default of zero matters to the comment button, which picks its screen by this count.
Json sharePost(const std::string& id, int comments = 0)
{
    return { { "id", id }, { "content", "分享" + id }, { "commentCount", std::to_string(comments) },
        { "likeCount", "0" }, { "createdByIdInfo", { { "id", "u2" }, { "fullname", "李四" } } } };
}

} // namespace

// Keeps the posts the fake server hands out and a log of the tab-dot calls. Both live in the
// fixture, so the handlers that capture it must not outlive a test.
class QZWorkPostViewControllerTest : public FeedFixture {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the routes below are registered on its service.
        FeedFixture::SetUp();
        QZWorkFeedShared::resetForTesting();
        service.on("GET", "/api/comments/list/withLog", ok(Json::array()));
        service.on("GET", "/api/notifications/unreadlist", ok({ { "items", Json::array() } }));
        // Whichever id is in the path, the reply carries the id "any", so a test can tell an id
        // kept by a screen from one taken out of this answer.
        service.on("GET", "/api/posts/*", ok(sharePost("any")));
        // The posts are read when a request arrives, not when the route is set. A test can
        // therefore change them with setServerPosts between two refreshes without registering the
        // route again.
        service.on("GET", "/api/posts", [this](const FakeRestRequest&) {
            std::lock_guard lock(mutex);
            return ok({ { "items", serverPosts } });
        });
        // Records the calls instead of touching a real tab bar. The lambda holds this fixture's
        // address in a shared object, which is why TearDown has to clear it.
        PushHooks::shared().setTabFeature = [this](int index, bool shown) {
            tabFeatureCalls.push_back({ index, shown });
        };
    }
    void TearDown() override
    {
        // The hook is shared by the whole process; left in place, it would write to a destroyed
        // fixture during a later test.
        PushHooks::shared().setTabFeature = nullptr;
        FeedFixture::TearDown();
    }
    // Takes effect with the next request for the list; a reply already built keeps the old posts.
    void setServerPosts(Json posts)
    {
        std::lock_guard lock(mutex);
        serverPosts = std::move(posts);
    }
    // The list pushed and shown, its first refresh done.
    std::shared_ptr<QZWorkPostViewController> openList()
    {
        auto list = std::make_shared<QZWorkPostViewController>();
        navigation->pushViewController(list, false);
        driver->settle();
        // The refresh waits for this delay on the test clock, so real time passing does not start
        // it. Without the step the wait below could find nothing loading and return too early.
        clock.advance(QZWorkViewController::kPullRefreshDelay);
        waitForRefresh(*list);
        return list;
    }
    // A fatal assertion in a helper leaves just the helper. After a timeout the failure is
    // recorded, but the calling test runs on.
    void waitForRefresh(QZWorkPostViewController& list)
    {
        ASSERT_TRUE(runUntil([&] { return !list.dataManager()->loading(); }));
    }
    // Gives the ids in the order of the list's own array, so comparing the result checks both
    // content and order.
    static std::vector<std::string> idsOf(QZWorkViewController& list)
    {
        std::vector<std::string> ids;
        for (const auto& item : list.dataManager()->workArray())
            ids.push_back(item->itemId());
        return ids;
    }
    // The badge's count once the store's reply reached the main thread.
    static bool awaitCount(QZWorkPostViewController& list, const std::string& count)
    {
        return runUntil([&] { return list.unreadCommentCount() == count; });
    }
    // The value has to be stored before the notice is posted, because the notice carries an empty
    // object and the list takes the number from the store.
    static void storeCount(const std::optional<std::string>& count)
    {
        setCachedValue(QZWorkPostViewController::kUnreadCommentCountKey, count);
        // The shell posts this after storing a new count.
        platform::NotificationCenter::defaultCenter().post(kActivityUnreadCommentNotificationKey, nullptr, Json::object());
    }
    // Counts from the start of the test, including the refresh made by openList. Tests therefore
    // remember a value first and compare the difference.
    std::size_t postRequests() const { return requestsTo("GET", "/api/posts").size(); }

    // Guards serverPosts, which the test changes while the fake service may be building a reply
    // from it.
    std::mutex mutex;
    Json serverPosts = Json::array();
    // The tab index and whether its dot is shown, in call order.
    std::vector<std::pair<int, bool>> tabFeatureCalls;
};

TEST_F(QZWorkPostViewControllerTest, ShowsTheCachedPostsFirstThenTheFirstPage)
{
    // Stored before the controller exists, so the post is there for its first read.
    LocalCache::instance().insertMyListItems("posts", std::nullopt, Json::array({ sharePost("old") }));
    // The server holds back its page until the cached list was shown.
    auto gate = testsupport::FakeRestGate::create();
    // Replaces the fixture's route for this test. Without the gate, the server's two posts could
    // replace the cached one before the check for "old" alone had seen it.
    service.on("GET", "/api/posts", testsupport::FakeRestReply::heldBy(gate,
        ok({ { "items", Json::array({ sharePost("new"), sharePost("old") }) } })));
    auto list = std::make_shared<QZWorkPostViewController>();
    navigation->pushViewController(list, false);
    driver->settle();
    clock.advance(QZWorkViewController::kPullRefreshDelay);
    // One post here proves the cache was shown, since the held reply has two.
    ASSERT_TRUE(runUntil([&] { return idsOf(*list) == std::vector<std::string> { "old" }; }));
    EXPECT_EQ(list->title(), "分享");
    gate->release();
    ASSERT_TRUE(runUntil([&] { return idsOf(*list) == std::vector<std::string> { "new", "old" }; }));
}

TEST_F(QZWorkPostViewControllerTest, CountsNewPostNoticesInTheBannerUntilARefresh)
{
    auto list = openList();
    auto& center = platform::NotificationCenter::defaultCenter();
    // Each notice adds one, so three of them give the text for three new updates.
    for (int i = 0; i < 3; ++i)
        center.post(kActivityUnreadNotificationKey, nullptr, Json { { "unread", "1" } });
    ASSERT_TRUE(list->updateLabel());
    EXPECT_EQ(list->updateLabel()->text(), "有3条新更新");
    // The label slides into place; y is 0 once the slide has ended.
    driver->wait(QZWorkPostViewController::kBannerSlideDuration);
    EXPECT_EQ(list->updateLabel()->frame().origin.y, 0);

    // A pull on the list hides it; the next notice counts from one again.
    list->triggerPullToRefresh();
    clock.advance(QZWorkViewController::kPullRefreshDelay);
    waitForRefresh(*list);
    driver->wait(QZWorkPostViewController::kBannerSlideDuration);
    EXPECT_EQ(list->newUpdates(), 0);
    // Hidden means moved up by its own height, just out of view. The label object stays and is
    // used again for the next notice.
    EXPECT_EQ(list->updateLabel()->frame().origin.y, -QZWorkPostViewController::kBannerHeight);
    // This notice has no "unread" entry and still counts as one.
    center.post(kActivityUnreadNotificationKey, nullptr, Json::object());
    EXPECT_EQ(list->updateLabel()->text(), "有1条新更新");

    // A tap on the banner refreshes from the server.
    const auto before = postRequests();
    ASSERT_TRUE(driver->tap(list->updateLabel()));
    clock.advance(QZWorkViewController::kPullRefreshDelay);
    waitForRefresh(*list);
    // Exactly one more request: the tap starts a single refresh.
    EXPECT_EQ(postRequests(), before + 1);
    EXPECT_EQ(list->newUpdates(), 0);
}

TEST_F(QZWorkPostViewControllerTest, BadgeFollowsTheStoredCount)
{
    // An empty stored value stands for a key with no row at all, which differs from a stored empty
    // string. The badge text is compared just for cases that show it.
    struct Case {
        std::optional<std::string> stored;
        bool shown;
        std::string badge;
    };
    // The cap lies between 99, shown as it is, and 100, shown as "99+". Zero, empty text, text
    // that is no number and a missing row all hide the badge.
    const std::vector<Case> cases = {
        { "3", true, "3" },
        { "99", true, "99" },
        { "100", true, "99+" },
        { "250", true, "99+" },
        { "0", false, "" },
        { "", false, "" },
        { "无", false, "" },
        { std::nullopt, false, "" },
    };
    auto list = openList();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.value_or("(none)"));
        // Each case starts from a visible 7. Otherwise the hidden cases, which follow one another,
        // could pass on the "0" left by the case before, without their own notice having been
        // handled.
        storeCount(std::string("7"));
        ASSERT_TRUE(awaitCount(*list, "7"));
        if (c.stored)
            setCachedValue(QZWorkPostViewController::kUnreadCommentCountKey, c.stored);
        else
            LocalCache::instance().inDatabase(LocalCache::Database::Common, [](SqlDatabase& db) {
                // Removes the row itself, so that the read finds nothing rather than an empty
                // value.
                db.execute("delete from plist where key=?", { std::string(QZWorkPostViewController::kUnreadCommentCountKey) });
            });
        platform::NotificationCenter::defaultCenter().post(kActivityUnreadCommentNotificationKey, nullptr, Json::object());
        // The count is the displayed text, not the stored one: a stored "250" is awaited as "99+",
        // and a hidden badge reads "0".
        ASSERT_TRUE(awaitCount(*list, c.shown ? c.badge : "0"));
        EXPECT_EQ(!list->noticeBadgeView()->isHidden(), c.shown);
        if (c.shown) {
            EXPECT_EQ(list->noticeBadgeView()->text(), c.badge);
        }
    }
}

TEST_F(QZWorkPostViewControllerTest, ClearsTheTabDotOnlyWithoutUnreadComments)
{
    // Stored before the list opens, so the count is picked up without a notice.
    setCachedValue(QZWorkPostViewController::kUnreadCommentCountKey, std::string("2"));
    auto list = openList();
    ASSERT_TRUE(awaitCount(*list, "2"));
    // Drops whatever opening the list recorded, so the check below sees the pull alone.
    tabFeatureCalls.clear();
    list->triggerPullToRefresh();
    clock.advance(QZWorkViewController::kPullRefreshDelay);
    waitForRefresh(*list);
    EXPECT_TRUE(tabFeatureCalls.empty()) << "comments are still unread";

    storeCount(std::string("0"));
    ASSERT_TRUE(awaitCount(*list, "0"));
    list->triggerPullToRefresh();
    clock.advance(QZWorkViewController::kPullRefreshDelay);
    waitForRefresh(*list);
    ASSERT_FALSE(tabFeatureCalls.empty());
    // The last call is the one that counts: it must switch the dot off on the share tab.
    EXPECT_EQ(tabFeatureCalls.back(), std::make_pair(QZWorkPostViewController::kShareTab, false));
}

TEST_F(QZWorkPostViewControllerTest, OnReturnRefreshesFromTheServerOnlyWhenNothingIsCached)
{
    // Nothing on the server nor in the store: the list stays empty.
    auto list = openList();
    ASSERT_TRUE(idsOf(*list).empty());
    // A plain screen that covers the list; popping it is what makes the list appear again.
    auto top = std::make_shared<platform::ViewController>();
    navigation->pushViewController(top, false);
    driver->settle();
    auto before = postRequests();
    navigation->popViewController(false);
    driver->settle();
    // The stored list is read first; only then is the refresh due.
    waitForRefresh(*list);
    clock.advance(QZWorkViewController::kPullRefreshDelay);
    // The request starts after the store has been read on its own time, so the test waits for it
    // instead of checking at once.
    EXPECT_TRUE(runUntil([&] { return postRequests() == before + 1; })) << "an empty cache asks the server";
    waitForRefresh(*list);

    // With posts stored, coming back only shows them again.
    setServerPosts(Json::array({ sharePost("a") }));
    // This pull also leaves "a" in the store, which the next return relies on.
    list->triggerPullToRefresh();
    clock.advance(QZWorkViewController::kPullRefreshDelay);
    waitForRefresh(*list);
    ASSERT_EQ(idsOf(*list), std::vector<std::string> { "a" });
    navigation->pushViewController(top, false);
    driver->settle();
    before = postRequests();
    navigation->popViewController(false);
    driver->settle();
    // Moves past the delay although no refresh is expected, so that one wrongly scheduled would
    // have started before the count is compared.
    clock.advance(QZWorkViewController::kPullRefreshDelay);
    waitForRefresh(*list);
    EXPECT_EQ(postRequests(), before);
    EXPECT_EQ(idsOf(*list), std::vector<std::string> { "a" });

    // Pending notices refresh on return whatever is stored.
    navigation->pushViewController(top, false);
    driver->settle();
    // Arrives while the list is covered, so the refresh is due on return and not at once.
    platform::NotificationCenter::defaultCenter().post(kActivityUnreadNotificationKey, nullptr, Json::object());
    navigation->popViewController(false);
    driver->settle();
    clock.advance(QZWorkViewController::kPullRefreshDelay);
    waitForRefresh(*list);
    // The number remembered earlier still holds, because the previous return sent nothing; the one
    // extra request belongs to this return.
    EXPECT_EQ(postRequests(), before + 1);
    EXPECT_EQ(list->newUpdates(), 0);
}

TEST_F(QZWorkPostViewControllerTest, CommentButtonOpensTheComposerOrTheDetailAtItsComments)
{
    setServerPosts(Json::array({ sharePost("quiet", 0), sharePost("busy", 2) }));
    auto list = openList();
    ASSERT_EQ(idsOf(*list), (std::vector<std::string> { "quiet", "busy" }));

    // No comments yet: the composer is presented in a navigation controller of its own rather than
    // pushed.
    list->presentCommentPageAtIndexPath(platform::IndexPath::forRow(0, 0));
    driver->settle();
    auto presented = std::dynamic_pointer_cast<platform::NavigationController>(driver->presentedController());
    ASSERT_TRUE(presented);
    EXPECT_TRUE(std::dynamic_pointer_cast<QZGetTextAndFileAndPhotoViewController>(presented->topViewController()));
    // The composer has to go before the next step, which expects a push on the main stack.
    presented->dismissViewController(false);
    driver->settle();

    list->presentCommentPageAtIndexPath(platform::IndexPath::forRow(1, 0));
    driver->settle();
    auto detail = std::dynamic_pointer_cast<ShareDetailVC>(navigation->topViewController());
    ASSERT_TRUE(detail);
    // The route for single posts answers with the id "any", so "busy" must come from the tapped
    // row.
    EXPECT_EQ(detail->shareId(), "busy");
    EXPECT_TRUE(detail->needScrollToComment);
}

TEST_F(QZWorkPostViewControllerTest, MessageButtonOpensUnreadCommentsAndZeroesTheCount)
{
    setCachedValue(QZWorkPostViewController::kUnreadCommentCountKey, std::string("3"));
    auto list = openList();
    ASSERT_TRUE(awaitCount(*list, "3"));
    ASSERT_TRUE(driver->tap(list->noticeButton()));
    EXPECT_TRUE(std::dynamic_pointer_cast<QZUnreadCommentViewController>(navigation->topViewController()));
    ASSERT_TRUE(awaitCount(*list, "0"));
    EXPECT_TRUE(list->noticeBadgeView()->isHidden());
    // The zero is also written to the store; otherwise the next read would bring the 3 back.
    EXPECT_EQ(cachedValue(QZWorkPostViewController::kUnreadCommentCountKey), "0");
}

TEST_F(QZWorkPostViewControllerTest, MessageButtonKeepsACountStoredSinceTheBadgeWasRead)
{
    setCachedValue(QZWorkPostViewController::kUnreadCommentCountKey, std::string("3"));
    auto list = openList();
    ASSERT_TRUE(awaitCount(*list, "3"));
    // A new comment arrives: the shell stores the count, its notice not yet
    // handled when the user taps.
    setCachedValue(QZWorkPostViewController::kUnreadCommentCountKey, std::string("4"));
    // At the tap the badge shows 3 and the store holds 4. Zeroing here would lose the new comment,
    // so the stored 4 must survive and reach the badge.
    ASSERT_TRUE(driver->tap(list->noticeButton()));
    ASSERT_TRUE(awaitCount(*list, "4")) << list->unreadCommentCount();
    EXPECT_EQ(cachedValue(QZWorkPostViewController::kUnreadCommentCountKey), "4");
}

TEST_F(QZWorkPostViewControllerTest, ListEndsAboveTheTabBarAndLeavingMarksPostsRead)
{
    Json unread = sharePost("a");
    unread["unread"] = "1";
    setServerPosts(Json::array({ unread, sharePost("b") }));
    auto list = openList();
    // A reference into the list's manager, valid after the push below because the test still holds
    // the list.
    auto& items = list->dataManager()->workArray();
    ASSERT_EQ(items.size(), 2u);
    // The table's bottom edge lies 52 points above the bottom of the view, give or take half a
    // point.
    EXPECT_NEAR(list->tableView()->frame().origin.y + list->tableView()->frame().size.height,
        list->view()->bounds().size.height - 52, 0.5);
    navigation->pushViewController(std::make_shared<platform::ViewController>(), false);
    driver->settle();
    // Covering the list is enough to mark the post read; it was never opened.
    EXPECT_FALSE(items[0]->unread());
}

// Needs nothing beyond the shared feed set-up; the one route is registered in the test.
class QZAnnouncementCenterViewControllerTest : public FeedFixture { };

// The test grants no right, so the check covers the default user, for whom the right side of the
// navigation bar stays empty.
TEST_F(QZAnnouncementCenterViewControllerTest, HasNoComposeButtonWithoutTheAnnouncementRight)
{
    service.on("GET", "/api/announcements", ok({ { "items", Json::array() } }));
    auto centre = std::make_shared<QZAnnouncementCenterViewController>();
    navigation->pushViewController(centre, false);
    driver->settle();
    EXPECT_EQ(centre->title(), "公告中心");
    EXPECT_EQ(centre->activityType(), "104");
    EXPECT_FALSE(centre->navigationItem().rightBarButtonItem());
}
