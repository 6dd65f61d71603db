#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/graphics/Geometry.h"

namespace platform {
class Image;
}

// One picture of the image viewer: a server address (possibly a size
// variant), a file the app made, or a ready picture.
class VWImage {
public:
    virtual ~VWImage() = default;

    // The server address or the file's path; empty for a ready picture.
    virtual const std::string& URL() const = 0;
    // Whether URL() is a file on this device. Only the app's own items are:
    // an address that came with server data is never read as a file.
    virtual bool isFileURL() const = 0;
    virtual const std::string& title() const = 0;
    virtual platform::Size size() const = 0;
    virtual void setSize(platform::Size size) = 0;
    virtual std::shared_ptr<platform::Image> image() const = 0;
    virtual void setImage(std::shared_ptr<platform::Image> image) = 0;
    virtual bool didFail() const = 0;
    virtual void setFailed(bool failed) = 0;
    // The full picture's bytes; 0 when not known.
    virtual std::uint64_t originalLength() const = 0;
    virtual void setOriginalLength(std::uint64_t length) = 0;
    virtual std::shared_ptr<platform::Image> smallImage() const = 0;
    virtual void setSmallImage(std::shared_ptr<platform::Image> image) = 0;
    // Shown while the item's address downloads.
    virtual std::shared_ptr<platform::Image> middleImage() const = 0;
    virtual void setMiddleImage(std::shared_ptr<platform::Image> image) = 0;
};
