#pragma once
#include <memory>
#include <string>

#include "platform/foundation/Json.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ViewController.h"

namespace platform {
class Label;
}

// The flat form of an expense item: the small category's name and id, the
// amount, the date, an explanation and its field entries, each with its own
// type.
class ReimItem {
public:
    explicit ReimItem(const Json& dict);
    ~ReimItem();
    ReimItem(const ReimItem& other);
    ReimItem& operator=(const ReimItem& other);

    std::string smallClassName;
    std::string smallClassId;
    std::string bigClassName;
    std::string bigClassId;
    // Field id → value.
    const Json& properties() const { return *properties_; }
    // {"value", "name"} per field, in field order.
    const Json& disPlayProperties() const { return *disPlayProperties_; }
    std::string time;
    std::string sum;
    std::string desc;
    std::string value;

private:
    std::unique_ptr<Json> properties_;
    std::unique_ptr<Json> disPlayProperties_;
};

// A label and its value, as tall as the value needs.
class ReimItemTwoLineCell : public platform::TableViewCell {
public:
    static constexpr const char* kIdentifier = "ReimItemTwoLineCell";
    static constexpr double kWidth = 375;

    ReimItemTwoLineCell();
    ~ReimItemTwoLineCell() override;
    void setLabel(const std::string& label, const std::string& value);
    static int calcHeight(const std::string& value);
    double rowHeight() const { return rowHeight_; }
    std::shared_ptr<platform::Label> itemLabel() const { return itemLabel_; }
    std::shared_ptr<platform::Label> valueLabel() const { return valueLabel_; }

private:
    std::shared_ptr<platform::Label> itemLabel_;
    std::shared_ptr<platform::Label> valueLabel_;
    double rowHeight_ = 0;
};

// One flat item as label-and-value rows: its category, its amount, then
// each field shown by its type.
class ReimItemDetailVC : public platform::ViewController,
                         public platform::TableViewDataSource,
                         public platform::TableViewDelegate {
public:
    static constexpr const char* kClassName = "ReimItemDetailVC";
    static constexpr const char* kTitle = "单项详情";
    static constexpr const char* kCategoryLabel = "类别";
    static constexpr const char* kAmountLabel = "报销金额";

    ReimItemDetailVC();
    ~ReimItemDetailVC() override;

    const Json& item() const { return *item_; }
    void setItem(const Json& item);
    const std::string& bigClass() const { return bigClass_; }
    void setBigClass(std::string name) { bigClass_ = std::move(name); }
    std::function<void()> OnRefresh;

    std::string getItem(const platform::IndexPath& path) const;
    std::string getValue(const platform::IndexPath& path) const;
    std::shared_ptr<platform::TableView> tableView() const { return tableView_; }

    void viewDidLoad() override;
    void viewDidDisappear(bool animated) override;
    int numberOfSections(platform::TableView&) override;
    int numberOfRows(platform::TableView&, int) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override;
    void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override { table.deselectRow(path, true); }

private:
    std::unique_ptr<Json> item_;
    std::string bigClass_;
    std::shared_ptr<platform::TableView> tableView_;
};
