/*
 * Edits a record's remarks in a form row: text, pictures and files are held in views and two
 * lists, then written back to the field as one dictionary. update() loads the field; typing, the
 * pickers and the delete callbacks change the local state, and updateFieldValue() packs it back
 * and has the table refit the row. Attachment changes go through attachmentsChanged(), which also
 * reloads the grid and tells the owner. setUp() must run first, since the other methods use the
 * views it creates. The static height code works without a cell and has to agree with
 * layoutSubviews().
 */
#include "crm/foundation/forms/GnFormNoteCell.h"

#include <algorithm>
#include <cmath>

#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "chat/NetDiskFilePickerRequest.h"
#include "crm/foundation/forms/GNFormTextLimit.h"
#include "files/FileDisplayViewController.h"
#include "files/OAFileCenterFile.h"
#include "files/OAFileCenterRecord.h"
#include "files/WorkFile.h"
#include "media/OAAddImagesManager.h"
#include "media/preview/OAPreviewImagesManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/TextLayout.h"
#include "platform/foundation/Utf16.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

namespace {

// The width of the remarks text inside a row of the table's width.
double noteTextWidth(double width) { return std::max(1.0, width - 26); }

double measuredNoteText(const std::string& content, double width)
{
    // One hidden view serves every measurement. Its font and zero insets repeat those given to
    // textView_ in setUp(); a change to one needs the same change in the other, or rows stop
    // fitting their text.
    static auto measure = [] {
        auto view = std::make_shared<platform::TextView>(platform::Rect(0, 0, 294, 21));
        view->setFont(platform::Font::systemFont(17));
        view->setTextContainerInset({ 0, 0, 0, 0 });
        return view;
    }();
    // A single space stands in for empty text, so an empty remark still measures as one line.
    measure->setText(content.empty() ? std::string(" ") : content);
    return measure->sizeThatFits({ width, 0 }).height;
}

// The grid's height for this many pictures and files in a row this wide.
double noteGridHeight(std::size_t images, std::size_t files, double width)
{
    // The grid is built once and reused, so each call has to set the frame and the source again
    // before reading a height.
    static auto grid = [] {
        auto view = FileAndPhotoListView::create(platform::Rect(0, 0, 294, 0));
        return view;
    }();
    // Measured on a source of empty rows of the same counts.
    struct Counts : FileAndPhotoListViewDataSource {
        std::int64_t images = 0;
        std::int64_t files = 0;
        std::int64_t numberOfRowsInSection(FileAndPhotoListView&, AttachmentSectionType type) override
        {
            return type == kAttachmentSectionPhoto ? images : (type == kAttachmentSectionFile ? files : 0);
        }
        AttachmentFileItem fileAtIndex(FileAndPhotoListView&, std::int64_t) override
        {
            // An empty record is enough here, because the grid is laid out for its height and is
            // not shown.
            return std::make_shared<OAFileCenterRecord>();
        }
    };
    auto counts = std::make_shared<Counts>();
    counts->images = static_cast<std::int64_t>(images);
    counts->files = static_cast<std::int64_t>(files);
    grid->setFrame(platform::Rect(0, 0, width, 0));
    grid->setDataSource(counts);
    grid->reloadData();
    const double h = grid->contentHeight();
    // The shared grid is detached again, so it does not go on asking this call's counts.
    grid->setDataSource({});
    return h;
}

} // namespace

GnFormNoteCell::~GnFormNoteCell()
{
    // textView_ is null if setUp() never ran. The view can outlive the cell, as contentTextView()
    // hands out the shared pointer, so its delegate is cleared here.
    if (textView_)
        textView_->setDelegate({});
}

// Builds the views outside the constructor because shared_from_this() needs a cell already owned
// by a shared_ptr. updateUI() comes last, as it reads textView_.
void GnFormNoteCell::setUp()
{
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    auto self = std::static_pointer_cast<GnFormNoteCell>(shared_from_this());
    textView_ = std::make_shared<platform::TextView>(platform::Rect(13, 33, 294, 21));
    textView_->setFont(platform::Font::systemFont(17));
    textView_->setBackgroundColor(platform::Color::clear());
    textView_->setScrollEnabled(false);
    textView_->setTextContainerInset({ 0, 0, 0, 0 });
    textView_->setDelegate(self);
    contentView()->addSubview(textView_);
    grid_ = FileAndPhotoListView::create(platform::Rect(13, 60, 294, 0));
    grid_->setDataSource(self);
    grid_->setDelegate(self);
    contentView()->addSubview(grid_);
    toolbar_ = CustomInputAccessoryView::customInputAccessoryViewWithMode(customIAVmode(), self);
    toolbar_->setFrame(platform::Rect(0, 0, bounds().width() > 0 ? bounds().width() : 320, 47));
    textView_->setInputAccessoryView(toolbar_);
    updateUI();
}

bool GnFormNoteCell::isViewMode() const
{
    // A cell without a field or form counts as editable.
    return field() && field()->form() && field()->form()->formStyle() == 2;
}

std::string GnFormNoteCell::content() const { return textView_->text(); }

// Changes the shown text and its measured height; this method itself leaves the field's value as
// it was until updateFieldValue() runs.
void GnFormNoteCell::setContent(const std::string& content)
{
    textView_->setText(content);
    updateUI();
}

// Needs a field, which is used here without a null check. Both lists are filled before
// grid_->reloadData(), since the grid reads its counts and items back from them through this cell.
void GnFormNoteCell::update()
{
    const GNValue value = field()->value();
    textView_->setText(value["content"].textForm());
    selectedFiles_ = value["files"].asList();
    selectedImages_ = value["images"].asList();
    textLabel()->setText(field()->title());
    textView_->setEditable(!field()->isReadOnly());
    textView_->setUserInteractionEnabled(!field()->isReadOnly());
    if (!field()->action().isNone())
        setSelectionStyle(platform::TableViewCellSelectionStyle::Default);
    grid_->reloadData();
    updateUI();
}

void GnFormNoteCell::updateUI()
{
    // Before the first layout gives a width, 294 is used: a 320 wide row less 13 on each side. The
    // result is rounded up so that a fraction of a line is not cut off, and layoutSubviews() then
    // applies it.
    const double width = textView_->frame().width() > 0 ? textView_->frame().width() : 294;
    textHeight_ = std::ceil(measuredNoteText(textView_->text(), width));
    setNeedsLayout();
}

void GnFormNoteCell::updateFieldValue()
{
    // These three keys are the ones update() and heightForField() read, so they have to change
    // together. The dictionary is built whole from the local state, so any other key in the old
    // value is dropped.
    GNValue::Dictionary remarks;
    remarks["content"] = GNValue::text(textView_->text());
    remarks["files"] = GNValue::list(selectedFiles_);
    remarks["images"] = GNValue::list(selectedImages_);
    if (field())
        field()->setValue(GNValue::dictionary(std::move(remarks)));
    updateUI();
    if (auto table = formTableView()) {
        // An update pair with no changes inside is the table view idiom for asking the row heights
        // again without reloading the cell, which would interrupt typing. The field already has
        // its new value by now, and that value is what heightForField() measures.
        table->beginUpdates();
        table->endUpdates();
        // While the user types, the line being typed stays above the
        // keyboard as the text grows; otherwise the whole row shows.
        if (textView_->isFirstResponder())
            scrollCaretIntoView(*table);
        else if (auto ip = table->indexPathForCell(*this))
            table->scrollToRow(*ip, platform::TableViewScrollPosition::Bottom, true);
    }
}

platform::Rect GnFormNoteCell::caretRect() const
{
    const auto& text = textView_->text();
    // The caret position counts UTF-16 units while the string is a std::string, hence the UTF-16
    // helpers. The cap keeps a position past the end within the text.
    const std::size_t at = std::min<std::size_t>(textView_->selectedRange().location, platform::utf16Length(text));
    // The text up to the caret, measured at the view's width: the caret
    // sits on its last line (a line break ends with an empty line).
    std::string before = platform::utf16Substr(text, 0, at);
    // The added space gives the empty last line something to measure: for "ab" and a line break it
    // makes the height two lines, not one.
    if (before.empty() || before.back() == '\n')
        before += " ";
    const auto inset = textView_->textContainerInset();
    const double inner = std::max(1.0, textView_->bounds().width() - inset.left - inset.right);
    const double height = platform::measureText(before, textView_->font(), inner, 0, platform::LineBreakMode::WordWrap).height;
    const double line = std::ceil(textView_->font().lineHeight());
    // The top of the last line is the measured height less one line: 60 high with lines of 20 puts
    // the caret at 40 below the top inset. The floor of 0 covers a measure smaller than the
    // rounded-up line.
    return platform::Rect(inset.left, inset.top + std::max(0.0, height - line), 2, line);
}

void GnFormNoteCell::scrollCaretIntoView(platform::TableView& table)
{
    // Laid out at its new height first, so the caret is where it shows.
    layoutIfNeeded();
    // Converted into the table's coordinates, where the bounds' y is also the scroll offset, so
    // caret and visible range can be compared directly.
    const platform::Rect caret = textView_->convertRect(caretRect(), &table);
    const platform::Rect b = table.bounds();
    const auto inset = table.contentInset();
    // What the insets leave of the table shows the caret: the bottom inset
    // is the keyboard over it.
    const double top = b.y() + inset.top;
    const double bottom = b.maxY() - inset.bottom;
    double y = b.y();
    // Scrolls just far enough. With the offset at 100, a height of 600 and a bottom inset of 250,
    // the visible part ends at 450; a caret ending at 480 gives 480 - 350 = 130, which puts it
    // exactly on the new edge. A caret already in view leaves the table still.
    if (caret.maxY() > bottom)
        y = caret.maxY() - (b.height() - inset.bottom);
    else if (caret.y() < top)
        y = caret.y() - inset.top;
    else
        return;
    const auto lo = table.minimumContentOffset();
    const auto hi = table.maximumContentOffset();
    // The clamp keeps the target within the table's scroll range, for instance when the caret is
    // near the first or last row.
    table.setContentOffset({ b.x(), std::clamp(y, lo.y, hi.y) }, true);
}

void GnFormNoteCell::layoutSubviews()
{
    // The base class lays out first, so the title frame set below is the one that stays.
    GNFormBaseCell::layoutSubviews();
    const double width = bounds().width();
    auto title = textLabel();
    title->setFrame(platform::Rect(13, 12, std::max(0.0, width - 26), title->text().empty() ? 0 : 21));
    // In a 320 wide row with a title and 21 of text, the title is at 12, the text at 33 and the
    // grid at 33 + 21 + 8 = 62. Without a title everything moves up by 21.
    const double top = title->text().empty() ? 12 : 33;
    textView_->setFrame(platform::Rect(13, top, noteTextWidth(width), textHeight_));
    const double gridHeight = grid_->contentHeight();
    grid_->setFrame(platform::Rect(13, top + textHeight_ + 8, noteTextWidth(width), gridHeight));
    if (toolbar_)
        toolbar_->setFrame(platform::Rect(0, 0, width > 0 ? width : 320, 47));
}

// Gives the row's height from the field alone, so it can be asked before a cell exists. With a
// title, 21 of text and a grid height of 0 it is 21 + 21 + 12 + 0 + 16 = 70; layoutSubviews() ends
// that content at 62, leaving 8 below. Changing a margin there means changing this sum.
double GnFormNoteCell::heightForField(const GNFormField& field, double width)
{
    const GNValue value = field.value();
    const double h = measuredNoteText(value["content"].textForm(), noteTextWidth(width));
    const double title = field.title().empty() ? 0 : 21;
    const double grid = noteGridHeight(value["images"].count(), value["files"].count(), noteTextWidth(width));
    // Going through float drops tiny measuring noise before rounding up: 21.0000000001 becomes 21,
    // not 22.
    return title + std::ceil(static_cast<float>(h)) + 12 + grid + 16;
}

void GnFormNoteCell::didSelectWithTableView(platform::TableView&, const std::shared_ptr<platform::ViewController>&)
{
    // A field with an action runs it instead of starting to edit, even when it is not read-only.
    if (!field()->action().isNone()) {
        runAction();
        return;
    }
    if (!field()->isReadOnly())
        textView_->becomeFirstResponder();
}

void GnFormNoteCell::textViewDidChange(platform::TextView& view)
{
    // Holds the cell for the whole call, since setting the value and updating the table run other
    // code that may let go of it.
    auto keep = shared_from_this();
    std::string text = view.text();
    // Pinyin still being composed is not yet the text: the cut waits for it.
    if (field() && !view.hasMarkedText() && gnApplyMaxLength(text, *field(), kGNTextTooLongFormat))
        view.setText(text);
    updateFieldValue();
}

std::shared_ptr<platform::ViewController> GnFormNoteCell::hostScreen() { return viewControllerOfView(*this); }

void GnFormNoteCell::attachmentsChanged()
{
    // Keeps the cell alive while valueDidChanged and the table run. Layout is requested after the
    // reload because layoutSubviews() takes the grid's new content height.
    auto keep = shared_from_this();
    updateFieldValue();
    grid_->reloadData();
    setNeedsLayout();
    if (valueDidChanged)
        valueDidChanged(*this);
}

void GnFormNoteCell::addImage()
{
    auto host = hostScreen();
    if (!host || isViewMode())
        return;
    // The flow works on pictures: server pictures go in as stand-ins and
    // come back as the items they were, in the order the flow returns.
    std::vector<OAAddImagesManager::ImagePtr> images;
    std::vector<std::pair<OAAddImagesManager::ImagePtr, GNValue>> standIns;
    for (const auto& item : selectedImages_) {
        if (auto image = item.asImage()) {
            images.push_back(image);
        } else {
            auto standIn = platform::Image::solid(platform::Size { 1, 1 }, platform::Color::white(0.9));
            standIns.emplace_back(standIn, item);
            images.push_back(standIn);
        }
    }
    // The cell stores the manager, so a strong capture in its callback could make the two keep
    // each other alive.
    std::weak_ptr<GnFormNoteCell> weak = std::static_pointer_cast<GnFormNoteCell>(shared_from_this());
    addImageManager_ = OAAddImagesManager::showInViewControllerWithImagesList(host, images,
        [weak, standIns](const std::vector<OAAddImagesManager::ImagePtr>& chosen) {
            auto self = weak.lock();
            if (!self)
                return;
            GNValue::List next;
            for (const auto& image : chosen) {
                GNValue item = GNValue::image(image);
                for (const auto& [standIn, original] : standIns)
                    if (standIn == image)
                        item = original;
                next.push_back(item);
                if (next.size() >= static_cast<std::size_t>(kMaxImages))
                    break;
            }
            self->selectedImages_ = std::move(next);
            self->attachmentsChanged();
        },
        nullptr, nullptr);
}

void GnFormNoteCell::addFile()
{
    if (selectedFiles_.size() >= static_cast<std::size_t>(kMaxFiles)) {
        AlertBox::showMessage("最多只能添加" + std::to_string(kMaxFiles) + "个文档", 1.5);
        return;
    }
    auto host = hostScreen();
    if (!host)
        return;
    NetDiskFilePickerRequest request;
    request.maximum = kMaxFiles;
    // The picker is told what is already chosen because its answer replaces the list instead of
    // adding to it.
    for (const auto& item : selectedFiles_)
        if (auto record = item.objectAs<OAFileCenterRecord>())
            request.selected.emplace_back(record);
    std::weak_ptr<GnFormNoteCell> weak = std::static_pointer_cast<GnFormNoteCell>(shared_from_this());
    std::weak_ptr<platform::ViewController> weakHost = host;
    auto backToHost = [weakHost] {
        auto screen = weakHost.lock();
        if (screen && screen->navigationController())
            screen->navigationController()->popToViewController(screen.get(), true);
    };
    request.done = [weak, backToHost](const std::vector<NetDiskFilePickerRequest::Item>& items) {
        auto self = weak.lock();
        GNValue::List files;
        for (const auto& item : items) {
            if (const auto* record = std::get_if<std::shared_ptr<OAFileCenterRecord>>(&item); record && *record) {
                files.push_back(GNValue::object(*record));
            } else if (const auto* file = std::get_if<std::shared_ptr<OAFileCenterFile>>(&item); file && *file) {
                // A bare file is wrapped in a new record, as the grid and the file preview read
                // the items back as OAFileCenterRecord.
                auto wrapped = std::make_shared<OAFileCenterRecord>();
                wrapped->setFile(*file);
                files.push_back(GNValue::object(wrapped));
            }
            if (files.size() >= static_cast<std::size_t>(kMaxFiles))
                break;
        }
        if (self)
            self->selectedFiles_ = std::move(files);
        // The screen returns to the host even if the cell has gone. When it is still there, the
        // strong self keeps it alive through the return and the refresh after it.
        backToHost();
        if (self)
            self->attachmentsChanged();
    };
    // Cancelling goes back the same way and leaves selectedFiles_ untouched.
    request.cancel = backToHost;
    if (auto picker = ScreenFactoryRegistry::make<NetDiskFilePickerRequest>("netDiskFilePicker", request))
        openViewController(picker);
}

std::int64_t GnFormNoteCell::numberOfRowsInSection(FileAndPhotoListView&, AttachmentSectionType type)
{
    if (type == kAttachmentSectionPhoto)
        return static_cast<std::int64_t>(selectedImages_.size());
    if (type == kAttachmentSectionFile)
        return static_cast<std::int64_t>(selectedFiles_.size());
    return 0;
}

// A text item is itself the address, and a dictionary carries it under "url". Other items give an
// empty string; a picture held in memory reaches the grid through defaultImageAtIndex() instead.
std::string GnFormNoteCell::imageUrlAtIndex(FileAndPhotoListView&, std::int64_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= selectedImages_.size())
        return {};
    const auto& item = selectedImages_[static_cast<std::size_t>(index)];
    if (item.isText())
        return item.asText();
    if (item.isDictionary())
        return item["url"].textForm();
    return {};
}

std::shared_ptr<platform::Image> GnFormNoteCell::defaultImageAtIndex(FileAndPhotoListView&, std::int64_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= selectedImages_.size())
        return nullptr;
    return selectedImages_[static_cast<std::size_t>(index)].asImage();
}

AttachmentFileItem GnFormNoteCell::fileAtIndex(FileAndPhotoListView&, std::int64_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= selectedFiles_.size())
        return {};
    return selectedFiles_[static_cast<std::size_t>(index)].objectAs<OAFileCenterRecord>();
}

void GnFormNoteCell::didTapPhotoAtIndex(FileAndPhotoListView&, std::int64_t index)
{
    auto host = hostScreen();
    if (!host)
        return;
    // Every item yields one entry in the same order, so the tapped index and the position passed
    // to the delete callback both fit selectedImages_. Skipping an item here would shift them.
    std::vector<OAPreviewImagesManager::Entry> list;
    for (const auto& item : selectedImages_) {
        if (auto image = item.asImage())
            list.emplace_back(image);
        else if (item.isDictionary())
            list.emplace_back(item.toJson());
        else
            list.emplace_back(item.textForm());
    }
    if (isViewMode()) {
        previewImageManager_ = OAPreviewImagesManager::previewInViewController(host, list, index);
        return;
    }
    std::weak_ptr<GnFormNoteCell> weak = std::static_pointer_cast<GnFormNoteCell>(shared_from_this());
    previewImageManager_ = OAPreviewImagesManager::editInViewController(host, list, index,
        [weak](std::uint64_t position) {
            auto self = weak.lock();
            // The position is checked against the list as it is when the callback runs, which may
            // be shorter than when the preview opened.
            if (!self || position >= self->selectedImages_.size())
                return;
            self->selectedImages_.erase(self->selectedImages_.begin() + static_cast<std::ptrdiff_t>(position));
            self->attachmentsChanged();
        },
        nullptr);
}

void GnFormNoteCell::didTapFileAtIndex(FileAndPhotoListView&, std::int64_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= selectedFiles_.size())
        return;
    auto record = selectedFiles_[static_cast<std::size_t>(index)].objectAs<OAFileCenterRecord>();
    if (!record || !record->file())
        return;
    auto file = record->file()->getWorkFile();
    auto preview = file ? ScreenFactoryRegistry::make<std::shared_ptr<WorkFile>>("FileDisplayViewController", file) : nullptr;
    if (!preview)
        return;
    // The preview goes on the record's own navigation stack, over the
    // editor, whatever else the window shows; a large download over the
    // mobile network is asked first, as every file preview does.
    auto host = hostScreen();
    std::weak_ptr<platform::NavigationController> nav = host ? host->navigationController() : nullptr;
    // The navigation stack is held weakly, as it may close before the question is answered; the
    // preview then opens through openViewController(). The preview is held strongly, since nothing
    // else here keeps it until it is shown.
    FileDisplayViewController::askBeforeMobileDownload(*file, [nav, preview] {
        if (auto stack = nav.lock())
            stack->pushViewController(preview, true);
        else
            openViewController(preview);
    });
}

bool GnFormNoteCell::didDeleteFileAtIndex(FileAndPhotoListView&, std::int64_t index)
{
    if (isViewMode() || index < 0 || static_cast<std::size_t>(index) >= selectedFiles_.size())
        return false;
    // The item leaves the list at once, so a count taken after this returns is already right. The
    // field value, grid reload and valueDidChanged follow after a delay of 0.1, and are skipped if
    // the cell has gone.
    selectedFiles_.erase(selectedFiles_.begin() + index);
    std::weak_ptr<GnFormNoteCell> weak = std::static_pointer_cast<GnFormNoteCell>(shared_from_this());
    platform::RunLoop::main().schedule(0.1, [weak] {
        if (auto self = weak.lock())
            self->attachmentsChanged();
    });
    return true;
}
