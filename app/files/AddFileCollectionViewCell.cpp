/*
 * Draws one attachment as a tile and switches its corner between a delete control and a mark for
 * the file's download state. The constructor builds the views once, layoutSubviews places them,
 * setRecord fills in icon, name and size, and setIsEditable chooses the corner. refreshUI leaves
 * the corner alone, so the mark follows a new record only once setIsEditable is called. A tap goes
 * through deleteFile to the block given for edit mode.
 */
#include "files/AddFileCollectionViewCell.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/FormatFunctions.h"
#include "files/OAFileCenterFile.h"
#include "files/OAFileCenterRecord.h"
#include "files/WorkFile.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"

namespace {

constexpr double kTileIconSide = 28;
constexpr double kTileCornerSide = 22;

} // namespace

AddFileCollectionViewCell::AddFileCollectionViewCell(platform::Rect frame)
    : platform::CollectionViewCell(frame)
{
    auto content = contentView();
    cellBackgroundView = std::make_shared<platform::View>();
    cellBackgroundView->setBackgroundColor(platform::Color::rgb(244, 246, 248));
    cellBackgroundView->setCornerRadius(4);
    cellBackgroundView->setClipsToBounds(true);
    fileTypeImageView = std::make_shared<platform::ImageView>();
    fileNameLabel = std::make_shared<platform::Label>();
    fileNameLabel->setFont(platform::Font::systemFont(14));
    fileNameLabel->setTextColor(platform::Color::rgb(51, 51, 51));
    fileSizeLabel = std::make_shared<platform::Label>();
    fileSizeLabel->setFont(platform::Font::systemFont(11));
    fileSizeLabel->setTextColor(platform::Color::rgb(153, 153, 153));
    deleteFileImageView = std::make_shared<platform::ImageView>();
    deleteFileImageView->setContentMode(platform::ContentMode::Center);
    deleteFileButton = std::make_shared<platform::Button>();
    deleteFileButton->setAccessibilityLabel("删除");
    deleteFileButton->setHidden(true);
    content->addSubview(cellBackgroundView);
    // The order of adding is the order of stacking: the button goes in last, so it lies over the
    // mark and receives the taps.
    for (const auto& v : std::initializer_list<std::shared_ptr<platform::View>> { fileTypeImageView, fileNameLabel,
             fileSizeLabel, deleteFileImageView, deleteFileButton })
        cellBackgroundView->addSubview(v);
    auto* self = this;
    deleteFileButton->addTarget(platform::ControlEvent::TouchUpInside, [self](platform::Control&) { self->deleteFile(); });
}

void AddFileCollectionViewCell::registerInterface()
{
    platform::InterfaceRegistry::registerBuilder(kInterfaceName,
        [](platform::Responder*) -> std::shared_ptr<platform::Responder> { return std::make_shared<AddFileCollectionViewCell>(); });
}

void AddFileCollectionViewCell::layoutSubviews()
{
    platform::CollectionViewCell::layoutSubviews();
    const auto size = contentView()->bounds().size;
    // Two points stay free above and below. In a cell 320 wide and 48 high the background is 44
    // high, the icon sits at y = 8, the corner mark at x = 290 and the size label at x = 218.
    cellBackgroundView->setFrame({ { 0, 2 }, { size.width, std::max(0.0, size.height - 4) } });
    const double h = cellBackgroundView->bounds().size.height;
    const double w = size.width;
    fileTypeImageView->setFrame({ { 8, (h - kTileIconSide) / 2 }, { kTileIconSide, kTileIconSide } });
    const double textLeft = 8 + kTileIconSide + 8;
    const double cornerLeft = w - 8 - kTileCornerSide;
    const double sizeWidth = 64;
    fileSizeLabel->setFrame({ { cornerLeft - 8 - sizeWidth, 0 }, { sizeWidth, h } });
    fileSizeLabel->setTextAlignment(platform::TextAlignment::Right);
    // The name gets what the fixed parts leave: 290 - 16 - 64 - 44 = 166 at a width of 320. Below
    // 154 that would turn negative, hence the floor of 0.
    fileNameLabel->setFrame({ { textLeft, 0 }, { std::max(0.0, cornerLeft - 16 - sizeWidth - textLeft), h } });
    deleteFileImageView->setFrame({ { cornerLeft, (h - kTileCornerSide) / 2 }, { kTileCornerSide, kTileCornerSide } });
    // The whole corner takes the tap, not only the small mark.
    deleteFileButton->setFrame({ { w - h, 0 }, { h, h } });
}

void AddFileCollectionViewCell::setRecord(const std::shared_ptr<OAFileCenterRecord>& record)
{
    // Compares pointers, not contents: a record changed in place needs a direct call of refreshUI.
    if (record == record_)
        return;
    record_ = record;
    refreshUI();
}

void AddFileCollectionViewCell::refreshUI()
{
    auto file = record_ ? record_->file() : nullptr;
    if (!file) {
        fileTypeImageView->setImage(nullptr);
        fileNameLabel->setText("");
        fileSizeLabel->setText("");
        return;
    }
    fileTypeImageView->setImage(bundleImage(file->getIconImageName()));
    fileNameLabel->setText(file->fileName());
    fileSizeLabel->setText(fileSizeText(file->fileSize()));
}

void AddFileCollectionViewCell::setIsEditable(bool editable, Block completion)
{
    isEditable_ = editable;
    // Leaving edit mode drops the block and whatever it captured.
    block_ = editable ? std::move(completion) : nullptr;
    deleteFileButton->setHidden(!editable);
    std::string corner = kDeleteImage;
    if (!editable) {
        auto file = record_ ? record_->file() : nullptr;
        auto work = file ? file->getWorkFile() : nullptr;
        // A missing record, file or work file counts as not downloaded.
        corner = work && work->hasCached() ? kCachedImage : kNotCachedImage;
    }
    deleteFileImageView->setImage(bundleImage(corner));
}

void AddFileCollectionViewCell::deleteFile()
{
    // Out of edit mode the button is hidden and holds no block; a tap that
    // still reaches it does nothing.
    if (!isEditable_ || !block_)
        return;
    // Runs a copy, because the block may call setIsEditable or otherwise replace block_ while it
    // is still running.
    auto block = block_;
    block(*this);
}
