/*
 * Turns either kind of picked asset into an image before returning, so the caller's thread waits
 * while the data are read. A null asset or one that is not a still picture is turned away before
 * any reading starts.
 */
#include "media/picker/PickedAssetPicture.h"

#include "platform/devices/AssetsLibraryAsset.h"
#include "platform/devices/ImageManager.h"
#include "platform/devices/PhotoAsset.h"
#include "platform/graphics/Image.h"

std::shared_ptr<platform::Image> pictureOfPickedAsset(const PVPickedAsset& asset)
{
    if (const auto* photo = std::get_if<std::shared_ptr<platform::PhotoAsset>>(&asset)) {
        if (!*photo || (*photo)->mediaType() != platform::AssetMediaType::Image)
            return nullptr;
        std::shared_ptr<platform::Image> picture;
        platform::ImageRequestOptions options;
        // The handler fills a local that is returned straight after the call, so it must have run
        // by then.
        options.synchronous = true;
        platform::ImageManager::defaultManager().requestImageDataForAsset(*photo, &options,
            [&picture](std::optional<std::string> data, std::string) {
                if (data)
                    picture = platform::Image::fromData(*data);
            });
        return picture;
    }
    if (const auto* old = std::get_if<std::shared_ptr<platform::AssetsLibraryAsset>>(&asset)) {
        if (!*old || (*old)->type() != platform::AssetsLibraryAssetType::Photo)
            return nullptr;
        return (*old)->defaultRepresentation().fullScreenImage();
    }
    // Reached when the variant holds neither of the two kinds above.
    return nullptr;
}
