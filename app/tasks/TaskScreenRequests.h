#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "crm/customers/CrmScreenRequests.h"

class KVDProject;
class QRBTask;

// The project module's inline task composer ("KVDCardboardComposer"): it
// creates a task in the project (none: a task outside projects) under the
// parent, and calls `block` whenever it closes, whether or not it created
// one.
struct CardboardComposerRequest {
    std::shared_ptr<KVDProject> project;
    std::string parentTaskId;
    std::function<void()> block;
};

// The task detail of a sub-task ("QZTaskDetailViewController2", what the
// router opens for "103"): the detail calls `updateFatherBlock` after it
// changed the sub-task.
struct TaskDetailRequest {
    std::shared_ptr<QRBTask> task;
    std::string pageId;
    bool fromFatherTask = false;
    std::function<void()> updateFatherBlock;
};
