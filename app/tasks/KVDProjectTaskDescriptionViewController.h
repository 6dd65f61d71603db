#pragma once
#include <memory>

#include "baseViewController/QZGetTextViewController.h"
#include "tasks/KVDShareColorViewController.h"
#include "tasks/TaskScreenViews.h"

class KVDProjectGetTextViewController;
class OAWorkCopyableLabel;

// A task's description in full, or an empty state, with an "编辑" button
// for those who may edit the task. The editor saves a copy of the task whose
// mentions are the editor's first, then the earlier ones. A screen opened
// without description sits under its editor and leaves with it. Main thread.
class KVDProjectTaskDescriptionViewController : public KVDShareColorViewController,
                                                public QZGetTextViewControllerDelegate {
public:
    static constexpr const char* kTitle = "任务描述";
    static constexpr const char* kEditTitle = "编辑";
    static constexpr const char* kHint = "请输入任务描述...";
    static constexpr long kMaxLength = 500;

    KVDProjectTaskDescriptionViewController();

    void setTask(std::shared_ptr<QRBTask> task);
    std::shared_ptr<QRBTask> task() const override { return task_; }

    // The editor, made on first use and set to the task's text on every fetch.
    std::shared_ptr<KVDProjectGetTextViewController> getTextVC();
    void switchEdit();
    void updateHidden();
    void getTextViewControllerDidEnterText(QZGetTextViewController& editor) override;

    std::shared_ptr<OAWorkCopyableLabel> taskDescriptionLabel() const { return taskDescriptionLabel_; }
    const taskscreens::EmptyState& emptyState() const { return empty_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void showDescription();

    std::shared_ptr<QRBTask> task_;
    std::shared_ptr<KVDProjectGetTextViewController> getTextVC_;
    std::shared_ptr<OAWorkCopyableLabel> taskDescriptionLabel_;
    taskscreens::EmptyState empty_;
    // Opened without description: the screen goes whenever its editor goes.
    bool leavesWithEditor_ = false;
};
