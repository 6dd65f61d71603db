/*
 * Drives the team detail screen against stubbed replies on a virtual clock, and checks how the
 * team is loaded, cached, refused and opened up to its leaders. Each test stubs the team's route,
 * then calls openById, which makes the screen through the factory registry and pushes it. The
 * tests wait for the title, the rows or a message before they look further. The helpers read the
 * screen kept in the fixture's team field, so openById has to come before them.
 */
#include "KanbanBoardScreenFixture.h"

#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/QRBUserIconCollectionViewDelegator.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "projects/KVDCreatProjectViewController.h"
#include "projects/KVDGroupDetailHeaderCell.h"
#include "projects/KVDGroupDetailViewController.h"
#include "projects/KVDKanbanViewController.h"
#include "projects/KVDSimpleDrawerController.h"
#include "tasks/KVDProjectTeam.h"

namespace projectclienttest {

// The team detail against the service's "projects/team/<id>".
class TeamDetailScreenTest : public TaskScreenFixture {
public:
    void SetUp() override
    {
        // The base fixture comes up first. The registration must precede openById, which gets the
        // screen from the registry by class name.
        TaskScreenFixture::SetUp();
        KVDGroupDetailViewController::registerScreen();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the factory goes, the screen is released and open boxes are
        // removed before the base fixture takes down what they stand on.
        ScreenFactoryRegistry::unregisterFactory(KVDGroupDetailViewController::kClassName);
        team.reset();
        AlertBox::removeBoxes();
        TaskScreenFixture::TearDown();
    }
    // Leader 1001, member 2002; the projects named.
    static Json teamJson(const std::string& id, const std::string& title, std::vector<std::string> projects = {})
    {
        // Project ids are built from the team's id and the position, so "t2" with two projects
        // gives "t2-p0" and "t2-p1".
        Json list = Json::array();
        for (std::size_t i = 0; i < projects.size(); ++i)
            list.push_back({ { "id", id + "-p" + std::to_string(i) }, { "title", projects[i] } });
        // One leader and one participant make two people, which is where the "2" in the expected
        // header text comes from.
        return { { "id", id }, { "title", title }, { "leadersInfo", Json::array({ personJson(kMe) }) },
            { "participatorsInfo", Json::array({ personJson(kColleague) }) }, { "projects", list } };
    }
    static std::string pathOf(const std::string& id) { return "/api/projects/team/" + id; }
    // Opened by id, as a "601" subject opens it.
    void openById(const std::string& id)
    {
        // The cast yields null when the registry makes nothing or another class. The assertion
        // then leaves this helper alone, not the calling test.
        team = std::dynamic_pointer_cast<KVDGroupDetailViewController>(
            ScreenFactoryRegistry::make(KVDGroupDetailViewController::kClassName, id));
        ASSERT_TRUE(team);
        push(team);
    }
    std::string header() const { return team->headerCell()->headerLabel()->text(); }
    int projectRows() const
    {
        // Section 1 is there only while the team has projects, so its absence is read as zero rows
        // instead of asking the table for a section it lacks.
        return team->tableView()->numberOfSections() > 1 ? team->tableView()->numberOfRows(1) : 0;
    }

    // Replaced on each openById. Holding it here lets a test compare it with the top screen even
    // after it was popped.
    std::shared_ptr<KVDGroupDetailViewController> team;
};

TEST_F(TeamDetailScreenTest, ACachedTeamShowsAtOnceThenTheServersAndOfflineKeepsIt)
{
    routes.reply("GET", pathOf("t1"), ProjectRoutes::success(teamJson("t1", "设计组", { "官网改版" })));
    openById("t1");
    ASSERT_TRUE(settleUntil([&] { return team->title() == "设计组"; }));
    EXPECT_EQ(header(), "团队成员 2") << "leaders included";
    EXPECT_EQ(projectRows(), 1);
    EXPECT_TRUE(driver->isShown(KVDGroupDetailViewController::kProjectsTitle));
    navigation->popToRootViewController(false);

    // The second reply, with a new title and no projects, is held back. Until the gate opens, the
    // old title can come only from what the first opening stored.
    auto gate = routes.hold("GET", pathOf("t1"), ProjectRoutes::success(teamJson("t1", "设计部", {})));
    openById("t1");
    ASSERT_TRUE(settleUntil([&] { return team->title() == "设计组"; })) << "the cached team at once";
    gate->release();
    ASSERT_TRUE(settleUntil([&] { return team->title() == "设计部"; }));
    EXPECT_EQ(projectRows(), 0) << "no projects: the header row alone";
    EXPECT_EQ(team->tableView()->numberOfSections(), 1);

    // Offline: the message, and the team shown stays, also after coming back.
    platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
    team->load();
    driver->settle();
    // Half a second more than the delay after which a refused team closes its screen, so a wrongly
    // started close would have happened by now.
    clock.advance(KVDGroupDetailViewController::kCloseDelay + 0.5);
    driver->settle();
    EXPECT_EQ(team->title(), "设计部");
    EXPECT_EQ(header(), "团队成员 2");
    EXPECT_EQ(navigation->topViewController(), team);
}

// Both cases end alike: the message shows while the screen is still on top, and the screen leaves
// once the close delay has passed.
TEST_F(TeamDetailScreenTest, AFailureTheServerNamesOrATeamWithoutIdClosesTheScreenASecondLater)
{
    struct Case {
        const char* name;
        std::string id;
        std::string message;
    };
    const std::vector<Case> cases {
        { "the team no longer exists", "t9", "对象不存在" },
        { "no id", "", KVDGroupDetailViewController::kInvalidTeam },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case without an id gets no route, as its message is the screen's own constant and
        // not a server's text.
        if (!c.id.empty())
            routes.reply("GET", pathOf(c.id), ProjectRoutes::failure());
        openById(c.id);
        ASSERT_TRUE(waitForText(c.message));
        EXPECT_EQ(navigation->topViewController(), team);
        // The clock stands still until this line, so the check above sees the screen before its
        // delay can run out.
        clock.advance(KVDGroupDetailViewController::kCloseDelay);
        ASSERT_TRUE(settleUntil([&] { return navigation->topViewController() != team; }));
        AlertBox::removeBoxes();
    }
}

TEST_F(TeamDetailScreenTest, LeadersAddProjectsAndMembersOthersOnlyLook)
{
    struct Case {
        const char* name;
        std::string user;
        bool leader;
    };
    const std::vector<Case> cases { { "a leader", kMe, true }, { "a member", kColleague, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The role follows from the signed-in user: teamJson lists kMe under the leaders and
        // kColleague under the participants. It is set before the screen opens.
        QZUser::currentUser().setUserId(c.user);
        routes.reply("GET", pathOf("t2"), ProjectRoutes::success(teamJson("t2", "研发组", { "客户端", "服务端" })));
        openById("t2");
        ASSERT_TRUE(settleUntil([&] { return projectRows() == 2; }));
        // Comparing with the flag checks both directions: the button is there for the leader and
        // missing for the member.
        EXPECT_EQ(team->navigationItem().rightBarButtonItem() != nullptr, c.leader);
        EXPECT_EQ(team->headerCell()->userIconDelegator()->hasAddIcon(), c.leader);
        if (c.leader) {
            team->addingRightButtonAction();
            auto create = std::dynamic_pointer_cast<KVDCreatProjectViewController>(navigation->topViewController());
            ASSERT_TRUE(create);
            ASSERT_TRUE(create->selectedTeam());
            EXPECT_EQ(create->selectedTeam()->objectId(), "t2");
            // Back to the team detail, since the project row tapped next belongs to that screen.
            navigation->popViewController(false);
            driver->settle();
        }
        ASSERT_TRUE(driver->tap("服务端"));
        ASSERT_TRUE(settleUntil([&] { return std::dynamic_pointer_cast<KVDSimpleDrawerController>(navigation->topViewController()) != nullptr; }));
        navigation->popToRootViewController(false);
        driver->settle();
    }
}

} // namespace projectclienttest
