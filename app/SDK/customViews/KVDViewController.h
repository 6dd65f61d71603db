#pragma once
#include "platform/ui/ViewController.h"

// The base of the project module's screens: each paints the shared bar green
// as it comes on screen and blue as it leaves, so that a screen of the rest
// of the app shown next finds its own colour.
class KVDViewController : public platform::ViewController {
public:
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

protected:
    virtual void changeColorOnPresent();
    virtual void changeColorOnDismiss();
};
