#include "QZImageCollectionViewLayout.h"

#include "platform/foundation/Screen.h"

QZImageCollectionViewLayout::QZImageCollectionViewLayout()
{
    const double side = platform::Screen::main().width() * 65 / 320;
    imageSize_ = { side, side };
}

double QZImageCollectionViewLayout::heightForNumberOfImages(std::int64_t count) const
{
    // A row count of zero or less would divide by zero; no grid has rows then.
    if (count <= 0 || numberOfImagesPerRow_ <= 0)
        return 0;
    const std::int64_t rows = (count + numberOfImagesPerRow_ - 1) / numberOfImagesPerRow_;
    return double(rows) * (imageSize_.height + imageSpacing_) - imageSpacing_;
}
