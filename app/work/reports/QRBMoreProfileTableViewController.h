#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "baseViewController/QZViewController.h"
#include "contacts/Contact.h"

class QRBProfileTableDataSource;
namespace platform {
class TableView;
}

// The whole strip of a report statistics' people list: the subordinates who
// have not submitted the report of a period (commitOrNot 0) or who have (1),
// asked of the server again and resolved through the directory, late
// submitters marked "补交". Main thread.
class QRBMoreProfileTableViewController : public QZViewController {
public:
    // The server's "everything" page size, kept as it expects it.
    static constexpr std::int64_t kAllRows = 2147483646;

    QRBMoreProfileTableViewController() = default;

    // Report type 1 day, 2 week, 3 month; the date in milliseconds.
    void setReportType(std::uint64_t reportType, std::uint64_t reportedOfTime, std::int64_t commitOrNot);
    // Run once when the view loads (the opener sets the title there).
    void setConfigBlock(std::function<void()> block) { configBlock_ = std::move(block); }

    const Contact::List& users() const { return users_; }
    void setUsers(Contact::List users);
    std::vector<std::string> userIds() const;
    // Ids the directory does not know are left out.
    void setUserIds(const std::vector<std::string>& ids);
    const std::optional<std::set<std::string>>& delayUserIDs() const { return delayUserIDs_; }
    void setDelayUserIDs(std::set<std::string> ids);

    std::uint64_t reportType() const { return reportType_; }
    std::uint64_t reportedOfTime() const { return reportedOfTime_; }
    std::int64_t commitOrNot() const { return commitOrNot_; }
    std::shared_ptr<platform::TableView> tableView() const { return tableView_; }

    void viewDidLoad() override;

private:
    void load();
    // The reply's people, read in one pass.
    void show(const Json& data, const std::optional<std::string>& message);

    std::uint64_t reportType_ = 0;
    std::uint64_t reportedOfTime_ = 0;
    std::int64_t commitOrNot_ = 0;
    std::function<void()> configBlock_;
    Contact::List users_;
    std::optional<std::set<std::string>> delayUserIDs_;
    std::shared_ptr<QRBProfileTableDataSource> tableViewDataSource_;
    std::shared_ptr<platform::TableView> tableView_;
};
