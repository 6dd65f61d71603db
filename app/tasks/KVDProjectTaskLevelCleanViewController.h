#pragma once
#include <cstdint>
#include <functional>

#include "tasks/KVDProjectTaskLevelViewController.h"

// The priority picker of the task composer: the same three rows and check
// marks, but a tap hands the chosen code back and closes the screen; no
// task is saved. Main thread.
class KVDProjectTaskLevelCleanViewController : public KVDProjectTaskLevelViewController {
public:
    KVDProjectTaskLevelCleanViewController() = default;

    std::function<void(std::uint64_t priority)> completionHandler;
    std::uint64_t preselectedPriority() const { return preselectedPriority_; }
    void setPreselectedPriority(std::uint64_t priority) { preselectedPriority_ = priority; }

    void viewDidLoad() override;
    void updateTask() override;

private:
    std::uint64_t preselectedPriority_ = 0;
};
