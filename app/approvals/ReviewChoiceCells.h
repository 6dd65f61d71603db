/*
 * Declares the form rows whose answer is picked from a given set of options. The wheel row can
 * serve as data source and delegate of its own PickerView: the picker asks it for counts and
 * titles and reports a turn through didSelectRow. The checkbox row plays the same two parts for a
 * separate option page, which reads titles, current choice, limit and editability from it and
 * hands back a set of indexes. Choices are kept as positions, so they have meaning only next to
 * the options loaded with them.
 */
#pragma once
#include <set>
#include <vector>

#include "approvals/ReviewSelectionViewController.h"
#include "approvals/ReviewTableViewCell.h"
#include "platform/ui/PickerView.h"

namespace platform {
// A forward declaration is enough here, because the rows hold the button only through shared_ptr.
class Button;
}

// One option of several in a wheel that opens under the row ("select", and
// its alias "list"). A stored index that names no option chooses nothing.
class ReviewTableViewCell_select : public ReviewTableViewCell,
                                   public platform::PickerViewDataSource,
                                   public platform::PickerViewDelegate {
public:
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

    std::shared_ptr<platform::PickerView> pickerView() const { return pickerView_; }
    std::shared_ptr<platform::Button> clickArea() const { return clickArea_; }
    int selectedIndex() const { return selectedIndex_; }
    std::string titleForRow(int row) const;

    // A single column, which is why the component arguments of the methods below are ignored.
    int numberOfComponents(platform::PickerView&) override { return 1; }
    int numberOfRows(platform::PickerView&, int) override { return static_cast<int>(items_.size()); }
    std::string titleForRow(platform::PickerView&, int row, int) override { return titleForRow(row); }
    void didSelectRow(platform::PickerView&, int row, int) override;

protected:
    void setUp() override;

private:
    void choose(int row, bool report);
    void makePicker();
    Json items_ = Json::array();
    int selectedIndex_ = 0;
    bool expanded_ = false;
    std::shared_ptr<platform::PickerView> pickerView_;
    std::shared_ptr<platform::Button> clickArea_;
};

class ReviewTableViewCell_list : public ReviewTableViewCell_select { };

// Any number of options, chosen on the option list.
class ReviewTableViewCell_checkbox : public ReviewTableViewCell,
                                     public ReviewSelectionViewControllerDataSource,
                                     public ReviewSelectionViewControllerDelegate {
public:
    void setDict(const Json& field) override;
    void layoutSubviews() override;
    Json getCellInput() override;
    // Shown even when the row is read-only, unlike in the wheel row, where the icon follows
    // canEdit().
    bool showAccessoryIcon() const override { return true; }
    void textFieldDidChanged() override { }
    void openSelectionPage();
    void updateTextFiledText();

    const std::vector<std::string>& titles() const { return titles_; }
    const std::set<int>& selectedIndex() const { return selectedIndex_; }
    std::shared_ptr<ReviewSelectionViewController> vc() const { return vc_; }

    std::vector<std::string> titlesOfSelectionRows() override { return titles_; }
    std::set<int> indexesOfDefaultSelectedRows() override { return selectedIndex_; }
    // As many as there are options: with 5 titles all 5 may be ticked.
    int maximumOfSelection() override { return static_cast<int>(titles_.size()); }
    bool editable() override { return canEdit(); }
    void didSelectRowsWithIndex(const std::set<int>& indexes) override;

protected:
    void setUp() override;

private:
    std::vector<std::string> titles_;
    // Positions in titles_. Being a set, it holds a position once and in ascending order: ticking
    // 3 and then 1 gives 1, 3, so the order of picking is not kept.
    std::set<int> selectedIndex_;
    std::shared_ptr<ReviewSelectionViewController> vc_;
    std::shared_ptr<platform::Button> clickArea_;
};

// Exactly one option, chosen on a single-choice option list.
class ReviewTableViewCell_radio : public ReviewTableViewCell_checkbox {
public:
    // Titles, default choice and editability come from the checkbox row unchanged; this limit and
    // the form of the value are what differ.
    int maximumOfSelection() override { return 1; }
    Json getCellInput() override;
};
