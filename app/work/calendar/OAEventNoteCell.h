#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "SDK/customViews/attachments/FileAndPhotoListView.h"
#include "SDK/customViews/attachments/UIImagePost.h"
#include "SDK/customViews/compose/CustomInputAccessoryView.h"
#include "files/FileItems.h"
#include "work/calendar/OAEventTableViewCell.h"

class CrmCustomer;
class OAAddImagesManager;
class OAPreviewImagesManager;
namespace platform {
class Label;
class TextView;
}

// The event's note with its pictures, net-disk files and one linked CRM
// customer: typed and attached in the form, shown and opened in view mode.
// The screen fills it from the event and reads the four values back when it
// saves. Main thread.
class OAEventNoteCell : public OAEventTableViewCell,
                        public FileAndPhotoListViewDataSource,
                        public FileAndPhotoListViewDelegate,
                        public CustomInputAccessoryViewDelegate {
public:
    static constexpr std::size_t kMaxFiles = 8;
    static constexpr double kFormTextHeight = 100;
    static constexpr double kRemovalReportDelay = 0.1;
    static constexpr const char* kCustomerPicker = "CrmChooseCustomerController";
    static constexpr const char* kCustomerDetail = "CrmCustomerDetailController";
    static constexpr const char* kFilePicker = "netDiskFilePicker";
    static constexpr const char* kFileDisplay = "FileDisplayViewController";

    static std::shared_ptr<OAEventNoteCell> create(bool formLayout);
    ~OAEventNoteCell() override;

    void setContent(const std::string& content);
    const std::string& content() const;
    // Pictures: a URL text, a dictionary with the picture's "url", or a
    // picture picked on this device and not uploaded yet.
    const std::vector<PostImageItem>& selectedImages() const { return selectedImages_; }
    void setSelectedImages(std::vector<PostImageItem> images)
    {
        selectedImages_ = std::move(images);
        gridStale_ = true;
    }
    const std::vector<FileItem>& selectedFiles() const { return selectedFiles_; }
    void setSelectedFiles(std::vector<FileItem> files)
    {
        selectedFiles_ = std::move(files);
        gridStale_ = true;
    }
    const std::shared_ptr<CrmCustomer>& selectedCustomer() const { return selectedCustomer_; }
    void setSelectedCustomer(std::shared_ptr<CrmCustomer> customer)
    {
        selectedCustomer_ = std::move(customer);
        gridStale_ = true;
    }
    // Set when the change just reported came from typing: the screen skips
    // its table reload once and clears it.
    bool forbitReloadTableView() const { return forbitReloadTableView_; }
    void setForbitReloadTableView(bool forbid) { forbitReloadTableView_ = forbid; }
    void showBottomSeperator(bool shown);
    bool isViewMode() const;

    // --- Compose toolbar (the screen forwards its own) ---
    std::int64_t customIAVmode() const { return kComposeToolbarPhoto | kComposeToolbarFile | kComposeToolbarCrm; }
    void addImage() override;
    void SelectFile() override { addFile(); }
    void addFile();
    void ConnectCRMCustom() override;
    void chooseCustomerEnding(const std::vector<std::shared_ptr<CrmCustomer>>& customers);

    // --- Attachment grid ---
    std::int64_t numberOfRowsInSection(FileAndPhotoListView&, AttachmentSectionType section) override;
    std::string imageUrlAtIndex(FileAndPhotoListView&, std::int64_t index) override;
    std::shared_ptr<platform::Image> defaultImageAtIndex(FileAndPhotoListView&, std::int64_t index) override;
    AttachmentFileItem fileAtIndex(FileAndPhotoListView&, std::int64_t index) override;
    std::shared_ptr<CrmCustomer> customerAtIndex(FileAndPhotoListView&, std::int64_t) override { return selectedCustomer_; }
    bool isEditableForListView(FileAndPhotoListView&) override { return !isViewMode(); }
    void didTapPhotoAtIndex(FileAndPhotoListView&, std::int64_t index) override;
    void didTapFileAtIndex(FileAndPhotoListView&, std::int64_t index) override;
    void didTapCustomAtIndex(FileAndPhotoListView&, std::int64_t index) override;
    bool didDeleteFileAtIndex(FileAndPhotoListView&, std::int64_t index) override;
    bool didDeleteCustomAtIndex(FileAndPhotoListView&, std::int64_t index) override;

    // Lays the note and the grid out for the mode and answers the row's height.
    double eventCellHeight() const override;
    void layoutSubviews() override;

    const std::shared_ptr<platform::TextView>& contentTextView() const { return contentTextView_; }
    const std::shared_ptr<platform::View>& contentTextViewContaner() const { return contentTextViewContaner_; }
    const std::shared_ptr<platform::Label>& hintTextLabel() const { return hintTextLabel_; }
    const std::shared_ptr<platform::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<FileAndPhotoListView>& fileAndPhotoListView() const { return fileAndPhotoListView_; }
    const std::shared_ptr<CustomInputAccessoryView>& inputAccessory() const { return inputAccessory_; }
    double fileAndPhotoListViewTop() const { return gridTop_; }
    const std::shared_ptr<OAAddImagesManager>& addImageManager() const { return addImageManager_; }
    const std::shared_ptr<OAPreviewImagesManager>& previewImageManager() const { return previewImageManager_; }

private:
    explicit OAEventNoteCell(bool formLayout);
    void didChangeCellValue();
    void updateHintLabelStatus();
    // The change is told after the grid has let go of the row it removed.
    void reportRemovalLater();
    double layoutForMode() const;

    bool forbitReloadTableView_ = false;
    std::vector<FileItem> selectedFiles_;
    std::vector<PostImageItem> selectedImages_;
    std::shared_ptr<CrmCustomer> selectedCustomer_;
    std::shared_ptr<platform::TextView> contentTextView_;
    std::shared_ptr<platform::View> contentTextViewContaner_;
    std::shared_ptr<platform::Label> hintTextLabel_;
    std::shared_ptr<platform::Label> titleLabel_;
    std::shared_ptr<FileAndPhotoListView> fileAndPhotoListView_;
    std::shared_ptr<platform::View> bottomSeperator_;
    std::shared_ptr<CustomInputAccessoryView> inputAccessory_;
    std::shared_ptr<platform::TextViewDelegate> editing_;
    std::shared_ptr<OAAddImagesManager> addImageManager_;
    std::shared_ptr<OAPreviewImagesManager> previewImageManager_;
    // The note's height in view mode for the text and width it was measured
    // at: the table asks for it on every reload, and a long note costs a
    // whole text layout each time.
    mutable std::string measuredText_;
    mutable double measuredWidth_ = -1;
    mutable double measuredHeight_ = 0;
    // Laid out by the last height asked.
    mutable double gridTop_ = 0;
    mutable double textHeight_ = kFormTextHeight;
    mutable bool textHidden_ = false;
    // The grid is made again only when what it shows or its width changed:
    // every table reload asks the height and lays the row out, and each new
    // grid asks for its pictures again.
    mutable bool gridStale_ = true;
    mutable double gridWidth_ = -1;
    mutable bool gridViewMode_ = false;
};
