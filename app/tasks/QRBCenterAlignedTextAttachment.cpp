/*
 * Puts an image into attributed text as a placeholder of the image's size, or of a default size
 * when there is none.
 */
#include "tasks/QRBCenterAlignedTextAttachment.h"

#include "platform/graphics/Image.h"

QRBCenterAlignedTextAttachment::QRBCenterAlignedTextAttachment(std::shared_ptr<const platform::Image> image)
    : image_(std::move(image))
{
}

platform::Rect QRBCenterAlignedTextAttachment::attachmentBounds() const
{
    const auto size = image_ ? image_->size() : platform::Size {};
    return { 0, -kBelowBaseline, size.width, size.height };
}

void QRBCenterAlignedTextAttachment::appendTo(platform::AttributedString& text, const platform::TextAttributes& attributes) const
{
    const auto bounds = attachmentBounds();
    // The bounds hold the drop as y = -3; negating it passes a positive 3.
    text.appendPlaceholder({ bounds.width(), bounds.height() }, "attachment", -bounds.y(), attributes, image_);
}
