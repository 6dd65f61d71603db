/*
 * Presents a photo collection as a group with a type bit, a URL and a filtered list of assets.
 * Nothing is cached: counting and enumerating both go through assets(), which reads the library's
 * readable state anew and applies the current filter, so two calls can differ if the library
 * changed in between.
 */
#include "platform/devices/AssetsGroup.h"

#include "platform/devices/FetchResult.h"
#include "platform/devices/PhotoAsset.h"
#include "platform/devices/PhotoAssetCollection.h"

namespace platform {

AssetsGroup::AssetsGroup(std::shared_ptr<PhotoAssetCollection> collection) : collection_(std::move(collection)) { }

std::string AssetsGroup::name() const
{
    return collection_->localizedTitle();
}

unsigned AssetsGroup::typeOfCollection(const PhotoAssetCollection& collection)
{
    switch (collection.assetCollectionSubtype()) {
    case kAssetCollectionSubtypeSmartAlbumUserLibrary: return kAssetsGroupSavedPhotos;
    case kAssetCollectionSubtypeAlbumMyPhotoStream: return kAssetsGroupPhotoStream;
    case kAssetCollectionSubtypeAlbumRegular: return kAssetsGroupAlbum;
    // Other subtypes have no group bit, so a mask test against the result never matches them.
    default: return 0;
    }
}

unsigned AssetsGroup::type() const
{
    return typeOfCollection(*collection_);
}

std::string AssetsGroup::urlForCollection(const std::string& collectionIdentifier)
{
    return "assets-library://group/?id=" + collectionIdentifier;
}

std::string AssetsGroup::url() const
{
    return urlForCollection(collection_->localIdentifier());
}

std::vector<std::shared_ptr<AssetsLibraryAsset>> AssetsGroup::assets() const
{
    std::vector<std::shared_ptr<AssetsLibraryAsset>> out;
    for (const auto& a : readablePhotoLibraryState()->assetsInCollection(collection_->localIdentifier())) {
        const bool keep = filter_ == AssetsFilter::AllAssets
            || (filter_ == AssetsFilter::AllPhotos && a->mediaType() == AssetMediaType::Image)
            || (filter_ == AssetsFilter::AllVideos && a->mediaType() == AssetMediaType::Video);
        if (keep)
            out.push_back(std::make_shared<AssetsLibraryAsset>(a));
    }
    return out;
}

std::size_t AssetsGroup::numberOfAssets() const
{
    return assets().size();
}

void AssetsGroup::enumerateAssets(const AssetBlock& block, bool reverse) const
{
    // One list is taken up front, so the indexes stay consistent for the whole walk whatever the
    // block does.
    const auto list = assets();
    bool stop = false;
    for (std::size_t k = 0; k < list.size() && !stop; ++k) {
        // The index handed over is the place in forward order: with three assets in reverse, the
        // block gets 2, 1, 0. An empty list never reaches this subtraction.
        const std::size_t i = reverse ? list.size() - 1 - k : k;
        block(list[i], i, stop);
    }
}

} // namespace platform
