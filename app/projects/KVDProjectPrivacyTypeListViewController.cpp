/*
 * Lets the user pick one visibility from the codes in privacyArray_. Each row shows the code at
 * its index, and privacyType_ decides which row is ticked. Row heights come from a separate
 * measuring cell, since the explanations wrap differently at different widths. A tap reports the
 * code through the finish block, moves the tick and closes the screen.
 */
#include "projects/KVDProjectPrivacyTypeListViewController.h"

#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "projects/KVDProjectChooserLook.h"
#include "projects/KVDProjectPrivacyTypeCell.h"

void KVDProjectPrivacyTypeListViewController::viewDidLoad()
{
    KVDViewController::viewDidLoad();
    setEdgesForExtendedLayout(platform::RectEdge::None);
    tableView_ = addGroundTable(*this, view()->bounds(), platform::TableViewStyle::Grouped, platform::TableViewCellSeparatorStyle::SingleLine);
    setTitle(kTitle);
}

std::shared_ptr<platform::TableViewCell> KVDProjectPrivacyTypeListViewController::cellForRow(platform::TableView&,
                                                                                              const platform::IndexPath& path)
{
    auto cell = std::make_shared<KVDProjectPrivacyTypeCell>();
    // at() throws for a row beyond the array, so the row count has to follow the array's size.
    const std::int64_t code = privacyArray_.at(std::size_t(path.row));
    cell->setPrivacyType(code);
    cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    cell->setChecked(code == privacyType_);
    // Every row but the last gets a separator: with two codes, row 0 passes 1 < 2 and row 1 fails
    // 2 < 2.
    cell->setShowsSeparator(path.row + 1 < int(privacyArray_.size()), platform::Color::rgb(224, 224, 224));
    return cell;
}

std::optional<double> KVDProjectPrivacyTypeListViewController::heightForRow(platform::TableView& table,
                                                                            const platform::IndexPath& path)
{
    // One measuring row for the whole process.
    static const auto sizing = std::make_shared<KVDProjectPrivacyTypeCell>();
    // The shared cell still holds the text of the row measured before, so it must be refilled
    // before each measurement. It is never put on screen; fittingHeight needs only its text, its
    // font and the given width.
    sizing->setPrivacyType(privacyArray_.at(std::size_t(path.row)));
    return sizing->fittingHeight(table.bounds().width()) + 1;
}

std::shared_ptr<platform::View> KVDProjectPrivacyTypeListViewController::viewForHeader(platform::TableView&, int)
{
    return kvdChooserHeader(kHeader);
}

void KVDProjectPrivacyTypeListViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    // A tap beyond the array is ignored altogether: nothing is reported and the screen stays open.
    if (std::size_t(path.row) >= privacyArray_.size())
        return;
    const std::int64_t code = privacyArray_[std::size_t(path.row)];
    // Called before privacyType_ changes, so during the block the screen still holds the previous
    // choice.
    if (finishBlock_)
        finishBlock_(code);
    privacyType_ = code;
    // cellForRow compares each code with privacyType_, so the reload must come after the
    // assignment for the tick to move.
    table.reloadData();
    popOrDismissTop(true);
}
