// A first login of the demo user runs the whole application against the demo
// service and its broker, on the virtual clock: the loading overlay covers
// the new tab frame until the directory, the chat list and the notification
// centre have each answered, and only then does the device registration go
// out, once. A second login finds the data there and registers at once.
#include "DemoService.h"
#include "DemoWorld.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <mutex>
#include <sstream>

#include "AppLifecycleHooks.h"
#include "LaunchOptions.h"
#include "OAAppDelegate.h"
#include "PushHooks.h"
#include "SDK/NetClient/AppShellHook.h"
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "SDK/NetClient/screen/ScreenShellHook.h"
#include "SDK/customViews/QZScreenMaskView/QZScreenMaskView.h"
#include "account/AccountSetupScreens.h"
#include "account/QRBLoginLoadingView.h"
#include "contacts/ContactsScreens.h"
#include "contacts/QZContactDoc.h"
#include "demo/DemoTestAccount.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/AppLifecycle.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "store/ChatStoreHook.h"
#include "store/LocalCache.h"
#include "support/Broker.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

using demotest::kDemoLogin;
using demotest::kDemoPassword;

namespace {

// The notifications the test waits for; each must be seen at least once before the first
// synchronisation counts as done.
const std::vector<std::string> kFirstSyncSignals { QRBLoginLoadingView::kDidSynchronizeContact,
    QRBLoginLoadingView::kDidLoadNotifyCenterItems, QRBLoginLoadingView::kDidPullChatsAndMsgs,
    QRBLoginLoadingView::kDidUpdateMsglistWithContact };

// Runs the application delegate, the demo service and a broker in one process. SetUp brings up the
// service before the application, since the application needs its address, and TearDown lets
// background work finish before it clears the process-wide state the application leaves behind.
class FirstLoginOverlayTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        // Fixes the network state before launch, so the result does not depend on the machine's
        // own connection.
        platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
        std::string error;
        world = DemoWorld::load(QUORBEL_DEMO_WORLD, error);
        ASSERT_TRUE(world) << error;
        ASSERT_TRUE(broker.isRunning()) << broker.error();
        DemoService::Options options;
        options.brokerPort = broker.port();
        options.console = &console;
        // This log is what registrations() counts, so the service has to write it where logPath()
        // points.
        options.logPath = logPath();
        service = std::make_unique<DemoService>(*world, options);
        ASSERT_TRUE(service->start(error)) << error;

        registerContactsScreens();
        registerAccountSetupScreens();
        // The observers are in place before launch and sign-in, so an early signal is not missed.
        for (const auto& name : kFirstSyncSignals)
            platform::NotificationCenter::defaultCenter().addObserver(this, name,
                [this, name](const platform::Notification&) {
                    // The lock lets a signal be recorded on one thread while the test reads the
                    // list on another.
                    std::lock_guard lock(signalsLock);
                    signals.push_back(name);
                });

        // The base URL is asked for after the service has started, and applied before the delegate
        // launches so that the application begins with this server.
        ASSERT_TRUE(applyServerUrl(service->baseUrl()));
        delegate = OAAppDelegate::create();
        delegate->awakeFromNib();
        auto& application = platform::AppLifecycle::shared();
        application.setDelegate(delegate);
        application.launch(Json::object());
    }

    void TearDown() override
    {
        // The observers capture this fixture, so they go first, before the shutdown below can post
        // anything more.
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        QZScreenMaskView::sharedInstance()->dismiss();
        platform::AppLifecycle::shared().terminate();
        // gtest runs TearDown even when an assertion in SetUp failed, in which case there may be
        // no delegate yet.
        if (delegate)
            delegate->mqtt_disconnect();
        // Sends a marker through the MQTT queue and from there to the main loop. Waiting for it
        // gives work queued earlier its turn while the delegate and the store still exist.
        if (auto queue = ChatStoreHook::shared().mqttQueue) {
            bool drained = false;
            queue->async([&drained] { platform::RunLoop::main().post([&drained] { drained = true; }); });
            testsupport::runUntil([&] { return drained; });
        }
        // Waits for the store to leave pull status 1 before its database is closed. Each turn
        // gives the threads up to 0.1 seconds and then moves the virtual clock by one second, so
        // that timers on that clock can fire too; after 40 turns it goes on regardless.
        for (int turn = 0; turn < 40 && store._nPullStatus() == 1; ++turn) {
            testsupport::runUntil([&] { return store._nPullStatus() != 1; }, 0.1);
            clock.advance(1);
        }
        QZContactDoc::instance().closeContactDoc();
        store.closeDB();
        delegate.reset();
        platform::Reachability::shared().stopNotifier();
        OAAppDelegate::waitForSettingsOnDisk();
        // The hooks are singletons that outlive the fixture. Left set, they would still be called
        // in the next test of the same process, after this delegate is gone.
        AppLifecycleHooks::shared() = AppLifecycleHooks();
        PushHooks::shared().synchronizeContact = nullptr;
        auto& shell = AppShellHook::shared();
        shell.logoutByServer = nullptr;
        shell.onNetworkOK = nullptr;
        shell.makeMqttConnect = nullptr;
        shell.accessTokenChanged = nullptr;
        ScreenShellHook::shared().appWindow = nullptr;
        auto& chat = ChatStoreHook::shared();
        chat.makeOtherMqttRelatedRequest = nullptr;
        chat.mqttQueue = nullptr;
        chat.isMqttSubscribed = nullptr;
        // Clears the signed-in user and the chosen server, which are process-wide as well and
        // would otherwise carry over.
        QZClient::instance().setAccessToken("");
        ServerEnvironment::instance().setEnviroment(0);
        QZUser::currentUser().setUserId(std::nullopt);
        QZUser::currentUser().setAccessToken(std::nullopt);
    }

    std::string logPath() const { return home.path() + "/demo-service.log"; }
    // Device registrations the service has answered so far.
    std::size_t registrations() const
    {
        // Counts log lines by text. The spaces on both sides of "POST /config" keep longer paths
        // that merely begin the same way out of the count.
        std::istringstream log(testsupport::readFileBytes(logPath()));
        std::size_t n = 0;
        for (std::string line; std::getline(log, line);)
            n += line.find(" POST /config ") != std::string::npos;
        return n;
    }
    // Returns a copy made under the lock, so callers can go through it while further signals
    // arrive.
    std::vector<std::string> signalsSoFar()
    {
        std::lock_guard lock(signalsLock);
        return signals;
    }
    bool allSignalsArrived()
    {
        // One snapshot serves the whole check. Order and repeats do not matter, only that each
        // name occurs.
        const auto seen = signalsSoFar();
        return std::all_of(kFirstSyncSignals.begin(), kFirstSyncSignals.end(),
            [&](const std::string& name) { return std::find(seen.begin(), seen.end(), name) != seen.end(); });
    }
    // The login overlay if it is on screen, otherwise null. A mask without a superview is not
    // showing, whatever content it holds, and a mask with other content fails the cast.
    static std::shared_ptr<QRBLoginLoadingView> overlay()
    {
        auto mask = QZScreenMaskView::sharedInstance();
        if (!mask->superview())
            return nullptr;
        return std::dynamic_pointer_cast<QRBLoginLoadingView>(mask->contentView());
    }
    void signIn()
    {
        // The outer optional tells whether the callback has run, the inner one holds the failure
        // text. Success is therefore an outcome that is present but has no text inside.
        std::optional<std::optional<std::string>> outcome;
        signInWithPassword(kDemoLogin, kDemoPassword, [&](const std::optional<std::string>& failure) { outcome = failure; });
        ASSERT_TRUE(testsupport::runUntil([&] { return outcome.has_value(); }));
        ASSERT_EQ(*outcome, std::nullopt);
    }
    // Moves the virtual clock in small steps, letting the service and the
    // store's threads answer between them (a loaded machine needs a while),
    // until the condition holds or `limit` virtual seconds have passed.
    bool passUntil(const std::function<bool()>& condition, double limit)
    {
        // Each step waits up to 0.2 real seconds and then adds 0.1 virtual ones, so a limit of 60
        // means about 600 steps and may take some two minutes when nothing answers.
        for (double passed = 0; passed < limit; passed += 0.1) {
            if (testsupport::runUntil(condition, 0.2))
                return true;
            clock.advance(0.1);
        }
        // Checks once more, because the last advance may be what fulfilled the condition.
        return condition();
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // service goes before the console stream, the broker and the world it was given.
    std::unique_ptr<DemoWorld> world;
    testsupport::Broker broker;
    std::ostringstream console;
    std::unique_ptr<DemoService> service;
    testsupport::VirtualClock clock;
    LocalCache& store = LocalCache::instance();
    std::shared_ptr<OAAppDelegate> delegate;
    std::mutex signalsLock;
    std::vector<std::string> signals;
};

} // namespace

TEST_F(FirstLoginOverlayTest, AFirstLoginWaitsForTheFourSynchronisationsThenRegistersTheDeviceOnce)
{
    signIn();
    // Holding the view keeps it alive after it leaves the screen, so its label can still be read
    // below.
    auto shown = overlay();
    ASSERT_NE(shown, nullptr) << "a first login of this user and organisation puts the overlay up";
    EXPECT_EQ(delegate->window()->rootViewController(), delegate->rootNavigationController())
        << "the tab frame is laid out beneath it";
    EXPECT_EQ(registrations(), 0u);
    // Passes the overlay's blur delay on the virtual clock before the screenshot is taken.
    clock.advance(QRBLoginLoadingView::kBlurDelay);
    platform::testing::ScreenDriver driver(delegate->window());
    driver.settle();
    EXPECT_TRUE(driver.screenshot("first-login-overlay.png"));

    // Measured on the virtual clock, so a slow machine does not count against the ten-second
    // bound.
    const double started = clock.now();
    ASSERT_TRUE(passUntil([&] { return allSignalsArrived(); }, 60)) << ::testing::PrintToString(signalsSoFar());
    EXPECT_LT(clock.now() - started, 10) << "answered by the service, not ended by the time-out";
    ASSERT_TRUE(testsupport::runUntil([&] { return shown->hintLabel1()->text() == QRBLoginLoadingView::kLoadedText; }));
    EXPECT_EQ(registrations(), 0u) << "the registration waits for the overlay to go";

    ASSERT_TRUE(passUntil([&] { return overlay() == nullptr; }, 2));
    // The count comes from the service's log, so it rises once the request has been answered, a
    // little after the overlay is gone.
    ASSERT_TRUE(testsupport::runUntil([&] { return registrations() == 1; }));
    EXPECT_TRUE(delegate->bIsLogined());

    // Later synchronisations (pushes, the catch-up) register nothing more.
    passUntil([] { return false; }, 5);
    // The condition above is constantly false, so the full five virtual seconds pass and a late
    // second registration would have had time to show.
    EXPECT_EQ(registrations(), 1u);
    EXPECT_EQ(overlay(), nullptr);

    // Signed out and in again: everything is there, no overlay, and the
    // registration goes out at once.
    OAAppDelegate::logout();
    // The sign-out is waited for, so that the next sign-in starts from a signed-out state.
    ASSERT_TRUE(testsupport::runUntil([&] { return !QZUser::isLogin(); }));
    EXPECT_EQ(ServerEnvironment::instance().API_BASE_URL(), (*serverSettingForUrl(service->baseUrl()))["api"]["baseUri"])
        << "a logout keeps the server";
    signIn();
    EXPECT_EQ(overlay(), nullptr);
    // The log still holds the first login's registration, so one more makes two.
    EXPECT_TRUE(testsupport::runUntil([&] { return registrations() == 2; }));
}
