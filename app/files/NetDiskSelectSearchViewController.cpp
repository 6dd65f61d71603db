/*
 * Lets a keyword search change a file picker's selection. The inherited map selectFiles is the
 * selection itself; the id set here is derived from it and rebuilt before a row or a toggle reads
 * it. A tap on a tick box reaches changeSelectFile, which keeps constant ids picked and leaves the
 * toggle and the maximum to the base class.
 */
#include "files/NetDiskSelectSearchViewController.h"

#include "files/OAFileCenterFile.h"
#include "files/OAFileCenterRecordCell.h"

// The ids passed in last until the first rebuild, which replaces them with those found in
// selectFiles, so the opener has to fill that map too.
NetDiskSelectSearchViewController::NetDiskSelectSearchViewController(std::set<std::string> selectedIds,
    std::int64_t maxSelected, std::set<std::string> constIds)
    : selectedSet_(std::move(selectedIds))
    , constSet_(std::move(constIds))
    , maxSelected_(maxSelected)
{
    selectMode = true;
    isFileActionBar = true;
    maxSelectedCount = maxSelected;
}

void NetDiskSelectSearchViewController::rebuildSelectedSet()
{
    // The picks are the picker's: net-disk files among them are ticked here.
    selectedSet_.clear();
    // Items of another kind and null files are skipped.
    for (const auto& [key, item] : selectFiles)
        if (auto* file = std::get_if<std::shared_ptr<OAFileCenterFile>>(&item); file && *file)
            selectedSet_.insert((*file)->fileID());
}

void NetDiskSelectSearchViewController::changeSelectFile(const File& file)
{
    if (!file)
        return;
    rebuildSelectedSet();
    const bool picked = selectedSet_.count(file->fileID()) > 0;
    // Bars unticking alone: a constant id that is not picked yet can still be ticked.
    if (picked && constSet_.count(file->fileID()) > 0)
        return;
    // The picker's selection holds records too: the maximum counts them all,
    // which the base class checks.
    const auto before = selectFiles.size();
    NetDiskSearchViewController::changeSelectFile(file);
    rebuildSelectedSet();
    // An unchanged size means that the base class refused the toggle, so nothing is reported.
    if (setSelected && selectFiles.size() != before)
        setSelected(file);
}

std::shared_ptr<platform::TableViewCell> NetDiskSelectSearchViewController::configureDocCellForIndex(int row,
    platform::TableView& table)
{
    auto cell = std::dynamic_pointer_cast<OAFileCenterRecordCell>(table.dequeueReusableCell(OAFileCenterRecordCell::kReuseIdentifier));
    if (!cell)
        cell = std::make_shared<OAFileCenterRecordCell>();
    const auto& results = searchResults();
    const File item = results.at(static_cast<std::size_t>(row));
    cell->setRecord(item);
    cell->setShowSeperator(row + 1 < static_cast<int>(results.size()));
    const bool folderPicking = selectMode && bSelectFolderMode;
    const bool grey = folderPicking && !item->isFolder();
    cell->setAccessoryType(folderPicking && item->isFolder() ? platform::TableViewCellAccessoryType::DisclosureIndicator
                                                             : platform::TableViewCellAccessoryType::None);
    cell->setBGrayMode(grey);
    cell->setSelectionStyle(grey ? platform::TableViewCellSelectionStyle::None : platform::TableViewCellSelectionStyle::Blue);
    rebuildSelectedSet();
    cell->setMode(selectMode && !bSelectFolderMode && !item->isFolder(), false);
    cell->setIsRecordSelected(selectedSet_.count(item->fileID()) > 0);
    // Held weakly, because the screen owns the table and so, through its cells, this block.
    std::weak_ptr<NetDiskSelectSearchViewController> weak
        = std::static_pointer_cast<NetDiskSelectSearchViewController>(self());
    cell->setSelectBlock([weak, item](const OAFileCenterRecordCell::Item&) {
        if (auto screen = weak.lock())
            screen->changeSelectFile(item);
    });
    return cell;
}
