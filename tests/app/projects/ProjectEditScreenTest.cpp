/*
 * Drives the project edit screen through its bar buttons, table and alerts against faked replies,
 * and checks both what it shows and what it sends. A test calls open() to sign a user in and push
 * a screen over one fixed project, acts through the driver or the screen's own methods, then reads
 * the recorded requests back with bodies(). SetUp makes update and delete succeed, so a test that
 * wants a failure or a held reply must replace the route before saving. The return to the root
 * after a deletion is seen as a notification, counted in pops.
 */
#include "KanbanBoardScreenFixture.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "projects/KVDNavigatorController.h"
#include "projects/KVDProjectEditViewController.h"

namespace projectclienttest {

// A team project of team t1 led by 1001, with member 2002.
class ProjectEditScreenTest : public TaskScreenFixture {
public:
    static constexpr const char* kUpdatePath = "/api/projects/update";
    static constexpr const char* kDeletePath = "/api/projects/delete";

    void SetUp() override
    {
        // The base fixture goes first, because the routes used next belong to it.
        TaskScreenFixture::SetUp();
        routes.reply("PUT", kUpdatePath, ProjectRoutes::success(Json::object()));
        routes.reply("PUT", kDeletePath, ProjectRoutes::success(Json::object()));
        // The address of pops identifies the observer, and TearDown must pass the same address to
        // remove it.
        platform::NotificationCenter::defaultCenter().addObserver(&pops, KVDNavigatorController::kShouldPopToProjectRootNotification,
            [this](const platform::Notification&) { ++pops; });
    }
    void TearDown() override
    {
        // The callback holds this fixture's pointer and the center is shared, so a registration
        // left behind would write into a destroyed fixture at the next notification.
        platform::NotificationCenter::defaultCenter().removeObserver(&pops);
        TaskScreenFixture::TearDown();
    }
    void open(const std::string& me)
    {
        // The user is set before the screen exists, because the edit button and the delete row
        // depend on who is signed in.
        QZUser::currentUser().setUserId(me);
        auto project = QRBModel::objectWithDictionary<KVDProject>({ { "id", "p1" }, { "title", "官网改版" }, { "visible", 2 },
            { "ownerId", "t1" }, { "ownerTitle", "移动开发团队" }, { "description", "新官网" }, { "number", "GW-01" },
            { "leadersInfo", Json::array({ personJson(kMe) }) }, { "participatorsInfo", Json::array({ personJson(kColleague) }) } });
        screen = std::make_shared<KVDProjectEditViewController>();
        screen->setProject(project);
        push(screen);
    }
    std::vector<Json> bodies(const char* path) const
    {
        std::vector<Json> out;
        // A request whose body does not parse is kept as a JSON null, so the size of the result is
        // still the number of requests sent to the path.
        for (const auto& request : service.requests())
            if (request.path == path)
                out.push_back(request.json().value_or(Json()));
        return out;
    }
    std::shared_ptr<KVDProjectEditViewController> screen;
    int pops = 0;
};

TEST_F(ProjectEditScreenTest, OnlyALeaderEditsAndDeletes)
{
    struct Case {
        const char* me;
        bool leader;
    };
    // Both users run through the same checks, and only the expectations tied to c.leader differ
    // between them.
    for (const Case c : { Case { kMe, true }, Case { kColleague, false } }) {
        SCOPED_TRACE(c.me);
        open(c.me);
        EXPECT_EQ(screen->title(), "项目资料");
        EXPECT_EQ(screen->ownerLabel()->text(), "移动开发团队");
        EXPECT_EQ(screen->visiblelabel()->text(), "团队项目");
        EXPECT_EQ(screen->projectNameField()->text(), "官网改版");
        auto button = screen->navigationItem().rightBarButtonItem();
        EXPECT_EQ(bool(button), c.leader);
        // Row 4 holds the deletion. A height of 0.1 is the collapsed row, expected here for a
        // member and further down for a leader who is editing.
        EXPECT_EQ(screen->heightForRow(*screen->tableView(), platform::IndexPath::forRow(0, 4)), c.leader ? 44 : 0.1);
        if (c.leader) {
            EXPECT_EQ(button->title(), "编辑");
            // The same bar button place serves both modes: tapping the edit title enters edit mode
            // and turns the title into the save one.
            ASSERT_TRUE(driver->tap("编辑"));
            EXPECT_TRUE(screen->isEditMode());
            EXPECT_EQ(screen->navigationItem().rightBarButtonItem()->title(), "保存");
            EXPECT_EQ(screen->heightForRow(*screen->tableView(), platform::IndexPath::forRow(0, 4)), 0.1) << "no delete while editing";
            // Row 2 is the description, which must be at least 200 high while it can be edited.
            EXPECT_GE(*screen->heightForRow(*screen->tableView(), platform::IndexPath::forRow(0, 2)), 150 + 40 + 10);
        }
        // The screen is popped so that the next user starts from the root with a newly built one.
        navigation->popToRootViewController(false);
        driver->settle();
    }
}

TEST_F(ProjectEditScreenTest, ValuesLineUpAndTheDescriptionBoxStaysInItsRow)
{
    open(kMe);
    for (bool editing : { false, true }) {
        SCOPED_TRACE(editing ? "editing" : "reading");
        screen->setEditMode(editing);
        driver->settle();
        // The name, owner and visibility sit in different rows, so their right ends are converted
        // to one common space before they are compared.
        const double nameEnd = screen->projectNameField()->convertRect(screen->projectNameField()->bounds(), nullptr).maxX();
        for (const auto& label : { screen->ownerLabel(), screen->visiblelabel() }) {
            const double end = label->convertRect(label->bounds(), nullptr).maxX();
            if (editing)
                EXPECT_LT(end, nameEnd - 20) << "room for the disclosure mark";
            else
                EXPECT_DOUBLE_EQ(end, nameEnd) << label->text() << " ends where the name does";
        }
        // The description's box is taller than a short text: its row shows
        // none of it below the text, and the number's row stays clear.
        auto box = screen->describTextField();
        auto row = screen->tableView()->cellForRow(platform::IndexPath::forRow(0, 2));
        ASSERT_TRUE(row);
        EXPECT_TRUE(row->clipsToBounds());
        if (!editing) {
            // If the box fitted into the row, the clipping check above would prove nothing, so the
            // overflow itself is asserted.
            EXPECT_GT(box->frame().maxY(), row->bounds().height()) << "the case this guards";
        }
        // Its text starts under the caption, and the row's separator shows
        // through the box.
        auto caption = driver->findText("项目描述");
        ASSERT_TRUE(caption);
        // The text begins at the box's left edge plus its left inset, and that sum, not the edge
        // alone, has to meet the caption.
        EXPECT_DOUBLE_EQ(box->convertRect(box->bounds(), nullptr).minX() + box->textContainerInset().left,
            caption->convertRect(caption->bounds(), nullptr).minX());
        EXPECT_TRUE(box->backgroundColor().isClear());
    }
}

TEST_F(ProjectEditScreenTest, SavesTrimmedOnceAndKeepsEditingAfterAFailure)
{
    open(kMe);
    ASSERT_TRUE(driver->tap("编辑"));
    // Three spaces trim to nothing, so the name counts as missing and the save stops before a
    // request is made.
    screen->projectNameField()->setText("   ");
    ASSERT_TRUE(driver->tap("保存"));
    EXPECT_TRUE(driver->isShown("请填写项目名"));
    EXPECT_TRUE(bodies(kUpdatePath).empty());

    screen->projectNameField()->setText("  官网改版二期 ");
    screen->peojectCodeNameField()->setText(" GW-02 ");
    // The reply is held back until release(), which leaves the first save in flight when save() is
    // called again below.
    auto gate = routes.hold("PUT", kUpdatePath, ProjectRoutes::failure("50001", "保存失败了"));
    ASSERT_TRUE(driver->tap("保存"));
    screen->save();
    gate->release();
    ASSERT_TRUE(waitForText("保存失败了"));
    ASSERT_EQ(bodies(kUpdatePath).size(), 1u) << "a second tap while saving sends nothing";
    // The whole body is compared: name and number lose their outer spaces, \" GW-02 \" becoming
    // \"GW-02\", while the untouched fields go along with their old values.
    EXPECT_EQ(bodies(kUpdatePath)[0], (Json { { "id", "p1" }, { "title", "官网改版二期" }, { "ownerId", "t1" }, { "visible", 2 },
                                              { "description", "新官网" }, { "number", "GW-02" } }));
    // A failed save stays in edit mode and leaves the typed text as it was, spaces included, so
    // nothing has to be entered again.
    EXPECT_TRUE(screen->isEditMode());
    EXPECT_EQ(screen->projectNameField()->text(), "  官网改版二期 ");

    clock.advance(2);
    routes.reply("PUT", kUpdatePath, ProjectRoutes::success(Json::object()));
    ASSERT_TRUE(driver->tap("保存"));
    ASSERT_TRUE(waitForText("保存成功"));
    EXPECT_FALSE(screen->isEditMode());
    // The reply is an empty object, so the project's new name can only come from the trimmed
    // input, not from the server.
    EXPECT_EQ(screen->project()->projectName(), "官网改版二期");
}

TEST_F(ProjectEditScreenTest, DeletingAsksThenReturnsToTheRootASecondLater)
{
    open(kMe);
    screen->deleteProject();
    driver->settle();
    auto alert = driver->visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "要删除这个项目吗");
    // Cancelling must leave the service without a delete request, and the question can then be
    // asked again on the same screen.
    ASSERT_TRUE(driver->answerAlert("取消"));
    EXPECT_TRUE(bodies(kDeletePath).empty());
    screen->deleteProject();
    driver->settle();
    ASSERT_TRUE(driver->answerAlert("确认"));
    ASSERT_TRUE(waitForText("删除成功"));
    EXPECT_EQ(bodies(kDeletePath), (std::vector<Json> { { { "id", "p1" } } }));
    // The success message comes first and the pop waits: none is counted yet, and 1.05 s carries
    // the clock just past the one-second delay.
    EXPECT_EQ(pops, 0);
    clock.advance(1.05);
    EXPECT_EQ(pops, 1);
}

} // namespace projectclienttest
