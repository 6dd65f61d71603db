/*
 * Checks the invitee screen by pushing it on a navigation stack, answering its invite request from
 * a fake service and reading the cells and views it ends up with. Each test registers its reply
 * before it first calls open, since the push alone has to set off the loading. The fixture uses
 * one event identifier for the stored event, the faked path and the screen, so these have to
 * change together.
 */
#include "work/calendar/OAInviteesViewController.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "app/AppTest.h"
#include "app/FakeServer.h"
#include "contacts/Contact.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "store/LocalCache.h"
#include "work/calendar/OAEvent.h"
#include "work/calendar/OAEventInvitedContactsCell.h"

using testsupport::FakeRestReply;
using testsupport::runUntil;

namespace {

// "被邀请人" as a table for an event of 王小明 (1001) kept in the store,
// against the fake service.
class OAInviteesViewControllerTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        ServerEnvironment::instance().setEnviroment(0);
        QZUser::currentUser().setUserId("1001");
        QZUser::currentUser().setOrganizationId("2001");
        ASSERT_TRUE(cache.openCommonDB());
        useFakeServer(service);
        event->setEventIdentifier("ev-7");
        event->setTitle("周会");
        event->setCreatorIdInfo(Contact::fromDict({ { "id", "1001" }, { "fullname", "王小明" }, { "type", "0" } }));
        event->setTimeRange(OATimeRange(clock.now(), clock.now() + 3600));
        ASSERT_TRUE(cache.insertEvent(*event));
        navigation = platform::NavigationController::create(std::make_shared<platform::ViewController>());
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        // LocalCache is one shared instance, so the stored event could outlive this test; it has
        // to go while the database is still open.
        cache.removeAllEvents();
        cache.closeDB();
    }
    std::shared_ptr<OAInviteesViewController> open(std::shared_ptr<OAEvent> shown)
    {
        auto screen = OAInviteesViewController::create();
        screen->setEvent(std::move(shown));
        navigation->pushViewController(screen, false);
        driver.settle();
        return screen;
    }
    // Matches a piece of the path instead of the full ev-7 path, so a request built from an empty
    // or different identifier is counted too.
    std::size_t inviteRequests() const
    {
        std::size_t count = 0;
        for (const auto& request : service.requests())
            count += request.method == "GET" && request.path.find("/invite") != std::string::npos;
        return count;
    }

    testsupport::VirtualClock clock;
    testsupport::FakeRestService service;
    LocalCache& cache = LocalCache::instance();
    std::shared_ptr<OAEvent> event = std::make_shared<OAEvent>();
    std::shared_ptr<platform::NavigationController> navigation;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    // Members are initialised in declaration order, so window has to stay above driver, which is
    // built from it.
    platform::testing::ScreenDriver driver { window };
};

TEST_F(OAInviteesViewControllerTest, RowsGroupTheAnswersWithoutTheCreator)
{
    // Five entries give three groups: 1001 is the creator and drops out, 1002 accepted with a
    // numeric 1, 1004 refused with the string "2", and 1003 with "0" joins 1005, which has no
    // status, as unanswered. Were the creator counted, the last title would read 已接受(2).
    service.on("GET", "/api/schedule/ev-7/invite", FakeRestReply::json({ { "status", "0" },
        { "data", { { "singleInvited", { { { "userId", "1001" }, { "inviteStatus", 1 } }, { { "userId", "1002" }, { "inviteStatus", 1 } },
                                          { { "userId", "1003" }, { "inviteStatus", "0" } }, { { "userId", "1004" }, { "inviteStatus", "2" } },
                                          { { "userId", "1005" } } } } } } }));
    auto screen = open(event);
    EXPECT_EQ(screen->title(), "被邀请人");
    ASSERT_TRUE(runUntil([&] { return screen->cells().size() == 3; }));
    driver.settle();
    std::vector<std::string> titles;
    for (const auto& cell : screen->cells())
        titles.push_back(cell->title()->text());
    EXPECT_EQ(titles, (std::vector<std::string> { "已拒绝(1)", "未处理(2)", "已接受(1)" }));
    EXPECT_EQ(screen->tableView()->numberOfRows(0), 3);
    // The middle group holds two people, so its cell must be taller than a bare title.
    EXPECT_GT(screen->cells()[1]->cellHeight(), OAEventInvitedContactsCell::kTitleHeight);
    EXPECT_FALSE(driver.isVisible(*screen->failureView()));
    EXPECT_EQ(screen->view()->backgroundColor(), platform::Color::rgb(242, 244, 248));
}

TEST_F(OAInviteesViewControllerTest, AFailureShowsTheFailureViewAndAnEmptyIdAsksNothing)
{
    service.on("GET", "/api/schedule/ev-7/invite", FakeRestReply::json({ { "status", "1" }, { "message", "服务繁忙" } }));
    auto screen = open(event);
    ASSERT_TRUE(runUntil([&] { return !screen->failureView()->isHidden(); }));
    driver.settle();
    EXPECT_TRUE(screen->tableView()->isHidden());
    EXPECT_TRUE(driver.isShown("服务繁忙"));
    EXPECT_TRUE(screen->cells().empty());
    EXPECT_EQ(screen->view()->backgroundColor(), platform::Color::whiteColor());

    // The first screen may already have asked, so the check compares against this count and not
    // against zero.
    const auto before = inviteRequests();
    auto nameless = open(std::make_shared<OAEvent>());
    // Moves virtual time on so that a request made after a short delay would be counted as well.
    clock.advance(1);
    driver.settle();
    EXPECT_EQ(inviteRequests(), before);
    EXPECT_TRUE(nameless->cells().empty());
}

} // namespace
