#pragma once
#include <memory>
#include <string>
#include <vector>

#include "media/QRBMetaImage.h"
#include "platform/foundation/Json.h"

// Lists of meta images mapped in order; entries whose value is absent are
// left out.
std::vector<QRBMetaImage::ImagePtr> toImages(const std::vector<QRBMetaImagePtr>& metaImages);
std::vector<std::string> toImageUrls(const std::vector<QRBMetaImagePtr>& metaImages);
std::vector<std::string> toImageIds(const std::vector<QRBMetaImagePtr>& metaImages);
Json toImageDicts(const std::vector<QRBMetaImagePtr>& metaImages);
// Each picture as a meta image of unknown origin.
std::vector<QRBMetaImagePtr> fromImages(const std::vector<QRBMetaImage::ImagePtr>& images);
// Each server dictionary as an uploaded meta image without a picture.
std::vector<QRBMetaImagePtr> fromImageDicts(const Json& dicts);
