/*
 * Decodes pictures ahead of need and keeps them in a map under one mutex. The base class asks
 * preparedImage first when a picture is requested and decodes for itself on a miss; such a picture
 * is not added to the cache.
 */
#include "platform/devices/CachingImageManager.h"

#include <set>

#include "platform/devices/PhotoAsset.h"

namespace platform {

// The revision is part of the key, so an asset with a new revision misses the picture made from
// the old one. Sizes must match exactly.
CachingImageManager::Key CachingImageManager::keyFor(const PhotoAsset& asset, Size size, ImageContentMode mode)
{
    return { asset.localIdentifier(), asset.revision(), size.width, size.height, static_cast<int>(mode) };
}

void CachingImageManager::startCachingImagesForAssets(const std::vector<std::shared_ptr<PhotoAsset>>& assets,
    Size targetSize, ImageContentMode mode)
{
    for (const auto& asset : assets) {
        if (!asset)
            continue;
        const Key key = keyFor(*asset, targetSize, mode);
        {
            std::lock_guard lock(m_);
            // Counts each non-null asset asked for, even one already cached.
            ++starts_;
            if (cache_.count(key))
                continue;
        }
        // Decoding runs without the lock so that lookups need not wait for it. Two threads may
        // then decode the same key, and the later result replaces the earlier.
        auto image = makeImage(*asset, targetSize, mode);
        std::lock_guard lock(m_);
        cache_[key] = std::move(image);
    }
}

void CachingImageManager::stopCachingImagesForAssets(const std::vector<std::shared_ptr<PhotoAsset>>& assets,
    Size targetSize, ImageContentMode mode)
{
    std::lock_guard lock(m_);
    for (const auto& asset : assets) {
        if (!asset)
            continue;
        ++stops_;
        cache_.erase(keyFor(*asset, targetSize, mode));
    }
}

void CachingImageManager::stopCachingImagesForAllAssets()
{
    std::lock_guard lock(m_);
    cache_.clear();
}

std::vector<std::string> CachingImageManager::cachedAssetIdentifiers() const
{
    std::lock_guard lock(m_);
    // One asset may be cached at several sizes or modes; the set lists it once.
    std::set<std::string> ids;
    for (const auto& [key, image] : cache_)
        ids.insert(std::get<0>(key));
    return { ids.begin(), ids.end() };
}

std::shared_ptr<Image> CachingImageManager::preparedImage(const PhotoAsset& asset, Size size, ImageContentMode mode)
{
    std::lock_guard lock(m_);
    const auto found = cache_.find(keyFor(asset, size, mode));
    return found == cache_.end() ? nullptr : found->second;
}

} // namespace platform
