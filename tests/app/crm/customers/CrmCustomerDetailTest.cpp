/*
 * Checks the customer detail screen: its header and counters, the paged list of follow-ups, the
 * composer, claiming from an open sea, and the screens its rows and buttons open. The fixture
 * registers those screens and scripts the two reads behind most tests, the customer at kRead and
 * its follow-ups at kFeed. Tests replace a reply where they need another, open the detail with
 * open() and then compare the requests recorded by crm, in order, with what the screen shows. Much
 * rests on the list's offset, which follows the rows held and not the pages asked.
 */
#include "crm/customers/CrmCustomerDetailController.h"

#include <thread>

#include <nlohmann/json.hpp>

#include "../CrmScreenTest.h"
#include "SDK/NetClient/AppShellHook.h"
#include "baseViewController/QZGetTextViewController.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/customers/CrmCustomerContactsController.h"
#include "crm/customers/CrmCustomerInfoController.h"
#include "crm/customers/CrmJointPeopleCreateViewController.h"
#include "crm/customers/CrmScreenRequests.h"
#include "crm/sales/CrmBaseCommentCell.h"
#include "crm/sales/CrmComment.h"
#include "crm/sales/CrmCommentDetailController.h"
#include "crm/sales/CrmContractScreens.h"
#include "crm/sales/CrmContractViewController.h"
#include "crm/sales/CrmOpportunity.h"
#include "crm/sales/CrmOpportunityController.h"
#include "crm/sales/CrmOpportunityDetailController.h"
#include "crm/sales/CrmSalesScreens.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "support/ProjectRoutes.h"
#include "tasks/QRBTask.h"
#include "tasks/QZTaskDetailViewController2.h"
#include "tasks/TaskScreens.h"
#include "work/attendances/AttendanceScreens.h"
#include "work/attendances/OutDoorDetailVC.h"
#include "work/calendar/CalendarScreens.h"
#include "work/calendar/OAEventViewController.h"
#include "work/detailPage/QZReportDetailViewController.h"
#include "work/detailPage/WorkDetailScreens.h"

namespace crmdetailtest {

using testsupport::CrmRoutes;

// The two paths below spell this id out, so a change here has to be made there as well.
constexpr std::int64_t kCustomer = 7005;
const std::string kRead = "customer/7005";
const std::string kFeed = "followup/feed/customer/7005";

// The reply to the customer read. The counts lie under item, and opportunityCount is a string on
// purpose, so the header has to cope with both forms. The operations decide what the user may do;
// the default lets rows open and comments be written.
Json customerData(const Json& operations = { "CUSTOMER_ACCESS", "COMMENT_ENTER", "COMMENT_CREATE" })
{
    return { { "id", kCustomer }, { "name", "华东精密制造有限公司" }, { "operations", operations },
        { "item", { { "contactCount", 3 }, { "opportunityCount", "2" }, { "jointCount", 1 }, { "contractCount", 4 } } } };
}

// Follow-ups first, first + 1, ... newest first.
Json page(int first, int count, std::int64_t type = 0)
{
    // A higher id means an older entry: id 1 gets 1699999999000 and id 2 gets 1699999998000, so
    // the items are in falling order of time. The factor 1000LL takes the product to 64 bits,
    // which it needs.
    Json items = Json::array();
    for (int i = first; i < first + count; ++i)
        items.push_back({ { "id", i }, { "customerId", kCustomer }, { "type", type }, { "content", "跟进" + std::to_string(i) },
            { "createdAt", (1700000000 - i) * 1000LL } });
    return { { "items", items }, { "operations", Json::array() } };
}

// The screens the detail opens, registered as the app registers them.
constexpr const char* kOpenedScreens[] = { "CrmCustomerDetailController", "CrmCustomerDetailSample",
    "CrmCustomerContactsController", "CrmCustomerInfoController", "CrmJointPeopleCreateViewController",
    "CrmCommentDetailController", "CrmOpportunityListViewController", "CrmOpportunityController",
    "CrmChooseOpportunityController", "CrmOpportunityInfoController", "CrmOpportunityDetailController",
    "CrmContractViewController", "CrmContractDetailViewController", "CrmContractInfoViewController",
    "CrmContractPaymentPlanInfoController", "CrmContractPaymentRecordInfoController", "QZReportDetailViewController", "PublishDetailVC", "ShareDetailVC",
    "OutDoorDetailVC", "QRBKaoqinViewController", "QZMyAttendanceViewController", "AttendanceDetailViewController",
    "OAEventViewController", "OACalendarViewController", "QZTaskDetailViewController2", "QZMyTaskViewController",
    "QZComposeTaskViewController" };

// Sets up the detail with everything it can open, so a test can follow a tap into a real screen.
// The scripted customer and feed are defaults: a test that needs other data replaces them, usually
// before open(), since the first reads happen there.
class CrmCustomerDetailTest : public crmtest::CrmScreenTest {
protected:
    void SetUp() override
    {
        CrmScreenTest::SetUp();
        CrmCustomerDetailController::registerScreen();
        CrmCustomerContactsController::registerScreen();
        CrmCustomerInfoController::registerScreen();
        CrmJointPeopleCreateViewController::registerScreen();
        registerCrmSalesScreens();
        registerCrmContractScreens();
        registerWorkDetailScreens();
        registerAttendanceScreens();
        registerCalendarScreens();
        registerTaskScreens();
        crm.route("GET", kRead, CrmRoutes::success(customerData()));
        // Each page holds 20 follow-ups numbered from its offset.
        crm.answer("GET", kFeed, [](const CrmRoutes::Sent& sent) {
            // Offset 0 gives the ids 1 to 20 and offset 20 gives 21 to 40, so pages do not overlap
            // while the screen asks by the number of rows it holds. A request without an offset
            // throws here instead of passing for the first page.
            const int offset = std::stoi(sent.query.at("offset"));
            return CrmRoutes::success(page(offset + 1, 20));
        });
    }

    void TearDown() override
    {
        // The registry is shared by the process, so factories left in it would reach later tests.
        // A screen newly registered in SetUp() needs its name in kOpenedScreens too.
        for (const char* name : kOpenedScreens)
            ScreenFactoryRegistry::unregisterFactory(name);
        CrmScreenTest::TearDown();
    }

    // The record as a list would hand it over: id and name without counts, so counts in the header
    // have to come from the customer read unless extra supplies them. Keys in extra replace the
    // two defaults.
    static std::shared_ptr<CrmCustomer> customer(const Json& extra = Json::object())
    {
        Json data = { { "id", kCustomer }, { "name", "华东精密制造有限公司" } };
        data.update(extra);
        return std::make_shared<CrmCustomer>(data);
    }
    // Returns once the first reads are answered. A swipe page sends nothing until showData(), so
    // for it this just puts the screen up.
    std::shared_ptr<CrmCustomerDetailController> open(std::shared_ptr<CrmCustomerDetailController> detail)
    {
        navigation->pushViewController(detail, false);
        settleRequests();
        // The detail's once-only hints are closed as a user closes them.
        closeHints();
        return detail;
    }
    std::vector<std::string> paths() const
    {
        std::vector<std::string> out;
        for (const auto& s : crm.sent())
            out.push_back(s.path);
        return out;
    }
    // Each feed request as offset/limit, oldest first: 20/20 is the second page. back() is thus
    // the latest page asked.
    std::vector<std::string> feedOffsets() const
    {
        std::vector<std::string> out;
        for (const auto& s : crm.sent())
            if (s.path == kFeed)
                out.push_back(s.query.at("offset") + "/" + s.query.at("limit"));
        return out;
    }
    // Counts by path alone, so a GET and a POST to the same path would add up.
    std::size_t sentTo(const std::string& path) const
    {
        std::size_t n = 0;
        for (const auto& s : crm.sent())
            n += s.path == path;
        return n;
    }
    void pull(CrmCustomerDetailController& detail)
    {
        detail.loadComments();
        settleRequests();
    }
};

// The order of the paths is part of the check: the customer goes first and its follow-ups after
// it. The offset of 20 is the number of rows now held, where the next page begins.
TEST_F(CrmCustomerDetailTest, OpeningReadsTheCustomerThenItsFirstPageAndFillsTheHeader)
{
    auto detail = open(CrmCustomerDetailController::controllerWithCustomer(customer()));
    EXPECT_EQ(paths(), (std::vector<std::string> { kRead, kFeed }));
    EXPECT_EQ(feedOffsets(), (std::vector<std::string> { "0/20" }));
    EXPECT_EQ(detail->comments().size(), 20u);
    EXPECT_EQ(detail->offset(), 20);
    EXPECT_EQ(detail->nameLabel()->text(), "华东精密制造有限公司");
    EXPECT_EQ(detail->titleLabel()->text(), "华东精密制造有限公司");
    const auto title = [](const std::shared_ptr<platform::Button>& b) { return b->accessibilityLabel(); };
    EXPECT_EQ(title(detail->contactButton()), "3\n联系人");
    EXPECT_EQ(title(detail->opportunityButton()), "2\n机会");
    EXPECT_EQ(title(detail->contractButton()), "4\n合同");
    EXPECT_EQ(title(detail->jointButton()), "1\n跟进人");
    EXPECT_TRUE(detail->blankView()->isHidden());
    EXPECT_EQ(detail->tableView()->numberOfRows(0), 20);
}

// The false tells the detail not to read the customer. The count 9 comes from the record handed
// in; a read would have replaced it with the 3 of customerData().
TEST_F(CrmCustomerDetailTest, ARecordHandedInIsShownAsItIsAndOnlyTheFollowUpsLoad)
{
    auto detail = open(CrmCustomerDetailController::controllerWithCustomer(customer({ { "contactCount", 9 } }), false));
    EXPECT_EQ(paths(), (std::vector<std::string> { kFeed }));
    EXPECT_EQ(detail->contactButton()->accessibilityLabel(), "9\n联系人");
}

// The failure covers one request. Rows and offset stay at 40 after it, so the next pull asks 40/20
// again and gets ids 41 to 60. Had the offset moved on, those 20 would be missing for good.
TEST_F(CrmCustomerDetailTest, PullsAskTheNextOffsetsAndAFailedPageKeepsTheRowsHeld)
{
    auto detail = open(CrmCustomerDetailController::controllerWithCustomer(customer()));
    pull(*detail);
    EXPECT_EQ(detail->comments().size(), 40u);
    crm.fail("GET", kFeed, "500", "服务器错误");
    pull(*detail);
    EXPECT_EQ(feedOffsets(), (std::vector<std::string> { "0/20", "20/20", "40/20" }));
    EXPECT_EQ(detail->comments().size(), 40u);
    EXPECT_EQ(detail->offset(), 40);
    // The next pull asks the same page again.
    pull(*detail);
    EXPECT_EQ(feedOffsets().back(), "40/20");
    EXPECT_EQ(detail->comments().size(), 60u);
}

// Both calls come while the page is held, and just one request may leave. Asking twice for offset
// 20 would bring the same rows twice.
TEST_F(CrmCustomerDetailTest, OnePageIsAskedAtATimeAndAReplyForARestartedListIsDropped)
{
    auto detail = open(CrmCustomerDetailController::controllerWithCustomer(customer()));
    auto gate = crm.hold("GET", kFeed);
    detail->loadComments();
    detail->loadComments();
    EXPECT_TRUE(testsupport::runUntil([&] { return sentTo(kFeed) == 2; }));
    EXPECT_TRUE(detail->isLoadingComments());
    // A follow-up was sent meanwhile: the list starts again, after the page
    // on its way has landed.
    platform::NotificationCenter::defaultCenter().post(CrmCustomerDetailController::kCommentChanged);
    clock.advance(0.01);
    EXPECT_EQ(sentTo(kFeed), 2u);
    crm.reply("GET", kFeed, CrmRoutes::success(page(500, 3)));
    gate->release();
    // Two rounds, because the restart is sent once the held page has landed and then has a reply
    // of its own to wait for.
    settleRequests();
    settleRequests();
    EXPECT_EQ(feedOffsets(), (std::vector<std::string> { "0/20", "20/20", "0/20" }));
    // The three rows 500 to 502 of the restarted list. Taking in the late page for offset 20 as
    // well would leave at least 20 more.
    ASSERT_EQ(detail->comments().size(), 3u) << "the stale page of offset 20 is not appended";
    EXPECT_EQ(detail->comments().front()->commentId(), 500);
}

// The rows held are 1 to 20 and the next page brings 20 to 39. Id 20 is dropped, which leaves 39
// rows, and the offset becomes 39 too: counting the rows received would give 40 and skip an entry
// on the next pull.
TEST_F(CrmCustomerDetailTest, AFollowUpAlreadyHeldIsNeverShownTwice)
{
    auto detail = open(CrmCustomerDetailController::controllerWithCustomer(customer()));
    // A new follow-up pushed everything down by one: the next page starts
    // with the last one held.
    crm.reply("GET", kFeed, CrmRoutes::success(page(20, 20)));
    pull(*detail);
    EXPECT_EQ(detail->comments().size(), 39u);
    EXPECT_EQ(detail->offset(), 39);
    std::set<std::int64_t> ids;
    for (const auto& c : detail->comments())
        EXPECT_TRUE(ids.insert(*c->commentId()).second);
}

// Each case starts with two pages, 40 rows, and posts one notification. The requests sent after
// it, the last page asked and the rows left show whether the screen ignored it, read on or started
// again.
TEST_F(CrmCustomerDetailTest, ChangeNotificationsReloadAsEachAsks)
{
    struct Case {
        const char* name;
        bool withObject;
        std::vector<std::string> then;  // paths after the two pages
        std::string feed;               // the page asked then
        std::size_t rows;
    };
    // With an object, kCustomerChanged is ignored. Without one, it and the contact and contract
    // changes read the customer and go on with the feed at 40, which gives 60 rows. An opportunity
    // change reads the customer too but restarts the feed, back to 20 rows, and a comment change
    // restarts the feed alone.
    const Case cases[] = {
        { CrmCustomerDetailController::kCustomerChanged, true, {}, "", 40 },
        { CrmCustomerDetailController::kCustomerChanged, false, { kRead, kFeed }, "40/20", 60 },
        { CrmCustomerDetailController::kContactChanged, false, { kRead, kFeed }, "40/20", 60 },
        { CrmCustomerDetailController::kContractListChanged, false, { kRead, kFeed }, "40/20", 60 },
        { CrmCustomerDetailController::kCustomerOppChanged, false, { kRead, kFeed }, "0/20", 20 },
        { CrmCustomerDetailController::kCommentChanged, false, { kFeed }, "0/20", 20 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.withObject ? " with object" : ""));
        auto detail = open(CrmCustomerDetailController::controllerWithCustomer(customer()));
        pull(*detail);
        const auto before = crm.sent().size();
        // Any object will do, since the screen is to tell the cases apart by whether one came. It
        // lives to the end of this round, past the replies.
        CrmCustomer sender;
        platform::NotificationCenter::defaultCenter().post(c.name, c.withObject ? &sender : nullptr);
        settleRequests();
        settleRequests();
        std::vector<std::string> after;
        const auto sent = crm.sent();
        for (auto i = before; i < sent.size(); ++i)
            after.push_back(sent[i].path);
        EXPECT_EQ(after, c.then);
        if (!c.feed.empty()) {
            EXPECT_EQ(feedOffsets().back(), c.feed);
        }
        EXPECT_EQ(detail->comments().size(), c.rows);
        // Takes the detail off the stack before the next case. Left there, it would still hear the
        // next notification and add requests of its own to the count.
        navigation->popToRootViewController(false);
        driver.settle();
    }
}

// Pages made for swiping are built before they are seen, so opening one sends nothing. showData()
// starts the reads, and a second call must not start them again.
TEST_F(CrmCustomerDetailTest, ASwipePageLoadsOnlyWhenShownAndOnce)
{
    auto detail = open(CrmCustomerDetailController::controllerForSlidingWithCustomer(customer()));
    EXPECT_TRUE(crm.sent().empty());
    detail->showData();
    detail->showData();
    settleRequests();
    EXPECT_EQ(paths(), (std::vector<std::string> { kRead, kFeed }));
}

// The factory accepts two kinds of argument, a CrmCustomerDetailRequest or a bare customer, and
// this shows which state each one leaves the screen in.
TEST_F(CrmCustomerDetailTest, TheOpenersReachTheScreenThroughTheRegistry)
{
    CrmCustomerDetailController::registerScreen();
    struct Case {
        const char* name;
        std::shared_ptr<platform::ViewController> screen;
        bool reload;
        bool byHand;
        bool openSea;
    };
    // Both requests pass false as the second value, yet needReloadCustomer() is expected to be
    // true for them: a page loaded by hand reads the customer in any case. The last value tells an
    // open sea from a plain swipe page.
    CrmCustomerDetailRequest sliding { customer(), false, true, false };
    CrmCustomerDetailRequest openSea { customer(), false, true, true };
    const Case cases[] = {
        { "a request that reloads", ScreenFactoryRegistry::make(CrmCustomerDetailController::kClassName, CrmCustomerDetailRequest { customer(), true }), true, false, false },
        { "a request that does not", ScreenFactoryRegistry::make(CrmCustomerDetailController::kClassName, CrmCustomerDetailRequest { customer(), false }), false, false, false },
        { "a swipe page", ScreenFactoryRegistry::make(CrmCustomerDetailController::kClassName, sliding), true, true, false },
        { "an open-sea page", ScreenFactoryRegistry::make(CrmCustomerDetailController::kClassName, openSea), true, true, true },
        { "a record as read", ScreenFactoryRegistry::make(CrmCustomerDetailController::kClassName, customer()), false, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto detail = std::dynamic_pointer_cast<CrmCustomerDetailController>(c.screen);
        ASSERT_TRUE(detail);
        EXPECT_EQ(detail->needReloadCustomer(), c.reload);
        EXPECT_EQ(detail->reloadDataByHand(), c.byHand);
        EXPECT_EQ(detail->isOpenSea(), c.openSea);
    }
    ScreenFactoryRegistry::unregisterFactory(CrmCustomerDetailController::kClassName);
}

// The message needs the screen to stay for a moment, so right after the reply the detail is still
// on top. Half a second later it closes itself; the further second lets the pop finish, and the
// root alone remains.
TEST_F(CrmCustomerDetailTest, AFailedLoadShowsTheMessageAndClosesTheDetailHalfASecondLater)
{
    crm.route("GET", kRead, CrmRoutes::failure("1", "客户不存在"));
    auto detail = open(CrmCustomerDetailController::controllerWithCustomer(customer()));
    EXPECT_TRUE(driver.isShown("客户不存在"));
    EXPECT_EQ(navigation->topViewController(), detail);
    clock.advance(0.5);
    driver.settle();
    clock.advance(1);
    driver.settle();
    EXPECT_NE(navigation->topViewController(), detail);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

// The detail lies under the composer when its reload fails. Closing it has to take it out of the
// middle of things without dismissing what the navigation presents, or the user would lose the
// text typed so far.
TEST_F(CrmCustomerDetailTest, AFailedQuietReloadUnderAnOpenComposerKeepsItAndItsText)
{
    auto detail = open(CrmCustomerDetailController::controllerWithCustomer(customer()));
    detail->tapAddCommentBtn();
    clock.advance(1);
    driver.settle();
    auto composer = std::dynamic_pointer_cast<QZGetTextViewController>(
        navigation->presentedViewController() ? navigation->presentedViewController()->childViewControllers().front() : nullptr);
    ASSERT_TRUE(composer);
    ASSERT_TRUE(driver.type("明天再去拜访"));
    // The failed load of a pager page, reported, while the composer is up.
    crm.route("GET", kRead, CrmRoutes::failure("1", "客户不存在"));
    detail->reload(true);
    settleRequests();
    clock.advance(1);
    driver.settle();
    EXPECT_TRUE(navigation->presentedViewController()) << "the composer stays";
    EXPECT_EQ(composer->myTextView()->text(), "明天再去拜访");
    // Looks through the whole stack, since with a composer presented the top controller alone
    // would not show whether the detail is still below.
    EXPECT_EQ(std::count(navigation->viewControllers().begin(), navigation->viewControllers().end(), detail), 0)
        << "the detail under it is closed";
}

// Three sends in a row: an empty one refused on the spot, one with just a file that succeeds, and
// one that fails. The counter follows the notification that lets the composer send again, so it
// has to grow by one for each outcome, good or bad.
TEST_F(CrmCustomerDetailTest, SendingChecksTheContentSendsOnceAndReloadsTheFirstPage)
{
    auto detail = open(CrmCustomerDetailController::controllerWithCustomer(customer()));
    int enabled = 0;
    // The observer counts into a local variable, so it has to be removed before the test ends.
    platform::NotificationCenter::defaultCenter().addObserver(this, kSetQZGetTextViewControllerEnabledNotification,
        [&](const platform::Notification&) { ++enabled; });
    detail->sendComment("", {}, {}, Json::array());
    EXPECT_TRUE(driver.isShown("请填写内容"));
    EXPECT_EQ(enabled, 1);
    EXPECT_EQ(sentTo("customer/7005/comment"), 0u);

    crm.route("POST", "customer/7005/comment", CrmRoutes::success(Json(nullptr)));
    const Json files = Json::array({ { { "id", "F1" } } });
    // A file is enough without text. The second call comes before the first is answered and must
    // be swallowed: no second body, and no notification of its own either.
    detail->sendComment("", {}, {}, files);
    detail->sendComment("", {}, {}, files);
    // Two rounds again, first for the send and then for the feed that its success reads from the
    // start.
    settleRequests();
    settleRequests();
    const auto bodies = crm.bodiesSentTo("POST", "customer/7005/comment");
    ASSERT_EQ(bodies.size(), 1u) << "one send until its answer";
    EXPECT_EQ(bodies[0], (Json { { "type", 0 }, { "content", "" }, { "attachment", "" }, { "newAttachments", files } }));
    // One for the refusal and one for the finished send. A third would mean that the swallowed
    // call had set the composer free too early.
    EXPECT_EQ(enabled, 2);
    EXPECT_EQ(feedOffsets().back(), "0/20") << "the list starts again";

    crm.fail("POST", "customer/7005/comment", "1", "失败");
    detail->sendComment("拜访", { "u1", "u2" }, { "i1", "i2" }, Json::array());
    settleRequests();
    EXPECT_TRUE(driver.isShown("发送失败"));
    EXPECT_EQ(enabled, 3);
    // The first list of ids, u1 and u2, is joined with a comma. The ids i1 and i2 of the second
    // list do not appear in this field.
    EXPECT_EQ(crm.bodiesSentTo("POST", "customer/7005/comment").back()["attachment"], "u1,u2");
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// The same rules as for sendComment(), now by tapping through the composer. A failure has to leave
// the same composer with its text, so the user can send again without typing; success closes it
// and starts the list from the top.
TEST_F(CrmCustomerDetailTest, TheComposerSendsOnceClosesOnSuccessAndKeepsItsTextOnFailure)
{
    auto detail = open(CrmCustomerDetailController::controllerWithCustomer(customer()));
    const auto composerOnTop = [&]() -> std::shared_ptr<QZGetTextViewController> {
        auto presented = navigation->presentedViewController();
        if (!presented || presented->childViewControllers().empty())
            return nullptr;
        return std::dynamic_pointer_cast<QZGetTextViewController>(presented->childViewControllers().front());
    };
    ASSERT_TRUE(driver.tap("crmCustomerDetailAdd"));
    clock.advance(1);
    driver.settle();
    auto composer = composerOnTop();
    ASSERT_TRUE(composer);
    ASSERT_TRUE(driver.type("约了周五见面"));
    crm.fail("POST", "customer/7005/comment", "1", "失败");
    ASSERT_TRUE(driver.tap("发送"));
    clock.advance(0.2);
    settleRequests();
    EXPECT_TRUE(driver.isShown("发送失败"));
    // Compared with the object from before, so a composer closed and opened anew would not pass.
    EXPECT_EQ(composerOnTop(), composer);
    EXPECT_EQ(composer->myTextView()->text(), "约了周五见面");

    crm.route("POST", "customer/7005/comment", CrmRoutes::success(Json(nullptr)));
    clock.advance(1);
    ASSERT_TRUE(driver.tap("发送"));
    // The result is not asserted, because this tap may find the button already switched off. What
    // counts is the number of bodies below.
    driver.tap("发送");
    clock.advance(0.2);
    settleRequests();
    clock.advance(1);
    settleRequests();
    const auto bodies = crm.bodiesSentTo("POST", "customer/7005/comment");
    ASSERT_EQ(bodies.size(), 2u) << "the failed send and one more";
    EXPECT_EQ(bodies.back()["content"], "约了周五见面");
    EXPECT_FALSE(navigation->presentedViewController()) << "the composer closed";
    EXPECT_EQ(navigation->topViewController(), detail);
    EXPECT_EQ(feedOffsets().back(), "0/20");
}

// The permission comes with the customer read, so the route is replaced before the detail opens.
// The button stays and can be tapped; a message takes the place of the composer.
TEST_F(CrmCustomerDetailTest, TheComposerOpensOnlyWithThePermission)
{
    crm.route("GET", kRead, CrmRoutes::success(customerData({ "CUSTOMER_ACCESS" })));
    auto detail = open(CrmCustomerDetailController::controllerWithCustomer(customer()));
    ASSERT_TRUE(driver.tap("crmCustomerDetailAdd"));
    EXPECT_TRUE(driver.isShown("没有创建跟进记录的权限"));
    EXPECT_FALSE(navigation->presentedViewController());
}

// A claim posts two changes with a delay, and both times count from the server's answer, not from
// the tap. The observers note when each arrives on the test clock, so the order and the gaps can
// be checked.
TEST_F(CrmCustomerDetailTest, AClaimSendsOnceAndTellsTheListsAtHalfASecondAndTwoSeconds)
{
    auto detail = open(CrmCustomerDetailController::controllerWithOpenSeaCustomer(customer({ { "openseaId", 31 } })));
    detail->showData();
    settleRequests();
    crm.route("POST", "opensea/customer/acquire", CrmRoutes::success(Json(nullptr)));
    std::vector<std::pair<std::string, double>> posted;
    const double start = platform::RunLoop::main().now();
    for (const char* name : { CrmCustomerDetailController::kCustomerChanged, CrmCustomerDetailController::kMoveToOpenSea })
        platform::NotificationCenter::defaultCenter().addObserver(this, name, [&](const platform::Notification& n) {
            EXPECT_TRUE(n.object) << "with a copy of the customer";
            EXPECT_EQ(n.userInfo.value("customerId", 0), kCustomer);
            posted.emplace_back(n.name, platform::RunLoop::main().now() - start);
        });
    ASSERT_TRUE(driver.tap("crmCustomerDetailClaim"));
    // Tapped again while the first claim is open. Both taps land, but the single body below shows
    // that the second sent nothing.
    ASSERT_TRUE(driver.tap("crmCustomerDetailClaim"));
    EXPECT_TRUE(testsupport::runUntil([&] { return platform::HttpClient::shared().unfinishedCount() == 0; }));
    driver.settle();
    EXPECT_EQ(crm.bodiesSentTo("POST", "opensea/customer/acquire"),
        (std::vector<Json> { { { "openseaId", 31 }, { "customerId", kCustomer } } }));
    EXPECT_TRUE(posted.empty());
    // Taken before the clock moves on, as the zero point of both delays. The first change is due
    // 0.5 seconds from here; the further 1.5 bring the clock to 2 for the other.
    const double answered = platform::RunLoop::main().now() - start;
    clock.advance(0.5);
    driver.settle();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].first, CrmCustomerDetailController::kCustomerChanged);
    EXPECT_NEAR(posted[0].second - answered, 0.5, 0.05);
    EXPECT_TRUE(driver.isShown("你已成为[华东精密制造有限公司]的负责人，请抓紧联系客户，祝你早日签单"));
    clock.advance(1.5);
    driver.settle();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[1].first, CrmCustomerDetailController::kMoveToOpenSea);
    EXPECT_NEAR(posted[1].second - answered, 2, 0.05);
    // The one read is that of showData(). The change carries a copy of the customer, and
    // kCustomerChanged with an object is ignored by the detail; without it the claim would make
    // this screen load again.
    EXPECT_EQ(sentTo(kRead), 1u) << "the change posted with a customer does not reload this screen";
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

TEST_F(CrmCustomerDetailTest, ARowOpensTheScreenOfItsTypeWithWhatItLinksAndOnlyWithThePermission)
{
    // Each screen as opened: a follow-up's detail holds the follow-up and
    // this customer; a linked work object's screen holds the linked id.
    const auto commentDetail = [](const std::shared_ptr<platform::ViewController>& top) {
        auto detail = std::dynamic_pointer_cast<CrmCommentDetailController>(top);
        return detail && detail->commentRecord() && detail->commentRecord()->commentId() == 900 && detail->customer()
            && detail->customer()->customerId() == kCustomer && detail->customer()->name() == "华东精密制造有限公司";
    };
    struct Case {
        std::int64_t type;
        std::function<bool(const std::shared_ptr<platform::ViewController>&)> opened;  // none: nothing opens
    };
    // Types 0 and 1 open the follow-up itself. Types 10 to 13 open the screen of the linked
    // object, which has to receive subId, sent as the number 321, as the string 321 and not the
    // follow-up's id 900. Type 5 opens nothing.
    const Case cases[] = {
        { 0, commentDetail },
        { 1, commentDetail },
        { 5, nullptr },
        { 10, [](const auto& top) { auto s = std::dynamic_pointer_cast<OutDoorDetailVC>(top); return s && s->signinId() == "321"; } },
        { 11, [](const auto& top) { auto s = std::dynamic_pointer_cast<QZReportDetailViewController>(top); return s && s->reportId() == "321"; } },
        { 12, [](const auto& top) { auto s = std::dynamic_pointer_cast<QZTaskDetailViewController2>(top); return s && s->pageId() == "321"; } },
        { 13, [](const auto& top) { auto s = std::dynamic_pointer_cast<OAEventViewController>(top); return s && s->signinId() == "321"; } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Json feed = page(900, 1, c.type);
        feed["items"][0]["subId"] = 321;
        crm.reply("GET", kFeed, CrmRoutes::success(feed));
        auto detail = open(CrmCustomerDetailController::controllerWithCustomer(customer()));
        detail->didSelectRow(*detail->tableView(), platform::IndexPath::forRow(0, 0));
        driver.settle();
        auto top = navigation->topViewController();
        if (!c.opened)
            EXPECT_EQ(top, detail);
        else
            EXPECT_TRUE(c.opened(top));
        settleRequests();
        // Clears boxes the opened screen may have raised over requests of its own, so they do not
        // lie over the next case.
        AlertBox::removeBoxes();
        navigation->popToRootViewController(false);
        driver.settle();
    }
    // Without "COMMENT_ENTER" a row neither opens nor is deselected.
    crm.route("GET", kRead, CrmRoutes::success(customerData({ "CUSTOMER_ACCESS" })));
    auto detail = open(CrmCustomerDetailController::controllerWithCustomer(customer()));
    // didSelectRow() is called directly and selects nothing by itself, so the row is selected here
    // first. That it is still selected afterwards shows that the handler returned before
    // deselecting.
    detail->tableView()->selectRow(platform::IndexPath::forRow(0, 0), false, platform::TableViewScrollPosition::None);
    detail->didSelectRow(*detail->tableView(), platform::IndexPath::forRow(0, 0));
    driver.settle();
    EXPECT_EQ(navigation->topViewController(), detail);
    EXPECT_TRUE(detail->tableView()->indexPathForSelectedRow());
}

// Follows one name through three screens. The portal reply gives the opportunity's customer as a
// bare id, so the customer's name in the last header has to be handed on from the detail through
// the follow-up, not read from the server.
TEST_F(CrmCustomerDetailTest, AnOpportunityOpenedFromAFollowUpShowsItsNameAndThisCustomerInItsHeader)
{
    Json feed = page(900, 1, 1);
    feed["items"][0]["subId"] = 8101;
    feed["items"][0]["opportunityName"] = "移动办公一期";
    crm.reply("GET", kFeed, CrmRoutes::success(feed));
    // The follow-up's screen reads its record again, so the same item is served there; a different
    // one could change the subId in between.
    crm.route("GET", "followup/900", CrmRoutes::success(feed["items"][0]));
    crm.route("GET", "followup/likes", CrmRoutes::success(Json::array()));
    crm.route("GET", "followup/replies", CrmRoutes::success(Json::array()));
    // The server names the opportunity's customer by its id alone.
    crm.route("GET", "opportunity/8101/portal", CrmRoutes::success({ { "item", { { "id", 8101 }, { "name", "移动办公一期" },
        { "customerId", kCustomer }, { "expectedAmount", 1234.5 }, { "operations", { "COMMENT_ENTER", "CUSTOMER_ENTER" } } } } }));
    auto detail = open(CrmCustomerDetailController::controllerWithCustomer(customer()));
    detail->didSelectRow(*detail->tableView(), platform::IndexPath::forRow(0, 0));
    driver.settle();
    settleRequests();
    auto followUp = std::dynamic_pointer_cast<CrmCommentDetailController>(navigation->topViewController());
    ASSERT_TRUE(followUp);
    // For a follow-up with an opportunity this label shows the opportunity's name, despite its own
    // name, and the call below opens that opportunity.
    EXPECT_EQ(followUp->customerNameLabel()->text(), "移动办公一期");

    followUp->onViewAssociateCustomer();
    settleRequests();
    auto opportunity = std::dynamic_pointer_cast<CrmOpportunityDetailController>(navigation->topViewController());
    ASSERT_TRUE(opportunity);
    EXPECT_EQ(opportunity->oppName()->text(), "移动办公一期");
    EXPECT_EQ(opportunity->customerName()->text(), "华东精密制造有限公司");
    EXPECT_EQ(opportunity->expectedAmount()->text(), "1234.50");
    EXPECT_EQ(opportunity->expectedTime()->text(), "无");
    EXPECT_EQ(opportunity->opportunity()->customerId(), kCustomer);
    EXPECT_TRUE(opportunity->addCommentButtonIfAny()) << "a customer of the user's, not of an open sea";
}

// Counts start at 0 and change while the follow-up's screen is open. Going back has to carry them
// to the row in the list behind it.
TEST_F(CrmCustomerDetailTest, ALikeAndRepliesGivenInTheFollowUpDetailShowOnTheRowAfterGoingBack)
{
    Json feed = page(900, 1, 0);
    feed["items"][0]["likeCount"] = 0;
    feed["items"][0]["replyCount"] = 0;
    crm.reply("GET", kFeed, CrmRoutes::success(feed));
    crm.route("GET", "followup/900", CrmRoutes::success(feed["items"][0]));
    crm.route("GET", "followup/likes", CrmRoutes::success(Json::array()));
    crm.route("GET", "followup/replies", CrmRoutes::success(Json::array()));
    auto detail = open(CrmCustomerDetailController::controllerWithCustomer(customer()));
    // Fetches the cell anew each time, because a reload in between may put another cell in its
    // place.
    const auto row = [&] {
        return std::dynamic_pointer_cast<CrmBaseCommentCell>(detail->tableView()->cellForRow(platform::IndexPath::forRow(0, 0)));
    };
    ASSERT_TRUE(row());
    EXPECT_EQ(row()->likeButton()->title(), "0");
    EXPECT_EQ(row()->replyButton()->title(), "0");

    detail->didSelectRow(*detail->tableView(), platform::IndexPath::forRow(0, 0));
    driver.settle();
    settleRequests();
    auto followUp = std::dynamic_pointer_cast<CrmCommentDetailController>(navigation->topViewController());
    ASSERT_TRUE(followUp);
    // The user likes it; meanwhile two colleagues replied.
    crm.route("POST", "followup/likes", CrmRoutes::success(Json::object()));
    // After the like the screen reads the list of likes again. The entry made by 501 is the user's
    // own, which is what isPraisedByMe() looks for.
    crm.route("GET", "followup/likes", CrmRoutes::success(Json::parse(R"([{"createdById": "501"}])")));
    crm.route("GET", "followup/replies", CrmRoutes::success(Json::parse(R"([
        {"id": 31, "content": "收到", "createdAt": 1500000100000, "createdById": "503"},
        {"id": 32, "content": "好的", "createdAt": 1500000200000, "createdById": "504"}])")));
    ASSERT_TRUE(driver.tap("QZWorkStatusDetail.like"));
    settleRequests();
    ASSERT_TRUE(followUp->isPraisedByMe());
    driver.goBack();
    driver.settle();
    ASSERT_EQ(navigation->topViewController(), detail);
    ASSERT_TRUE(row());
    // One entry in the likes and two replies. No new feed with these counts is scripted, so they
    // can only have come back from the follow-up's screen.
    EXPECT_EQ(row()->likeButton()->title(), "1");
    EXPECT_EQ(row()->replyButton()->title(), "2");
}

// As with a follow-up's own likes, but the counts belong to the linked task: two entries in its
// likeList and a commentCount of 5 have to replace the 0 and 1 the row came with.
TEST_F(CrmCustomerDetailTest, ATaskOpenedFromTheTimelineHandsItsCountsBackToTheRow)
{
    // The task of the row, liked by two and commented on five times meanwhile.
    QZTaskDetailViewController2::registerScreen();
    const Json person = { { "id", "501" }, { "type", "0" }, { "fullname", "我" } };
    crm.route("GET", "projects/tasks/77", testsupport::ProjectRoutes::success({ { "id", "77" }, { "title", "报价" },
        { "status", 0 }, { "priority", 0 }, { "createdByIdInfo", person }, { "commentCount", 5 },
        { "likeList", { { { "createdByIdInfo", person } },
                          { { "createdByIdInfo", { { "id", "502" }, { "type", "0" }, { "fullname", "同事" } } } } } } }));
    crm.route("GET", "comments/list/withLog", testsupport::ProjectRoutes::success(Json::array()));
    Json feed = page(900, 1, 12);
    feed["items"][0]["subId"] = 77;
    feed["items"][0]["likeCount"] = 0;
    feed["items"][0]["replyCount"] = 1;
    crm.reply("GET", kFeed, CrmRoutes::success(feed));
    auto detail = open(CrmCustomerDetailController::controllerWithCustomer(customer()));
    ASSERT_EQ(detail->comments().size(), 1u);

    detail->didSelectRow(*detail->tableView(), platform::IndexPath::forRow(0, 0));
    driver.settle();
    auto task = std::dynamic_pointer_cast<QZTaskDetailViewController2>(navigation->topViewController());
    ASSERT_TRUE(task);
    // The task has to be loaded before the user goes back, since its counts are unknown until
    // then. Settling inside the condition lets the reply reach the screen between two looks.
    EXPECT_TRUE(testsupport::runUntil([&] {
        driver.settle();
        return task->task() && task->task()->commentCount() == 5;
    }));
    driver.goBack();
    driver.settle();
    ASSERT_EQ(navigation->topViewController(), detail);
    const auto row = detail->comments().front();
    EXPECT_EQ(row->likeCount(), 2);
    EXPECT_EQ(row->replyCount(), 5);
    ScreenFactoryRegistry::unregisterFactory(QZTaskDetailViewController2::kClassName);
}

// One detail serves all cases: each tap opens a screen, the case checks that it belongs to this
// customer, and the stack goes back to the detail for the next.
TEST_F(CrmCustomerDetailTest, TheCountersAndTheInfoButtonOpenTheirScreensForTheCustomerWithTheirCodes)
{
    std::vector<std::string> codes;
    AppShellHook::shared().saveAmbushPointWithCode = [&](const std::string& code) { codes.push_back(code); };
    auto detail = open(CrmCustomerDetailController::controllerWithCustomer(customer()));
    using Top = std::shared_ptr<platform::ViewController>;
    const auto isThisCustomer = [](const std::shared_ptr<CrmCustomer>& c) { return c && c->customerId() == kCustomer; };
    const auto info = [&](const Top& top) {
        auto s = std::dynamic_pointer_cast<CrmCustomerInfoController>(top);
        return s && isThisCustomer(s->customer());
    };
    struct Case {
        const char* tap;
        const char* code;  // none for the info button
        std::function<bool(const Top&)> opened;
    };
    // The first four targets are accessibility labels with the counts of customerData() in them,
    // so other counts there need other labels here.
    const Case cases[] = {
        { "3\n联系人", "M10244", [&](const Top& top) {
             auto s = std::dynamic_pointer_cast<CrmCustomerContactsController>(top);
             return s && isThisCustomer(s->customer());
         } },
        { "2\n机会", "M10245", [](const Top& top) {
             auto s = std::dynamic_pointer_cast<CrmOpportunityController>(top);
             return s && s->customerNameLabel() && s->customerNameLabel()->text() == "华东精密制造有限公司";
         } },
        { "4\n合同", "M10246", [&](const Top& top) {
             auto s = std::dynamic_pointer_cast<CrmContractViewController>(top);
             return s && isThisCustomer(s->customer()) && s->mode() == 0;
         } },
        { "1\n跟进人", "M10247", [](const Top& top) {
             auto s = std::dynamic_pointer_cast<CrmJointPeopleCreateViewController>(top);
             return s && s->CustomerId() == kCustomer;
         } },
        { "crmCustomerDetailInfo", nullptr, info },
        { "crmCustomerDetailName", nullptr, info },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tap);
        codes.clear();
        ASSERT_TRUE(driver.tap(c.tap));
        driver.settle();
        EXPECT_TRUE(c.opened(navigation->topViewController()));
        // Compares the whole list, so a tap that saves its code twice fails, and so does a tap on
        // the name or the info button that saves any.
        EXPECT_EQ(codes, c.code ? std::vector<std::string> { c.code } : std::vector<std::string> {});
        settleRequests();
        AlertBox::removeBoxes();
        navigation->popToViewController(detail.get(), false);
        driver.settle();
    }
    AppShellHook::shared().saveAmbushPointWithCode = nullptr;
}

TEST_F(CrmCustomerDetailTest, AnEmptyTimelineShowsTheBlankViewWithItsArrow)
{
    crm.reply("GET", kFeed, CrmRoutes::success(page(1, 0)));
    auto detail = open(CrmCustomerDetailController::controllerWithCustomer(customer()));
    EXPECT_FALSE(detail->blankView()->isHidden());
    EXPECT_TRUE(driver.isShown(CrmDetailParts::kBlankText));
    // The arrow spans from 413 down to 23 above the add button, which is 54 high and ends 20 above
    // the bottom. In a view 667 high the button starts at 593, so the arrow ends at 570 and is 157
    // long: its height grows with the screen.
    const auto arrow = detail->blankArrow()->frame();
    EXPECT_EQ(arrow.origin.y, 413);
    const double buttonTop = detail->view()->bounds().height() - 20 - 54;
    EXPECT_EQ(arrow.origin.y + arrow.size.height, buttonTop - 23);
    // The first follow-up hides it.
    platform::NotificationCenter::defaultCenter().post(CrmCustomerDetailController::kCommentChanged);
    settleRequests();
    EXPECT_TRUE(detail->blankView()->isHidden());
}

// Leaves the two screens from the top down, the opportunity and then the detail, and checks each
// time that the one in front has gone. At the end the root alone is left.
TEST_F(CrmCustomerDetailTest, GoingBackLeavesTheCustomersDetailAndAnOpportunityOpenedFromIt)
{
    crm.route("GET", "opportunity/8101/portal", CrmRoutes::success({ { "item", { { "id", 8101 }, { "name", "移动办公一期" },
        { "customerId", kCustomer }, { "customerName", "华东精密制造有限公司" } } } }));
    auto detail = open(CrmCustomerDetailController::controllerWithCustomer(customer()));
    auto opportunity = CrmOpportunityDetailController::controllerWithOpportunity(
        std::make_shared<CrmOpportunity>(Json { { "id", 8101 }, { "customerId", kCustomer } }));
    navigation->pushViewController(opportunity, false);
    settleRequests();
    for (const auto& leaving : { std::static_pointer_cast<platform::ViewController>(opportunity),
             std::static_pointer_cast<platform::ViewController>(detail) }) {
        ASSERT_EQ(navigation->topViewController(), leaving);
        ASSERT_TRUE(driver.goBack());
        clock.advance(1);
        driver.settle();
        EXPECT_NE(navigation->topViewController(), leaving);
    }
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

TEST_F(CrmCustomerDetailTest, TheHeaderStretchesDownAndShrinksTo114AndTheNameScales)
{
    struct Case {
        double offset;
        double height;
    };
    // The list's offset is negative while the header is fully open or pulled down, and the height
    // is that distance with a floor of 114: -250 gives 250, -115 still 115, while 0 and 400 stay
    // at 114.
    for (const auto& c : { Case { -250, 250 }, Case { -180, 180 }, Case { -115, 115 }, Case { -114, 114 }, Case { 0, 114 }, Case { 400, 114 } })
        EXPECT_EQ(CrmCustomerDetailController::headerHeightForOffset(c.offset), c.height) << c.offset;
    // Case is used again with other meanings: offset is now the name's y in the window and height
    // the expected scale. From 60 up the name has full size, at 40 it is 0.75, and it does not get
    // smaller than 0.7 even above the window's edge.
    for (const auto& c : { Case { 100, 1 }, Case { 60, 1 }, Case { 40, 0.75 }, Case { 0, 0.7 }, Case { -50, 0.7 } })
        EXPECT_DOUBLE_EQ(CrmCustomerDetailController::nameScaleForWindowY(c.offset), c.height) << c.offset;

    auto detail = open(CrmCustomerDetailController::controllerWithCustomer(customer()));
    EXPECT_EQ(detail->headerHeight(), 180);
    detail->tableView()->setContentOffset({ 0, -260 });
    EXPECT_EQ(detail->headerHeight(), 260);
    detail->tableView()->setContentOffset({ 0, 200 });
    EXPECT_EQ(detail->headerHeight(), 114);
    EXPECT_EQ(detail->headerView()->frame().size.height, 114);
}

// Each scroll starts the wait of 0.3 seconds again. The scrolls come at 0 and 0.2; at 0.4 the
// first wait would have ended, but just 0.2 have passed since the second, so the button is still
// away. At 0.55 it is 0.35 and the button is back. The value -54, its own height, puts it just
// below the edge.
TEST_F(CrmCustomerDetailTest, TheFloatingButtonHidesWhileScrollingAndReturnsAfterThreeTenths)
{
    auto detail = open(CrmCustomerDetailController::controllerWithCustomer(customer()));
    clock.advance(1);
    driver.settle();
    EXPECT_EQ(detail->addCommentButtonToBottom(), 20);
    detail->tableView()->setContentOffset({ 0, -100 });
    EXPECT_EQ(detail->addCommentButtonToBottom(), -54);
    EXPECT_EQ(detail->addCommentButton()->alpha(), 0.5);
    clock.advance(0.2);
    detail->tableView()->setContentOffset({ 0, -50 });
    clock.advance(0.2);
    EXPECT_EQ(detail->addCommentButtonToBottom(), -54) << "a later move keeps it away";
    clock.advance(0.15);
    EXPECT_EQ(detail->addCommentButtonToBottom(), 20);
    // The position is back at once, while the opacity may still be on its way up, so it is checked
    // a little later.
    clock.advance(0.35);
    EXPECT_EQ(detail->addCommentButton()->alpha(), 1);
}

// The joint followers' screen gets a callback that makes the detail read the customer again, and
// it may be called from any thread. The read has to move over to the main thread, because the
// detail's state belongs there.
TEST_F(CrmCustomerDetailTest, TheJointFollowersRefreshFromAnotherThreadReloadsOnTheMainThread)
{
    auto detail = open(CrmCustomerDetailController::controllerWithCustomer(customer()));
    detail->tapJointButton();
    driver.settle();
    auto joint = std::dynamic_pointer_cast<CrmJointPeopleCreateViewController>(navigation->topViewController());
    ASSERT_TRUE(joint);
    EXPECT_EQ(joint->CustomerId(), kCustomer);
    ASSERT_TRUE(joint->refresh());
    settleRequests();
    const auto reads = sentTo(kRead);
    // The thread works on its own copy of the callback. join() waits until the call has returned,
    // and the main loop does not turn meanwhile, so a request counted on the next line would have
    // been sent from the other thread.
    std::thread([refresh = joint->refresh()] { refresh(); }).join();
    EXPECT_EQ(sentTo(kRead), reads) << "nothing runs on the calling thread";
    EXPECT_TRUE(testsupport::runUntil([&] { return sentTo(kRead) == reads + 1; }));
    settleRequests();
}

} // namespace crmdetailtest
