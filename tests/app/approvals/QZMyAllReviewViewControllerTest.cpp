/*
 * Drives the review list screen in a key window against a fake REST service, checking what it
 * requests and what it shows. SetUp puts 25 records behind the approval endpoints; open() then
 * creates a controller, makes it the window's root and returns once the first list has loaded. The
 * tests act through the driver, the controller or the notification centre and read the recorded
 * requests back through listRequests(). Delays are passed with clock.advance(), so a step that
 * depends on one has to move the clock before it waits or looks.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "app/FakeServer.h"
#include "app/store/SignedInStoreTest.h"
#include "approvals/QZMyAllReviewTableViewCell.h"
#include "approvals/QZMyAllReviewViewController.h"
#include "approvals/ReviewActionRules.h"
#include "approvals/ReviewRequests.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "store/ImageCache.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"

namespace {

// The id and title carry n, so the first row can be recognised as 请假单0. SetUp passes status "2"
// with approver 1001, the pair that the row test at the end expects to read as 待我审批.
Json listRecord(int n, const std::string& status, const std::string& owner, const std::string& approver)
{
    return { { "id", "r" + std::to_string(n) }, { "type", "vacate" }, { "status", status },
        { "meta", { { "title", "请假单" + std::to_string(n) } } },
        { "ownerInfo", { { "id", owner }, { "fullname", "张三" } } },
        { "approverInfo", { { "id", approver }, { "fullname", "李四" } } },
        { "lastUpdateTime", "1790856000000" } };
}

class ReviewListTest : public SignedInStoreTest {
protected:
    void SetUp() override
    {
        SignedInStoreTest::SetUp();
        // GoogleTest skips the test body after a fatal failure in SetUp but still runs TearDown,
        // which therefore has to cope with a list and window that were not set yet.
        ASSERT_TRUE(store.openCommonDB());
        useFakeServer(service);
        // A new cache for each test keeps images from an earlier one out of it.
        ImageCache::setSharedCache(std::make_shared<ImageCache>());
        Json items = Json::array();
        for (int i = 0; i < 25; ++i)
            items.push_back(listRecord(i, "2", "u2", "1001"));
        // The same 25 rows answer whichever path a filter asks, so the tests tell the filters
        // apart by the request path and not by the rows.
        service.on("GET", "/api/approval/*", testsupport::FakeRestReply::json({ { "status", "0" }, { "data", { { "items", items } } } }));
        window = std::make_shared<platform::Window>();
        window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        // The fixture lets go of its list and window before the base class takes its own state
        // down.
        list.reset();
        window.reset();
        SignedInStoreTest::TearDown();
    }
    void open(bool history, bool myApprovals)
    {
        list = QZMyAllReviewViewController::create(history);
        // Chosen before the controller enters the window so that the first request can follow it;
        // with true that request goes to inbox/uncomplete.
        list->setShowMyApprovePage(myApprovals);
        window->setRootViewController(wrapInNavigationController(list));
        driver = std::make_unique<platform::testing::ScreenDriver>(window);
        driver->settle();
        clock.advance(0.2);
        // An idle list is not enough, as it may also be idle before loading starts. Asking for
        // rows as well proves that the answer has arrived.
        ASSERT_TRUE(testsupport::runUntil([&] { return !list->isLoading(0) && !list->activities(0).empty(); }));
        driver->settle();
    }
    std::vector<testsupport::FakeRestRequest> listRequests() const
    {
        std::vector<testsupport::FakeRestRequest> found;
        // rfind with start position 0 can match only at the beginning of the path, so this is a
        // prefix test. Requests to other endpoints are left out, and the counts in the tests
        // compare list traffic alone.
        for (const auto& request : service.requests())
            if (request.path.rfind("/api/approval/", 0) == 0)
                found.push_back(request);
        return found;
    }

    testsupport::VirtualClock clock;
    testsupport::FakeRestService service;
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<QZMyAllReviewViewController> list;
    std::unique_ptr<platform::testing::ScreenDriver> driver;
};

TEST_F(ReviewListTest, TheWorkbenchCardStartsOnWaitingForMe)
{
    open(false, true);
    auto requests = listRequests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].path, "/api/approval/inbox/uncomplete");
    EXPECT_EQ(requests[0].queryValue("limit"), "25");
    EXPECT_EQ(requests[0].queryValue("offset"), "0");
    EXPECT_EQ(list->dropDownLabel()->text(), QZMyAllReviewViewController::kWaitingForMe);
    EXPECT_EQ(list->getPageCode(), "M00032");
}

TEST_F(ReviewListTest, TheFeatureCardShowsOnceThenPointsAtTheHistory)
{
    open(false, false);
    EXPECT_TRUE(driver->findTextContaining("随时随地，移动审批")) << driver->dump();
    ASSERT_TRUE(driver->tap("我知道了"));
    clock.advance(0.5);
    driver->settle();
    auto tip = driver->findTextContaining("查看历史审批");
    ASSERT_TRUE(tip) << driver->dump();
    // Under the history button of the bar.
    const auto button = list->historyButton->convertRect(list->historyButton->bounds(), window.get());
    const auto bubble = tip->convertRect(tip->bounds(), window.get());
    // With both rectangles in window coordinates, the bubble's bottom must lie lower than ten
    // points above the button's bottom. The next two checks make them overlap sideways: each
    // starts left of where the other ends.
    EXPECT_GT(bubble.maxY(), button.maxY() - 10);
    EXPECT_LT(bubble.minX(), button.maxX());
    EXPECT_GT(bubble.maxX(), button.minX());

    // Neither comes back on the next visit.
    ASSERT_TRUE(driver->tapAt({ 40, 600 }));
    // This makes a second controller, so the memory of having shown both hints has to outlive the
    // first one.
    open(false, false);
    clock.advance(1);
    driver->settle();
    EXPECT_FALSE(driver->isShown("我知道了"));
    EXPECT_FALSE(driver->findTextContaining("随时随地，移动审批"));
    EXPECT_FALSE(driver->findTextContaining("查看历史审批"));
}

TEST_F(ReviewListTest, EachFilterAsksItsPath)
{
    struct Case {
        bool history;
        const char* name;
        const char* path;
    };
    // 我的申请 appears in both modes with different paths, outbox/uncomplete and outbox/complete, so
    // the history flag takes part in the choice along with the name.
    const std::vector<Case> cases = {
        { false, "全部审批", "/api/approval/uncomplete" },
        { false, "我的申请", "/api/approval/outbox/uncomplete" },
        { false, "待我审批", "/api/approval/inbox/uncomplete" },
        { true, "历史审批", "/api/approval/complete" },
        { true, "我的申请", "/api/approval/outbox/complete" },
        { true, "我的审批", "/api/approval/inbox/complete" },
    };
    for (const auto& c : cases) {
        open(c.history, false);
        list->onTapButton(c.name);
        clock.advance(0.5);
        // open() has already loaded a list, so the wait looks at the newest request as well as for
        // the load to end.
        EXPECT_TRUE(testsupport::runUntil([&] { return listRequests().back().path == c.path && !list->isLoading(0); }))
            << c.name;
        EXPECT_EQ(list->dropDownLabel()->text(), c.name);
        EXPECT_EQ(*list->firstTableView()->delegate()->heightForRow(*list->firstTableView(), platform::IndexPath::forRow(0, 0)),
            c.history ? 95 : 93);
    }
}

TEST_F(ReviewListTest, UpdatesThatComeTogetherAreOneReload)
{
    open(false, false);
    // The count after open() is the base: three posts with no clock movement between them must add
    // one request, and a later post of the other notification one more.
    const auto before = listRequests().size();
    auto& centre = platform::NotificationCenter::defaultCenter();
    for (int i = 0; i < 3; ++i)
        centre.post(kTwoCardListUpdate);
    clock.advance(QZMyAllReviewViewController::kReloadCoalesceSeconds);
    ASSERT_TRUE(testsupport::runUntil([&] { return !list->isLoading(0); }));
    auto requests = listRequests();
    ASSERT_EQ(requests.size(), before + 1);
    EXPECT_EQ(requests.back().queryValue("limit"), "25") << "every page loaded so far";
    EXPECT_EQ(requests.back().queryValue("offset"), "0");
    // Three posts give 1 here, so this counts the reloads and not the posts.
    EXPECT_EQ(list->coalescedReloads(), 1);

    centre.post(kApprovalListKey);
    clock.advance(0.3);
    ASSERT_TRUE(testsupport::runUntil([&] { return listRequests().size() == before + 2 && !list->isLoading(0); }));
}

TEST_F(ReviewListTest, RowsReadTheStatusForTheUser)
{
    open(false, false);
    // The cast also checks the kind of cell the list hands out; another class would give null and
    // stop the test at the assertion below.
    auto cell = std::dynamic_pointer_cast<QZMyAllReviewTableViewSendCell>(
        list->firstTableView()->cellForRow(platform::IndexPath::forRow(0, 0)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->titleLabel->text(), "请假单0");
    EXPECT_EQ(cell->statusLabel->text(), "待我审批");
    EXPECT_EQ(cell->statustitleLabel->text(), "状态: ");
    EXPECT_EQ(cell->departmentLabel->text(), "-") << "a filer the directory does not know";
}

} // namespace
