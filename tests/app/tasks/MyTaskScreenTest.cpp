/*
 * Runs the task list screen against a fake service and a clock moved by hand. The fixture answers
 * the list's path, opens the screen and counts the requests to that path, and the tests compare
 * the counts before and after an action to see whether it went to the server. They cover the
 * filters and statuses, changes brought back from the detail screen, the narrow layout, search and
 * composer, and the stored page shown ahead of the server's. After an action that reloads, the
 * clock must be moved past the pull delay before a request can be expected.
 */
#include "tasks/QZMyTaskViewController.h"

#include "TaskScreenFixture.h"
#include "SDK/customViews/HLHorizontalSelectionList.h"
#include "platform/foundation/Screen.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "tasks/QRBTask.h"
#include "tasks/QRBTaskCellStyle1.h"
#include "tasks/QZComposeTaskViewController.h"
#include "tasks/QZTaskDetailViewController2.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "work/QZComposeBaseViewController.h"

namespace projectclienttest {

using testsupport::ProjectRoutes;

// Keeps the screen under test in list. The waiting helpers read it, so it must be set before they
// are called.
class MyTaskScreenTest : public TaskScreenFixture {
public:
    static constexpr const char* kListPath = "/api/v2/tasks/myTasks";

    void SetUp() override
    {
        // The base's set-up goes first; the answers are then in place before any test opens the
        // screen.
        TaskScreenFixture::SetUp();
        service.on("GET", "/api/comments/list/withLog", ProjectRoutes::success(Json::array()));
        serve({ "a1", "a2" });
    }
    void TearDown() override
    {
        // The main screen is shared by the whole process, so the size that the narrow-screen test
        // sets has to be put back for the tests after it.
        platform::Screen::main().setSize(375, 667);
        TaskScreenFixture::TearDown();
    }
    // The list's answer from now on: tasks of these ids.
    void serve(const std::vector<std::string>& ids)
    {
        Json items = Json::array();
        for (const auto& id : ids)
            items.push_back(taskJson(id, kMe, { kColleague }));
        service.on("GET", kListPath, ProjectRoutes::success(Json { { "items", items } }));
    }
    // Filters the recorded requests by path, since the detail and the composer use the same
    // service. The tests take back() as the latest request.
    std::vector<testsupport::FakeRestRequest> listRequests() const
    {
        std::vector<testsupport::FakeRestRequest> found;
        for (const auto& request : service.requests())
            if (request.path == kListPath)
                found.push_back(request);
        return found;
    }
    // Waits out the base's pull delay and the reply of the next request.
    void awaitRequest(std::size_t count)
    {
        // count is the total since the test began, not the number of new requests, so callers pass
        // their earlier count plus one. The list must also have stopped loading, because a request
        // is recorded before its reply has been taken in.
        clock.advance(0.25);
        ASSERT_TRUE(settleUntil([&] { return listRequests().size() >= count && !list->isLoading(0); }));
    }
    void open()
    {
        // list is set before the screen is pushed and awaited, as awaitRequest asks it whether it
        // is loading.
        list = std::make_shared<QZMyTaskViewController>();
        push(list);
        awaitRequest(1);
        ASSERT_TRUE(settleUntil([&] { return !list->activities(0).empty(); }));
        // The one-time feature card covers the list until it is closed.
        if (closesFeatureCard && driver->isShown("我知道了")) {
            ASSERT_TRUE(driver->tap("我知道了"));
        }
        driver->settle();
    }
    // Set to false before open() by the test that looks at the card itself.
    bool closesFeatureCard = true;

    std::shared_ptr<QZMyTaskViewController> list;
};

TEST_F(MyTaskScreenTest, EachStatusAndFilterAsksItsTypeAndTheActiveStatusAsksNothing)
{
    open();
    // Copied, not bound to a reference: listRequests() returns a new vector that is gone at the
    // end of the statement.
    auto first = listRequests().front();
    EXPECT_EQ(first.queryValue("type"), "4");
    EXPECT_EQ(first.queryValue("status"), "1");
    EXPECT_EQ(first.queryValue("offset"), "0");
    EXPECT_EQ(list->selectionList()->buttons()[0]->title(), "待办列表");

    // Pairs a button's place with the type it asks for. The two agree for 1 to 3, but button 0
    // asks for type 4. The cases begin away from button 0, which open() has already asked for, and
    // end on it, so the status checks below expect type 4 again.
    struct Case {
        std::size_t filter;
        const char* type;
    };
    const Case cases[] = { { 3, "3" }, { 1, "1" }, { 2, "2" }, { 0, "4" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const auto before = listRequests().size();
        ASSERT_TRUE(driver->tap(list->selectionList()->buttons()[c.filter]));
        awaitRequest(before + 1);
        const auto last = listRequests().back();
        EXPECT_EQ(last.queryValue("type"), c.type);
        EXPECT_EQ(last.queryValue("status"), "1");
        EXPECT_EQ(last.queryValue("offset"), "0");
    }

    // The left status is already the active one. A whole second is four times the pull delay, so a
    // request set off by this would have shown up in the count.
    auto before = listRequests().size();
    list->titleSegmentControlValueChanged(list->titleSegmentControlLeft());
    clock.advance(1);
    driver->settle();
    EXPECT_EQ(listRequests().size(), before);

    // The other status does ask, with status 2 and the filter left at button 0. The first button's
    // title changes with the status.
    list->titleSegmentControlValueChanged(list->titleSegmentControlRight());
    awaitRequest(before + 1);
    EXPECT_EQ(listRequests().back().queryValue("status"), "2");
    EXPECT_EQ(listRequests().back().queryValue("type"), "4");
    EXPECT_EQ(list->selectionList()->buttons()[0]->title(), "完成记录");
    EXPECT_EQ(list->selectionList()->buttons()[3]->title(), "抄送我的");
}

TEST_F(MyTaskScreenTest, TheDetailsChangesComeBackWithoutARequest)
{
    open();
    ASSERT_EQ(list->activities(0).size(), 2u);
    const auto requests = listRequests().size();
    routes.reply("GET", "/api/projects/tasks/a1", ProjectRoutes::success(taskJson("a1", kMe, { kColleague })));
    ASSERT_TRUE(driver->tap("任务a1"));
    auto detail = std::dynamic_pointer_cast<QZTaskDetailViewController2>(top());
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(settleUntil([&] { return wordsOf(*detail->taskNameLabel()) == "任务a1 "; }));
    // Renamed on a screen above the detail: its notice reaches the detail.
    auto renamed = taskOf(taskJson("a1", kMe, { kColleague }, {}, { { "title", "改名了" } }));
    // The service still answers with the old title and the number of list requests must not
    // change, so the new title can reach the list only by way of the detail.
    platform::NotificationCenter::defaultCenter().post(KVDProjectManager::kTaskSavedNotification, renamed.get(),
                                                       Json { { "taskId", "a1" } });
    navigation->popViewController(false);
    driver->settle();
    EXPECT_TRUE(driver->isShown("改名了"));

    // Row 0 is removed each time. The two tasks give two successes, the third call finds no row
    // and returns false, and the row for an empty list appears.
    EXPECT_TRUE(list->delTableRows(0, list->firstTableView()));
    EXPECT_TRUE(list->delTableRows(0, list->firstTableView()));
    EXPECT_FALSE(list->delTableRows(0, list->firstTableView()));
    driver->settle();
    EXPECT_TRUE(driver->isShown("暂无内容"));
    EXPECT_EQ(listRequests().size(), requests);
}

TEST_F(MyTaskScreenTest, OnANarrowScreenTheStatusButtonsSitInTheBarAndLeaveWithTheScreen)
{
    // The size has to be set before the list is opened, as the place of the status buttons is
    // settled by the time open() returns.
    platform::Screen::main().setSize(320, 568);
    open();
    auto control = list->titleSegmentControl();
    // The buttons are a direct subview of the navigation bar, not the item's title view. The bar
    // stays when another screen is pushed, so the list has to take them out itself.
    EXPECT_EQ(list->navigationItem().titleView(), nullptr);
    EXPECT_EQ(control->superview().get(), static_cast<platform::View*>(navigation->navigationBar().get()));
    navigation->pushViewController(std::make_shared<platform::ViewController>(), false);
    driver->settle();
    EXPECT_EQ(control->superview(), nullptr);
}

} // namespace projectclienttest

namespace projectclienttest {

TEST_F(MyTaskScreenTest, TheSearchTheFeatureCardAndTheComposerOpenFromTheList)
{
    Json searchArguments;
    // Stands in for the search screen: it keeps the arguments it was given and returns a plain
    // screen.
    ScreenFactoryRegistry::registerFactory<Json>("SubSearchViewController",
        [&](const Json& arguments) -> std::shared_ptr<platform::ViewController> {
            searchArguments = arguments;
            return std::make_shared<platform::ViewController>();
        });
    closesFeatureCard = false;
    open();
    // The feature card shows on the first appearance only.
    ASSERT_TRUE(waitForText("布置任务，百忙不乱"));
    ASSERT_TRUE(driver->tap("我知道了"));
    driver->settle();
    EXPECT_FALSE(driver->isShown("布置任务，百忙不乱"));

    // Leaving for the search and coming back makes the list appear a second time, now without the
    // card.
    list->searchClick();
    driver->settle();
    EXPECT_EQ(searchArguments, (Json { { "type", 3 }, { "needShowKeyBoard", true } }));
    navigation->popToViewController(list.get(), false);
    driver->settle();
    EXPECT_FALSE(driver->isShown("布置任务，百忙不乱"));
    // The factory refers to searchArguments, a local variable, so it must not stay registered
    // after the test.
    ScreenFactoryRegistry::unregisterFactory("SubSearchViewController");

    // A task sent from the composer reloads the list.
    service.on("POST", "/api/tasks", ProjectRoutes::success(Json::object()));
    list->showCompose();
    driver->settle();
    auto composer = std::dynamic_pointer_cast<QZComposeTaskViewController>(driver->topController());
    ASSERT_NE(composer, nullptr);
    composer->titleTextView()->setText("新任务");
    // Both the count and the longer answer are set before sending, so the reload counts as new and
    // brings three tasks.
    const auto before = listRequests().size();
    serve({ "a1", "a2", "a3" });
    ASSERT_TRUE(driver->tap(QZComposeTaskViewController::kSendTitle));
    awaitRequest(before + 1);
    ASSERT_TRUE(settleUntil([&] { return list->activities(0).size() == 3; }));
}

TEST_F(MyTaskScreenTest, DeletingTheLastTaskInItsDetailLeavesTheEmptyRow)
{
    // Replaces the two tasks of the set-up before the list opens, so that a1 is the last one.
    serve({ "a1" });
    open();
    routes.reply("GET", "/api/projects/tasks/a1", ProjectRoutes::success(taskJson("a1", kMe, { kColleague })));
    routes.reply("PUT", "/api/projects/tasks/delete", ProjectRoutes::success(Json::object()));
    ASSERT_TRUE(driver->tap("任务a1"));
    auto detail = std::dynamic_pointer_cast<QZTaskDetailViewController2>(top());
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(settleUntil([&] { return wordsOf(*detail->taskNameLabel()) == "任务a1 "; }));
    const auto requests = listRequests().size();
    detail->handleDelete();
    ASSERT_TRUE(waitForText("删除成功"));
    // The detail closes itself this long after the deletion, and the clock has to be moved that
    // far by hand.
    clock.advance(QZTaskDetailViewController2::kDeletedCloseSeconds);
    ASSERT_TRUE(settleUntil([&] { return top() == list; }));
    EXPECT_TRUE(list->activities(0).empty());
    EXPECT_TRUE(driver->isShown("暂无内容"));
    // The service would still send a1, so the empty list comes from the list dropping the row
    // itself and not from a reload.
    EXPECT_EQ(listRequests().size(), requests);
}

TEST_F(MyTaskScreenTest, TheStoredPageShowsBeforeTheRequestGoesAndTheServersPageReplacesIt)
{
    open();
    const auto before = listRequests().size();
    // From here the server has b1 while the stored page holds a1 and a2, so the titles on screen
    // tell where a page came from.
    serve({ "b1" });
    navigation->popViewController(false);
    driver->settle();

    // Opened again: the stored page is drawn while the request waits for the
    // loop to come to rest, and the list counts as loading meanwhile.
    list = std::make_shared<QZMyTaskViewController>();
    push(list);
    clock.advance(0.25);
    driver->settle();
    EXPECT_TRUE(driver->isShown("任务a1"));
    EXPECT_TRUE(driver->isShown("任务a2"));
    EXPECT_TRUE(list->isLoading(0));
    // No request is under way yet although the list says it is loading. The pull delay has passed
    // and settle() has run, but the request goes out only during the settleUntil below.
    EXPECT_EQ(platform::HttpClient::shared().unfinishedCount(), 0u);

    ASSERT_TRUE(settleUntil([&] { return !list->isLoading(0); }));
    ASSERT_EQ(listRequests().size(), before + 1);
    EXPECT_EQ(listRequests().back().queryValue("type"), "4");
    EXPECT_EQ(listRequests().back().queryValue("offset"), "0");
    EXPECT_TRUE(driver->isShown("任务b1"));
    EXPECT_FALSE(driver->isShown("任务a1"));
    ASSERT_EQ(list->activities(0).size(), 1u);

    // A second reload before the first one's request went replaces it: one
    // request, not two.
    list->refreshTab(0);
    list->refreshTab(0);
    ASSERT_TRUE(settleUntil([&] { return !list->isLoading(0); }));
    // One request for the reopened screen and one for the two refreshes together.
    EXPECT_EQ(listRequests().size(), before + 2);
}

} // namespace projectclienttest
