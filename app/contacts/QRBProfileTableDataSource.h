#pragma once
#include <functional>
#include <optional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "contacts/Contact.h"
#include "platform/ui/TableView.h"

// Feeds one table with a plain list of people: a row of 55 points each,
// filled by the owner's block, with the status text on the people of the
// delayed set; a tap goes to the owner's block. Main thread only.
class QRBProfileTableDataSource : public platform::TableViewDataSource,
                                  public platform::TableViewDelegate,
                                  public std::enable_shared_from_this<QRBProfileTableDataSource> {
public:
    // The row is absent for a tap on a row that is off screen.
    using RowBlock = std::function<void(platform::TableViewCell* row, const std::shared_ptr<Contact>& user)>;
    static constexpr double kRowHeight = 55;

    // Sets itself as the table's source and delegate.
    static std::shared_ptr<QRBProfileTableDataSource> create(const std::shared_ptr<platform::TableView>& table,
        Contact::List users, RowBlock cellConfigBlock, RowBlock cellTapBlock);
    // Ids the directory does not know are left out.
    static std::shared_ptr<QRBProfileTableDataSource> createWithUserIds(const std::shared_ptr<platform::TableView>& table,
        const std::vector<std::string>& userIds, RowBlock cellConfigBlock, RowBlock cellTapBlock);

    void setTableView(const std::shared_ptr<platform::TableView>& table);
    std::shared_ptr<platform::TableView> tableView() const { return tableView_.lock(); }
    const Contact::List& users() const { return users_; }
    // Replaces the list and reloads the table.
    void setUsers(Contact::List users);
    void setUserIds(const std::vector<std::string>& userIds);
    std::vector<std::string> userIds() const;
    void setDelayUserIDs(std::optional<std::set<std::string>> ids) { delayUserIDs_ = std::move(ids); }
    void setCellConfigBlock(RowBlock block) { cellConfigBlock_ = std::move(block); }
    void setCellTapBlock(RowBlock block) { cellTapBlock_ = std::move(block); }

    int numberOfSections(platform::TableView&) override { return 1; }
    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table, const platform::IndexPath& indexPath) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override { return kRowHeight; }
    std::optional<double> heightForHeader(platform::TableView&, int) override { return 0.01; }
    std::optional<double> heightForFooter(platform::TableView&, int) override { return 0.01; }
    void didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath) override;

private:
    std::shared_ptr<Contact> userAt(int row) const;

    Contact::List users_;
    RowBlock cellConfigBlock_;
    RowBlock cellTapBlock_;
    std::optional<std::set<std::string>> delayUserIDs_;
    std::weak_ptr<platform::TableView> tableView_;
};
