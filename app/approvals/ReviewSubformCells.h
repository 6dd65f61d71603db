#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "approvals/ReviewTableViewCell.h"
#include "platform/ui/TableView.h"

namespace platform {
class Button;
class Label;
}

// One record of a sub-form as a row: its numbered title, and its part of
// the formula total. The record's fields sit in its "children", or in the
// "children" of a first child of type "subform" once edited.
class ReviewSubFormCell : public platform::TableViewCell {
public:
    static constexpr double kHeight = 44;

    ReviewSubFormCell();
    ~ReviewSubFormCell() override;

    const Json& dict() const { return *dict_; }
    void setDict(const Json& record) { *dict_ = record; }
    const std::string& ID() const { return id_; }
    void setID(std::string id) { id_ = std::move(id); }
    void setFormula(std::optional<std::string> formulaFieldId, bool required, std::string unit);
    void setRowTitle(const std::string& title);
    const std::string& rowTitle() const { return rowTitle_; }

    // Merges the record editor's result: {"properties": {field id: value}}.
    void updateWithNewInput(const Json& result);
    // {"id", "properties"}; absent when a required field is empty.
    Json getCellInput() const;
    // The formula field's value scaled by 10^6, found by its id.
    std::optional<std::int64_t> getValue() const;
    void updateValueLabelWith(const std::optional<std::int64_t>& value);
    std::string validateCell() const;
    // The fields the record editor shows.
    Json editorDefinition() const;

    std::shared_ptr<platform::Label> titleLabel() const { return titleLabel_; }
    std::shared_ptr<platform::Label> valueLabel() const { return valueLabel_; }
    void layoutSubviews() override;

private:
    std::unique_ptr<Json> dict_;
    std::string id_;
    std::optional<std::string> formulaFieldId_;
    bool formulaRequired_ = false;
    std::string unit_;
    std::string rowTitle_;
    std::shared_ptr<platform::Label> titleLabel_;
    std::shared_ptr<platform::Label> valueLabel_;
};

// A list of detail records that follow one template ("subform"), under a
// summary row with the total of the formula field over all records. Records
// are added and edited in the nested composer and removed by swiping.
class ReviewTableViewCell_subform : public ReviewTableViewCell,
                                    public platform::TableViewDataSource,
                                    public platform::TableViewDelegate {
public:
    static constexpr const char* kAddTitle = "+ 添加";
    static constexpr const char* kDeletePrompt = "确定删除该项记录？";
    static constexpr const char* kDeleteTitle = "删除";
    static constexpr const char* kCancelTitle = "取消";
    static constexpr double kRowHeight = 44;
    static constexpr double kTapInterval = 0.5;

    void setDict(const Json& field) override;
    Json getCellInput() override;
    std::string validateCell() override;
    double contentHeight() override;
    void setLeftGap(double gap) override;
    void layoutSubviews() override;
    void textFieldDidChanged() override { }

    const std::string& subformTitle() const { return title_; }
    // The formula field's index among the template's fields by weight.
    std::optional<std::size_t> formulaIndex() const { return formulaIndex_; }
    const std::string& unit() const { return unit_; }
    const std::vector<std::shared_ptr<ReviewSubFormCell>>& cells() const { return cells_; }
    std::shared_ptr<platform::TableView> tableView() const { return tableView_; }
    std::shared_ptr<platform::Button> footerButton() const { return footerView_; }
    std::string summaryText() const;

    void makeOneMoreSubform();
    void pushNormalReviewCreateVCFromCell(const std::shared_ptr<ReviewSubFormCell>& row);
    // The editor's answer for the row: a new row joins the list.
    void recordEdited(const std::shared_ptr<ReviewSubFormCell>& row, const Json& result);
    void updateCellValue();
    void deleteAtRow(std::size_t row, bool prompt);

    int numberOfRows(platform::TableView&, int) override { return static_cast<int>(cells_.size()); }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override { return kRowHeight; }
    bool shouldHighlightRow(platform::TableView&, const platform::IndexPath& path) override { return path.row >= 1; }
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;
    bool canEditRow(platform::TableView&, const platform::IndexPath& path) override { return canEdit() && path.row >= 1; }
    void commitEditingStyle(platform::TableView&, platform::TableViewCellEditingStyle, const platform::IndexPath&) override;

private:
    void resetContentView();
    std::shared_ptr<ReviewSubFormCell> makeSubFormCellWithInput(const Json& record);
    void retitleRows();
    void notifyBecomeFirstResponder();

    std::string title_;
    std::optional<std::size_t> formulaIndex_;
    std::optional<std::string> formulaFieldId_;
    bool formulaRequired_ = false;
    std::string unit_;
    double lastTap_ = -1;
    std::vector<std::shared_ptr<ReviewSubFormCell>> cells_;
    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<platform::Button> footerView_;
};
