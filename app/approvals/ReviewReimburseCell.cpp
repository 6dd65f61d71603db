/*
 * Drives a two-column wheel from one JSON tree: the top array fills the first column, and the
 * "children" of the row chosen there fill the second. The pair row0_ and row1_ is the whole
 * selection; the text, the wheel's position and the reported value follow from it. setUp has to
 * run first, because it creates the list and the click area that later methods dereference. A tap
 * goes through didSelect to setExpanded, which builds the wheel on the first opening; a turn of
 * the wheel goes to didSelectRow, which stores the pair, rewrites the text and reports the value.
 */
#include "approvals/ReviewReimburseCell.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/customViews/OATextFiled.h"
#include "approvals/ReimClaimRules.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

void ReviewTableViewCell_reimburse::setUp()
{
    ReviewTableViewCell::setUp();
    useFixedBottomSeperator();
    itemList_ = std::make_shared<Json>(Json::array());
    textField()->setUserInteractionEnabled(false);
    // The cell owns this button, so a strong pointer in its handler could keep the cell alive
    // through its own member.
    std::weak_ptr<ReviewTableViewCell_reimburse> weak
        = std::static_pointer_cast<ReviewTableViewCell_reimburse>(sharedFromThis());
    clickArea_ = addClickArea([weak] {
        if (auto cell = weak.lock())
            cell->didSelect();
    });
    setAccessoryImage("list_arrow_bottom");
}

void ReviewTableViewCell_reimburse::setDict(const Json& field)
{
    ReviewTableViewCell::setDict(field);
    *itemList_ = jsonArrayAtPath(dict(), "children");
    titleLabel()->setText(kTitle);
    textField()->setText({});
    // Both rows go back to 0 before the wheel reloads, because the second column's count and
    // titles are looked up through row0_; an old index would be applied to the new list.
    row0_ = 0;
    row1_ = 0;
    // A cell that was never opened has no wheel yet; makePicker positions it later from the stored
    // rows.
    if (pickerView_) {
        pickerView_->reloadAllComponents();
        pickerView_->selectRow(0, 0);
        pickerView_->selectRow(0, 1);
    }
    updateContent();
    updatePlaceHolderStatus();
}

// Gives an empty array for a row out of range, so callers can compare against size() without a
// check of their own.
Json ReviewTableViewCell_reimburse::smallsOf(int row0) const
{
    if (row0 < 0 || static_cast<std::size_t>(row0) >= itemList_->size())
        return Json::array();
    return jsonArrayAtPath((*itemList_)[static_cast<std::size_t>(row0)], "children");
}

// Column 1 is read under the stored row0_, not under an argument: with row0_ at 2, title(1, 0)
// names the first child of the third big category. A row out of range or another column gives an
// empty text.
std::string ReviewTableViewCell_reimburse::title(int column, int row) const
{
    if (column == 0) {
        if (row < 0 || static_cast<std::size_t>(row) >= itemList_->size())
            return {};
        return jsonStringAtPath((*itemList_)[static_cast<std::size_t>(row)], "name");
    }
    if (column == 1) {
        Json smalls = smallsOf(row0_);
        if (row < 0 || static_cast<std::size_t>(row) >= smalls.size())
            return {};
        return jsonStringAtPath(smalls[static_cast<std::size_t>(row)], "name");
    }
    return {};
}

Json ReviewTableViewCell_reimburse::dictInColumn0(int row0, int row1) const
{
    if (row0 < 0 || static_cast<std::size_t>(row0) >= itemList_->size())
        return jsonAbsent();
    const Json& big = (*itemList_)[static_cast<std::size_t>(row0)];
    if (!big.is_object())
        return jsonAbsent();
    Json smalls = smallsOf(row0);
    if (row1 < 0 || static_cast<std::size_t>(row1) >= smalls.size() || !smalls[static_cast<std::size_t>(row1)].is_object())
        return jsonAbsent();
    return smalls[static_cast<std::size_t>(row1)];
}

void ReviewTableViewCell_reimburse::updateContent()
{
    textField()->setText(reimclaim::categoryPairText(title(0, row0_), title(1, row1_)));
}

// Whether there is a value is judged by the shown text, so updateContent must run after a change
// of rows and before this. With row0_ 1 and row1_ 0, where the second entry has id "b" and its
// first child id "c", the result is {"category0_ID": "b", "category1_ID": "c"}.
Json ReviewTableViewCell_reimburse::getCellInput()
{
    if (textField()->text().empty() || itemList_->empty())
        return jsonAbsent();
    Json value = { { "category0_ID", jsonStringAtPath((*itemList_)[static_cast<std::size_t>(row0_)], "id") } };
    Json small = dictInColumn0(row0_, row1_);
    if (small.is_object())
        value["category1_ID"] = jsonStringAtPath(small, "id");
    return value;
}

void ReviewTableViewCell_reimburse::didSelect()
{
    if (!canEdit())
        return;
    // Keeps the cell alive to the end of the call, in case a listener reached from here drops the
    // last other reference.
    auto keep = sharedFromThis();
    setExpanded(!expanded_);
    notifyFocus();
}

void ReviewTableViewCell_reimburse::setExpanded(bool expanded)
{
    expanded_ = expanded;
    if (expanded)
        makePicker();
    // The picker pointer is null when a row is closed that was never opened.
    showOpenState(expanded, pickerView_.get());
}

void ReviewTableViewCell_reimburse::makePicker()
{
    if (pickerView_)
        return;
    // Sits directly below the closed row, in the extra kPickerHeight that contentHeight adds while
    // the cell is expanded.
    pickerView_ = std::make_shared<platform::PickerView>(platform::Rect { 0, kCellHeight, cellWidth(), kPickerHeight });
    auto self = std::static_pointer_cast<ReviewTableViewCell_reimburse>(sharedFromThis());
    pickerView_->setDataSource(std::static_pointer_cast<platform::PickerViewDataSource>(self));
    pickerView_->setDelegate(std::static_pointer_cast<platform::PickerViewDelegate>(self));
    pickerView_->reloadAllComponents();
    pickerView_->selectRow(row0_, 0);
    pickerView_->selectRow(row1_, 1);
    contentView()->addSubview(pickerView_);
}

double ReviewTableViewCell_reimburse::contentHeight()
{
    return expanded_ && pickerView_ ? kCellHeight + kPickerHeight : kCellHeight;
}

void ReviewTableViewCell_reimburse::layoutSubviews()
{
    ReviewTableViewCell::layoutSubviews();
    layoutOpenableRow(*clickArea_, pickerView_.get());
}

// The second column's count depends on row0_, so it must be reloaded whenever row0_ changes.
int ReviewTableViewCell_reimburse::numberOfRows(platform::PickerView&, int component)
{
    if (component == 0)
        return static_cast<int>(itemList_->size());
    if (component == 1)
        return itemList_->empty() ? 0 : static_cast<int>(smallsOf(row0_).size());
    return 0;
}

std::string ReviewTableViewCell_reimburse::titleForRow(platform::PickerView&, int row, int component)
{
    return title(component, row);
}

void ReviewTableViewCell_reimburse::didSelectRow(platform::PickerView& picker, int row, int component)
{
    if (component == 0) {
        // Stored before the reload, which reads row0_ for the new rows. The small category starts
        // over: from the pair (0, 3), turning the first column to 2 gives (2, 0).
        row0_ = row;
        row1_ = 0;
        picker.reloadComponent(1);
        picker.selectRow(0, 1, true);
    } else if (component == 1) {
        row1_ = row;
    }
    updateContent();
    updatePlaceHolderStatus();
    // Comes last because getCellInput looks at the text that updateContent has just written.
    notifyChange(getCellInput());
}

// Moves the wheel and then calls didSelectRow itself, so the change is reported as a turn by hand
// would be. A new row0 has already set row1_ to 0 when the second test runs: from (0, 2),
// selectPair(1, 2) reports (1, 0) and then (1, 2), while selectPair(1, 0) reports once.
void ReviewTableViewCell_reimburse::selectPair(int row0, int row1)
{
    makePicker();
    if (row0 != row0_) {
        pickerView_->selectRow(row0, 0);
        didSelectRow(*pickerView_, row0, 0);
    }
    if (row1 != row1_) {
        pickerView_->selectRow(row1, 1);
        didSelectRow(*pickerView_, row1, 1);
    }
}
