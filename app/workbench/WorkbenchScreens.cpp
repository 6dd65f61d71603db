#include "workbench/WorkbenchScreens.h"

#include <variant>

#include "baseViewController/ScreenFactoryRegistry.h"
#include "workbench/NotifyCenterVC.h"
#include "workbench/NotifyPraiseVC.h"
#include "workbench/QZWorkConsoleViewController.h"

void registerWorkbenchScreens()
{
    ScreenFactoryRegistry::registerFactory<std::monostate>(QZWorkConsoleViewController::kClassName,
        [](const std::monostate&) -> std::shared_ptr<platform::ViewController> { return std::make_shared<QZWorkConsoleViewController>(); });
    ScreenFactoryRegistry::registerFactory<std::monostate>(NotifyCenterVC::kClassName,
        [](const std::monostate&) -> std::shared_ptr<platform::ViewController> { return NotifyCenterVC::create(); });
    ScreenFactoryRegistry::registerFactory<std::monostate>(NotifyPraiseVC::kClassName,
        [](const std::monostate&) -> std::shared_ptr<platform::ViewController> { return std::make_shared<NotifyPraiseVC>(); });
}
