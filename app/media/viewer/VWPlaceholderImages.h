#pragma once
#include <memory>

namespace platform {
class Image;
}

// Pictures the viewer draws in code.
class VWPlaceholderImages {
public:
    // A grey rounded triangle with a white exclamation mark on a clear
    // 320 x 480 point canvas: shown while a server picture loads and after
    // it failed. A new picture on every call.
    static std::shared_ptr<platform::Image> errorImage();
};
