// The demo world's web app in the web-app container on the real engine: a
// tap on its button reaches the app's bridge and the answer shows in the
// page; its "exitweb" link closes the container.
#include "DemoService.h"
#include "DemoWorld.h"
#include "demo/DemoTestAccount.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/AppTest.h"
#include "platform/foundation/Reachability.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/WKWebView.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "platform/ui/web/WebEngineLoader.h"
#include "support/VirtualDisplay.h"
#include "workbench/QRBH5WebViewController.h"

using namespace platform;

namespace {

class DemoWebAppTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        if (testsupport::ensureDisplay().empty())
            GTEST_SKIP() << "no display and no Xvfb to start (scripts/setup installs it)";
        web::setEngineEnabled(true);
        Reachability::shared().setOverride(NetworkStatus::ReachableViaWiFi);
        ASSERT_NO_FATAL_FAILURE(demotest::startRepositoryWorld(world, service, console));
        window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        window->setRootViewController(std::make_shared<ViewController>());
        driver.settle();
        web::setEngineEnabled(false);
    }

    Point centreOf(WKWebView& page, const std::string& id)
    {
        const std::string box = page.stringByEvaluatingJavaScript(
            "(function(){var r=document.getElementById('" + id + "').getBoundingClientRect();return JSON.stringify([r.left+r.width/2,r.top+r.height/2]);})()");
        auto at = Json::parse(box, nullptr, false);
        EXPECT_TRUE(at.is_array()) << id << ": " << box;
        if (!at.is_array())
            return {};
        return page.convertPointToWindow({ at[0].get<double>(), at[1].get<double>() });
    }

    std::unique_ptr<DemoWorld> world;
    std::ostringstream console;
    std::unique_ptr<DemoService> service;
    std::shared_ptr<Window> window = std::make_shared<Window>();
    platform::testing::ScreenDriver driver { window };
};

TEST_F(DemoWebAppTest, ItsButtonReachesTheBridgeAndItsLinkClosesTheContainer)
{
    auto navigation = NavigationController::create(std::make_shared<ViewController>());
    window->setRootViewController(navigation);
    driver.settle();
    auto page = std::make_shared<QRBH5WebViewController>();
    page->setUrl(service->baseUrl() + "h5/webapps/index.html");
    page->setTrustedPageBase(service->baseUrl());
    navigation->pushViewController(page, false);
    driver.settle();
    ASSERT_TRUE(testsupport::runUntil([&] {
        auto web = page->webView();
        return web && web->title() == "演示应用" && !web->isLoading() && page->loadingView()->isHidden();
    }, testsupport::scaled(20)));
    auto web = std::dynamic_pointer_cast<WKWebView>(page->webView());
    ASSERT_TRUE(web) << "the newer engine where the system has it";

    ASSERT_TRUE(driver.tapAt(centreOf(*web, "unknown")));
    std::string answers;
    EXPECT_TRUE(testsupport::runUntil([&] {
        answers = web->stringByEvaluatingJavaScript("document.getElementById('answers').textContent");
        return !answers.empty();
    }, testsupport::scaled(10)));
    EXPECT_EQ(answers, std::string("失败（1）：") + QRBH5WebViewController::kUnknownCallMessage);

    ASSERT_TRUE(driver.tapAt(centreOf(*web, "exit")));
    EXPECT_TRUE(testsupport::runUntil([&] {
        driver.settle();
        return navigation->topViewController() != page;
    }, testsupport::scaled(10)));
}

} // namespace
