#pragma once
#include <cstdint>
#include <memory>
#include <vector>

class VWImage;

// The viewer's list of pictures.
class VWImageSource {
public:
    virtual ~VWImageSource() = default;
    // The index must be below the count.
    virtual std::shared_ptr<VWImage> operator[](std::size_t index) const = 0;
    // An index at or beyond the count changes nothing.
    virtual void replaceImageAt(std::size_t index, std::shared_ptr<VWImage> image) = 0;
    virtual const std::vector<std::shared_ptr<VWImage>>& images() const = 0;
    virtual std::int64_t numberOfImages() const = 0;
};
