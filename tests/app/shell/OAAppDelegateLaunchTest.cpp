#include "app/shell/AppDelegateFixture.h"

#include <filesystem>

#include "PushDispatchTable.h"
#include "SDK/NetClient/QRBSkinManager.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/customViews/QZScreenMaskView/QZScreenMaskView.h"
#include "store/LocalCacheChatSync.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TimeZone.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/View.h"
#include "shell/NavigatorController.h"

using namespace apptest;

namespace {

// "morvaneOA;<version>;<form>;<system>;<channel>;<device id>;<model>"
std::vector<std::string> userAgentParts()
{
    const std::string agent = QZClient::instance().agentString();
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at; (at = agent.find(';', start)) != std::string::npos; start = at + 1)
        parts.push_back(agent.substr(start, at - start));
    parts.push_back(agent.substr(start));
    return parts;
}

} // namespace

using OAAppDelegateLaunchTest = AppDelegateTest;

TEST_F(OAAppDelegateLaunchTest, FirstLaunchShowsTheSplashAndRegistersForPushes)
{
    auto& defaults = platform::UserDefaults::standard();
    launch();

    EXPECT_EQ(defaults.stringForKey(kOAEnvKey), "0");
    EXPECT_EQ(OAAppDelegate::currentAppDelegate(), delegate);
    EXPECT_FALSE(delegate->bIsLogined());
    ASSERT_NE(root(), nullptr);
    EXPECT_EQ(root()->title(), "FirstRunSplashVC");
    EXPECT_EQ(delegate->tabBarController(), nullptr);
    EXPECT_TRUE(delegate->window()->isKeyWindow());
    const auto agent = userAgentParts();
    ASSERT_EQ(agent.size(), 7u) << QZClient::instance().agentString();
    EXPECT_EQ(agent[0], "morvaneOA");
    EXPECT_EQ(agent[2], "iPhone");
    EXPECT_EQ(agent[5], OAAppDelegate::getDeviceUUID());
    EXPECT_EQ(agent[5].size(), 23u);
    EXPECT_FALSE(defaults.stringForKey("deviceId"));
    EXPECT_TRUE(std::filesystem::is_directory(fileCacheDirectory()));
    EXPECT_EQ(service.requestCount(), 0u);

    // The system answers the registration on a later turn.
    EXPECT_FALSE(defaults.stringForKey("DeviceToken"));
    ASSERT_TRUE(testsupport::runUntil([&] { return defaults.stringForKey("DeviceToken").has_value(); }));
    EXPECT_EQ(defaults.stringForKey("DeviceToken"), deviceTokenDigits());

    EXPECT_EQ(recorded(), (std::vector<std::string> { "enableCrashReporter", "calendarHandleAppDidLaunched",
                              "registerWEIXIN", "mapViewDidForeground" }));
}

TEST_F(OAAppDelegateLaunchTest, OffBeijingTimeTheLaunchTellsTheUserOnceAndShowsBeijingTime)
{
    ASSERT_TRUE(platform::TimeZone::setDefault("Europe/Berlin"));
    launch();
    ASSERT_NE(root(), nullptr);
    auto alert = std::dynamic_pointer_cast<platform::AlertController>(root()->presentedViewController());
    ASSERT_NE(alert, nullptr) << "the launch in another zone shows no alert";
    EXPECT_EQ(alert->title(), "提示");
    EXPECT_EQ(alert->message(), "您当前时区不是北京时间（东八区），但程序仍然默认使用北京时间显示。");
    ASSERT_EQ(alert->actions().size(), 1u);
    EXPECT_EQ(alert->actions()[0]->title(), "确定");
    EXPECT_EQ(platform::TimeZone::defaultName(), "Asia/Shanghai");
    // In Beijing time already: a return to the foreground asks nothing more.
    QRBSkinManager::checkTimeZone();
    EXPECT_EQ(root()->presentedViewController(), alert);
    EXPECT_EQ(alert->presentedViewController(), nullptr);
    platform::TimeZone::resetDefault();
}

TEST_F(OAAppDelegateLaunchTest, KeepsAStoredEnvironmentAndIgnoresAFailedPushRegistration)
{
    auto& defaults = platform::UserDefaults::standard();
    defaults.setString("2", kOAEnvKey);
    platform::AppLifecycle::shared().setRemoteNotificationToken(std::nullopt);
    launch();
    testsupport::runUntil([] { return false; }, 0.2);
    EXPECT_EQ(defaults.stringForKey(kOAEnvKey), "2");
    EXPECT_FALSE(defaults.stringForKey("DeviceToken"));
}

TEST_F(OAAppDelegateLaunchTest, ColdStartWithAStoredUserRunsLoginSuccessInOrder)
{
    storeUser("1001", "2002", "tok-1");
    launch();

    // Login success ran inside the launch, before the launch's last steps.
    EXPECT_TRUE(delegate->bIsLogined());
    EXPECT_EQ(recorded(), (std::vector<std::string> { "enableCrashReporter", "openContactDoc", "showLoginLoadingView",
                              "calendarReloadFromCache", "calendarReloadFromServer", "synchronizeContact",
                              "initCrmCustomerDic", "ambushOnEnterForeground", "calendarHandleAppDidLaunched",
                              "registerWEIXIN", "mapViewDidForeground" }));
    for (auto database : { LocalCache::Database::Common, LocalCache::Database::Contact, LocalCache::Database::Notify,
             LocalCache::Database::IM })
        EXPECT_TRUE(store.isOpen(database));
    EXPECT_NE(store.getIMDbPath().find("_1001_2002_"), std::string::npos);

    // The tab frame is the only screen of the root stack.
    auto navigation = delegate->rootNavigationController();
    ASSERT_NE(navigation, nullptr);
    EXPECT_EQ(root(), navigation);
    ASSERT_NE(delegate->tabBarController(), nullptr);
    ASSERT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_EQ(navigation->viewControllers()[0], delegate->tabBarController());
    EXPECT_EQ(QZClient::instance().accessToken(), "tok-1");
    for (const auto& suite : OAAppDelegate::shareExtensionSuites())
        EXPECT_EQ(platform::UserDefaults::suite(suite).stringForKey("Authorization"), "Bearer tok-1") << suite;

    // MQTT connects and subscribes the user's topic; the catch-up and login
    // success ask for the unread counts once between them.
    clock.advance(OAAppDelegate::kMqttConnectDelay);
    ASSERT_TRUE(testsupport::runUntil([&] { return delegate->isMqttSubscribed(); }));
    EXPECT_EQ(delegate->subscribedTopics().count("u/1001"), 1u);
    testsupport::runUntil([&] { return false; }, 0.1);
    clock.advance(OAAppDelegate::kUnreadDelay);
    ASSERT_TRUE(waitForRequests("/api/messages/sync", 1));
    ASSERT_TRUE(waitForRequests("/api/notifications/unreadcount", 1));
    ASSERT_TRUE(waitForRequests("/api/profile", 1));
    EXPECT_EQ(requestsTo("/api/notifications/unreadcount"), 1u);
    EXPECT_EQ(requestsTo("/api/skin"), 1u);

    // The device is registered once the loading overlay goes away.
    EXPECT_EQ(requestsTo("/api/config"), 0u);
    ASSERT_TRUE(overlayGone);
    overlayGone();
    EXPECT_TRUE(waitForRequests("/api/config", 1));

    clock.advance(OAAppDelegate::kNetDiskResumeDelay);
    EXPECT_EQ(recorded().back(), "netDiskUploadFileStart 0");

    // Signing in synchronises the chats once: login success's pull is
    // answered by the one after the subscription, and that one's end starts
    // no other.
    auto settlePulls = [&] {
        for (int i = 0; i < 4; ++i) {
            testsupport::runUntil([&] { return false; }, 0.1);
            ASSERT_TRUE(testsupport::runUntil([&] { return store._nPullStatus() != 1; }));
            clock.advance(LocalCacheChatSync::kPullDelay);
        }
        testsupport::runUntil([&] { return false; }, 0.1);
    };
    settlePulls();
    EXPECT_EQ(requestsTo("/api/messages/sync"), 1u);

    // Each new subscription catches up once more, with the other catch-up
    // data, and the normal pull its refresh asks for ends with it.
    const std::size_t syncs = requestsTo("/api/messages/sync");
    const std::size_t profiles = requestsTo("/api/profile");
    delegate->onMqttSubscribeSuccess();
    ASSERT_TRUE(waitForRequests("/api/messages/sync", syncs + 1));
    ASSERT_TRUE(waitForRequests("/api/profile", profiles + 1));
    settlePulls();
    EXPECT_EQ(requestsTo("/api/messages/sync"), syncs + 1);
}

TEST_F(OAAppDelegateLaunchTest, AChatPullAskedForWhileTheSubscriptionsPullRunsEndsWithIt)
{
    // The broker grants the subscription before login success's chat pull
    // starts, and the pull that follows the grant is still under way when
    // that one's turn comes. The first-login overlay waits for the end.
    auto slow = testsupport::FakeRestReply::json(okReply({ { "chat", { { "changes", Json::array() }, { "version", "c1" } } },
        { "message", { { "changes", Json::array() }, { "version", "v1" } } } }));
    slow.delaySeconds = 1;
    service.on("POST", "/api/messages/sync", slow);
    int pullsEnded = 0;
    platform::NotificationCenter::defaultCenter().addObserver(this, kDidPullChatsAndMsgs,
        [&](const platform::Notification&) { ++pullsEnded; });
    storeUser("1001", "2002", "tok-1");
    launch();
    clock.advance(OAAppDelegate::kMqttConnectDelay);
    ASSERT_TRUE(testsupport::runUntil([&] { return delegate->isMqttSubscribed(); }));
    ASSERT_TRUE(waitForRequests("/api/messages/sync", 1));
    ASSERT_EQ(store._nPullStatus(), 1);

    clock.advance(LocalCacheChatSync::kPullDelay);
    testsupport::runUntil([] { return false; }, 0.1);
    EXPECT_EQ(requestsTo("/api/messages/sync"), 1u) << "one pull at a time";
    EXPECT_TRUE(testsupport::runUntil([&] { return pullsEnded > 0; }));
    EXPECT_EQ(pullsEnded, 1);
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

TEST_F(OAAppDelegateLaunchTest, AUserStoredBeforeAnySessionIsForgottenAtTheNextLaunch)
{
    // A password recovery stored the code check's user and token and the
    // process ended before anybody signed in.
    storeUser("1001", "2002", "tok-recovery");
    OAAppDelegate::markProvisionalUser();
    launch();
    EXPECT_FALSE(QZUser::isLogin());
    EXPECT_FALSE(delegate->bIsLogined());
    ASSERT_NE(root(), nullptr);
    EXPECT_EQ(root()->title(), "FirstRunSplashVC");
    EXPECT_FALSE(store.isOpen(LocalCache::Database::Common));
    EXPECT_FALSE(OAAppDelegate::hasProvisionalUser());
    platform::AppLifecycle::shared().terminate();

    // A recovery followed by a login in the same run: the session stays
    // across launches.
    launch();
    OAAppDelegate::markProvisionalUser();
    storeUser("1001", "2002", "tok-recovery");
    storeUser("1001", "2002", "tok-1");
    delegate->loginSuccess();
    EXPECT_FALSE(OAAppDelegate::hasProvisionalUser());
    platform::AppLifecycle::shared().terminate();
    store.closeDB();
    launch();
    EXPECT_TRUE(delegate->bIsLogined());
    EXPECT_EQ(root(), delegate->rootNavigationController());
}

TEST_F(OAAppDelegateLaunchTest, ACallNotificationThatLaunchedTheAppIsPostedOnceTheRootIsInPlace)
{
    struct Case {
        Json remote;
        int posts;
    };
    const Case cases[] = {
        { { { "action", "vchat/created" }, { "content", { { "sessionId", "s1" } } } }, 1 },
        { "not a dictionary", 0 },
    };
    for (const auto& c : cases) {
        int posts = 0;
        bool rootInPlace = false;
        platform::NotificationCenter::defaultCenter().addObserver(this, kVchatReceivedSessionCreationNotification,
            [&](const platform::Notification& n) {
                ++posts;
                rootInPlace = delegate->window()->rootViewController() != nullptr;
                EXPECT_EQ(n.userInfo, Json({ { "sessionId", "s1" } }));
            });
        launch({ { "remoteNotification", c.remote } });
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        EXPECT_EQ(posts, c.posts);
        EXPECT_EQ(rootInPlace, c.posts > 0);
        platform::AppLifecycle::shared().terminate();
    }
}

TEST_F(OAAppDelegateLaunchTest, AScreenMaskStaysAboveTheNewRoot)
{
    launch();
    auto window = delegate->window();
    auto stray = std::make_shared<platform::View>();
    window->addSubview(stray);
    auto mask = QZScreenMaskView::sharedInstance();
    mask->setContentView(std::make_shared<platform::View>());
    ASSERT_EQ(mask->superview(), window);

    storeUser("1001", "2002", "tok-1");
    delegate->loginSuccess();

    EXPECT_EQ(stray->superview(), nullptr);
    EXPECT_EQ(mask->superview(), window);
    EXPECT_EQ(window->subviews().back(), mask);
    EXPECT_EQ(root(), delegate->rootNavigationController());
    mask->dismiss();
}

TEST_F(OAAppDelegateLaunchTest, BackgroundClosesThePushChannelAndForegroundResumesTheSession)
{
    storeUser("1001", "2002", "tok-1");
    launch();
    clock.advance(OAAppDelegate::kMqttConnectDelay);
    ASSERT_TRUE(testsupport::runUntil([&] { return delegate->isMqttSubscribed(); }));
    int lostState = 0;
    platform::NotificationCenter::defaultCenter().addObserver(this, "workconsoleappsviewlosestate",
        [&](const platform::Notification&) { ++lostState; });
    auto& application = platform::AppLifecycle::shared();
    application.setApplicationIconBadgeNumber(7);
    steps.clear();

    application.enterBackground();
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    EXPECT_FALSE(delegate->isForeground());
    EXPECT_FALSE(delegate->hasMqttConnectionTimer());
    EXPECT_TRUE(testsupport::runUntil([&] { return delegate->getMosquittoClient()->isUnconnect(); }));
    EXPECT_EQ(lostState, 1);
    EXPECT_EQ(application.applicationIconBadgeNumber(), 0);  // no unread messages
    EXPECT_EQ(recorded(), (std::vector<std::string> { "mapViewWillBackground", "chatRoomOnEnterBackground",
                              "calendarHandleAppDidEnterBackground" }));

    steps.clear();
    const std::size_t registrations = requestsTo("/api/config");
    application.enterForeground();
    EXPECT_TRUE(delegate->isForeground());
    EXPECT_EQ(recorded(), (std::vector<std::string> { "chatRoomOnEnterForeground", "ambushOnEnterForeground",
                              "calendarHandleAppDidResume", "mapViewDidForeground" }));
    EXPECT_TRUE(waitForRequests("/api/config", registrations + 1));
    clock.advance(OAAppDelegate::kMqttConnectDelay);
    EXPECT_TRUE(delegate->hasMqttConnectionTimer());
    EXPECT_TRUE(testsupport::runUntil([&] { return delegate->isMqttSubscribed(); }));
    clock.advance(OAAppDelegate::kNetDiskResumeDelay);
    EXPECT_EQ(recorded().back(), "netDiskUploadFileStart 0");
}

TEST_F(OAAppDelegateLaunchTest, ForegroundWithoutAUserOnlyResumesTheCalendar)
{
    launch();
    auto& application = platform::AppLifecycle::shared();
    application.enterBackground();
    steps.clear();
    application.enterForeground();
    clock.advance(OAAppDelegate::kNetDiskResumeDelay + 1);
    EXPECT_EQ(recorded(), (std::vector<std::string> { "calendarHandleAppDidResume", "mapViewDidForeground" }));
    testsupport::runUntil([] { return false; }, 0.1);
    std::string paths;
    for (const auto& r : service.requests())
        paths += r.method + " " + r.path + "; ";
    EXPECT_EQ(service.requestCount(), 0u) << paths;
}

TEST_F(OAAppDelegateLaunchTest, ANewTokenReachesTheClientAndTheUserAgentKeepsTheLaunchsDeviceId)
{
    storeUser("1001", "2002", "tok-1");
    launch();
    const std::string agent = QZClient::instance().agentString();
    platform::UserDefaults::standard().setString("server-device-7", "deviceId");

    QZUser::currentUser().setAccessToken(std::string("tok-2"));
    EXPECT_EQ(QZClient::instance().accessToken(), "tok-2");
    EXPECT_EQ(QZClient::instance().agentString(), agent);
    EXPECT_NE(OAAppDelegate::buildUserAgent(), agent);
}

TEST_F(OAAppDelegateLaunchTest, AReachabilityChangeChecksThePushConnection300msLater)
{
    storeUser("1001", "2002", "tok-1");
    launch();
    auto& reachability = platform::Reachability::shared();
    ASSERT_TRUE(testsupport::runUntil([&] { return reachability.isNotifierRunning(); }));
    clock.advance(OAAppDelegate::kMqttConnectDelay);
    delegate->mqtt_disconnect();
    ASSERT_FALSE(delegate->hasMqttConnectionTimer());

    reachability.setOverride(platform::NetworkStatus::ReachableViaWWAN);
    clock.advance(OAAppDelegate::kReachabilityCheckDelay - 0.01);
    clock.advance(OAAppDelegate::kMqttConnectDelay);
    EXPECT_FALSE(delegate->hasMqttConnectionTimer());
    clock.advance(0.02);
    EXPECT_TRUE(delegate->hasMqttConnectionTimer());
    reachability.stopNotifier();
}
