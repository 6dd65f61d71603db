#pragma once
#include "platform/graphics/Geometry.h"

// How the image grid lays its pictures out: so many to a row, each of one
// size, a fixed spacing between them both ways. A plain value; copy freely.
class QZImageCollectionViewLayout {
public:
    static constexpr int kDefaultImagesPerRow = 4;
    static constexpr double kDefaultImageSpacing = 10;

    // Four to a row, each side 65 points on a 320-point screen and in
    // proportion on others, 10 points apart.
    QZImageCollectionViewLayout();

    int numberOfImagesPerRow() const { return numberOfImagesPerRow_; }
    void setNumberOfImagesPerRow(int count) { numberOfImagesPerRow_ = count; }
    platform::Size imageSize() const { return imageSize_; }
    void setImageSize(platform::Size size) { imageSize_ = size; }
    double imageSpacing() const { return imageSpacing_; }
    void setImageSpacing(double spacing) { imageSpacing_ = spacing; }

private:
    int numberOfImagesPerRow_ = kDefaultImagesPerRow;
    platform::Size imageSize_;
    double imageSpacing_ = kDefaultImageSpacing;
};
