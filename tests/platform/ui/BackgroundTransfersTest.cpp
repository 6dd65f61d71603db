#include "platform/ui/BackgroundTransfers.h"

#include "platform/net/BackgroundUrlSession.h"
#include "platform/ui/AppLifecycle.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"

#include <filesystem>
#include <nlohmann/json.hpp>

namespace {

class TransferAppDelegate : public platform::ApplicationDelegate {
public:
    void applicationHandleEventsForBackgroundURLSession(const std::string& identifier,
        std::function<void()> completion) override
    {
        told.push_back(identifier);
        completion();
    }
    std::vector<std::string> told;
};

class BackgroundTransfersTest : public testsupport::QuorbelTest {
protected:
    BackgroundTransfersTest()
    {
        service.on("POST", "/posts", [this](const testsupport::FakeRestRequest&) { return reply; });
        platform::AppLifecycle::shared().setDelegate(delegate);
    }
    ~BackgroundTransfersTest() override { platform::AppLifecycle::shared().terminate(); }

    // What an extension that ended before the service answered leaves.
    void leaveTask(const std::string& identifier)
    {
        reply = testsupport::FakeRestReply::drop();
        auto configuration
            = platform::BackgroundSessionConfiguration::backgroundSessionConfigurationWithIdentifier(identifier);
        configuration.sharedContainerIdentifier = "group.test.share";
        auto session = platform::BackgroundUrlSession::create(configuration);
        platform::HttpRequest request;
        request.method = platform::HttpMethod::post;
        request.url = service.url("/posts");
        request.body = "{\"content\":\"" + identifier + "\"}";
        session->uploadTaskWithStreamedRequest(request)->resume();
        bool idle = false;
        session->whenIdle([&] { idle = true; });
        ASSERT_TRUE(testsupport::runUntil([&] { return idle; }));
        reply = testsupport::FakeRestReply::json({ { "status", "0" } });
    }

    testsupport::FakeRestService service;
    testsupport::FakeRestReply reply;
    std::shared_ptr<TransferAppDelegate> delegate = std::make_shared<TransferAppDelegate>();
};

TEST_F(BackgroundTransfersTest, LaunchSendsWhatWasLeftOnceAndTellsTheApp)
{
    leaveTask("Share.One");
    const auto before = service.requestCount();
    auto& application = platform::AppLifecycle::shared();
    application.launch();
    ASSERT_TRUE(testsupport::runUntil([&] { return !delegate->told.empty(); }));
    EXPECT_EQ(delegate->told, std::vector<std::string> { "Share.One" });
    EXPECT_EQ(service.requestCount(), before + 1);
    EXPECT_EQ(service.lastRequest()->body, "{\"content\":\"Share.One\"}");
    EXPECT_EQ(platform::BackgroundTransfers::sessionsRunning(), 0);

    application.terminate();
    application.setDelegate(delegate);
    application.launch();
    EXPECT_EQ(platform::BackgroundTransfers::sessionsRunning(), 0);
    EXPECT_EQ(service.requestCount(), before + 1);
}

TEST_F(BackgroundTransfersTest, ComingToTheFrontTakesUpNewTasks)
{
    auto& application = platform::AppLifecycle::shared();
    application.launch();
    EXPECT_EQ(platform::BackgroundTransfers::sessionsRunning(), 0);
    application.enterBackground();
    leaveTask("Share.Two");
    const auto before = service.requestCount();
    application.enterForeground();
    ASSERT_TRUE(testsupport::runUntil([&] { return !delegate->told.empty(); }));
    EXPECT_EQ(delegate->told, std::vector<std::string> { "Share.Two" });
    EXPECT_EQ(service.requestCount(), before + 1);
}

} // namespace
