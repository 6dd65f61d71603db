#pragma once
#include <memory>
#include <string>

#include "calls/QRBVchatCollectionViewLayoutAttributes.h"
#include "platform/ui/CollectionView.h"

class MLSCircleRemoteImageButton;
class QRBVchatCanvasView;
namespace platform {
class ActivityIndicatorView;
class ImageView;
class Label;
}

// One participant's tile: the avatar, the live video canvas or the video
// indicator in front (as the layout's attributes say), the name, and a
// spinner while the participant is not in the call yet. Main thread.
class QRBVchatCanvasCell : public platform::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "QRBVchatCanvasCell";
    explicit QRBVchatCanvasCell(platform::Rect frame = {});

    VchatCanvasCellMode mode() const { return mode_; }
    const std::string& userId() const { return userId_; }
    void applyLayoutAttributes(const platform::CollectionViewLayoutAttributes& attributes) override;
    void prepareForReuse() override;
    void layoutCanvasForOldMode(unsigned oldMode, unsigned newMode, bool animated);
    std::shared_ptr<platform::View> viewForMode(unsigned mode) const;
    void layoutSubviews() override;

    std::shared_ptr<platform::View> placeHolderImageView;
    std::shared_ptr<QRBVchatCanvasView> canvasContainerView;
    std::shared_ptr<platform::ImageView> userIconImageView;
    std::shared_ptr<platform::ImageView> videoIndicatorImageView;
    std::shared_ptr<platform::Label> nameLabel;
    std::shared_ptr<MLSCircleRemoteImageButton> smallIcon;
    std::shared_ptr<platform::ImageView> speakerIcon;
    std::shared_ptr<platform::ActivityIndicatorView> offlineIndicator;

private:
    void awakeFromNib();

    VchatCanvasCellMode mode_ = VchatCanvasCellModeAvatar;
    std::string userId_;
};
