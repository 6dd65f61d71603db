/*
 * Converts between lists of meta images and plain lists of pictures, URLs, ids or dictionaries. A
 * skipped entry leaves no gap, so a result can be shorter than its input and must not be matched
 * to it by index.
 */
#include "media/QRBMetaImageConvenience.h"

#include <nlohmann/json.hpp>

std::vector<QRBMetaImage::ImagePtr> toImages(const std::vector<QRBMetaImagePtr>& metaImages)
{
    std::vector<QRBMetaImage::ImagePtr> out;
    for (const auto& m : metaImages)
        if (m && m->image())
            out.push_back(m->image());
    return out;
}

std::vector<std::string> toImageUrls(const std::vector<QRBMetaImagePtr>& metaImages)
{
    std::vector<std::string> out;
    // A null entry gives no URL, just like one without a dictionary; an empty string stored as the
    // URL is still passed on.
    for (const auto& m : metaImages)
        if (auto url = m ? m->imageUrl() : std::nullopt)
            out.push_back(*url);
    return out;
}

std::vector<std::string> toImageIds(const std::vector<QRBMetaImagePtr>& metaImages)
{
    std::vector<std::string> out;
    for (const auto& m : metaImages)
        if (auto id = m ? m->imageId() : std::nullopt)
            out.push_back(*id);
    return out;
}

Json toImageDicts(const std::vector<QRBMetaImagePtr>& metaImages)
{
    // Starting from an array makes the empty result [] rather than null.
    Json out = Json::array();
    for (const auto& m : metaImages)
        if (m && m->hasImageDict())
            out.push_back(m->imageDict());
    return out;
}

std::vector<QRBMetaImagePtr> fromImages(const std::vector<QRBMetaImage::ImagePtr>& images)
{
    std::vector<QRBMetaImagePtr> out;
    for (const auto& image : images)
        if (image)
            out.push_back(std::make_shared<QRBMetaImage>(image));
    return out;
}

std::vector<QRBMetaImagePtr> fromImageDicts(const Json& dicts)
{
    std::vector<QRBMetaImagePtr> out;
    // A single dictionary that is not wrapped in an array gives an empty list.
    if (!dicts.is_array())
        return out;
    for (const auto& dict : dicts)
        if (dict.is_object())
            out.push_back(std::make_shared<QRBMetaImage>(nullptr, std::nullopt, QRBMetaImageShotTypeUnknown, dict));
    return out;
}
