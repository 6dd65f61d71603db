#pragma once
#include <cstdint>

#include "platform/graphics/Geometry.h"

// The grid of pictures under a post: how many a row holds, their size and
// the gap between them, and the height a number of pictures takes.
class QZImageCollectionViewLayout {
public:
    // Four a row, squares of (screen width x 65 / 320) points, 10 points apart.
    QZImageCollectionViewLayout();

    double heightForNumberOfImages(std::int64_t count) const;

    std::int64_t numberOfImagesPerRow() const { return numberOfImagesPerRow_; }
    void setNumberOfImagesPerRow(std::int64_t count) { numberOfImagesPerRow_ = count; }
    platform::Size imageSize() const { return imageSize_; }
    void setImageSize(platform::Size size) { imageSize_ = size; }
    float imageSpacing() const { return imageSpacing_; }
    void setImageSpacing(float spacing) { imageSpacing_ = spacing; }

private:
    std::int64_t numberOfImagesPerRow_ = 4;
    platform::Size imageSize_;
    float imageSpacing_ = 10;
};
