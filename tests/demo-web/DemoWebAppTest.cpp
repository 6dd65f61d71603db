// The demo world's web app in the web-app container on the real engine: a
// tap on its button reaches the app's bridge and the answer shows in the
// page; its "exitweb" link closes the container.
#include "DemoWebPageTest.h"

#include <gtest/gtest.h>

#include "platform/ui/NavigationController.h"
#include "platform/ui/WKWebView.h"
#include "workbench/QRBH5WebViewController.h"

using namespace platform;

namespace {

using DemoWebAppTest = demoweb::DemoWebPageTest;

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
