#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class Image;

// Saves a picture into the device's album: a new photo at the end of the
// camera roll, dated now. The completion (error text on failure) runs on the
// main loop.
void imageWriteToSavedPhotosAlbum(const std::shared_ptr<Image>& image,
    std::function<void(const std::optional<std::string>& error)> completion = nullptr);

} // namespace platform
