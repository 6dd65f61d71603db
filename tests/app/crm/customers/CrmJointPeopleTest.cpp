/*
 * Drives the joint followers screen of a customer against scripted replies, after two plain tests
 * of its tile layout and department text. The fixture fills the shared contact directory, and a
 * test then scripts the view reply, pushes the screen and acts on it directly or through the
 * contact picker. Results are read back from three sides: the screen's own lists and title, the
 * requests that were sent, and the notifications that were posted. Held replies and a test clock
 * let the tests act while a request is waiting and measure delays. Routes have to be scripted
 * before the action that sends the request.
 */
#include "crm/customers/CrmJointPeopleCreateViewController.h"

#include <nlohmann/json.hpp>

#include <map>

#include "../CrmScreenTest.h"
#include "SDK/customViews/Avatars/OAProfileIconRectView.h"
#include "approvals/ReviewActionRules.h"
#include "contacts/QZContactBookViewController.h"
#include "contacts/QZContactDoc.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/customers/CrmCustomerDetailController.h"
#include "crm/customers/CrmCustomerRowCells.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

using testsupport::CrmRoutes;

TEST(CrmJointGridLayoutTest, EveryTileOfEveryRowStaysOnScreen)
{
    // Tiles are 70 wide with a margin of 10 on both sides. Width 355 leaves 335, room for 4 tiles
    // (280) but not 5 (350); width 375 leaves 355, which just holds 5.
    struct Case {
        double width;
        int perRow;
    } cases[] = { { 320, 4 }, { 355, 4 }, { 375, 5 }, { 414, 5 } };
    for (const auto& c : cases) {
        const CrmJointGridLayout grid(c.width);
        EXPECT_EQ(grid.perRow(), c.perRow) << c.width;
        for (std::size_t n = 0; n <= 30; ++n) {
            // Rounds up to whole rows: with 5 per row, 6 tiles give (6 + 4) / 5 = 2 rows and a
            // height of 180. No tiles give 0 rows, so only the 20 of margin remains.
            const std::size_t rows = (n + std::size_t(c.perRow) - 1) / std::size_t(c.perRow);
            EXPECT_EQ(grid.height(n), double(rows) * 80 + 20) << c.width << " " << n;
            for (std::size_t i = 0; i < n; ++i) {
                const auto frame = grid.frameOf(i);
                EXPECT_GE(frame.x(), 10) << c.width << " tile " << i;
                // Width 414 is the case that needs the limit on the gap: 394 - 350 leaves 44
                // spare, and a third of it (14) in four gaps would take 56 and push the fifth tile
                // past the margin.
                EXPECT_LE(frame.maxX(), c.width - 10) << c.width << " tile " << i;
                EXPECT_EQ(frame.y(), double(i / std::size_t(c.perRow)) * 80 + 10);
                EXPECT_EQ(frame.width(), 70);
            }
        }
    }
    // The row's spare width: a third of it between tiles where that fits.
    EXPECT_EQ(CrmJointGridLayout(355).frameOf(1).x(), 10 + 70 + 18);
    // Width 320 has 300 - 280 = 20 spare, and a third of that, rounded down, is 6. For 355 the
    // spare 55 gives 18 in the same way.
    EXPECT_EQ(CrmJointGridLayout(320).frameOf(3).x(), 10 + 3 * (70 + 6));
}

TEST(CrmJointDepartmentTextTest, LeavesOutTheOrganisationAndDirectParents)
{
    // Maps a department id to its parent's id and its own name. The organisation itself has no
    // entry, so both lookups below return an empty text for it, as they do for the unknown id
    // "gone".
    const std::map<std::string, std::pair<std::string, std::string>> tree {
        { "d1", { "org", "研发部" } }, { "d2", { "d1", "移动组" } }, { "d3", { "d2", "iOS组" } }, { "d4", { "org", "市场部" } },
    };
    const auto parentOf = [&](const std::string& id) { return tree.count(id) ? tree.at(id).first : std::string(); };
    const auto nameOf = [&](const std::string& id) { return tree.count(id) ? tree.at(id).second : std::string(); };
    struct Case {
        std::vector<std::string> ids;
        std::string text;
    } cases[] = {
        { {}, "" },
        { { "org" }, "" },
        { { "org", "d4" }, "市场部" },
        { { "d1", "d2" }, "移动组" },
        { { "d2", "d1", "d4" }, "移动组、市场部" },
        // Only direct parents go: a grandparent stays.
        { { "d1", "d3" }, "研发部、iOS组" },
        { { "d1", "d2", "d3" }, "iOS组" },
        { { "gone", "d4" }, "市场部" },
    };
    // The text keeps the order of the ids given. In { d2, d1, d4 } d1 drops out as the parent of
    // d2, and d2 still comes before d4.
    for (const auto& c : cases)
        EXPECT_EQ(crmJointDepartmentText(c.ids, "org", parentOf, nameOf), c.text) << c.ids.size();
}

// Fixture with two nested departments and six users in the contact directory. User 1001 belongs to
// both departments, which is what makes the direct parent rule visible on the owner's row.
class CrmJointPeopleTest : public crmtest::CrmScreenTest {
protected:
    void SetUp() override
    {
        CrmScreenTest::SetUp();
        // The same id is the parentId of department 3001 below, which makes that department a
        // direct child of the organisation.
        QZUser::currentUser().setOrganizationId(std::string("2001"));
        // The hook is set before the directory opens, so opening it already sees a logged-out
        // user.
        doc.hooks().isLoggedIn = [] { return false; };
        doc.openContactDoc();
        doc.waitForMerges();
        Json entries = Json::array({
            { { "id", "3001" }, { "type", "3" }, { "fullname", "研发部" }, { "parentId", "2001" }, { "userIds", { "1001", "1002" } } },
            { { "id", "3004" }, { "type", "3" }, { "fullname", "移动组" }, { "parentId", "3001" }, { "userIds", { "1001" } } },
        });
        const char* names[] = { "王小明", "李娜", "张伟", "刘洋", "陈静", "a&b=c" };
        // The last id contains & and =, which have a meaning in a query string; the removal test
        // depends on it.
        const char* ids[] = { "1001", "1002", "1003", "1004", "1005", "a&b=c" };
        for (int i = 0; i < 6; ++i)
            entries.push_back({ { "id", ids[i] }, { "type", "1" }, { "fullname", names[i] }, { "status", "1" } });
        doc.mergeContacts(entries, false);
        // Merges have to finish before a test starts, because the screen and confirm() look users
        // up in the directory by id.
        doc.waitForMerges();
        platform::Screen::main().setSize(375, 667);
    }
    void TearDown() override
    {
        // The observers registered by posted() capture this fixture, so they have to go before it
        // is destroyed.
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        CrmScreenTest::TearDown();
        window->setRootViewController(nullptr);
        doc.closeContactDoc();
        doc.waitForMerges();
        // The directory is a single shared instance. Hooks left on it would carry over into the
        // next test, as would the organisation id cleared below.
        doc.hooks() = {};
        QZUser::currentUser().setOrganizationId(std::nullopt);
    }

    // Scripts the reply that the screen loads for customer 7. Followers are wrapped as objects
    // with a principalId, and the operations decide what the user may change. Call it before
    // show(), which sends the request.
    void routeView(const std::vector<std::string>& joint, const std::vector<std::string>& operations,
                   const std::string& owner = "1001")
    {
        Json principals = Json::array();
        for (const auto& id : joint)
            principals.push_back({ { "principalId", id } });
        crm.route("GET", "customer/7/joint/view",
                  CrmRoutes::success({ { "item", { { "owner", owner }, { "principals", principals } } }, { "operations", operations } }));
    }
    // Opens the screen for customer 7 and returns once its load has been answered. The id and the
    // refresh callback are set before the push, since the push starts the load. The returned
    // pointer keeps the screen alive after it is popped, so its state can still be read.
    std::shared_ptr<CrmJointPeopleCreateViewController> show(std::function<void()> refresh = nullptr)
    {
        auto screen = std::make_shared<CrmJointPeopleCreateViewController>();
        screen->setCustomerId(7);
        screen->setRefresh(std::move(refresh));
        navigation->pushViewController(screen, false);
        driver.settle();
        settleRequests();
        return screen;
    }
    // Ids of the follower tiles only. displayList() also holds the "+" and "-" entries, so the two
    // lists differ for a user who may edit.
    std::vector<std::string> tileIds(const CrmJointPeopleCreateViewController& screen) const
    {
        std::vector<std::string> out;
        for (const auto& tile : screen.iconsArray())
            out.push_back(tile->userData());
        return out;
    }
    // The picker on top of the stack, or null when another screen is there; callers check it
    // before use.
    std::shared_ptr<QZContactBookViewController> picker() const
    {
        return std::dynamic_pointer_cast<QZContactBookViewController>(driver.topController());
    }
    // The picker confirms the given users as a user's taps would leave them.
    void confirm(const std::shared_ptr<QZContactBookViewController>& book, const std::vector<std::string>& users)
    {
        Contact::List chosen;
        // Ids that the directory does not hold are skipped, so a mistyped id would shorten the
        // selection without a failure here.
        for (const auto& id : users)
            if (auto contact = ContactBook::fromId(id))
                chosen.push_back(contact);
        book->setSelectedContacts(chosen);
        book->onSelOK();
        driver.settle();
    }
    // Counts the notifications of one name from now on and returns the index to pass to count().
    // The name is captured as a pointer, so it has to stay valid until TearDown removes the
    // observer; literals and constants do.
    int posted(const char* name)
    {
        auto count = std::make_shared<int>(0);
        counters.push_back(count);
        platform::NotificationCenter::defaultCenter().addObserver(this, name, [this, count, name](const platform::Notification&) {
            ++*count;
            postedAt.emplace_back(name, clock.now());
        });
        return int(counters.size()) - 1;
    }
    int count(int counter) const { return *counters[std::size_t(counter)]; }

    QZContactDoc& doc = QZContactDoc::instance();
    std::vector<std::shared_ptr<int>> counters;
    // Name and clock time of each observed notification in the order of arrival, shared by all
    // counters so that order and distance can be compared.
    std::vector<std::pair<std::string, double>> postedAt;
};

TEST_F(CrmJointPeopleTest, RightsDecideTheTilesAndTheChangeButton)
{
    // JOINT_CHANGE adds the "+" and "-" entries and OWNER_CHANGE shows the change button. The four
    // cases cover each right with and without the other.
    struct Case {
        std::vector<std::string> operations;
        std::vector<std::string> shown;
        bool changeButton;
    } cases[] = {
        { { "JOINT_CHANGE", "OWNER_CHANGE" }, { "1002", "1003", "+", "-" }, true },
        { { "JOINT_CHANGE" }, { "1002", "1003", "+", "-" }, false },
        { { "OWNER_CHANGE" }, { "1002", "1003" }, true },
        { {}, { "1002", "1003" }, false },
    };
    for (const auto& c : cases) {
        // A principal the directory does not hold is neither shown nor counted.
        routeView({ "1002", "9999", "1003" }, c.operations);
        auto screen = show();
        EXPECT_EQ(screen->displayList(), c.shown);
        EXPECT_EQ(tileIds(*screen), std::vector<std::string>({ "1002", "1003" }));
        EXPECT_EQ(screen->title(), "联合跟进人(3)") << "two followers and the owner";
        auto owner = std::dynamic_pointer_cast<CrmOwnerFollowUpPeopleCell>(
            screen->tableView()->cellForRow(platform::IndexPath { 0, 0 }));
        ASSERT_TRUE(owner);
        EXPECT_EQ(owner->name()->text(), "王小明");
        EXPECT_EQ(owner->department()->text(), "移动组") << "the root and the direct parent are left out";
        EXPECT_EQ(!owner->changeOwner()->isHidden(), c.changeButton);
        // Delete mode only for an editor; the background ends it.
        screen->deleteUser();
        // Four entries mean two followers plus "+" and "-", so the size tells whether this case
        // has JOINT_CHANGE.
        EXPECT_EQ(screen->isDeleting(), c.shown.size() == 4);
        EXPECT_EQ(screen->iconsArray()[0]->showDeleteBadge(), c.shown.size() == 4);
        screen->tapOnBackground();
        EXPECT_FALSE(screen->isDeleting());
        // Back to the root, so that the next case pushes a new screen that loads with its own
        // rights.
        navigation->popToRootViewController(false);
        driver.settle();
    }
}

TEST_F(CrmJointPeopleTest, AddingSendsTheNewPicksOnceAndPutsTheReplyFirst)
{
    routeView({ "1002" }, { "JOINT_CHANGE" });
    int refreshed = 0;
    auto screen = show([&] { ++refreshed; });
    screen->addUser();
    driver.settle();
    auto book = picker();
    ASSERT_TRUE(book);
    EXPECT_EQ(book->screenTitle(), "添加联合跟进人");
    // The reply lists the new followers in the opposite order to the request. The final order
    // 1004, 1003, 1002 therefore shows that the reply decides, not the picks.
    crm.route("POST", "customer/7/joint", CrmRoutes::success({ { "items", { "1004", "1003" } } }));
    // Holding the reply keeps the first request open while the picker confirms a second time.
    auto gate = crm.hold("POST", "customer/7/joint");
    // The ticked follower and owner are not sent again; a second
    // confirmation while the first waits sends nothing.
    confirm(book, { "1002", "1001", "1003", "1004" });
    confirm(book, { "1002", "1001", "1003", "1004" });
    clock.advance(0.5);
    // The picker is already gone while the reply is still held, so closing it does not wait for
    // the server.
    EXPECT_EQ(driver.topController(), screen);
    EXPECT_TRUE(testsupport::runUntil([&] { return crm.bodiesSentTo("POST", "customer/7/joint").size() == 1; }));
    gate->release();
    settleRequests();
    const auto bodies = crm.bodiesSentTo("POST", "customer/7/joint");
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0], Json({ { "principalIds", { "1003", "1004" } } }));
    EXPECT_EQ(screen->userIds(), std::vector<std::string>({ "1004", "1003", "1002" }));
    EXPECT_EQ(screen->title(), "联合跟进人(4)");
    // The change has succeeded, but the opener is not told until the screen is left.
    EXPECT_EQ(refreshed, 0);
    navigation->popViewController(false);
    driver.settle();
    EXPECT_EQ(refreshed, 1) << "leaving after a change refreshes the opener";
}

TEST_F(CrmJointPeopleTest, LeavingWithoutChangesRefreshesNothing)
{
    routeView({ "1002" }, { "JOINT_CHANGE" });
    int refreshed = 0;
    show([&] { ++refreshed; });
    navigation->popViewController(false);
    driver.settle();
    EXPECT_EQ(refreshed, 0);
}

TEST_F(CrmJointPeopleTest, RemovingSendsTheIdAsAnEncodedParameterOnce)
{
    routeView({ "1002", "a&b=c" }, { "JOINT_CHANGE" });
    auto screen = show();
    // Routed only for the removal; the view request was already answered inside show().
    crm.route("DELETE", "customer/7/joint", CrmRoutes::success(Json::object()));
    auto gate = crm.hold("DELETE", "customer/7/joint");
    screen->onMemberDelete("a&b=c");
    screen->onMemberDelete("a&b=c");
    // The view request and the removal make two. Waiting for both before the release makes sure
    // the second call came while the first was still open.
    EXPECT_TRUE(testsupport::runUntil([&] { return crm.sent().size() >= 2; }));
    gate->release();
    settleRequests();
    std::vector<CrmRoutes::Sent> deletes;
    for (const auto& sent : crm.sent())
        if (sent.method == "DELETE")
            deletes.push_back(sent);
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(deletes[0].path, "customer/7/joint");
    // Unencoded, principalId=a&b=c would be read as principalId "a" and a second parameter b with
    // the value "c".
    EXPECT_EQ(deletes[0].query.at("principalId"), "a&b=c");
    EXPECT_TRUE(deletes[0].bodyText.empty() || deletes[0].body().empty());
    EXPECT_EQ(screen->userIds(), std::vector<std::string>({ "1002" }));
    EXPECT_TRUE(screen->isChanged());

    // A refusal keeps the follower and says why.
    crm.fail("DELETE", "customer/7/joint", "40003", "你没有操作该客户的权限");
    screen->onMemberDelete("1002");
    settleRequests();
    EXPECT_EQ(screen->userIds(), std::vector<std::string>({ "1002" }));
    EXPECT_TRUE(driver.isShown("你没有操作该客户的权限"));
}

TEST_F(CrmJointPeopleTest, AnOwnerChangeLeavesTheCustomerScreensAndTellsTheListsASecondLater)
{
    routeView({ "1002" }, { "JOINT_CHANGE", "OWNER_CHANGE" });
    // Both observers are registered before the change, because a notification posted earlier would
    // not be counted.
    const int approvals = posted(kApprovalListKey);
    const int customers = posted("crmCustomerChanged");
    auto list = navigation->viewControllers().front();
    // The customer's detail, which the owner change leaves with this screen.
    navigation->pushViewController(CrmCustomerDetailController::controllerWithCustomer(
        std::make_shared<CrmCustomer>(Json { { "id", 7 }, { "name", "华东精密" } }), false), false);
    auto screen = show();
    crm.route("PUT", "customer/7/owner", CrmRoutes::success(Json::object()));
    screen->showOwnerList();
    driver.settle();
    auto book = picker();
    ASSERT_TRUE(book);
    EXPECT_EQ(book->screenTitle(), "选择负责人");
    // Confirming does not send the change yet: an alert first names the person picked, and the
    // request follows the answer.
    confirm(book, { "1003" });
    ASSERT_TRUE(driver.visibleAlert());
    EXPECT_EQ(driver.visibleAlert()->message(), "确认变更张伟为负责人？");
    // Later confirmations of the same picker are not asked again.
    confirm(book, { "1004" });
    EXPECT_EQ(screen->managerId(), "1003");
    ASSERT_TRUE(driver.answerAlert("确认"));
    // Leaving depends on both the reply and the navigation, so the loop settles the screen until
    // only the list remains.
    EXPECT_TRUE(testsupport::runUntil([&] {
        driver.settle();
        return navigation->viewControllers().size() == 1;
    }));
    settleRequests();
    ASSERT_EQ(crm.sent().back().method, "PUT");
    EXPECT_EQ(crm.sent().back().query.at("principalId"), "1003");
    EXPECT_EQ(navigation->viewControllers().front(), list);
    EXPECT_TRUE(driver.isShown("负责人变更成功"));
    // Just over one second, enough for the delayed customer notification; the recorded times then
    // prove the gap between the two.
    clock.advance(1.1);
    EXPECT_EQ(count(approvals), 1);
    EXPECT_EQ(count(customers), 1);
    ASSERT_EQ(postedAt.size(), 2u);
    EXPECT_EQ(postedAt[0].first, kApprovalListKey);
    EXPECT_EQ(postedAt[1].first, "crmCustomerChanged");
    EXPECT_NEAR(postedAt[1].second - postedAt[0].second, 1.0, 0.02) << "a second after the approvals are told";
}

TEST_F(CrmJointPeopleTest, ACancelledOwnerStaysFixedAndAFailedChangeKeepsThePicker)
{
    routeView({ "1002", "1003" }, { "JOINT_CHANGE", "OWNER_CHANGE" });
    auto screen = show();
    screen->showOwnerList();
    driver.settle();
    // Picks a person who is already a follower, then cancels, so the choice is remembered although
    // the owner has not changed.
    confirm(picker(), { "1003" });
    ASSERT_TRUE(driver.answerAlert("取消"));
    driver.settle();
    EXPECT_EQ(driver.topController(), screen);
    // The person picked cannot be removed now.
    screen->deleteUser();
    EXPECT_EQ(screen->iconsArray()[0]->showDeleteBadge(), true);
    EXPECT_EQ(screen->iconsArray()[1]->showDeleteBadge(), false);
    // Calling the removal directly shows that the rule holds in the method itself and not only
    // through the missing badge.
    screen->onMemberDelete("1003");
    settleRequests();
    EXPECT_TRUE(crm.bodiesSentTo("DELETE", "customer/7/joint").empty());

    crm.fail("PUT", "customer/7/owner", "40003", "你没有操作该客户的权限");
    screen->showOwnerList();
    driver.settle();
    // A newly opened picker asks again even though an earlier one was cancelled; only repeated
    // confirmations of the same picker are ignored.
    auto book = picker();
    confirm(book, { "1004" });
    ASSERT_TRUE(driver.answerAlert("确认"));
    EXPECT_TRUE(testsupport::runUntil([&] {
        driver.settle();
        return driver.isShown("你没有操作该客户的权限");
    }));
    // After a refusal the same picker is still on top, so another person can be chosen without
    // opening it again.
    EXPECT_EQ(driver.topController(), book);
}

TEST_F(CrmJointPeopleTest, ARecordHandedInIsShownWithoutARequest)
{
    auto screen = std::make_shared<CrmJointPeopleCreateViewController>();
    screen->setCustomerId(7);
    // A record handed in has another shape than the reply: followers are plain ids, and the rights
    // are the texts "1" and "0". It must be set before the push, or the screen would load from the
    // server.
    screen->setJointFollowupDic({ { "principals", { "1002" } }, { "owner", "1001" }, { "isModifyJoint", "1" }, { "isModifyOwner", "0" } });
    navigation->pushViewController(screen, false);
    driver.settle();
    EXPECT_TRUE(crm.sent().empty());
    EXPECT_EQ(screen->displayList(), std::vector<std::string>({ "1002", "+", "-" }));
    EXPECT_FALSE(screen->isModifyOwner());
    EXPECT_EQ(screen->title(), "联合跟进人(2)");
}

TEST_F(CrmJointPeopleTest, AFailedLoadSaysWhyAndAnIdOutsideTheWholeNumbersSendsNothing)
{
    crm.fail("GET", "customer/7/joint/view", "40012", "客户不存在");
    auto screen = show();
    EXPECT_TRUE(driver.isShown("客户不存在"));
    // Without a record there is neither a follower nor an owner to count, so the title shows 0 and
    // not 1.
    EXPECT_EQ(screen->title(), "联合跟进人(0)");

    auto stranger = std::make_shared<CrmJointPeopleCreateViewController>();
    stranger->setCustomerId(-3);
    navigation->pushViewController(stranger, false);
    settleRequests();
    // The one request is the failed load above; the screen with id -3 added none.
    EXPECT_EQ(crm.sent().size(), 1u);
}

} // namespace
