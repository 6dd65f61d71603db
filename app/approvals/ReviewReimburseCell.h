#pragma once
#include "approvals/ReviewTableViewCell.h"
#include "platform/ui/PickerView.h"

namespace platform {
class Button;
}

// The expense category of an item ("reimburse"): big and small category
// chosen on a two-column wheel that opens under the row, shown as
// "big>small". It always starts at the first pair; its value is
// {"category0_ID", "category1_ID"} (the second left out when the big
// category offers no small one at the wheel's row).
class ReviewTableViewCell_reimburse : public ReviewTableViewCell,
                                      public platform::PickerViewDataSource,
                                      public platform::PickerViewDelegate {
public:
    static constexpr const char* kTitle = "类别";

    void setDict(const Json& field) override;
    void layoutSubviews() override;
    Json getCellInput() override;
    double contentHeight() override;
    bool showAccessoryIcon() const override { return canEdit(); }
    void textFieldDidChanged() override { }
    bool answersSetExpanded() const override { return true; }
    void setExpanded(bool expanded) override;
    bool expanded() const override { return expanded_; }
    void didSelect();
    void updateContent();
    // The small category at the pair of rows; absent when either row is out
    // of range or an element is no object.
    Json dictInColumn0(int row0, int row1) const;

    const Json& itemList() const { return *itemList_; }
    std::shared_ptr<platform::PickerView> pickerView() const { return pickerView_; }
    std::shared_ptr<platform::Button> clickArea() const { return clickArea_; }
    int selectedRow(int column) const { return column == 0 ? row0_ : row1_; }

    int numberOfComponents(platform::PickerView&) override { return 2; }
    int numberOfRows(platform::PickerView&, int component) override;
    std::string titleForRow(platform::PickerView&, int row, int component) override;
    void didSelectRow(platform::PickerView&, int row, int component) override;
    // The wheel's choice as a user makes it (tests and the console).
    void selectPair(int row0, int row1);

protected:
    void setUp() override;

private:
    Json smallsOf(int row0) const;
    std::string title(int column, int row) const;
    void makePicker();

    std::shared_ptr<Json> itemList_;
    int row0_ = 0;
    int row1_ = 0;
    bool expanded_ = false;
    std::shared_ptr<platform::PickerView> pickerView_;
    std::shared_ptr<platform::Button> clickArea_;
};
