/*
 * Builds the note row of a calendar event: a text with its hint, above a grid of pictures, files
 * and one linked customer. The three selections are the row's data, and the grid reads them
 * through the data source methods. Pickers, previews and removals change a selection, report the
 * change and then reload the grid. The listener's display mode decides whether taps view or edit.
 * One layout routine works out positions for both the height query and the actual layout, so the
 * two agree.
 */
#include "work/calendar/OAEventNoteCell.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/categories/PerformBlockAfterDelay.h"
#include "SDK/customViews/AlertBox.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/customers/CrmCustomerDic.h"
#include "crm/customers/CrmScreenRequests.h"
#include "files/OAFileCenterFile.h"
#include "files/OAFileCenterRecord.h"
#include "files/WorkFile.h"
#include "media/OAAddImagesManager.h"
#include "media/preview/OAPreviewImagesManager.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextView.h"
#include "shell/QZPlaceholderViewController.h"
#include "work/ComposeFilePicker.h"

namespace {

// Keeps one entry for each picture in the same order, so an index tapped in the grid is also the
// right index in the preview.
std::vector<OAPreviewImagesManager::Entry> noteCellPreviewEntries(const std::vector<PostImageItem>& images)
{
    std::vector<OAPreviewImagesManager::Entry> entries;
    entries.reserve(images.size());
    for (const auto& image : images)
        std::visit([&](const auto& value) { entries.emplace_back(value); }, image);
    return entries;
}

// The add-pictures flow works on meta pictures: one that is on the server
// keeps its dictionary, one picked here its picture.
QRBMetaImagePtr noteCellMetaImage(const PostImageItem& item)
{
    // A plain address is wrapped in a dictionary, so "u.png" becomes {"url": "u.png"}. After a
    // pass through the add-pictures flow it therefore comes back as a dictionary, which is why
    // imageUrlAtIndex reads both forms.
    if (const auto* url = std::get_if<std::string>(&item))
        return std::make_shared<QRBMetaImage>(nullptr, std::nullopt, 0, Json { { "url", *url } });
    if (const auto* dict = std::get_if<Json>(&item))
        return std::make_shared<QRBMetaImage>(nullptr, std::nullopt, 0, *dict);
    return std::make_shared<QRBMetaImage>(std::get<std::shared_ptr<platform::Image>>(item));
}

// The way back from noteCellMetaImage. The dictionary is preferred, so a picture already on the
// server is not taken for a newly picked one.
PostImageItem noteCellImageItem(const QRBMetaImage& meta)
{
    if (meta.hasImageDict())
        return meta.imageDict();
    return meta.image();
}

// Files come either as a record that wraps a file or as the file itself. A null at any step gives
// null, which didTapFileAtIndex takes as nothing to open.
std::shared_ptr<WorkFile> noteCellWorkFile(const FileItem& item)
{
    if (const auto* record = std::get_if<std::shared_ptr<OAFileCenterRecord>>(&item))
        return *record && (*record)->file() ? (*record)->file()->getWorkFile() : nullptr;
    const auto& file = std::get<std::shared_ptr<OAFileCenterFile>>(item);
    return file ? file->getWorkFile() : nullptr;
}

} // namespace

// The grid and the accessory view need a shared pointer to the cell, and none exists while the
// constructor runs. They are connected here for that reason, so a cell has to be made through this
// function to have a working grid.
std::shared_ptr<OAEventNoteCell> OAEventNoteCell::create(bool formLayout)
{
    auto cell = std::shared_ptr<OAEventNoteCell>(new OAEventNoteCell(formLayout));
    cell->fileAndPhotoListView_->setDataSource(std::static_pointer_cast<FileAndPhotoListViewDataSource>(cell));
    cell->fileAndPhotoListView_->setDelegate(std::static_pointer_cast<FileAndPhotoListViewDelegate>(cell));
    cell->inputAccessory_ = CustomInputAccessoryView::customInputAccessoryViewWithMode(cell->customIAVmode(),
        std::static_pointer_cast<CustomInputAccessoryViewDelegate>(cell));
    cell->inputAccessory_->setFrame({ 0, 0, cell->bounds().width(), 47 });
    cell->contentTextView_->setInputAccessoryView(cell->inputAccessory_);
    return cell;
}

OAEventNoteCell::OAEventNoteCell(bool formLayout)
    : OAEventTableViewCell("OAEventNoteCell")
{
    // A starting size, so that text and grid can be measured before the table gives the row its
    // real width. At 375 the content width in layoutForMode is 345.
    setFrame({ 0, 0, 375, 200 });
    titleLabel_ = std::make_shared<platform::Label>();
    titleLabel_->setText("备注");
    titleLabel_->setFont(platform::Font::systemFont(14));
    titleLabel_->setTextColor(platform::Color::rgb(153, 153, 153));
    contentTextViewContaner_ = std::make_shared<platform::View>();
    hintTextLabel_ = std::make_shared<platform::Label>();
    hintTextLabel_->setText("备注（选填）");
    hintTextLabel_->setFont(platform::Font::systemFont(16));
    hintTextLabel_->setTextColor(platform::Color::rgb(187, 187, 187));
    contentTextView_ = std::make_shared<platform::TextView>();
    contentTextView_->setFont(platform::Font::systemFont(16));
    // The hint label lies beneath the text view, as it is added to the container first. With any
    // other background the text view would cover it.
    contentTextView_->setBackgroundColor(platform::Color::clear());
    contentTextView_->setEditable(formLayout);
    // Runs when the user edits the text. The flag is set before the change is reported, so whoever
    // handles the report already finds it set.
    editing_ = makeTextEditing([this] {
        updateHintLabelStatus();
        forbitReloadTableView_ = true;
        didChangeCellValue();
    });
    contentTextView_->setDelegate(editing_);
    contentTextViewContaner_->addSubview(hintTextLabel_);
    contentTextViewContaner_->addSubview(contentTextView_);
    fileAndPhotoListView_ = FileAndPhotoListView::create();
    bottomSeperator_ = std::make_shared<platform::View>();
    bottomSeperator_->setBackgroundColor(kShrinkSeperatorLineColor);
    contentView()->addSubview(titleLabel_);
    contentView()->addSubview(contentTextViewContaner_);
    contentView()->addSubview(fileAndPhotoListView_);
    contentView()->addSubview(bottomSeperator_);
    updateHintLabelStatus();
}

OAEventNoteCell::~OAEventNoteCell() = default;

// Without a listener the answer is false, so a cell that is not yet attached lays itself out and
// behaves as a form.
bool OAEventNoteCell::isViewMode() const
{
    const auto listener = delegate();
    return listener && listener->eventDisplayMode() == 0;
}

void OAEventNoteCell::setContent(const std::string& content)
{
    titleLabel_->setHidden(!isViewMode());
    // The text view measures its text at its width: give it the row's width
    // first, or a long note is laid out a character a line.
    auto frame = contentTextView_->frame();
    // The lower limit of 1 keeps the width positive when the row has no width yet.
    frame.size.width = std::max(1.0, bounds().width() - 20);
    contentTextView_->setFrame(frame);
    contentTextView_->setText(content);
    updateHintLabelStatus();
}

const std::string& OAEventNoteCell::content() const { return contentTextView_->text(); }

void OAEventNoteCell::updateHintLabelStatus() { updateHint(*hintTextLabel_, *contentTextView_); }

void OAEventNoteCell::showBottomSeperator(bool shown) { bottomSeperator_->setHidden(!shown); }

void OAEventNoteCell::didChangeCellValue() { tellValueChanged(); }

// --- Height and layout ---

double OAEventNoteCell::layoutForMode() const
{
    const double width = std::max(1.0, bounds().width() - 30);
    if (isViewMode()) {
        // An event without a note shows no text block while viewing, and the grid moves up to 12.
        // The old text height may stay as it is, because the container is hidden.
        textHidden_ = content().empty();
        if (textHidden_) {
            gridTop_ = 12;
        } else {
            const double top = 30;  // below the title
            // Measuring text is costly, and this runs for height queries as well as layouts. The
            // result is kept until the text or the width changes; the font is set once in the
            // constructor, so it need not be compared.
            if (measuredWidth_ != width || measuredText_ != content()) {
                measuredText_ = content();
                measuredWidth_ = width;
                measuredHeight_ = contentTextView_->sizeThatFits({ width, std::numeric_limits<double>::max() }).height;
            }
            textHeight_ = top + measuredHeight_;
            gridTop_ = textHeight_;
        }
    } else {
        // A form gives the text a fixed height whatever its length, so the row does not grow while
        // the user types.
        textHidden_ = false;
        textHeight_ = kFormTextHeight;
        gridTop_ = kFormTextHeight + 10;
    }
    // The grid gets its width before it is reloaded, as its content height depends on how many
    // tiles fit in a row. Its height is left alone here and set in layoutSubviews.
    fileAndPhotoListView_->setFrame({ 15, gridTop_, width, fileAndPhotoListView_->frame().height() });
    // Reloads the grid when it is marked stale or when the width or mode differs from the last
    // time. The new values are noted before the reload, so a height asked for meanwhile does not
    // start another one.
    if (gridStale_ || gridWidth_ != width || gridViewMode_ != isViewMode()) {
        gridStale_ = false;
        gridWidth_ = width;
        gridViewMode_ = isViewMode();
        fileAndPhotoListView_->reloadData();
    }
    return gridTop_ + fileAndPhotoListView_->contentHeight() + 1;
}

double OAEventNoteCell::eventCellHeight() const { return layoutForMode(); }

void OAEventNoteCell::layoutSubviews()
{
    OAEventTableViewCell::layoutSubviews();
    // Has to come before the frames below: it sets textHidden_, textHeight_ and gridTop_, which
    // they use.
    const double height = layoutForMode();
    const double width = bounds().width();
    const bool view = isViewMode();
    titleLabel_->setHidden(!view);
    titleLabel_->setFrame({ 15, 8, std::max(0.0, width - 30), 18 });
    contentTextViewContaner_->setHidden(textHidden_);
    contentTextViewContaner_->setFrame({ 0, 0, width, textHeight_ });
    // While viewing, the text starts at 26, right under the title, which begins at 8 and is 18
    // high. A form hides the title, so the text moves up to 4.
    const double textTop = view ? 26 : 4;
    contentTextView_->setFrame({ 10, textTop, std::max(0.0, width - 20), std::max(0.0, textHeight_ - textTop) });
    hintTextLabel_->setFrame({ 15, textTop + 8, std::max(0.0, width - 30), 20 });
    // Takes the separator's line off again. In a row 171 high with the grid at 70 this leaves 100,
    // exactly the grid's content height.
    fileAndPhotoListView_->setFrame({ 15, gridTop_, std::max(0.0, width - 30), std::max(0.0, height - gridTop_ - 1) });
    // The grid was reloaded for the height, maybe at another height: its
    // collection fills it now and makes its tiles, so the row never shows a
    // tile's place empty.
    fileAndPhotoListView_->layoutIfNeeded();
    if (auto grid = fileAndPhotoListView_->collectionView()) {
        if (grid->frame() != fileAndPhotoListView_->bounds())
            grid->setFrame(fileAndPhotoListView_->bounds());
        grid->layoutIfNeeded();
    }
    bottomSeperator_->setFrame({ 15, bounds().height() - 1, std::max(0.0, width - 15), 1 });
    // The accessory view is made in create, after the constructor, so a layout before that finds
    // none.
    if (inputAccessory_)
        inputAccessory_->setFrame({ 0, 0, width, 47 });
}

// --- Grid data ---

std::int64_t OAEventNoteCell::numberOfRowsInSection(FileAndPhotoListView&, AttachmentSectionType section)
{
    switch (section) {
    case kAttachmentSectionPhoto:
        return std::int64_t(selectedImages_.size());
    case kAttachmentSectionFile:
        return std::int64_t(selectedFiles_.size());
    case kAttachmentSectionCustomer:
        return selectedCustomer_ ? 1 : 0;
    default:
        return 0;
    }
}

// Serves pictures that have an address, as text or in a dictionary. For one picked on the device
// it returns an empty string, and defaultImageAtIndex supplies the picture itself. An index
// outside the list also gives an empty string.
std::string OAEventNoteCell::imageUrlAtIndex(FileAndPhotoListView&, std::int64_t index)
{
    if (index < 0 || std::size_t(index) >= selectedImages_.size())
        return "";
    const auto& image = selectedImages_[std::size_t(index)];
    if (const auto* url = std::get_if<std::string>(&image))
        return *url;
    if (const auto* dict = std::get_if<Json>(&image))
        return jsonStringAtPath(*dict, "url");
    return "";
}

std::shared_ptr<platform::Image> OAEventNoteCell::defaultImageAtIndex(FileAndPhotoListView&, std::int64_t index)
{
    if (index < 0 || std::size_t(index) >= selectedImages_.size())
        return nullptr;
    const auto* image = std::get_if<std::shared_ptr<platform::Image>>(&selectedImages_[std::size_t(index)]);
    return image ? *image : nullptr;
}

// An index outside the list gives an empty item, so a grid that asks with an old count does not
// read past the end.
AttachmentFileItem OAEventNoteCell::fileAtIndex(FileAndPhotoListView&, std::int64_t index)
{
    if (index < 0 || std::size_t(index) >= selectedFiles_.size())
        return {};
    return std::visit([](const auto& entry) { return AttachmentFileItem(entry); }, selectedFiles_[std::size_t(index)]);
}

// --- Taps ---

void OAEventNoteCell::didTapPhotoAtIndex(FileAndPhotoListView&, std::int64_t index)
{
    auto host = viewControllerOfView(*this);
    if (!host)
        return;
    const auto entries = noteCellPreviewEntries(selectedImages_);
    if (isViewMode()) {
        previewImageManager_ = OAPreviewImagesManager::previewInViewController(host, entries, index);
        return;
    }
    std::weak_ptr<OAEventNoteCell> weak = std::static_pointer_cast<OAEventNoteCell>(sharedFromThis());
    previewImageManager_ = OAPreviewImagesManager::editInViewController(host, entries, index,
        [weak](std::uint64_t position) {
            auto cell = weak.lock();
            // The preview can outlast the cell, and the list may have changed since it opened.
            // Both are checked before anything is erased.
            if (!cell || position >= cell->selectedImages_.size())
                return;
            cell->selectedImages_.erase(cell->selectedImages_.begin() + std::ptrdiff_t(position));
            cell->didChangeCellValue();
            cell->fileAndPhotoListView_->reloadData();
        },
        nullptr);
}

void OAEventNoteCell::didTapFileAtIndex(FileAndPhotoListView&, std::int64_t index)
{
    if (index < 0 || std::size_t(index) >= selectedFiles_.size())
        return;
    auto file = noteCellWorkFile(selectedFiles_[std::size_t(index)]);
    if (!file)
        return;
    openViewController(QZPlaceholderViewController::screenOrPlaceholder(kFileDisplay, file, file->name()));
}

// In a form the tap opens the customer picker. While viewing, the customer is fetched first and
// the detail screen opens with the fresh copy. A customer without an id cannot be fetched, so the
// tap does nothing.
void OAEventNoteCell::didTapCustomAtIndex(FileAndPhotoListView&, std::int64_t)
{
    if (!isViewMode()) {
        ConnectCRMCustom();
        return;
    }
    if (!selectedCustomer_ || !selectedCustomer_->customerId())
        return;
    const std::string id = std::to_string(*selectedCustomer_->customerId());
    // The loading sign is shown before the request and must be hidden on each way out: on success,
    // on failure, and below when no request was made, since neither callback can be counted on
    // then.
    showGlobalLoading();
    const bool asked = CrmCustomerDic::customerForDetailViewWithCustomerIdFromRemote(id,
        [](const CrmCustomer& customer) {
            CrmCustomerDetailRequest request;
            request.customer = std::make_shared<CrmCustomer>(customer);
            // The customer has just come from the service, so the detail screen is told not to
            // load it again.
            request.needReloadCustomer = false;
            openViewController(QZPlaceholderViewController::screenOrPlaceholder(kCustomerDetail, request, customer.name()));
            hideGlobalLoading();
        },
        [](const std::string& message) {
            hideGlobalLoading();
            AlertBox::showMessage(message, 2);
        });
    if (!asked)
        hideGlobalLoading();
}

// --- Removals ---

void OAEventNoteCell::reportRemovalLater()
{
    std::weak_ptr<OAEventNoteCell> weak = std::static_pointer_cast<OAEventNoteCell>(sharedFromThis());
    performBlockOnMainThreadAfterDelay([weak] {
        if (auto cell = weak.lock()) {
            cell->didChangeCellValue();
            cell->fileAndPhotoListView_->reloadData();
        }
    }, kRemovalReportDelay);
}

// True tells the grid that the file was removed. While viewing, or for an index outside the list,
// nothing changes and the answer is false.
bool OAEventNoteCell::didDeleteFileAtIndex(FileAndPhotoListView&, std::int64_t index)
{
    if (isViewMode() || index < 0 || std::size_t(index) >= selectedFiles_.size())
        return false;
    selectedFiles_.erase(selectedFiles_.begin() + std::ptrdiff_t(index));
    reportRemovalLater();
    return true;
}

// The index is not needed, because the row holds one customer at most.
bool OAEventNoteCell::didDeleteCustomAtIndex(FileAndPhotoListView&, std::int64_t)
{
    if (isViewMode() || !selectedCustomer_)
        return false;
    selectedCustomer_.reset();
    reportRemovalLater();
    return true;
}

// --- Adding ---

void OAEventNoteCell::addImage()
{
    auto host = viewControllerOfView(*this);
    if (!host)
        return;
    // The flow receives every picture the row holds, not just the new ones, because its result
    // replaces the list as a whole.
    std::vector<QRBMetaImagePtr> metas;
    for (const auto& image : selectedImages_)
        metas.push_back(noteCellMetaImage(image));
    std::weak_ptr<OAEventNoteCell> weak = std::static_pointer_cast<OAEventNoteCell>(sharedFromThis());
    addImageManager_ = OAAddImagesManager::showInViewControllerWithMetaImagesList(host, metas, false,
        [weak](const std::vector<QRBMetaImagePtr>& picked) {
            auto cell = weak.lock();
            if (!cell)
                return;
            // Starting from an empty list also carries over pictures the user removed and the
            // order they came back in. Null entries are skipped.
            cell->selectedImages_.clear();
            for (const auto& meta : picked) {
                if (meta)
                    cell->selectedImages_.push_back(noteCellImageItem(*meta));
            }
            cell->didChangeCellValue();
            cell->fileAndPhotoListView_->reloadData();
        },
        nullptr, nullptr);
}

void OAEventNoteCell::addFile()
{
    // At the limit the picker is not opened at all. Below it the picker gets the files already
    // chosen together with the same limit.
    if (selectedFiles_.size() >= kMaxFiles) {
        AlertBox::showMessage("最多只能添加" + std::to_string(kMaxFiles) + "个文档", 1.5);
        return;
    }
    std::weak_ptr<OAEventNoteCell> weak = std::static_pointer_cast<OAEventNoteCell>(sharedFromThis());
    // Held weakly, so that an open picker does not keep the event screen alive. If that screen has
    // gone or has no navigation controller, going back does nothing.
    std::weak_ptr<platform::ViewController> host = viewControllerOfView(*this);
    auto back = [host] {
        auto screen = host.lock();
        if (!screen)
            return;
        if (auto stack = screen->navigationController())
            stack->popToViewController(screen.get(), true);
    };
    auto request = composeFilePickerRequest(selectedFiles_, unsigned(kMaxFiles),
        [weak](std::vector<FileItem> files) {
            if (auto cell = weak.lock()) {
                // The picker returns the full selection, so it replaces the old list instead of
                // being added to it.
                cell->selectedFiles_ = std::move(files);
                cell->didChangeCellValue();
                cell->fileAndPhotoListView_->reloadData();
            }
        },
        back);
    openViewController(QZPlaceholderViewController::screenOrPlaceholder(kFilePicker, request, "选择文件"));
}

void OAEventNoteCell::ConnectCRMCustom()
{
    // The picker may stay open longer than the cell lives, so the choice is delivered through a
    // weak pointer and dropped if the cell has gone.
    std::weak_ptr<OAEventNoteCell> weak = std::static_pointer_cast<OAEventNoteCell>(sharedFromThis());
    CrmChooseCustomerRequest request;
    request.title = "关联客户";
    request.selected = selectedCustomer_;
    request.searchMode = 1;
    request.chosen = [weak](const std::vector<std::shared_ptr<CrmCustomer>>& chosen) {
        if (auto cell = weak.lock())
            cell->chooseCustomerEnding(chosen);
    };
    openViewController(QZPlaceholderViewController::screenOrPlaceholder(kCustomerPicker, request, "关联客户"));
}

void OAEventNoteCell::chooseCustomerEnding(const std::vector<std::shared_ptr<CrmCustomer>>& customers)
{
    // Only the first customer is kept: a choice of A and B links A. An empty choice removes the
    // link.
    selectedCustomer_ = customers.empty() ? nullptr : customers.front();
    didChangeCellValue();
    fileAndPhotoListView_->reloadData();
}
