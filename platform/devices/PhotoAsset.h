#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/devices/PhotoTypes.h"

namespace platform {

class PhotoAssetCollection;
template <class T> class FetchResult;

// One picture or video of the photo library. An asset is a value: a change
// in the library makes a new object with the same identifier and a higher
// revision. Its data are JPEG bytes (for a video, its poster frame).
class PhotoAsset {
public:
    struct Seed {
        AssetMediaType mediaType = AssetMediaType::Image;
        std::uint64_t mediaSubtypes = 0;
        double duration = 0;                 // seconds, videos
        std::optional<double> creationDate;  // seconds since 1970
        int pixelWidth = 0;
        int pixelHeight = 0;
        std::string jpegData;
    };

    PhotoAsset(std::string localIdentifier, Seed seed, int revision = 0);

    const std::string& localIdentifier() const { return id_; }
    AssetMediaType mediaType() const { return seed_.mediaType; }
    std::uint64_t mediaSubtypes() const { return seed_.mediaSubtypes; }
    double duration() const { return seed_.duration; }
    const std::optional<double>& creationDate() const { return seed_.creationDate; }
    int pixelWidth() const { return seed_.pixelWidth; }
    int pixelHeight() const { return seed_.pixelHeight; }
    const std::string& jpegData() const { return seed_.jpegData; }
    const Seed& seed() const { return seed_; }
    int revision() const { return revision_; }
    // Its address in the older assets library.
    std::string assetURL() const;

    // The assets of a collection in the library's own order.
    static FetchResult<PhotoAsset> fetchAssetsInAssetCollection(const std::shared_ptr<PhotoAssetCollection>& collection,
        const FetchOptions& options = {});

private:
    std::string id_;
    Seed seed_;
    int revision_ = 0;
};

} // namespace platform
