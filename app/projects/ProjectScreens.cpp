#include "projects/ProjectScreens.h"

#include "projects/KVDCardboardComposer.h"
#include "projects/KVDKanbanStandInViewController.h"
#include "projects/KVDKanbanViewController.h"

void registerProjectScreens()
{
    KVDCardboardComposer::registerScreen();
    KVDKanbanStandInViewController::registerScreen();
    KVDKanbanViewController::registerScreen();
}
