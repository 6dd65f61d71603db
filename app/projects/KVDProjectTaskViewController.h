/*
 * Declares the list of open tasks, which is its own table's data source and delegate. Sections and
 * rows are both derived from one nested vector, so replacing that vector has to be followed by a
 * table reload. load() can be called again to refresh, but only after viewDidLoad() has made the
 * table.
 */
#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "SDK/customViews/KVDViewController.h"
#include "platform/ui/TableView.h"

class QRBTask;

// "待办任务": the user's open tasks in the server's three groups (today,
// overdue, later) as one plain list. A failed load keeps the groups shown.
class KVDProjectTaskViewController : public KVDViewController,
                                     public platform::TableViewDataSource,
                                     public platform::TableViewDelegate {
public:
    static constexpr const char* kTitle = "待办任务";
    // Indexed by section number, so the order must match the order in which load() stores the
    // groups.
    static constexpr const char* kGroupTitles[3] = { "今天", "已逾期", "以后的任务" };
    static constexpr double kHeaderHeight = 25;
    static constexpr double kMessageSeconds = 1;
    using Groups = std::vector<std::vector<std::shared_ptr<QRBTask>>>;

    KVDProjectTaskViewController();
    ~KVDProjectTaskViewController() override;

    void load();
    const Groups& tableViewProjectTasks() const { return tableViewProjectTasks_; }
    const std::shared_ptr<platform::TableView>& tableView() const { return tableView_; }

    void viewDidLoad() override;

    // Zero until the first successful load, then three, even when some groups are empty.
    int numberOfSections(platform::TableView&) override { return int(tableViewProjectTasks_.size()); }
    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table, const platform::IndexPath& path) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForHeader(platform::TableView&, int section) override;
    std::optional<double> heightForFooter(platform::TableView&, int) override { return 0.1; }
    std::shared_ptr<platform::View> viewForHeader(platform::TableView& table, int section) override;
    void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;

private:
    // Returns null for a section or row out of range, so callers must check before using the task.
    std::shared_ptr<QRBTask> taskAt(const platform::IndexPath& path) const;

    // Outer index is the section, inner index the row.
    Groups tableViewProjectTasks_;
    // Null until viewDidLoad().
    std::shared_ptr<platform::TableView> tableView_;
};
