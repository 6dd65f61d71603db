#include "workbench/WorkbenchScreens.h"

#include <variant>

#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "work/treasure/basicModel/TreasureItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/testing/ConsoleDriver.h"
#include "workbench/NotifyCenterVC.h"
#include "workbench/NotifyPraiseVC.h"
#include "workbench/QZLoadAppsMoreViewController.h"
#include "workbench/QZWebViewController.h"
#include "workbench/QZWorkConsoleViewController.h"
#include "workbench/QZWebVoteViewController.h"
#include "workbench/QRBH5MailViewController.h"
#include "workbench/QRBH5WebViewController.h"
#include "shell/TestVC.h"

namespace {

// The shown workbench, wherever the tab frame holds it.
std::shared_ptr<QZWorkConsoleViewController> shownWorkbench(const std::shared_ptr<platform::ViewController>& from)
{
    if (!from)
        return nullptr;
    if (auto workbench = std::dynamic_pointer_cast<QZWorkConsoleViewController>(from))
        return workbench;
    if (auto navigation = std::dynamic_pointer_cast<platform::NavigationController>(from))
        return shownWorkbench(navigation->topViewController());
    for (const auto& child : from->childViewControllers())
        if (auto workbench = shownWorkbench(child); workbench && workbench->isViewLoaded() && workbench->view()->window())
            return workbench;
    return nullptr;
}

} // namespace

void registerWebViewScreens()
{
    ScreenFactoryRegistry::registerFactory<std::string>(ScreenFactoryRegistry::kWebViewController,
        [](const std::string& url) -> std::shared_ptr<platform::ViewController> {
            auto browser = QZWebViewController::autoInit();
            browser->setUrl(url);
            return browser;
        });
    // A link favourite's page: the browser on its address without "收藏".
    ScreenFactoryRegistry::registerFactory<std::shared_ptr<TreasureItem>>(ScreenFactoryRegistry::kWebViewController,
        [](const std::shared_ptr<TreasureItem>& item) -> std::shared_ptr<platform::ViewController> {
            auto browser = QZWebViewController::autoInit();
            browser->setTreasure(item);
            browser->setNeedTreasure(false);
            return browser;
        });
}

void registerWorkbenchScreens()
{
    ScreenFactoryRegistry::registerFactory<std::monostate>(QZWorkConsoleViewController::kClassName,
        [](const std::monostate&) -> std::shared_ptr<platform::ViewController> { return std::make_shared<QZWorkConsoleViewController>(); });
    ScreenFactoryRegistry::registerFactory<std::monostate>(NotifyCenterVC::kClassName,
        [](const std::monostate&) -> std::shared_ptr<platform::ViewController> { return NotifyCenterVC::create(); });
    ScreenFactoryRegistry::registerFactory<std::monostate>(NotifyPraiseVC::kClassName,
        [](const std::monostate&) -> std::shared_ptr<platform::ViewController> { return std::make_shared<NotifyPraiseVC>(); });
    ScreenFactoryRegistry::registerFactory<std::monostate>(QZLoadAppsMoreViewController::kClassName,
        [](const std::monostate&) -> std::shared_ptr<platform::ViewController> { return std::make_shared<QZLoadAppsMoreViewController>(); });
    registerWebViewScreens();
    // The developer page's way to the web-app container (no screen of the
    // app opens it on an address of its own choosing). It opens it as the
    // app's own pages do, without the navigation bar: the container's strip
    // takes the bar's place under the status bar, and its own back button
    // leads back.
    ScreenFactoryRegistry::registerFactory<std::string>(TestVC::kWebAppContainer,
        [](const std::string& url) -> std::shared_ptr<platform::ViewController> {
            auto container = std::make_shared<QRBH5WebViewController>();
            container->setUrl(url);
            container->setShouldHideNavigationBar(true);
            return container;
        });
    QZWebVoteViewController::registerScreen();
    QRBH5MailViewController::registerScreen();
    // The console's way down the card table: "workbench apps" brings the
    // office apps into view, "workbench top" goes back up.
    platform::testing::ConsoleDriver::addCommand("workbench", [](const std::string& argument, std::string& error) {
        auto workbench = shownWorkbench(topMostViewController());
        if (!workbench || !workbench->tableView()) {
            error = "the workbench is not shown";
            return false;
        }
        if (argument != "apps" && argument != "top") {
            error = "workbench takes apps or top";
            return false;
        }
        workbench->scrollToSection(argument == "apps" ? QZWorkConsoleViewController::kAppsSection : 0);
        return true;
    });
}
