#include "projects/ProjectScreens.h"

#include <variant>

#include "projects/KVDCardboardComposer.h"
#include "projects/KVDGroupDetailViewController.h"
#include "projects/KVDKanbanStandInViewController.h"
#include "projects/KVDKanbanViewController.h"
#include "projects/KVDProjectListViewController.h"
#include "baseViewController/ScreenFactoryRegistry.h"

void registerProjectScreens()
{
    KVDCardboardComposer::registerScreen();
    KVDKanbanStandInViewController::registerScreen();
    KVDKanbanViewController::registerScreen();
    KVDGroupDetailViewController::registerScreen();
    // The project tile opens the module by this name; until the module's
    // frame with its two tabs is here, its project list opens alone.
    ScreenFactoryRegistry::registerFactory<std::monostate>("KVDNavigatorController",
        [](const std::monostate&) -> std::shared_ptr<platform::ViewController> {
            return std::make_shared<KVDProjectListViewController>();
        });
}
