#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// A rectangle of pixels.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PixelRect&) const = default;
};

// Where a new frame differs from the one on the screen, so that only that
// part travels to it. Frames are rows of 32-bit pixels; strides count pixels.
class FrameDiff {
public:
    // One rectangle per run of changed rows, as wide as the changes in it;
    // past maxRects the later runs join the last rectangle. Nothing when the
    // frames are the same.
    static std::vector<PixelRect> changedRects(const std::uint32_t* shown, std::size_t shownStride,
        const std::uint32_t* next, std::size_t nextStride, int width, int height, std::size_t maxRects = 8);
};

} // namespace platform
