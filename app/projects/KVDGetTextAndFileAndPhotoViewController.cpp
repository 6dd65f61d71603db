/*
 * Colours the composer each time it appears, green for a project and blue otherwise, and shows the
 * navigation bar without animation; on leaving, blue is restored in either case.
 */
#include "projects/KVDGetTextAndFileAndPhotoViewController.h"

#include "SDK/customViews/KVDUI.h"
#include "platform/ui/NavigationController.h"

void KVDGetTextAndFileAndPhotoViewController::viewWillAppear(bool animated)
{
    QZGetTextAndFileAndPhotoViewController::viewWillAppear(animated);
    if (isProject_)
        KVDUI::greenIt(*this);
    else
        KVDUI::blueIt(*this);
    if (auto navigation = navigationController())
        navigation->setNavigationBarHidden(false, false);
}

void KVDGetTextAndFileAndPhotoViewController::viewWillDisappear(bool animated)
{
    QZGetTextAndFileAndPhotoViewController::viewWillDisappear(animated);
    KVDUI::blueIt(*this);
}
