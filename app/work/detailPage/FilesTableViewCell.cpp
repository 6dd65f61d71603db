/*
 * Builds and fills a fixed-height row for one file: a type icon, name and size on a rounded grey
 * background, with a second icon at the right for the cache state. create registers the builder on
 * its first call and instantiates the row by name, and the constructor places the views for the
 * screen width. setWorkFile only changes images and texts, never the layout.
 */
#include "work/detailPage/FilesTableViewCell.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/FormatFunctions.h"
#include "files/WorkFile.h"
#include "platform/foundation/Screen.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"

std::shared_ptr<FilesTableViewCell> FilesTableViewCell::create()
{
    static bool registered = false;
    // The flag has no lock, so create must be called from one thread.
    if (!registered) {
        registered = true;
        platform::InterfaceRegistry::registerBuilder(kInterfaceName, [](platform::Responder*) -> std::shared_ptr<platform::Responder> {
            return std::make_shared<FilesTableViewCell>();
        });
    }
    return platform::InterfaceRegistry::instantiateAs<FilesTableViewCell>(kInterfaceName);
}

FilesTableViewCell::FilesTableViewCell()
    : platform::TableViewCell(platform::TableViewCellStyle::Default, kInterfaceName)
{
    const double width = platform::Screen::main().width();
    setFrame({ 0, 0, width, kRowHeight });
    bgImageView_ = std::make_shared<platform::ImageView>(platform::Rect(14, 5, width - 28, kRowHeight - 10));
    bgImageView_->setBackgroundColor(platform::Color::rgb(242, 244, 248));
    bgImageView_->setCornerRadius(4);
    iconImageView_ = std::make_shared<platform::ImageView>(platform::Rect(24, 12, 30, 30));
    // Name and size share one column: on a screen 320 wide it runs from 64 to 264, ten points
    // short of the right-hand icon at 274.
    titleNameLabel_ = std::make_shared<platform::Label>(platform::Rect(64, 10, width - 64 - 56, 18));
    titleNameLabel_->setFont(platform::Font::systemFont(14));
    sizeLabel_ = std::make_shared<platform::Label>(platform::Rect(64, 29, width - 64 - 56, 14));
    sizeLabel_->setFont(platform::Font::systemFont(11));
    sizeLabel_->setTextColor(platform::Color::hex(0x999999));
    accessoryIconImageView_ = std::make_shared<platform::ImageView>(platform::Rect(width - 46, 17, 20, 20));
    seperatorLine_ = std::make_shared<platform::ImageView>(platform::Rect(0, kRowHeight - 1, width, 1));
    seperatorLine_->setBackgroundColor(platform::Color::rgb(228, 228, 228));
    // setWorkFile does not touch this line, so the code that shows it must also hide it again when
    // a row is reused.
    seperatorLine_->setHidden(true);
    // The background goes in first so that the icon and texts lie above it.
    for (const auto& view : std::vector<std::shared_ptr<platform::View>> { bgImageView_, iconImageView_, titleNameLabel_,
             sizeLabel_, accessoryIconImageView_, seperatorLine_ })
        contentView()->addSubview(view);
    // The detail draws its own line under the last row only.
    setSeparatorInset({ 0, 2000, 0, 0 });
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    setBackgroundColor(platform::Color::whiteColor());
}

void FilesTableViewCell::setWorkFile(std::shared_ptr<WorkFile> file)
{
    if (file == workFile_)
        return;
    workFile_ = std::move(file);
    // The lines below read through the pointer, so null stops here.
    if (!workFile_)
        return;
    iconImageView_->setImage(bundleImage(WorkFile::getIconFilePath(*workFile_)));
    titleNameLabel_->setText(workFile_->name());
    sizeLabel_->setText(fileSizeText(workFile_->length()));
    // The cache state is read only at this point: the arrow or the download icon shows how things
    // stood when the file was set.
    accessoryIconImageView_->setImage(bundleImage(workFile_->hasCached() ? "menubar_arrow.png" : "imFileDownLoad_normal@2x.png"));
}
