#pragma once
#include <memory>

#include "platform/ui/TableViewCell.h"

namespace platform {
class ImageView;
class Label;
}

// One album of the album list: three stacked thumbnails (1 in front), the
// title and the count.
class PVAlbumCell : public platform::TableViewCell {
public:
    static constexpr double kRowHeight = 86;

    PVAlbumCell();

    std::shared_ptr<platform::ImageView> imageView1() const { return imageView1_.lock(); }
    std::shared_ptr<platform::ImageView> imageView2() const { return imageView2_.lock(); }
    std::shared_ptr<platform::ImageView> imageView3() const { return imageView3_.lock(); }
    std::shared_ptr<platform::Label> titleLabel() const { return titleLabel_.lock(); }
    std::shared_ptr<platform::Label> countLabel() const { return countLabel_.lock(); }

    double borderWidth() const { return borderWidth_; }
    // A white border of that width round each thumbnail.
    void setBorderWidth(double width);

private:
    std::weak_ptr<platform::ImageView> imageView1_;
    std::weak_ptr<platform::ImageView> imageView2_;
    std::weak_ptr<platform::ImageView> imageView3_;
    std::weak_ptr<platform::Label> titleLabel_;
    std::weak_ptr<platform::Label> countLabel_;
    double borderWidth_ = 0;
};
