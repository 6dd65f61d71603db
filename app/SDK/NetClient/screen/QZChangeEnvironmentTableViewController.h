#pragma once
#include "platform/foundation/Json.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>

namespace platform {
class Control;
}

// The developer screen that switches the app between the server presets:
// one row per preset with its addresses and a switch on the active one. A
// tap on a row (or its switch) applies that preset at once; a second tap on
// the active custom preset opens the editor of its addresses.
class QZChangeEnvironmentTableViewController : public platform::ViewController,
                                               public platform::TableViewDataSource,
                                               public platform::TableViewDelegate {
public:
    static constexpr const char* kCellIdentifier = "cellTableIdentifier";
    static constexpr double kRowHeight = 85;

    QZChangeEnvironmentTableViewController();
    ~QZChangeEnvironmentTableViewController() override;

    void loadView() override;
    void viewDidLoad() override;

    // Runs after every switch.
    const std::function<void()>& onChangeEnviroment() const { return onChangeEnviroment_; }
    void setOnChangeEnviroment(std::function<void()> block) { onChangeEnviroment_ = std::move(block); }

    // The presets as listed, fresh each time: production, custom, dev,
    // internal, test, the active one marked "isSelect" "YES".
    Json tableData() const;
    std::shared_ptr<platform::TableView> tableView() const { return tableView_; }

    void switchChange(platform::Control& sender);
    // Stores the row's preset under "OA_ENV" and applies it.
    void changeSwitchWithIndex(int row);
    // Opens the editor of the custom preset's addresses.
    void cellFroRowEditUrl(int row);
    void updateUI();

    // --- Table ---
    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table,
        const platform::IndexPath& indexPath) override;
    void didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath) override;

private:
    std::function<void()> onChangeEnviroment_;
    std::shared_ptr<platform::TableView> tableView_;
};
