/*
 * Keeps a picture together with its date, its shot type and the server's dictionary for it. The
 * constructors that take a picture delegate to the longest one, which stores the dictionary
 * through setImageDict, so the held Json is either an object or null. The url and id getters rest
 * on that rule and share one lookup helper.
 */
#include "media/QRBMetaImage.h"

#include <nlohmann/json.hpp>

#include "platform/graphics/Image.h"

QRBMetaImage::QRBMetaImage() : imageDict_(std::make_unique<Json>()) { }

QRBMetaImage::QRBMetaImage(ImagePtr image) : QRBMetaImage(std::move(image), std::nullopt, QRBMetaImageShotTypeUnknown) { }

QRBMetaImage::QRBMetaImage(ImagePtr image, std::optional<double> date, unsigned shotType)
    : QRBMetaImage(std::move(image), date, shotType, Json())
{
}

QRBMetaImage::QRBMetaImage(ImagePtr image, std::optional<double> date, unsigned shotType, Json imageDict)
    : image_(std::move(image)), date_(date), shotType_(shotType), imageDict_(std::make_unique<Json>())
{
    // Going through the setter applies the object check here too: an array or a string handed in
    // ends up as null, and hasImageDict() is false.
    setImageDict(std::move(imageDict));
}

QRBMetaImage::~QRBMetaImage() = default;

void QRBMetaImage::setImageDict(Json dict)
{
    // Only a dictionary describes an uploaded picture.
    *imageDict_ = dict.is_object() ? std::move(dict) : Json();
}

bool QRBMetaImage::hasImageDict() const
{
    return imageDict_->is_object();
}

namespace {
std::optional<std::string> metaImageText(const Json& dict, const char* key)
{
    if (!dict.is_object())
        return std::nullopt;
    const auto found = dict.find(key);
    // A number under the key counts as absent, so {"id": 7} gives nothing rather than "7".
    if (found == dict.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}
} // namespace

std::optional<std::string> QRBMetaImage::imageUrl() const
{
    return metaImageText(*imageDict_, "url");
}

std::optional<std::string> QRBMetaImage::imageId() const
{
    return metaImageText(*imageDict_, "id");
}

std::string QRBMetaImage::description() const
{
    const std::string pad(12, ' ');
    std::string picture = "(null)";
    if (image_)
        picture = "<Image " + std::to_string(image_->pixelWidth()) + "x" + std::to_string(image_->pixelHeight()) + ">";
    return pad + "QRBMetaImage\n" + pad + picture + "\n" + pad + (date_ ? std::to_string(*date_) : "(null)") + "\n"
        + pad + std::to_string(shotType_) + "\n" + pad + (hasImageDict() ? imageDict_->dump() : "(null)");
}
