/*
 * Adds picking to the search by type: a file cell gets a checkbox whose state comes from a set of
 * record ids. If the opener shares its map of picks, the set is rebuilt from it whenever a cell is
 * configured; otherwise the set alone keeps the picks. A tap goes through toggleRecord, which
 * enforces the limit and tells the opener.
 */
#include "search/SelectSearchViewController.h"

#include "SDK/customViews/AlertBox.h"
#include "files/OAFileCenterRecord.h"
#include "files/SearchResultFileTableViewCell.h"

SelectSearchViewController::SelectSearchViewController(std::set<std::int64_t> selectedIds, std::int64_t maxSelected,
                                                       std::set<std::int64_t> constIds)
    : selectedSet_(std::move(selectedIds)), constSet_(std::move(constIds)), maxSelected_(maxSelected)
{
    setType(5);
    setNeedShowKeyBoard(true);
}

std::shared_ptr<platform::TableViewCell> SelectSearchViewController::configureDocCellForIndex(int row, platform::TableView& table)
{
    // The cast is unchecked, so the base method must return a file cell here.
    auto cell = std::static_pointer_cast<SearchResultFileTableViewCell>(SubSearchViewController::configureDocCellForIndex(row, table));
    std::weak_ptr<platform::Responder> weak = weak_from_this();
    cell->setBlock([weak](const SearchResultFileTableViewCell::Record& record, bool selected) {
        if (auto screen = std::static_pointer_cast<SelectSearchViewController>(weak.lock()))
            screen->toggleRecord(record, selected);
    });
    // The opener's selection is the truth: a change made there, or in a
    // bar's list of picks, shows at the next reload.
    if (const auto& files = selectFiles(); files && !files->empty()) {
        selectedSet_.clear();
        for (const auto& [key, item] : *files) {
            // Stops at the limit: with a limit of 9 and 10 shared picks, the one that comes last
            // in the map shows as not picked.
            if (std::int64_t(selectedSet_.size()) >= maxSelected_)
                break;
            if (const auto* record = std::get_if<std::shared_ptr<OAFileCenterRecord>>(&item); record && *record)
                selectedSet_.insert((*record)->Id());
        }
    } else if (files) {
        // A shared but empty map clears the set; with no map at all the set is left as it is.
        selectedSet_.clear();
    }
    // A cell without a record is looked up as id 0.
    const std::int64_t id = cell->record() ? cell->record()->Id() : 0;
    const bool fixed = constSet_.count(id) > 0;
    cell->setIsRecordSelectionDisabled(fixed);
    if (!fixed)
        cell->setIsRecordSelected(selectedSet_.count(id) > 0);
    return cell;
}

// Returns whether the change was accepted. A pick at the limit is refused before the set changes
// or the opener is told; removing a pick is not limited.
bool SelectSearchViewController::toggleRecord(const std::shared_ptr<OAFileCenterRecord>& record, bool selected)
{
    if (!record)
        return false;
    if (selected) {
        if (std::int64_t(selectedSet_.size()) >= maxSelected_) {
            AlertBox::showMessage(tooManyText(maxSelected_), 2);
            // The reload puts the checkbox back.
            if (searchResultTable())
                searchResultTable()->reloadData();
            return false;
        }
        selectedSet_.insert(record->Id());
    } else {
        selectedSet_.erase(record->Id());
    }
    if (setSelected_)
        setSelected_(record);
    return true;
}
