#pragma once
#include "platform/foundation/Json.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The list the share sheet's user picks the post's scope from: the whole
// company, the user's chat groups and departments, as the application stored
// them. It knows nothing of the sheet and reports the choice through
// selectOptionBlock.
class ConfigMenuTableViewController : public platform::ViewController,
                                      public platform::TableViewDataSource,
                                      public platform::TableViewDelegate {
public:
    using SelectOptionBlock = std::function<void(const platform::IndexPath&, const Json& option)>;
    static constexpr const char* kCellIdentifier = "cell";
    static constexpr double kRowHeight = 44;

    ConfigMenuTableViewController();
    ~ConfigMenuTableViewController() override;

    // Each {"title", "targetId"}, in display order.
    const std::vector<Json>& optionNames() const { return optionNames_; }
    void setOptionNames(std::vector<Json> options);
    const std::string& selectedGroupId() const { return selectedGroupId_; }
    void setSelectedGroupId(std::string id) { selectedGroupId_ = std::move(id); }
    SelectOptionBlock selectOptionBlock;

    // The row that carries the check mark, once its cell was made.
    const std::optional<platform::IndexPath>& index() const { return index_; }
    platform::Size preferredContentSize() const { return preferredContentSize_; }
    std::shared_ptr<platform::TableView> tableView();

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    // --- Table ---
    int numberOfSections(platform::TableView&) override { return 1; }
    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override { return kRowHeight; }
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

private:
    const Json* option(int row) const;

    std::vector<Json> optionNames_;
    std::string selectedGroupId_;
    std::optional<platform::IndexPath> index_;
    platform::Size preferredContentSize_;
    std::shared_ptr<platform::TableView> table_;
};
