#pragma once
#include <memory>

#include "contacts/Contact.h"
#include "platform/ui/TableView.h"
#include "tasks/KVDShareColorViewController.h"
#include "tasks/TaskScreenViews.h"

// Whom a task outside projects is copied to: its scope, then those it
// mentions. Those who may edit the task add entries (a mentioned entry
// picked again stays mentioned) and remove them; every change saves a copy
// of the task at once. A project task offers no add button. Main thread.
class KVDProjectTaskScopeViewController : public KVDShareColorViewController,
                                          public platform::TableViewDataSource,
                                          public platform::TableViewDelegate {
public:
    static constexpr const char* kTitle = "可见范围";
    static constexpr const char* kPickerTitle = "抄送";
    static constexpr const char* kDeleteQuestion = "确认从可见范围中删除?";

    KVDProjectTaskScopeViewController();

    void setTask(std::shared_ptr<QRBTask> task) { task_ = std::move(task); }
    std::shared_ptr<QRBTask> task() const override { return task_; }
    bool canChange() const;

    void addScope();
    void updateHidden();
    void removeEntry(const std::shared_ptr<Contact>& contact);

    std::shared_ptr<platform::TableView> tableView() const { return tableView_; }
    const taskscreens::EmptyState& emptyState() const { return empty_; }

    void viewDidLoad() override;

    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

private:
    void save(const std::shared_ptr<QRBTask>& copy);

    std::shared_ptr<QRBTask> task_;
    Contact::List entries_;
    std::shared_ptr<platform::TableView> tableView_;
    taskscreens::EmptyState empty_;
};
