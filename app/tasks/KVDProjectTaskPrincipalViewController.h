#pragma once
#include <memory>

#include "contacts/Contact.h"
#include "platform/ui/TableView.h"
#include "tasks/KVDShareColorViewController.h"
#include "tasks/TaskScreenViews.h"

// The principals of one task, those still working first ("未完成"), then
// those done ("已完成"). The creator of an unfinished task adds principals
// (a project task's from its members, any other's from the whole company:
// users, then departments, then chat groups) and removes them; every change
// saves a copy of the task at once. Main thread.
class KVDProjectTaskPrincipalViewController : public KVDShareColorViewController,
                                              public platform::TableViewDataSource,
                                              public platform::TableViewDelegate {
public:
    static constexpr const char* kTitle = "负责人";
    static constexpr const char* kDeleteQuestion = "确认删除负责人?";

    KVDProjectTaskPrincipalViewController();

    void setTask(std::shared_ptr<QRBTask> task) { task_ = std::move(task); }
    std::shared_ptr<QRBTask> task() const override { return task_; }
    // Whether the signed-in user may add and remove principals.
    bool canManage() const;

    void addMore();
    void updateHidden();
    // Asks, then saves the task without the contact (section 0: open, 1: done).
    void removePrincipal(const std::shared_ptr<Contact>& contact, int section);

    std::shared_ptr<platform::TableView> tableView() const { return tableView_; }
    const taskscreens::EmptyState& emptyState() const { return empty_; }

    void viewDidLoad() override;

    int numberOfSections(platform::TableView&) override { return 2; }
    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForHeader(platform::TableView&, int section) override;
    std::shared_ptr<platform::View> viewForHeader(platform::TableView&, int section) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

private:
    const Contact::List& section(int index) const;
    void save(const std::shared_ptr<QRBTask>& copy);

    std::shared_ptr<QRBTask> task_;
    std::shared_ptr<platform::TableView> tableView_;
    taskscreens::EmptyState empty_;
};
