#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/devices/AssetsLibraryAsset.h"

namespace platform {

class PhotoAssetCollection;

enum class AssetsFilter { AllAssets, AllPhotos, AllVideos };

// A group of the older assets library: an album read through the library's
// current state each time it is asked, with the filter set on it.
class AssetsGroup {
public:
    using AssetBlock = std::function<void(const std::shared_ptr<AssetsLibraryAsset>& asset, std::size_t index, bool& stop)>;

    explicit AssetsGroup(std::shared_ptr<PhotoAssetCollection> collection);

    std::string name() const;
    // One of the group type bits (kAssetsGroupSavedPhotos ...).
    unsigned type() const;
    std::string url() const;
    static std::string urlForCollection(const std::string& collectionIdentifier);
    // The group type bit a collection is listed under; 0 for none.
    static unsigned typeOfCollection(const PhotoAssetCollection& collection);

    void setAssetsFilter(AssetsFilter filter) { filter_ = filter; }
    AssetsFilter assetsFilter() const { return filter_; }
    std::size_t numberOfAssets() const;
    // Oldest first, or newest first when `reverse`; stops when the block
    // sets `stop`.
    void enumerateAssets(const AssetBlock& block, bool reverse = false) const;

private:
    std::vector<std::shared_ptr<AssetsLibraryAsset>> assets() const;

    std::shared_ptr<PhotoAssetCollection> collection_;
    AssetsFilter filter_ = AssetsFilter::AllAssets;
};

} // namespace platform
