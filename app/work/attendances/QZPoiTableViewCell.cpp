/*
 * Draws a place as title over detail with an optional check mark. The constructor builds the
 * views, the setters change them one by one, and layoutSubviews places them. The checked state has
 * no field of its own: it is the mark's visibility.
 */
#include "work/attendances/QZPoiTableViewCell.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "platform/graphics/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

using namespace platform;

QZPoiTableViewCell::QZPoiTableViewCell()
    : TableViewCell(TableViewCellStyle::Default, kReuseIdentifier)
{
    setSelectionStyle(TableViewCellSelectionStyle::None);
    titleLabel_ = std::make_shared<Label>();
    titleLabel_->setFont(Font::systemFont(15));
    titleLabel_->setTextColor(Color::rgb(51, 51, 51));
    detailLabel_ = std::make_shared<Label>();
    detailLabel_->setFont(Font::systemFont(12));
    detailLabel_->setTextColor(Color::rgb(153, 153, 153));
    checkImageView_ = std::make_shared<ImageView>(bundleImage(kCheckImage));
    // A new row starts unchecked.
    checkImageView_->setHidden(true);
    contentView()->addSubview(titleLabel_);
    contentView()->addSubview(detailLabel_);
    contentView()->addSubview(checkImageView_);
}

void QZPoiTableViewCell::setTitle(const std::string& title)
{
    titleLabel_->setText(title);
}

void QZPoiTableViewCell::setDetail(const std::string& detail)
{
    detailLabel_->setText(detail);
}

// A reused row keeps its mark until this is called, so the caller sets it for every row it fills,
// false included.
void QZPoiTableViewCell::setIsChecked(bool checked)
{
    checkImageView_->setHidden(!checked);
}

bool QZPoiTableViewCell::isChecked() const
{
    return !checkImageView_->isHidden();
}

void QZPoiTableViewCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    const Size size = contentView()->bounds().size;
    // The check mark keeps its own column, so a long name never runs under it.
    const double width = size.width - 15 - 40;
    titleLabel_->setFrame({ 15, 7, width, 20 });
    detailLabel_->setFrame({ 15, 28, width, 16 });
    // At 320 by 50 the text ends at 280 and the mark takes 285 to 305, with its top at (50 - 20) /
    // 2 = 15.
    checkImageView_->setFrame({ size.width - 35, (size.height - 20) / 2, 20, 20 });
}
