/*
 * Walks the project screens through their main states and writes a PNG of each one. One test does
 * it all in three stretches: creating a project, editing one, then members and activities. Each
 * stretch pushes its controllers on the fixture's navigation stack, fills them with canned JSON
 * models and calls the shared screenshot helper. Popping to the root and settling between
 * stretches keeps the screens of one from lying under the next.
 */
#include "KanbanBoardScreenFixture.h"

#include <cstdlib>
#include <filesystem>

#include "platform/ui/TextField.h"
#include "projects/KVDActivityTableViewDelegator.h"
#include "projects/KVDCreatProjectViewController.h"
#include "projects/KVDGroupMemberViewController.h"
#include "projects/KVDMemberRoleListViewController.h"
#include "projects/KVDProjectEditViewController.h"
#include "projects/KVDProjectMemberDetailViewController.h"

namespace projectclienttest {

// The project screens on a navigation stack, drawn to PNG (into
// QUORBEL_SHOTS_DIR when set) so that they can be looked at.
class ProjectScreenShotsTest : public TaskScreenFixture {
public:
    // Settles first, so that the picture is taken after pending work has run. A failed picture is
    // reported by name, but the walk goes on, because this is an EXPECT and not an ASSERT.
    void shoot(const std::string& name)
    {
        driver->settle();
        // An unset and an empty variable both fall back to the current directory. The name
        // "create" ends up as project-create.png there.
        const char* dir = std::getenv("QUORBEL_SHOTS_DIR");
        const auto path = ((dir && *dir) ? std::filesystem::path(dir) : std::filesystem::current_path()) / ("project-" + name + ".png");
        EXPECT_TRUE(driver->screenshot(path)) << name;
    }
    // Builds a new model at each call, so that the edit screen and the member screens do not share
    // one object.
    static std::shared_ptr<KVDProject> redesign()
    {
        return QRBModel::objectWithDictionary<KVDProject>({ { "id", "p1" }, { "title", "官网改版" }, { "visible", 2 },
            { "ownerId", "t1" }, { "ownerTitle", "移动开发团队" }, { "description", "新官网的设计、开发与上线，十二月底前完成。" },
            { "number", "GW-01" }, { "leadersInfo", Json::array({ personJson(kMe) }) },
            { "participatorsInfo", Json::array({ personJson(kColleague), personJson("3005") }) } });
    }
};

TEST_F(ProjectScreenShotsTest, TheProjectScreensInTheirLooks)
{
    // The reply has to be in place before the owner label is tapped, because the test then waits
    // for the title of the second team to appear.
    routes.reply("GET", "/api/projects/team/list",
        ProjectRoutes::success(Json::array({ { { "id", "t1" }, { "title", "移动开发团队" } }, { { "id", "t2" }, { "title", "设计团队" } } })));
    auto create = std::make_shared<KVDCreatProjectViewController>();
    push(create);
    ASSERT_TRUE(driver->typeInto(create->projectNameField(), "官网改版"));
    shoot("create");
    ASSERT_TRUE(driver->tap(create->ownerLabel()));
    ASSERT_TRUE(waitForText("设计团队"));
    shoot("create-owner");
    ASSERT_TRUE(driver->tap("移动开发团队"));
    clock.advance(1);
    ASSERT_TRUE(driver->tap(create->visiblelabel()));
    shoot("create-visibility");
    navigation->popToRootViewController(false);
    driver->settle();

    auto edit = std::make_shared<KVDProjectEditViewController>();
    edit->setProject(redesign());
    push(edit);
    shoot("edit");
    ASSERT_TRUE(driver->tap("编辑"));
    shoot("edit-editing");
    navigation->popToRootViewController(false);
    driver->settle();

    // The three member screens below share this one object, held through the container type that
    // their setDataModel takes.
    std::shared_ptr<KVDProjectMemberContainer> project = redesign();
    auto members = std::make_shared<KVDGroupMemberViewController>();
    members->setDataModel(project);
    push(members);
    shoot("members");
    auto detail = std::make_shared<KVDProjectMemberDetailViewController>();
    detail->setDataModel(project);
    // Index 1 needs at least two members. redesign() supplies one leader and two participators.
    detail->setSelectUser(project->allMembersInfo()[1]);
    push(detail);
    shoot("member-detail");
    auto roles = std::make_shared<KVDMemberRoleListViewController>();
    roles->setDataModel(project);
    roles->setSelectedUser(project->allMembersInfo()[1]);
    roles->setSelectedRoleType(2);
    push(roles);
    shoot("member-roles");
    navigation->popToRootViewController(false);
    driver->settle();

    auto screen = std::make_shared<platform::ViewController>();
    push(screen);
    // The table starts at y 64 and is 603 high, so its lower edge lies at 667.
    auto table = std::make_shared<platform::TableView>(platform::Rect(0, 64, 375, 603));
    screen->view()->addSubview(table);
    auto feed = std::make_shared<KVDActivityTableViewDelegator>();
    feed->setTableView(table);
    std::vector<std::shared_ptr<KVDProjectActivity>> activities;
    // One entry per look: plain text with a like and a comment count, attachments without text,
    // and text with named files.
    const Json texts[] = {
        { { "content", "首页的设计稿已经评审通过，下周开始开发。" }, { "likeList", Json::array({ { { "createdById", kMe } } }) },
          { "commentCount", "2" } },
        { { "content", "" }, { "attachments", Json::array({ "http://files.example/a", "http://files.example/b", "http://files.example/c" }) } },
        { { "content", "接口文档和报价单在这里" },
          { "newAttachments", Json::array({ { { "id", "f1" }, { "name", "接口.docx" } }, { { "id", "f2" }, { "name", "报价.xlsx" } } }) } },
    };
    int n = 0;
    for (const auto& more : texts) {
        Json a { { "id", "a" + std::to_string(n++) }, { "createdAt", "1765766400000" },
            { "createdByIdInfo", { { "id", kColleague }, { "fullname", "李雷" } } } };
        // The fields of the entry are laid over the common ones, so a key present in both would
        // take the entry's value. The ids come out as a0, a1 and a2.
        for (auto& [key, value] : more.items())
            a[key] = value;
        activities.push_back(QRBModel::objectWithDictionary<KVDProjectActivity>(a));
    }
    feed->setActivities(activities);
    feed->refreshUI();
    shoot("activities");
}

} // namespace projectclienttest
