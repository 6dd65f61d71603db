#pragma once
#include <memory>

#include "media/picker/PVImagePickerControllerDelegate.h"

namespace platform {
class Image;
}

// The picture of a picked asset, read in full on the calling thread; nothing
// for a video or data that do not decode.
std::shared_ptr<platform::Image> pictureOfPickedAsset(const PVPickedAsset& asset);
