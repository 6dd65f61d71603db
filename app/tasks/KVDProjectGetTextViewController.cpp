/*
 * Colours the editor's bar as it comes and goes; isProject_ is read at each appearance, so it must
 * be set before then, while leaving turns the bar blue whatever its value.
 */
#include "tasks/KVDProjectGetTextViewController.h"

#include "SDK/customViews/KVDUI.h"
#include "platform/ui/NavigationController.h"

void KVDProjectGetTextViewController::viewWillAppear(bool animated)
{
    QZGetTextAndFileAndPhotoViewController::viewWillAppear(animated);
    if (isProject_)
        KVDUI::greenIt(*this);
    else
        KVDUI::blueIt(*this);
    if (auto navigation = navigationController())
        navigation->setNavigationBarHidden(false, animated);
}

void KVDProjectGetTextViewController::viewWillDisappear(bool animated)
{
    QZGetTextAndFileAndPhotoViewController::viewWillDisappear(animated);
    KVDUI::blueIt(*this);
}
