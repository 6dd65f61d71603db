#pragma once
#include "work/comment/QZGetTextAndFileAndPhotoViewController.h"

// The comment and post composer in the project module's colours: green
// while it shows for a project, blue again when it goes. Composing is its
// base's.
class KVDGetTextAndFileAndPhotoViewController : public QZGetTextAndFileAndPhotoViewController {
public:
    void setIsProject(bool on) { isProject_ = on; }
    bool isProject() const { return isProject_; }

    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    bool isProject_ = false;
};
