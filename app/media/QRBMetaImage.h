#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Json.h"

namespace platform {
class Image;
}

// How a picked picture was taken.
enum QRBMetaImageShotType : unsigned {
    QRBMetaImageShotTypeAlbum = 0,
    QRBMetaImageShotTypeCamera = 1,
    QRBMetaImageShotTypeUnknown = 404,
};

// A picked picture with its date and how it was taken, and once it is on the
// server, the server's description of it ("url", "id"). Shared and changed
// in place by the upload.
class QRBMetaImage {
public:
    using ImagePtr = std::shared_ptr<platform::Image>;

    QRBMetaImage();
    explicit QRBMetaImage(ImagePtr image);
    QRBMetaImage(ImagePtr image, std::optional<double> date, unsigned shotType);
    QRBMetaImage(ImagePtr image, std::optional<double> date, unsigned shotType, Json imageDict);
    ~QRBMetaImage();

    const ImagePtr& image() const { return image_; }
    void setImage(ImagePtr image) { image_ = std::move(image); }
    // Seconds since 1970.
    const std::optional<double>& date() const { return date_; }
    void setDate(std::optional<double> date) { date_ = date; }
    unsigned shotType() const { return shotType_; }
    void setShotType(unsigned type) { shotType_ = type; }
    // Absent (null) until uploaded.
    const Json& imageDict() const { return *imageDict_; }
    void setImageDict(Json dict);
    bool hasImageDict() const;

    // "url" and "id" of the dictionary; nothing when absent or not a text.
    std::optional<std::string> imageUrl() const;
    std::optional<std::string> imageId() const;

    // Five lines of twelve blanks and one value each.
    std::string description() const;

private:
    ImagePtr image_;
    std::optional<double> date_;
    unsigned shotType_ = QRBMetaImageShotTypeUnknown;
    std::unique_ptr<Json> imageDict_;
};

using QRBMetaImagePtr = std::shared_ptr<QRBMetaImage>;
