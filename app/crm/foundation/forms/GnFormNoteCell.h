/*
 * Declares a form row that is its own data source and delegate for the views it contains, so they
 * call back into the one object that holds the state. The text lives in the text view and the
 * attachments in two lists; the field receives a copy when updateFieldValue() runs. Call setUp()
 * once the cell is owned by a shared_ptr, then update() with a field set, before using the rest.
 */
#pragma once
#include <functional>
#include <vector>

#include "SDK/customViews/attachments/FileAndPhotoListView.h"
#include "SDK/customViews/compose/CustomInputAccessoryView.h"
#include "crm/foundation/forms/GNFormBaseCell.h"
#include "platform/ui/TextView.h"

class OAAddImagesManager;
class OAPreviewImagesManager;
namespace platform {
class Label;
}

// The remarks row: a growing text with pictures and files attached. Its
// value is {"content", "files", "images"}; pictures are added up to 8,
// files up to 8, each removable until the record is shown read-only.
class GnFormNoteCell : public GNFormBaseCell,
                       public FileAndPhotoListViewDataSource,
                       public FileAndPhotoListViewDelegate,
                       public platform::TextViewDelegate,
                       public CustomInputAccessoryViewDelegate {
public:
    // Applied when the picture flow returns: items after the eighth are dropped.
    static constexpr int kMaxImages = 8;
    // Checked before the picker opens, passed to it as the maximum, and applied again to its
    // answer.
    static constexpr int kMaxFiles = 8;
    static constexpr const char* kTooManyFilesFormat = "最多只能添加%d个文档";

    using GNFormBaseCell::GNFormBaseCell;
    ~GnFormNoteCell() override;

    // Reads the text view, not the field, so it includes text put in by setContent() that the
    // field may not have yet.
    std::string content() const;
    void setContent(const std::string& content);
    // The reference is to the live list, which picking and deleting change; copy it to keep a
    // selection.
    const GNValue::List& selectedFiles() const { return selectedFiles_; }
    const GNValue::List& selectedImages() const { return selectedImages_; }
    // Runs after pictures or files were added or removed (not on typing).
    std::function<void(GnFormNoteCell&)> valueDidChanged;
    const std::shared_ptr<platform::TextView>& contentTextView() const { return textView_; }
    const std::shared_ptr<FileAndPhotoListView>& fileAndPhotoListView() const { return grid_; }
    bool isViewMode() const;
    std::int64_t customIAVmode() const { return 3; }

    void setUp() override;
    void update() override;
    void updateUI();
    void updateFieldValue();
    void layoutSubviews() override;
    void didSelectWithTableView(platform::TableView& table, const std::shared_ptr<platform::ViewController>& controller) override;
    static double heightForField(const GNFormField& field, double width);

    // --- Toolbar ---
    void addImage() override;
    // The toolbar's file button ends in the same code as a direct call to addFile().
    void SelectFile() override { addFile(); }
    void addFile();

    // --- Grid ---
    std::int64_t numberOfRowsInSection(FileAndPhotoListView&, AttachmentSectionType type) override;
    std::string imageUrlAtIndex(FileAndPhotoListView&, std::int64_t index) override;
    std::shared_ptr<platform::Image> defaultImageAtIndex(FileAndPhotoListView&, std::int64_t index) override;
    AttachmentFileItem fileAtIndex(FileAndPhotoListView&, std::int64_t index) override;
    // Follows the form's style, not the field's read-only flag, which update() applies to the
    // text.
    bool isEditableForListView(FileAndPhotoListView&) override { return !isViewMode(); }
    void didTapPhotoAtIndex(FileAndPhotoListView&, std::int64_t index) override;
    void didTapFileAtIndex(FileAndPhotoListView&, std::int64_t index) override;
    bool didDeleteFileAtIndex(FileAndPhotoListView&, std::int64_t index) override;

    // --- Text ---
    void textViewDidChange(platform::TextView&) override;

    // The attachments changed: value, grid, then valueDidChanged.
    void attachmentsChanged();

    // Where the caret shows, in the text view's coordinates.
    platform::Rect caretRect() const;

private:
    // May be null, for which the callers check before they open anything.
    std::shared_ptr<platform::ViewController> hostScreen();
    void scrollCaretIntoView(platform::TableView& table);

    std::shared_ptr<platform::TextView> textView_;
    std::shared_ptr<FileAndPhotoListView> grid_;
    std::shared_ptr<CustomInputAccessoryView> toolbar_;
    // Items wrap OAFileCenterRecord objects; one that does not is left out of the picker's
    // preselection and does nothing when tapped.
    GNValue::List selectedFiles_;
    // An item is a picture in memory, a text address or a dictionary with "url", so code reading
    // it has to handle all three.
    GNValue::List selectedImages_;
    // Held here so the running flow has an owner; starting another replaces it.
    std::shared_ptr<OAAddImagesManager> addImageManager_;
    std::shared_ptr<OAPreviewImagesManager> previewImageManager_;
    // Rounded up by updateUI() and used by layoutSubviews(). The default matches the text view's
    // first frame.
    double textHeight_ = 21;
};
