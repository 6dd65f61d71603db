#pragma once
#include <memory>
#include <optional>
#include <string>

namespace platform {

class Image;
class PhotoAsset;

enum class AssetsLibraryAssetType { Photo, Video, Unknown };

// An asset as the older assets library gives it: type, duration, date, a
// small thumbnail and its default representation.
class AssetsLibraryAsset {
public:
    // The stored form of the asset: its address, scale and pictures.
    class Representation {
    public:
        explicit Representation(std::shared_ptr<PhotoAsset> asset) : asset_(std::move(asset)) { }
        std::string url() const;
        double scale() const { return 1; }
        // Fitted into the main screen's size in pixels; nullptr when the data
        // does not decode.
        std::shared_ptr<Image> fullScreenImage() const;
        std::shared_ptr<Image> fullResolutionImage() const;

    private:
        std::shared_ptr<PhotoAsset> asset_;
    };

    explicit AssetsLibraryAsset(std::shared_ptr<PhotoAsset> asset) : asset_(std::move(asset)) { }

    AssetsLibraryAssetType type() const;
    // Seconds for a video, nothing otherwise.
    std::optional<double> duration() const;
    std::optional<double> date() const;
    // A square of 150 pixels covered by the picture.
    std::shared_ptr<Image> thumbnail() const;
    Representation defaultRepresentation() const { return Representation(asset_); }
    const std::shared_ptr<PhotoAsset>& photoAsset() const { return asset_; }

private:
    std::shared_ptr<PhotoAsset> asset_;
};

} // namespace platform
