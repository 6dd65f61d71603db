/*
 * Drives the member list, member detail, role list and contact picker of projects and teams
 * through a UI driver and a faked service, checking what is shown, which requests go out and how
 * the model changes. A test signs a user in, builds a container from JSON and hands it to a screen
 * pushed on the fixture's navigation stack; further screens open from there. The screens share
 * that container, so a removal or role change made in an upper screen is checked on the container
 * and on the list below it. Replies are registered before the tap that needs them, and delays pass
 * by advancing the fixture's clock.
 */
#include "KanbanBoardScreenFixture.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "projects/KVDGroupMemberViewController.h"
#include "projects/KVDMemberRoleListViewController.h"
#include "projects/KVDNavigatorController.h"
#include "projects/KVDProjectMemberDetailViewController.h"
#include "contacts/QZContactBookViewController.h"
#include "platform/ui/Button.h"

namespace projectclienttest {

// Projects and teams led by one user with one other member; the signed-in
// user is told per case.
class MemberScreensTest : public TaskScreenFixture {
public:
    // An id of its own beside kMe and kColleague, so a case picks a leader or a plain participant
    // just by choosing the signed-in user.
    static constexpr const char* kLeader = "3005";

    void SetUp() override
    {
        TaskScreenFixture::SetUp();
        // The address of pops is the observer's key, so removal must use the same address. The
        // callback holds this, which is why TearDown has to unregister it before the fixture
        // object goes.
        platform::NotificationCenter::defaultCenter().addObserver(&pops, KVDNavigatorController::kShouldPopToProjectRootNotification,
            [this](const platform::Notification&) { ++pops; });
    }
    void TearDown() override
    {
        platform::NotificationCenter::defaultCenter().removeObserver(&pops);
        TaskScreenFixture::TearDown();
    }
    // Gives a project "p1" or a team "t1" with the same three people, so one table of cases can
    // run over both kinds. The order of the JSON matters: the list shows kLeader at row 0, kMe at
    // row 1 and kColleague at row 2.
    static std::shared_ptr<KVDProjectMemberContainer> container(bool project)
    {
        const Json dict { { "id", project ? "p1" : "t1" }, { "title", project ? "官网改版" : "移动开发团队" },
            { "leadersInfo", Json::array({ personJson(kLeader) }) },
            { "participatorsInfo", Json::array({ personJson(kMe), personJson(kColleague) }) } };
        if (project)
            return QRBModel::objectWithDictionary<KVDProject>(dict);
        return QRBModel::objectWithDictionary<KVDProjectTeam>(dict);
    }
    // Returns the container's own contact, or null when the id is not a member. The removal case
    // relies on that null; callers that dereference the result must know the person is still
    // there.
    std::shared_ptr<Contact> memberOf(const KVDProjectMemberContainer& c, const std::string& id) const
    {
        for (const auto& m : c.allMembersInfo())
            if (m->cid() == id)
                return m;
        return nullptr;
    }
    // Counts the pop-to-root notices over a whole test and is not reset between cases, so checks
    // compare it with an earlier reading.
    int pops = 0;
};

TEST_F(MemberScreensTest, WhatEachUserSeesAndSends)
{
    struct Case {
        bool project;
        const char* me;      // the signed-in user
        const char* shown;   // whose detail opens
        // Also tells whether the signed-in user leads the container, which the header height check
        // below reuses.
        bool addButton;
        // Three when the detail offers leaving or removal, two when it offers neither.
        int sections;
        const char* footer;  // nullptr without the third section
        const char* request; // sent after confirming
    };
    // The outcome follows from who looks at whom. kLeader on kColleague may remove, kMe on kMe may
    // quit, and kMe on kColleague may do neither, so that detail has two sections and no request.
    // Projects and teams differ in wording and path alone.
    const Case cases[] = {
        { true, kLeader, kColleague, true, 3, "从项目中移除", "/api/projects/member/delete" },
        { true, kMe, kColleague, false, 2, nullptr, nullptr },
        { true, kMe, kMe, false, 3, "退出项目", "/api/projects/member/quit" },
        { false, kLeader, kColleague, true, 3, "从团队中移除", "/api/projects/team/member/remove" },
        { false, kMe, kColleague, false, 2, nullptr, nullptr },
        { false, kMe, kMe, false, 3, "退出团队", "/api/projects/team/member/quit" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.project ? "project " : "team ") + c.me + " on " + c.shown);
        // Set before the screens are built, because the add button and the third section depend on
        // who is signed in.
        QZUser::currentUser().setUserId(std::string(c.me));
        auto model = container(c.project);
        // Prefix of the visible texts: for a project the title is "项目", the header "项目成员" and the
        // leader's mark "项目管理员".
        const std::string kind = c.project ? "项目" : "团队";
        auto list = std::make_shared<KVDGroupMemberViewController>();
        list->setDataModel(model);
        push(list);
        EXPECT_EQ(list->title(), kind);
        EXPECT_EQ(bool(list->navigationItem().rightBarButtonItem()), c.addButton);
        EXPECT_TRUE(driver->isShown(kind + "成员")) << "the section header";
        EXPECT_TRUE(driver->isShown(kind + "管理员")) << "the leader's mark";
        ASSERT_EQ(list->allMembers().size(), 3u);
        EXPECT_EQ(list->allMembers().front()->cid(), kLeader) << "leaders first";

        // Rows follow the order given in container(): kMe is 1 and kColleague 2. The std::string
        // makes this a comparison of text, not of two pointers.
        const std::size_t row = c.shown == std::string(kMe) ? 1 : 2;
        list->didSelectRow(*list->tableView(), platform::IndexPath::forRow(int(row), 0));
        driver->settle();
        auto detail = std::dynamic_pointer_cast<KVDProjectMemberDetailViewController>(top());
        ASSERT_TRUE(detail);
        EXPECT_EQ(detail->numberOfSections(*detail->tableView()), c.sections);
        EXPECT_TRUE(driver->isShown(kind + "成员")) << "the role row";
        if (c.footer) {
            EXPECT_EQ(detail->quitGroupLabel()->text(), c.footer);
            // Section 2 holds the quit or remove row. Its header is 60 high when a leader removes
            // somebody and 20 when a user leaves on their own.
            EXPECT_EQ(detail->heightForHeader(*detail->tableView(), 2), c.addButton ? 60 : 20);
            // Read once ahead of both rounds: cancelling must leave the count equal to it,
            // confirming must push it higher.
            const std::size_t before = service.requests().size();
            // Asked first; the cancel is the default and sends nothing.
            detail->didSelectRow(*detail->tableView(), platform::IndexPath::forRow(0, 2));
            driver->settle();
            auto alert = driver->visibleAlert();
            ASSERT_TRUE(alert);
            ASSERT_TRUE(alert->preferredAction());
            EXPECT_EQ(alert->preferredAction()->title(), "取消");
            ASSERT_TRUE(driver->answerAlert("取消"));
            EXPECT_EQ(service.requests().size(), before);
            // Cancelling closed the alert, so the row is chosen a second time to reach the confirm
            // button.
            detail->didSelectRow(*detail->tableView(), platform::IndexPath::forRow(0, 2));
            driver->settle();
            ASSERT_TRUE(driver->answerAlert(c.shown == std::string(kMe) ? "退出" : "移除"));
            // The request is not there as soon as the button is pressed; back() would otherwise
            // still give an older one.
            ASSERT_TRUE(settleUntil([&] { return service.requests().size() > before; }));
            EXPECT_EQ(service.requests().back().path, c.request);
            if (c.shown == std::string(kMe)) {
                ASSERT_TRUE(waitForText("退出成功"));
                // Hides the outer before: this one counts notices, not requests. The clock stops
                // at 0.5, where nothing may have been posted, then reaches 1.1, past the
                // one-second delay, where exactly one more must have come. The difference is
                // checked because the project case has already raised pops when the team case
                // runs.
                const int before = pops;
                clock.advance(0.5);
                EXPECT_EQ(pops, before) << "a second after leaving";
                clock.advance(0.6);
                EXPECT_EQ(pops, before + 1);
            } else {
                ASSERT_TRUE(waitForText("移除成功"));
                // The detail closes with a delay after the success message, so time has to pass
                // before the stack is checked. The container is the object handed to the list,
                // which shows that the removal reaches the shared model.
                clock.advance(1);
                driver->settle();
                EXPECT_FALSE(memberOf(*model, kColleague)) << "gone from the container";
                EXPECT_EQ(top(), list) << "the detail closed";
            }
        } else {
            // A member changes nobody's role: the row does nothing.
            detail->didSelectRow(*detail->tableView(), platform::IndexPath::forRow(0, 1));
            driver->settle();
            EXPECT_EQ(top(), detail);
        }
        // The observer here only counts notices and moves no screen, so the stack is unwound by
        // hand. The two seconds let delayed work of this case run out before the next one pushes
        // its own list.
        navigation->popToRootViewController(false);
        driver->settle();
        clock.advance(2);
        driver->settle();
    }
}

// Role 1 is a leader and 2 a plain member. The role list is pushed directly, with the user,
// current role, container and finish block set beforehand, and the same tap is then tried against
// a refusal and a success.
TEST_F(MemberScreensTest, ARefusedRoleChangeLeavesTheOldRole)
{
    QZUser::currentUser().setUserId(std::string(kLeader));
    auto model = container(true);
    routes.reply("PUT", "/api/projects/identify/update", ProjectRoutes::failure("50001", "不能修改角色"));
    auto roles = std::make_shared<KVDMemberRoleListViewController>();
    // Collects each role the finish block receives, so a repeated call would show up as well as a
    // missing one.
    std::vector<std::int64_t> told;
    roles->setSelectedUser(memberOf(*model, kColleague));
    roles->setSelectedRoleType(2);
    roles->setDataModel(model);
    roles->setFinishBlock([&told](std::int64_t role) { told.push_back(role); });
    push(roles);
    EXPECT_TRUE(driver->isShown(KVDMemberRoleListViewController::kMemberTitle));
    EXPECT_TRUE(driver->isShown(KVDMemberRoleListViewController::kLeaderTitle));
    ASSERT_TRUE(driver->tap(KVDMemberRoleListViewController::kLeaderTitle));
    ASSERT_TRUE(waitForText("不能修改角色"));
    const auto body = service.requests().back().json().value_or(Json());
    EXPECT_EQ(body.value("type", Json()), Json(1));
    EXPECT_TRUE(told.empty()) << "the opener hears nothing of a refused role";
    // After the refusal the screen's selection and the model's role must agree on 2, although the
    // request asked for 1.
    EXPECT_EQ(roles->selectedRoleType(), 2);
    EXPECT_EQ(model->roleForMember(*memberOf(*model, kColleague)), 2);
    EXPECT_EQ(top(), roles);

    // Replaces the refusal on the same route. The data is an empty object, so the role 1 found in
    // the model afterwards cannot have come from the reply.
    routes.reply("PUT", "/api/projects/identify/update", ProjectRoutes::success(Json::object()));
    ASSERT_TRUE(driver->tap(KVDMemberRoleListViewController::kLeaderTitle));
    ASSERT_TRUE(settleUntil([&] { return !told.empty(); }));
    EXPECT_EQ(told, (std::vector<std::int64_t> { 1 }));
    EXPECT_EQ(model->roleForMember(*memberOf(*model, kColleague)), 1);
    // The role list closes a moment after success, leaving the screen that was below it on top.
    clock.advance(1);
    driver->settle();
    EXPECT_EQ(top(), opener);
}

} // namespace projectclienttest

namespace projectclienttest {

// The bar finds members by name, full pinyin or initials, in the list's
// order; a found member opens their own detail, and the list is whole again
// on the way back.
TEST_F(MemberScreensTest, SearchFindsMembersAndOpensTheOneFound)
{
    // People the directory does not hold: the names are the project's own.
    QZUser::currentUser().setUserId(std::string("5001"));
    // One leader and three participants, giving the list order 5001, 5002, 5003, 5004. Two of them
    // share the surname 李, so one search text can match more than one person.
    const Json named { { "id", "p1" }, { "title", "官网改版" },
        { "leadersInfo", Json::array({ { { "id", "5001" }, { "type", "0" }, { "fullname", "王芳" } } }) },
        { "participatorsInfo", Json::array({ { { "id", "5002" }, { "type", "0" }, { "fullname", "李雷" } },
                                   { { "id", "5003" }, { "type", "0" }, { "fullname", "张伟" } },
                                   { { "id", "5004" }, { "type", "0" }, { "fullname", "李娜" } } }) } };
    auto model = QRBModel::objectWithDictionary<KVDProject>(named);
    auto list = std::make_shared<KVDGroupMemberViewController>();
    list->setDataModel(model);
    push(list);
    ASSERT_TRUE(list->searchBar());
    ASSERT_TRUE(driver->tap(std::static_pointer_cast<platform::View>(list->searchBar())));
    struct Case {
        const char* text;
        std::vector<std::string> found;
    };
    // "李" matches two names and must keep list order, "zw" is the initials of 张伟, and "wangfang"
    // is the full pinyin of 王芳. "LN" finds 李娜 in capitals, so case does not matter, and "赵"
    // matches nobody and must empty the results.
    const Case cases[] = {
        { "李", { "5002", "5004" } },
        { "zw", { "5003" } },
        { "wangfang", { "5001" } },
        { "LN", { "5004" } },
        { "赵", {} },
    };
    // The results have a table of their own beside the list's table, so row numbers in one do not
    // fit the other.
    auto results = list->searchDisplay()->searchResultsTableView();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        list->searchBar()->setText(c.text);
        driver->settle();
        std::vector<std::string> ids;
        for (const auto& m : list->foundMembers())
            ids.push_back(m->cid());
        EXPECT_EQ(ids, c.found);
        ASSERT_EQ(results->numberOfRows(0), int(c.found.size()));
        for (std::size_t i = 0; i < c.found.size(); ++i)
            EXPECT_TRUE(driver->isShown(memberOf(*model, c.found[i])->fullname()));
    }
    // Leaves 张伟 alone at row 0 of the results, while in the full list he is at row 2. Looking the
    // tapped row up in the full list would open 5001 instead of 5003.
    list->searchBar()->setText("张");
    driver->settle();
    ASSERT_EQ(results->numberOfRows(0), 1);
    ASSERT_TRUE(driver->tap("张伟"));
    driver->settle();
    auto detail = std::dynamic_pointer_cast<KVDProjectMemberDetailViewController>(top());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->selectUser()->cid(), "5003") << "the found member, not the list's second row";
    // Coming back must end the search too, and the list's own table must again have all four rows.
    navigation->popViewController(false);
    driver->settle();
    EXPECT_FALSE(list->searchDisplay()->isActive());
    EXPECT_EQ(list->tableView()->numberOfRows(0), 4);
}

} // namespace projectclienttest

namespace projectclienttest {

// A leader adds a member through the picker: the whole list goes to the
// server, a refusal is told and keeps the picker open, success shows the
// newcomer as a member, and making them a leader moves them up.
TEST_F(MemberScreensTest, AddingAMemberThenMakingThemALeader)
{
    struct Case {
        bool project;
        const char* updatePath;
        const char* rolePath;
    };
    const Case cases[] = {
        { true, "/api/projects/member/update", "/api/projects/identify/update" },
        { false, "/api/projects/team/member/update", "/api/projects/team/identify/update" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.updatePath);
        QZUser::currentUser().setUserId(std::string(kLeader));
        auto model = container(c.project);
        const std::string kind = c.project ? "项目" : "团队";
        auto list = std::make_shared<KVDGroupMemberViewController>();
        list->setDataModel(model);
        push(list);
        ASSERT_TRUE(list->navigationItem().rightBarButtonItem());
        ASSERT_TRUE(driver->tap(list->navigationItem().rightBarButtonItem()->view()));
        driver->settle();
        auto picker = std::dynamic_pointer_cast<QZContactBookViewController>(top());
        ASSERT_TRUE(picker);
        EXPECT_EQ(picker->selectedContacts().size(), 3u) << "the members chosen already";

        routes.reply("PUT", c.updatePath, ProjectRoutes::failure("40012", "成员更新失败"));
        // Built by hand and given to the picker directly. It joins the three contacts already
        // selected, so confirming sends four ids.
        auto newcomer = std::make_shared<Contact>();
        newcomer->setCid("4004");
        newcomer->setFullname("同事4004");
        newcomer->setContactType(Contact::kTypeUser);
        picker->changeSelUser(newcomer);
        ASSERT_TRUE(driver->tap(std::static_pointer_cast<platform::View>(picker->okbtn())));
        ASSERT_TRUE(waitForText("成员更新失败")) << "a refusal is told";
        EXPECT_EQ(top(), picker);
        EXPECT_EQ(model->allMembersInfo().size(), 3u);
        // Lets delayed work from the refusal finish before the second try.
        clock.advance(2);
        driver->settle();

        // The success reply carries both complete lists. The newcomer stands last among the
        // participants, which is why 4004 becomes the last row.
        routes.reply("PUT", c.updatePath, ProjectRoutes::success({ { "leadersInfo", Json::array({ personJson(kLeader) }) },
            { "participatorsInfo", Json::array({ personJson(kMe), personJson(kColleague), personJson("4004") }) } }));
        // Confirms again without choosing the newcomer anew, so the selection has to survive the
        // refusal.
        ASSERT_TRUE(driver->tap(std::static_pointer_cast<platform::View>(picker->okbtn())));
        ASSERT_TRUE(settleUntil([&] { return top() == list; }));
        const auto sent = service.requests().back();
        EXPECT_EQ(sent.path, c.updatePath);
        const Json body = sent.json().value_or(Json());
        EXPECT_EQ(body.value("id", ""), c.project ? "p1" : "t1");
        EXPECT_EQ(body.value("type", Json()), Json(2));
        // The order counts in this comparison: existing members in list order, then the newcomer.
        EXPECT_EQ(body.value("memberIds", Json()), Json::array({ kLeader, kMe, kColleague, "4004" }));
        ASSERT_EQ(list->allMembers().size(), 4u);
        EXPECT_EQ(list->allMembers().back()->cid(), "4004");
        EXPECT_TRUE(driver->isShown("同事4004"));

        routes.reply("PUT", c.rolePath, ProjectRoutes::success(Json::object()));
        // Row 3 is 4004, the last of the four members.
        list->didSelectRow(*list->tableView(), platform::IndexPath::forRow(3, 0));
        driver->settle();
        auto detail = std::dynamic_pointer_cast<KVDProjectMemberDetailViewController>(top());
        ASSERT_TRUE(detail);
        EXPECT_TRUE(driver->isShown(kind + "成员"));
        // The role row, which does nothing for a plain member, opens the role list for a leader.
        detail->didSelectRow(*detail->tableView(), platform::IndexPath::forRow(0, 1));
        driver->settle();
        ASSERT_TRUE(std::dynamic_pointer_cast<KVDMemberRoleListViewController>(top()));
        ASSERT_TRUE(driver->tap(KVDMemberRoleListViewController::kLeaderTitle));
        ASSERT_TRUE(settleUntil([&] { return top() == detail; }));
        // Compares the entire body, so an extra or missing field fails. Unlike the member update,
        // it names a single member.
        EXPECT_EQ(service.requests().back().json().value_or(Json()),
                  (Json { { "id", c.project ? "p1" : "t1" }, { "memberId", "4004" }, { "type", 1 } }));
        EXPECT_TRUE(driver->isShown(kind + "管理员")) << "the detail shows the new role";
        navigation->popViewController(false);
        driver->settle();
        // The count stays at four, since a promotion moves a person and does not add one: 4004
        // goes from index 3 to index 1, right behind kLeader.
        ASSERT_EQ(list->allMembers().size(), 4u);
        EXPECT_EQ(list->allMembers()[1]->cid(), "4004") << "leaders first";

        navigation->popToRootViewController(false);
        clock.advance(2);
        driver->settle();
    }
}

} // namespace projectclienttest
