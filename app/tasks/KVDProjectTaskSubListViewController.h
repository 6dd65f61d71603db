#pragma once
#include <memory>

#include "platform/ui/TableView.h"
#include "tasks/KVDShareColorViewController.h"

namespace platform {
class Label;
class ProgressView;
}

// The sub-tasks of a task under a progress summary ("3个子任务", "1/3" and a
// bar). Each opens its detail; those who may edit the task add sub-tasks in
// the project module's inline composer, after which the task is read again
// (the kept copy, then the server's). Main thread.
class KVDProjectTaskSubListViewController : public KVDShareColorViewController,
                                            public platform::TableViewDataSource,
                                            public platform::TableViewDelegate {
public:
    static constexpr const char* kTitle = "子任务";
    static constexpr const char* kCardboardComposer = "KVDCardboardComposer";
    static constexpr const char* kTaskDetail = "QZTaskDetailViewController2";

    KVDProjectTaskSubListViewController();
    ~KVDProjectTaskSubListViewController() override;

    void setTask(std::shared_ptr<QRBTask> task) { task_ = std::move(task); }
    std::shared_ptr<QRBTask> task() const override { return task_; }
    bool canAdd() const;

    void updateTitleView();
    // Reads the task again; every answer (the kept copy, then the server's)
    // redraws, and with `announce` tells the open task details about it.
    void reloadDataAndRefreshUI(bool announce = false);
    void addSubTask();

    std::shared_ptr<platform::Label> titleLabelLeft() const { return titleLabelLeft_; }
    std::shared_ptr<platform::Label> titleLabelRight() const { return titleLabelRight_; }
    std::shared_ptr<platform::ProgressView> subTasksProgressView() const { return subTasksProgressView_; }
    std::shared_ptr<platform::TableView> tableView() const { return tableView_; }

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    int numberOfSections(platform::TableView&) override { return canAdd() ? 2 : 1; }
    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForHeader(platform::TableView&, int section) override;
    std::shared_ptr<platform::View> viewForHeader(platform::TableView&, int section) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

private:
    std::size_t subtaskCount() const;
    void openSubtask(std::size_t index);

    std::shared_ptr<QRBTask> task_;
    std::shared_ptr<platform::Label> titleLabelLeft_;
    std::shared_ptr<platform::Label> titleLabelRight_;
    std::shared_ptr<platform::ProgressView> subTasksProgressView_;
    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<platform::ViewController> cardboardComposer_;
};
