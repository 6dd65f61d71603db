#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "platform/devices/ImageManager.h"

namespace platform {

// An image manager that prepares the pictures of assets ahead of time, at one
// size and mode each, and answers requests for exactly those from what it
// prepared. It records what it caches so that tests can see the band a
// scrolling grid keeps warm.
class CachingImageManager : public ImageManager {
public:
    void startCachingImagesForAssets(const std::vector<std::shared_ptr<PhotoAsset>>& assets, Size targetSize,
        ImageContentMode mode);
    void stopCachingImagesForAssets(const std::vector<std::shared_ptr<PhotoAsset>>& assets, Size targetSize,
        ImageContentMode mode);
    void stopCachingImagesForAllAssets();

    // Identifiers of the assets being cached now, in no particular order.
    std::vector<std::string> cachedAssetIdentifiers() const;
    int startCount() const { return starts_; }
    int stopCount() const { return stops_; }

protected:
    std::shared_ptr<Image> preparedImage(const PhotoAsset& asset, Size size, ImageContentMode mode) override;

private:
    using Key = std::tuple<std::string, int, double, double, int>;  // id, revision, size, mode
    static Key keyFor(const PhotoAsset& asset, Size size, ImageContentMode mode);

    mutable std::mutex m_;
    std::map<Key, std::shared_ptr<Image>> cache_;
    int starts_ = 0;
    int stops_ = 0;
};

} // namespace platform
