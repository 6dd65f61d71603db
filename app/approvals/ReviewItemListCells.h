/*
 * Declares the form rows that hold a list of pictures or files. The common base is both data
 * source and delegate for a grid view, so the grid can ask the row for counts and items and report
 * taps back to it. The two subclasses differ in what they keep, image objects or file records, and
 * answer the grid through their own overrides. Both also override setDict, layoutUI, getCellInput
 * and validateCell, so a change to an inherited version reaches them only where the override calls
 * it.
 */
#pragma once
#include <memory>
#include <vector>

#include "SDK/customViews/attachments/FileAndPhotoListView.h"
#include "approvals/ReviewTableViewCell.h"

// Forward declarations are enough here because the rows hold these types only through shared_ptr;
// a source that uses their members needs the full headers.
class OAAddImagesManager;
class OAFileCenterRecord;
class OAPreviewImagesManager;
class QRBMetaImage;

// A field whose items show as a grid of tiles under its title: pictures
// ("img") or files ("attachment"). At most 8 of either.
class ReviewTableViewCell_itemList : public ReviewTableViewCell,
                                     public FileAndPhotoListViewDataSource,
                                     public FileAndPhotoListViewDelegate {
public:
    static constexpr std::size_t kMaximumItems = 8;
    static constexpr double kMinimumHeight = 40;

    void setDict(const Json& field) override;
    void layoutSubviews() override;
    double contentHeight() override;
    void textFieldDidChanged() override { }

    std::shared_ptr<FileAndPhotoListView> itemListView();
    std::shared_ptr<platform::Label> optionalLabel() const { return optionalLabel_; }
    double itemViewLeftGap() const;
    void updateItemListView();
    virtual void layoutUI();

protected:
    void setUp() override;
    void updateOptionalLabel();
    // "%@是必填项" with the title, unquoted.
    std::string requiredItemsMessage() const;

private:
    std::shared_ptr<FileAndPhotoListView> itemListView_;
    std::shared_ptr<platform::Label> optionalLabel_;
    double lastWidth_ = 0;
};

// Pictures taken or picked, uploaded when the form is sent. Only pictures
// on the server go into the value: a picture still on the device is never
// sent by its local path.
class ReviewTableViewCell_img : public ReviewTableViewCell_itemList {
public:
    static constexpr const char* kAddImage = "item_list_add";

    void setDict(const Json& field) override;
    void layoutUI() override;
    Json getCellInput() override;
    std::string validateCell() override;
    // Of the two item rows only this one overrides the upload pair; the attachment row keeps what
    // ReviewTableViewCell does.
    bool uploadDataSync() const override;
    void uploadDataAsync(std::function<void(bool success)> completion) override;

    // Refers to the row's own vector: copy it before a call that may change the selection, since
    // the change shows through the reference and may invalidate iterators.
    const std::vector<std::shared_ptr<QRBMetaImage>>& selectedImages() const { return selectedImages_; }
    void setSelectedImages(std::vector<std::shared_ptr<QRBMetaImage>> images);
    void addImage();
    void removeImageAt(std::size_t index);

    std::int64_t numberOfRowsInSection(FileAndPhotoListView&, AttachmentSectionType) override;
    std::string imageUrlAtIndex(FileAndPhotoListView&, std::int64_t) override;
    std::shared_ptr<platform::Image> defaultImageAtIndex(FileAndPhotoListView&, std::int64_t) override;
    // Asks canEdit() at each call instead of keeping a copy, so the grid gets the current answer.
    bool isEditableForListView(FileAndPhotoListView&) override { return canEdit(); }
    void didTapPhotoAtIndex(FileAndPhotoListView&, std::int64_t) override;

private:
    std::vector<std::shared_ptr<QRBMetaImage>> selectedImages_;
    std::shared_ptr<OAPreviewImagesManager> previewImageManager_;
    std::shared_ptr<OAAddImagesManager> addImageManager_;
};

// Files chosen from the net disk and the document centre.
class ReviewTableViewCell_attachment : public ReviewTableViewCell_itemList {
public:
    static constexpr const char* kTooManyFormat = "最多只能添加%d个文档";
    static constexpr const char* kNetDiskFilePicker = "netDiskFilePicker";
    static constexpr const char* kFileDisplayViewController = "FileDisplayViewController";

    void setDict(const Json& field) override;
    void layoutUI() override;
    Json getCellInput() override;
    std::string validateCell() override;

    const std::vector<std::shared_ptr<OAFileCenterRecord>>& selectedFiles() const { return selectedFiles_; }
    void setSelectedFiles(std::vector<std::shared_ptr<OAFileCenterRecord>> files);
    void addFile();

    std::int64_t numberOfRowsInSection(FileAndPhotoListView&, AttachmentSectionType) override;
    AttachmentFileItem fileAtIndex(FileAndPhotoListView&, std::int64_t) override;
    bool isEditableForListView(FileAndPhotoListView&) override { return canEdit(); }
    std::vector<AttachmentSectionType> sectionOrderOfListView(FileAndPhotoListView&) override;
    void didTapPhotoAtIndex(FileAndPhotoListView&, std::int64_t) override;
    // Taps on photos and on files arrive separately, and this row handles both; the picture row
    // overrides only the photo tap.
    void didTapFileAtIndex(FileAndPhotoListView&, std::int64_t) override;
    bool didDeleteFileAtIndex(FileAndPhotoListView&, std::int64_t) override;

private:
    std::vector<std::shared_ptr<OAFileCenterRecord>> selectedFiles_;
};
