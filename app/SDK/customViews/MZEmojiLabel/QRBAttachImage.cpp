/*
 * Adds a picture to a text as a placeholder of the picture's own size, where the system version
 * allows it.
 */
#include "SDK/customViews/MZEmojiLabel/QRBAttachImage.h"

#include <cstdlib>

#include "platform/foundation/Device.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/TextLayout.h"

namespace {

bool systemShowsAttachments()
{
    // Only the leading number counts: "10.3.1" gives 10, not 1.
    return std::atoi(platform::Device::current().systemVersion().c_str()) >= 8;
}

} // namespace

void qrb_appendImage(platform::AttributedString& text, const std::shared_ptr<platform::Image>& image)
{
    if (!image || !systemShowsAttachments())
        return;
    text.appendPlaceholder(image->size(), "attachment", 0, {}, image);
}
