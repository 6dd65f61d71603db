#pragma once
#include <memory>
#include <string>
#include <vector>

namespace platform {

class PhotoAsset;
class PhotoAssetCollection;

// The photo library at one moment: every asset in the library's order and
// every album with the identifiers of its assets in the album's order. The
// library hands out each state as a whole and never changes it afterwards.
struct PhotoLibraryState {
    struct Album {
        std::shared_ptr<PhotoAssetCollection> collection;
        std::vector<std::string> assetIds;
    };

    std::vector<std::shared_ptr<PhotoAsset>> assets;
    std::vector<Album> albums;

    std::shared_ptr<PhotoAsset> asset(const std::string& localIdentifier) const;
    const Album* album(const std::string& collectionIdentifier) const;
    std::vector<std::shared_ptr<PhotoAsset>> assetsInCollection(const std::string& collectionIdentifier) const;
};

} // namespace platform
