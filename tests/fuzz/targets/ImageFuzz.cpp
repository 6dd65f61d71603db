// Pictures from outside (chat pictures, avatars, camera-roll imports): the
// decoder, and what the app then does with a decoded picture.
#include "FuzzTarget.h"

#include "platform/graphics/Image.h"

namespace {

// Re-encoding and resampling cost time in proportion to the pixels; beyond
// this the fuzzer learns nothing more from them.
constexpr int kMaxWorkedPixels = 512 * 512;

void fuzzImage(std::string_view data)
{
    const auto image = platform::Image::fromData(data, 2);
    if (!image)
        return;
    const int width = image->pixelWidth();
    const int height = image->pixelHeight();
    fuzzCheck(width > 0 && height > 0, "a decoded picture has pixels");
    image->colorAt(0, 0);
    image->colorAt(width - 1, height - 1);
    if (width * height > kMaxWorkedPixels)
        return;

    const auto png = platform::Image::fromData(image->pngData());
    fuzzCheck(png && png->pixelWidth() == width && png->pixelHeight() == height,
        "a decoded picture written as PNG reads back at its size");
    const auto jpeg = platform::Image::fromData(image->jpegData(0.6));
    fuzzCheck(jpeg && jpeg->pixelWidth() == width && jpeg->pixelHeight() == height,
        "a decoded picture written as JPEG reads back at its size");
    const auto size = image->size();
    image->scaledTo({ size.width / 3, size.height / 3 });
    image->croppedTo({ 1, 1, size.width - 1, size.height / 2 });
}

[[maybe_unused]] const bool registeredImage = registerFuzzTarget("image", fuzzImage);

} // namespace
