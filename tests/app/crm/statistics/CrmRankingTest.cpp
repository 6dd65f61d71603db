/*
 * Drives the CRM ranking screen, its cell and its bar against a fake REST service and a virtual
 * clock, and checks what is sent, listed and shown. A screen test registers the replies it needs,
 * pushes or operates the screen, waits until the expected requests have gone out and finished, and
 * then reads the recorded bodies and the screen's state. Because a reply is consumed by the
 * request it meets, it has to be registered before the push, tap or scroll that triggers that
 * request. The cell and bar tests skip the network and feed values straight into the views. The
 * fixture holds the service, window, navigation and driver that the tests share as helpers' state.
 */
#include "crm/statistics/ranking/CrmRankingViewController.h"

#include <nlohmann/json.hpp>

#include "../../AppTest.h"
#include "../../FakeServer.h"
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/InfiniteScrollingView.h"
#include "crm/foundation/CrmCache.h"
#include "crm/foundation/views/CrmImageButtons.h"
#include "crm/statistics/CrmStatisticsDic.h"
#include "crm/statistics/ranking/CrmRankingBar.h"
#include "crm/statistics/ranking/CrmRankingCell.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopoverActionSheet.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/ValueControls.h"
#include "platform/ui/Window.h"
#include "platform/ui/charts/ChartAnimation.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/CrmRoutes.h"
#include "support/FakeRestService.h"

namespace {

using testsupport::CrmRoutes;
using testsupport::FakeRestReply;

// A page of ranking rows from rank `first`, `count` long.
Json rows(int first, int count)
{
    Json list = Json::array();
    for (int i = 0; i < count; ++i) {
        // Rank, count and id are all derived from the rank, so a page can be told apart by its
        // contents: rows(31, 2) gives ranks 31 and 32 with counts 69 and 68 and ids 9031 and 9032.
        const int rank = first + i;
        list.push_back({ { "rating", rank }, { "count", 100 - rank }, { "principalId", 9000 + rank },
            { "principalIdInfo", { { "fullname", "员工" + std::to_string(rank) }, { "avatar", "" } } } });
    }
    return list;
}

// Wraps the rows in the shape of a successful answer, with the list under "ratingItemList".
FakeRestReply ranking(const Json& list) { return CrmRoutes::success({ { "ratingItemList", list } }); }

// Fixture for the ranking tests. It pushes screens onto a real navigation controller in a window,
// so the driver can tap and find views by name or text, and it reads requests back from the fake
// service by path.
class CrmRankingTest : public apptest::AppTest {
protected:
    // The fake server, token and user id are set up before the window appears, so whatever a
    // screen sends already finds them in place.
    void SetUp() override
    {
        useFakeServer(service);
        QZClient::instance().setAccessToken("T1");
        QZUser::currentUser().setUserId(std::string("501"));
        window->makeKeyAndVisible();
        window->setRootViewController(navigation);
        driver.settle();
    }
    // Alert boxes, the visible sheet and the CRM cache are reached through static accessors and so
    // outlive the fixture. Clearing them here keeps one test's leftovers out of the next.
    void TearDown() override
    {
        AlertBox::removeBoxes();
        if (auto sheet = platform::PopoverActionSheet::visibleSheet())
            sheet->dismiss();
        CrmCache::shared().removeAllMemoryObjects();
    }

    // Opens the ranking of the mode; its first page answers with `first`.
    std::shared_ptr<CrmRankingViewController> open(int mode, const std::string& path, const Json& first)
    {
        // The reply and the mode are both set before the push, since showing the screen starts the
        // first request and the mode decides its path.
        crm.reply("POST", path, ranking(first));
        auto screen = std::make_shared<CrmRankingViewController>();
        screen->setMode(mode);
        navigation->pushViewController(screen, false);
        driver.settle();
        // The count covers the whole test, so this helper suits the first opening of a path; a
        // second one would start from a count of 1 already.
        EXPECT_TRUE(testsupport::runUntil([&] { return sentTo(path) == 1; }));
        settleRequests();
        return screen;
    }
    // Waits until no more than `stillHeld` requests are unfinished, then lets the screen take in
    // the replies. A test that holds a request behind a gate passes 1, because with 0 the wait
    // could not succeed before the gate is released.
    void settleRequests(std::size_t stillHeld = 0)
    {
        clock.advance(0.01);
        EXPECT_TRUE(testsupport::runUntil([&] { return platform::HttpClient::shared().unfinishedCount() <= stillHeld; }));
        clock.advance(0.01);
        driver.settle();
    }
    // Bodies come in sending order, so at(0) is the first request on the path and back() the
    // latest.
    std::vector<Json> bodies(const std::string& path) const { return crm.bodiesSentTo("POST", path); }
    std::size_t sentTo(const std::string& path) const { return bodies(path).size(); }
    std::size_t sentInAll() const { return crm.sent().size(); }
    static void scrollToEnd(CrmRankingViewController& screen)
    {
        auto table = screen.tableView();
        // Layout comes first so that the maximum offset is computed from the rows now in the list,
        // not from those before the last page.
        table->layoutIfNeeded();
        table->setContentOffset(table->maximumContentOffset());
    }
    // Used between two calls of scrollToEnd, so that the offset really changes and the end of the
    // table is reached anew.
    static void scrollToTop(CrmRankingViewController& screen)
    {
        auto table = screen.tableView();
        table->setContentOffset(table->minimumContentOffset());
    }
    // Opens the kind menu and taps an entry by its title. It does not wait for the resulting
    // request, which lets callers keep another one held. A failed ASSERT here returns from this
    // helper only, and the calling test goes on.
    void chooseKind(const std::string& name)
    {
        ASSERT_TRUE(driver.tap("CrmRanking.kind"));
        driver.settle();
        auto sheet = platform::PopoverActionSheet::visibleSheet();
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(driver.tap(name)) << name;
        driver.settle();
    }

    testsupport::VirtualClock clock;
    testsupport::FakeRestService service;
    // Members are built in declaration order: `crm` takes `service` and `driver` takes `window`,
    // so each must stay below the one it uses.
    CrmRoutes crm { service };
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<platform::NavigationController> navigation
        = platform::NavigationController::create(std::make_shared<platform::ViewController>());
    platform::testing::ScreenDriver driver { window };
};

TEST_F(CrmRankingTest, FollowUpsOpenOnTheTotalWithoutAKindAndTheMenuPicksOne)
{
    auto screen = open(2, CrmStatisticsDic::kCommentRankingPath, rows(1, 3));
    EXPECT_EQ(screen->getPageCode(), "M10269");
    ASSERT_NE(screen->topButton(), nullptr);
    EXPECT_EQ(screen->topButton()->title(), "总计");
    const Json first = bodies(CrmStatisticsDic::kCommentRankingPath).at(0);
    // The total is expressed by leaving "type" out of the body altogether, not by sending a zero
    // or null.
    EXPECT_FALSE(first.contains("type"));
    EXPECT_EQ(first["offset"], 0);
    // The page size of 30 is what the paging tests build on: rows(1, 30) is a full page, anything
    // less is a short one.
    EXPECT_EQ(first["limit"], 30);
    EXPECT_EQ(first["orderDirection"], 2);
    EXPECT_EQ(first["scope"], Json::array());
    EXPECT_EQ(screen->rankingList().size(), 3u);
    EXPECT_TRUE(driver.isShown("员工2"));

    ASSERT_TRUE(driver.tap("CrmRanking.kind"));
    driver.settle();
    auto sheet = platform::PopoverActionSheet::visibleSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->baseColor(), platform::Color::rgb(40, 62, 84));
    EXPECT_EQ(sheet->cornerRadius(), 0);
    // The size is optional, so its presence is asserted before it is dereferenced.
    ASSERT_TRUE(sheet->size().has_value());
    EXPECT_EQ(sheet->size()->width, 120);
    EXPECT_EQ(sheet->size()->height, 300);
    std::vector<std::string> names;
    for (const auto& entry : sheet->entries())
        names.push_back(entry.title);
    EXPECT_EQ(names, (std::vector<std::string> { "总计", "普通", "外勤", "任务", "汇报" }));

    // Two rows instead of the first three make the outcome clear: 2 means replaced, 5 would mean
    // appended and 3 would mean the old list stayed.
    crm.reply("POST", CrmStatisticsDic::kCommentRankingPath, ranking(rows(1, 2)));
    ASSERT_TRUE(driver.tap("汇报"));
    settleRequests();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(screen->topButton()->title(), "汇报");
    const Json chosen = bodies(CrmStatisticsDic::kCommentRankingPath).back();
    EXPECT_EQ(chosen["type"], 11);
    EXPECT_EQ(chosen["offset"], 0);
    EXPECT_EQ(screen->rankingList().size(), 2u) << "a new kind replaces the list";
}

// In mode 1 the two kinds go to different paths, customers with type 1 and contacts with type 2,
// so a switch must change both the path and the body.
TEST_F(CrmRankingTest, EntriesRankCustomersFirstAndTheMenuSwitchesToContacts)
{
    auto screen = open(1, CrmStatisticsDic::kCustomerRankingPath, rows(1, 2));
    EXPECT_EQ(screen->getPageCode(), "M10268");
    EXPECT_EQ(screen->topButton()->title(), "录入客户数");
    EXPECT_EQ(bodies(CrmStatisticsDic::kCustomerRankingPath).at(0)["type"], 1);

    crm.reply("POST", CrmStatisticsDic::kContactRankingPath, ranking(rows(1, 1)));
    chooseKind("录入联系人数");
    settleRequests();
    ASSERT_EQ(sentTo(CrmStatisticsDic::kContactRankingPath), 1u);
    EXPECT_EQ(bodies(CrmStatisticsDic::kContactRankingPath).at(0)["type"], 2);
    // The customer path still has its single request, so the switch did not ask for the old kind
    // again.
    EXPECT_EQ(sentTo(CrmStatisticsDic::kCustomerRankingPath), 1u);
    EXPECT_EQ(screen->topButton()->title(), "录入联系人数");
}

TEST_F(CrmRankingTest, ContractRankingsKeepTheirTitleAndHaveNoMenu)
{
    struct Case {
        int mode;
        const char* path;
    };
    for (const Case& c : { Case { 3, CrmStatisticsDic::kContractRankingPath },
             Case { 4, CrmStatisticsDic::kContractRecordRankingPath } }) {
        SCOPED_TRACE(c.mode);
        // The steps of open() are repeated here because the title has to be set before the push,
        // to show that the screen leaves it alone.
        crm.reply("POST", c.path, ranking(rows(1, 1)));
        auto screen = std::make_shared<CrmRankingViewController>();
        screen->setMode(c.mode);
        screen->setTitle("合同金额");
        navigation->pushViewController(screen, false);
        driver.settle();
        ASSERT_TRUE(testsupport::runUntil([&] { return sentTo(c.path) == 1; }));
        settleRequests();
        EXPECT_EQ(screen->title(), "合同金额");
        EXPECT_EQ(screen->topButton(), nullptr);
        EXPECT_TRUE(screen->getPageCode().empty());
        EXPECT_FALSE(bodies(c.path).at(0).contains("type"));
        EXPECT_EQ(screen->rankingList().size(), 1u);
        // Popping returns to the root controller, so the second mode starts from the same place as
        // the first.
        navigation->popViewController(false);
        driver.settle();
    }
}

// Mode 7 stands for a mode with no ranking behind it. The check counts requests on all paths, and
// the clock moves on a second first, so that a delayed request or indicator would show up too.
TEST_F(CrmRankingTest, AModeWithoutARankingAsksNothingAndLeavesNoIndicator)
{
    auto screen = std::make_shared<CrmRankingViewController>();
    screen->setMode(7);
    navigation->pushViewController(screen, false);
    driver.settle();
    clock.advance(1);
    driver.settle();
    EXPECT_EQ(sentInAll(), 0u);
    EXPECT_FALSE(screen->isLoading());
    EXPECT_EQ(driver.find<platform::ProgressHUD>(), nullptr);
}

TEST_F(CrmRankingTest, RowsShowFiguresMedalsAndRankColours)
{
    const platform::Color grey = platform::Color::rgb(153, 153, 153);
    struct Case {
        Json item;
        // Whether the cell is built with a bar, which changes the count's colour and whether the
        // rank is shown.
        bool withBar;
        const char* count;
        const char* medal;  // "" for none
        platform::Color countColor;
        bool rankShown;
    };
    // Merges the figure into a common row, so a case can carry "amount", "count" or, with an empty
    // object, neither.
    auto item = [](int rank, Json figure) {
        Json row { { "rating", rank }, { "principalId", 77 }, { "principalIdInfo", { { "fullname", "王小明" } } } };
        row.update(figure);
        return row;
    };
    // Figures are cut, not rounded: 123456.78 is 12.345678万 and shows as 12.34万, and a count of
    // 7.9 shows as 7. An amount that arrives as text is shown unchanged, and a row with no figure
    // shows 0.00. Without a bar the count's colour follows the rank, with grey at ranks 4 and 5;
    // with a bar it is the same blue at ranks 2, 10 and 11. Ranks 10 and 11 mark the edge at which
    // the bar cell hides its rank.
    const Case cases[] = {
        { item(1, { { "amount", 123456.78 } }), false, "12.34万", "crm_ranking_icon_one", platform::Color::rgb(255, 117, 106), true },
        { item(2, { { "count", 7 } }), false, "7", "crm_ranking_icon_two", platform::Color::rgb(255, 160, 0), true },
        { item(3, { { "count", 7.9 } }), false, "7", "crm_ranking_icon_three", platform::Color::rgb(114, 175, 217), true },
        { item(4, { { "amount", "1000.50" } }), false, "1000.50", "", grey, true },
        { item(2, { { "count", 3 } }), true, "3", "crm_ranking_icon_two", platform::Color::rgb(114, 175, 217), true },
        { item(10, { { "count", 3 } }), true, "3", "", platform::Color::rgb(114, 175, 217), true },
        { item(11, { { "count", 2 } }), true, "2", "", platform::Color::rgb(114, 175, 217), false },
        { item(5, Json::object()), false, "0.00", "", grey, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item.dump());
        auto shared = std::make_shared<CrmRankingCell>(c.withBar);
        auto& cell = *shared;
        cell.fillFromItem(c.item);
        EXPECT_EQ(cell.countLabel()->text(), c.count);
        EXPECT_EQ(cell.userNameLabel()->text(), "王小明");
        // The id arrives as the number 77 and is kept as text.
        EXPECT_EQ(cell.userId, "77");
        // The label's text is filled in even when the label is hidden, as for rank 11 with a bar.
        EXPECT_EQ(cell.ratingLabel()->text(), std::to_string(c.item["rating"].get<int>()));
        EXPECT_EQ(cell.countLabel()->textColor(), c.countColor);
        EXPECT_EQ(!cell.ratingLabel()->isHidden(), c.rankShown);
        // An empty string starts with its terminating zero, so "" reads as no medal. With a medal
        // the rank is written in white, otherwise in grey.
        const bool medal = *c.medal != 0;
        EXPECT_EQ(cell.medalView()->image() != nullptr, medal);
        EXPECT_EQ(cell.ratingLabel()->textColor(), medal ? platform::Color::whiteColor() : grey);
    }
}

TEST_F(CrmRankingTest, TheBarIsCappedAtItsWidthAndGrowsFromTheLeft)
{
    auto shared = std::make_shared<CrmRankingBar>(platform::Rect(0, 0, 200, 6));
    auto& bar = *shared;
    // The running count is shared by all chart animations, so the test compares against the number
    // found at the start instead of zero.
    const std::size_t othersRunning = platform::ChartAnimation::runningCount();
    EXPECT_EQ(bar.barColor(), platform::Color::rgb(114, 175, 217));
    EXPECT_EQ(bar.cornerRadius(), 3);
    struct Case {
        double grade;
        double stored;
        double width;
    };
    // The width is the stored grade times 200: 0.25 gives 50, and 1.5 is capped to 1 and gives
    // 200. Negative and NaN grades are stored as 0 and give an empty bar.
    for (const Case& c : { Case { 0.25, 0.25, 50 }, Case { 1.5, 1, 200 }, Case { 0, 0, 0 }, Case { -1, 0, 0 },
             Case { std::nan(""), 0, 0 } }) {
        SCOPED_TRACE(c.grade);
        bar.setGrade(c.grade);
        bar.redisplay();
        EXPECT_EQ(bar.grade(), c.stored);
        // The fill rectangle already has its final width while the growth has barely begun; the
        // progress of the animation is read from shownShare().
        EXPECT_DOUBLE_EQ(bar.fillRect().width(), c.width);
        if (c.stored > 0) {
            EXPECT_TRUE(bar.isGrowing());
            EXPECT_LT(bar.shownShare(), 0.01);
            EXPECT_EQ(platform::ChartAnimation::runningCount(), othersRunning + 1) << "a screen shot waits for it";
        }
        // Running past the full duration ends this case's animation, so the next case starts from
        // the same running count.
        clock.advance(CrmRankingBar::kGrowDuration + 0.1);
        EXPECT_FALSE(bar.isGrowing());
        if (c.stored > 0) {
            EXPECT_EQ(bar.shownShare(), 1);
        }
        EXPECT_EQ(platform::ChartAnimation::runningCount(), othersRunning);
    }
}

TEST_F(CrmRankingTest, TheEndOfTheTableAsksForOnePageAtATimeUntilAShortPage)
{
    auto screen = open(2, CrmStatisticsDic::kCommentRankingPath, rows(1, 30));
    const auto path = CrmStatisticsDic::kCommentRankingPath;
    ASSERT_EQ(screen->rankingList().size(), 30u);

    // Two ends of the table while the second page is on its way: one request.
    crm.route("POST", path, ranking(rows(31, 30)));
    // The gate is in place before the scroll, so the second page's request is caught and stays
    // unfinished while the test tries to provoke another.
    auto gate = crm.hold("POST", path);
    scrollToEnd(*screen);
    ASSERT_TRUE(testsupport::runUntil([&] { return sentTo(path) == 2; }));
    EXPECT_TRUE(screen->infiniteScrolling()->activityIndicatorView()->isAnimating());
    scrollToTop(*screen);
    scrollToEnd(*screen);
    // A direct call must be ignored during a load just like the second scroll; the count of 2
    // below covers both.
    screen->loadRankingList();
    gate->release();
    settleRequests();
    EXPECT_EQ(sentTo(path), 2u);
    EXPECT_EQ(bodies(path).at(1)["offset"], 30);
    ASSERT_EQ(screen->rankingList().size(), 60u);
    // Ranks 31 to 60 follow the first 30, so a last rating of 60 shows that the page was appended
    // at the end.
    EXPECT_EQ(screen->rankingList().back()["rating"], 60);
    EXPECT_FALSE(screen->infiniteScrolling()->activityIndicatorView()->isAnimating());

    // A short third page ends the list.
    crm.reply("POST", path, ranking(rows(61, 4)));
    scrollToTop(*screen);
    scrollToEnd(*screen);
    settleRequests();
    ASSERT_EQ(sentTo(path), 3u);
    EXPECT_EQ(bodies(path).at(2)["offset"], 60);
    EXPECT_EQ(screen->rankingList().size(), 64u);
    // Four rows are fewer than the 30 asked for, which marks the end, so the next scroll to the
    // bottom sends nothing.
    EXPECT_FALSE(screen->hasMorePages());
    scrollToTop(*screen);
    scrollToEnd(*screen);
    settleRequests();
    EXPECT_EQ(sentTo(path), 3u);

    // A new order starts over and pages again.
    crm.reply("POST", path, ranking(rows(1, 30)));
    ASSERT_TRUE(driver.tap("CrmToolbar.isAsc"));
    settleRequests();
    ASSERT_EQ(sentTo(path), 4u);
    EXPECT_EQ(bodies(path).at(3)["offset"], 0);
    // The toolbar button turns the direction from 2 to 1. The offset returns to 0, and the full
    // page that comes back makes further paging possible again after the earlier end.
    EXPECT_EQ(bodies(path).at(3)["orderDirection"], 1);
    EXPECT_EQ(screen->rankingList().size(), 30u);
    EXPECT_TRUE(screen->hasMorePages());
}

TEST_F(CrmRankingTest, AReplyForAQuerySinceLeftIsDropped)
{
    auto screen = open(2, CrmStatisticsDic::kCommentRankingPath, rows(1, 30));
    const auto path = CrmStatisticsDic::kCommentRankingPath;

    // The next page is held; meanwhile the kind changes and its page lands.
    crm.route("POST", path, ranking(rows(31, 30)));
    auto gate = crm.hold("POST", path);
    scrollToEnd(*screen);
    ASSERT_TRUE(testsupport::runUntil([&] { return sentTo(path) == 2; }));
    crm.reply("POST", path, ranking(rows(1, 5)));
    chooseKind("外勤");
    ASSERT_TRUE(testsupport::runUntil([&] { return sentTo(path) == 3; }));
    // The old kind's page is still behind the gate, so one unfinished request is allowed here.
    settleRequests(1);
    EXPECT_EQ(screen->rankingList().size(), 5u);
    gate->release();
    settleRequests();
    EXPECT_EQ(screen->rankingList().size(), 5u) << "the old kind's second page is not appended";
    // The offset counts the rows of the current kind, so the late page must leave it at 5 as well;
    // otherwise the next request would skip rows.
    EXPECT_EQ(screen->param().offset(), 5);

    // The same when the older reply is a first page (of 30 rows).
    auto gate2 = crm.hold("POST", path);
    chooseKind("任务");
    ASSERT_TRUE(testsupport::runUntil([&] { return sentTo(path) == 4; }));
    // Registered after the fourth request has gone out, so these two rows belong to the fifth, the
    // one for 汇报.
    crm.reply("POST", path, ranking(rows(1, 2)));
    chooseKind("汇报");
    ASSERT_TRUE(testsupport::runUntil([&] { return sentTo(path) == 5; }));
    settleRequests(1);
    gate2->release();
    settleRequests();
    EXPECT_EQ(screen->rankingList().size(), 2u);
    EXPECT_EQ(screen->topButton()->title(), "汇报");
}

// A failed page leaves the list, the offset and the ability to page as they were, and ends the
// loading state and its indicators.
TEST_F(CrmRankingTest, AFailureShowsItsMessageForThreeSecondsAndKeepsTheList)
{
    auto screen = open(2, CrmStatisticsDic::kCommentRankingPath, rows(1, 30));
    const auto path = CrmStatisticsDic::kCommentRankingPath;
    crm.fail("POST", path, "500", "服务器忙");
    scrollToEnd(*screen);
    settleRequests();
    EXPECT_EQ(screen->rankingList().size(), 30u);
    EXPECT_FALSE(screen->isLoading());
    EXPECT_EQ(driver.find<platform::ProgressHUD>(), nullptr);
    EXPECT_FALSE(screen->infiniteScrolling()->activityIndicatorView()->isAnimating());
    EXPECT_TRUE(driver.isShown("服务器忙"));
    // A failure without a message of its own (the client always gives one).
    screen->loadFailed("");
    driver.settle();
    EXPECT_TRUE(driver.isShown(CrmRankingViewController::kRequestError));
    // 2.9 seconds is just short of the three, and the further 0.5 brings it to 3.4, just past
    // them.
    clock.advance(2.9);
    driver.settle();
    EXPECT_TRUE(driver.isShown(CrmRankingViewController::kRequestError));
    clock.advance(0.5);
    driver.settle();
    EXPECT_FALSE(driver.isShown(CrmRankingViewController::kRequestError));

    // The failed page is asked for again at the next end of the table.
    crm.reply("POST", path, ranking(rows(31, 30)));
    scrollToTop(*screen);
    scrollToEnd(*screen);
    settleRequests();
    // The offset is still 30, since the failure did not advance it, so the retry fetches ranks 31
    // to 60 without a gap or a repeat.
    EXPECT_EQ(bodies(path).back()["offset"], 30);
    EXPECT_EQ(screen->rankingList().size(), 60u);
}

} // namespace
