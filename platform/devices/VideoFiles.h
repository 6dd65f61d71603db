#pragma once
#include <optional>
#include <string>

namespace platform {

class PhotoAsset;
class PhotoLibrary;

// The movie behind a video asset, as the library exports it for an upload:
// a small QuickTime file in the sandbox's tmp folder, written on the first
// request, whose bytes follow from the asset's identifier and duration, so
// every request for one asset gives the same bytes. Nothing for a picture
// or when the file cannot be written. Any thread.
std::optional<std::string> videoFileForAsset(const PhotoAsset& asset);
// The size of that movie in bytes (0 for a picture).
std::size_t videoFileSize(const PhotoAsset& asset);

// Adds a short sample video to the camera roll ("相机胶卷"), as a device
// that has filmed something holds one. Returns its identifier ("" when the
// library has no camera roll).
std::string addSampleVideo(PhotoLibrary& library, double duration = 4);

} // namespace platform
