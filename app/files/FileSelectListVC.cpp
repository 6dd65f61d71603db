/*
 * Builds the panel and keeps two collections: allFiles_ is what the table lists, selectedFiles_ is
 * what is ticked. Handing over a selection fills both, while a toggle changes only the second, so
 * rows keep their places. The checkbox and a tap on the row both end in changeSelectFile(), which
 * updates the selection, the count and the table before it tells the owner.
 */
#include "files/FileSelectListVC.h"

#include "files/OAFileCenterRecordCell.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"

namespace {

constexpr double kListHeaderHeight = 44;

// Passes the entry's pointer on as the cell's own item type. The std::get is reached only when the
// entry is not a record and therefore holds a file.
OAFileCenterRecordCell::Item cellItemOf(const FileItem& item)
{
    if (auto* record = std::get_if<std::shared_ptr<OAFileCenterRecord>>(&item))
        return *record;
    return std::get<std::shared_ptr<OAFileCenterFile>>(item);
}

} // namespace

void FileSelectListVC::loadView()
{
    const double width = platform::MainScreen::bounds().size.width;
    auto root = std::make_shared<platform::View>(platform::Rect { { 0, 0 }, { width, kHeight } });
    root->setBackgroundColor(platform::Color::white(1));
    // On a screen 375 wide the title runs from 15 to 300 and the close button from 305 to 375, so
    // the two never overlap.
    titleLabel = std::make_shared<platform::Label>(platform::Rect { { 15, 0 }, { width - 90, kListHeaderHeight } });
    titleLabel->setFont(platform::Font::systemFont(15));
    titleLabel->setTextColor(platform::Color::rgb(51, 51, 51));
    root->addSubview(titleLabel);
    closeButton = std::make_shared<platform::Button>(platform::Rect { { width - 70, 0 }, { 70, kListHeaderHeight } });
    closeButton->setTitle("关闭");
    closeButton->setTitleColor(platform::Color::rgb(40, 136, 229));
    root->addSubview(closeButton);
    // The line takes the header's last point, 43 to 44, and the table starts right below it with
    // the remaining 316 points.
    auto line = std::make_shared<platform::View>(platform::Rect { { 0, kListHeaderHeight - 1 }, { width, 1 } });
    line->setBackgroundColor(platform::Color::rgb(229, 229, 229));
    root->addSubview(line);
    tableView = std::make_shared<platform::TableView>(
        platform::Rect { { 0, kListHeaderHeight }, { width, kHeight - kListHeaderHeight } });
    tableView->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    tableView->setTableFooterView(std::make_shared<platform::View>());
    root->addSubview(tableView);
    setView(root);
}

void FileSelectListVC::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    auto self = std::static_pointer_cast<FileSelectListVC>(shared_from_this());
    // The button belongs to this controller, so a strong pointer in its handler would keep the two
    // alive through each other.
    std::weak_ptr<FileSelectListVC> weak = self;
    closeButton->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto list = weak.lock())
            list->onClose();
    });
    tableView->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self));
    tableView->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self));
    // The entries of the selection handed over before the view existed.
    setSelectedFiles(selectedFiles_);
}

void FileSelectListVC::setSelectedFiles(const Selection& files)
{
    // viewDidLoad() passes this very member in; assigning a map to itself leaves it unchanged, and
    // the list is then rebuilt from the member.
    selectedFiles_ = files;
    allFiles_.clear();
    // Rows follow the map's order of keys as text, not the order of picking: "10" comes before
    // "9".
    for (const auto& [key, item] : selectedFiles_)
        allFiles_.push_back(item);
    showCount();
    // Before the view is loaded there is no table and only the data is kept; viewDidLoad() calls
    // this method again to show it.
    if (tableView)
        tableView->reloadData();
}

void FileSelectListVC::showCount()
{
    if (titleLabel)
        titleLabel->setText("已选" + std::to_string(selectedFiles_.size()) + "个文件");
}

void FileSelectListVC::changeSelectFile(const FileItem& item)
{
    const std::string key = recordIdOfFileItem(item);
    // Entries without an id would all share the empty key, so they cannot be toggled.
    if (key.empty())
        return;
    // erase() returns 1 when the entry was ticked, which unticks it, and 0 when it was not, in
    // which case it is added. This relies on the owner's selection being keyed by
    // recordIdOfFileItem() too.
    if (selectedFiles_.erase(key) == 0)
        selectedFiles_[key] = item;
    showCount();
    if (tableView)
        tableView->reloadData();
    // Called last, so an owner that reads selectedFiles() from here sees the new state.
    if (selectFile)
        selectFile(item);
}

void FileSelectListVC::onClose()
{
    if (closeBlock)
        closeBlock();
}

std::shared_ptr<platform::TableViewCell> FileSelectListVC::cellForRow(platform::TableView& table,
    const platform::IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<OAFileCenterRecordCell>(table.dequeueReusableCell(OAFileCenterRecordCell::kReuseIdentifier));
    if (!cell)
        cell = std::make_shared<OAFileCenterRecordCell>();
    const FileItem item = allFiles_.at(static_cast<std::size_t>(indexPath.row));
    // A dequeued cell still carries the settings of its former row, so they are set anew for each
    // row.
    cell->setRecord(cellItemOf(item));
    cell->setShowSeperator(false);
    cell->setAccessoryType(platform::TableViewCellAccessoryType::None);
    cell->setBGrayMode(false);
    cell->setSelectionStyle(platform::TableViewCellSelectionStyle::Blue);
    cell->setMode(true, false);
    cell->setIsRecordSelected(selectedFiles_.count(recordIdOfFileItem(item)) > 0);
    std::weak_ptr<FileSelectListVC> weak = std::static_pointer_cast<FileSelectListVC>(shared_from_this());
    // The block holds its own copy of the entry and so still toggles the right one after allFiles_
    // has been rebuilt.
    cell->setSelectBlock([weak, item](const OAFileCenterRecordCell::Item&) {
        if (auto list = weak.lock())
            list->changeSelectFile(item);
    });
    return cell;
}

void FileSelectListVC::didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath)
{
    // The checkbox shows the choice, so the row's highlight is removed at once.
    table.deselectRow(indexPath, false);
    if (static_cast<std::size_t>(indexPath.row) < allFiles_.size())
        changeSelectFile(allFiles_[static_cast<std::size_t>(indexPath.row)]);
}
