#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/devices/PhotoTypes.h"
#include "platform/graphics/Geometry.h"

namespace platform {

class Image;
class PhotoAsset;

struct ImageRequestOptions {
    // The result comes before the request returns, on the calling thread.
    bool synchronous = false;
};

// Pictures of the photo library's assets. Asynchronous requests deliver on
// the main loop; synchronous ones on the calling thread.
class ImageManager {
public:
    using RequestId = int;
    using ImageHandler = std::function<void(std::shared_ptr<Image> result)>;
    // The asset's JPEG bytes (nothing for a video) and their type.
    using DataHandler = std::function<void(std::optional<std::string> data, std::string dataUTI)>;

    static ImageManager& defaultManager();

    ImageManager() = default;
    virtual ~ImageManager() = default;
    ImageManager(const ImageManager&) = delete;
    ImageManager& operator=(const ImageManager&) = delete;

    // At about the target size in pixels (a side of 0 or less: the full
    // picture), scaled by the content mode; nullptr when it cannot be made.
    RequestId requestImageForAsset(const std::shared_ptr<PhotoAsset>& asset, Size targetSize, ImageContentMode mode,
        const ImageRequestOptions* options, ImageHandler handler);
    RequestId requestImageDataForAsset(const std::shared_ptr<PhotoAsset>& asset, const ImageRequestOptions* options,
        DataHandler handler);

    // How many pictures were decoded for this manager, for tests of caching.
    int decodeCount() const { return decodes_.load(); }

protected:
    // The picture at the size, made now.
    std::shared_ptr<Image> makeImage(const PhotoAsset& asset, Size targetSize, ImageContentMode mode);
    // A prepared picture, if the manager keeps one.
    virtual std::shared_ptr<Image> preparedImage(const PhotoAsset&, Size, ImageContentMode) { return nullptr; }

private:
    std::atomic<int> nextRequest_ { 1 };
    std::atomic<int> decodes_ { 0 };
};

} // namespace platform
