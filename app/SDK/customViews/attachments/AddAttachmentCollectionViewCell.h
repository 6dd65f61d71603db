/*
 * Holds one image view in a collection view cell, hands it out through imageView(), and overrides
 * the layout pass so that the cell places its own content.
 */
#pragma once
#include <memory>

#include "platform/ui/CollectionView.h"

namespace platform {
class ImageView;
}

// The add-attachment tile of the attachment grid.
class AddAttachmentCollectionViewCell : public platform::CollectionViewCell {
public:
    explicit AddAttachmentCollectionViewCell(platform::Rect frame = {});
    std::shared_ptr<platform::ImageView> imageView() const { return imageView_; }
    void layoutSubviews() override;

private:
    std::shared_ptr<platform::ImageView> imageView_;
};
