/*
 * Implements an asset's address and the fetch of a collection's assets. The fetch builds a query
 * that filters a given library state and hands it to a FetchResult, so the same query can be run
 * again on a later state.
 */
#include "platform/devices/PhotoAsset.h"

#include "platform/devices/FetchResult.h"
#include "platform/devices/PhotoAssetCollection.h"
#include "platform/devices/PhotoLibrary.h"

namespace platform {

PhotoAsset::PhotoAsset(std::string localIdentifier, Seed seed, int revision)
    : id_(std::move(localIdentifier)), seed_(std::move(seed)), revision_(revision)
{
}

std::string PhotoAsset::assetURL() const
{
    const char* ext = seed_.mediaType == AssetMediaType::Video ? "MOV" : "JPG";
    // For an image with identifier asset-3 the last part reads asset.JPG?id=asset-3&ext=JPG.
    return std::string("assets-library://asset/asset.") + ext + "?id=" + id_ + "&ext=" + ext;
}

FetchResult<PhotoAsset> PhotoAsset::fetchAssetsInAssetCollection(const std::shared_ptr<PhotoAssetCollection>& collection,
    const FetchOptions& options)
{
    const std::string id = collection ? collection->localIdentifier() : std::string();
    // Identifier and options are captured by value because the query outlives this call. With no
    // media type in the options every asset of the collection passes.
    auto query = [id, options](const PhotoLibraryState& state) {
        std::vector<std::shared_ptr<PhotoAsset>> out;
        for (const auto& asset : state.assetsInCollection(id))
            if (!options.mediaType || asset->mediaType() == *options.mediaType)
                out.push_back(asset);
        return out;
    };
    return FetchResult<PhotoAsset>(std::move(query));
}

} // namespace platform
