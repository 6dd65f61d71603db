#include "projects/ProjectScreens.h"

#include "projects/KVDCardboardComposer.h"

void registerProjectScreens()
{
    KVDCardboardComposer::registerScreen();
}
