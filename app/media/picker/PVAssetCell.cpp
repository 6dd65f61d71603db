/*
 * Builds a grid cell from three stacked layers: the thumbnail at the bottom, the video strip over
 * it and a translucent white overlay with a tick on top. Strip and overlay start hidden, and the
 * overlay's visibility is worked out afresh whenever the selected state or the overlay switch is
 * set.
 */
#include "media/picker/PVAssetCell.h"

#include "media/picker/PVCheckmarkView.h"
#include "media/picker/PVVideoIndicatorView.h"
#include "platform/ui/ImageView.h"

using namespace platform;

PVAssetCell::PVAssetCell(Rect frame) : CollectionViewCell(frame)
{
    auto image = std::make_shared<ImageView>(Rect {});
    image->setContentMode(ContentMode::ScaleAspectFill);
    image->setMasksToBounds(true);
    auto indicator = std::make_shared<PVVideoIndicatorView>(Rect {});
    indicator->setHidden(true);
    overlayView_ = std::make_shared<View>(Rect {});
    overlayView_->setBackgroundColor(Color::rgb(255, 255, 255, 0.3));
    overlayView_->addSubview(std::make_shared<PVCheckmarkView>(Rect {}));
    overlayView_->setHidden(true);
    contentView()->addSubview(image);
    contentView()->addSubview(indicator);
    contentView()->addSubview(overlayView_);
    imageView_ = image;
    videoIndicatorView_ = indicator;
}

void PVAssetCell::setShowsOverlayViewWhenSelected(bool on)
{
    showsOverlay_ = on;
    // The switch can change on a cell that is already selected, so the overlay is refreshed here
    // too.
    overlayView_->setHidden(!(isSelected() && showsOverlay_));
}

void PVAssetCell::setSelected(bool selected)
{
    CollectionViewCell::setSelected(selected);
    overlayView_->setHidden(!(selected && showsOverlay_));
}

void PVAssetCell::layoutSubviews()
{
    CollectionViewCell::layoutSubviews();
    const Rect b = contentView()->bounds();
    if (auto image = imageView_.lock())
        image->setFrame(b);
    // Strip and tick hang from the bottom edge: in a 100 by 100 cell the strip starts at y 80 and
    // the tick covers 74 to 98 both ways.
    if (auto indicator = videoIndicatorView_.lock())
        indicator->setFrame({ 0, b.size.height - 20, b.size.width, 20 });
    overlayView_->setFrame(b);
    if (!overlayView_->subviews().empty())
        overlayView_->subviews().front()->setFrame({ b.size.width - 26, b.size.height - 26, 24, 24 });
}
