#pragma once
#include <memory>

namespace platform {

class Image;

// Pictures a stand-in device shows where a real one would show what its
// camera sees or what its owner photographed: a landscape under a sky, its
// colours chosen by the variant, drawn at any size (a portrait, a panorama).
std::shared_ptr<Image> samplePicture(int pixelWidth, int pixelHeight, int variant);

} // namespace platform
