#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CrmCustomer;

// What the task screens ask of CRM screens that are not built yet, through
// the screen registry: the customer picker ("CrmChooseCustomerController")
// and the customer's detail ("CrmCustomerDetailController").
struct CrmChooseCustomerRequest {
    std::string title;
    std::shared_ptr<CrmCustomer> selected;
    // 1: the user's own customers.
    int searchMode = 1;
    // The picker takes one customer per tap and closes itself; an empty
    // choice (the linked customer tapped again) removes the link.
    std::function<void(const std::vector<std::shared_ptr<CrmCustomer>>& chosen)> chosen;
};

struct CrmCustomerDetailRequest {
    std::shared_ptr<CrmCustomer> customer;
    bool needReloadCustomer = true;
};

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
