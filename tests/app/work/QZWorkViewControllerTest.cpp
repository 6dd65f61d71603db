#include "work/QZWorkViewController.h"

#include <nlohmann/json.hpp>

#include "app/work/FeedFixture.h"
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
    double heightForItem(const QZWorkViewItem& item) override
    {
        ++measured;
        return WorkPostsViewCell::heightForItem(item);
    }
    std::shared_ptr<QZWorkStatusDetailViewController> detailPageAtIndexPath(const platform::IndexPath& path) override
    {
        auto detail = std::make_shared<QZWorkStatusDetailViewController>();
        if (auto item = itemAt(path))
            detail->setObjectId(item->itemId());
        ++detailsMade;
        return detail;
    }
    int measured = 0;
    int detailsMade = 0;
};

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
        QZWorkFeedShared::resetForTesting();
        // Details open on a stored copy and need no reply in these tests.
        service.on("GET", "/api/comments/list/withLog", ok(Json::array()));
        service.on("GET", "/api/posts/*", ok(feedPost("any")));
        service.on("GET", "/api/posts", [this](const FakeRestRequest& request) {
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
    std::shared_ptr<FeedListForTest> openFeed()
    {
        auto feed = std::make_shared<FeedListForTest>();
        navigation->pushViewController(feed, false);
        feed->viewDidAppear(false);
        clock.advance(QZWorkViewController::kPullRefreshDelay);
        return feed;
    }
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
    EXPECT_EQ(feed->numberOfRows(table, 0), 26);
    EXPECT_EQ(feed->heightForRow(table, platform::IndexPath::forRow(25, 0)), QZWorkViewController::kLoadMoreRowHeight);
    EXPECT_GT(*feed->heightForRow(table, platform::IndexPath::forRow(0, 0)), 1);

    // The extra row, when shown, asks for the next page.
    platform::TableViewCell shown;
    feed->willDisplayCell(table, shown, platform::IndexPath::forRow(25, 0));
    ASSERT_TRUE(testsupport::runUntil([&] { return feed->dataManager()->workArray().size() == 30; }));
    EXPECT_EQ(service.lastRequest()->queryValue("offset"), "25");
}

TEST_F(QZWorkViewControllerTest, RemovesTheDeletedItemByIdAfterARefresh)
{
    setServerPosts(Json::array({ feedPost("a"), feedPost("b"), feedPost("c") }));
    auto feed = openFeed();
    ASSERT_TRUE(testsupport::runUntil([&] { return idsOf(*feed).size() == 3; }));

    // The detail of "b" (row 1) reports its deletion...
    auto detail = feed->detailPageAtIndexPath(platform::IndexPath::forRow(1, 0));
    feed->configDetailPage(detail, platform::IndexPath::forRow(1, 0));
    detail->onDelete("b");
    // ...and a refresh puts a new item on top before the row goes.
    setServerPosts(Json::array({ feedPost("new"), feedPost("a"), feedPost("b"), feedPost("c") }));
    bool refreshed = false;
    feed->dataManager()->requestDataFromServerHard(true, [&] { refreshed = true; });
    ASSERT_TRUE(testsupport::runUntil([&] { return refreshed; }));
    EXPECT_EQ(idsOf(*feed), (std::vector<std::string> { "new", "a", "b", "c" }));

    clock.advance(QZWorkViewController::kRemoveDeletedRowDelay);
    EXPECT_EQ(idsOf(*feed), (std::vector<std::string> { "new", "a", "c" }));
    bool reread = false;
    feed->dataManager()->requestDataFromDBWithDoneBlock([&] { reread = true; });
    ASSERT_TRUE(testsupport::runUntil([&] { return reread; }));
    EXPECT_EQ(idsOf(*feed), (std::vector<std::string> { "new", "a", "c" })) << "gone from the store too";
}

TEST_F(QZWorkViewControllerTest, OpensOneDetailForTwoTapsAcrossLists)
{
    setServerPosts(Json::array({ feedPost("a"), feedPost("b") }));
    auto first = openFeed();
    ASSERT_TRUE(testsupport::runUntil([&] { return idsOf(*first).size() == 2; }));
    auto second = std::make_shared<FeedListForTest>();
    second->dataManager()->requestDataFromDBWithDoneBlock([] { });
    ASSERT_TRUE(testsupport::runUntil([&] { return idsOf(*second).size() == 2; }));

    first->presentDetailPageAtIndexPath(platform::IndexPath::forRow(0, 0));
    clock.advance(0.2);
    second->presentDetailPageAtIndexPath(platform::IndexPath::forRow(1, 0));
    EXPECT_EQ(first->detailsMade + second->detailsMade, 1);
    clock.advance(0.15);
    second->presentDetailPageAtIndexPath(platform::IndexPath::forRow(1, 0));
    EXPECT_EQ(second->detailsMade, 1);
}

TEST_F(QZWorkViewControllerTest, MeasuresAnItemAgainWhenItsTextChanged)
{
    setServerPosts(Json::array({ feedPost("a", "短") }));
    auto feed = openFeed();
    ASSERT_TRUE(testsupport::runUntil([&] { return idsOf(*feed).size() == 1; }));
    auto& table = *feed->tableView();
    const auto path = platform::IndexPath::forRow(0, 0);
    const double shortHeight = *feed->heightForRow(table, path);
    feed->heightForRow(table, path);
    const int measuredOnce = feed->measured;

    std::string longText;
    for (int i = 0; i < 40; ++i)
        longText += "这是一段很长的文字";
    setServerPosts(Json::array({ feedPost("a", longText) }));
    bool refreshed = false;
    feed->dataManager()->requestDataFromServerHard(true, [&] { refreshed = true; });
    ASSERT_TRUE(testsupport::runUntil([&] { return refreshed; }));
    EXPECT_GT(*feed->heightForRow(table, path), shortHeight);
    EXPECT_EQ(feed->measured, measuredOnce + 1);
}
