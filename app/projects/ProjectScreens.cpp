#include "projects/ProjectScreens.h"

#include "projects/KVDCardboardComposer.h"
#include "projects/KVDKanbanStandInViewController.h"

void registerProjectScreens()
{
    KVDCardboardComposer::registerScreen();
    KVDKanbanStandInViewController::registerScreen();
}
