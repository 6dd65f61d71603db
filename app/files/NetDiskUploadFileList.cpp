/*
 * Shows the uploads still in the queue and the finished ones, reading both lists from the
 * NetDiskInstance singleton whenever the table asks instead of keeping copies. The screen is
 * registered with that manager from viewWillAppear to viewWillDisappear. In between, a progress
 * callback updates a single row in place, while a change of the lists reloads the table and
 * rechecks the blank view. A tap on a finished row opens a preview from the record that was built
 * for its cell.
 */
#include "files/NetDiskUploadFileList.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/categories/DateConversion.h"
#include "files/FileDisplayViewController.h"
#include "files/FileUploadingCell.h"
#include "files/NetDiskModel.h"
#include "files/OAFileCenterFile.h"
#include "files/OAFileCenterRecordCell.h"
#include "platform/graphics/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr double kUploadHeaderHeight = 30;

// Turns a finished upload into the record type that the shared file cell and the preview work
// with. The uploader is taken to be the current user, since the list holds this user's own
// transfers.
std::shared_ptr<OAFileCenterFile> finishedFile(const NetDiskModel& model)
{
    auto file = std::make_shared<OAFileCenterFile>();
    file->setFileID(model.fileId());
    file->setFileName(model.fileName());
    // atoll gives 0 for text that does not start with a number, so an empty size shows as 0
    // instead of failing.
    file->setFileSize(std::atoll(model.fileSize().c_str()));
    // Adds the seconds: a createdAt that ends in 10:30 is parsed as ending in 10:30:00. setTime
    // below keeps the text as it came.
    file->setFileCreatedTime(dateFromString(model.createdAt() + ":00"));
    file->setTime(model.createdAt());
    const auto dot = model.fileName().rfind('.');
    // The type is what follows the last dot: "a.tar.gz" gives "gz". "README" has no dot and gives
    // an empty type, and so does "notes.", where substr starts exactly at the end of the string,
    // which is allowed.
    file->setFileType(dot == std::string::npos ? std::string() : model.fileName().substr(dot + 1));
    file->setCreatorId(QZUser::currentUser().userId());
    return file;
}

} // namespace

std::string NetDiskUploadFileList::headerText(int section, std::size_t count)
{
    std::string text = section == 0 ? kUploadingHeader : kUploadedHeader;
    // A zero count is left out, so headerText(1, 0) is the bare "上传完成".
    if (count != 0)
        text += std::to_string(count);
    return text;
}

void NetDiskUploadFileList::viewDidLoad()
{
    QZViewController::viewDidLoad();
    setTitle(kTitle);
    auto root = view();
    root->setBackgroundColor(platform::Color::whiteColor());
    tableview = std::make_shared<platform::TableView>(root->bounds());
    tableview->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    tableview->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    // shared_from_this needs an owner, so the list has to be held by a shared_ptr before its view
    // loads.
    auto self = std::static_pointer_cast<NetDiskUploadFileList>(shared_from_this());
    tableview->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self));
    tableview->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self));
    tableview->setTableFooterView(std::make_shared<platform::View>());
    root->addSubview(tableview);

    blankParent = std::make_shared<platform::View>(root->bounds());
    blankParent->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    blankParent->setBackgroundColor(platform::Color::whiteColor());
    blankImgView = std::make_shared<platform::ImageView>(bundleImage("qrb_procced_list"));
    const double width = root->bounds().size.width;
    blankImgView->setFrame({ { (width - 120) / 2, 120 }, { 120, 120 } });
    blankParent->addSubview(blankImgView);
    auto blankText = std::make_shared<platform::Label>(platform::Rect { { 0, 250 }, { width, 20 } });
    blankText->setText("暂无传输记录");
    blankText->setFont(platform::Font::systemFont(14));
    blankText->setTextColor(platform::Color::rgb(153, 153, 153));
    blankText->setTextAlignment(platform::TextAlignment::Center);
    blankParent->addSubview(blankText);
    // Added after the table, so it covers the table whenever it is not hidden.
    root->addSubview(blankParent);
    updateBlank();
}

void NetDiskUploadFileList::viewWillAppear(bool animated)
{
    QZViewController::viewWillAppear(animated);
    // Paired with the call in viewWillDisappear: progress and list changes arrive only between the
    // two, which is why a list that shows again may need a reload.
    NetDiskInstance::instance().RegisterContactView(
        std::static_pointer_cast<NetDiskUploadFileList>(shared_from_this()));
}

void NetDiskUploadFileList::viewDidAppear(bool animated)
{
    QZViewController::viewDidAppear(animated);
    // With the flag cleared, the first appearance reloads and sets it; later appearances skip the
    // reload until didSelectRow clears it again.
    if (!isCreatePage) {
        isCreatePage = true;
        reload();
    }
}

void NetDiskUploadFileList::viewWillDisappear(bool animated)
{
    QZViewController::viewWillDisappear(animated);
    NetDiskInstance::instance().UnRegisterContactView(
        std::static_pointer_cast<NetDiskUploadFileList>(shared_from_this()));
}

void NetDiskUploadFileList::reload()
{
    if (tableview)
        tableview->reloadData();
    updateBlank();
}

void NetDiskUploadFileList::updateBlank()
{
    if (!blankParent)
        return;
    const auto& manager = NetDiskInstance::instance();
    // One entry in either list is enough to hide the blank view.
    blankParent->setHidden(!manager.uploadingList().empty() || !manager.uploadedList().empty());
}

void NetDiskUploadFileList::onNetDiskModelReady(const std::shared_ptr<NetDiskModel>& model)
{
    if (!tableview || !model)
        return;
    // The running transfer is not always the head: a paused one ahead of it
    // lets it go.
    const auto& queue = NetDiskInstance::instance().uploadingList();
    // Compares the models by value, not by pointer, so another object for the same transfer is
    // still found.
    const auto it = std::find_if(queue.begin(), queue.end(), [&](const auto& queued) { return *queued == *model; });
    if (it == queue.end())
        return;
    const int row = static_cast<int>(it - queue.begin());
    // A row that has no cell at the moment is skipped below; cellForRow sets it up from the model
    // when it comes on screen.
    auto cell = std::dynamic_pointer_cast<FileUploadingCell>(tableview->cellForRow(platform::IndexPath::forRow(row, 0)));
    // The table can lag behind the queue: once the transfer in row 0 has left, that cell may still
    // hold the old model until the reload. Checking the cell's own model keeps the progress off
    // the wrong row.
    if (!cell || !cell->netDiskModel() || !(*cell->netDiskModel() == *model))
        return;
    cell->setIsHead(true);
    cell->setProgress(model->percent(), model->uploadSpeed());
}

void NetDiskUploadFileList::onNetDiskmodelChange()
{
    reload();
}

int NetDiskUploadFileList::numberOfRows(platform::TableView&, int section)
{
    const auto& manager = NetDiskInstance::instance();
    return static_cast<int>(section == 0 ? manager.uploadingList().size() : manager.uploadedList().size());
}

std::optional<double> NetDiskUploadFileList::heightForHeader(platform::TableView&, int section)
{
    // The queue's header collapses when nothing is queued, while the header of the finished
    // uploads stays even at zero.
    if (section == 0 && NetDiskInstance::instance().uploadingList().empty())
        return 0;
    return kUploadHeaderHeight;
}

std::shared_ptr<platform::View> NetDiskUploadFileList::viewForHeader(platform::TableView& table, int section)
{
    const double width = table.bounds().size.width;
    auto header = std::make_shared<platform::View>(platform::Rect { { 0, 0 }, { width, kUploadHeaderHeight } });
    header->setBackgroundColor(platform::Color::rgb(238, 240, 246));
    auto label = std::make_shared<platform::Label>(platform::Rect { { 10, 0 }, { width, kUploadHeaderHeight } });
    label->setFont(platform::Font::boldSystemFont(14));
    label->setTextColor(platform::Color::rgb(139, 144, 151));
    // Counts through numberOfRows, so the number in the header and the rows below it come from the
    // same list.
    label->setText(headerText(section, static_cast<std::size_t>(numberOfRows(table, section))));
    header->addSubview(label);
    return header;
}

std::shared_ptr<platform::TableViewCell> NetDiskUploadFileList::cellForRow(platform::TableView& table,
    const platform::IndexPath& indexPath)
{
    const auto& manager = NetDiskInstance::instance();
    const auto row = static_cast<std::size_t>(indexPath.row);
    if (indexPath.section == 0) {
        auto cell = std::dynamic_pointer_cast<FileUploadingCell>(table.dequeueReusableCell(FileUploadingCell::kReuseIdentifier));
        if (!cell)
            cell = std::make_shared<FileUploadingCell>();
        // at() throws for a row past the end, so a change of the manager's lists has to be
        // followed by a reload before the table asks for rows again.
        cell->setNetDiskModel(manager.uploadingList().at(row));
        // The head, a paused transfer (to resume it) and the one under way
        // show their controls; the others wait.
        const auto& model = manager.uploadingList().at(row);
        cell->setIsHead(row == 0 || model->isPasue() || model->isUpload());
        cell->setShowSeparator(row + 1 < manager.uploadingList().size());
        // The screen owns the table and so, through it, this cell; a strong pointer in the block
        // would keep the screen alive.
        std::weak_ptr<NetDiskUploadFileList> weak = std::static_pointer_cast<NetDiskUploadFileList>(shared_from_this());
        // The manager already took the transfer out and started the next.
        cell->changeUploadBLock = [weak](FileUploadingCell&) {
            if (auto list = weak.lock())
                list->reload();
        };
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<OAFileCenterRecordCell>(table.dequeueReusableCell(OAFileCenterRecordCell::kReuseIdentifier));
    if (!cell)
        cell = std::make_shared<OAFileCenterRecordCell>();
    // The record is built anew each time the row is made and is kept nowhere but in the cell.
    cell->setRecord(finishedFile(*manager.uploadedList().at(row)));
    cell->setMode(false, false);
    cell->setShowSeperator(row + 1 < manager.uploadedList().size());
    return cell;
}

void NetDiskUploadFileList::didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath)
{
    table.deselectRow(indexPath, true);
    if (indexPath.section != 1)
        return;
    // The file to preview is read back from the cell on screen, as this class stores no records
    // itself. Without a cell nothing opens.
    auto cell = std::dynamic_pointer_cast<OAFileCenterRecordCell>(table.cellForRow(indexPath));
    auto file = cell ? cell->getFile() : nullptr;
    if (!file)
        return;
    isCreatePage = false;
    FileDisplayViewController::presentViewForNetDiskFile(file->getWorkFile());
}
