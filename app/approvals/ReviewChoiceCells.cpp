/*
 * Implements form cells whose text field only displays a choice, while a click area laid over the
 * row takes the taps. The select cell opens a picker below its row and holds one index; the
 * checkbox cell opens a selection page and holds a set of indexes. In both, setDict loads options
 * and choice from the field, a user's choice updates the text and is reported through
 * notifyChange, and getCellInput returns the current answer. The radio cell reads its answer from
 * such a set too.
 */
#include "approvals/ReviewChoiceCells.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/OATextFiled.h"
#include "approvals/ReviewOptions.h"
#include "platform/ui/Button.h"

namespace {

} // namespace

// --- Select ---

void ReviewTableViewCell_select::setUp()
{
    ReviewTableViewCell::setUp();
    useFixedBottomSeperator();
    textField()->setUserInteractionEnabled(false);
    // The click area belongs to the cell, so a strong pointer in its callback would keep the cell
    // alive for good. sharedFromThis needs a cell already owned by a shared_ptr, which rules out
    // calling setUp from the constructor.
    std::weak_ptr<ReviewTableViewCell_select> weak = std::static_pointer_cast<ReviewTableViewCell_select>(sharedFromThis());
    clickArea_ = addClickArea([weak] {
        if (auto cell = weak.lock())
            cell->didSelect();
    });
    setAccessoryImage("list_arrow_bottom");
}

void ReviewTableViewCell_select::setDict(const Json& field)
{
    ReviewTableViewCell::setDict(field);
    // Repeated after the base call, so the field ends up not editable by touch whatever that call
    // set.
    textField()->setUserInteractionEnabled(false);
    items_ = reviewOptionItems(dict());
    // Index and text are cleared first, so a cell given a new field shows nothing of the old
    // choice when the new field has none.
    selectedIndex_ = 0;
    textField()->setText({});
    if (auto choice = reviewSelectChoice(dict())) {
        selectedIndex_ = *choice;
        textField()->setText(titleForRow(*choice));
    }
    if (pickerView_) {
        pickerView_->reloadAllComponents();
        if (!items_.empty())
            pickerView_->selectRow(selectedIndex_, 0);
    }
    updatePlaceHolderStatus();
}

std::string ReviewTableViewCell_select::titleForRow(int row) const
{
    // A row outside the options gives an empty text, which getCellInput then treats as no choice.
    if (items_.empty() || row < 0 || static_cast<std::size_t>(row) >= items_.size())
        return {};
    return reviewOptionTitle(items_[static_cast<std::size_t>(row)]);
}

void ReviewTableViewCell_select::didSelect()
{
    if (!canEdit())
        return;
    // Holds the cell until the end, since the reports below run outside code that may let go of
    // it.
    auto keep = sharedFromThis();
    // Opening with nothing chosen also takes the first option: with options A and B the text
    // becomes A and 0 is reported, matching the row the new picker stands on. The next tap closes
    // the picker and keeps the choice.
    setExpanded(!expanded_);
    // A select without options stays empty, open or not.
    if (expanded_ && textField()->text().empty() && !items_.empty())
        choose(0, true);
    notifyFocus();
}

void ReviewTableViewCell_select::choose(int row, bool report)
{
    selectedIndex_ = row;
    textField()->setText(titleForRow(row));
    updatePlaceHolderStatus();
    if (report)
        notifyChange(row);
}

void ReviewTableViewCell_select::didSelectRow(platform::PickerView&, int row, int)
{
    choose(row, true);
}

void ReviewTableViewCell_select::setExpanded(bool expanded)
{
    expanded_ = expanded;
    // The picker is made on first opening and kept when closed, so the pointer passed on is null
    // until then.
    if (expanded)
        makePicker();
    showOpenState(expanded, pickerView_.get());
}

void ReviewTableViewCell_select::makePicker()
{
    if (pickerView_)
        return;
    pickerView_ = std::make_shared<platform::PickerView>(platform::Rect { 0, kCellHeight, cellWidth(), kPickerHeight });
    auto self = std::static_pointer_cast<ReviewTableViewCell_select>(sharedFromThis());
    // The data source is set before a row is selected, because the rows come from it.
    pickerView_->setDataSource(std::static_pointer_cast<platform::PickerViewDataSource>(self));
    pickerView_->setDelegate(std::static_pointer_cast<platform::PickerViewDelegate>(self));
    if (!items_.empty())
        pickerView_->selectRow(selectedIndex_, 0);
    contentView()->addSubview(pickerView_);
}

double ReviewTableViewCell_select::contentHeight()
{
    return expanded_ && pickerView_ ? kCellHeight + kPickerHeight : kCellHeight;
}

void ReviewTableViewCell_select::layoutSubviews()
{
    ReviewTableViewCell::layoutSubviews();
    layoutOpenableRow(*clickArea_, pickerView_.get());
}

Json ReviewTableViewCell_select::getCellInput()
{
    // The text tells whether anything is chosen; the index cannot, as it is 0 both for no choice
    // and for the first option.
    if (textField()->text().empty())
        return jsonAbsent();
    return selectedIndex_;
}

// --- Checkbox and radio ---

void ReviewTableViewCell_checkbox::setUp()
{
    ReviewTableViewCell::setUp();
    textField()->setUserInteractionEnabled(false);
    std::weak_ptr<ReviewTableViewCell_checkbox> weak
        = std::static_pointer_cast<ReviewTableViewCell_checkbox>(sharedFromThis());
    clickArea_ = addClickArea([weak] {
        if (auto cell = weak.lock())
            cell->openSelectionPage();
    });
}

void ReviewTableViewCell_checkbox::setDict(const Json& field)
{
    ReviewTableViewCell::setDict(field);
    textField()->setUserInteractionEnabled(false);
    titles_.clear();
    for (const auto& option : jsonArrayAtPath(dict(), "properties/items"))
        titles_.push_back(jsonStringAtPath(option, "value"));
    selectedIndex_ = reviewCheckboxChoice(dict());
    updateTextFiledText();
}

void ReviewTableViewCell_checkbox::updateTextFiledText()
{
    textField()->setText(reviewChoiceText(titles_, selectedIndex_));
    updatePlaceHolderStatus();
}

void ReviewTableViewCell_checkbox::layoutSubviews()
{
    ReviewTableViewCell::layoutSubviews();
    clickArea_->setFrame(bounds());
    // In front of the text field and as large as the cell, so a tap anywhere on the row reaches
    // it.
    contentView()->bringSubviewToFront(clickArea_.get());
}

void ReviewTableViewCell_checkbox::openSelectionPage()
{
    // The page is created once and reused, but its title is set on each opening because the field
    // may have changed since.
    if (!vc_) {
        vc_ = std::make_shared<ReviewSelectionViewController>();
        auto self = std::static_pointer_cast<ReviewTableViewCell_checkbox>(sharedFromThis());
        vc_->setSelectionDataSource(std::static_pointer_cast<ReviewSelectionViewControllerDataSource>(self));
        vc_->setSelectionDelegate(std::static_pointer_cast<ReviewSelectionViewControllerDelegate>(self));
    }
    vc_->setTitle(title());
    openViewController(vc_);
}

void ReviewTableViewCell_checkbox::didSelectRowsWithIndex(const std::set<int>& indexes)
{
    // The new set replaces the old one. Being ordered and free of duplicates, picks of 2 and then
    // 0 are reported as [0, 2].
    selectedIndex_ = indexes;
    updateTextFiledText();
    Json chosen = Json::array();
    for (int index : selectedIndex_)
        chosen.push_back(index);
    notifyChange(chosen);
}

Json ReviewTableViewCell_checkbox::getCellInput()
{
    Json chosen = Json::array();
    for (int index : selectedIndex_)
        chosen.push_back(index);
    return chosen;
}

Json ReviewTableViewCell_radio::getCellInput()
{
    // Exactly one index counts as an answer: {2} gives 2, while none or several give the absent
    // value. The size check also makes reading the first element valid.
    if (selectedIndex().size() != 1)
        return jsonAbsent();
    return *selectedIndex().begin();
}
