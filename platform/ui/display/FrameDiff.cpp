/*
 * Compares two frames row by row, top to bottom, and gathers the rows that differ into rectangles,
 * reading both frames and writing neither.
 */
#include "platform/ui/display/FrameDiff.h"

#include <algorithm>
#include <cstring>

namespace platform {

std::vector<PixelRect> FrameDiff::changedRects(const std::uint32_t* shown, std::size_t shownStride,
    const std::uint32_t* next, std::size_t nextStride, int width, int height, std::size_t maxRects)
{
    std::vector<PixelRect> rects;
    if (!shown || !next || width <= 0 || height <= 0)
        return rects;
    // At least one, so that the first changed row makes a rectangle and back() below never meets
    // an empty list.
    maxRects = std::max<std::size_t>(1, maxRects);
    bool inRun = false;
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* a = shown + std::size_t(y) * shownStride;
        const std::uint32_t* b = next + std::size_t(y) * nextStride;
        if (std::memcmp(a, b, std::size_t(width) * sizeof(std::uint32_t)) == 0) {
            inRun = false;
            continue;
        }
        int left = 0;
        // Needs no bounds check: memcmp found a difference, so both scans stop inside the row.
        while (a[left] == b[left])
            ++left;
        int right = width - 1;
        while (a[right] == b[right])
            --right;
        if (!inRun && rects.size() < maxRects) {
            rects.push_back({ left, y, right - left + 1, 1 });
        } else {
            // The run goes on (or there are rectangles enough): the last one
            // grows down to this row and out to its changes.
            PixelRect& r = rects.back();
            int x0 = std::min(r.x, left);
            int x1 = std::max(r.x + r.width, right + 1);
            // Columns 2 to 4 of row 5, then 4 to 8 of row 6, give { 2, 5, 7, 2 }; past the limit,
            // unchanged rows between are covered too.
            r = { x0, r.y, x1 - x0, y - r.y + 1 };
        }
        inRun = true;
    }
    return rects;
}

} // namespace platform
