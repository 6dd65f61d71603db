/*
 * Shows a place as two fixed lines of text: the constructor builds both labels,
 * setupCellWithAMapPOI fills them, and layoutSubviews places them at each layout pass.
 */
#include "work/attendances/QRBPOITableViewCell.h"

#include "platform/graphics/Font.h"
#include "platform/kits/AMapSearchAPI.h"
#include "platform/ui/Label.h"

using namespace platform;

QRBPOITableViewCell::QRBPOITableViewCell()
    : TableViewCell(TableViewCellStyle::Default, kReuseIdentifier)
{
    setSelectionStyle(TableViewCellSelectionStyle::None);
    poiNameLabel = std::make_shared<Label>();
    poiNameLabel->setFont(Font::systemFont(15));
    poiNameLabel->setTextColor(Color::rgb(51, 51, 51));
    poiAddressLabel = std::make_shared<Label>();
    poiAddressLabel->setFont(Font::systemFont(12));
    poiAddressLabel->setTextColor(Color::rgb(153, 153, 153));
    contentView()->addSubview(poiNameLabel);
    contentView()->addSubview(poiAddressLabel);
}

void QRBPOITableViewCell::setupCellWithAMapPOI(const AMapPOI& poi)
{
    // Both texts are replaced on each call, so a reused row keeps nothing of its earlier place.
    poiNameLabel->setText(poi.name);
    poiAddressLabel->setText(poi.address);
}

void QRBPOITableViewCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    // Room on the right for the check mark.
    const double width = contentView()->bounds().size.width - 15 - 40;
    // In a content view 320 wide the labels are 265 wide and end at 280, leaving 40 free.
    poiNameLabel->setFrame({ 15, 7, width, 20 });
    poiAddressLabel->setFrame({ 15, 28, width, 16 });
}
