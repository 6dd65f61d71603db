/*
 * Looks up assets and albums in one library state by walking its lists from the front, so the
 * first match wins and an unknown identifier gives null or an empty list.
 */
#include "platform/devices/PhotoLibraryState.h"

#include "platform/devices/PhotoAsset.h"
#include "platform/devices/PhotoAssetCollection.h"

namespace platform {

std::shared_ptr<PhotoAsset> PhotoLibraryState::asset(const std::string& localIdentifier) const
{
    for (const auto& a : assets)
        if (a->localIdentifier() == localIdentifier)
            return a;
    return nullptr;
}

// The result points into this state's own album list, so the caller must keep the state alive
// while using it.
const PhotoLibraryState::Album* PhotoLibraryState::album(const std::string& collectionIdentifier) const
{
    for (const auto& a : albums)
        if (a.collection->localIdentifier() == collectionIdentifier)
            return &a;
    return nullptr;
}

// Keeps the album's order, not the library's; an identifier with no asset in this state is
// skipped, so the result can be shorter than assetIds.
std::vector<std::shared_ptr<PhotoAsset>> PhotoLibraryState::assetsInCollection(const std::string& collectionIdentifier) const
{
    std::vector<std::shared_ptr<PhotoAsset>> out;
    if (const Album* a = album(collectionIdentifier))
        for (const auto& id : a->assetIds)
            if (auto found = asset(id))
                out.push_back(std::move(found));
    return out;
}

} // namespace platform
