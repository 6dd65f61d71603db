/*
 * Serves pictures and raw JPEG data of photo assets. A picture request tries the preparedImage
 * hook, then decodes through makeImage; this happens on the calling thread even for asynchronous
 * requests, where only the handler call is posted to the main loop.
 */
#include "platform/devices/ImageManager.h"

#include "platform/devices/PhotoAsset.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageOperations.h"

namespace platform {

ImageManager& ImageManager::defaultManager()
{
    static ImageManager* manager = new ImageManager();
    return *manager;
}

std::shared_ptr<Image> ImageManager::makeImage(const PhotoAsset& asset, Size targetSize, ImageContentMode mode)
{
    ++decodes_;
    // A side below 1 would become 0 in the integer conversion further down, so it selects the full
    // picture instead.
    const bool sized = targetSize.width >= 1 && targetSize.height >= 1;
    if (!sized)
        return Image::fromData(asset.jpegData());
    const int w = static_cast<int>(targetSize.width);
    const int h = static_cast<int>(targetSize.height);
    const bool fill = mode == ImageContentMode::AspectFill;
    // A thumbnail decodes only the pixels it needs.
    auto decoded = Image::fromData(asset.jpegData(), Image::Cover { w, h, fill });
    if (!decoded)
        return nullptr;
    // The decode only yields enough pixels to cover the target; this step brings the picture to
    // the requested fit.
    return resizedImageWithFit(*decoded, fill ? ResizeFit::AspectFill : ResizeFit::AspectFit, w, h);
}

ImageManager::RequestId ImageManager::requestImageForAsset(const std::shared_ptr<PhotoAsset>& asset, Size targetSize,
    ImageContentMode mode, const ImageRequestOptions* options, ImageHandler handler)
{
    const RequestId id = nextRequest_++;
    std::shared_ptr<Image> result;
    // A null asset is not an error here: the handler still runs, with a null image.
    if (asset) {
        result = preparedImage(*asset, targetSize, mode);
        if (!result)
            result = makeImage(*asset, targetSize, mode);
    }
    // Without a handler the picture has still been made and counted; only delivery is skipped.
    if (!handler)
        return id;
    // Null options mean asynchronous delivery.
    if (options && options->synchronous)
        handler(std::move(result));
    else
        RunLoop::main().post([handler = std::move(handler), result = std::move(result)] { handler(result); });
    return id;
}

ImageManager::RequestId ImageManager::requestImageDataForAsset(const std::shared_ptr<PhotoAsset>& asset,
    const ImageRequestOptions* options, DataHandler handler)
{
    const RequestId id = nextRequest_++;
    std::optional<std::string> data;
    // For a null asset or one that is not an image, data stays empty, yet the handler is still
    // called with the same type string.
    if (asset && asset->mediaType() == AssetMediaType::Image)
        data = asset->jpegData();
    if (!handler)
        return id;
    if (options && options->synchronous)
        handler(std::move(data), "public.jpeg");
    else
        RunLoop::main().post([handler = std::move(handler), data = std::move(data)] { handler(data, "public.jpeg"); });
    return id;
}

} // namespace platform
