#pragma once
#include <optional>
#include <string_view>
#include <utility>

namespace platform {

// A JPEG's width and height in pixels from its header alone, nothing
// decoded; nothing for data that is no JPEG, or one larger than an image
// may be.
std::optional<std::pair<int, int>> jpegPixelSize(std::string_view bytes);

} // namespace platform
