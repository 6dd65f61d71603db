/*
 * Presents a PhotoAsset in the older framework's terms, computing each answer from the asset when
 * asked. Pictures are decoded from the asset's JPEG data on every call and nothing is cached, so
 * callers that need one repeatedly should hold on to it. A wrapper around a null asset answers
 * with an empty address, Unknown, nullopt or nullptr.
 */
#include "platform/devices/AssetsLibraryAsset.h"

#include "platform/devices/PhotoAsset.h"
#include "platform/foundation/Screen.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageOperations.h"

namespace platform {

std::string AssetsLibraryAsset::Representation::url() const
{
    return asset_ ? asset_->assetURL() : std::string();
}

std::shared_ptr<Image> AssetsLibraryAsset::Representation::fullResolutionImage() const
{
    return asset_ ? Image::fromData(asset_->jpegData()) : nullptr;
}

std::shared_ptr<Image> AssetsLibraryAsset::Representation::fullScreenImage() const
{
    auto full = fullResolutionImage();
    if (!full)
        return nullptr;
    const Screen& screen = Screen::main();
    const int w = bitmapPixels(screen.width(), screen.scale());
    const int h = bitmapPixels(screen.height(), screen.scale());
    // Only a picture that exceeds the screen on some side is scaled, so small ones are not
    // enlarged. On a screen of 640 by 960 pixels an 800 by 600 picture goes on to the resize for
    // its width alone.
    if (full->pixelWidth() <= w && full->pixelHeight() <= h)
        return full;
    return resizedImageWithFit(*full, ResizeFit::AspectFit, w, h);
}

AssetsLibraryAssetType AssetsLibraryAsset::type() const
{
    switch (asset_ ? asset_->mediaType() : AssetMediaType::Unknown) {
    case AssetMediaType::Image: return AssetsLibraryAssetType::Photo;
    case AssetMediaType::Video: return AssetsLibraryAssetType::Video;
    default: return AssetsLibraryAssetType::Unknown;
    }
}

std::optional<double> AssetsLibraryAsset::duration() const
{
    if (type() != AssetsLibraryAssetType::Video)
        return std::nullopt;
    // No null check is needed: type() gives Video only when there is an asset.
    return asset_->duration();
}

std::optional<double> AssetsLibraryAsset::date() const
{
    return asset_ ? asset_->creationDate() : std::nullopt;
}

std::shared_ptr<Image> AssetsLibraryAsset::thumbnail() const
{
    auto full = asset_ ? Image::fromData(asset_->jpegData()) : nullptr;
    return full ? resizedImageWithFit(*full, ResizeFit::AspectFill, 150, 150) : nullptr;
}

} // namespace platform
