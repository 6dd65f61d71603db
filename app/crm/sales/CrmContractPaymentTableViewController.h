#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "baseViewController/QZViewController.h"
#include "platform/ui/TableView.h"

class CrmContract;

// What the payment-plan and payment-record lists (the two tabs of the
// contract detail) share: the contract's rows from its feed, 102 points
// each, the empty page, a reload on the list's own notification, and a tap
// that opens the row's editor. Only the latest load's reply is taken.
class CrmContractPaymentTableViewController : public QZViewController,
                                              public platform::TableViewDataSource,
                                              public platform::TableViewDelegate {
public:
    static constexpr const char* kEmptyTitle = "暂无记录";
    static constexpr const char* kEmptyText = "还没有记录哦,点击右上角录入吧~";

    ~CrmContractPaymentTableViewController() override;

    // Set before the view loads; a copy is kept.
    const std::shared_ptr<CrmContract>& contract() const { return contract_; }
    void setContract(const std::shared_ptr<CrmContract>& contract);
    // Whether a load has come back (the detail proposes stages only then).
    bool hasLoaded() const { return loaded_; }
    // The stages of the rows, in list order.
    virtual std::vector<std::string> stages() const = 0;
    virtual std::size_t count() const = 0;

    void loadData();
    void refresh() { loadData(); }
    std::shared_ptr<platform::TableView> tableView() const { return tableView_; }

    void loadView() override;
    void viewDidLoad() override;

    int numberOfRows(platform::TableView&, int) override { return static_cast<int>(count()); }
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override { return 102; }

protected:
    // The feed request; `done` takes the rows (the subclass keeps them).
    virtual void request(std::function<void()> done, std::function<void(const std::string&)> failed) = 0;
    virtual const char* changedName() const = 0;
    // Whether a reply of the given load is still the latest.
    bool isLatest(std::uint64_t load) const { return load == latestLoad_; }
    std::uint64_t latestLoad() const { return latestLoad_; }
    void setupBlankView();

private:
    std::shared_ptr<CrmContract> contract_;
    std::shared_ptr<platform::TableView> tableView_;
    std::uint64_t latestLoad_ = 0;
    bool loaded_ = false;
};
