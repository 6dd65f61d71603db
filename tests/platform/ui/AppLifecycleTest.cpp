#include "platform/ui/AppLifecycle.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/RunLoop.h"
#include "support/TestHome.h"

namespace {

class RecordingAppDelegate : public platform::ApplicationDelegate {
public:
    bool applicationWillFinishLaunching(const Json& options) override
    {
        calls.push_back("willFinish " + options.dump());
        return true;
    }
    bool applicationDidFinishLaunching(const Json&) override
    {
        calls.push_back("didFinish");
        return true;
    }
    void applicationWillResignActive() override { calls.push_back("willResignActive"); }
    void applicationDidEnterBackground() override { calls.push_back("didEnterBackground"); }
    void applicationWillEnterForeground() override { calls.push_back("willEnterForeground"); }
    void applicationDidBecomeActive() override { calls.push_back("didBecomeActive"); }
    void applicationWillTerminate() override { calls.push_back("willTerminate"); }
    void applicationDidRegisterUserNotificationSettings(unsigned types) override
    {
        calls.push_back("settings " + std::to_string(types));
    }
    void applicationDidRegisterForRemoteNotifications(const std::string& token) override { calls.push_back(token); }
    void applicationDidFailToRegisterForRemoteNotifications(const std::string&) override { calls.push_back("failed"); }

    std::vector<std::string> calls;
};

} // namespace

class AppLifecycleTest : public testsupport::QuorbelTest {
protected:
    void TearDown() override
    {
        app.terminate();
        app.setRemoteNotificationToken(std::vector<std::uint8_t>(32, 0));
    }
    std::vector<std::string> take()
    {
        auto calls = std::move(delegate->calls);
        delegate->calls.clear();
        return calls;
    }

    platform::AppLifecycle& app = platform::AppLifecycle::shared();
    std::shared_ptr<RecordingAppDelegate> delegate = std::make_shared<RecordingAppDelegate>();
};

TEST_F(AppLifecycleTest, TellsTheDelegateInThePhonesOrder)
{
    using State = platform::AppLifecycle::State;
    app.setDelegate(delegate);
    app.launch({ { "remoteNotification", { { "action", "vchat/created" } } } });
    EXPECT_EQ(take(), (std::vector<std::string> { R"(willFinish {"remoteNotification":{"action":"vchat/created"}})",
                          "didFinish", "didBecomeActive" }));
    EXPECT_EQ(app.state(), State::Active);

    app.enterForeground();  // already there
    app.enterBackground();
    app.enterBackground();
    EXPECT_EQ(take(), (std::vector<std::string> { "willResignActive", "didEnterBackground" }));
    EXPECT_EQ(app.state(), State::Background);
    app.enterForeground();
    EXPECT_EQ(take(), (std::vector<std::string> { "willEnterForeground", "didBecomeActive" }));

    app.terminate();
    EXPECT_EQ(take(), (std::vector<std::string> { "willTerminate" }));
    EXPECT_EQ(app.state(), State::NotRunning);
    EXPECT_EQ(app.delegate(), nullptr);
    app.enterBackground();
    EXPECT_TRUE(delegate->calls.empty());
}

TEST_F(AppLifecycleTest, AnswersRemoteNotificationRegistrationsOnALaterTurn)
{
    app.setDelegate(delegate);
    app.registerUserNotificationSettings(platform::AppLifecycle::kBadge | platform::AppLifecycle::kAlert | 64);
    std::vector<std::uint8_t> token;
    for (int i = 0; i < 8; ++i)
        token.push_back(static_cast<std::uint8_t>(i * 17));
    app.setRemoteNotificationToken(token);
    app.registerForRemoteNotifications();
    EXPECT_TRUE(delegate->calls.empty());
    platform::RunLoop::main().runUntil([&] { return delegate->calls.size() == 2; }, 5);
    EXPECT_EQ(take(), (std::vector<std::string> { "settings 5", "<00112233 44556677>" }));
    EXPECT_EQ(app.currentUserNotificationTypes(), 5u);

    app.setRemoteNotificationToken(std::nullopt);
    app.registerForRemoteNotifications();
    platform::RunLoop::main().runUntil([&] { return !delegate->calls.empty(); }, 5);
    EXPECT_EQ(take(), (std::vector<std::string> { "failed" }));
}
