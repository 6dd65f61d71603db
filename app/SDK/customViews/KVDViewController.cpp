#include "SDK/customViews/KVDViewController.h"

#include "SDK/customViews/KVDUI.h"

void KVDViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    changeColorOnPresent();
}

void KVDViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    changeColorOnDismiss();
}

void KVDViewController::changeColorOnPresent()
{
    KVDUI::greenIt(*this);
}

void KVDViewController::changeColorOnDismiss()
{
    KVDUI::blueIt(*this);
}
