#pragma once
#include <memory>
#include <string>

#include "platform/devices/PhotoTypes.h"

namespace platform {

template <class T> class FetchResult;

// An album of the photo library: a built-in one (smart album) or one of the
// user's. Which assets it holds is the library's to say.
class PhotoAssetCollection {
public:
    PhotoAssetCollection(std::string localIdentifier, AssetCollectionType type, long subtype, std::string title);

    const std::string& localIdentifier() const { return id_; }
    AssetCollectionType assetCollectionType() const { return type_; }
    long assetCollectionSubtype() const { return subtype_; }
    const std::string& localizedTitle() const { return title_; }

    // Every collection of the type whose subtype matches (Any for all), in
    // the library's order.
    static FetchResult<PhotoAssetCollection> fetchAssetCollectionsWithType(AssetCollectionType type, long subtype);

private:
    std::string id_;
    AssetCollectionType type_;
    long subtype_;
    std::string title_;
};

} // namespace platform
