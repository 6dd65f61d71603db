/*
 * Builds album descriptions and fetches them by type and subtype. As with assets, the fetch is a
 * query over a library state, kept by the result so that it can be repeated after a change.
 */
#include "platform/devices/PhotoAssetCollection.h"

#include "platform/devices/FetchResult.h"
#include "platform/devices/PhotoLibrary.h"

namespace platform {

PhotoAssetCollection::PhotoAssetCollection(std::string localIdentifier, AssetCollectionType type, long subtype,
    std::string title)
    : id_(std::move(localIdentifier)), type_(type), subtype_(subtype), title_(std::move(title))
{
}

FetchResult<PhotoAssetCollection> PhotoAssetCollection::fetchAssetCollectionsWithType(AssetCollectionType type,
    long subtype)
{
    auto query = [type, subtype](const PhotoLibraryState& state) {
        std::vector<std::shared_ptr<PhotoAssetCollection>> out;
        for (const auto& album : state.albums) {
            // Entries are shared, not copied, so a result holds the very collection objects the
            // library holds. They carry no asset list; that stays in the state's album entry.
            const auto& c = album.collection;
            if (c->assetCollectionType() == type
                && (subtype == kAssetCollectionSubtypeAny || c->assetCollectionSubtype() == subtype))
                out.push_back(c);
        }
        return out;
    };
    return FetchResult<PhotoAssetCollection>(std::move(query));
}

} // namespace platform
