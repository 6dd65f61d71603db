#pragma once
#include <memory>

#include "tasks/KVDShareColorViewController.h"

namespace platform {
class Button;
class DatePicker;
class Label;
}

// Sets or clears the due date of an existing task: a date-and-time wheel in
// quarter hours, the chosen moment in words, a save and a clear button. Both
// buttons save a copy at once and close the screen on success; a failed
// save leaves the opener's task as it was and the screen open. Main thread.
class KVDProjectTaskDuedateViewController : public KVDShareColorViewController {
public:
    static constexpr const char* kSaveTitle = "保存";
    static constexpr const char* kClearTitle = "清除截止时间";

    KVDProjectTaskDuedateViewController();

    void setTask(std::shared_ptr<QRBTask> task) { task_ = std::move(task); }
    std::shared_ptr<QRBTask> task() const override { return task_; }

    void saveClick();
    void clearClick();
    void dateChange();
    void updateTitleLabel(double secondsSince1970);
    // Sends the edited copy and closes the screen when it was saved.
    void updateTask(const std::shared_ptr<QRBTask>& edited);

    std::shared_ptr<platform::Label> dateTitleLabel() const { return dateTitleLabel_; }
    std::shared_ptr<platform::DatePicker> dueDatePicker() const { return dueDatePicker_; }

    void viewDidLoad() override;

private:
    std::shared_ptr<QRBTask> task_;
    std::shared_ptr<platform::Label> dateTitleLabel_;
    std::shared_ptr<platform::DatePicker> dueDatePicker_;
};
