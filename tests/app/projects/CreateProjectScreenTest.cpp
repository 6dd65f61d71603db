/*
 * Drives the project creation screen by taps and typing against a fake service, then checks the
 * labels, the request body that arrives and whether the screen closes. SetUp installs the replies,
 * open() builds and pushes a screen, the choosers are reached by tapping its labels, and
 * sentBodies() reads back what the service received. The request log and the refresh counter run
 * on through repeated open() calls in one test, so request counts are compared with a value taken
 * beforehand. After a choice or a message the clock is advanced and the driver settled before the
 * next check.
 */
#include "KanbanBoardScreenFixture.h"

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "projects/KVDCreatProjectViewController.h"
#include "projects/KVDProjectOwnerTypeListViewController.h"
#include "projects/KVDProjectPrivacyTypeListViewController.h"

namespace projectclienttest {

// The create screen on the stack, the service answering the team list with
// two teams and a creation with success unless told otherwise.
class CreateProjectScreenTest : public TaskScreenFixture {
public:
    // Shared by the reply, the held reply and the filter in sentBodies(), so all three speak of
    // the same request.
    static constexpr const char* kCreatePath = "/api/projects/create";

    void SetUp() override
    {
        TaskScreenFixture::SetUp();
        // Two teams make three rows in the owner chooser, because "无" has a row of its own;
        // chooseOwner() waits for exactly that number.
        routes.reply("GET", "/api/projects/team/list",
            ProjectRoutes::success(Json::array({ { { "id", "t1" }, { "title", "移动开发团队" } }, { { "id", "t2" }, { "title", "设计团队" } } })));
        routes.reply("POST", kCreatePath, ProjectRoutes::success(Json::object()));
    }
    // Each call replaces screen, so the helpers below act on the screen opened last. The refresh
    // counter is not reset here and adds up over several openings.
    void open(std::shared_ptr<KVDProjectTeam> team = nullptr)
    {
        screen = std::make_shared<KVDCreatProjectViewController>();
        // The team is handed over before the push, so the labels can be checked as soon as open()
        // returns.
        if (team)
            screen->setSelectedTeam(team);
        screen->setRefreshBlock([this] { ++refreshes; });
        push(screen);
    }
    // Creation bodies in the order of the service's log, so back() is the newest. Requests for the
    // team list are skipped. A body that does not parse is kept as a null Json, so it still counts
    // and then fails the comparison instead of vanishing.
    std::vector<Json> sentBodies() const
    {
        std::vector<Json> out;
        for (const auto& request : service.requests())
            if (request.method == "POST" && request.path == kCreatePath)
                out.push_back(request.json().value_or(Json()));
        return out;
    }
    // Makes sure the bar button exists before tapping it by its title. A failed ASSERT in this or
    // another helper leaves just the helper; the calling test runs on.
    void tapCreate()
    {
        auto button = screen->navigationItem().rightBarButtonItem();
        ASSERT_TRUE(button);
        ASSERT_TRUE(driver->tap(KVDCreatProjectViewController::kCreateTitle));
    }
    // Picks a team (or "无") in the owner chooser.
    void chooseOwner(const std::string& row)
    {
        ASSERT_TRUE(driver->tap(screen->ownerLabel()));
        // The chooser is on top with the teams the service listed.
        ASSERT_TRUE(settleUntil([&] {
            // The cast gives null while another screen is on top, and the table is tested before
            // its rows are counted. Three rows are "无" plus two teams, so this helper cannot be
            // used after a failed list, which leaves one row.
            auto chooser = std::dynamic_pointer_cast<KVDProjectOwnerTypeListViewController>(top());
            return chooser && chooser->tableView() && chooser->tableView()->numberOfRows(0) == 3;
        }));
        ASSERT_TRUE(driver->tap(row));
        clock.advance(1);
        driver->settle();
    }
    // Unlike chooseOwner(), this waits for no row count: the row is tapped as soon as the chooser
    // has been opened.
    void choosePrivacy(const std::string& row)
    {
        ASSERT_TRUE(driver->tap(screen->visiblelabel()));
        ASSERT_TRUE(driver->tap(row));
        clock.advance(1);
        driver->settle();
    }
    static std::shared_ptr<KVDProjectTeam> team1()
    {
        return QRBModel::objectWithDictionary<KVDProjectTeam>({ { "id", "t1" }, { "title", "移动开发团队" } });
    }

    std::shared_ptr<KVDCreatProjectViewController> screen;
    // Runs over all screens opened in a test.
    int refreshes = 0;
};

TEST_F(CreateProjectScreenTest, ChecksOrSendsEveryOwnerAndVisibility)
{
    struct Case {
        const char* typed;
        const char* team;   // chosen in the owner chooser; nullptr keeps none
        const char* privacy; // chosen afterwards in the visibility chooser
        const char* message; // refused with, or nullptr when sent
        // Stays null for a refused case, where it is not compared.
        Json body;
    };
    // The title is sent trimmed: "  官网改版 " arrives as "官网改版", while " \n " has nothing left and is
    // refused. The visible value is 0 for 私有项目, 1 for 公开项目 and 2 for 团队项目, and ownerId is "0"
    // without a team. In the last case the team first raises visible to 2, then the explicit
    // choice makes it 1.
    const Case cases[] = {
        { " \n ", nullptr, nullptr, "请填写项目名", nullptr },
        { "  官网改版 ", nullptr, nullptr, nullptr,
          { { "title", "官网改版" }, { "ownerId", "0" }, { "visible", 0 }, { "description", "" }, { "number", "" } } },
        { "官网改版", nullptr, "公开项目", nullptr,
          { { "title", "官网改版" }, { "ownerId", "0" }, { "visible", 1 }, { "description", "" }, { "number", "" } } },
        { "官网改版", "移动开发团队", nullptr, nullptr,
          { { "title", "官网改版" }, { "ownerId", "t1" }, { "visible", 2 }, { "description", "" }, { "number", "" } } },
        { "官网改版", "移动开发团队", "公开项目", nullptr,
          { { "title", "官网改版" }, { "ownerId", "t1" }, { "visible", 1 }, { "description", "" }, { "number", "" } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " " + (c.team ? c.team : "无") + " " + (c.privacy ? c.privacy : "-"));
        // The log still holds the earlier cases: when the fourth case starts, the first was
        // refused and two were sent, so before is 2.
        const std::size_t before = sentBodies().size();
        open();
        EXPECT_EQ(screen->ownerLabel()->text(), "无");
        EXPECT_EQ(screen->visiblelabel()->text(), "私有项目");
        if (c.team) {
            chooseOwner(c.team);
            EXPECT_EQ(screen->ownerLabel()->text(), c.team);
            EXPECT_EQ(screen->visiblelabel()->text(), "团队项目") << "a team makes a private project a team one";
        }
        if (c.privacy)
            choosePrivacy(c.privacy);
        ASSERT_TRUE(driver->typeInto(screen->projectNameField(), c.typed));
        tapCreate();
        if (c.message) {
            EXPECT_TRUE(driver->isShown(c.message));
            // Time passes before the count is taken, so that a request sent late or a screen
            // closing late would be noticed.
            clock.advance(2);
            driver->settle();
            EXPECT_EQ(sentBodies().size(), before);
            EXPECT_EQ(top(), screen) << "the input stays";
        } else {
            ASSERT_TRUE(settleUntil([&] { return sentBodies().size() == before + 1; }));
            EXPECT_EQ(sentBodies().back(), c.body);
            ASSERT_TRUE(waitForText(KVDCreatProjectViewController::kCreated));
            clock.advance(1);
            driver->settle();
            EXPECT_EQ(top(), opener) << "closed after success";
        }
        // A refused case leaves its screen on the stack; popping to the root without animation
        // gives the next case the same start.
        navigation->popToRootViewController(false);
        driver->settle();
    }
    // Five cases, one of them refused, leave four successful creations with one refresh each.
    EXPECT_EQ(refreshes, 4);
}

TEST_F(CreateProjectScreenTest, TheVisibilityChooserOffersWhatTheOwnerAllows)
{
    open();
    ASSERT_TRUE(driver->tap(screen->visiblelabel()));
    auto chooser = std::dynamic_pointer_cast<KVDProjectPrivacyTypeListViewController>(top());
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->privacyArray(), (std::vector<std::int64_t> { 0, 1 }));
    EXPECT_TRUE(driver->isShown("私有项目"));
    EXPECT_TRUE(driver->isShown("公开项目"));
    EXPECT_FALSE(driver->isShown("团队项目"));
    // Going back without a choice leaves the visibility as it was before the owner is changed.
    ASSERT_TRUE(driver->goBack());
    chooseOwner("设计团队");
    ASSERT_TRUE(driver->tap(screen->visiblelabel()));
    chooser = std::dynamic_pointer_cast<KVDProjectPrivacyTypeListViewController>(top());
    ASSERT_TRUE(chooser);
    // With a team, 2 takes the first place from 0, and 1 stays second.
    EXPECT_EQ(chooser->privacyArray(), (std::vector<std::int64_t> { 2, 1 }));
    ASSERT_TRUE(driver->goBack());
    // Choosing "无" again makes the team project private.
    chooseOwner("无");
    EXPECT_EQ(screen->visiblelabel()->text(), "私有项目");
}

TEST_F(CreateProjectScreenTest, OpenedFromATeamShowsItsTeam)
{
    open(team1());
    EXPECT_EQ(screen->ownerLabel()->text(), "移动开发团队");
    EXPECT_EQ(screen->visiblelabel()->text(), "团队项目");
    // The row comes first and the section second: the first row of the third section is 150 high,
    // the second row of the second section 44.
    EXPECT_EQ(screen->heightForRow(*screen->tableView(), platform::IndexPath::forRow(0, 2)), 150);
    EXPECT_EQ(screen->heightForRow(*screen->tableView(), platform::IndexPath::forRow(1, 1)), 44);
}

TEST_F(CreateProjectScreenTest, TheOwnerChooserOffersOnlyNoneAfterAFailedList)
{
    // Replaced before open(), so the failure is in place whenever the list is asked for.
    routes.reply("GET", "/api/projects/team/list", ProjectRoutes::failure("50001", "服务器开小差了"));
    open();
    ASSERT_TRUE(driver->tap(screen->ownerLabel()));
    auto chooser = std::dynamic_pointer_cast<KVDProjectOwnerTypeListViewController>(top());
    ASSERT_TRUE(chooser);
    // One row could also be the state before the list was asked for, so a recorded request is
    // required as well.
    ASSERT_TRUE(settleUntil([&] { return service.requests().size() > 0 && chooser->tableView()->numberOfRows(0) == 1; }));
    EXPECT_TRUE(driver->isShown("无"));
    EXPECT_FALSE(driver->isShown("服务器开小差了")) << "no message on failure";
}

TEST_F(CreateProjectScreenTest, ASecondTapWhileSendingSendsNothingAndAFailureKeepsTheInput)
{
    // The held reply keeps the creation in flight until release(), which leaves time to look at
    // the screen while it is sending.
    auto gate = routes.hold("POST", kCreatePath, ProjectRoutes::failure("50001", "名称重复"));
    open();
    ASSERT_TRUE(driver->typeInto(screen->projectNameField(), "官网改版"));
    tapCreate();
    ASSERT_TRUE(settleUntil([&] { return service.requests().size() >= 1 && !sentBodies().empty(); }));
    EXPECT_FALSE(screen->navigationItem().rightBarButtonItem()->isEnabled());
    // Called directly, because the button is disabled by now; this tests that the method itself
    // ignores a second call while the first is in flight.
    screen->createProject();
    gate->release();
    ASSERT_TRUE(waitForText("名称重复"));
    // Counted after the failure has been shown, so a second request sent in the meantime would be
    // included.
    EXPECT_EQ(sentBodies().size(), 1u);
    EXPECT_TRUE(screen->navigationItem().rightBarButtonItem()->isEnabled());
    EXPECT_EQ(screen->projectNameField()->text(), "官网改版");
    EXPECT_EQ(top(), screen);
}

} // namespace projectclienttest
