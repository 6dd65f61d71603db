/*
 * Makes the project module's screens known to the screen registry, three through their own
 * registerScreen and the module's frame through a factory given here. Screens can be opened by
 * name only after this has run.
 */
#include "projects/ProjectScreens.h"

#include <variant>

#include "projects/KVDCardboardComposer.h"
#include "projects/KVDGroupDetailViewController.h"
#include "projects/KVDKanbanViewController.h"
#include "projects/KVDNavigatorController.h"
#include "baseViewController/ScreenFactoryRegistry.h"

void registerProjectScreens()
{
    KVDCardboardComposer::registerScreen();
    KVDKanbanViewController::registerScreen();
    KVDGroupDetailViewController::registerScreen();
    // The project tile opens the module's frame by this name.
    ScreenFactoryRegistry::registerFactory<std::monostate>("KVDNavigatorController",
        [](const std::monostate&) -> std::shared_ptr<platform::ViewController> {
            // Each opening gets a new controller; the empty monostate means the frame takes no
            // parameters.
            return std::make_shared<KVDNavigatorController>();
        });
}
