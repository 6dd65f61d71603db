/*
 * Exercises the contact book screen in its several roles: department listing, phone book, member
 * removal, granted list and department picker, plus saving a member to the device. Tests configure
 * a screen, push it on the fixture's navigation stack, act through the driver and then compare
 * list contents, stack and recorded requests. Loads and server replies arrive later, so tests wait
 * on a condition before they look at the result. Address book permission and the fake server's
 * rights are set before the step that depends on them.
 */
#include <memory>
#include <string>
#include <vector>

#include "SDK/NetClient/QRBSkinManager.h"
#include "contacts/ContactContactBook.h"
#include "contacts/QZDepartPathView.h"
#include "contacts/QZDepartmentSettingViewController.h"
#include "contacts/SystemContactCell.h"
#include "platform/devices/AddressBookPerson.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "ContactScreensFixture.h"

namespace {

using Ids = std::vector<std::string>;

class GroupContactBookScreenTest : public ContactScreensFixture {
protected:
    // The group and the breadcrumb flag are set before the screen is handed back, so they are in
    // place when the caller pushes it.
    std::shared_ptr<QZGroupContactBookViewController> department(const std::string& id, bool breadcrumb = true)
    {
        auto screen = QZGroupContactBookViewController::create();
        screen->setParentGroup(ContactBook::fromId(id));
        screen->setBShowDepartNaviBar(breadcrumb);
        return screen;
    }
    // A section for which the screen gives no height shows up as -1, which keeps it apart from an
    // explicit height of 0.
    std::vector<double> headerHeights(QZGroupContactBookViewController& screen)
    {
        std::vector<double> heights;
        auto& table = *screen.tableView();
        for (int s = 0; s < table.numberOfSections(); ++s)
            heights.push_back(screen.heightForHeader(table, s).value_or(-1));
        return heights;
    }
    std::vector<std::string> segmentTexts(QZGroupContactBookViewController& screen)
    {
        std::vector<std::string> texts;
        for (const auto& label : screen.pathView()->segments())
            texts.push_back(label->text());
        return texts;
    }
    static platform::AddressBookPerson person(const std::string& name, const std::string& phone)
    {
        platform::AddressBookPerson p;
        p.setLastName(name);
        p.addPhone(phone, "手机");
        return p;
    }
};

TEST_F(GroupContactBookScreenTest, DepartmentListingsBreadcrumbAndHeaders)
{
    // The breadcrumb adds the row with id "7" to the first section; without it "d3" has only its
    // members. The 22 point header appears just where sub-departments sit above the members: "d1"
    // gives 0 and 22, "d3" gives 0 and 0.
    struct Case {
        const char* what;
        const char* id;
        bool breadcrumb;
        std::vector<Ids> sections;
        std::vector<double> headers;
    };
    const Case cases[] = {
        { "sub-departments under the breadcrumb", "d1", true, { { "7", "d2" }, { "u1", "u2" } }, { 0, 22 } },
        { "the breadcrumb alone above the members", "d3", true, { { "7" }, { "u1", "u5" } }, { 0, 0 } },
        { "no breadcrumb, no sub-departments", "d3", false, { { "u1", "u5" } }, { 0 } },
        { "an empty department", "d5", true, { { "7" } }, { 0 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto screen = department(c.id, c.breadcrumb);
        push(screen);
        auto sections = idsBySection(screen->listContent());
        // Sorting inside each section leaves the order of rows unchecked, while the order of the
        // sections still counts.
        for (auto& section : sections)
            std::sort(section.begin(), section.end());
        EXPECT_EQ(sections, c.sections);
        EXPECT_EQ(headerHeights(*screen), c.headers);
        EXPECT_TRUE(screen->tableView()->sectionIndexTitles().empty()) << "no index in a department";
        // Each case starts again from the root, so no screen of an earlier department is left on
        // the stack.
        navigation->popToRootViewController(false);
        driver.settle();
    }
}

TEST_F(GroupContactBookScreenTest, BreadcrumbKeepsIdsAsTextsAndGoesBack)
{
    signInAs(false, false);
    auto sales = department("d1");
    push(sales);
    auto east = department("d2");
    push(east);
    // Separators are segments too, so names sit at the even indexes: 2 is the organisation, 4 is
    // "d1" and 6 is the listed "d2". The indexes used below depend on this.
    EXPECT_EQ(segmentTexts(*east), (Ids { "通讯录", " > ", "羽创科技", " > ", "销售部", " > ", "华东区", "    " }));
    const auto& segments = east->pathView()->segments();
    EXPECT_EQ(east->pathView()->segmentId(*segments[2]), "org1") << "an organisation id that is no number";
    EXPECT_EQ(east->pathView()->segmentId(*segments[4]), "d1");
    EXPECT_FALSE(east->pathView()->segmentId(*segments[6])) << "the listed department is not a way back";

    // Takes a picture only when the environment variable names a folder; the test's result doesn't
    // depend on it.
    if (const char* shots = std::getenv("CONTACT_SHOTS"))
        driver.screenshot(std::string(shots) + "/department.png");
    driver.tap(segments[4]);
    // The very screen pushed earlier has to come back, not a new one for the same department.
    EXPECT_EQ(navigation->topViewController(), sales);

    // No screen of the organisation on the stack: one is put below and shown.
    auto organisation = sales->pathView()->segments()[2];
    driver.tap(organisation);
    auto top = std::dynamic_pointer_cast<QZGroupContactBookViewController>(navigation->topViewController());
    ASSERT_TRUE(top && top != sales);
    EXPECT_TRUE(top->parentGroup()->isDepartmentGroup());
    // Two screens, not three: the sales screen has left the stack, so going back from the
    // organisation leads to the root.
    EXPECT_EQ(navigation->viewControllers().size(), 2u) << "the root and the organisation's screen";
    auto topLevel = idsBySection(top->listContent());
    ASSERT_FALSE(topLevel.empty());
    EXPECT_NE(std::find(topLevel[0].begin(), topLevel[0].end(), "d1"), topLevel[0].end());
}

TEST_F(GroupContactBookScreenTest, DepartmentSettingsOpenFromTheNamedBarButton)
{
    // Both kinds of user have to reach the same settings screen. Signing in comes first, so each
    // round builds its department screen under the right user.
    for (const bool admin : { true, false }) {
        SCOPED_TRACE(admin ? "administrator" : "member");
        signInAs(admin, false);
        auto sales = department("d1");
        push(sales);
        ASSERT_TRUE(driver.tap("QZGroupContactBookViewController.settings"));
        driver.settle();
        auto settings = std::dynamic_pointer_cast<QZDepartmentSettingViewController>(navigation->topViewController());
        ASSERT_TRUE(settings) << "the department's settings, not a stand-in";
        ASSERT_TRUE(settings->department());
        EXPECT_EQ(settings->department()->cid(), "d1");
        navigation->popToRootViewController(false);
        driver.settle();
    }
}

TEST_F(GroupContactBookScreenTest, PhoneBookAsksThenListsAndMarksActivatedNumbers)
{
    platform::AddressBook::seedPeople({ person("老王", "13800000009"), person("老李", "13911112222") });
    // Builds a fresh screen on each call, since the test needs one for granted and another for
    // denied access.
    auto phoneBook = [] {
        auto screen = QZGroupContactBookViewController::create();
        screen->setParentGroup(Contact::createWithSpecialGroup(Contact::kGroupSystem, std::nullopt));
        screen->setBSelMode(true);
        return screen;
    };
    auto screen = phoneBook();
    push(screen);
    // Pushing the screen only asks for access. The list has to stay empty until the request is
    // answered below.
    ASSERT_EQ(platform::AddressBook::pendingAccessRequests(), 1u) << "not decided yet: asked";
    EXPECT_TRUE(screen->listContent().empty());
    platform::AddressBook::answerAccessRequest(true);
    // Waits for both conditions, because "not loading" alone could already hold before the load
    // has begun.
    ASSERT_TRUE(testsupport::runUntil([&] {
        driver.settle();
        return !screen->bInLoading() && !screen->listContent().empty();
    }));
    std::map<std::string, std::string> statusByName;
    std::map<std::string, bool> accessoryByName;
    // Rows are collected by name because neither their order nor their section matters here.
    for (int s = 0; s < screen->tableView()->numberOfSections(); ++s)
        for (int r = 0; r < screen->tableView()->numberOfRows(s); ++r) {
            auto row = std::dynamic_pointer_cast<SystemContactCell>(screen->cellForRow(*screen->tableView(), { s, r }));
            ASSERT_TRUE(row);
            statusByName[row->nameLabel()->text()] = row->getStatus();
            accessoryByName[row->nameLabel()->text()] = bool(row->accessoryView());
        }
    EXPECT_EQ(statusByName["老王"], "已激活");
    EXPECT_FALSE(accessoryByName["老王"]) << "the number already belongs to a colleague";
    // A name missing from the map would also read as an empty status; the accessory check on the
    // next line is what proves that this row was listed.
    EXPECT_EQ(statusByName["老李"], "");
    EXPECT_TRUE(accessoryByName["老李"]);
    navigation->popToRootViewController(false);
    driver.settle();

    // Set before the second screen is pushed, so that this one meets a refusal instead of asking:
    // the warning must be up without any waiting.
    platform::AddressBook::setAuthorizationStatus(platform::AuthorizationStatus::Denied);
    auto denied = phoneBook();
    push(denied);
    auto alert = driver.visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "提示");
    EXPECT_NE(alert->message().find(QRBSkinManager::shareInstance().appName()), std::string::npos);
    EXPECT_TRUE(denied->listContent().empty());
    driver.answerAlert("确定");
}

TEST_F(GroupContactBookScreenTest, OwnerRemovesMembersWithOneDelete)
{
    signInAs(true, false);
    auto members = QZGroupContactBookViewController::create();
    members->setParentGroup(Contact::createWithSpecialGroup(Contact::kGroupThreadMember, std::string("g1")));
    members->setBMemberListMode(true);
    members->setBIsOwend(1);
    // Filled by the callback of the member screen, so it stays empty until a removal has gone
    // through.
    Ids removed;
    members->setOnOKSel([&](const Contact::List& list) { removed = idsOf(list); });
    push(members);
    auto button = members->navigationItem().rightBarButtonItem();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->title(), "删除");
    button->trigger();
    driver.settle();
    auto chooser = std::dynamic_pointer_cast<QZGroupContactBookViewController>(navigation->topViewController());
    // The delete button opens a second screen of the same class for choosing, so the comparison
    // with the first is what shows that it was pushed.
    ASSERT_TRUE(chooser && chooser != members);
    EXPECT_FALSE(chooser->navigationItem().rightBarButtonItem()) << "no delete button while choosing";

    // Nothing chosen: "确定" does nothing.
    driver.tap(chooser->okbtn());
    ASSERT_TRUE(driver.visibleAlert());
    // The confirmation appears even for an empty choice and counts 0; confirming it must not reach
    // the server.
    EXPECT_EQ(driver.visibleAlert()->title(), "确定删除0位成员");
    driver.answerAlert("确定");
    EXPECT_TRUE(requestsTo("DELETE", "/api/group/batch").empty());

    clock.advance(1);
    tapRow(*chooser->tableView(), chooser->listContent(), "u2");
    // Refused by the server: the screen keeps its choice.
    {
        // The flag is changed under its lock, and the inner block releases the lock before the
        // tap, so it is not held while the delete is handled.
        std::lock_guard<std::mutex> lock(rightsLock);
        serverAdmin = false;
    }
    driver.tap(chooser->okbtn());
    EXPECT_EQ(driver.visibleAlert()->title(), "确定删除1位成员");
    driver.answerAlert("确定");
    ASSERT_TRUE(waitForRequests("DELETE", "/api/group/batch", 1));
    // Index 0 is this delete because the empty confirmation sent none. All chosen members travel
    // in one request, as a list beside the group's id.
    EXPECT_EQ(requestsTo("DELETE", "/api/group/batch")[0].json().value_or(Json()),
        (Json { { "groupId", "g1" }, { "userIds", { "u2" } } }));
    ASSERT_TRUE(testsupport::runUntil([&] { return driver.isShown("您没有权限进行此操作"); }));
    EXPECT_EQ(navigation->topViewController(), chooser);
    // Keeping the choice lets the second attempt below go straight to the confirm button without
    // tapping the row again.
    EXPECT_EQ(idsOf(chooser->selectedContent()), Ids { "u2" });

    {
        std::lock_guard<std::mutex> lock(rightsLock);
        serverAdmin = true;
    }
    driver.tap(chooser->okbtn());
    driver.answerAlert("确定");
    // Success is seen through the first screen's callback, which receives the removed members; by
    // then the chooser must have left the stack.
    ASSERT_TRUE(testsupport::runUntil([&] {
        driver.settle();
        return removed == Ids { "u2" };
    }));
    EXPECT_EQ(navigation->topViewController(), members);
}

TEST_F(GroupContactBookScreenTest, FailedGrantsLeaveTheListReloadable)
{
    // The failure is in the body's "status", and the load has to end on it although no list
    // arrives.
    service.on("GET", "/api/crm-authorize/customer/principalIds",
        testsupport::FakeRestReply::json({ { "status", "500" }, { "message", "服务器忙" } }));
    auto screen = QZGroupContactBookViewController::create();
    screen->setParentGroup(Contact::createWithSpecialGroup(Contact::kGroupMyDepartmentAndMember, std::nullopt));
    screen->setBSelMode(true);
    push(screen);
    ASSERT_TRUE(waitForRequests("GET", "/api/crm-authorize/customer/principalIds", 1));
    ASSERT_TRUE(testsupport::runUntil([&] { return !screen->bInLoading(); })) << "a failure ends the load";
    EXPECT_TRUE(screen->listContent().empty());

    // The new reply must be registered before the reload. The request count below is cumulative,
    // so the second load is awaited with 2.
    service.on("GET", "/api/crm-authorize/customer/principalIds",
        testsupport::FakeRestReply::json({ { "status", "0" },
            { "data", { { "departmentIdFeed", { { "items", { "d4" } } } }, { "employeeIdFeed", { { "items", { "u9" } } } } } } }));
    screen->reloadData();
    ASSERT_TRUE(waitForRequests("GET", "/api/crm-authorize/customer/principalIds", 2));
    ASSERT_TRUE(testsupport::runUntil([&] { return !screen->bInLoading() && !screen->listContent().empty(); }));
    EXPECT_EQ(idsOf(screen->listContent()[0]), Ids { "d4" });
    EXPECT_EQ(screen->sectionTitles()[1], "部");
}

TEST_F(GroupContactBookScreenTest, DepartmentPickerChoosesADepartmentAtOnce)
{
    Ids chosen;
    auto picker = makeDepartmentPicker(false, [&](const Contact::List& list) { chosen = idsOf(list); });
    push(picker);
    EXPECT_EQ(picker->navigationItem().title(), "选择部门");
    EXPECT_TRUE(picker->banner()->isHidden()) << "single selection has no strip";
    tapRow(*picker->tableView(), picker->listContent(), "d4");
    // One tap on the row is enough: there is no confirm step in between.
    EXPECT_EQ(chosen, Ids { "d4" });
}

TEST_F(GroupContactBookScreenTest, SavedOnlyWhenTheAddressBookTookTheMember)
{
    platform::AddressBook::setAuthorizationStatus(platform::AuthorizationStatus::Authorized);
    struct Case {
        bool deviceRefuses;
        const char* shown;
        // Total people on the device, not those added by one case. The refusing case has to come
        // first: 0 after it, 1 after the successful save, and still 1 after the denied attempt
        // below.
        std::size_t people;
    } cases[] = { { true, "保存失败", 0 }, { false, "保存成功", 1 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        // Clears the messages of the round before, so that the text awaited below can only come
        // from this save.
        AlertBox::removeBoxes();
        platform::AddressBook::setSaveFails(c.deviceRefuses);
        QZGroupContactBookViewController::saveContactToMobile(ContactBook::fromId("u5"));
        ASSERT_TRUE(testsupport::runUntil([&] {
            driver.settle();
            return driver.isShown(c.shown);
        }));
        EXPECT_EQ(platform::AddressBook::devicePeople().size(), c.people);
    }
    platform::AddressBook::setSaveFails(false);
    // Refused access: the warning, nothing saved.
    platform::AddressBook::setAuthorizationStatus(platform::AuthorizationStatus::Denied);
    QZGroupContactBookViewController::saveContactToMobile(ContactBook::fromId("u6"));
    ASSERT_TRUE(testsupport::runUntil([&] {
        driver.settle();
        return driver.visibleAlert() != nullptr;
    }));
    EXPECT_EQ(platform::AddressBook::devicePeople().size(), 1u);
    driver.answerAlert("确定");
}

} // namespace
