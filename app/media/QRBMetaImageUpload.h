#pragma once
#include <cstddef>
#include <functional>
#include <vector>

#include "media/QRBMetaImage.h"
#include "platform/foundation/Json.h"

// The extra upload fields of one picture, given the meta image and its
// position in the list handed in.
using QRBMetaImageParamFactory = std::function<Json(const QRBMetaImage& metaImage, std::size_t index)>;

constexpr const char* kMetaImageUploadApi = "files/uploader";
constexpr double kMetaImageUploadSide = 1500;

// Sends the pictures that are not on the server yet, one after another, each
// scaled to 1500 on its longer side, and gives each its server dictionary.
// With `needStoreToCache` the original pictures go into the shared image
// cache under their server URLs, so that the size variants show at once. The
// completion gets true when every picture is on the server (at once, before
// returning, when none was pending). A failure part-way keeps the
// dictionaries of the pictures that did go up, so a retry sends only the rest.
void uploadMetaImages(const std::vector<QRBMetaImagePtr>& metaImages, QRBMetaImageParamFactory paramFactory,
    bool needStoreToCache, std::function<void(bool succeeded)> thenDo);

// Each picture scaled so that its longer side is exactly 1500 (smaller ones
// enlarged), drawn at scale 1.
std::vector<QRBMetaImage::ImagePtr> preprocessImagesForUpload(const std::vector<QRBMetaImage::ImagePtr>& images);
