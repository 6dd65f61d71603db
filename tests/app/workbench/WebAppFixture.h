#pragma once
// Web screens of the workbench on the real web engine, against pages of the
// fake service. The engine's web process starts once per suite and serves
// every case, in a home of the suite's own.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "SDK/NetClient/ServerEnvironment.h"
#include "app/AppTest.h"
#include "app/FakeServer.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/Sandbox.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "platform/ui/web/WebEngineLoader.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"
#include "support/VirtualDisplay.h"

class WebAppFixture : public apptest::AppTest {
protected:
    static void SetUpTestSuite()
    {
        display() = testsupport::ensureDisplay();
        if (display().empty())
            return;
        if (!suiteHome())
            suiteHome() = std::make_unique<testsupport::TempHome>();
        platform::Sandbox::setHome(suiteHome()->path());
        platform::web::setEngineEnabled(true);
    }
    static void TearDownTestSuite() { platform::web::setEngineEnabled(false); }
    static std::string& display()
    {
        static std::string name;
        return name;
    }
    static std::unique_ptr<testsupport::TempHome>& suiteHome()
    {
        static std::unique_ptr<testsupport::TempHome> home;
        return home;
    }

    void SetUp() override
    {
        if (display().empty())
            GTEST_SKIP() << "no display and no Xvfb to start (scripts/setup installs it)";
        platform::Sandbox::setHome(suiteHome()->path());
        ASSERT_NE(platform::web::sharedEngine(), nullptr) << "the web engine did not start";
        useFakeServer(service);
        service.keepRequests(true);
        ServerEnvironment::instance().setEnviroment(0);
        window->makeKeyAndVisible();
        navigation = platform::NavigationController::create(std::make_shared<platform::ViewController>());
        window->setRootViewController(navigation);
        driver.settle();
    }
    void TearDown() override
    {
        window->setRootViewController(std::make_shared<platform::ViewController>());
        driver.settle();
        navigation.reset();
        platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
    }

    // A page of the service, and the same page on a host that is not the
    // service's (the loopback under another name).
    std::string ownURL(const std::string& path) const { return service.url(path); }
    std::string foreignURL(const std::string& path) const
    {
        return "http://localhost:" + std::to_string(service.port()) + path;
    }

    testsupport::FakeRestService service;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    platform::testing::ScreenDriver driver { window };
    std::shared_ptr<platform::NavigationController> navigation;
};
