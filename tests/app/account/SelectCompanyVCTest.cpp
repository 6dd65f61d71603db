/*
 * Checks the screen on which a user with several organisations picks one, both right after login
 * and as a switch from inside the app. Choosing sends a "runas" request, and its reply becomes the
 * current user, with a new token and databases of its own. The fake service answers the chat sync
 * by token, so a chat id in the store tells whose data was loaded. Time-dependent steps run on a
 * test clock. The last tests feed in replies for pending, refused and failed profiles and check
 * that the user stays where they can go on.
 */
#include "account/SelectCompanyVC.h"

#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "account/QZRegisterPendingViewController.h"
#include "app/shell/AppDelegateFixture.h"
#include "baseViewController/QZViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/testing/ScreenDriver.h"

#include <filesystem>

using testsupport::FakeRestReply;
using testsupport::FakeRestRequest;

namespace {

// These two names are also what the tests tap, since the company buttons are found by the text
// they show.
constexpr const char* kQinghe = "青禾科技有限公司";
constexpr const char* kLanwan = "蓝湾贸易有限公司";

class SelectCompanyVCTest : public apptest::AppDelegateTest {
protected:
    void SetUp() override
    {
        AppDelegateTest::SetUp();
        // Each organisation's chat list comes with its own token.
        service.on("POST", "/api/messages/sync", [](const FakeRestRequest& request) {
            // Any token other than the second company's gets the first one's chat, so a request
            // sent with a stale token would bring "g-qinghe" and be noticed.
            const bool lanwan = request.header("Authorization") == "Bearer tok-lanwan";
            const Json thread { { "targetId", lanwan ? "g-lanwan" : "g-qinghe" }, { "targetType", "1" },
                { "fullname", lanwan ? "蓝湾销售群" : "青禾研发群" }, { "createdAt", "1772442000000" }, { "unread", "0" },
                { "version", "5" } };
            return FakeRestReply::json(apptest::okReply({ { "chat", { { "changes", { thread } }, { "version", "c5" } } },
                { "message", { { "changes", Json::array() }, { "version", "v5" } } } }));
        });
    }
    void TearDown() override
    {
        // Message boxes are removed here so that none stays on screen for the next test.
        AlertBox::removeBoxes();
        AppDelegateTest::TearDown();
    }

    // One profile of the demo user, as login, "profile" and "profile/runas" answer.
    Json company(const std::string& id, const std::string& orgId, const std::string& orgName, const std::string& token,
        const std::string& status = "1", const std::string& type = "1") const
    {
        // The defaults describe an active, ordinary profile. The settings carry the addresses of
        // the test's own service and broker, so an app signed in with this record talks to those.
        return { { "id", id }, { "status", status }, { "type", type }, { "fullname", "王小明" }, { "jobTitle", "产品经理" },
            { "loginAccount", "13800138000" }, { "access_token", token },
            { "organization", { { "id", orgId }, { "fullname", orgName } } },
            { "settings", apptest::serverSetting(service, broker.host(), broker.port()) } };
    }
    // Same person and login in both, but user id, organisation id and token differ, so a check on
    // any of the three shows which profile is active.
    Json qinghe() const { return company("1001", "2001", kQinghe, "tok-qinghe"); }
    Json lanwan() const { return company("1101", "2002", kLanwan, "tok-lanwan"); }

    // Keeps the order of the list, because the sorting is what is being tested. A missing name
    // becomes an empty string.
    std::vector<std::string> names(const Json& profiles) const
    {
        std::vector<std::string> out;
        for (const auto& p : profiles)
            out.push_back(p["organization"].value("fullname", ""));
        return out;
    }
    // The chat pull starts 0.2 s after it is asked for.
    bool pulled(const std::string& chatId)
    {
        // The step of 0.3 s is longer than the delay of 0.2 s, so one step is enough to start the
        // pull.
        return advanceClockUntil([&] { return store.isMsgListItemExist(chatId); }, 0.3);
    }
    bool hudShown(const std::shared_ptr<platform::ViewController>& screen) const
    {
        // Looks only at the screen's own view. An indicator over another view does not count.
        return platform::ProgressHUD::HUDForView(screen->view().get()) != nullptr;
    }
};

TEST_F(SelectCompanyVCTest, ListsEachProfileOnceSortedByOrganisationName)
{
    // The least a profile needs here. For example, named("1", "b") has the id "1" and belongs to
    // organisation "o1" called "b".
    auto named = [](const std::string& id, const std::string& name) {
        return Json { { "id", id }, { "organization", { { "id", "o" + id }, { "fullname", name } } } };
    };
    struct Case {
        const char* what;
        Json current;
        Json others;
        std::vector<std::string> expected;
    };
    // Sorting goes by character code, where capitals come before small letters, so "Beta" stands
    // before "alpha". An object in place of the list counts as no others at all, and an empty
    // current profile adds no entry.
    const Case cases[] = {
        { "the current profile missing from the others is added", named("1", "b"), Json { named("2", "c"), named("3", "a") },
            { "a", "b", "c" } },
        { "the current profile among the others is not added twice", named("2", "c"), Json { named("2", "c"), named("3", "a") },
            { "a", "c" } },
        { "capitals sort first", named("1", "beta"), Json { named("2", "Alpha"), named("3", "alpha"), named("4", "Beta") },
            { "Alpha", "Beta", "alpha", "beta" } },
        { "no others", named("1", "b"), Json::array(), { "b" } },
        { "others that are no list", named("1", "b"), Json::object(), { "b" } },
        { "no current profile", Json::object(), Json { named("2", "c"), named("3", "a") }, { "a", "c" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto screen = SelectCompanyVC::initWithCurrentCompany(c.current, c.others);
        EXPECT_EQ(names(screen->allCompanies()), c.expected);
        // Loading the view builds the sections without a window. With a current profile there are
        // two, that one and the full list. Without it only the list remains.
        screen->loadViewIfNeeded();
        const std::size_t sections = c.current.empty() ? 1 : 2;
        EXPECT_EQ(screen->sections().size(), sections);
    }
}

TEST_F(SelectCompanyVCTest, TitlesTellAChoiceAfterLoginFromASwitch)
{
    launch();
    auto chooser = SelectCompanyVC::initWithLastCompany(qinghe(), Json { lanwan() });
    presentOnTop(chooser);
    platform::testing::ScreenDriver driver(delegate->window());
    driver.settle();
    EXPECT_TRUE(driver.isShown("选择公司"));
    EXPECT_TRUE(driver.isShown("上次选择"));
    EXPECT_FALSE(driver.isShown("当前选择"));
    // The same name appears on two buttons, so a single lookup by text would not prove both.
    // Counting buttons by type leaves out labels that show the name.
    EXPECT_EQ(driver.findAll([](const platform::View& v) {
        return dynamic_cast<const platform::Button*>(&v) && platform::testing::ScreenDriver::shownText(v) == kQinghe;
    }).size(), 2u) << "the last choice first, then among all";
    const auto shot = (std::filesystem::current_path() / "account-select-company.png").string();
    EXPECT_TRUE(driver.screenshot(shot));

    // Never presented: title and header are set once the view is loaded.
    auto switching = SelectCompanyVC::initWithCurrentCompany(qinghe(), Json { lanwan() });
    switching->loadViewIfNeeded();
    EXPECT_EQ(switching->title(), "切换公司");
    EXPECT_EQ(switching->currentCompanyHeaderLabel()->text(), "当前选择");
}

TEST_F(SelectCompanyVCTest, FirstSignInSwitchesIntoTheTappedCompanyAtOnce)
{
    launch();
    ASSERT_NE(root(), delegate->rootNavigationController()) << "nobody signed in: the splash holds the window";
    // What the login screen did before it opened the choice.
    auto loggedIn = QZUser::createWithData(qinghe());
    // Set before save(), so the stored user already has the password that the chosen profile is to
    // take over.
    loggedIn->setPassword("typed-password");
    QZUser::saveMySetting(qinghe()["settings"]);
    loggedIn->save();
    // Held until the indicator has been seen: on a loaded machine the reply
    // could otherwise come and go within the tap.
    auto gate = testsupport::FakeRestGate::create();
    // The reply is complete but withheld until the gate opens, so the request stays pending for as
    // long as the test needs.
    service.on("POST", "/api/profile/runas",
        FakeRestReply::heldBy(gate, FakeRestReply::json(apptest::okReply(lanwan()))));

    auto chooser = SelectCompanyVC::initWithLastCompany(qinghe(), Json { lanwan() });
    presentOnTop(chooser);
    platform::testing::ScreenDriver driver(delegate->window());
    driver.settle();
    ASSERT_TRUE(driver.tap(kLanwan));
    EXPECT_TRUE(hudShown(chooser));
    gate->release();
    ASSERT_TRUE(testsupport::runUntil([&] { return root() == delegate->rootNavigationController(); }));

    const auto runas = lastRequestTo("/api/profile/runas");
    ASSERT_TRUE(runas);
    EXPECT_EQ(runas->method, "POST");
    // The id is that of the tapped profile, while the token in the next check is still the earlier
    // one: the switch is asked for in the name of the current user.
    EXPECT_EQ(runas->json().value_or(Json()), (Json { { "id", "1101" }, { "imei", OAAppDelegate::getDeviceUUID() } }));
    EXPECT_EQ(runas->header("Authorization"), "Bearer tok-qinghe");
    auto& user = QZUser::currentUser();
    EXPECT_EQ(user.userId(), "1101");
    EXPECT_EQ(user.organizationId(), "2002");
    // The runas reply has no password, so it can only have come from the user saved above.
    EXPECT_EQ(user.password(), "typed-password") << "the typed password goes with the chosen profile";
    EXPECT_EQ(QZClient::instance().accessToken(), "tok-lanwan");
    EXPECT_TRUE(delegate->bIsLogined());
    driver.settle();
    EXPECT_FALSE(hudShown(chooser));
}

TEST_F(SelectCompanyVCTest, SwitchFromInsideTheAppReachesTheOtherOrganisationsData)
{
    // Saved before launch(), so this time the app starts signed in and goes straight to its main
    // screen.
    QZUser::createWithData(qinghe())->save();
    Json current = qinghe();
    current["alternativeProfiles"] = Json { lanwan() };
    // "profile" answers for the token it is asked with, as the service does:
    // the refresh of the user after the switch must not bring the earlier
    // organisation back.
    service.on("GET", "/api/profile", [this, current](const FakeRestRequest& request) {
        return FakeRestReply::json(
            apptest::okReply(request.header("Authorization") == "Bearer tok-lanwan" ? lanwan() : current));
    });
    service.on("POST", "/api/profile/runas", FakeRestReply::json(apptest::okReply(lanwan())));
    launch();
    ASSERT_EQ(root(), delegate->rootNavigationController());
    // The first organisation's chat has to be in the store before the switch. Otherwise its
    // absence at the end would prove nothing.
    ASSERT_TRUE(pulled("g-qinghe"));

    // As the Me page opens it: from a fresh "profile" reply.
    std::optional<Json> profile;
    // The optional doubles as a signal: it stays empty until the callback has run, which the loop
    // below waits for.
    apiRequest("profile", ApiRequestMethod::GET, Json::object(),
        [&](const Json& data, const std::optional<std::string>&, const std::optional<std::string>&) { profile = data; });
    ASSERT_TRUE(testsupport::runUntil([&] { return profile.has_value(); }));
    auto chooser = SelectCompanyVC::initWithCurrentCompany(*profile, (*profile)["alternativeProfiles"]);
    openViewController(chooser);
    platform::testing::ScreenDriver driver(delegate->window());
    driver.settle();
    EXPECT_TRUE(driver.isShown("切换公司"));
    EXPECT_TRUE(driver.isShown("当前选择"));
    ASSERT_TRUE(driver.tap(kLanwan));
    // The app is signed out in between, and the checks after this line depend on catching it in
    // that state.
    ASSERT_TRUE(testsupport::runUntil([&] { return !delegate->bIsLogined(); }));

    // The old organisation is closed at once; the new one starts 1 s later.
    EXPECT_FALSE(store.isOpen(LocalCache::Database::IM));
    // Stops 0.1 s short of the delay, then moves 0.2 s, so with a delay of 1 s the checks fall at
    // 0.9 s and 1.1 s, one on either side of the switch.
    clock.advance(SelectCompanyVC::kSwitchDelay - 0.1);
    driver.settle();
    EXPECT_FALSE(delegate->bIsLogined());
    EXPECT_TRUE(hudShown(chooser)) << "the indicator stays through the pause";
    // Taken just before the new session starts, so the later comparison counts only its own syncs.
    const std::size_t syncsBefore = requestsTo("/api/messages/sync");
    clock.advance(0.2);
    driver.settle();
    EXPECT_TRUE(delegate->bIsLogined());
    EXPECT_FALSE(hudShown(chooser));
    ASSERT_TRUE(pulled("g-lanwan"));
    // The first chat is out of sight because the store now has another database open, as the path
    // checked below shows with user 1101 and organisation 2002.
    EXPECT_FALSE(store.isMsgListItemExist("g-qinghe"));
    EXPECT_EQ(QZUser::currentUser().organizationId(), "2002");
    EXPECT_NE(store.getIMDbPath().find("_1101_2002_"), std::string::npos);
    const auto sync = lastRequestTo("/api/messages/sync");
    ASSERT_TRUE(sync);
    EXPECT_GT(requestsTo("/api/messages/sync"), syncsBefore);
    EXPECT_EQ(sync->header("Authorization"), "Bearer tok-lanwan");
}

TEST_F(SelectCompanyVCTest, ARepliesStatusDecidesBetweenPendingRefusalAndNothing)
{
    launch();
    // Gives the pending screen a navigation stack to be pushed onto, and the loop a place to
    // return to between cases.
    auto host = std::make_shared<QZViewController>();
    host->setTitle("登录");
    presentOnTop(host);
    platform::testing::ScreenDriver driver(delegate->window());
    driver.settle();
    auto pendingReply = [&](const std::string& status, const std::string& type, const Json& alternatives) {
        Json reply = company("1201", "2003", "远山设计工作室", "tok-pending", status, type);
        reply["fullname"] = "孙悦";
        reply["jobTitle"] = "";
        reply["loginAccount"] = "13700137000";
        reply["alternativeProfiles"] = alternatives;
        return reply;
    };
    // Has a different organisation and a different name from the reply, so the test can tell which
    // of the two records the pending screen used.
    Json applied = company("1301", "2004", "北岸咨询", "", "1", "1");
    applied["fullname"] = "孙悦悦";
    struct Case {
        const char* what;
        Json reply;
        std::string pendingOrganization;  // empty: no pending screen
        std::string pendingName;
        std::string message;               // the message box, empty: none
    };
    // The status is looked at before the type: status 0 waits under the reply's own organisation
    // even with type 13, and status 4 is refused with type 13 too. Only with status 1 does type 13
    // bring up the applied organisation, or the reply's own if there are no alternatives.
    const Case cases[] = {
        { "status 0 waits", pendingReply("0", "1", Json::array()), "远山设计工作室", "孙悦", "" },
        { "status 0 waits with type 13 too", pendingReply("0", "13", Json { applied }), "远山设计工作室", "孙悦", "" },
        { "type 13 shows the applied organisation", pendingReply("1", "13", Json { applied }), "北岸咨询", "孙悦悦", "" },
        { "type 13 without others shows the reply's own", pendingReply("1", "13", Json::array()), "远山设计工作室", "孙悦", "" },
        { "refused", pendingReply("2", "1", Json::array()), "", "", "申请被拒绝或账号被停用" },
        { "disabled", pendingReply("4", "13", Json::array()), "", "", "申请被拒绝或账号被停用" },
        { "a status nobody sends", pendingReply("7", "1", Json::array()), "", "", "未知错误" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A list and not a flag, so that a completion called twice would show. Exactly one call
        // with false is expected, since none of these replies may start a session.
        std::vector<bool> completions;
        SelectCompanyVC::runasWithUserDict(c.reply, [&](bool started) { completions.push_back(started); });
        driver.settle();
        EXPECT_EQ(completions, std::vector<bool> { false });
        auto pending = std::dynamic_pointer_cast<QZRegisterPendingViewController>(driver.topController());
        if (c.pendingOrganization.empty()) {
            EXPECT_FALSE(pending);
        } else {
            ASSERT_TRUE(pending);
            EXPECT_EQ(pending->organization(), c.pendingOrganization);
            EXPECT_EQ(pending->fullname(), c.pendingName);
            EXPECT_EQ(pending->loginAccount(), "13700137000") << "always the reply's own account";
            EXPECT_TRUE(driver.isShown(c.pendingOrganization));
            // Takes the pending screen away again, otherwise the next case would find it on top
            // and mistake it for its own.
            host->navigationController()->popViewController(false);
            driver.settle();
        }
        EXPECT_EQ(driver.isShown(c.message), !c.message.empty());
        AlertBox::removeBoxes();
        EXPECT_TRUE(QZUser::currentUser().userId().empty()) << "nothing is stored";
    }
    EXPECT_EQ(root(), delegate->window()->rootViewController());
    EXPECT_FALSE(delegate->bIsLogined());
}

TEST_F(SelectCompanyVCTest, AFailedSwitchShowsTheMessageAndLetsTheUserTryAgain)
{
    launch();
    // This status belongs to the reply as a whole and means failure here, unlike the "1" inside a
    // profile, which marks an active one.
    service.on("POST", "/api/profile/runas", FakeRestReply::json({ { "status", "1" }, { "message", "没有这个公司的账号" } }));
    auto chooser = SelectCompanyVC::initWithLastCompany(qinghe(), Json { lanwan() });
    presentOnTop(chooser);
    platform::testing::ScreenDriver driver(delegate->window());
    driver.settle();
    ASSERT_TRUE(driver.tap(kLanwan));
    ASSERT_TRUE(testsupport::runUntil([&] { return driver.isShown("没有这个公司的账号"); }));
    driver.settle();
    EXPECT_FALSE(hudShown(chooser));
    EXPECT_EQ(driver.topController(), chooser);
    // The second tap goes through only if the failure left the screen usable. The refusal is still
    // registered, so just the second request is checked, not its outcome.
    ASSERT_TRUE(driver.tap(kLanwan));
    EXPECT_TRUE(waitForRequests("/api/profile/runas", 2));
}

} // namespace
