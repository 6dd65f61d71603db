/*
 * Takes the application delegate through whole sessions: sign-in, logout by the user or after a
 * rejected request, a switch of organisation and the crash report check at launch. signedIn()
 * starts a session in each test, which then ends it and looks at what is left in the store, the
 * user defaults, the REST client and the MQTT connection. Tests with several cases launch the app
 * once per round and terminate it at the end of each. The fake service keeps counting across
 * rounds, so most request counts are compared with one taken earlier in the round.
 */
#include "app/shell/AppDelegateFixture.h"

#include <condition_variable>
#include <filesystem>

#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "chat/Thread.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "shell/NavigatorController.h"

using namespace apptest;
using testsupport::FakeRestReply;
using testsupport::FakeRestRequest;

namespace {

// The chunk protocol of "files/uploader": the URL comes with the last chunk.
FakeRestReply sessionUploadReply(const FakeRestRequest& request)
{
    // A request without the image part is answered with length 0; otherwise the length is that of
    // this chunk alone.
    const auto* image = request.part("image");
    const bool last = request.part("lastChunk") && request.part("lastChunk")->content == "true";
    Json data = { { "length", image ? image->content.size() : 0 }, { "id", "F9" } };
    if (last)
        data["url"] = "http://files.example.com/F9";
    return FakeRestReply::json(okReply(data));
}

} // namespace

class OAAppDelegateSessionTest : public AppDelegateTest {
protected:
    // Signed in as user 1001 of organisation 2002, the tab frame on screen.
    void signedIn()
    {
        // The server setting and the user have to be stored before the launch, which decides by
        // them whether to show the tab frame and where to send requests.
        useFakeService();
        storeUser("1001", "2002", "tok-1");
        launch();
        ASSERT_EQ(root(), delegate->rootNavigationController());
    }
    bool showsSplash() const
    {
        // The window may have no root controller yet, so that is tested before its title is read.
        return delegate->window()->rootViewController() && delegate->window()->rootViewController()->title() == "FirstRunSplashVC";
    }
    // A logout forgets the server setting; the next session finds it again.
    void useFakeService() { QZUser::saveMySetting(serverSetting(service, broker.host(), broker.port())); }
    // Runs the loop until the local logout has put the splash back.
    bool waitForSplash() { return testsupport::runUntil([&] { return showsSplash(); }); }
};

// Ten requests are rejected at about the same time, yet the session may end only once: one logout
// request, one alert and no completion called. The second round rejects the logout as well, which
// must not start another logout.
TEST_F(OAAppDelegateSessionTest, RejectedRequestsLogOutOnceAndAskToSignInAgain)
{
    // Whatever the server answers the logout itself (it holds the rejected
    // token too), the session ends and the alert shows.
    for (int logoutStatus : { 200, 401 }) {
        SCOPED_TRACE(logoutStatus);
        signedIn();
        service.on("GET", "/api/tasks", FakeRestReply::json(okReply(), 401));
        service.on("GET", "/api/profile/logout", FakeRestReply::json(okReply(), logoutStatus));
        // Taken anew in each round because the service still counts the logout of the round
        // before.
        const std::size_t logoutsBefore = requestsTo("/api/profile/logout");
        // Held by the completions: a request still under way when the test
        // ends must not reach into it.
        auto completions = std::make_shared<int>(0);
        // A screen waits under the app's loading indicator for one of them:
        // the hide its completion would make never comes.
        showGlobalLoading();
        for (int i = 0; i < 10; ++i)
            apiRequest("tasks", ApiRequestMethod::GET, Json::object(),
                [completions](const Json&, const std::optional<std::string>&, const std::optional<std::string>&) {
                    ++*completions;
                });
        ASSERT_TRUE(waitForSplash());
        // The alert may still be on its way in when the splash appears, so the driver lets the
        // screen settle before looking for it.
        platform::testing::ScreenDriver driver(delegate->window());
        driver.settle();
        auto alert = driver.visibleAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->title(), "重新登录");
        EXPECT_EQ(alert->message(), "请重新登录!");
        // The flag stays set as long as the alert waits for its answer and is cleared by the
        // answer below.
        EXPECT_TRUE(delegate->bInLogoutByServer());
        if (logoutStatus == 401)
            driver.screenshot("relogin_alert.png");

        testsupport::runUntil([&] { return requestsTo("/api/tasks") >= 10; });
        // The logout goes out once, however slowly it reaches the service.
        EXPECT_TRUE(waitForRequests("/api/profile/logout", logoutsBefore + 1));
        // Runs the loop a little longer, so that a second logout request would be counted.
        testsupport::runUntil([] { return false; }, 0.2);
        EXPECT_EQ(requestsTo("/api/profile/logout") - logoutsBefore, 1u);
        // The rejected requests belong to a session that has ended, so their callers are not
        // called back.
        EXPECT_EQ(*completions, 0);
        EXPECT_FALSE(QZUser::isLogin());
        EXPECT_FALSE(delegate->bIsLogined());
        EXPECT_FALSE(store.isOpen(LocalCache::Database::IM));

        ASSERT_TRUE(driver.answerAlert("确定"));
        EXPECT_FALSE(delegate->bInLogoutByServer());
        // The next session's screens show and hide the indicator as before.
        auto globalHud = [&] { return platform::ProgressHUD::HUDForView(delegate->window().get()); };
        testsupport::runUntil([&] { return !globalHud(); }, 0.2);
        EXPECT_EQ(globalHud(), nullptr) << "the ended session's indicator went with it";
        showGlobalLoading();
        EXPECT_TRUE(testsupport::runUntil([&] { return globalHud() != nullptr; }));
        hideGlobalLoading();
        // The indicator leaves the window at the end of its hide animation, which runs on the test
        // clock and needs this push.
        clock.advance(platform::ProgressHUD::kAnimationDuration);
        EXPECT_TRUE(testsupport::runUntil([&] { return !globalHud(); }));
        // A 401 while the splash is the root changes nothing.
        useFakeService();
        apiRequest("tasks", ApiRequestMethod::GET, Json::object(), nullptr);
        ASSERT_TRUE(waitForRequests("/api/tasks", 11));
        testsupport::runUntil([] { return false; }, 0.2);
        EXPECT_FALSE(delegate->bInLogoutByServer());
        EXPECT_EQ(requestsTo("/api/profile/logout") - logoutsBefore, 1u);
        EXPECT_EQ(driver.visibleAlert(), nullptr);
        platform::AppLifecycle::shared().terminate();
    }
}

// Local clean-up must not depend on the server. Online there is one logout request, carrying the
// push token if one was stored; offline there is none, and the same local state is expected after
// both.
TEST_F(OAAppDelegateSessionTest, LogoutClearsTheLocalSessionWhateverTheServerSays)
{
    struct Case {
        const char* name;
        bool online;
        bool pushToken;
        std::size_t requests;
        std::string devicetoken;
    };
    const Case cases[] = {
        { "online, with a push token", true, true, 1, deviceTokenDigits() },
        { "online, never given a push token", true, false, 1, "" },
        { "offline", false, true, 0, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& defaults = platform::UserDefaults::standard();
        // Set ahead of the launch, during which the app gets the token and stores it under
        // "DeviceToken".
        platform::AppLifecycle::shared().setRemoteNotificationToken(
            c.pushToken ? std::optional(deviceToken()) : std::nullopt);
        // Removes what an earlier round stored, so that the case without a token really starts
        // without one.
        defaults.removeObjectForKey("DeviceToken");
        signedIn();
        // Logout sends the stored token, so it has to be there first. Without a push token the
        // condition holds at once.
        testsupport::runUntil([&] { return !c.pushToken || defaults.stringForKey("DeviceToken").has_value(); });
        // Gives the logout a device id to clear; the check further down would prove little on an
        // empty entry.
        defaults.setString("server-device-7", "deviceId");
        int logoutPosts = 0;
        platform::NotificationCenter::defaultCenter().addObserver(this, kUserDidLogoutNotification,
            [&](const platform::Notification&) { ++logoutPosts; });
        // Changed only after the sign-in, so that each case starts from a session set up online.
        platform::Reachability::shared().setOverride(
            c.online ? platform::NetworkStatus::ReachableViaWiFi : platform::NetworkStatus::NotReachable);
        const std::size_t before = requestsTo("/api/profile/logout");
        // Drops the steps recorded during launch, which leaves only those of the logout to
        // compare, in their order.
        steps.clear();

        OAAppDelegate::logout();
        // The flag falls within the call itself, while the splash comes later through the run
        // loop.
        EXPECT_FALSE(delegate->bIsLogined());
        const bool splash = waitForSplash();
        // Removed before the assertion, which may leave the test: the observer refers to
        // logoutPosts, a local of this round.
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        ASSERT_TRUE(splash);

        EXPECT_EQ(requestsTo("/api/profile/logout") - before, c.requests);
        if (c.requests) {
            EXPECT_EQ(lastRequestTo("/api/profile/logout")->queryValue("devicetoken"), c.devicetoken);
        }
        EXPECT_EQ(recorded(), (std::vector<std::string> { "closeContactDoc", "calendarReset" }));
        EXPECT_EQ(logoutPosts, 1);
        EXPECT_FALSE(QZUser::isLogin());
        EXPECT_EQ(QZClient::instance().accessToken(), "");
        // The entry is emptied and not removed; a missing one would not compare equal to "". The
        // extensions' "Authorization" below, in contrast, must be gone.
        EXPECT_EQ(defaults.stringForKey("deviceId"), "");
        EXPECT_EQ(delegate->tabBarController(), nullptr);
        EXPECT_FALSE(delegate->hasMqttConnectionTimer());
        for (auto database : { LocalCache::Database::Common, LocalCache::Database::IM })
            EXPECT_FALSE(store.isOpen(database));
        for (const auto& suite : OAAppDelegate::shareExtensionSuites())
            EXPECT_FALSE(platform::UserDefaults::suite(suite).stringForKey("Authorization")) << suite;
        // Puts the network back for the next round, whose launch expects to be online.
        platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
        platform::AppLifecycle::shared().terminate();
    }
}

// Databases belong to a user and an organisation together. The switch must close one set and open
// the other without mixing their contents, and switching back must find the first set as it was.
TEST_F(OAAppDelegateSessionTest, AnOrganisationSwitchReopensTheOtherOrganisationsDatabases)
{
    signedIn();
    // Brings the MQTT connection up first, so that the switch has topics and a timer to take down.
    clock.advance(OAAppDelegate::kMqttConnectDelay);
    ASSERT_TRUE(testsupport::runUntil([&] { return delegate->isMqttSubscribed(); }));
    auto thread = Thread::threadWithJsonDictionary({ { "targetId", "g-old" }, { "targetType", "1" }, { "name", "旧群" } });
    // This row exists only in the first organisation's database and so tells later which one is
    // open.
    store.saveThreadMsgList({ thread });
    ASSERT_TRUE(store.isMsgListItemExist("g-old"));
    const auto oldFrame = delegate->tabBarController();
    const std::string oldPath = store.getIMDbPath();

    // The order is fixed: the old session is closed while its user is still stored, then the user
    // is replaced, and only then does the second call open what belongs to the new one.
    OAAppDelegate::beforeSwitchCompany();
    EXPECT_FALSE(delegate->bIsLogined());
    EXPECT_FALSE(store.isOpen(LocalCache::Database::IM));
    EXPECT_TRUE(delegate->subscribedTopics().empty());
    EXPECT_FALSE(delegate->hasMqttConnectionTimer());
    storeUser("1001", "3003", "tok-3");
    OAAppDelegate::afterSwitchCompany();

    EXPECT_TRUE(delegate->bIsLogined());
    EXPECT_NE(store.getIMDbPath(), oldPath);
    // User and organisation are both part of the file name, which is why the same user gets
    // another database here.
    EXPECT_NE(store.getIMDbPath().find("_1001_3003_"), std::string::npos);
    EXPECT_TRUE(store.isOpen(LocalCache::Database::Contact));
    EXPECT_FALSE(store.isMsgListItemExist("g-old"));
    EXPECT_NE(delegate->tabBarController(), oldFrame);
    EXPECT_EQ(QZClient::instance().accessToken(), "tok-3");
    for (const auto& suite : OAAppDelegate::shareExtensionSuites())
        EXPECT_EQ(platform::UserDefaults::suite(suite).stringForKey("Authorization"), "Bearer tok-3");
    // The new session connects once its login has run, which a loaded
    // machine may do after a first move of the clock. A connection the broker
    // dropped meanwhile (it still ends the old session's) is made again by the
    // app's own check a little later.
    const auto subscribed = [&] { return delegate->isMqttSubscribed() && delegate->subscribedTopics().count("u/1001"); };
    // Small moves of the clock come first and normally suffice. The larger ones, which let the
    // periodic check run, are tried only if those have failed.
    EXPECT_TRUE(advanceClockUntil(subscribed, OAAppDelegate::kMqttConnectDelay, 20)
        || advanceClockUntil(subscribed, OAAppDelegate::kMqttCheckInterval, 4));
    EXPECT_EQ(delegate->subscribedTopics().count("u/1001"), 1u);

    // Back in the first organisation, its list is there again.
    OAAppDelegate::beforeSwitchCompany();
    storeUser("1001", "2002", "tok-1");
    OAAppDelegate::afterSwitchCompany();
    // The same path and the row stored before the first switch show that the database was closed
    // and not deleted.
    EXPECT_EQ(store.getIMDbPath(), oldPath);
    EXPECT_TRUE(store.isMsgListItemExist("g-old"));
}

// Writes queued in one session run when the next one's database is already open. They must notice
// that their session is over and be dropped, or the message would appear in the wrong
// organisation.
TEST_F(OAAppDelegateSessionTest, PushedWritesStillQueuedAtASwitchOrLogoutNeverReachTheNextSession)
{
    // The next session is the user's other organisation, reached by a
    // switch or by signing out and in again.
    struct Case {
        const char* name;
        bool logout;
    };
    const Case cases[] = { { "organisation switch", false }, { "logout, then a login", true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        signedIn();
        // Held across the end of the session, so that the test can still wait for the blocks
        // queued before it.
        auto queue = delegate->mqttQueue();
        ASSERT_NE(queue, nullptr);
        // Holds "mqtt_queue" while the pushes arrive and the session ends.
        std::mutex m;
        // The flag is set under the mutex and tested by the wait itself, so the wake-up is not
        // lost even if the block starts only after the release.
        std::condition_variable cv;
        bool release = false;
        // Refers to locals of this round, so the block must have finished before the round ends;
        // waiting for the drain below sees to that.
        queue->async([&] {
            std::unique_lock lock(m);
            cv.wait(lock, [&] { return release; });
        });
        const Json message = { { "id", "m-77" }, { "uuid", "u-77" }, { "createdAt", "1772452800000" },
            { "contentType", "0" }, { "content", R"({"text":"迟到的消息"})" }, { "sourceId", "1009" },
            { "sourceType", "2" }, { "targetId", "g-late" }, { "targetType", "1" } };
        // Both calls queue their writes behind the held block, so nothing has reached the store
        // when the session ends.
        delegate->processMessage("add", { { "action", "messages/add" }, { "content", message } });
        delegate->processChatMsg("add", { { "action", "chats/add" },
            { "content", { { "targetId", "g-late" }, { "targetType", "1" }, { "name", "迟到群" } } } });

        if (c.logout) {
            OAAppDelegate::logout();
            ASSERT_TRUE(waitForSplash());
            useFakeService();
            storeUser("1001", "3003", "tok-3");
            // The app is already running here, so the login is completed by this call and not by a
            // launch.
            delegate->loginSuccess();
        } else {
            OAAppDelegate::beforeSwitchCompany();
            storeUser("1001", "3003", "tok-3");
            OAAppDelegate::afterSwitchCompany();
        }
        // The other organisation's database must be open before the queue is let go; otherwise the
        // missing rows below would prove nothing.
        ASSERT_NE(store.getIMDbPath().find("_1001_3003_"), std::string::npos);
        {
            std::lock_guard lock(m);
            release = true;
        }
        cv.notify_all();
        // The block runs after the late writes and its post after whatever they posted to main, so
        // both have had their chance by the time the flag is set.
        bool drained = false;
        queue->async([&drained] { platform::RunLoop::main().post([&drained] { drained = true; }); });
        ASSERT_TRUE(testsupport::runUntil([&] { return drained; }));

        EXPECT_FALSE(store.isMsgListItemExist("g-late"));
        // Zero means that neither the id nor the uuid is known to the store.
        EXPECT_EQ(store._isEitherMsgExist("m-77", "u-77"), 0);
        platform::AppLifecycle::shared().terminate();
    }
}

// A marker file exists while the check for a crash report runs. One found at launch means that the
// last run died inside the check, so the report is discarded unsent; otherwise a bad report could
// bring down every launch.
TEST_F(OAAppDelegateSessionTest, ACrashReportIsUploadedOnceUnderTheGuard)
{
    struct Case {
        const char* name;
        bool markerLeftBehind;
        std::size_t uploads;
    };
    const Case cases[] = {
        { "a clean last run", false, 1 },
        { "the last run crashed inside the check", true, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service.on("POST", "/api/files/uploader", sessionUploadReply);
        std::atomic<int> purges = 0;
        // Set only by the hook below, so it stays false when the check is skipped.
        bool markerDuringCheck = false;
        auto& hooks = AppLifecycleHooks::shared();
        // The hooks have to be in place before signedIn(), as the check runs with the launch.
        hooks.hasPendingCrashReport = [&] {
            markerDuringCheck = std::filesystem::exists(OAAppDelegate::crashGuardMarkerPath());
            return true;
        };
        hooks.loadPendingCrashReport = [] { return std::optional<std::string>("crash report bytes"); };
        hooks.purgePendingCrashReport = [&] { ++purges; };
        if (c.markerLeftBehind)
            platform::AtomicFile::write(OAAppDelegate::crashGuardMarkerPath(), "some random stuff");
        const std::size_t feedbacks = requestsTo("/api/feedback");
        const std::size_t uploads = requestsTo("/api/files/uploader");
        signedIn();

        // The report is purged once in both cases, whether it was uploaded or given up.
        EXPECT_TRUE(testsupport::runUntil([&] { return purges.load() == 1; }));
        EXPECT_FALSE(std::filesystem::exists(OAAppDelegate::crashGuardMarkerPath()));
        // True only if the hook ran and found the marker there. With a marker left behind it must
        // be false, which shows that the report was not asked for.
        EXPECT_EQ(markerDuringCheck, !c.markerLeftBehind);
        if (c.uploads) {
            // The feedback record is the last step: its content quotes the URL that the reply to
            // the final chunk supplied, so its arrival shows that the upload is complete.
            ASSERT_TRUE(waitForRequests("/api/feedback", feedbacks + 1));
            const auto record = lastRequestTo("/api/feedback")->json();
            ASSERT_TRUE(record);
            EXPECT_EQ((*record)["type"], "0");
            const std::string content = (*record)["content"];
            EXPECT_NE(content.find("User:1001(张三) | Company:2002(演示公司)"), std::string::npos) << content;
            EXPECT_NE(content.find("Url:http://files.example.com/F9\r\n"), std::string::npos) << content;
        } else {
            // Nothing is expected to arrive, so the loop runs for a fixed 0.3 s before the counts
            // are compared.
            testsupport::runUntil([] { return false; }, 0.3);
            EXPECT_EQ(requestsTo("/api/files/uploader"), uploads);
            EXPECT_EQ(requestsTo("/api/feedback"), feedbacks);
        }
        platform::AppLifecycle::shared().terminate();
        // Closes the databases too, so that the next round's launch opens them itself.
        store.closeDB();
    }
}
