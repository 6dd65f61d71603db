// Only the rectangles of a frame that changed travel to the screen.
#include <gtest/gtest.h>

#include "platform/ui/display/FrameDiff.h"

#include <vector>

using platform::FrameDiff;
using platform::PixelRect;

namespace {

struct DiffFrame {
    DiffFrame(int w, int h, std::size_t stride) : width(w), height(h), stride(stride), pixels(stride * h, 0xff000000u) { }
    void set(int x, int y, std::uint32_t v) { pixels[std::size_t(y) * stride + x] = v; }
    int width, height;
    std::size_t stride;
    std::vector<std::uint32_t> pixels;
};

std::vector<PixelRect> changesBetween(const DiffFrame& shown, const DiffFrame& next, std::size_t maxRects = 8)
{
    return FrameDiff::changedRects(shown.pixels.data(), shown.stride, next.pixels.data(), next.stride, next.width,
        next.height, maxRects);
}

} // namespace

TEST(FrameDiffTest, FindsTheChangedRowsAsNarrowAsTheirChanges)
{
    // Strides wider than the frame: what lies past the width never counts.
    DiffFrame shown(40, 30, 48), next(40, 30, 64);
    next.set(39, 0, 1);  // the bottom-right corner
    EXPECT_EQ(changesBetween(shown, shown), std::vector<PixelRect>()) << "the same frame sends nothing";
    shown.pixels[45] = 7;
    EXPECT_EQ(changesBetween(shown, next), (std::vector<PixelRect> { { 39, 0, 1, 1 } }));

    next.set(39, 0, 0xff000000u);
    // Two runs of rows apart: a mark from x 3 to 10 on rows 5-6, another
    // from x 20 to 25 on rows 20-22.
    for (int y = 5; y <= 6; ++y) {
        next.set(3, y, 1);
        next.set(10, y, 1);
    }
    for (int y = 20; y <= 22; ++y)
        for (int x = 20; x <= 25; ++x)
            next.set(x, y, 2);
    EXPECT_EQ(changesBetween(shown, next), (std::vector<PixelRect> { { 3, 5, 8, 2 }, { 20, 20, 6, 3 } }));
    EXPECT_EQ(changesBetween(shown, next, 1), (std::vector<PixelRect> { { 3, 5, 23, 18 } })) << "past the limit the runs join";
}
