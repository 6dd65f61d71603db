/*
 * Runs the screens for viewing, changing, creating and choosing departments against the contact
 * directory and a fake REST service. A screen is pushed onto the navigation and its methods are
 * called as the user's actions would call them. The tests then look at the requests that went out,
 * the messages shown and the directory. Replies are registered before the action that asks for
 * them, and since requests and replies pass through other threads, their effects are waited for
 * rather than read at once.
 */
#include "contacts/QZDepartmentSettingViewController.h"

#include "app/contacts/MemberScreensFixture.h"
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZDepartment.h"
#include "contacts/QZDepartmentCreateViewController.h"
#include "contacts/QZSelectDepartCell.h"
#include "contacts/QZSelectDepartment.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

using testsupport::FakeRestReply;
using testsupport::runUntil;

namespace {

// The refusal and the acceptance differ in the status inside the body, where "0" stands for
// success.
const FakeRestReply kDepartmentRefused = FakeRestReply::json({ { "status", "403" }, { "message", "没有权限" } });
const FakeRestReply kDepartmentAccepted = FakeRestReply::json({ { "status", "0" }, { "data", Json::object() } });

class DepartmentScreensTest : public MemberScreensFixture {
protected:
    void SetUp() override
    {
        MemberScreensFixture::SetUp();
        // The signed-in user's own record has to be in the directory, with its role, before a
        // screen is opened. The merge runs in the background, hence the wait after it.
        doc.mergeContacts(Json::array({ { { "id", kMe }, { "type", "1" }, { "fullname", "张三" }, { "status", "1" }, { "roles", { "1" } } } }), false);
        doc.waitForMerges();
    }
    // Pushes a new screen and lets it settle. An empty id leaves the department unset, as the
    // creation screen needs it; otherwise the department is given before the push, so that the
    // screen has it when it appears.
    template<class Screen>
    std::shared_ptr<Screen> open(const std::string& departmentId)
    {
        auto screen = std::make_shared<Screen>();
        if (!departmentId.empty())
            screen->setDepartment(doc.getContactWithId(departmentId));
        navigation->pushViewController(screen, false);
        driver->settle();
        driver->wait(0.1);
        return screen;
    }
    // The PUT bodies sent for the department, in order.
    std::vector<Json> puts(const std::string& path)
    {
        std::vector<Json> bodies;
        for (const auto& request : requestsTo("PUT", path))
            bodies.push_back(request.json().value_or(nullptr));
        return bodies;
    }
};

} // namespace

TEST_F(DepartmentScreensTest, TheDirectorysDepartmentOpensWithoutARequest)
{
    auto known = open<QZDepartmentSettingViewController>("d1");
    settleReplies();
    EXPECT_TRUE(requestsTo("GET", "organizations/d1").empty());
    EXPECT_EQ(known->title(), "部门资料");
    EXPECT_EQ(known->userIds(), (std::vector<std::string> { "u1", "u2" }));
    EXPECT_EQ(known->groupName(), "销售部");

    // Registered before the screen opens, because the request for d5 goes out with the opening.
    service.on("GET", "/api/organizations/d5", FakeRestReply::json({ { "status", "0" },
        { "data", { { "fullname", "空部门" }, { "manager", { { "id", "u6" }, { "fullname", "周八" } } }, { "contacts", { { { "id", "u6" } }, { { "id", "u9" } } } } } } }));
    auto empty = open<QZDepartmentSettingViewController>("d5");
    ASSERT_TRUE(waitForRequests("GET", "organizations/d5", 1));
    // The request being seen does not mean that its reply was shown, so the members are waited for
    // separately.
    ASSERT_TRUE(runUntil([&] { driver->settle(); return empty->userIds().size() == 2; }));
    EXPECT_EQ(empty->managerFullname(), "周八");
    // Row 0 is u6, the first of the contacts and also the manager. The same user may not be
    // deleted from the list, as the next check shows.
    EXPECT_EQ(empty->getOwnerType(0), 2) << "the leader's mark";
    EXPECT_FALSE(empty->canDeleted("u6"));
}

// Choosing a manager takes two requests: the first sends the members with the new manager at the
// front, the second names the manager. The second depends on the first being accepted, so that
// nobody becomes manager of a department without being a member.
TEST_F(DepartmentScreensTest, ANewManagerGoesOutOnlyAfterTheMembersWereTaken)
{
    auto screen = open<QZDepartmentSettingViewController>("d1");
    // The members come from the stored directory on the store's queue: the
    // manager is chosen once they are shown, as a user would.
    ASSERT_TRUE(runUntil([&] { driver->settle(); return screen->userIds().size() == 2; }));
    // Counted before the refusal, so that the reloads after it can be told from requests made by
    // the opening.
    const auto gets = requestsTo("GET", "organizations/d1").size();

    // Refused member list: no manager request, and the department reloads.
    service.on("PUT", "/api/organizations/d1", kDepartmentRefused);
    screen->chooseManager("u6");
    ASSERT_TRUE(waitForRequests("PUT", "organizations/d1", 1));
    ASSERT_TRUE(waitForRequests("GET", "organizations/d1", gets + 2));
    settleReplies();
    // Comparing the whole list shows both that u6 was put before u1 and u2 and that no body with a
    // `managerId` followed.
    EXPECT_EQ(puts("organizations/d1"), (std::vector<Json> { { { "contactIds", { "u6", "u1", "u2" } } } }));

    // Accepted: the manager follows.
    service.on("PUT", "/api/organizations/d1", kDepartmentAccepted);
    // Sets the members back to the two there were, so the second choice does not start from a list
    // that may still hold u6.
    screen->setUserIds({ "u1", "u2" });
    screen->chooseManager("u9");
    // Three in all: the refused one from before, then the members and the manager. Their positions
    // in the list prove the order.
    ASSERT_TRUE(waitForRequests("PUT", "organizations/d1", 3));
    EXPECT_EQ(puts("organizations/d1").at(1), Json({ { "contactIds", { "u9", "u1", "u2" } } }));
    EXPECT_EQ(puts("organizations/d1").at(2), Json({ { "managerId", "u9" } }));
}

TEST_F(DepartmentScreensTest, MembersAreChangedOnTheServerAndTheManagerStays)
{
    auto screen = open<QZDepartmentSettingViewController>("d1");
    // u2 is made the manager here so that the first deletion is refused on the screen itself, with
    // a message and without a request.
    screen->setManagerId("u2");
    screen->onMemberDelete(doc.getUserWithId("u2"));
    EXPECT_TRUE(driver->isShown("不能删除部门负责人"));
    settleReplies(5);
    EXPECT_TRUE(requestsTo("PUT", "organizations/d1").empty());

    screen->onMemberDelete(doc.getUserWithId("u1"));
    ASSERT_TRUE(waitForRequests("PUT", "organizations/d1", 1));
    // The request carries the members that remain, not the one removed: u1 and u2 less u1 leaves
    // u2.
    EXPECT_EQ(puts("organizations/d1").back(), Json({ { "contactIds", { "u2" } } }));

    // Empty key or value: refused before anything is sent.
    std::optional<std::string> message;
    // The callback has run by the time the call returns, since the message is checked at once,
    // without any waiting.
    QZDepartmentSettingViewController::department("d1", "", "x",
        [&](const Json&, const std::optional<std::string>& m, const std::optional<std::string>&) { message = m; });
    EXPECT_EQ(message, "本地参数检查失败");
}

TEST_F(DepartmentScreensTest, DepartmentIdsAreOnePathSegment)
{
    doc.mergeContacts(Json::array({ { { "id", "d/../x?y" }, { "type", "3" }, { "fullname", "奇怪部门" }, { "parentId", kOrganizationId } } }), false);
    doc.waitForMerges();
    // The id holds a slash, dots and a question mark. Put into the address as it is, it would lead
    // to another path and turn "y" into a query; escaped, it arrives as one piece and is found
    // whole in the path, with no query value.
    open<QZDepartmentSettingViewController>("d/../x?y");
    ASSERT_TRUE(runUntil([&] {
        driver->settle();
        for (const auto& request : service.requests())
            if (request.path == "/api/organizations/d/../x?y")
                return request.queryValue("y").empty();
        return false;
    }));
}

TEST_F(DepartmentScreensTest, CreationRefusesWhatIsMissingThenPostsAndListsTheDepartmentAtOnce)
{
    auto screen = open<QZDepartmentCreateViewController>("");
    EXPECT_EQ(screen->title(), "创建部门");
    struct Step {
        std::function<void()> fill;
        const char* refusal;
    } steps[] = {
        { [] {}, "请设置上级部门" },
        { [&] { screen->setParentDepId("d1"); }, "请设置部门名称" },
        { [&] { screen->onChangeTitle("  新部门 \n"); }, "请设置部门负责人" },
    };
    for (const auto& step : steps) {
        step.fill();
        screen->createConfirm();
        EXPECT_TRUE(driver->isShown(step.refusal)) << step.refusal;
        // Lets the message go away, so that it is not still on the screen when the next step's
        // message is looked for.
        driver->wait(2.5);
    }
    EXPECT_TRUE(requestsTo("POST", "organizations").empty());

    // The manager joins the members at the front; later members follow.
    screen->onAddUser({ "u9" }, nullptr);
    screen->setManagerId("u6");
    screen->onChangeManager();
    screen->onAddUser({ "u5" }, nullptr);
    // u9 was added first, u6 went before it on becoming manager, and u5 was added behind both.
    EXPECT_EQ(screen->userIds(), (std::vector<std::string> { "u6", "u9", "u5" }));

    service.on("POST", "/api/organizations", FakeRestReply::json({ { "status", "0" },
        { "data", { { "id", "d77" }, { "fullname", "新部门" }, { "parentId", "d1" }, { "managerId", "u6" }, { "userIds", { "u6", "u9", "u5" } } } } }));
    bool created = false;
    screen->setDidCreateDepartment([&] { created = true; });
    screen->createConfirm();
    ASSERT_TRUE(waitForRequests("POST", "organizations", 1));
    // The name was typed with spaces and a line break around it and is sent without them. The
    // members keep the order seen on the screen.
    EXPECT_EQ(requestsTo("POST", "organizations").back().json().value_or(nullptr),
        Json({ { "parentId", "d1" }, { "fullname", "新部门" }, { "managerId", "u6" }, { "contactIds", { "u6", "u9", "u5" } } }));
    ASSERT_TRUE(runUntil([&] { driver->settle(); return created; }));
    // The department from the reply is in the directory by the time the owner is told, so a list
    // drawn from that callback can already show it.
    EXPECT_EQ(doc.getDepartWithId("d77")->fullName(), "新部门") << "before any synchronisation";
}

// The depth of a department is carried in its name by leading \x01 characters, four for each
// level: four give level 1 and eight give level 2. The cell moves its icon by 20 a level, to 15,
// 35 and 55, and must not show the marks themselves.
TEST_F(DepartmentScreensTest, TheChooserIndentsByDepthAndHandsBackItsChoice)
{
    struct Case {
        std::string name;
        int level;
    } cases[] = { { "销售部", 0 }, { "\x01\x01\x01\x01华东区", 1 }, { "\x01\x01\x01\x01\x01\x01\x01\x01上海组", 2 } };
    for (const auto& c : cases) {
        QZSelectDepartCell cell;
        cell.setName(c.name);
        EXPECT_EQ(cell.level(), c.level);
        EXPECT_EQ(cell.levelIcon()->frame().x(), 15 + 20.0 * c.level);
        EXPECT_EQ(cell.nameLabel()->text().find('\x01'), std::string::npos);
    }

    auto chooser = std::make_shared<QZSelectDepartment>();
    chooser->setSelectMode(1);
    // d4 is chosen from the start, so the call for it below takes it away again, while those for
    // d1 and d2 add them. What is left is d1 and d2.
    chooser->setSelectedIds({ "d4" });
    std::optional<Contact::List> chosen;
    chooser->setSelectFinishBlock([&](const Contact::List& list) { chosen = list; });
    navigation->pushViewController(chooser, false);
    driver->settle();
    chooser->changeSel("d1");
    chooser->changeSel("d4");
    chooser->changeSel("d2");
    chooser->onSave();
    // Checked right after `onSave()`, so the block has to be called within it.
    ASSERT_TRUE(chosen);
    std::vector<std::string> ids;
    for (const auto& contact : *chosen)
        ids.push_back(contact->cid());
    EXPECT_EQ(ids, (std::vector<std::string> { "d1", "d2" }));
    EXPECT_EQ(driver->topController(), chooser) << "the owner closes it";
}
