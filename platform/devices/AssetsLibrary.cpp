/*
 * Answers both queries from the shared photo library, inside closures posted to the main run loop.
 * Each closure checks the authorization when it runs, not when the query was made, and reports a
 * refusal through the failure block if there is one. Otherwise it hands out new wrappers around
 * the library's collections or assets. The closures don't capture the AssetsLibrary object, which
 * has no state, so a pending query doesn't depend on its lifetime.
 */
#include "platform/devices/AssetsLibrary.h"

#include <algorithm>

#include "platform/devices/FetchResult.h"
#include "platform/devices/PhotoAsset.h"
#include "platform/devices/PhotoAssetCollection.h"
#include "platform/devices/PhotoLibrary.h"
#include "platform/foundation/RunLoop.h"

namespace platform {

namespace {
constexpr const char* kAssetsLibraryDeniedError = "User denied access";
}

void AssetsLibrary::enumerateGroupsWithTypes(unsigned types, GroupBlock block, FailureBlock failure)
{
    RunLoop::main().post([types, block = std::move(block), failure = std::move(failure)] {
        if (PhotoLibrary::authorizationStatus() != AuthorizationStatus::Authorized) {
            if (failure)
                failure(kAssetsLibraryDeniedError);
            return;
        }
        if (!block)
            return;
        bool stop = false;
        for (const auto& album : PhotoLibrary::shared().state()->albums) {
            // One bit in common is enough. With `types` 0 every album is skipped and only the
            // closing nullptr arrives.
            if ((AssetsGroup::typeOfCollection(*album.collection) & types) == 0)
                continue;
            block(std::make_shared<AssetsGroup>(album.collection), stop);
            // A block that sets `stop` ends the enumeration here and gets no closing nullptr.
            if (stop)
                return;
        }
        block(nullptr, stop);
    });
}

void AssetsLibrary::assetForURL(const std::string& url, AssetResult result, FailureBlock failure)
{
    RunLoop::main().post([url, result = std::move(result), failure = std::move(failure)] {
        if (PhotoLibrary::authorizationStatus() != AuthorizationStatus::Authorized) {
            if (failure)
                failure(kAssetsLibraryDeniedError);
            return;
        }
        if (!result)
            return;
        auto state = PhotoLibrary::shared().state();
        for (const auto& asset : state->assets) {
            if (asset->assetURL() != url)
                continue;
            // The photo stream's assets are not the library's own: the
            // framework cannot find them by address.
            bool inOwnAlbum = false;
            // One listing in an album other than the photo stream is enough: an asset in both
            // resolves, while one in the stream alone, or in no album, gives nullptr.
            for (const auto& album : state->albums)
                if (album.collection->assetCollectionSubtype() != kAssetCollectionSubtypeAlbumMyPhotoStream
                    && std::find(album.assetIds.begin(), album.assetIds.end(), asset->localIdentifier()) != album.assetIds.end())
                    inOwnAlbum = true;
            result(inOwnAlbum ? std::make_shared<AssetsLibraryAsset>(asset) : nullptr);
            return;
        }
        result(nullptr);
    });
}

} // namespace platform
