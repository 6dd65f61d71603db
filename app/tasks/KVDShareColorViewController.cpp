/*
 * Recolours the navigation bar from the appear and disappear hooks, asking paintsGreen afresh at
 * each appearance, so a changed task shows its colour the next time.
 */
#include "tasks/KVDShareColorViewController.h"

#include "SDK/customViews/KVDUI.h"
#include "tasks/QRBTask.h"
#include "tasks/TaskRules.h"

KVDShareColorViewController::KVDShareColorViewController(std::string nibName)
    : QZViewController(std::move(nibName))
{
}

bool KVDShareColorViewController::paintsGreen() const
{
    // A set value wins even when it is false, which keeps a screen blue despite its project task.
    if (auto forProject = isForProject())
        return *forProject;
    auto shown = task();
    return shown && isProjectTask(*shown);
}

void KVDShareColorViewController::viewWillAppear(bool animated)
{
    QZViewController::viewWillAppear(animated);
    if (paintsGreen())
        KVDUI::greenIt(*this);
    else
        KVDUI::blueIt(*this);
}

void KVDShareColorViewController::viewWillDisappear(bool animated)
{
    QZViewController::viewWillDisappear(animated);
    KVDUI::blueIt(*this);
}
