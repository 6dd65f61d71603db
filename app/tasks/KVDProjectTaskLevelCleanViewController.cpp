/*
 * Reuses the inherited priority rows with a preselected code; a tap reports the chosen code and
 * closes the screen without saving.
 */
#include "tasks/KVDProjectTaskLevelCleanViewController.h"

#include "SDK/NetClient/screen/ScreenFunctions.h"

void KVDProjectTaskLevelCleanViewController::viewDidLoad()
{
    KVDProjectTaskLevelViewController::viewDidLoad();
    // Stored first: for a code such as 7, selectLevel then resets it to normal, which the opposite
    // order would undo.
    setPriority(preselectedPriority_);
    selectLevel(preselectedPriority_);
}

void KVDProjectTaskLevelCleanViewController::updateTask()
{
    if (completionHandler)
        completionHandler(priority());
    popOrDismissTop(true);
}
