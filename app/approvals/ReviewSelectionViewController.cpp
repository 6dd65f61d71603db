/*
 * Shows a list of titles with check marks and hands the chosen row indexes to a delegate.
 * viewDidLoad builds the table; each viewWillAppear fetches titles and default choice again; taps
 * then change selectedIndexes_, and save delivers that set and closes the screen. The data source
 * and the delegate are held weakly and locked at each use, so without a source the list is empty
 * and cannot be edited. The source must be set before the view loads, because the save button is
 * decided only there.
 */
#include "approvals/ReviewSelectionViewController.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "approvals/ReviewTableViewCell.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"

ReviewSelectionTableViewCell::ReviewSelectionTableViewCell()
    : TableViewCell(platform::TableViewCellStyle::Default, kIdentifier)
{
    titleLabel_ = std::make_shared<platform::Label>();
    titleLabel_->setFont(platform::Font::systemFont(16));
    titleLabel_->setTextColor(platform::Color::rgb(51, 51, 51));
    checkBoxImageView_ = std::make_shared<platform::ImageView>();
    contentView()->addSubview(titleLabel_);
    contentView()->addSubview(checkBoxImageView_);
    // With the starting flags (not selected, several choices, not editable) this leaves the box
    // visible but without an image.
    redraw();
}

void ReviewSelectionTableViewCell::setTitle(const std::string& title)
{
    titleLabel_->setText(title);
}

// Derives the box from all three flags: a selected row shows the check; an unselected one is
// hidden in single choice, and otherwise shows an empty box if editable or no image if not. Each
// setter calls this, so their order does not matter.
void ReviewSelectionTableViewCell::redraw()
{
    if (isCellSelected_ || !isSingleSelectionMode_) {
        checkBoxImageView_->setHidden(false);
        if (isCellSelected_)
            checkBoxImageView_->setImage(reviewBundleImage("checkBox.png"));
        else
            checkBoxImageView_->setImage(canEdit_ ? reviewBundleImage("uncheckBox.png") : nullptr);
    } else {
        checkBoxImageView_->setHidden(true);
    }
}

void ReviewSelectionTableViewCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    // In a cell 375 wide and 50 high the title spans 15 to 330 and the box 338 to 360, 14 from the
    // top, which leaves a margin of 15 on both sides.
    const double width = bounds().size.width;
    const double height = bounds().size.height;
    titleLabel_->setFrame({ 15, 0, width - 60, height });
    checkBoxImageView_->setFrame({ width - 37, (height - 22) / 2, 22, 22 });
}

void ReviewSelectionViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    tableView_ = std::make_shared<platform::TableView>(view()->bounds());
    tableView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    tableView_->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    tableView_->setRowHeight(50);
    auto self = std::static_pointer_cast<ReviewSelectionViewController>(sharedFromThis());
    tableView_->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self));
    tableView_->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self));
    view()->addSubview(tableView_);
    auto source = dataSource_.lock();
    // Only an editable list with several choices needs the button; a single choice is saved by the
    // tap itself.
    if (source && source->maximumOfSelection() > 1 && source->editable()) {
        // The screen holds its navigation item and so this handler; a strong pointer would make a
        // cycle.
        std::weak_ptr<ReviewSelectionViewController> weak = self;
        navigationItem().setRightBarButtonItem(barButtonWithTitle(kSaveTitle, [weak](platform::BarButtonItem&) {
            if (auto screen = weak.lock())
                screen->save();
        }));
    }
}

void ReviewSelectionViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    auto source = dataSource_.lock();
    titles_ = source ? source->titlesOfSelectionRows() : std::vector<std::string>();
    selectedIndexes_ = source ? source->indexesOfDefaultSelectedRows() : std::set<int>();
    // Applies to lists with several choices too: saving one untouched reports {0}.
    if (selectedIndexes_.empty())
        selectedIndexes_.insert(0);
    if (tableView_)
        tableView_->reloadData();
}

int ReviewSelectionViewController::numberOfRows(platform::TableView&, int)
{
    return static_cast<int>(titles_.size());
}

std::shared_ptr<platform::TableViewCell> ReviewSelectionViewController::cellForRow(platform::TableView& table,
    const platform::IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<ReviewSelectionTableViewCell>(
        table.dequeueReusableCell(ReviewSelectionTableViewCell::kIdentifier));
    if (!cell)
        cell = std::make_shared<ReviewSelectionTableViewCell>();
    auto source = dataSource_.lock();
    const bool editable = source && source->editable();
    const bool single = source && source->maximumOfSelection() == 1;
    // A dequeued cell still carries the state of the row it showed before, so the mode, the mark,
    // the title and the editable flag are all set again.
    cell->setIsSingleSelectionMode(single);
    cell->setIsCellSelected(selectedIndexes_.count(indexPath.row) > 0);
    if (indexPath.row < static_cast<int>(titles_.size()))
        cell->setTitle(titles_[static_cast<std::size_t>(indexPath.row)]);
    cell->block = editable ? [](ReviewSelectionTableViewCell&, bool) { } : decltype(cell->block)();
    cell->setCanEdit(editable);
    return cell;
}

void ReviewSelectionViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath)
{
    table.deselectRow(indexPath, true);
    auto source = dataSource_.lock();
    // In a read-only list a tap does no more than clear the highlight.
    if (!source || !source->editable())
        return;
    if (source->maximumOfSelection() == 1) {
        selectedIndexes_ = { indexPath.row };
        // Clearing the cells on screen is enough: a row that scrolls in later takes its mark from
        // selectedIndexes_ in cellForRow, which is why the set is replaced first.
        for (const auto& visible : table.visibleCells())
            if (auto row = std::dynamic_pointer_cast<ReviewSelectionTableViewCell>(visible))
                row->setIsCellSelected(false);
        if (auto row = std::dynamic_pointer_cast<ReviewSelectionTableViewCell>(table.cellForRow(indexPath)))
            row->setIsCellSelected(true);
        save();
        return;
    }
    // A tap toggles the row: with {0, 2} chosen, tapping 2 leaves {0} and tapping 1 gives {0, 1,
    // 2}. Nothing is reported until save.
    const bool nowSelected = selectedIndexes_.count(indexPath.row) == 0;
    if (nowSelected)
        selectedIndexes_.insert(indexPath.row);
    else
        selectedIndexes_.erase(indexPath.row);
    if (auto row = std::dynamic_pointer_cast<ReviewSelectionTableViewCell>(table.cellForRow(indexPath)))
        row->setIsCellSelected(nowSelected);
}

void ReviewSelectionViewController::save()
{
    // The delegate or the closing may release the last other reference to the screen while this
    // method is still running.
    auto keep = sharedFromThis();
    // Reported before the screen closes. The delegate receives a reference to the member, in
    // ascending order and not in the order of taps, so it must copy the set to keep it.
    if (auto delegate = delegate_.lock())
        delegate->didSelectRowsWithIndex(selectedIndexes_);
    popOrDismissTop(true);
}
