/*
 * Shows one task's attachments as a two-section table, with a single row for the picture grid in
 * section 0 and one row per file in section 1, and carries out the changes to them. setTask is the
 * hub: it stores the task, offers or withdraws the add button, and refreshes the lists. Edits
 * leave the held task alone. They copy it, change the copy's image or file list and pass it to
 * taskediting::saveEditedTask, whose success callback brings the saved task back through setTask.
 * Pickers, dialogs and requests answer later, so their callbacks hold the screen weakly and do
 * nothing to it once it is gone.
 */
#include "tasks/KVDProjectTaskAccessoryViewController.h"

#include <nlohmann/json.hpp>

#include "OAAppDelegate.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/screen/DeviceUtility.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/categories/ArrayAdditions.h"
#include "SDK/categories/views/TableViewAdditions.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/attachments/UIImagePost.h"
#include "chat/NetDiskFilePickerRequest.h"
#include "files/OAFileCenterFile.h"
#include "files/OAFileCenterRecord.h"
#include "media/preview/OAPreviewImagesManager.h"
#include "media/picker/PickedAssetPicture.h"
#include "media/picker/PVImagePickerController.h"
#include "platform/devices/AlbumWriter.h"
#include "platform/devices/ImageManager.h"
#include "platform/devices/PhotoAsset.h"
#include "platform/devices/PhotoLibrary.h"
#include "platform/devices/AssetsLibraryAsset.h"
#include "platform/graphics/Image.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationController.h"
#include "shell/QZPlaceholderViewController.h"
#include "tasks/KVDProjectTaskAccessoryCell.h"
#include "tasks/QRBTask.h"
#include "tasks/TaskEditing.h"
#include "tasks/TaskRules.h"

namespace {

constexpr const char* kNoAccessoryTitle = "暂无附件";
constexpr const char* kNoAccessoryContent = "可添加图片和企业网盘文件";
constexpr const char* kNoAccessoryImage = "project_task_no_accessory.png";

} // namespace

KVDProjectTaskAccessoryViewController::KVDProjectTaskAccessoryViewController()
    : KVDShareColorViewController("KVDProjectTaskAccessoryViewController")
{
}

// Asked afresh at each use rather than stored, because both the task and the answer can change
// with setTask. Without a task nobody may change anything.
bool KVDProjectTaskAccessoryViewController::canChange() const
{
    return task_ && canEdit(*task_, QZUser::currentUser().userId());
}

// Counts 0 both for a missing task and for images that are not a JSON array, so callers can index
// images() below this count without further checks.
std::size_t KVDProjectTaskAccessoryViewController::pictureCount() const
{
    return task_ && task_->images().is_array() ? task_->images().size() : 0;
}

std::size_t KVDProjectTaskAccessoryViewController::fileCount() const
{
    return task_ && task_->accessorys() ? task_->accessorys()->size() : 0;
}

// The bound check also guards the dereference: fileCount() is 0 when the task or its file list is
// null, so no index passes and the result is nullptr. A negative row cast to size_t becomes huge
// and ends the same way.
std::shared_ptr<OAFileCenterFile> KVDProjectTaskAccessoryViewController::fileAt(std::size_t index) const
{
    return index < fileCount() ? (*task_->accessorys())[index] : nullptr;
}

// Works before and after the view exists. Before, it only stores the task, and viewDidLoad calls
// it again to draw. After, it brings the add button, the empty state and the table in line with
// the new task. A null task is accepted and gives an empty screen without the add button.
void KVDProjectTaskAccessoryViewController::setTask(std::shared_ptr<QRBTask> task)
{
    task_ = std::move(task);
    if (!isViewLoaded())
        return;
    if (canChange()) {
        // Weak, because the screen holds the button and a strong capture would keep the screen
        // alive through its own button.
        std::weak_ptr<platform::ViewController> weak = sharedFromThis();
        taskscreens::setAddButton(*this, [weak] {
            if (auto self = std::dynamic_pointer_cast<KVDProjectTaskAccessoryViewController>(weak.lock()))
                self->accessoryAdd();
        });
    } else {
        // Needed when a later task is one the user may not edit; the button from the earlier task
        // would otherwise stay.
        taskscreens::removeAddButton(*this);
    }
    updateHidden();
    if (tableView_)
        tableView_->reloadData();
}

void KVDProjectTaskAccessoryViewController::viewDidLoad()
{
    KVDShareColorViewController::viewDidLoad();
    setTitle(kTitle);
    auto root = view();
    root->setBackgroundColor(taskscreens::kScreenBackground);
    empty_ = taskscreens::makeEmptyState(*root, kNoAccessoryImage, kNoAccessoryTitle, kNoAccessoryContent);
    tableView_ = taskscreens::makeTable(*root, taskscreens::kScreenBackground);
    tableView_->registerCell(KVDProjectTaskAccessoryCell::kReuseIdentifier,
        [] { return std::make_shared<KVDProjectTaskAccessoryCell>(); });
    // sharedFromThis() needs a shared_ptr that already owns the screen, which is why this wiring
    // happens here and not in the constructor.
    auto self = std::static_pointer_cast<KVDProjectTaskAccessoryViewController>(sharedFromThis());
    tableView_->setDataSource(std::weak_ptr<platform::TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<platform::TableViewDelegate>(self));
    // Comes last, since it shows or hides empty_ and reloads tableView_, both of which must have
    // been made by now. The parameter is a copy of the pointer, so passing the member to its own
    // setter is fine.
    setTask(task_);
}

// Shows either the table or the empty state, not both: one picture or one file is enough for the
// table.
void KVDProjectTaskAccessoryViewController::updateHidden()
{
    const bool none = pictureCount() == 0 && fileCount() == 0;
    if (tableView_)
        tableView_->setHidden(none);
    empty_.setHidden(!none);
}

// --- List ---

int KVDProjectTaskAccessoryViewController::numberOfRows(platform::TableView&, int section)
{
    // The picture row exists even without pictures; heightForRow then gives it no height, which
    // keeps the section numbers fixed.
    return section == 0 ? 1 : int(fileCount());
}

std::shared_ptr<platform::TableViewCell> KVDProjectTaskAccessoryViewController::cellForRow(platform::TableView& table,
                                                                                         const platform::IndexPath& path)
{
    // The picture cell is built anew on each request instead of being dequeued, and picView_ then
    // points to the newest grid.
    if (path.section == 0) {
        auto cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, "pictures");
        cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
        cell->setBackgroundColor(platform::Color::whiteColor());
        const double width = table.bounds().width();
        // The grid starts 10 points down and takes the rest of the row, so its height comes from
        // heightForRow and the two cannot drift apart. A 101.25 point row gives a grid of 91.25.
        picView_ = FileAndPhotoListView::create({ 0, 10, width, heightForRow(table, path).value_or(0) - 10 });
        auto self = std::static_pointer_cast<KVDProjectTaskAccessoryViewController>(sharedFromThis());
        picView_->setDataSource(std::weak_ptr<FileAndPhotoListViewDataSource>(self));
        picView_->setDelegate(std::weak_ptr<FileAndPhotoListViewDelegate>(self));
        picView_->reloadData();
        cell->contentView()->addSubview(picView_);
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<KVDProjectTaskAccessoryCell>(
        table.dequeueReusableCell(KVDProjectTaskAccessoryCell::kReuseIdentifier, path));
    if (!cell)
        return cell;
    auto file = fileAt(std::size_t(path.row));
    cell->setFile(file);
    // Goes by the rights at the time the cell is filled; the reload in setTask brings cells up to
    // date with a new task.
    cell->setCanDelete(canChange());
    qrb_showSeparatorAtIndexPath(table, path, *cell, 60, 0);
    std::weak_ptr<platform::ViewController> weak = sharedFromThis();
    // Captures the file itself, not the row number, so the action reaches the file that was shown
    // in the cell even if rows have moved since.
    cell->block = [weak, file](int action) {
        if (auto self = std::dynamic_pointer_cast<KVDProjectTaskAccessoryViewController>(weak.lock()))
            self->runFileAction(file, action);
    };
    return cell;
}

// File rows have a fixed height, while the picture row grows with the number of pictures. Four
// pictures fit in a line, so up to four need one line and more need two, which is enough for the
// limit of 8.
std::optional<double> KVDProjectTaskAccessoryViewController::heightForRow(platform::TableView& table, const platform::IndexPath& path)
{
    if (path.section != 0)
        return KVDProjectTaskAccessoryCell::kHeight;
    // A quarter of the width after 50 points are set aside. At width 375 the side is 325 / 4 =
    // 81.25, so 3 pictures give a row of 101.25 and 5 pictures give 162.5 + 30 = 192.5.
    const double side = (table.bounds().width() - 50) / 4;
    const auto pictures = pictureCount();
    if (pictures == 0)
        return 0.0;
    return pictures <= 4 ? side + 20 : 2 * side + 20 + 10;
}

std::optional<double> KVDProjectTaskAccessoryViewController::heightForHeader(platform::TableView&, int section)
{
    // Has to use the same condition as viewForHeader, so that an empty section leaves neither a
    // title nor a gap.
    return (section == 0 ? pictureCount() : fileCount()) > 0 ? 20.0 : 0.0;
}

std::shared_ptr<platform::View> KVDProjectTaskAccessoryViewController::viewForHeader(platform::TableView& table, int section)
{
    if ((section == 0 ? pictureCount() : fileCount()) == 0)
        return nullptr;
    return taskscreens::sectionHeader(table.bounds().width(), section == 0 ? "图片" : "附件", taskscreens::kScreenBackground);
}

void KVDProjectTaskAccessoryViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    table.deselectRow(path, true);
    // The picture row does not open anything itself; taps on pictures arrive through
    // didTapPhotoAtIndex.
    if (path.section != 1)
        return;
    if (auto file = fileAt(std::size_t(path.row)))
        openViewController(QZPlaceholderViewController::screenOrPlaceholder(kFileDisplayViewController, file, file->fileName()));
}

// --- Picture grid ---

std::int64_t KVDProjectTaskAccessoryViewController::numberOfRowsInSection(FileAndPhotoListView&, AttachmentSectionType section)
{
    // The grid can ask for other kinds of attachment too, but here it holds pictures only; files
    // have their own table section.
    return section == kAttachmentSectionPhoto ? std::int64_t(pictureCount()) : 0;
}

std::string KVDProjectTaskAccessoryViewController::imageUrlAtIndex(FileAndPhotoListView&, std::int64_t index)
{
    // An index outside the list and an entry that is not a string both give an empty address
    // instead of an exception from the JSON access.
    if (index < 0 || std::size_t(index) >= pictureCount())
        return {};
    const auto& url = task_->images()[std::size_t(index)];
    return url.is_string() ? url.get<std::string>() : std::string();
}

// Opens the preview on the tapped picture. Those who may not change the task get the plain viewer;
// the others get the editing one, whose callback leads to the delete question in
// succseeBlockShowPhoto.
void KVDProjectTaskAccessoryViewController::didTapPhotoAtIndex(FileAndPhotoListView&, std::int64_t index)
{
    std::vector<OAPreviewImagesManager::Entry> list;
    for (const auto& url : task_ ? task_->images() : Json::array())
        if (url.is_string())
            list.emplace_back(url.get<std::string>());
    if (!canChange()) {
        // Kept in a member so that the manager outlives this call.
        previewImageManager_ = OAPreviewImagesManager::previewInViewController(sharedFromThis(), list, index);
        return;
    }
    std::weak_ptr<platform::ViewController> weak = sharedFromThis();
    previewImageManager_ = OAPreviewImagesManager::editInViewController(sharedFromThis(), list, index,
        [weak, index](std::uint64_t) {
            if (auto self = std::dynamic_pointer_cast<KVDProjectTaskAccessoryViewController>(weak.lock()))
                self->succseeBlockShowPhoto(std::size_t(index));
        },
        nullptr);
}

void KVDProjectTaskAccessoryViewController::succseeBlockShowPhoto(std::size_t index)
{
    if (!canChange())
        return;
    std::weak_ptr<platform::ViewController> weak = sharedFromThis();
    taskscreens::confirm("确认删除?", "删除后不可撤回", [weak, index] {
        auto self = std::dynamic_pointer_cast<KVDProjectTaskAccessoryViewController>(weak.lock());
        // Checked again because the task may have been replaced while the question was open. If
        // the index was 3 and only 3 pictures are left, nothing is removed.
        if (!self || !self->task_ || index >= self->pictureCount())
            return;
        auto copy = self->task_->copy();
        copy->setImages(qrb_safeArrayByRemovingObjectAtIndex(self->task_->images(), index));
        self->save(copy);
    });
}

// --- Adding ---

void KVDProjectTaskAccessoryViewController::accessoryAdd()
{
    auto sheet = platform::AlertController::create({}, {}, platform::AlertControllerStyle::ActionSheet);
    std::weak_ptr<platform::ViewController> weak = sharedFromThis();
    auto screen = [weak] { return std::dynamic_pointer_cast<KVDProjectTaskAccessoryViewController>(weak.lock()); };
    sheet->addAction(platform::AlertAction::create(kNetDisk, platform::AlertActionStyle::Default, [screen](platform::AlertAction&) {
        auto self = screen();
        if (!self)
            return;
        if (self->fileCount() >= taskediting::kMaxFiles) {
            AlertBox::showMessage(kTooManyFiles, 2);
            return;
        }
        NetDiskFilePickerRequest request;
        // The full limit, not the free places, because the files already attached are handed over
        // as selected and count towards it. The album differs: it is given only the number of free
        // places.
        request.maximum = unsigned(taskediting::kMaxFiles);
        request.doneBtnText = "确定";
        // What comes back replaces the whole list, so the present files must go in as selected or
        // they would be lost. With 3 files, unticking one and picking two others leaves 4.
        for (std::size_t i = 0; i < self->fileCount(); ++i)
            request.selected.emplace_back(self->fileAt(i));
        std::weak_ptr<platform::ViewController> back = self;
        request.done = [back](const std::vector<NetDiskFilePickerRequest::Item>& items) {
            auto here = std::dynamic_pointer_cast<KVDProjectTaskAccessoryViewController>(back.lock());
            if (!here || !here->task_)
                return;
            // The picker may answer with files or with records that wrap a file. Both end up as
            // files, and null pointers or records without a file are skipped.
            QRBTask::Files files;
            for (const auto& item : items) {
                if (const auto* file = std::get_if<std::shared_ptr<OAFileCenterFile>>(&item); file && *file)
                    files.push_back(*file);
                else if (const auto* record = std::get_if<std::shared_ptr<OAFileCenterRecord>>(&item); record && *record && (*record)->file())
                    files.push_back((*record)->file());
            }
            auto copy = here->task_->copy();
            copy->setAccessorys(std::move(files));
            showGlobalLoading();
            here->save(copy);
            // Leaves the picker at once without waiting for the save; the list changes when the
            // saved task arrives in setTask.
            here->backHere();
        };
        request.cancel = [back] {
            if (auto here = std::dynamic_pointer_cast<KVDProjectTaskAccessoryViewController>(back.lock()))
                here->backHere();
        };
        openViewController(QZPlaceholderViewController::screenOrPlaceholder(kNetDiskFilePicker, request, kNetDisk));
    }));
    sheet->addAction(platform::AlertAction::create(kAlbum, platform::AlertActionStyle::Default, [screen](platform::AlertAction&) {
        if (auto self = screen())
            self->showImagePicker(false);
    }));
    sheet->addAction(platform::AlertAction::create(kCamera, platform::AlertActionStyle::Default, [screen](platform::AlertAction&) {
        if (auto self = screen())
            self->showImagePicker(true);
    }));
    sheet->addAction(platform::AlertAction::create("取消", platform::AlertActionStyle::Cancel));
    presentViewController(sheet, true);
}

// Takes pictures from the camera or the album. The limit is checked first for both, which also
// keeps the subtraction below from wrapping around, as the counts are unsigned.
void KVDProjectTaskAccessoryViewController::showImagePicker(bool camera)
{
    if (pictureCount() >= taskediting::kMaxPictures) {
        AlertBox::showMessage(kTooManyPictures, 2);
        return;
    }
    auto self = std::static_pointer_cast<KVDProjectTaskAccessoryViewController>(sharedFromThis());
    if (!camera) {
        // Only the free places: with a limit of 8 and 3 pictures present, the album allows 5 more.
        lastAlbumMaximum_ = taskediting::kMaxPictures - pictureCount();
        auto picker = makePhotoPicker(std::weak_ptr<PVImagePickerControllerDelegate>(self), lastAlbumMaximum_);
        presentViewController(picker, true);
        return;
    }
    // Access is settled before the hardware test, so kNoCamera is shown only once access has been
    // granted.
    if (!checkCameraAccess())
        return;
    if (!platform::ImagePickerController::isSourceTypeAvailable(platform::ImagePickerSourceType::Camera)) {
        AlertBox::showMessage(kNoCamera, 3);
        return;
    }
    auto picker = std::make_shared<platform::ImagePickerController>();
    picker->setSourceType(platform::ImagePickerSourceType::Camera);
    picker->setDelegate(std::weak_ptr<platform::ImagePickerControllerDelegate>(self));
    presentViewController(picker, true);
}

// Turns the picked assets into images before closing the picker. Assets that yield no image are
// left out, and if none is left uploadPictures returns without doing anything.
void KVDProjectTaskAccessoryViewController::pv_imagePickerControllerDidFinishPickingAssets(PVImagePickerController&,
                                                                                         const std::vector<PVPickedAsset>& assets)
{
    std::vector<std::shared_ptr<platform::Image>> pictures;
    for (const auto& asset : assets)
        if (auto picture = pictureOfPickedAsset(asset))
            pictures.push_back(std::move(picture));
    dismissImagePickerController();
    applyStatusBarStyle();
    uploadPictures(pictures, false);
}

void KVDProjectTaskAccessoryViewController::pv_imagePickerControllerDidCancel(PVImagePickerController&)
{
    dismissImagePickerController();
    applyStatusBarStyle();
}

void KVDProjectTaskAccessoryViewController::imagePickerControllerDidFinishPickingImage(platform::ImagePickerController&,
    const std::shared_ptr<platform::Image>& image, const Json&)
{
    // The upload starts before the camera closes and does not depend on the album copy made
    // afterwards.
    uploadPictures({ image }, true);
    // Into the album only with the photo library's permission, asked (once)
    // after the camera has gone; a refusal leaves the upload alone.
    auto keepInAlbum = [image] {
        platform::PhotoLibrary::requestAuthorization([image](platform::AuthorizationStatus status) {
            if (status == platform::AuthorizationStatus::Authorized)
                platform::imageWriteToSavedPhotosAlbum(image);
        });
    };
    if (presentedViewController()) {
        dismissViewController(true, keepInAlbum);
    } else {
        // Nothing is presented, so there is no dismissal whose end could be awaited; the screen
        // pops back to itself and the album step follows directly.
        backHere();
        keepInAlbum();
    }
    applyStatusBarStyle();
}

void KVDProjectTaskAccessoryViewController::imagePickerControllerDidCancel(platform::ImagePickerController&)
{
    dismissImagePickerController();
}

// Uploads the images, then saves the task with the addresses the server returned. Camera and album
// share the request but not the handling of its result: a single shot either works or fails, while
// an album choice may succeed in part.
void KVDProjectTaskAccessoryViewController::uploadPictures(const std::vector<std::shared_ptr<platform::Image>>& pictures,
                                                           bool fromCamera)
{
    // Returns before the loading indicator goes up, since no callback would follow to take it
    // down.
    if (pictures.empty())
        return;
    showGlobalLoading();
    std::vector<PostImageItem> items(pictures.begin(), pictures.end());
    std::weak_ptr<platform::ViewController> weak = sharedFromThis();
    postImagesData(items, [weak, fromCamera](const Json&, const std::optional<std::string>&, const std::optional<std::string>&,
                                             const Json& results, const std::vector<std::shared_ptr<platform::Image>>& remaining) {
        auto self = std::dynamic_pointer_cast<KVDProjectTaskAccessoryViewController>(weak.lock());
        // Without a screen or task there is nothing to attach to, but the indicator is global and
        // still has to come down.
        if (!self || !self->task_) {
            hideGlobalLoading();
            return;
        }
        if (fromCamera) {
            // A camera upload carries one image, so only the first result matters; no address in
            // it means the upload failed.
            const Json first = results.is_array() && !results.empty() ? results[0] : Json();
            const std::string url = jsonStringAtPath(first, "url");
            if (url.empty()) {
                hideGlobalLoading();
                AlertBox::showMessage(kCameraUploadFailed, taskediting::kFailureSeconds);
                return;
            }
            auto copy = self->task_->copy();
            // Starts from an empty array when the task has no picture list, because push_back
            // throws on JSON values that are neither array nor null.
            Json images = self->task_->images().is_array() ? self->task_->images() : Json::array();
            images.push_back(url);
            copy->setImages(std::move(images));
            // The indicator stays up from the upload into the save, whose callbacks take it down.
            self->save(copy);
            return;
        }
        auto uploaded = taskediting::appendUploadedPictures(self->task_->images(), results, remaining.size());
        // An unchanged length means that no picture was added: 3 before and 3 after. Saving would
        // change nothing, so only the failure is reported.
        if (uploaded.images.size() == self->pictureCount()) {
            hideGlobalLoading();
            AlertBox::showMessage(taskediting::picturesFailedText(uploaded.failed), 2);
            return;
        }
        auto copy = self->task_->copy();
        copy->setImages(std::move(uploaded.images));
        const std::size_t failed = uploaded.failed;
        // Calls saveEditedTask directly instead of save(), because the count of failed pictures
        // has to be reported after the saved task is shown.
        taskediting::saveEditedTask(copy, nullptr, [weak, failed](const std::shared_ptr<QRBTask>& saved) {
            hideGlobalLoading();
            if (auto here = std::dynamic_pointer_cast<KVDProjectTaskAccessoryViewController>(weak.lock()))
                here->setTask(saved);
            // What went up is kept; the user learns what did not.
            if (failed)
                AlertBox::showMessage(taskediting::picturesFailedText(failed), 2);
        },
            [](const std::string&) { hideGlobalLoading(); });
    });
}

// --- File actions ---

void KVDProjectTaskAccessoryViewController::runFileAction(const std::shared_ptr<OAFileCenterFile>& file, int action)
{
    if (!file || !task_)
        return;
    std::weak_ptr<platform::ViewController> weak = sharedFromThis();
    auto screen = [weak] { return std::dynamic_pointer_cast<KVDProjectTaskAccessoryViewController>(weak.lock()); };
    switch (action) {
    case KVDProjectTaskAccessoryCell::kActionSend:
        OAAppDelegate::selectContactToSendFile(file, [screen] {
            if (auto self = screen())
                self->backHere();
        });
        break;
    case KVDProjectTaskAccessoryCell::kActionSaveToNetDisk: {
        OAAppDelegate::FolderPickerRequest request;
        // Copied now, so the callback needs only the id and not the file object.
        const std::string fileId = file->fileID();
        request.picked = [screen, fileId](const Json& folder) {
            if (auto self = screen())
                self->saveToFolder(jsonStringAtPath(folder, "id"), fileId);
        };
        request.cancel = [screen] {
            if (auto self = screen())
                self->backHere();
        };
        openViewController(QZPlaceholderViewController::screenOrPlaceholder(kNetDiskFolderPicker, request, "保存至网盘"));
        break;
    }
    case KVDProjectTaskAccessoryCell::kActionDelete: {
        auto copy = task_->copy();
        QRBTask::Files files;
        // Keeps every entry except the one whose pointer matches; names and ids are not compared.
        // The cells get their pointers from the same list through fileAt.
        for (std::size_t i = 0; i < fileCount(); ++i)
            if (fileAt(i) != file)
                files.push_back(fileAt(i));
        copy->setAccessorys(std::move(files));
        showGlobalLoading();
        save(copy);
        break;
    }
    default:
        break;
    }
}

void KVDProjectTaskAccessoryViewController::saveToFolder(const std::string& folderId, const std::string& fileId)
{
    showGlobalLoading();
    std::weak_ptr<platform::ViewController> weak = sharedFromThis();
    apiRequest("onlinedisk/upload", ApiRequestMethod::POST, Json { { "folderId", folderId }, { "fileList", Json::array({ fileId }) } },
        [weak](const Json&, const std::optional<std::string>& message, const std::optional<std::string>&) {
            hideGlobalLoading();
            // A message means failure. The offline text goes through the shared save-failure
            // display, other messages are shown as they come, and neither case leaves the current
            // screen.
            if (message) {
                if (*message == AlertBox::kOfflineText)
                    taskediting::showSaveFailure(*message);
                else
                    AlertBox::showMessage(*message, 2);
                return;
            }
            // The success message appears even if the screen has gone; only the way back needs the
            // screen.
            AlertBox::showMessage(kSaved, 2);
            if (auto self = std::dynamic_pointer_cast<KVDProjectTaskAccessoryViewController>(weak.lock()))
                self->backHere();
        });
}

// --- Saving and navigation ---

void KVDProjectTaskAccessoryViewController::save(const std::shared_ptr<QRBTask>& copy)
{
    // The caller put up the counted indicator; the save takes it down.
    std::weak_ptr<platform::ViewController> weak = sharedFromThis();
    // The new state shows only after success, through setTask. On failure the held task is still
    // the old one, because only the copy was changed.
    taskediting::saveEditedTask(copy, nullptr, [weak](const std::shared_ptr<QRBTask>& saved) {
        hideGlobalLoading();
        if (auto self = std::dynamic_pointer_cast<KVDProjectTaskAccessoryViewController>(weak.lock()))
            self->setTask(saved);
    },
        [](const std::string&) { hideGlobalLoading(); });
}

// A picker may have been presented over this screen or pushed onto its navigation stack; the first
// is dismissed, the second popped.
void KVDProjectTaskAccessoryViewController::dismissImagePickerController()
{
    if (presentedViewController())
        dismissViewController(true);
    else
        backHere();
}

// Pops whatever lies above this screen, however many screens that is. Outside a navigation
// controller it does nothing.
void KVDProjectTaskAccessoryViewController::backHere()
{
    if (auto navigation = navigationController())
        navigation->popToViewController(this, true);
}
