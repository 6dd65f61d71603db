/*
 * Runs the project information drawer through loading, role-dependent rows, starring, visibility
 * changes and the ways to files and members. open() builds a screen from a given project and moves
 * the clock past the reload delay, after which the project is requested from the faked route.
 * Tests then wait on request counts, on shown text or on noticed, the titles announced by
 * notification, which tell a cached reply from the server's. Cached replies outlive a test, so the
 * route has to be set before open(), under a project id that no other case has loaded.
 */
#include "KanbanBoardScreenFixture.h"

#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/QRBActionSheetController.h"
#include "SDK/customViews/QRBUserIconCollectionViewDelegator.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "projects/KVDActivityTableViewDelegator.h"
#include "projects/KVDGroupMemberViewController.h"
#include "projects/KVDKanbanViewController.h"
#include "projects/KVDProjectInfoViewController.h"
#include "projects/KVDProjectPrivacyOptionView.h"
#include "files/FilesScreens.h"
#include "files/NetDiskVC.h"

namespace projectclienttest {

// The project information drawer against the service's "projects/<id>".
class ProjectInfoScreenTest : public TaskScreenFixture {
public:
    // The store keeps cached replies across tests: each test has a project
    // of its own, so that no other test's reply shows first.
    std::string pid = "p" + std::to_string(100 + nextProject()++);
    std::string infoPath() const { return "/api/projects/" + pid; }
    std::string postsPath() const { return "/api/projects/" + pid + "/posts"; }
    // The counter is static so that it survives the fixture object, which is new for each test.
    // The first test gets p100 and the next p101, clear of the fixed p7 and of p20 to p23 used
    // below.
    static int& nextProject()
    {
        static int next = 0;
        return next;
    }

    void SetUp() override
    {
        TaskScreenFixture::SetUp();
        // The files row opens the net disk's browser by name, as in the app.
        registerFilesScreens();
        // A notification without a project or title is recorded as an empty string, so it still
        // counts as an announcement in the checks on noticed.
        platform::NotificationCenter::defaultCenter().addObserver(&notices_, KVDKanbanViewController::kProjectDetailDidLoadNotification,
            [this](const platform::Notification& note) { noticed.push_back(note.userInfo.value("KVDProject", Json::object()).value("title", "")); });
    }
    void TearDown() override
    {
        // The callback captures this fixture, so it has to be unregistered before the fixture goes
        // away.
        platform::NotificationCenter::defaultCenter().removeObserver(&notices_);
        // Without this the screen would live until the member's destructor, which runs after the
        // base fixture has been torn down.
        info.reset();
        // The boxes are removed through the class, not through a screen, so that a message of this
        // test cannot be found by the next one.
        AlertBox::removeBoxes();
        TaskScreenFixture::TearDown();
    }

    // Leader 1001 and participator 2002, optionally a team's and with a folder.
    Json projectJson(const std::string& title, Json more = Json::object(), std::string id = {}) const
    {
        // An empty id stands for the test's own pid. Callers that need a separate cache entry pass
        // an id of their own.
        Json p { { "id", id.empty() ? pid : id }, { "title", title }, { "visible", 0 }, { "attention", 0 },
            { "leadersInfo", Json::array({ personJson(kMe) }) }, { "participatorsInfo", Json::array({ personJson(kColleague) }) } };
        // The extra keys are laid over the defaults last, so { \"visible\": 2 } replaces the 0
        // above, and an empty participatorsInfo removes the member.
        for (auto& [key, value] : more.items())
            p[key] = value;
        return p;
    }
    void open() { open(projectJson("官网改版")); }
    void open(const Json& given)
    {
        info = std::make_shared<KVDProjectInfoViewController>();
        // This project is what the screen has to show until a reply arrives, and what it keeps
        // when loading fails.
        info->setProject(QRBModel::objectWithDictionary<KVDProject>(given));
        push(info);
        reloadDue();
    }
    // The coalesced reload's delay passes.
    void reloadDue()
    {
        clock.advance(KVDProjectInfoViewController::kReloadDelay);
        driver->settle();
    }
    std::size_t count(const std::string& method, const std::string& path) const
    {
        std::size_t n = 0;
        // Method and path must match exactly, so a request for the posts does not count towards
        // the project's own path. Each comparison adds 0 or 1.
        for (const auto& r : service.requests())
            n += r.method == method && r.path == path;
        return n;
    }
    // The visibility sheet, faded in.
    void showSheet()
    {
        info->privacyButtonClicked(info->privacyBarButtonItem()->view());
        clock.advance(QRBActionSheetController::kFadeSeconds);
        driver->settle();
    }
    void signInAs(const std::string& user) { QZUser::currentUser().setUserId(user); }

    std::shared_ptr<KVDProjectInfoViewController> info;
    std::vector<std::string> noticed;

private:
    // Its value is never read; its address is the key under which the observer is added and
    // removed.
    int notices_ = 0;
};

TEST_F(ProjectInfoScreenTest, TheCachedReplyAnnouncesWithoutReloadingTheFeedAndTheServersReloadsIt)
{
    // The reply's title differs from the one open() passes in, so the announced name shows that
    // the notification carries the loaded project.
    routes.reply("GET", infoPath(), ProjectRoutes::success(projectJson("旧名字")));
    open();
    ASSERT_TRUE(settleUntil([&] { return count("GET", postsPath()) == 1; }));
    EXPECT_EQ(noticed, std::vector<std::string> { "旧名字" });
    navigation->popToRootViewController(false);
    noticed.clear();

    // With the server's reply held, the second screen can only be fed from the cache. The new
    // reply also drops the participator, so the member count tells the two apart.
    auto gate = routes.hold("GET", infoPath(), ProjectRoutes::success(projectJson("新名字", { { "participatorsInfo", Json::array() } })));
    open();
    ASSERT_TRUE(settleUntil([&] { return noticed.size() == 1; })) << "the cached reply";
    EXPECT_EQ(noticed.front(), "旧名字");
    // The count is one leader plus one participator; it falls to 1 once the server's reply without
    // participators is in.
    EXPECT_EQ(info->memberListDescriptionLabel()->text(), "项目成员 2");
    EXPECT_EQ(count("GET", postsPath()), 1u) << "the cached reply does not load the feed";
    gate->release();
    ASSERT_TRUE(settleUntil([&] {
        // The feed's own coalescing delay begins when the reply has been handled, a moment the
        // test does not know, so the clock moves on at each poll.
        clock.advance(KVDActivityTableViewDelegator::kReloadCoalescing);
        return noticed.size() == 2 && count("GET", postsPath()) == 2;
    }));
    EXPECT_EQ(noticed.back(), "新名字");
    EXPECT_EQ(info->memberListDescriptionLabel()->text(), "项目成员 1");
    EXPECT_EQ(count("GET", infoPath()), 2u);

    // A burst of triggers makes one request, 0.05 s after the last.
    info->scheduleReload();
    // The second call comes 0.03 s after the first and the check 0.03 s after the second. That is
    // 0.06 s from the first call, past the 0.05 s delay, so the unchanged count shows that a new
    // trigger restarts the wait.
    clock.advance(0.03);
    info->scheduleReload();
    clock.advance(0.03);
    driver->settle();
    EXPECT_EQ(count("GET", infoPath()), 2u);
    info->scheduleReload();
    // Now the full delay passes after the last trigger, and the three calls add a single request
    // to the two made by the two openings.
    reloadDue();
    ASSERT_TRUE(settleUntil([&] { return count("GET", infoPath()) == 3; }));
    // One more second would bring out a request left over from the earlier triggers.
    clock.advance(1);
    driver->settle();
    EXPECT_EQ(count("GET", infoPath()), 3u);
}

TEST_F(ProjectInfoScreenTest, AFailedOrIdlessReplyKeepsWhatIsShownAndAnnouncesNothing)
{
    // A project of its own: no cached reply of another test shows first.
    routes.reply("GET", "/api/projects/p7", ProjectRoutes::failure("50000", "加载失败"));
    open(projectJson("官网改版", Json::object(), "p7"));
    ASSERT_TRUE(waitForText("加载失败"));
    EXPECT_EQ(info->project()->projectName(), "官网改版");
    EXPECT_TRUE(noticed.empty());

    // The reply succeeds and carries another name but no id, so the name shows that it was taken
    // while the announcement must stay away.
    Json idless = projectJson("无编号");
    idless.erase("id");
    routes.reply("GET", "/api/projects/p7", ProjectRoutes::success(idless));
    info->scheduleReload();
    reloadDue();
    // The name is polled because no announcement will come that could be waited for.
    ASSERT_TRUE(settleUntil([&] { return info->project()->projectName() == "无编号"; }));
    EXPECT_TRUE(noticed.empty()) << "a project without id is shown but not announced";
}

// A leader may choose between two visibilities, the first depending on whether a team owns the
// project. Others get the current one alone and cannot press it. The files row is there for
// leaders and participators, the add icon for leaders.
TEST_F(ProjectInfoScreenTest, LeadersMembersAndOthersSeeTheirRowsAndVisibilityChoices)
{
    struct Case {
        const char* name;
        std::string user;
        Json more;
        bool addIcon, filesRow;
        // The order matters, as it is compared with the list the screen offers.
        std::vector<std::int64_t> options;
    };
    const std::vector<Case> cases {
        { "a leader of a team's project", kMe, { { "ownerId", "7" }, { "visible", 2 } }, true, true, { 2, 1 } },
        { "a leader of a project without team", kMe, Json::object(), true, true, { 0, 1 } },
        { "a participator", kColleague, { { "visible", 1 } }, false, true, { 1 } },
        { "somebody else", "3005", { { "visible", 1 } }, false, false, { 1 } },
    };
    // The loop must take a reference: the case's place in the vector makes its id, so &c -
    // cases.data() runs from 0 to 3 and gives p20 to p23. A copy would have no place in the
    // vector.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        signInAs(c.user);
        // A project of its own per case: no cached reply of another case
        // shows first.
        const std::string id = "p" + std::to_string(&c - cases.data() + 20);
        routes.reply("GET", "/api/projects/" + id, ProjectRoutes::success(projectJson("官网改版", c.more, id)));
        open(projectJson("官网改版", c.more, id));
        ASSERT_TRUE(settleUntil([&] { return count("GET", "/api/projects/" + id) == 1 && !noticed.empty(); }));
        // Cleared for the next case, whose wait would otherwise be met at once by this
        // announcement.
        noticed.clear();
        EXPECT_EQ(info->userIconsCollectionViewDelegator()->hasAddIcon(), c.addIcon);
        EXPECT_EQ(driver->isShown(KVDProjectInfoViewController::kFilesTitle), c.filesRow);
        EXPECT_EQ(info->privacyOptions(), c.options);

        showSheet();
        auto shown = driver->findAll([](const platform::View& v) { return dynamic_cast<const KVDProjectPrivacyOptionView*>(&v); });
        ASSERT_EQ(shown.size(), c.options.size());
        for (const auto& v : shown) {
            auto option = std::static_pointer_cast<KVDProjectPrivacyOptionView>(v);
            // A single option is shown unmarked, as there is nothing to choose; with two, the mark
            // is on the project's current visibility.
            EXPECT_EQ(option->selected(), c.options.size() > 1 && option->privacy() == info->project()->privacy());
            EXPECT_EQ(option->isUserInteractionEnabled(), c.user == kMe);
        }
        // The current choice changes nothing and closes the sheet.
        const std::size_t updates = count("PUT", "/api/projects/update");
        // Options of a user who is not a leader take no input, so it is switched on first to let
        // the tap through. Even then, choosing the current visibility must send nothing.
        for (const auto& v : shown)
            if (std::static_pointer_cast<KVDProjectPrivacyOptionView>(v)->privacy() == info->project()->privacy())
                v->setUserInteractionEnabled(true), driver->tap(std::static_pointer_cast<KVDProjectPrivacyOptionView>(v)->backgroundButton());
        // The sheet closes over time, so the clock advances in small steps until no option view is
        // left.
        ASSERT_TRUE(settleUntil([&] {
            clock.advance(0.1);
            return driver->findAll([](const platform::View& v) { return dynamic_cast<const KVDProjectPrivacyOptionView*>(&v); }).empty();
        }));
        EXPECT_EQ(count("PUT", "/api/projects/update"), updates);
        navigation->popToRootViewController(false);
        driver->settle();
    }
}

TEST_F(ProjectInfoScreenTest, StarAndVisibilityGoToTheServerAndAFailureKeepsTheProject)
{
    routes.reply("GET", infoPath(), ProjectRoutes::success(projectJson("官网改版")));
    open();
    ASSERT_TRUE(settleUntil([&] { return !noticed.empty(); })) << "the load is in before anything is changed";
    EXPECT_EQ(info->starImageName(), "projectInfo_treasure_normal");
    // The project starts with attention 0, so the first tap goes to focus and the second to
    // defocus. Waiting for each message makes sure the first change is complete before the button
    // is used again.
    info->starButtonClicked();
    ASSERT_TRUE(waitForText(KVDProjectInfoViewController::kStarred));
    EXPECT_EQ(count("PUT", "/api/projects/focus"), 1u);
    EXPECT_EQ(info->starImageName(), "project_treasure");
    info->starButtonClicked();
    ASSERT_TRUE(waitForText(KVDProjectInfoViewController::kUnstarred));
    EXPECT_EQ(count("PUT", "/api/projects/defocus"), 1u);
    EXPECT_EQ(info->starImageName(), "projectInfo_treasure_normal");

    routes.reply("PUT", "/api/projects/update", ProjectRoutes::failure("50000", "无权修改"));
    // The failed update must leave the project private: the visibility is not changed ahead of the
    // server's answer.
    info->changePrivacy(KVDProject::kPrivacyPublic);
    ASSERT_TRUE(waitForText("无权修改"));
    EXPECT_EQ(info->project()->privacy(), KVDProject::kPrivacyPrivate);
    // The success carries a JSON null, so the new visibility has to come from the choice itself
    // and not from the reply.
    routes.reply("PUT", "/api/projects/update", ProjectRoutes::success(Json()));
    showSheet();
    auto publicOption = std::static_pointer_cast<KVDProjectPrivacyOptionView>(driver->findIf([](const platform::View& v) {
        auto option = dynamic_cast<const KVDProjectPrivacyOptionView*>(&v);
        return option && option->privacy() == KVDProject::kPrivacyPublic;
    }));
    ASSERT_TRUE(publicOption);
    ASSERT_TRUE(driver->tap(publicOption->backgroundButton()));
    ASSERT_TRUE(settleUntil([&] { return info->project()->privacy() == KVDProject::kPrivacyPublic; }));
    // This relies on the update still being the latest request when the project's visibility has
    // changed.
    auto sent = service.lastRequest()->json();
    ASSERT_TRUE(sent);
    // The visibility may be sent as a number or as a string; both forms of 1 are accepted.
    EXPECT_EQ(sent->dump().find("\"visible\":1") != std::string::npos || sent->dump().find("\"visible\":\"1\"") != std::string::npos, true)
        << sent->dump();
    EXPECT_EQ(info->privacyImageName(), "projectInfo_privacyButton_public_normal");
}

TEST_F(ProjectInfoScreenTest, TheFilesRowOpensTheFolderOnlyWhenThereIsOneAndTheMembersRowTheMembers)
{
    routes.reply("GET", infoPath(), ProjectRoutes::success(projectJson("官网改版")));
    open();
    ASSERT_TRUE(settleUntil([&] { return !noticed.empty(); })) << "the load is in before anything is changed";
    // The loaded project has no folderId, so the tap is taken but the drawer stays on top.
    ASSERT_TRUE(driver->tap(info->filesButton()));
    EXPECT_EQ(navigation->topViewController(), info) << "no folder, nothing opens";

    routes.reply("GET", infoPath(), ProjectRoutes::success(projectJson("官网改版", { { "folderId", "f9" } })));
    info->scheduleReload();
    reloadDue();
    // The folder id is polled, not noticed, which already holds the first load's announcement and
    // would end the wait too early.
    ASSERT_TRUE(settleUntil([&] { return info->project()->folderId() == "f9"; }));
    ASSERT_TRUE(driver->tap(info->filesButton()));
    ASSERT_TRUE(settleUntil([&] { return navigation->topViewController() != info; }));
    // The cast checks the type of the screen that was opened by name, which depends on the
    // registration in SetUp.
    auto browser = std::dynamic_pointer_cast<NetDiskVC>(navigation->topViewController());
    ASSERT_TRUE(browser) << "the net-disk browser, as the app opens it";
    EXPECT_EQ(browser->parentFolderId, "f9");
    EXPECT_EQ(browser->title(), "官网改版") << "the folder is titled with the project's name";
    navigation->popViewController(false);
    driver->settle();

    // The row is found by its text, whose 2 is the leader and the participator.
    ASSERT_TRUE(driver->tap("项目成员 2"));
    ASSERT_TRUE(settleUntil([&] { return std::dynamic_pointer_cast<KVDGroupMemberViewController>(navigation->topViewController()) != nullptr; }));
}

} // namespace projectclienttest
