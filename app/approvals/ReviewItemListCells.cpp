/*
 * Draws the picture and attachment fields of an approval form as a title line with a grid of items
 * beneath, and turns the chosen items into the field's value. The base cell owns the grid and its
 * height, while the two derived cells hold the selection and answer the grid's questions about
 * rows. Reading a field fills the selection and redraws without reporting; a change by the user
 * goes through layoutUI(), which redraws and then reports getCellInput(). Pickers and delayed
 * blocks hold the cell weakly, since it may be gone when they call back.
 */
#include "approvals/ReviewItemListCells.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/OATextFiled.h"
#include "approvals/ReviewFieldRules.h"
#include "chat/NetDiskFilePickerRequest.h"
#include "files/OAFileCenterFile.h"
#include "files/OAFileCenterRecord.h"
#include "files/WorkFile.h"
#include "media/OAAddImagesManager.h"
#include "media/QRBMetaImage.h"
#include "media/QRBMetaImageConvenience.h"
#include "media/QRBMetaImageUpload.h"
#include "media/preview/OAPreviewImagesManager.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "shell/QZPlaceholderViewController.h"

namespace {

// The grid starts this far down, leaving room for the title line; contentHeight() adds it through
// the grid's frame.
constexpr double kGridTop = 40;

// Only a picture the server holds may be sent: its dictionary with a
// remote "url".
bool isOnServer(const QRBMetaImage& image)
{
    auto url = image.imageUrl();
    return image.hasImageDict() && url && (url->rfind("http://", 0) == 0 || url->rfind("https://", 0) == 0);
}

void popBackTo(const std::weak_ptr<platform::ViewController>& weakScreen)
{
    // Leaves the stack alone when the form's screen is gone or has no navigation controller;
    // otherwise everything above that screen is popped.
    auto screen = weakScreen.lock();
    if (screen && screen->navigationController())
        screen->navigationController()->popToViewController(screen.get(), true);
}

} // namespace

// --- The grid ---

void ReviewTableViewCell_itemList::setUp()
{
    ReviewTableViewCell::setUp();
    // The grid shows the value, so the inherited text field is neither seen nor tapped.
    textField()->setUserInteractionEnabled(false);
    textField()->setHidden(true);
    optionalLabel_ = std::make_shared<platform::Label>();
    optionalLabel_->setFont(platform::Font::systemFont(14));
    optionalLabel_->setTextColor(platform::Color::rgb(199, 199, 205));
    contentView()->addSubview(optionalLabel_);
    // Called for its effect: it creates the grid, which is then in place before a field is read.
    itemListView();
}

std::shared_ptr<FileAndPhotoListView> ReviewTableViewCell_itemList::itemListView()
{
    // Made on first use and kept. The cell owns the grid, so the grid gets only weak pointers
    // back; strong ones would form a cycle and neither would be freed.
    if (!itemListView_) {
        itemListView_ = FileAndPhotoListView::create({ 0, kGridTop, cellWidth(), 0 });
        itemListView_->setRuntimeProperty(true);
        auto self = std::static_pointer_cast<ReviewTableViewCell_itemList>(sharedFromThis());
        itemListView_->setDataSource(std::weak_ptr<FileAndPhotoListViewDataSource>(self));
        itemListView_->setDelegate(std::weak_ptr<FileAndPhotoListViewDelegate>(self));
        contentView()->addSubview(itemListView_);
    }
    return itemListView_;
}

void ReviewTableViewCell_itemList::setDict(const Json& field)
{
    ReviewTableViewCell::setDict(field);
    textField()->setHidden(true);
    auto grid = itemListView();
    // Drops the height left by a previous field, so a reused cell does not report the old size.
    // The derived setDict() measures the grid again once its items are loaded.
    grid->setFrame({ grid->frame().origin, { grid->frame().width(), 0 } });
}

double ReviewTableViewCell_itemList::itemViewLeftGap() const
{
    // A read-only grid is moved right to stand near the other cells' values; an editable one uses
    // the full width.
    return canEdit() ? 0 : leftGap() - 10;
}

void ReviewTableViewCell_itemList::updateItemListView()
{
    auto grid = itemListView();
    const double gap = itemViewLeftGap();
    // The frame is set twice: the new width must be in place before the reload, and the height can
    // be read only after it. A cell narrower than the gap gets width 0 rather than a negative one.
    grid->setFrame({ gap, kGridTop, std::max(0.0, cellWidth() - gap), grid->frame().height() });
    grid->reloadData();
    grid->setFrame({ gap, kGridTop, std::max(0.0, cellWidth() - gap), grid->contentHeight() });
}

void ReviewTableViewCell_itemList::updateOptionalLabel()
{
    // The hint is the placeholder with the optional suffix, so an optional field without a
    // placeholder still shows "(选填)".
    std::string placeholder = jsonStringAtPath(dict(), "properties/placeholder");
    if (!isRequired())
        placeholder += kReviewOptionalSuffix;
    optionalLabel_->setText(placeholder);
    // The hint goes by the field's dictionary, not by the selection. Only an absent or null value
    // shows it; an empty array or an empty text counts as a value and hides it.
    optionalLabel_->setHidden(!jsonObjectAtPath(dict(), "value").is_null() && !isAbsent(jsonObjectAtPath(dict(), "value")));
}

void ReviewTableViewCell_itemList::layoutUI()
{
    updateItemListView();
    updateOptionalLabel();
}

void ReviewTableViewCell_itemList::layoutSubviews()
{
    ReviewTableViewCell::layoutSubviews();
    auto title = titleLabel();
    // The hint starts 10 points after the end of the title's text, not of its frame, so the text
    // is measured on each layout.
    const double titleWidth = platform::measureText(title->text(), title->font(), 0).width;
    optionalLabel_->setFrame({ title->frame().x() + titleWidth + 10, title->frame().y(), 50, title->frame().height() });
    const double width = bounds().width();
    // Only a changed width goes further. Without this check each layout pass would schedule
    // another block, and the change it reports could bring on the next pass.
    if (std::abs(width - lastWidth_) <= 0.01)
        return;
    lastWidth_ = width;
    // The height is taken before the grid is laid out again, so the delayed block can tell whether
    // the new width changed the number of lines.
    const double before = contentHeight();
    std::weak_ptr<ReviewTableViewCell_itemList> weak = std::static_pointer_cast<ReviewTableViewCell_itemList>(sharedFromThis());
    platform::DispatchQueue::main().asyncAfter(0.01, [weak, before] {
        auto cell = weak.lock();
        if (!cell)
            return;
        cell->updateItemListView();
        // An absent value is passed because only the height has changed, not the selection.
        // Nothing is reported when the height stays within 0.01.
        if (std::abs(cell->contentHeight() - before) > 0.01)
            cell->notifyChange(jsonAbsent());
    });
}

double ReviewTableViewCell_itemList::contentHeight()
{
    auto grid = itemListView();
    // A grid at 40 with a height of 200 makes the cell 240 high; an empty one falls back to the
    // minimum when that is larger.
    return std::max(kMinimumHeight, grid->frame().y() + grid->frame().height());
}

std::string ReviewTableViewCell_itemList::requiredItemsMessage() const
{
    // The title stands here without the quotes that reviewRequiredMessage() puts around it.
    return reviewTitle(dict()) + "是必填项";
}

// --- Pictures ---

void ReviewTableViewCell_img::setDict(const Json& field)
{
    // The base runs first, since dict() is read on the next line. The two update steps are called
    // directly instead of layoutUI(), which would report a change merely for showing the field.
    ReviewTableViewCell_itemList::setDict(field);
    selectedImages_ = fromImageDicts(jsonArrayAtPath(dict(), "value"));
    updateOptionalLabel();
    updateItemListView();
}

void ReviewTableViewCell_img::setSelectedImages(std::vector<std::shared_ptr<QRBMetaImage>> images)
{
    selectedImages_ = std::move(images);
    // The new list replaces the old one whole, and layoutUI() both redraws and reports it.
    layoutUI();
}

void ReviewTableViewCell_img::layoutUI()
{
    ReviewTableViewCell_itemList::layoutUI();
    // Reported after the redraw, so contentHeight() already fits the new selection when the change
    // is handled.
    notifyChange(getCellInput());
}

Json ReviewTableViewCell_img::getCellInput()
{
    // Pictures not yet on the server are left out, so the value can be shorter than what the grid
    // shows: three pictures with one still local give two dictionaries. The value is complete once
    // uploadDataSync() is true.
    Json dicts = Json::array();
    for (const auto& image : selectedImages_)
        if (image && isOnServer(*image))
            dicts.push_back(image->imageDict());
    return dicts;
}

std::string ReviewTableViewCell_img::validateCell()
{
    // Counts local pictures too: a required field passes as soon as something is chosen, whether
    // or not it has been uploaded.
    return isRequired() && selectedImages_.empty() ? requiredItemsMessage() : std::string();
}

bool ReviewTableViewCell_img::uploadDataSync() const
{
    // Uploads nothing: it tells whether every picture is on the server already. An empty selection
    // gives true, and null entries are passed over.
    return std::all_of(selectedImages_.begin(), selectedImages_.end(),
        [](const auto& image) { return !image || isOnServer(*image); });
}

void ReviewTableViewCell_img::uploadDataAsync(std::function<void(bool)> completion)
{
    std::weak_ptr<ReviewTableViewCell_img> weak = std::static_pointer_cast<ReviewTableViewCell_img>(sharedFromThis());
    // The list is copied, so the final check covers the pictures handed to the upload even if the
    // user changes the selection meanwhile. The copy shares the picture objects with the cell.
    auto images = selectedImages_;
    uploadMetaImages(images, nullptr, true, [weak, images, completion](bool succeeded) {
        // Every picture must have come back with its server copy: a reply
        // short of one fails the field rather than send a local picture.
        bool complete = succeeded
            && std::all_of(images.begin(), images.end(), [](const auto& image) { return !image || isOnServer(*image); });
        if (completion)
            completion(complete);
    });
}

void ReviewTableViewCell_img::addImage()
{
    // A cell that is in no screen has nowhere to show the picker, so the tap does nothing.
    auto screen = viewControllerOfView(*this);
    if (!screen)
        return;
    std::weak_ptr<ReviewTableViewCell_img> weak = std::static_pointer_cast<ReviewTableViewCell_img>(sharedFromThis());
    addImageManager_ = OAAddImagesManager::showInViewControllerWithMetaImagesList(screen, selectedImages_, false,
        [weak](const std::vector<QRBMetaImagePtr>& images) {
            if (auto cell = weak.lock()) {
                // The picker starts from the current selection and its answer replaces it, so
                // pictures are not added twice. Anything past kMaximumItems is cut from the end.
                std::vector<std::shared_ptr<QRBMetaImage>> kept(images.begin(),
                    images.begin() + static_cast<std::ptrdiff_t>(std::min(images.size(), kMaximumItems)));
                cell->setSelectedImages(std::move(kept));
            }
        },
        nullptr, nullptr);
}

void ReviewTableViewCell_img::removeImageAt(std::size_t index)
{
    // The position comes from the preview's callback, and erasing past the end would be undefined
    // behaviour.
    if (index >= selectedImages_.size())
        return;
    selectedImages_.erase(selectedImages_.begin() + static_cast<std::ptrdiff_t>(index));
    layoutUI();
}

std::int64_t ReviewTableViewCell_img::numberOfRowsInSection(FileAndPhotoListView&, AttachmentSectionType type)
{
    if (type != kAttachmentSectionPhoto)
        return 0;
    // An editable field has one row more for the add tile: three pictures give four rows, and
    // index 3 is the tile.
    return static_cast<std::int64_t>(selectedImages_.size()) + (canEdit() ? 1 : 0);
}

std::string ReviewTableViewCell_img::imageUrlAtIndex(FileAndPhotoListView&, std::int64_t index)
{
    // The add tile's index equals the size, so it gets an empty address here and its picture from
    // defaultImageAtIndex().
    if (index < 0 || static_cast<std::size_t>(index) >= selectedImages_.size())
        return {};
    return selectedImages_[static_cast<std::size_t>(index)]->imageUrl().value_or("");
}

std::shared_ptr<platform::Image> ReviewTableViewCell_img::defaultImageAtIndex(FileAndPhotoListView&, std::int64_t index)
{
    // This index is the add tile. A read-only field does not count that row, so its grid has no
    // such tile to ask for.
    if (index >= 0 && static_cast<std::size_t>(index) == selectedImages_.size())
        return reviewBundleImage(kAddImage);
    if (index < 0 || static_cast<std::size_t>(index) >= selectedImages_.size())
        return nullptr;
    return selectedImages_[static_cast<std::size_t>(index)]->image();
}

void ReviewTableViewCell_img::didTapPhotoAtIndex(FileAndPhotoListView&, std::int64_t index)
{
    auto screen = viewControllerOfView(*this);
    if (!screen || index < 0)
        return;
    // Tested before the preview, since the add tile has no picture behind it. With three pictures,
    // a tap on index 3 opens the picker and one on 0 to 2 the preview.
    if (canEdit() && static_cast<std::size_t>(index) == selectedImages_.size()) {
        addImage();
        return;
    }
    std::vector<OAPreviewImagesManager::Entry> entries(selectedImages_.begin(), selectedImages_.end());
    if (!canEdit()) {
        previewImageManager_ = OAPreviewImagesManager::previewInViewController(screen, entries, index);
        return;
    }
    std::weak_ptr<ReviewTableViewCell_img> weak = std::static_pointer_cast<ReviewTableViewCell_img>(sharedFromThis());
    // The editing preview can delete, and each deletion goes through removeImageAt(), which
    // redraws the grid and reports the shorter list.
    previewImageManager_ = OAPreviewImagesManager::editInViewController(screen, entries, index,
        [weak](std::uint64_t position) {
            if (auto cell = weak.lock())
                cell->removeImageAt(static_cast<std::size_t>(position));
        },
        nullptr);
}

// --- Files ---

void ReviewTableViewCell_attachment::setDict(const Json& field)
{
    ReviewTableViewCell_itemList::setDict(field);
    selectedFiles_.clear();
    // The value may be an array or the JSON text of one. The text form is what getCellInput()
    // produces, so a field can be read back from its own output.
    Json value = jsonObjectAtPath(dict(), "value");
    if (value.is_string())
        value = dictionaryWithJsonString(value.get<std::string>());
    std::int64_t position = 0;
    for (const auto& entry : notNilArray(value)) {
        if (!entry.is_object())
            continue;
        // Counts the object entries, also those that turn out to hold no file, so the ids made
        // below may have gaps but do not repeat.
        ++position;
        // An entry with this key is a whole record and is read as one; any other is taken as a
        // bare file and wrapped in a record.
        if (entry.contains("fileMetaDataDTO")) {
            selectedFiles_.push_back(std::make_shared<OAFileCenterRecord>(entry));
            continue;
        }
        auto file = OAFileCenterFile::instanceFromDict(entry);
        if (!file)
            continue;
        auto record = std::make_shared<OAFileCenterRecord>();
        record->setFile(file);
        // A bare file brings no record id, so it gets a negative one from its place in the list:
        // the first entry gets -1, the second -2.
        record->setId(-position);
        selectedFiles_.push_back(std::move(record));
    }
    // As with pictures, the steps are called directly so that reading the field reports no change.
    updateOptionalLabel();
    updateItemListView();
}

void ReviewTableViewCell_attachment::setSelectedFiles(std::vector<std::shared_ptr<OAFileCenterRecord>> files)
{
    selectedFiles_ = std::move(files);
    layoutUI();
}

void ReviewTableViewCell_attachment::layoutUI()
{
    ReviewTableViewCell_itemList::layoutUI();
    // Every change of the selection ends here: a picker's answer through setSelectedFiles(), and a
    // deletion after its short delay.
    notifyChange(getCellInput());
}

Json ReviewTableViewCell_attachment::getCellInput()
{
    Json files = Json::array();
    // Records without a file are shown in the list but add nothing to the value.
    for (const auto& record : selectedFiles_)
        if (record && record->file())
            files.push_back(record->file()->dict());
    // Sent as JSON text, not as an array: ReviewFormPacker parses the text of an attachment field,
    // and it leaves out the empty text that stands for no files.
    return files.empty() ? Json("") : Json(jsonStringFromObject(files));
}

std::string ReviewTableViewCell_attachment::validateCell()
{
    return isRequired() && selectedFiles_.empty() ? requiredItemsMessage() : std::string();
}

void ReviewTableViewCell_attachment::addFile()
{
    // A full list is refused before the picker opens. The message format must contain "%d", since
    // replace() throws when find() does not find it.
    if (selectedFiles_.size() >= kMaximumItems) {
        std::string message = kTooManyFormat;
        message.replace(message.find("%d"), 2, std::to_string(kMaximumItems));
        AlertBox::showMessage(message, 1.5);
        return;
    }
    std::weak_ptr<platform::ViewController> screen = viewControllerOfView(*this);
    std::weak_ptr<ReviewTableViewCell_attachment> weak
        = std::static_pointer_cast<ReviewTableViewCell_attachment>(sharedFromThis());
    NetDiskFilePickerRequest request;
    request.maximum = static_cast<unsigned>(kMaximumItems);
    request.doneBtnText = "确定";
    // The present files are handed over as already selected, because the picker's answer replaces
    // the list rather than adding to it.
    for (const auto& record : selectedFiles_)
        request.selected.emplace_back(record);
    request.done = [weak, screen](const std::vector<NetDiskFilePickerRequest::Item>& items) {
        auto cell = weak.lock();
        if (!cell)
            return;
        std::vector<std::shared_ptr<OAFileCenterRecord>> files;
        std::int64_t position = 0;
        for (const auto& item : items) {
            ++position;
            // The picker may return whole records or bare files. Records keep their own id, files
            // are wrapped with a negative one as in setDict(), and null pointers of either kind
            // are skipped.
            if (const auto* record = std::get_if<std::shared_ptr<OAFileCenterRecord>>(&item); record && *record) {
                files.push_back(*record);
            } else if (const auto* file = std::get_if<std::shared_ptr<OAFileCenterFile>>(&item); file && *file) {
                auto wrapped = std::make_shared<OAFileCenterRecord>();
                wrapped->setFile(*file);
                wrapped->setId(-position);
                files.push_back(std::move(wrapped));
            }
        }
        // The limit is applied again to the answer, so the cell holds to it whatever the picker
        // returns.
        if (files.size() > kMaximumItems)
            files.resize(kMaximumItems);
        // The selection is stored and reported before the pop, so the form is up to date when it
        // comes back into view.
        cell->setSelectedFiles(std::move(files));
        popBackTo(screen);
    };
    request.cancel = [screen] { popBackTo(screen); };
    openViewController(QZPlaceholderViewController::screenOrPlaceholder(kNetDiskFilePicker, request, "网盘"));
}

std::int64_t ReviewTableViewCell_attachment::numberOfRowsInSection(FileAndPhotoListView&, AttachmentSectionType type)
{
    if (type == kAttachmentSectionFile)
        return static_cast<std::int64_t>(selectedFiles_.size());
    // The single row of this section is the add button, there only while the field can be edited.
    if (type == kAttachmentSectionAttachment)
        return canEdit() ? 1 : 0;
    return 0;
}

AttachmentFileItem ReviewTableViewCell_attachment::fileAtIndex(FileAndPhotoListView&, std::int64_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= selectedFiles_.size())
        return {};
    return AttachmentFileItem(selectedFiles_[static_cast<std::size_t>(index)]);
}

std::vector<AttachmentSectionType> ReviewTableViewCell_attachment::sectionOrderOfListView(FileAndPhotoListView&)
{
    // Puts the add button after the files. The photo and customer sections have no rows in this
    // cell.
    return { kAttachmentSectionFile, kAttachmentSectionPhoto, kAttachmentSectionCustomer, kAttachmentSectionAttachment };
}

void ReviewTableViewCell_attachment::didTapPhotoAtIndex(FileAndPhotoListView&, std::int64_t)
{
    // This cell has no photo rows, so the index is ignored and the tap is taken as one on the add
    // button.
    if (canEdit())
        addFile();
}

void ReviewTableViewCell_attachment::didTapFileAtIndex(FileAndPhotoListView&, std::int64_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= selectedFiles_.size())
        return;
    const auto& record = selectedFiles_[static_cast<std::size_t>(index)];
    // A record without a file, or a file without a work file, cannot be displayed, and the tap is
    // ignored.
    auto workFile = record && record->file() ? record->file()->getWorkFile() : nullptr;
    if (!workFile)
        return;
    openViewController(QZPlaceholderViewController::screenOrPlaceholder(kFileDisplayViewController, workFile,
        record->file()->fileName()));
}

bool ReviewTableViewCell_attachment::didDeleteFileAtIndex(FileAndPhotoListView&, std::int64_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= selectedFiles_.size())
        return false;
    // The file is removed at once, so the row count is right when the grid hears true. The redraw
    // and the report wait 0.1 seconds, because layoutUI() reloads the grid, which is still inside
    // this call.
    selectedFiles_.erase(selectedFiles_.begin() + index);
    std::weak_ptr<ReviewTableViewCell_attachment> weak
        = std::static_pointer_cast<ReviewTableViewCell_attachment>(sharedFromThis());
    platform::DispatchQueue::main().asyncAfter(0.1, [weak] {
        if (auto cell = weak.lock())
            cell->layoutUI();
    });
    return true;
}
