#include "work/WorkFeedScreens.h"

#include <memory>
#include <variant>

#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "work/QZComposeViewController.h"
#include "work/draft/QZDraftViewController.h"
#include "work/lists/QZAnnouncementCenterViewController.h"
#include "work/lists/QZWorkPostViewController.h"

void registerWorkFeedScreens()
{
    // Opened by name as a screen of its own: a general report in its own
    // navigation bar, so it can be cancelled.
    ScreenFactoryRegistry::registerFactory<std::monostate>("QZComposeViewController",
        [](const std::monostate&) -> std::shared_ptr<platform::ViewController> {
            return wrapInNavigationController(std::make_shared<QZComposeViewController>());
        });
    ScreenFactoryRegistry::registerFactory<std::monostate>("QZDraftViewController",
        [](const std::monostate&) -> std::shared_ptr<platform::ViewController> {
            return std::make_shared<QZDraftViewController>();
        });
    // Tab 2's root.
    ScreenFactoryRegistry::registerFactory<std::monostate>("QZWorkPostViewController",
        [](const std::monostate&) -> std::shared_ptr<platform::ViewController> {
            return std::make_shared<QZWorkPostViewController>();
        });
    // The workbench's office apps open it by name with their title.
    ScreenFactoryRegistry::registerFactory<std::monostate>("QZAnnouncementCenterViewController",
        [](const std::monostate&) -> std::shared_ptr<platform::ViewController> {
            return std::make_shared<QZAnnouncementCenterViewController>();
        });
}
