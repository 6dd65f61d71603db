#pragma once
#include <string>
#include <string_view>

namespace platform {

// The media type the system gives a file by its extension (without the dot,
// any case); "application/octet-stream" for extensions it does not know.
std::string mimeTypeForExtension(std::string_view extension);

// The same, for the extension of a path's last component.
std::string mimeTypeForPath(std::string_view path);

} // namespace platform
