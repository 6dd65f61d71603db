#pragma once
#include "work/comment/QZGetTextAndFileAndPhotoViewController.h"

// The text editor of a task's title and description: the work feed's
// comment composer, its bar project green while it edits a project task and
// blue again as it goes. Main thread.
class KVDProjectGetTextViewController : public QZGetTextAndFileAndPhotoViewController {
public:
    bool isProject() const { return isProject_; }
    void setIsProject(bool on) { isProject_ = on; }

    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    bool isProject_ = false;
};
