/*
 * Drives the notification centre's opener from a stored subject to the screen it puts up. A test
 * merges a subject into the store, reads the stored item back by its id, hands it to the opener
 * and then looks at three results: the returned kind, the screen on top of a real navigation
 * stack, and the requests that reached the fake service. Between subjects the stack is popped to
 * its root, so that a screen left by one case can't pass for the next. The tap gate is static
 * state and is tested apart, without the window.
 */
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "WorkbenchFixture.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "shell/QZPlaceholderViewController.h"
#include "work/detailPage/QZWorkStatusDetailViewController.h"
#include "workbench/NotifyCenterOpener.h"
#include "workbench/WorkbenchScreens.h"
#include "approvals/ApprovalScreens.h"
#include "projects/ProjectScreens.h"
#include "tasks/TaskScreens.h"
#include "work/attendances/AttendanceScreens.h"
#include "work/calendar/CalendarScreens.h"
#include "work/detailPage/WorkDetailScreens.h"

namespace {

using wbtest::subject;
using Kind = NotifyCenterOpener::Kind;

class NotifyCenterOpenerTest : public wbtest::WorkbenchStoreTest {
protected:
    // The driver is made on a window that already has its root, and the first settle leaves the
    // plain root controller on top, which is the state openedScreen() reports as "".
    void SetUp() override
    {
        WorkbenchStoreTest::SetUp();
        window = std::make_shared<platform::Window>();
        window->makeKeyAndVisible();
        root = std::make_shared<platform::ViewController>();
        nav = wrapInNavigationController(root);
        window->setRootViewController(nav);
        driver = std::make_unique<platform::testing::ScreenDriver>(window);
        driver->settle();
    }
    void TearDown() override
    {
        // Boxes are taken down through a static call, not through this window, so one left
        // standing could outlive the test that raised it.
        AlertBox::removeBoxes();
        driver.reset();
        nav.reset();
        window.reset();
        WorkbenchStoreTest::TearDown();
    }
    // The class of the screen now on top ("" for none opened); the missing
    // class of a placeholder, marked as such.
    std::string openedScreen()
    {
        driver->settle();
        auto top = nav->topViewController();
        if (top == root)
            return "";
        if (auto placeholder = std::dynamic_pointer_cast<QZPlaceholderViewController>(top))
            return placeholder->missingLine();
        // typeid gives the dynamic class only for a dereferenced polymorphic object; for the
        // shared_ptr it would name the pointer type. The name may be mangled, which is why
        // isScreen() searches inside it instead of comparing.
        const auto& shown = *top;
        return typeid(shown).name();
    }
    static bool isScreen(const std::string& opened, const std::string& className)
    {
        // An empty name needs its own branch: find("") succeeds in every string, so a wrongly
        // opened screen would pass as "nothing opened".
        if (className.empty())
            return opened.empty();
        // A placeholder's line can hold the wanted class name too, so the missing suffix has to be
        // absent before the screen counts as opened.
        return opened.find(className) != std::string::npos && opened.find(QZPlaceholderViewController::kMissingSuffix) == std::string::npos;
    }

    std::shared_ptr<platform::Window> window;
    std::shared_ptr<platform::ViewController> root;
    std::shared_ptr<platform::NavigationController> nav;
    std::unique_ptr<platform::testing::ScreenDriver> driver;
};

} // namespace

TEST_F(NotifyCenterOpenerTest, EachCodeOpensItsScreenAndMarksTheSubjectRead)
{
    // The screens as the app registers them.
    registerWorkDetailScreens();
    registerAttendanceScreens();
    registerTaskScreens();
    registerCalendarScreens();
    registerApprovalScreens();
    registerProjectScreens();
    registerWorkbenchScreens();
    struct Case {
        const char* code;
        const char* subType;
        Kind kind;
        const char* screen;
    };
    // Code, subtype, expected kind and expected screen. The kind and the screen are checked apart
    // because a CRM code returns its own kind while no screen appears.
    std::vector<Case> cases = {
        { "101", "", Kind::ObjectRoute, "QZReportDetailViewController" },
        { "102", "", Kind::ObjectRoute, "AttendanceDetailViewController" },
        { "103", "", Kind::ObjectRoute, "QZTaskDetailViewController2" },
        { "104", "", Kind::ObjectRoute, "PublishDetailVC" },
        { "105", "", Kind::ObjectRoute, "ShareDetailVC" },
        { "106", "", Kind::ObjectRoute, "OutDoorDetailVC" },
        { "107", "", Kind::ObjectRoute, "OAEventViewController" },
        { "302", "", Kind::Praise, "NotifyPraiseVC" },
        // The CRM reads and opens its records (its own tests); without it
        // the centre reads nothing.
        { "405", "", Kind::CrmCustomer, "" },
        { "406", "", Kind::CrmOpportunity, "" },
        { "407", "", Kind::CrmComment, "" },
        // The board inside the project module's drawer.
        { "600", "", Kind::Project, "KVDSimpleDrawerController" },
        { "601", "", Kind::ProjectTeam, "KVDGroupDetailViewController" },
        { "108", "", Kind::None, "" },
    };
    // These ten codes share one review screen and carry the subtype "leave"; with the fourteen
    // above they make 24 cases, s1 to s24.
    for (const char* code : { "211", "212", "213", "214", "215", "216", "217", "218", "219", "221" })
        cases.push_back({ code, "leave", Kind::Review, "ReviewDetailVC" });
    int n = 0;
    for (const auto& c : cases) {
        const std::string id = "s" + std::to_string(++n);
        store.mergeNotifyCenterItems(Json::array({ subject(id, c.code, 2, 1000 + n, c.subType) }));
        auto item = store.getLocalNotifyCenterItemsWithIDs({ id }).at(0);
        EXPECT_EQ(NotifyCenterOpener::openDetailViewController(item), c.kind) << c.code;
        // Both checks poll, as the screen and the read request may need several turns of the loop.
        // The id in the path ties the request to this case, and it is expected even for "108",
        // which opens nothing.
        EXPECT_TRUE(testsupport::runUntil([&] { return isScreen(openedScreen(), c.screen); })) << c.code << " opened " << openedScreen();
        EXPECT_TRUE(testsupport::runUntil([&] { return !requestsTo("/api/subject/chats/" + id).empty(); })) << c.code;
        nav->popToRootViewController(false);
        driver->settle();
    }
    for (const char* path : { "/api/customer", "/api/opportunity", "/api/followup" })
        EXPECT_TRUE(requestsTo(path).empty()) << path;
    AlertBox::removeBoxes();
    nav->popToRootViewController(false);
    driver->settle();
}

TEST_F(NotifyCenterOpenerTest, AFeedDetailGetsTheSubjectsUnreadCountAndMayDelete)
{
    // The factories below keep a reference to this local vector, so they have to be unregistered
    // before the test returns.
    std::vector<std::shared_ptr<QZWorkStatusDetailViewController>> made;
    for (const char* name : { "QZReportDetailViewController", "PublishDetailVC" })
        ScreenFactoryRegistry::registerFactory<std::string>(name, [&made](const std::string& id) -> std::shared_ptr<platform::ViewController> {
            auto screen = std::make_shared<QZWorkStatusDetailViewController>();
            screen->setObjectId(id);
            made.push_back(screen);
            return screen;
        });
    struct Case {
        const char* code;
        unsigned unread;
    };
    int n = 0;
    for (const Case& c : { Case { "101", 3 }, Case { "104", 0 } }) {
        const std::string id = "d" + std::to_string(++n);
        store.mergeNotifyCenterItems(Json::array({ subject(id, c.code, c.unread, 2000 + n) }));
        auto item = store.getLocalNotifyCenterItemsWithIDs({ id }).at(0);
        // Emptied for each case, so that size 1 means this subject made exactly one screen and
        // made[0] is that screen.
        made.clear();
        NotifyCenterOpener::openDetailViewController(item);
        ASSERT_EQ(made.size(), 1u) << c.code;
        // An unread count of 3 arrives as 3 and a count of 0 as 0, while deleting is allowed in
        // both cases.
        EXPECT_EQ(made[0]->nUnreadCount, c.unread) << c.code;
        EXPECT_TRUE(made[0]->canDelete) << c.code;
        EXPECT_EQ(made[0]->objectId(), item->objectId()) << c.code;
        nav->popToRootViewController(false);
        driver->settle();
    }
    for (const char* name : { "QZReportDetailViewController", "PublishDetailVC" })
        ScreenFactoryRegistry::unregisterFactory(name);
}

TEST_F(NotifyCenterOpenerTest, ACrmIdThatIsNoWholeNumberOpensAndAsksNothing)
{
    // Each id breaks the rule in its own way: trailing letter, fraction, nothing at all, leading
    // space, sign, and twenty nines, which exceed any 64-bit integer. The space matters because
    // the usual C number parsers skip it.
    for (const char* id : { "12a", "1.5", "", " 7", "-3", "99999999999999999999" })
        EXPECT_FALSE(NotifyCenterOpener::crmObjectId(id)) << id;
    EXPECT_EQ(NotifyCenterOpener::crmObjectId("405"), 405);

    Json bad = subject("c1", "405", 0, 1000);
    // The code stays a valid CRM code and only the object id is spoilt, so Kind::None must come
    // from the id.
    bad["objectId"] = "12a";
    store.mergeNotifyCenterItems(Json::array({ bad }));
    EXPECT_EQ(NotifyCenterOpener::openDetailViewController(store.getLocalNotifyCenterItemsWithIDs({ "c1" }).at(0)), Kind::None);
    // A request that must not happen can't be polled for, so the test gives it time to show up
    // before looking.
    driver->wait(0.2);
    EXPECT_TRUE(requestsTo("/api/customer").empty());
    EXPECT_EQ(openedScreen(), "");
}

TEST(NotifyCenterTapGateTest, ASecondTapWithinHalfASecondOpensNothing)
{
    // The gate's last tap is shared by the whole process, so it is reset before and after to keep
    // tests independent.
    NotifyCenterOpener::resetTapGateForTesting();
    EXPECT_TRUE(NotifyCenterOpener::acceptTap(100.0));
    EXPECT_FALSE(NotifyCenterOpener::acceptTap(100.49));
    // Exactly 0.5 s after the accepted tap is enough. The refused tap at 100.49 doesn't restart
    // the interval, or this one, 0.01 s later, would be refused too.
    EXPECT_TRUE(NotifyCenterOpener::acceptTap(100.5));
    NotifyCenterOpener::resetTapGateForTesting();
}
