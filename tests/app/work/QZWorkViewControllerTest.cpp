/*
 * Runs a feed screen against a fake server whose posts the tests swap at will, covering paging,
 * pull to refresh, deletion, details, search, composing and the stored copy. A small subclass
 * fills in the hooks that the base leaves to a concrete feed and counts how often some of them
 * run. The screen asks for a page, the fixture's handler cuts it out of serverPosts by the
 * requested offset, and the test waits with runUntil for the items to arrive. The pauses inside
 * the screen run on a clock that is advanced by hand, so a test has to step over a pause before it
 * can wait for what follows.
 */
#include "work/QZWorkViewController.h"

#include <nlohmann/json.hpp>

#include "app/work/FeedFixture.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/ValueControls.h"
#include "work/QZComposeAnnouncementViewController.h"
#include "work/QZWorkFeedShared.h"
#include "work/detailPage/QZWorkStatusDetailViewController.h"
#include "work/feed/QZWorkViewItem.h"
#include "work/feed/QZWorkViewManager.h"
#include "work/feed/WorkPostsViewCell.h"

using testsupport::FakeRestReply;
using testsupport::FakeRestRequest;

namespace {

// A feed of share posts on the base alone, as the post feed is made.
class FeedListForTest : public QZWorkViewController {
public:
    std::string activityType() const override { return "105"; }
    std::string cellClass() const override { return WorkPostsViewCell::kInterfaceName; }
    // Counts its calls, so that a test can tell a new measurement from a remembered height. The
    // height itself comes from the real cell.
    double heightForItem(const QZWorkViewItem& item) override
    {
        ++measured;
        return WorkPostsViewCell::heightForItem(item);
    }
    // A path without an item still gives a detail, only without an object id, and it is counted as
    // well.
    std::shared_ptr<QZWorkStatusDetailViewController> detailPageAtIndexPath(const platform::IndexPath& path) override
    {
        auto detail = std::make_shared<QZWorkStatusDetailViewController>();
        if (auto item = itemAt(path))
            detail->setObjectId(item->itemId());
        ++detailsMade;
        return detail;
    }
    // Keeps the composer it hands out, so that a test can call its OnRefresh as if something had
    // been sent.
    std::shared_ptr<platform::ViewController> composeViewController() override
    {
        lastComposer = std::make_shared<QZComposeAnnouncementViewController>();
        return lastComposer;
    }
    int measured = 0;
    int detailsMade = 0;
    std::shared_ptr<QZComposeAnnouncementViewController> lastComposer;
};

// Only the id and the text vary. Two posts made with one id are thus the same post with edited
// content, which the measuring test relies on.
Json feedPost(const std::string& id, const std::string& content = "内容")
{
    return { { "id", id }, { "content", content }, { "commentCount", "0" }, { "likeCount", "0" },
        { "createdByIdInfo", { { "id", "u2" }, { "fullname", "李四" } } } };
}

} // namespace

class QZWorkViewControllerTest : public FeedFixture {
protected:
    void SetUp() override
    {
        FeedFixture::SetUp();
        WorkPostsViewCell::registerInterface();
        // Clears what the feeds share, so that no test starts from what the one before it left.
        QZWorkFeedShared::resetForTesting();
        // Details open on a stored copy and need no reply in these tests.
        service.on("GET", "/api/comments/list/withLog", ok(Json::array()));
        service.on("GET", "/api/posts/*", ok(feedPost("any")));
        // Pages as the tests expect of the server: at most 25 posts starting at the offset. Of 30
        // posts, offset 0 gives 0 to 24, offset 25 gives 25 to 29, and offset 30 gives an empty
        // list. The offset must be present and numeric, as std::stoi throws otherwise.
        service.on("GET", "/api/posts", [this](const FakeRestRequest& request) {
            // Shares its mutex with setServerPosts, so a page is never cut from a list that is
            // being replaced.
            std::lock_guard lock(mutex);
            const auto offset = std::size_t(std::stoi(request.queryValue("offset")));
            Json items = Json::array();
            for (std::size_t i = offset; i < serverPosts.size() && items.size() < 25; ++i)
                items.push_back(serverPosts[i]);
            return ok({ { "items", items } });
        });
    }
    void setServerPosts(Json posts)
    {
        std::lock_guard lock(mutex);
        serverPosts = std::move(posts);
    }
    // Steps over the pause ahead of the first refresh, but does not wait for the reply. Callers
    // still need runUntil before they look at the items.
    std::shared_ptr<FeedListForTest> openFeed()
    {
        auto feed = std::make_shared<FeedListForTest>();
        navigation->pushViewController(feed, false);
        feed->viewDidAppear(false);
        clock.advance(QZWorkViewController::kPullRefreshDelay);
        return feed;
    }
    // Keeps the order of the list, so comparing the result checks positions as well as membership.
    static std::vector<std::string> idsOf(QZWorkViewController& feed)
    {
        std::vector<std::string> ids;
        for (const auto& item : feed.dataManager()->workArray())
            ids.push_back(item->itemId());
        return ids;
    }

    std::mutex mutex;
    Json serverPosts = Json::array();
};

TEST_F(QZWorkViewControllerTest, ShowsALoadMoreRowAfterAFullPage)
{
    Json posts = Json::array();
    for (int i = 0; i < 30; ++i)
        posts.push_back(feedPost("p" + std::to_string(i)));
    setServerPosts(posts);
    auto feed = openFeed();
    ASSERT_TRUE(testsupport::runUntil([&] { return feed->dataManager()->workArray().size() == 25; }));
    auto& table = *feed->tableView();
    // Rows 0 to 24 are the posts and row 25 is the extra one, hence 26.
    EXPECT_EQ(feed->numberOfRows(table, 0), 26);
    EXPECT_EQ(feed->heightForRow(table, platform::IndexPath::forRow(25, 0)), QZWorkViewController::kLoadMoreRowHeight);
    EXPECT_GT(*feed->heightForRow(table, platform::IndexPath::forRow(0, 0)), 1);

    // The extra row, when shown, asks for the next page.
    platform::TableViewCell shown;
    feed->willDisplayCell(table, shown, platform::IndexPath::forRow(25, 0));
    // The next page starts at the number of posts already held: offset 25 brings p25 to p29, and
    // the list grows from 25 to 30.
    ASSERT_TRUE(testsupport::runUntil([&] { return feed->dataManager()->workArray().size() == 30; }));
    EXPECT_EQ(service.lastRequest()->queryValue("offset"), "25");
}

// The row goes only after a delay, and the list may shift in the meantime. Here "b" is at row 1
// when its deletion is reported and at row 2 when it is removed, so removal by the remembered row
// would take "a" instead.
TEST_F(QZWorkViewControllerTest, RemovesTheDeletedItemByIdAfterARefresh)
{
    setServerPosts(Json::array({ feedPost("a"), feedPost("b"), feedPost("c") }));
    auto feed = openFeed();
    ASSERT_TRUE(testsupport::runUntil([&] { return idsOf(*feed).size() == 3; }));

    // The detail of "b" (row 1) reports its deletion...
    auto detail = feed->detailPageAtIndexPath(platform::IndexPath::forRow(1, 0));
    // Ties the detail to this feed, so it has to come before the call to onDelete.
    feed->configDetailPage(detail, platform::IndexPath::forRow(1, 0));
    detail->onDelete("b");
    // ...and a refresh puts a new item on top before the row goes.
    setServerPosts(Json::array({ feedPost("new"), feedPost("a"), feedPost("b"), feedPost("c") }));
    bool refreshed = false;
    feed->dataManager()->requestDataFromServerHard(true, [&] { refreshed = true; });
    ASSERT_TRUE(testsupport::runUntil([&] { return refreshed; }));
    // The server still lists "b", and the delay has not passed, so the refresh shows it once more.
    EXPECT_EQ(idsOf(*feed), (std::vector<std::string> { "new", "a", "b", "c" }));

    clock.advance(QZWorkViewController::kRemoveDeletedRowDelay);
    EXPECT_EQ(idsOf(*feed), (std::vector<std::string> { "new", "a", "c" }));
    bool reread = false;
    feed->dataManager()->requestDataFromDBWithDoneBlock([&] { reread = true; });
    ASSERT_TRUE(testsupport::runUntil([&] { return reread; }));
    EXPECT_EQ(idsOf(*feed), (std::vector<std::string> { "new", "a", "c" })) << "gone from the store too";
}

// The guard against double taps holds for all lists together. A tap 0.2 s after the first is
// refused, and one 0.35 s after it is accepted.
TEST_F(QZWorkViewControllerTest, OpensOneDetailForTwoTapsAcrossLists)
{
    setServerPosts(Json::array({ feedPost("a"), feedPost("b") }));
    auto first = openFeed();
    ASSERT_TRUE(testsupport::runUntil([&] { return idsOf(*first).size() == 2; }));
    auto second = std::make_shared<FeedListForTest>();
    // The second list is filled from the store, where the refresh of the first one left its posts.
    second->dataManager()->requestDataFromDBWithDoneBlock([] { });
    ASSERT_TRUE(testsupport::runUntil([&] { return idsOf(*second).size() == 2; }));

    first->presentDetailPageAtIndexPath(platform::IndexPath::forRow(0, 0));
    clock.advance(0.2);
    second->presentDetailPageAtIndexPath(platform::IndexPath::forRow(1, 0));
    EXPECT_EQ(first->detailsMade + second->detailsMade, 1);
    clock.advance(0.15);
    // The refused tap must not start the wait anew. If it did, only 0.15 s would have passed here,
    // less than the 0.2 s that was refused above.
    second->presentDetailPageAtIndexPath(platform::IndexPath::forRow(1, 0));
    EXPECT_EQ(second->detailsMade, 1);
}

// A height is remembered until the text changes. The post keeps its id "a" through the edit, so a
// height remembered by id alone would stay at the short one.
TEST_F(QZWorkViewControllerTest, MeasuresAnItemAgainWhenItsTextChanged)
{
    setServerPosts(Json::array({ feedPost("a", "短") }));
    auto feed = openFeed();
    ASSERT_TRUE(testsupport::runUntil([&] { return idsOf(*feed).size() == 1; }));
    auto& table = *feed->tableView();
    const auto path = platform::IndexPath::forRow(0, 0);
    const double shortHeight = *feed->heightForRow(table, path);
    feed->heightForRow(table, path);
    // Taken as a baseline instead of expecting 1, since the table may have asked for heights of
    // its own.
    const int measuredOnce = feed->measured;

    std::string longText;
    // 40 times nine characters makes 360, enough to wrap onto further lines.
    for (int i = 0; i < 40; ++i)
        longText += "这是一段很长的文字";
    setServerPosts(Json::array({ feedPost("a", longText) }));
    bool refreshed = false;
    feed->dataManager()->requestDataFromServerHard(true, [&] { refreshed = true; });
    ASSERT_TRUE(testsupport::runUntil([&] { return refreshed; }));
    EXPECT_GT(*feed->heightForRow(table, path), shortHeight);
    // One more measurement and no more: the edit drops the old height, and nothing else is
    // measured again.
    EXPECT_EQ(feed->measured, measuredOnce + 1);
}

TEST_F(QZWorkViewControllerTest, PullingPastTheTopRefreshesOnceAndTheEndLoadsTheNextPage)
{
    Json posts = Json::array();
    for (int i = 0; i < 40; ++i)
        posts.push_back(feedPost("p" + std::to_string(i)));
    setServerPosts(posts);
    auto feed = openFeed();
    // The first refresh has to be over, because a pull during a running refresh starts nothing.
    ASSERT_TRUE(testsupport::runUntil([&] { return !feed->isPullToRefreshLoading(); }));
    EXPECT_FALSE(feed->pullToRefreshIndicator()->isAnimating());
    EXPECT_EQ(feed->tableView()->contentInset().top, 0);
    // Counts every request for posts, whatever its offset. It stands for reloads only as long as
    // no further page has been asked for.
    const auto firstPages = [&] { return requestsTo("GET", "/api/posts").size(); };
    const std::size_t before = firstPages();

    // The threshold is inclusive: pulled by exactly kPullToRefreshHeight the list refreshes, one
    // point short of it nothing happens.
    struct Case {
        const char* name;
        double pulledTo;
        bool refreshes;
    } cases[] = {
        { "not far enough", -(QZWorkViewController::kPullToRefreshHeight - 1), false },
        { "far enough", -QZWorkViewController::kPullToRefreshHeight, true },
    };
    std::size_t expected = before;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& table = *feed->tableView();
        table.setContentOffset({ 0, c.pulledTo });
        feed->scrollViewDidEndDragging(table, false);
        EXPECT_EQ(feed->isPullToRefreshLoading(), c.refreshes);
        if (!c.refreshes)
            continue;
        EXPECT_TRUE(feed->pullToRefreshIndicator()->isAnimating());
        // The inset holds the rows down by the height of the indicator while the refresh runs, and
        // has to return to 0 afterwards.
        EXPECT_EQ(table.contentInset().top, QZWorkViewController::kPullToRefreshHeight);
        // Pulled again while it runs: still one reload.
        feed->scrollViewDidEndDragging(table, false);
        // The request leaves only after this pause, so waiting for the end without advancing the
        // clock would get nowhere.
        clock.advance(QZWorkViewController::kPullRefreshDelay);
        ++expected;
        ASSERT_TRUE(testsupport::runUntil([&] { return !feed->isPullToRefreshLoading(); }));
        EXPECT_EQ(firstPages(), expected);
        EXPECT_EQ(service.lastRequest()->queryValue("offset"), "0");
        EXPECT_FALSE(feed->pullToRefreshIndicator()->isAnimating());
        EXPECT_EQ(table.contentInset().top, 0);
    }
    // Gives a reload left over from the second pull time to show itself.
    clock.advance(1);
    EXPECT_EQ(firstPages(), expected);

    // Scrolled to its end, the list asks for the next page once, with its spinner showing.
    auto& table = *feed->tableView();
    // The content height is only current after layout. The end offset is that height less the
    // visible one, so 1000 in a table of 600 gives 400, while content shorter than the table gives
    // 0 and not a negative offset.
    table.layoutIfNeeded();
    table.setContentOffset({ 0, std::max(0.0, table.contentSize().height - table.bounds().size.height) });
    // Reported twice on purpose: the second call finds the load running and must not send another
    // request.
    feed->scrollViewDidScroll(table);
    feed->scrollViewDidScroll(table);
    EXPECT_TRUE(feed->isInfiniteScrollingLoading());
    EXPECT_TRUE(feed->infiniteScrollingIndicator()->isAnimating());
    ASSERT_TRUE(testsupport::runUntil([&] { return feed->dataManager()->workArray().size() == 40; }));
    // Waited for separately, as the items may be in the list before the loading state ends.
    ASSERT_TRUE(testsupport::runUntil([&] { return !feed->isInfiniteScrollingLoading(); }));
    EXPECT_FALSE(feed->infiniteScrollingIndicator()->isAnimating());
    EXPECT_EQ(requestsTo("GET", "/api/posts").size(), expected + 1);
    EXPECT_EQ(service.lastRequest()->queryValue("offset"), "25");
}

TEST_F(QZWorkViewControllerTest, TheSearchBarOpensTheSearchAndTheNoticeEntryWaitsHidden)
{
    Json given;
    // Takes the place of the search screen and records the arguments it is opened with.
    ScreenFactoryRegistry::registerFactory<Json>("SubSearchViewController",
        [&given](const Json& arguments) -> std::shared_ptr<platform::ViewController> {
            given = arguments;
            auto stand = std::make_shared<platform::ViewController>();
            stand->setTitle("搜索");
            return stand;
        });
    auto feed = openFeed();
    driver->settle();
    EXPECT_TRUE(feed->noticeButtonContainer()->isHidden());
    // The hidden notice entry takes no room: the table begins right below the search bar.
    EXPECT_EQ(feed->tableView()->frame().origin.y, feed->searchBar()->frame().maxY());
    // The bar refuses to be edited in place and opens the search screen instead.
    EXPECT_FALSE(feed->searchBarShouldBeginEditing(*feed->searchBar()));
    driver->settle();
    // The factory refers to the local variable given, so it must be gone from the registry before
    // this test returns.
    ScreenFactoryRegistry::unregisterFactory("SubSearchViewController");
    // The fallbacks 0 and false differ from the expected values, so a missing argument fails the
    // check.
    EXPECT_EQ(given.value("type", 0), 6);
    EXPECT_TRUE(given.value("needShowKeyBoard", false));
    EXPECT_EQ(driver->topController()->title(), "搜索");
}

TEST_F(QZWorkViewControllerTest, AComposerThatSentRefreshesTheList)
{
    setServerPosts(Json::array({ feedPost("a") }));
    auto feed = openFeed();
    ASSERT_TRUE(testsupport::runUntil([&] { return !feed->isPullToRefreshLoading(); }));
    const std::size_t before = requestsTo("GET", "/api/posts").size();
    feed->composeItem();
    driver->settle();
    ASSERT_TRUE(feed->lastComposer);
    // Set by composeItem. Calling an empty std::function would throw, so the test stops here if it
    // is missing.
    ASSERT_TRUE(feed->lastComposer->OnRefresh);
    setServerPosts(Json::array({ feedPost("new"), feedPost("a") }));
    feed->lastComposer->OnRefresh();
    // The loading state is on at once, while the request itself waits for the pause.
    EXPECT_TRUE(feed->isPullToRefreshLoading());
    clock.advance(QZWorkViewController::kPullRefreshDelay);
    ASSERT_TRUE(testsupport::runUntil([&] { return idsOf(*feed).size() == 2; }));
    EXPECT_EQ(requestsTo("GET", "/api/posts").size(), before + 1);
}

TEST_F(QZWorkViewControllerTest, StoredPostsShowBeforeThePauseAheadOfTheFirstRefresh)
{
    Json stored = Json::array();
    for (int i = 0; i < 30; ++i)
        stored.push_back(feedPost("s" + std::to_string(i)));
    // Written straight to the store, as if left by an earlier session. Of these 30 only the first
    // 25 may show.
    LocalCache::instance().insertMyListItems("posts", std::nullopt, stored);
    setServerPosts(Json::array({ feedPost("n1"), feedPost("n2") }));

    auto feed = std::make_shared<FeedListForTest>();
    navigation->pushViewController(feed, false);
    feed->viewDidAppear(false);
    // The stored first page, with the clock not moved on.
    ASSERT_TRUE(testsupport::runUntil([&] { return idsOf(*feed).size() == 25; }));
    EXPECT_EQ(idsOf(*feed).front(), "s0");
    EXPECT_EQ(service.requestCount(), 0u);

    // The refresh after the pause replaces them with the server's page; the
    // stored rows are not read a second time behind the first page.
    clock.advance(QZWorkViewController::kPullRefreshDelay);
    ASSERT_TRUE(testsupport::runUntil([&] { return idsOf(*feed) == std::vector<std::string> { "n1", "n2" }; }));
}
