#include "work/WorkFeedScreens.h"

#include <memory>
#include <variant>

#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "OAAppDelegate.h"
#include "shell/WorkMenuHook.h"
#include "work/QZComposePostsViewController.h"
#include "work/QZComposeViewController.h"
#include "work/draft/DraftScreenArgument.h"
#include "work/draft/QZDraftViewController.h"
#include "work/lists/QZAnnouncementCenterViewController.h"
#include "work/lists/QZWorkPostViewController.h"
#include "work/menu/WorkMenuController.h"
#include "work/reports/QZMyReportViewController.h"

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
    // The share-post composer: new from the list, or a draft's from the draft box.
    ScreenFactoryRegistry::registerFactory<std::monostate>("QZComposePostsViewController",
        [](const std::monostate&) -> std::shared_ptr<platform::ViewController> {
            return std::make_shared<QZComposePostsViewController>();
        });
    ScreenFactoryRegistry::registerFactory<DraftScreenArgument>("QZComposePostsViewController",
        [](const DraftScreenArgument& argument) -> std::shared_ptr<platform::ViewController> {
            auto composer = std::make_shared<QZComposePostsViewController>();
            composer->setDraft(argument.draft);
            composer->onDelete = argument.onDelete;
            return composer;
        });
    // The shell's compose menu; it slides away when an entry opens a screen.
    ScreenFactoryRegistry::registerFactory<std::monostate>(OAAppDelegate::kWorkMenuController,
        [](const std::monostate&) -> std::shared_ptr<platform::ViewController> {
            auto menu = std::make_shared<WorkMenuController>();
            menu->onClose = [] {
                if (auto delegate = OAAppDelegate::currentAppDelegate())
                    delegate->hideWorkMenu(true);
            };
            return menu;
        });
    WorkMenuHook::shared().updateButtons = [](platform::ViewController& shown) {
        if (auto* menu = dynamic_cast<WorkMenuController*>(&shown))
            menu->updateButtons();
    };
    // The workbench's office apps open it by name.
    ScreenFactoryRegistry::registerFactory<std::monostate>("QZMyReportViewController",
        [](const std::monostate&) -> std::shared_ptr<platform::ViewController> {
            return std::make_shared<QZMyReportViewController>();
        });
}
