#pragma once
#include "platform/graphics/Geometry.h"
#include "platform/ui/IndexPath.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace platform {
class TableView;
class TableViewCell;
class View;
}

// What list screens share on top of the platform's tables: hairline
// separators that the cells carry themselves, deletions that never leave the
// table out of step with its data, an animated move from one item list to
// another, and the size of the whole table. Main thread.

// Kept with each cell under this key, made on first use.
constexpr const char* kQRBTableViewCellSeparatorAssociateKey = "QRBTableViewCellSeparatorAssociateKey";
constexpr double kQRBCellSeparatorHeight = 0.5;

// The cell's own separator view, or nullptr before the first showing.
std::shared_ptr<platform::View> qrb_cellSeparator(const platform::TableViewCell& cell);
// On a table whose own separators are off: the cell's separator, hidden on
// the last row of its section, else a 0.5 point line at the left spacing at
// the bottom of the row (its height as the delegate gives it), as wide as the
// table less the right spacing, in front of the cell's other views.
void qrb_showSeparatorAtIndexPath(platform::TableView& table, const platform::IndexPath& indexPath,
    platform::TableViewCell& cell, double leftSpacing = 0, double rightSpacing = 0);

// Runs the block (which takes the item out of the data) and reloads the whole
// table.
void qzSafelyDeleteRow(platform::TableView& table, const platform::IndexPath& indexPath,
    const std::function<void()>& deleteBlock);
// Runs the block; when it took exactly one section away that section goes
// with the automatic animation, otherwise the table reloads.
void qzSafelyDeleteSection(platform::TableView& table, int section, const std::function<void()>& deleteBlock);

// All sections together: the widest section's width and the sum of their
// heights, each plus 0.1 (so a table without sections gives 0.1 by 0.1).
platform::Size qrb_contentSize(const platform::TableView& table);

// How rows of section 0 move from an old list to a new one; both lists are
// read as ordered sets (a repeated item counts at its first place).
struct QRBListRefresh {
    std::vector<platform::IndexPath> deleted;   // at their old places
    std::vector<platform::IndexPath> inserted;  // at their new places
    std::vector<std::pair<platform::IndexPath, platform::IndexPath>> moved;  // every kept item, old to new
};

// Items compare with == and order with < (texts, numbers, Json values, ids).
template<class T>
QRBListRefresh qrb_listRefresh(const std::vector<T>& newStuff, const std::vector<T>& oldStuff)
{
    auto places = [](const std::vector<T>& items, std::vector<const T*>& unique) {
        std::map<T, int> at;
        for (const auto& item : items)
            if (at.emplace(item, int(unique.size())).second)
                unique.push_back(&item);
        return at;
    };
    std::vector<const T*> oldSet, newSet;
    const auto oldAt = places(oldStuff, oldSet);
    const auto newAt = places(newStuff, newSet);
    QRBListRefresh plan;
    for (int row = 0; row < int(oldSet.size()); ++row)
        if (!newAt.count(*oldSet[std::size_t(row)]))
            plan.deleted.push_back({ 0, row });
    for (int row = 0; row < int(newSet.size()); ++row) {
        auto old = oldAt.find(*newSet[std::size_t(row)]);
        if (old == oldAt.end())
            plan.inserted.push_back({ 0, row });
        else
            plan.moved.push_back({ { 0, old->second }, { 0, row } });
    }
    return plan;
}

// Runs the block (the caller switches its data to the new list), then in one
// batch fades the removed rows out and the added rows in, and moves every
// kept row from its old to its new place.
void qrb_applyListRefresh(platform::TableView& table, const QRBListRefresh& plan, const std::function<void()>& refreshBlock);

template<class T>
void refreshAutomaticallyWithNewStuff(platform::TableView& table, const std::vector<T>& newStuff,
    const std::vector<T>& oldStuff, const std::function<void()>& refreshBlock)
{
    qrb_applyListRefresh(table, qrb_listRefresh(newStuff, oldStuff), refreshBlock);
}
