#pragma once
#include <cstdint>
#include <memory>

#include "tasks/KVDShareColorViewController.h"

namespace platform {
class ImageView;
}

// Sets the priority of an existing task: three rows (normal, urgent, very
// urgent) with the chosen one checked; a tap saves the task with that
// priority and closes the screen. The task the opener handed in is never
// written: the save goes out on a copy, and the opener learns the saved
// task from the project client's notice. The task composer's picker
// replaces the save step. Main thread.
class KVDProjectTaskLevelViewController : public KVDShareColorViewController {
public:
    static constexpr const char* kTitle = "选择优先级";
    static constexpr const char* kCheckImage = "project_task_level_select.png";

    KVDProjectTaskLevelViewController();

    void setTask(std::shared_ptr<QRBTask> task);
    std::shared_ptr<QRBTask> task() const override { return task_; }
    // Checks exactly one row; a code other than 0 to 2 checks normal and
    // makes it the marked code.
    void selectLevel(std::uint64_t level);
    std::uint64_t priority() const { return priority_; }
    void setPriority(std::uint64_t priority) { priority_ = priority; }

    void normalClick();
    void urgentClick();
    void veryUrgentClick();
    // Saves a copy with the marked code and closes on success.
    virtual void updateTask();

    std::shared_ptr<platform::ImageView> selectImage(int index) const;

    void viewDidLoad() override;

private:
    void click(std::uint64_t level);

    std::shared_ptr<QRBTask> task_;
    std::shared_ptr<platform::ImageView> selectImages_[3];
    std::uint64_t priority_ = 0;
};
