/*
 * Declares one screen object that serves as data source and delegate for its table, its picture
 * grid, the album picker and the camera. Owners hand it a task through setTask; the table and grid
 * then pull counts, cells and addresses from that task, and picker or cell callbacks lead to a
 * save that ends in setTask again. The views and pickers refer to it through weak pointers, so it
 * must be owned by a shared_ptr.
 */
#pragma once
#include <memory>
#include <vector>

#include "SDK/customViews/attachments/FileAndPhotoListView.h"
#include "media/picker/PVImagePickerControllerDelegate.h"
#include "platform/devices/ImagePickerController.h"
#include "platform/ui/TableView.h"
#include "tasks/KVDShareColorViewController.h"
#include "tasks/TaskScreenViews.h"

// Used here only through shared_ptr, so declarations are enough.
class OAFileCenterFile;
class OAPreviewImagesManager;

// The pictures and net-disk files of one task. Those who may change the
// task add pictures (album or camera, at most 8) and files (from the net
// disk, at most 8) and remove them; every change saves a copy of the task at
// once. A file can also be sent to a colleague or saved into a net-disk
// folder. Main thread.
class KVDProjectTaskAccessoryViewController : public KVDShareColorViewController,
                                              public platform::TableViewDataSource,
                                              public platform::TableViewDelegate,
                                              public FileAndPhotoListViewDataSource,
                                              public FileAndPhotoListViewDelegate,
                                              public PVImagePickerControllerDelegate,
                                              public platform::ImagePickerControllerDelegate {
public:
    static constexpr const char* kTitle = "附件";
    static constexpr const char* kNetDisk = "企业网盘";
    static constexpr const char* kAlbum = "相册";
    static constexpr const char* kCamera = "拍照";
    // The number is part of the text while the check uses taskediting::kMaxPictures, so change
    // both together. The same goes for kTooManyFiles and kMaxFiles.
    static constexpr const char* kTooManyPictures = "最多添加8张图片";
    static constexpr const char* kTooManyFiles = "最多添加8个附件";
    static constexpr const char* kNoCamera = "无摄像头";
    static constexpr const char* kCameraUploadFailed = "图片上传失败！";
    static constexpr const char* kSaved = "保存成功";
    // Screen names passed to screenOrPlaceholder, not texts for the user.
    static constexpr const char* kNetDiskFilePicker = "netDiskFilePicker";
    static constexpr const char* kNetDiskFolderPicker = "netDiskFolderPicker";
    static constexpr const char* kFileDisplayViewController = "FileDisplayViewController";

    KVDProjectTaskAccessoryViewController();

    // May be called before or after the view loads, also with null.
    void setTask(std::shared_ptr<QRBTask> task);
    std::shared_ptr<QRBTask> task() const override { return task_; }
    bool canChange() const;

    void updateHidden();
    // Reached from the add button, which setTask shows only while canChange() holds.
    void accessoryAdd();
    void showImagePicker(bool camera);
    // Sends the file id to the server and leaves the task unchanged.
    void saveToFolder(const std::string& folderId, const std::string& fileId);
    // Asks, then saves the task without the picture at the index.
    void succseeBlockShowPhoto(std::size_t index);

    std::shared_ptr<platform::TableView> tableView() const { return tableView_; }
    // Null until the picture row is first built, and replaced each time it is built again.
    std::shared_ptr<FileAndPhotoListView> picView() const { return picView_; }
    const taskscreens::EmptyState& emptyState() const { return empty_; }
    // What the album picker was opened with: its most pictures.
    unsigned long lastAlbumMaximum() const { return lastAlbumMaximum_; }

    void viewDidLoad() override;

    // --- List ---
    int numberOfSections(platform::TableView&) override { return 2; }
    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForHeader(platform::TableView&, int section) override;
    std::shared_ptr<platform::View> viewForHeader(platform::TableView&, int section) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

    // --- Picture grid ---
    std::int64_t numberOfRowsInSection(FileAndPhotoListView&, AttachmentSectionType section) override;
    std::string imageUrlAtIndex(FileAndPhotoListView&, std::int64_t index) override;
    void didTapPhotoAtIndex(FileAndPhotoListView&, std::int64_t index) override;

    // --- Album and camera ---
    void pv_imagePickerControllerDidFinishPickingAssets(PVImagePickerController&, const std::vector<PVPickedAsset>&) override;
    void pv_imagePickerControllerDidCancel(PVImagePickerController&) override;
    void imagePickerControllerDidFinishPickingImage(platform::ImagePickerController&, const std::shared_ptr<platform::Image>& image,
                                                    const Json& editingInfo) override;
    void imagePickerControllerDidCancel(platform::ImagePickerController&) override;

private:
    std::size_t pictureCount() const;
    std::size_t fileCount() const;
    // Null when the index is out of range.
    std::shared_ptr<OAFileCenterFile> fileAt(std::size_t index) const;
    void runFileAction(const std::shared_ptr<OAFileCenterFile>& file, int action);
    // fromCamera selects how the result is read: one picture that works or fails, or several that
    // may fail in part.
    void uploadPictures(const std::vector<std::shared_ptr<platform::Image>>& pictures, bool fromCamera);
    // Expects an edited copy, not task_ itself, so that a failed save leaves the shown task
    // intact.
    void save(const std::shared_ptr<QRBTask>& copy);
    void dismissImagePickerController();
    void backHere();

    // Replaced as a whole by setTask; edits are made on copies.
    std::shared_ptr<QRBTask> task_;
    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<FileAndPhotoListView> picView_;
    std::shared_ptr<OAPreviewImagesManager> previewImageManager_;
    taskscreens::EmptyState empty_;
    // Stays 0 until the album picker is opened; the camera does not touch it.
    unsigned long lastAlbumMaximum_ = 0;
};
