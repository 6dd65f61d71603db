/*
 * Opens the report, announcement and share detail screens against a fake REST service and checks
 * what they show and request. A test sets the service's answers first, then opens a screen by type
 * code and id, and waits with runUntil until the data has arrived. Where the order of arrival
 * matters, a gate holds a reply back until the test releases it. The remaining checks cover the
 * menu, the scroll position, the like and receipt sheets and the comment bar.
 */
#include "work/detailPage/WorkDetailScreens.h"

#include <nlohmann/json.hpp>

#include "app/work/FeedFixture.h"
#include "SDK/customViews/QZProfileIconListViewController.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "shell/ObjectTypeRouter.h"
#include "work/detailPage/PublishDetailVC.h"
#include "work/detailPage/QZReportDetailViewController.h"
#include "work/detailPage/QZWorkDetailLoader.h"
#include "work/detailPage/ShareDetailVC.h"

using testsupport::FakeRestGate;
using testsupport::FakeRestReply;

namespace {

// A post with just enough fields for the three kinds of screen. The merge is shallow: a key in
// `extra` replaces the whole value under that key, so a new "createdByIdInfo" would have to bring
// both id and name.
Json workPostDict(const char* author, Json extra = Json::object())
{
    Json dict { { "id", "p1" }, { "title", "标题" }, { "content", "正文" }, { "createdAt", "1772442000000" },
        { "createdByIdInfo", { { "id", author }, { "fullname", "张三" } } }, { "likeCount", "0" }, { "commentCount", "0" },
        { "scopeInfo", Json::array({ { { "id", "u3" }, { "fullname", "王五" } } }) } };
    dict.update(extra);
    return dict;
}

} // namespace

// The factories sit in a registry reached through static functions, so they would outlast a test.
// Each test therefore registers them on the way up and removes them by name on the way down.
class WorkDetailScreensTest : public FeedFixture {
protected:
    void SetUp() override
    {
        FeedFixture::SetUp();
        registerWorkDetailScreens();
    }
    void TearDown() override
    {
        // A screen added to registerWorkDetailScreens needs its name here too, or its factory
        // stays behind for the tests that follow.
        for (const char* name : { "QZReportDetailViewController", "PublishDetailVC", "ShareDetailVC" })
            ScreenFactoryRegistry::unregisterFactory(name);
        FeedFixture::TearDown();
    }
    // As an opener does: through the object-type router.
    std::shared_ptr<QZWorkStatusDetailViewController> openByRouter(const char* code, const std::string& id)
    {
        // The cast gives null when the router returns no screen or one of another type. Nothing is
        // pushed then, and the caller gets the null to assert on.
        auto screen = std::dynamic_pointer_cast<QZWorkStatusDetailViewController>(detailControllerForObjectType(code, id));
        if (screen)
            navigation->pushViewController(screen, false);
        return screen;
    }
    // Settles before it looks, so it can serve directly as a runUntil condition: every poll sees
    // the current views.
    bool shows(std::string_view text)
    {
        driver->settle();
        return driver->findTextContaining(text) != nullptr;
    }
};

TEST_F(WorkDetailScreensTest, EachKindOpensByIdWithItsPathsTitleAndStoredCopyFirst)
{
    // The id "x/1?" holds two characters with a meaning in URLs. They must arrive as %2F and %3F,
    // or the slash would split the path and the question mark would start a query.
    struct Case {
        const char* code;
        const char* detailPattern;
        const char* detailRawPath;
        const char* title;
    } cases[] = {
        { "101", "/api/reports/*", "/api/reports/x%2F1%3F", "汇报详情" },
        { "104", "/api/announcements/*", "/api/announcements/x%2F1%3F", "公告详情" },
        { "105", "/api/projects/posts/*", "/api/projects/posts/x%2F1%3F", "分享详情" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // The service keeps its requests over all three cases, so each case looks only at those
        // from this index on.
        const auto before = service.requestCount();
        QZWorkDetailLoader::saveLocalDetailInfo(c.code, "x/1?", workPostDict("u2", { { "content", "存下的正文" } }));
        // The gate keeps the fresh detail back until the stored text has been seen. Without it the
        // reply could win the race and the stored copy might never be visible to the test.
        auto gate = FakeRestGate::create();
        service.on("GET", c.detailPattern, FakeRestReply::heldBy(gate, ok(workPostDict("u2", { { "content", "新的正文" } }))));
        service.on("GET", "/api/comments/list/withLog", ok(Json::array()));

        auto screen = openByRouter(c.code, "x/1?");
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->objectId(), "x/1?");
        ASSERT_TRUE(testsupport::runUntil([&] { return shows("存下的正文"); }));
        EXPECT_EQ(screen->title(), c.title);
        EXPECT_EQ(screen->objectType(), c.code);
        gate->release();
        ASSERT_TRUE(testsupport::runUntil([&] { return shows("新的正文"); }));

        std::vector<testsupport::FakeRestRequest> details, comments;
        // Rebuilds both lists from scratch on each call. It runs repeatedly under runUntil, and
        // without the clearing the same request would be counted once per poll.
        auto sent = [&] {
            details.clear();
            comments.clear();
            const auto all = service.requests();
            for (auto i = before; i < all.size(); ++i) {
                if (all[i].rawPath == c.detailRawPath)
                    details.push_back(all[i]);
                if (all[i].path == "/api/comments/list/withLog")
                    comments.push_back(all[i]);
            }
            return !comments.empty();
        };
        // The comments' request may still be on its way to the service.
        ASSERT_TRUE(testsupport::runUntil(sent));
        driver->settle();
        // Collected again after settling, so that a second, late request for the detail or the
        // comments would break the counts of one.
        sent();
        EXPECT_EQ(details.size(), 1u);
        ASSERT_EQ(comments.size(), 1u);
        EXPECT_EQ(comments[0].queryValue("objectType"), c.code);
        // In the query the service reads the id back in its plain form, unlike in the raw path
        // above.
        EXPECT_EQ(comments[0].queryValue("objectId"), "x/1?");
        navigation->popViewController(false);
        driver->settle();
    }
}

TEST_F(WorkDetailScreensTest, AnAnnouncementStaysOnTopThroughItsLastDay)
{
    service.on("GET", "/api/comments/list/withLog", ok(Json::array()));
    // 2026-03-02 in the app's zone.
    service.on("GET", "/api/announcements/*", ok(workPostDict("u2", { { "publicPeriodUntil", "1772442000000" } })));
    // The period's value is 09:00 UTC on that day, yet the row is expected to read 23:59: the day
    // counts, not the time within it.
    auto screen = std::dynamic_pointer_cast<PublishDetailVC>(openByRouter("104", "a1"));
    ASSERT_TRUE(screen);
    ASSERT_TRUE(testsupport::runUntil([&] { return screen->requestData().is_object(); }));
    screen->setInfoFullShow(true);
    EXPECT_TRUE(shows("2026-3-2 23:59"));
    EXPECT_TRUE(shows("发送给: 王五"));
    EXPECT_EQ(screen->commentInputView()->title(), "输入评论内容···");
    EXPECT_EQ(screen->titleForCommentView(), "评论");

    // A new answer for the same pattern takes over for the second announcement, this time without
    // "publicPeriodUntil".
    service.on("GET", "/api/announcements/*", ok(workPostDict("u2")));
    auto plain = std::dynamic_pointer_cast<PublishDetailVC>(openByRouter("104", "a2"));
    ASSERT_TRUE(testsupport::runUntil([&] { return plain->requestData().is_object(); }));
    plain->setInfoFullShow(true);
    // The label must be out of the view tree altogether, which is more than being hidden.
    EXPECT_EQ(plain->onTopDateLabel()->superview(), nullptr) << "no on-top row without a period";
}

TEST_F(WorkDetailScreensTest, AProjectPostIsGreenWithoutFavouriteOrMentions)
{
    service.on("GET", "/api/comments/list/withLog", ok(Json::array()));
    // An empty projectId counts as no project. The post then gets the favourite entry and mentions
    // back, and the question speaks of a share instead of a project's update.
    struct Case {
        const char* id;
        const char* projectId;
        bool project;
        std::vector<std::string> menu;
        const char* question;
    } cases[] = {
        { "s1", "pr1", true, { "删除" }, "确认删除此动态" },
        { "s2", "", false, { "收藏", "删除" }, "确认删除此分享" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.project);
        // Both posts are by u1, for whom the menu offers to delete them.
        service.on("GET", "/api/projects/posts/*", ok(workPostDict("u1", { { "projectId", c.projectId } })));
        auto screen = std::dynamic_pointer_cast<ShareDetailVC>(openByRouter("105", c.id));
        ASSERT_TRUE(screen);
        ASSERT_TRUE(testsupport::runUntil([&] { return screen->requestData().is_object(); }));
        driver->settle();
        EXPECT_EQ(screen->isProjectLook(), c.project);
        EXPECT_EQ(screen->isNeedAt(), !c.project);
        EXPECT_EQ(screen->moreMenuTitles(), c.menu);
        EXPECT_EQ(screen->title(), "分享详情") << "the title keeps the word it opened with";
        screen->confirmDelete();
        EXPECT_TRUE(shows(c.question));
        // The alert goes before the pop, so that the next case does not start with the last
        // question still up.
        if (auto alert = std::dynamic_pointer_cast<platform::AlertController>(screen->presentedViewController()))
            screen->dismissViewController(false);
        navigation->popViewController(false);
        driver->settle();
    }
}

TEST_F(WorkDetailScreensTest, AReportWithoutCommentsSaysNobodyRepliedAndListsItsCopies)
{
    service.on("GET", "/api/comments/list/withLog", ok(Json::array()));
    service.on("GET", "/api/reports/*", ok(workPostDict("u2")));
    // The same scopeInfo that an announcement lists as its receivers appears on a report as the
    // people copied in.
    auto screen = openByRouter("101", "r1");
    ASSERT_TRUE(testsupport::runUntil([&] { return screen->requestData().is_object(); }));
    ASSERT_TRUE(testsupport::runUntil([&] { return shows("还没有人回复"); }));
    screen->setInfoFullShow(true);
    EXPECT_TRUE(shows("抄送: 王五"));
}

TEST_F(WorkDetailScreensTest, OpenedToItsCommentsTheShareScrollsThemUnderTheTopEdge)
{
    // All twelve are read, so three show and nine are folded behind the history row.
    Json comments = Json::array();
    for (int i = 0; i < 12; ++i)
        comments.push_back({ { "id", "c" + std::to_string(i) }, { "content", "评论" + std::to_string(i) }, { "unread", "0" },
            { "createdByIdInfo", { { "id", "u2" }, { "fullname", "李四" } } } });
    service.on("GET", "/api/comments/list/withLog", ok(comments));
    // The post's text comes after the comments and pushes them down.
    for (bool scroll : { false, true }) {
        SCOPED_TRACE(scroll);
        // Holding the detail back fixes the order: the comments are laid out on a short page
        // first, and the 600 characters then move them. A scroll done once on the first layout
        // would end up in the wrong place.
        auto gate = FakeRestGate::create();
        service.on("GET", "/api/projects/posts/*",
            FakeRestReply::heldBy(gate, ok(workPostDict("u2", { { "content", std::string(600, 'x') } }))));
        // Built through the router but pushed by hand, because needScrollToComment has to be set
        // before the screen appears. The ids become s0 and s1, so the second round does not meet
        // the first one's post.
        auto screen = std::dynamic_pointer_cast<ShareDetailVC>(detailControllerForObjectType("105", "s" + std::to_string(scroll)));
        ASSERT_TRUE(screen);
        screen->needScrollToComment = scroll;
        navigation->pushViewController(screen, false);
        ASSERT_TRUE(testsupport::runUntil([&] { return screen->allCommentsList().size() == 12; }));
        // Time moves on before the release and again after it, so that both layouts have come to
        // rest before the offset is read.
        clock.advance(1);
        driver->settle();
        gate->release();
        ASSERT_TRUE(testsupport::runUntil([&] { return screen->requestData().is_object(); }));
        clock.advance(1);
        driver->settle();
        auto& table = *screen->myTableView();
        // The history row (three comments show) is the block above the comments.
        ASSERT_TRUE(screen->isNeedShowMoreCell());
        // The top of the first comment row in the table's content coordinates, measured after the
        // long text has arrived.
        const double top = table.rectForRow(platform::IndexPath::forRow(0, screen->commentSectionNumber())).origin.y;
        // The furthest the table can scroll. With a content of 900, a visible height of 600 and a
        // bottom inset of 50 it is 350; content shorter than the table gives 0.
        const double maxOffset = std::max(0.0, table.contentSize().height - table.bounds().size.height + table.contentInset().bottom);
        // The scrolled table puts the row right under the top inset, or stops at the end of the
        // content if that comes first. The other one must still rest at its start, which is minus
        // the top inset.
        EXPECT_DOUBLE_EQ(table.contentOffset().y, scroll ? std::min(top - table.contentInset().top, maxOffset) : -table.contentInset().top);
        navigation->popViewController(false);
        driver->settle();
    }
}

TEST_F(WorkDetailScreensTest, TwoScreensOnOneObjectShareTheLoadsOnTheirWay)
{
    // Both replies hang on one gate, so neither load can finish before the second screen has
    // joined it.
    auto gate = FakeRestGate::create();
    service.on("GET", "/api/projects/posts/*", FakeRestReply::heldBy(gate, ok(workPostDict("u2", { { "content", "同一条分享" } }))));
    service.on("GET", "/api/comments/list/withLog",
        FakeRestReply::heldBy(gate, ok(Json::array({ { { "id", "c1" }, { "content", "好" } } }))));
    auto first = openByRouter("105", "s1");
    first->view();
    auto second = openByRouter("105", "s1");
    second->view();
    // Two requests are enough for two screens: one for the detail and one for the comments.
    ASSERT_TRUE(testsupport::runUntil([&] { return service.requestCount() >= 2; }));
    gate->release();
    // The covered screen is on its way out as far as the detail goes; the
    // comments reach both.
    ASSERT_TRUE(testsupport::runUntil([&] {
        return second->requestData().is_object() && first->allCommentsList().size() == 1
            && second->allCommentsList().size() == 1;
    }));
    // Checked after both screens have their comments, so a request of the second screen's own
    // would be in the count by now.
    EXPECT_EQ(requestsTo("GET", "/api/projects/posts/s1").size(), 1u);
    EXPECT_EQ(requestsTo("GET", "/api/comments/list/withLog").size(), 1u);

    // Once answered, a new opening asks again.
    auto third = openByRouter("105", "s1");
    // Sharing lasts as long as a request is under way. The finished detail is not reused, and the
    // count goes from 1 to 2.
    ASSERT_TRUE(testsupport::runUntil([&] { return requestsTo("GET", "/api/projects/posts/s1").size() == 2; }));
}

TEST_F(WorkDetailScreensTest, TheLikersAndReceiptSheetsListWhoLikedAndWhoRead)
{
    service.on("GET", "/api/comments/list/withLog", ok(Json::array()));
    Json likes = Json::array();
    for (const char* id : { "u2", "u3", "u4" })
        likes.push_back({ { "createdById", id } });
    service.on("GET", "/api/reports/*", ok(workPostDict("u2", { { "likeList", likes }, { "receiptRequired", "1" },
        { "readReceipt", Json::array({ "u3" }) }, { "unreadReceipt", Json::array({ "u4", "u5" }) } })));
    auto screen = openByRouter("101", "r1");
    ASSERT_TRUE(testsupport::runUntil([&] { return screen->likeList().size() == 3; }));
    // Takes the last matching child, as an earlier sheet may still be among the children. It is
    // looked up afresh on each use, so after the second button it finds the newer sheet.
    const auto sheet = [&] {
        std::shared_ptr<QZProfileIconListViewController> found;
        for (const auto& child : screen->childViewControllers())
            if (auto list = std::dynamic_pointer_cast<QZProfileIconListViewController>(child))
                found = list;
        return found;
    };
    screen->likeButtonClick();
    ASSERT_TRUE(sheet());
    EXPECT_EQ(sheet()->titleLabel()->text(), "3人赞过");
    EXPECT_EQ(sheet()->userIdsForSection(0).size(), 3u);

    // The newest sheet is the receipts'.
    screen->receiptButtonClick();
    ASSERT_TRUE(sheet());
    EXPECT_EQ(sheet()->titleLabel()->text(), "回执");
    // Unread people come first: u4 and u5 make 2, and u3 alone has read it.
    EXPECT_EQ(sheet()->titleForSection(0), "未读2");
    EXPECT_EQ(sheet()->titleForSection(1), "已读1");
}

TEST_F(WorkDetailScreensTest, TheCommentBarStaysAtTheFootOfTheScreenItIsShownIn)
{
    service.on("GET", "/api/comments/list/withLog", ok(Json::array()));
    service.on("GET", "/api/projects/posts/*", ok(workPostDict("u2")));
    auto screen = openByRouter("105", "s1");
    ASSERT_TRUE(testsupport::runUntil([&] { return screen->requestData().is_object(); }));
    driver->settle();
    // Bounds and frames are read after settling and share the screen view's coordinates, so the
    // edges compare directly.
    const auto bounds = screen->view()->bounds();
    const auto bar = screen->commentInputView()->frame();
    EXPECT_FALSE(screen->commentInputView()->isHidden());
    EXPECT_DOUBLE_EQ(bar.maxY(), bounds.size.height);
    EXPECT_DOUBLE_EQ(bar.size.width, bounds.size.width);
    // The table ends where the bar begins. A gap would show a strip between them, and an overlap
    // would cover the last row.
    EXPECT_DOUBLE_EQ(screen->myTableView()->frame().maxY(), bar.origin.y);
    EXPECT_EQ(screen->commentInputView()->title(), "请输入评论内容...");
    EXPECT_EQ(screen->commentInputView()->titleColor(), platform::Color::rgb(153, 153, 153)) << "readable on the bar";
}
