#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crm/foundation/views/CrmOptionSelectViewController.h"
#include "crm/foundation/views/CrmSearchToolbar.h"
// Held by value: the whole JSON type.
#include <nlohmann/json.hpp>
#include "platform/foundation/Json.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ViewController.h"

class Contact;
namespace platform {
class Button;
class Label;
}

// What the panel applies: the people of "部门或人员" ("owner") and the
// customer dictionary's entries chosen for "status", "source", "category"
// and "level" (each an array, possibly empty).
struct CrmCustomerFilterParam {
    std::vector<std::shared_ptr<Contact>> owner;
    Json lists = Json::object();
    // Something is chosen in at least one row.
    bool hasChoice() const;
};

class CrmCustomerFilterDelegate {
public:
    virtual ~CrmCustomerFilterDelegate() = default;
    // True closes the panel's drop-down.
    virtual bool didFilter(const CrmCustomerFilterParam& filter) = 0;
};

// A row of the panel: its title, and the names chosen under it.
class CrmCustomerFilterCell : public platform::TableViewCell {
public:
    static constexpr const char* kIdentifier = "CrmCustomerFilterCell";
    static constexpr double kHeightWithChoice = 67;
    static constexpr double kHeightEmpty = 47;

    CrmCustomerFilterCell();
    std::shared_ptr<platform::Label> titleLabel() const { return titleLabel_; }
    std::shared_ptr<platform::Label> subTitleLabel() const { return subTitleLabel_; }
    double height() const;
    void layoutSubviews() override;

private:
    std::shared_ptr<platform::Label> titleLabel_;
    std::shared_ptr<platform::Label> subTitleLabel_;
};

// The customer filter panel under the filter button of the customer
// lists: up to five rows (department or people, status, source, category,
// level), each chosen on a screen of its own, applied with "确定". What was
// chosen but not applied is dropped when the panel opens again.
class CrmCustomerFilterViewController : public platform::ViewController,
                                        public CrmSearchToolbarCustomViewController,
                                        public CrmOptionSelectDelegate,
                                        public platform::TableViewDataSource,
                                        public platform::TableViewDelegate {
public:
    static constexpr int kSlots = 5;
    static constexpr double kFooterHeight = 50;
    static constexpr const char* kUnknownStatus = "未知状态";
    static constexpr std::int64_t kUnknownStatusId = -1;
    static constexpr const char* kPeopleTitle = "部门或人员";

    // The working selection (or the one applied last): slot 0 the people,
    // slots 1 to 4 the entries of status, source, category and level; the
    // names shown under each row.
    struct Selection {
        std::vector<std::shared_ptr<Contact>> people;
        std::array<Json, kSlots> values;
        std::array<std::string, kSlots> names;
        Selection();
    };

    CrmCustomerFilterViewController();
    ~CrmCustomerFilterViewController() override;

    bool hideOrg() const { return hideOrg_; }
    void setHideOrg(bool hide) { hideOrg_ = hide; }
    std::int64_t crmSearchMode() const { return crmSearchMode_; }
    void setCrmSearchMode(std::int64_t mode) { crmSearchMode_ = mode; }
    std::shared_ptr<CrmCustomerFilterDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<CrmCustomerFilterDelegate> delegate) { delegate_ = std::move(delegate); }

    // "清空" then "确定".
    void reset();
    // "清空": every row empty; nothing is applied.
    void clear();
    // "确定": the working selection becomes the applied one and goes to the
    // delegate.
    void ok();
    // Opens the value screen of a row.
    void chooseRow(int row);
    // The slot (and the filter key) of a table row.
    int slotForRow(int row) const { return row + (hideOrg_ ? 1 : 0); }
    int rowCount() const { return hideOrg_ ? kSlots - 1 : kSlots; }
    std::string titleForSlot(int slot) const;
    // Applies the people picker's choice to slot 0.
    void setPeople(const std::vector<std::shared_ptr<Contact>>& people);
    void rebuildStatus();
    void refresh();

    const Selection& selection() const { return selected_; }
    const Selection& lastSelection() const { return lastSelected_; }
    const Json& status() const { return status_; }
    const std::vector<std::string>& statusNames() const { return statusNames_; }
    const CrmCustomerFilterParam& filterParam() const { return filterParam_; }
    std::shared_ptr<platform::TableView> tableView() const { return tableView_; }
    std::shared_ptr<platform::Button> clearButton() const { return clearButton_; }
    std::shared_ptr<platform::Button> okButton() const { return okButton_; }

    // The drop-down's side.
    std::shared_ptr<platform::View> panelView() override { return view(); }
    double contentHeight() override;
    void onShowing() override;
    void setOnChangeUI(std::function<void()> block) override { onChangeUI_ = std::move(block); }
    void setOnClose(std::function<void()> block) override { onClose_ = std::move(block); }

    // The option lists' side.
    void optionSelectViewController(CrmOptionSelectViewController& list, const std::vector<std::string>& values,
        const std::vector<std::string>& texts) override;
    std::optional<platform::Color> colorForOptionIndex(CrmOptionSelectViewController& list, int index, bool selected) override;

    void loadView() override;
    void viewDidLoad() override;

    int numberOfRows(platform::TableView&, int) override { return rowCount(); }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

private:
    // The dictionary's entries of a slot's row (status: with the unknown one).
    Json entriesForSlot(int slot) const;
    std::shared_ptr<platform::Button> footerButton(const char* title, platform::Rect frame);
    void buildFooter();

    bool hideOrg_ = false;
    std::int64_t crmSearchMode_ = 1;
    std::weak_ptr<CrmCustomerFilterDelegate> delegate_;
    std::function<void()> onChangeUI_;
    std::function<void()> onClose_;
    Selection selected_;
    Selection lastSelected_;
    Json status_ = Json::array();
    std::vector<std::string> statusNames_;
    // A rebuild started later makes the answers of earlier ones stale.
    std::uint64_t statusGeneration_ = 0;
    CrmCustomerFilterParam filterParam_;
    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<platform::Button> clearButton_;
    std::shared_ptr<platform::Button> okButton_;
};
