/*
 * Declares a settings screen that is its own table data source, table delegate and picker
 * delegate. The chosen mode is held as a code in mode_ and shown through cardOptions_, while
 * refreshing_ and timeoutKey_ carry the state of a running data refresh.
 */
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "crm/foundation/views/CrmOptionSelectViewController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

// The CRM settings: how business cards are read, and a refresh of the CRM's
// reference data (the customer dictionary and the sales-lead menus).
class CrmSettingViewController : public platform::ViewController,
                                 public platform::TableViewDataSource,
                                 public platform::TableViewDelegate,
                                 public CrmOptionSelectDelegate {
public:
    static constexpr const char* kInterfaceName = "CrmSettingViewController";
    static constexpr const char* kModeKey = "crmShootingMode";
    // The refresh's indicator ends at the latest after this long.
    static constexpr double kRefreshLimit = 15;

    // "O" 0, "1" 1, anything else 2; and back ("O", "1", "2"; nothing else).
    static int indexForShootingMode(const std::string& mode);
    static std::string shootingModeForIndex(int index);

    // Empty until viewDidLoad fills it.
    const std::vector<std::string>& cardOptions() const { return cardOptions_; }
    // The copy taken at the last appearance or choice; the stored value may have changed since.
    const std::string& mode() const { return mode_; }
    std::shared_ptr<platform::TableView> tableView() const { return tableView_; }
    bool isRefreshing() const { return refreshing_; }
    // Run by the dictionary's change notification; it ends the refresh before telling the user.
    void refreshSuccess();
    void chooseShootingMode();
    // Only opens the confirming sheet; the refresh starts from its action.
    void askRefresh();

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    ~CrmSettingViewController() override;

    // The section is ignored; cellForRow and didSelectRow tell the two rows apart by path.row
    // alone.
    int numberOfRows(platform::TableView&, int) override { return 2; }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForHeader(platform::TableView&, int) override { return 10; }
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;
    void optionSelectViewController(CrmOptionSelectViewController&, const std::vector<std::string>& values,
        const std::vector<std::string>& texts) override;

private:
    void startRefresh();
    void endRefresh();

    std::vector<std::string> cardOptions_;
    std::string mode_ = "2";
    std::shared_ptr<platform::TableView> tableView_;
    bool refreshing_ = false;
    // Names the timeout in the main run loop; made at the first refresh and reused by later ones.
    std::string timeoutKey_;
};
