/*
 * Declares the grid's thumbnail cell, whose overlay appears only while the cell is selected and
 * the overlay switch is on.
 */
#pragma once
#include <memory>

#include "platform/ui/CollectionView.h"

namespace platform {
class ImageView;
}
class PVVideoIndicatorView;

// One thumbnail of the grid, with the video strip and, when selected, the
// tick overlay.
class PVAssetCell : public platform::CollectionViewCell {
public:
    explicit PVAssetCell(platform::Rect frame = {});

    std::shared_ptr<platform::ImageView> imageView() const { return imageView_.lock(); }
    std::shared_ptr<PVVideoIndicatorView> videoIndicatorView() const { return videoIndicatorView_.lock(); }
    std::shared_ptr<platform::View> overlayView() const { return overlayView_; }

    bool showsOverlayViewWhenSelected() const { return showsOverlay_; }
    void setShowsOverlayViewWhenSelected(bool on);
    void setSelected(bool selected) override;
    void layoutSubviews() override;

private:
    // Weak, so these two views live only as long as something else, such as the content view,
    // holds them; their accessors can return null. The overlay is owned outright.
    std::weak_ptr<platform::ImageView> imageView_;
    std::weak_ptr<PVVideoIndicatorView> videoIndicatorView_;
    std::shared_ptr<platform::View> overlayView_;
    bool showsOverlay_ = false;
};
