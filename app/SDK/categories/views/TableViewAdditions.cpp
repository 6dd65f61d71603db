/*
 * Helpers for table views: a hand-drawn cell separator, deletions that keep the table in step with
 * its data, the total size of the sections and a batched refresh. The deletion and refresh
 * functions share one order: the caller's block changes the data first, and the table is told
 * afterwards.
 */
#include "SDK/categories/views/TableViewAdditions.h"

#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

#include <algorithm>

namespace {

platform::Color separatorColour()
{
    return platform::Color { 0.894, 0.902, 0.91, 1 };
}

} // namespace

// Null until qrb_showSeparatorAtIndexPath has first run for the cell with the table's own
// separators off.
std::shared_ptr<platform::View> qrb_cellSeparator(const platform::TableViewCell& cell)
{
    return std::static_pointer_cast<platform::View>(cell.associatedObject(kQRBTableViewCellSeparatorAssociateKey));
}

void qrb_showSeparatorAtIndexPath(platform::TableView& table, const platform::IndexPath& indexPath,
    platform::TableViewCell& cell, double leftSpacing, double rightSpacing)
{
    // A table that draws its own separators would otherwise show two lines.
    if (table.separatorStyle() != platform::TableViewCellSeparatorStyle::None)
        return;
    auto separator = qrb_cellSeparator(cell);
    if (!separator) {
        separator = std::make_shared<platform::View>();
        separator->setBackgroundColor(separatorColour());
        separator->setOpaque(true);
        // Kept on the cell so that a reused cell finds its line again instead of gaining another
        // with each display.
        cell.setAssociatedObject(kQRBTableViewCellSeparatorAssociateKey, separator);
        cell.addSubview(separator);
    }
    auto dataSource = table.dataSource();
    const int rows = dataSource ? dataSource->numberOfRows(table, indexPath.section) : 0;
    // The last row of a section has no line: with 4 rows that is row 3. Without a data source rows
    // is 0 and the comparison is with -1, so an ordinary row is not taken for the last.
    if (indexPath.row == rows - 1) {
        separator->setHidden(true);
        return;
    }
    double rowHeight = table.rowHeight();
    if (auto delegate = table.delegate())
        rowHeight = delegate->heightForRow(table, indexPath).value_or(rowHeight);
    // A reused cell may have been a last row before, with its line hidden, so it is shown again
    // here and its frame set for the present row height.
    separator->setHidden(false);
    // Only the right spacing narrows the line: it starts at the left spacing
    // and runs to the table's width less the right one.
    separator->setFrame(platform::Rect(leftSpacing, rowHeight - kQRBCellSeparatorHeight,
        table.frame().width() - rightSpacing, kQRBCellSeparatorHeight));
    cell.bringSubviewToFront(separator.get());
}

void qzSafelyDeleteRow(platform::TableView& table, const platform::IndexPath&, const std::function<void()>& deleteBlock)
{
    // The data must change before the reload, which reads the rows anew; a full reload needs no
    // index path to match the change.
    if (deleteBlock)
        deleteBlock();
    table.reloadData();
}

void qzSafelyDeleteSection(platform::TableView& table, int section, const std::function<void()>& deleteBlock)
{
    auto sections = [&table] {
        auto dataSource = table.dataSource();
        return dataSource ? dataSource->numberOfSections(table) : 0;
    };
    const int before = sections();
    if (deleteBlock)
        deleteBlock();
    const int after = sections();
    // The animated deletion runs only when the data lost exactly one section and the index was
    // valid before: going from 3 to 2 with section 2 animates, while 3 to 1, or an unchanged
    // count, reloads everything.
    if (before - after == 1 && section >= 0 && section < before)
        table.deleteSections({ section }, platform::TableViewRowAnimation::Automatic);
    else
        table.reloadData();
}

platform::Size qrb_contentSize(const platform::TableView& table)
{
    // Sections lie one below another, so heights add up and the widest sets the width: sections of
    // 320 by 100 and 320 by 50 give 320.1 by 150.1. A table without sections gives 0.1 by 0.1.
    double width = 0, height = 0;
    for (int section = 0; section < table.numberOfSections(); ++section) {
        const platform::Rect rect = table.rectForSection(section);
        width = std::max(width, rect.width());
        height += rect.height();
    }
    return { width + 0.1, height + 0.1 };
}

void qrb_applyListRefresh(platform::TableView& table, const QRBListRefresh& plan, const std::function<void()>& refreshBlock)
{
    // Runs before the batch, so that the data source already has the new rows when the table
    // applies the plan. The plan must describe exactly the change this block makes.
    if (refreshBlock)
        refreshBlock();
    table.beginUpdates();
    table.deleteRows(plan.deleted, platform::TableViewRowAnimation::Fade);
    table.insertRows(plan.inserted, platform::TableViewRowAnimation::Fade);
    for (const auto& [from, to] : plan.moved)
        table.moveRow(from, to);
    table.endUpdates();
}
