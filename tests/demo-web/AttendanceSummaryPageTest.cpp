// The attendance summary page in the real web engine: the demo service's
// page asks the app's bridge for the position, and the attendance container
// answers it with the phone's position in Baidu's datum.
#include "DemoService.h"
#include "DemoWorld.h"
#include "demo/DemoTestAccount.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>

#include "SDK/NetClient/AppShellHook.h"
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "app/AppTest.h"
#include "platform/devices/LocateCommand.h"
#include "platform/devices/LocationServices.h"
#include "platform/foundation/Reachability.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/WKWebView.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "platform/ui/web/WebEngineLoader.h"
#include "support/VirtualDisplay.h"
#include "work/attendances/QRBAttendanceH5WebViewController.h"
#include "work/attendances/QRBKaoqinManager.h"
#include "work/attendances/QRBKaoqinViewController.h"

using namespace platform;

namespace {

struct NoSource : QRBKaoqinLocationSource {
    CLLocationCoordinate2D currentLocation() const override { return kCLLocationCoordinate2DInvalid; }
    int currentMapType() const override { return 0; }
};

class AttendanceSummaryPageTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        if (testsupport::ensureDisplay().empty())
            GTEST_SKIP() << "no display and no Xvfb to start (scripts/setup installs it)";
        web::setEngineEnabled(true);
        Reachability::shared().setOverride(NetworkStatus::ReachableViaWiFi);
        LocationServices::shared().resetForTesting();
        LocationServices::shared().setPosition(kStartingFixLatitude, kStartingFixLongitude, 10);
        AppShellHook::shared().accessTokenChanged = [](const std::string& token) { QZClient::instance().setAccessToken(token); };
        ASSERT_NO_FATAL_FAILURE(demotest::startRepositoryWorld(world, service, console));
        bool done = false;
        std::optional<std::string> failure;
        apiRequest(service->baseUrl() + "profile/login", ApiRequestMethod::POST,
            { { "username", demotest::kDemoLogin }, { "password", demotest::kDemoPassword }, { "imei", "ABCDEF0123456789ABCDEF0" } },
            [&](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>&) {
                done = true;
                failure = message;
                if (message)
                    return;
                QZUser::saveMySetting(data["settings"]);
                auto user = QZUser::createWithData(data);
                user->save();
            });
        ASSERT_TRUE(testsupport::runUntil([&] { return done; }));
        ASSERT_FALSE(failure) << *failure;
        window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        web::setEngineEnabled(false);
        LocationServices::shared().resetForTesting();
        QZUser::logout();
        QZClient::instance().setAccessToken("");
        AppShellHook::shared().accessTokenChanged = nullptr;
    }

    std::unique_ptr<DemoWorld> world;
    std::ostringstream console;
    std::unique_ptr<DemoService> service;
    std::shared_ptr<Window> window = std::make_shared<Window>();
    platform::testing::ScreenDriver driver { window };
};

TEST_F(AttendanceSummaryPageTest, ThePageShowsThePositionTheBridgeAnswers)
{
    // A session of the attendance service, as the punch clock makes it.
    auto source = std::make_shared<NoSource>();
    auto manager = QRBKaoqinManager::managerWithLocationSource(source);
    bool loaded = false;
    manager->requestCurrentCheckinThenDo([&](const auto&, const auto&, const auto&, const auto&) { loaded = true; });
    ASSERT_TRUE(testsupport::runUntil([&] { return loaded; }));
    ASSERT_FALSE(manager->access_token().empty()) << console.str();

    auto page = std::make_shared<QRBAttendanceH5WebViewController>();
    page->setUrl(QRBKaoqinViewController::summaryPageBase() + "summary.html?identity=mine&access_token="
                 + manager->access_token() + "&company_id=" + manager->company_id());
    page->setTrustedPageBase(QRBKaoqinViewController::summaryPageBase());
    page->setShouldHideNavigationBar(true);
    auto navigation = NavigationController::create(std::make_shared<ViewController>());
    window->setRootViewController(navigation);
    driver.settle();
    navigation->pushViewController(page, false);
    driver.settle();
    auto web = page->webView();
    ASSERT_TRUE(testsupport::runUntil([&] { return web->title() == "我的考勤" && !web->isLoading(); },
        testsupport::scaled(20)));
    ASSERT_TRUE(web->usesEngine());

    // The page asks at once (no position yet: it is told to wait) and again
    // every 3 s; the container locates every 3 s.
    std::string shown;
    ASSERT_TRUE(testsupport::runUntil([&] {
        shown = static_cast<WebView&>(*web).stringByEvaluatingJavaScriptFromString("document.getElementById('where').textContent");
        return page->hasLocationInfo() && shown.find(',') != std::string::npos;
    }, testsupport::scaled(30))) << shown;
    char expected[64];
    std::snprintf(expected, sizeof expected, "%f, %f", page->latitude(), page->longitude());
    EXPECT_EQ(shown, expected);
}

} // namespace
