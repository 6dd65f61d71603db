#pragma once
#include <memory>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/TextLayout.h"

namespace platform {
class Image;
}

// An inline picture on a text line, lowered 3 points against the baseline so
// that it sits in the middle of Chinese text.
class QRBCenterAlignedTextAttachment {
public:
    static constexpr double kBelowBaseline = 3;

    explicit QRBCenterAlignedTextAttachment(std::shared_ptr<const platform::Image> image);

    const std::shared_ptr<const platform::Image>& image() const { return image_; }
    // Origin (0, -3) and the picture's size.
    platform::Rect attachmentBounds() const;
    // The picture as one character of the text.
    void appendTo(platform::AttributedString& text, const platform::TextAttributes& attributes = {}) const;

private:
    std::shared_ptr<const platform::Image> image_;
};
