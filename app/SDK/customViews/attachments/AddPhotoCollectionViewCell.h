#pragma once
#include <memory>

#include "platform/ui/CollectionView.h"

namespace platform {
class ImageView;
}

// The photo tile of the attachment grid: one bordered picture filling it.
class AddPhotoCollectionViewCell : public platform::CollectionViewCell {
public:
    explicit AddPhotoCollectionViewCell(platform::Rect frame = {});
    std::shared_ptr<platform::ImageView> imageView() const { return imageView_; }
    void layoutSubviews() override;

private:
    std::shared_ptr<platform::ImageView> imageView_;
};
