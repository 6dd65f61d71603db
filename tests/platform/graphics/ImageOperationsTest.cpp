/*
 * Runs the image operations on small synthetic pictures and checks the results through their sizes
 * and sampled pixels. Solid squares, colour stripes and a noisy generated photo stand in for real
 * pictures, so the expected colour at a sampled point follows from arithmetic. Most tests build a
 * source, apply an operation, stop if the result is null, then compare dimensions and colours at
 * points chosen near a boundary. The tests share constants and helper functions but no mutable
 * state, so they can run in any order.
 */
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageOperations.h"

#include <cairo/cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Pure primaries make a misplaced sample obvious: landing on the wrong one is off by a full 1.0 in
// two channels, far beyond the tolerances used here.
const Color kOpsRed = Color::rgb(255, 0, 0);
const Color kOpsGreen = Color::rgb(0, 255, 0);
const Color kOpsBlue = Color::rgb(0, 0, 255);

// Channels run from 0 to 1. The non-fatal EXPECT form lets one call report all the channels that
// differ, and the label tells which sample failed.
void expectOpsColor(Color actual, Color expected, double tolerance, const std::string& where)
{
    EXPECT_NEAR(actual.r, expected.r, tolerance) << where;
    EXPECT_NEAR(actual.g, expected.g, tolerance) << where;
    EXPECT_NEAR(actual.b, expected.b, tolerance) << where;
    EXPECT_NEAR(actual.a, expected.a, tolerance) << where;
}

// Three vertical stripes, red, green and blue, each a third of the width.
std::shared_ptr<Image> stripes(int w, int h)
{
    // At 300 wide the stripes meet at x = 100 and x = 200. A width that 3 does not divide puts the
    // joins inside a pixel, so samples should stay away from them.
    Canvas canvas({ double(w), double(h) });
    canvas.fillRect({ 0, 0, w / 3.0, double(h) }, kOpsRed);
    canvas.fillRect({ w / 3.0, 0, w / 3.0, double(h) }, kOpsGreen);
    canvas.fillRect({ 2 * w / 3.0, 0, w / 3.0, double(h) }, kOpsBlue);
    return canvas.makeImage();
}

// What a phone camera gives: a sky-to-ground gradient, a soft sun, a darker
// band of hills, and sensor noise over all of it, so the encoder has real
// detail to spend bytes on.
std::shared_ptr<Image> cameraPhoto(int w, int h)
{
    auto image = Image::create(w, h);
    cairo_surface_t* s = image->cairoSurface();
    // Cairo must finish pending drawing before the pixels are touched directly. The matching
    // mark_dirty call after the loops tells it that they changed behind its back.
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    // The fixed seed makes the photo repeatable, so its encoded sizes do not vary between runs.
    // The lambda captures it by reference, and each call advances it with unsigned wrap-around.
    std::uint32_t seed = 12345;
    auto noise = [&] {
        seed = seed * 1664525u + 1013904223u;
        // The top byte is used because the low bits of such a generator repeat quickly. Modulo 25
        // gives 0 to 24, so the noise lies between -12 and 12.
        return int((seed >> 24) % 25) - 12;
    };
    const double sunX = w * 0.7, sunY = h * 0.25, sunR = w * 0.12;
    for (int y = 0; y < h; ++y) {
        // Rows are stepped in bytes by the stride, which may exceed four times the width, and only
        // then viewed as 32-bit pixels.
        auto* row = reinterpret_cast<std::uint32_t*>(data + std::size_t(y) * stride);
        const double t = double(y) / h;
        for (int x = 0; x < w; ++x) {
            double r = 90 + 120 * t, g = 140 + 60 * t, b = 230 - 150 * t;
            const double d = std::hypot(x - sunX, y - sunY);
            if (d < sunR * 2) {
                // The glow falls linearly from 1 at the sun's centre to 0 at twice its radius. For
                // a 3000 by 4000 picture the centre is (2100, 1000) and the glow reaches 720
                // pixels.
                const double glow = std::max(0.0, 1 - d / (sunR * 2));
                r += 160 * glow, g += 140 * glow, b += 40 * glow;
            }
            // The hills replace the sky colour instead of blending with it, so this must come
            // after the glow. At a height of 4000 their top edge waves around y = 2480 by up to 80
            // pixels.
            if (y > h * 0.62 + 80 * std::sin(x * 0.004)) {
                r = 60 + 40 * std::sin(x * 0.01), g = 110 + 30 * std::cos(y * 0.013), b = 50;
            }
            // The clamp is needed at the sun: red there is 120 + 160 = 280 before noise, which
            // would otherwise spill into the neighbouring byte of the packed pixel.
            auto channel = [&](double v) { return std::uint32_t(std::clamp(int(v) + noise(), 0, 255)); };
            row[x] = 0xff000000u | channel(r) << 16 | channel(g) << 8 | channel(b);
        }
    }
    cairo_surface_mark_dirty(s);
    return image;
}

// Takes the worst colour channel, so one bad channel cannot be averaged away. Alpha is left out,
// as JPEG does not carry it.
double maxDifference(Color p, Color q)
{
    return std::max({ std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b) });
}

} // namespace

TEST(ImageOperationsTest, HostileSizesGiveNothingAndAllocateNothing)
{
    auto image = Image::solid({ 8, 8 }, kOpsRed);
    ASSERT_TRUE(image);
    const int huge = kMaxBitmapSide + 1;
    // Within the side limit but far past the pixel limit.
    const int wide = 20000;
    // Each call is stored as a function, so the loop below can run it and name it on failure. The
    // lambdas capture locals by reference and must therefore run before the test returns.
    struct Case {
        const char* what;
        std::function<std::shared_ptr<Image>()> run;
    };
    // The limits apply to the result, not just to the arguments. A border of 10000 on an 8 pixel
    // square would give a side of 20008, allowed as a side but too many pixels as a square.
    const std::vector<Case> cases = {
        { "negative border", [&] { return transparentBorderImage(*image, -1); } },
        { "huge border", [&] { return transparentBorderImage(*image, huge); } },
        { "border past pixel limit", [&] { return transparentBorderImage(*image, wide / 2); } },
        { "negative corner", [&] { return roundedCornerImage(*image, -2, 0); } },
        { "negative rounded border", [&] { return roundedCornerImage(*image, 2, -1); } },
        { "zero size", [&] { return resizedImage(*image, 0, 10); } },
        { "negative size", [&] { return resizedImage(*image, 10, -10); } },
        { "huge size", [&] { return resizedImage(*image, huge, 10); } },
        { "past pixel limit", [&] { return resizedImage(*image, wide, wide); } },
        { "fit in nothing", [&] { return resizedImageWithFit(*image, ResizeFit::AspectFit, 0, 0); } },
        { "fill huge", [&] { return resizedImageWithFit(*image, ResizeFit::AspectFill, huge, 1); } },
        // The bounds are allowed, the covering picture would not be.
        { "fill overflowing the limit",
            [&] {
                // Covering the width scales this picture by kMaxBitmapSide, which would make its
                // height 100 times that limit.
                auto thin = Image::solid({ 1, 100 }, kOpsRed);
                return resizedImageWithFit(*thin, ResizeFit::AspectFill, kMaxBitmapSide, 1);
            } },
        { "thumbnail of nothing", [&] { return thumbnailImage(*image, 0, 0, 0); } },
        { "thumbnail negative", [&] { return thumbnailImage(*image, -5, 0, 0); } },
        { "thumbnail huge", [&] { return thumbnailImage(*image, huge, 0, 0); } },
        { "thumbnail negative border", [&] { return thumbnailImage(*image, 5, -1, 0); } },
        { "shadow NaN blur", [&] { return shadowImage(*image, kOpsRed, std::nan("")); } },
        { "shadow negative blur", [&] { return shadowImage(*image, kOpsRed, -3); } },
        { "shadow infinite blur", [&] { return shadowImage(*image, kOpsRed, std::numeric_limits<double>::infinity()); } },
        { "shadow huge blur", [&] { return shadowImage(*image, kOpsRed, 30000); } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.run(), nullptr) << c.what;

    EXPECT_TRUE(jpegDataWithinBytes(*image, 0).empty());
    // No JPEG, however small, is ten bytes.
    EXPECT_TRUE(jpegDataWithinBytes(*image, 10).empty());
}

TEST(ImageOperationsTest, TransparentBorderFramesThePictureUnscaled)
{
    auto image = Image::solid({ 10, 6 }, kOpsRed);
    EXPECT_FALSE(hasAlpha(*image));
    auto framed = transparentBorderImage(*image, 2);
    ASSERT_TRUE(framed);
    EXPECT_EQ(framed->pixelWidth(), 14);
    EXPECT_EQ(framed->pixelHeight(), 10);
    EXPECT_TRUE(hasAlpha(*framed));
    // The picture now covers x 2 to 11 and y 2 to 7. These points lie in the frame, with (12, 2)
    // in the first clear column on the right; the next loop includes the picture's opposite
    // corners.
    for (auto [x, y] : { std::pair { 0, 0 }, { 1, 5 }, { 13, 9 }, { 12, 2 } })
        EXPECT_TRUE(framed->colorAt(x, y).isClear()) << x << "," << y;
    for (auto [x, y] : { std::pair { 2, 2 }, { 11, 7 }, { 7, 5 } })
        expectOpsColor(framed->colorAt(x, y), kOpsRed, 0.001, "inside");

    // A scale changes the size in points, not the pixels: 14 by 10 at scale 2 measures 7 by 5.
    // colorAt still counts pixels, so (7, 5) is a valid position near the middle.
    auto twice = imageAtScale(*framed, 2);
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->size(), (Size { 7, 5 }));
    EXPECT_EQ(twice->colorAt(7, 5), framed->colorAt(7, 5));
    EXPECT_EQ(imageAtScale(*framed, 0), nullptr);
    EXPECT_EQ(imageAtScale(*framed, std::nan("")), nullptr);

    auto same = transparentBorderImage(*image, 0);
    ASSERT_TRUE(same);
    EXPECT_NE(same, image) << "always a new image";
    EXPECT_FALSE(hasAlpha(*same));
}

TEST(ImageOperationsTest, RoundedCornersClearTheCornersInsideTheBorder)
{
    auto image = Image::solid({ 40, 30 }, kOpsBlue);
    // The border is taken out of the picture, so the size stays 40 by 30 and the shape covers x 2
    // to 37, y 2 to 27. The top left arc is centred on (12, 12); pixel (3, 3) is about 12 away
    // from it, beyond the radius of 10, and so is clear.
    auto rounded = roundedCornerImage(*image, 10, 2);
    ASSERT_TRUE(rounded);
    EXPECT_EQ(rounded->pixelWidth(), 40);
    EXPECT_EQ(rounded->pixelHeight(), 30);
    // The border strip, the corners' outside, and the inside.
    EXPECT_TRUE(rounded->colorAt(1, 15).isClear());
    EXPECT_TRUE(rounded->colorAt(20, 29).isClear());
    EXPECT_TRUE(rounded->colorAt(3, 3).isClear());
    EXPECT_TRUE(rounded->colorAt(37, 27).isClear());
    expectOpsColor(rounded->colorAt(2, 15), kOpsBlue, 0.01, "left edge mid");
    expectOpsColor(rounded->colorAt(12, 3), kOpsBlue, 0.01, "top edge past the corner");
    expectOpsColor(rounded->colorAt(20, 15), kOpsBlue, 0.001, "centre");
}

TEST(ImageOperationsTest, ResizingKeepsWhereColoursAre)
{
    auto image = stripes(300, 150);
    struct Case {
        ResizeFit fit;
        int boundsW, boundsH, w, h;
    };
    // Fit uses the smaller of the two scales and fill the larger. For 60 by 60 these are 0.2 and
    // 0.4, giving 60 by 30 and 120 by 60: fill covers the bounds without cropping to them. The 600
    // by 100 bounds also make fill enlarge the picture, by 2.
    for (const auto& c : { Case { ResizeFit::AspectFit, 60, 60, 60, 30 }, Case { ResizeFit::AspectFill, 60, 60, 120, 60 },
             Case { ResizeFit::AspectFit, 600, 100, 200, 100 }, Case { ResizeFit::AspectFill, 600, 100, 600, 300 } }) {
        auto resized = resizedImageWithFit(*image, c.fit, c.boundsW, c.boundsH);
        ASSERT_TRUE(resized);
        EXPECT_EQ(resized->pixelWidth(), c.w) << c.boundsW << "x" << c.boundsH;
        EXPECT_EQ(resized->pixelHeight(), c.h) << c.boundsW << "x" << c.boundsH;
        const int third = c.w / 3;
        expectOpsColor(resized->colorAt(third / 2, c.h / 2), kOpsRed, 0.02, "red third");
        expectOpsColor(resized->colorAt(third + third / 2, c.h / 2), kOpsGreen, 0.02, "green third");
        expectOpsColor(resized->colorAt(c.w - 1, c.h - 1), kOpsBlue, 0.02, "blue corner");
    }
    // Distorting on purpose.
    auto squashed = resizedImage(*image, 30, 90);
    ASSERT_TRUE(squashed);
    EXPECT_EQ(squashed->pixelWidth(), 30);
    EXPECT_EQ(squashed->pixelHeight(), 90);
    expectOpsColor(squashed->colorAt(15, 80), kOpsGreen, 0.02, "middle stays green");
}

TEST(ImageOperationsTest, ThumbnailKeepsTheMiddleSquareWithFrameAndCorners)
{
    // 300 x 150 covers 40 x 40 at 80 x 40; the middle 40 holds the end of the
    // red third, the green third and the start of the blue one.
    auto image = stripes(300, 150);
    auto thumb = thumbnailImage(*image, 40, 0, 0);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->pixelWidth(), 40);
    EXPECT_EQ(thumb->pixelHeight(), 40);
    // The crop drops 20 pixels on each side of the 80, which puts the stripe joins near x = 6.7
    // and 33.3. The outer samples sit close to them, hence the looser tolerance.
    expectOpsColor(thumb->colorAt(2, 20), kOpsRed, 0.05, "left edge");
    expectOpsColor(thumb->colorAt(20, 20), kOpsGreen, 0.02, "middle");
    expectOpsColor(thumb->colorAt(38, 20), kOpsBlue, 0.05, "right edge");
    EXPECT_FALSE(hasAlpha(*thumb));

    // Unlike in roundedCornerImage, the border is added outside the picture: 40 + 2 * 3 = 46. The
    // corner arc is centred on (11, 11), and pixel (4, 4) is about 9.2 away from it, past the
    // radius of 8.
    auto framed = thumbnailImage(*image, 40, 3, 8);
    ASSERT_TRUE(framed);
    EXPECT_EQ(framed->pixelWidth(), 46);
    EXPECT_EQ(framed->pixelHeight(), 46);
    EXPECT_TRUE(framed->colorAt(1, 23).isClear()) << "the clear frame";
    EXPECT_TRUE(framed->colorAt(4, 4).isClear()) << "a rounded corner";
    expectOpsColor(framed->colorAt(23, 23), kOpsGreen, 0.02, "middle");
}

TEST(ImageOperationsTest, TintFillsTheShapeAndKeepsItsEdges)
{
    Canvas canvas({ 20, 20 });
    canvas.fillEllipse({ 2, 2, 16, 16 }, Color::black());
    auto icon = canvas.makeImage();
    auto tinted = filledWithColor(*icon, kOpsBlue);
    ASSERT_TRUE(tinted);
    expectOpsColor(tinted->colorAt(10, 10), kOpsBlue, 0.001, "inside the shape");
    EXPECT_TRUE(tinted->colorAt(0, 0).isClear());
    // An anti-aliased edge pixel keeps its coverage.
    for (int x = 0; x < 20; ++x) {
        const double a = icon->colorAt(x, 10).a;
        EXPECT_NEAR(tinted->colorAt(x, 10).a, a, 0.01) << x;
        // Full blue is expected even where coverage is partial, because colorAt gives the colour
        // with alpha divided out. Nearly clear pixels are skipped, as they hold little or no
        // colour to compare.
        if (a > 0.1) {
            EXPECT_NEAR(tinted->colorAt(x, 10).b, 1, 0.02) << x;
        }
    }
    // A translucent colour gives a translucent shape.
    auto faint = filledWithColor(*icon, kOpsRed.withAlpha(0.5));
    EXPECT_NEAR(faint->colorAt(10, 10).a, 0.5, 0.01);
}

TEST(ImageOperationsTest, ShadowSoftensTheShapeIntoItsMargin)
{
    auto square = Image::solid({ 20, 20 }, kOpsRed);
    auto sharp = shadowImage(*square, Color::black(), 0);
    ASSERT_TRUE(sharp);
    EXPECT_EQ(sharp->pixelWidth(), 20);
    expectOpsColor(sharp->colorAt(0, 0), Color::black(), 0.001, "no blur: the shape itself");

    auto soft = shadowImage(*square, Color::black(), 6);
    ASSERT_TRUE(soft);
    // The blur grows the picture by the margin on each side, here to 20 + 2 * 9 = 38, and the
    // square starts at x = 9. Its centre is 10 pixels from its edges, further than the margin, so
    // it stays almost opaque.
    const int margin = int(shadowMargin(6));
    EXPECT_EQ(margin, 9);
    EXPECT_EQ(soft->pixelWidth(), 20 + 2 * margin);
    const int mid = soft->pixelHeight() / 2;
    EXPECT_NEAR(soft->colorAt(soft->pixelWidth() / 2, mid).a, 1, 0.02) << "the middle stays dark";
    EXPECT_LT(soft->colorAt(0, mid).a, 0.05) << "the outer edge has faded";
    // Alpha falls steadily from inside the square out through its edge.
    double previous = 1.01;
    for (int x = margin + 6; x >= 0; --x) {
        const double a = soft->colorAt(x, mid).a;
        EXPECT_LE(a, previous + 0.005) << x;
        previous = a;
    }
    // A symmetric blur leaves about half the alpha at a straight edge, so a value far from 0.5
    // would mean the shadow has shifted or is hardly blurred.
    const double atEdge = soft->colorAt(margin, mid).a;
    EXPECT_GT(atEdge, 0.3);
    EXPECT_LT(atEdge, 0.7);
}

TEST(ImageOperationsTest, CompressesAPhotoToItsByteBudget)
{
    auto photo = cameraPhoto(3000, 4000);
    const std::string full = photo->jpegData(0.9);
    ASSERT_FALSE(full.empty());

    // This measures the full-size picture at quality 0.3, from which the budgets below are
    // derived. They thus follow the encoder in use instead of relying on fixed byte counts.
    const std::size_t lowest = photo->jpegData(0.3).size();
    ASSERT_LT(lowest, full.size() / 4) << "the picture has detail that quality trades away";

    struct Case {
        std::size_t budget;
        bool keepsSize;
    };
    // Between the lowest and the best quality's bytes, lowering the quality
    // reaches the budget; below the lowest one the picture must shrink too.
    for (const auto& c : { Case { (full.size() + lowest) / 2, true }, Case { lowest / 2, false },
             Case { lowest / 30, false } }) {
        SCOPED_TRACE(c.budget);
        const std::string jpeg = jpegDataWithinBytes(*photo, c.budget);
        ASSERT_FALSE(jpeg.empty());
        EXPECT_LE(jpeg.size(), c.budget);
        // Not thrown away either: the search spends most of the budget.
        EXPECT_GT(jpeg.size(), c.budget / 2);
        auto decoded = Image::fromData(jpeg);
        ASSERT_TRUE(decoded);
        // Checks both directions: the size must stay when quality alone can meet the budget, and
        // must change when it cannot.
        EXPECT_EQ(decoded->pixelWidth() == 3000, c.keepsSize);
        EXPECT_NEAR(double(decoded->pixelWidth()) / decoded->pixelHeight(), 0.75, 0.01) << "aspect kept";
        // The picture is still the picture: sky, sun and hills where they were.
        const double ratio = decoded->pixelWidth() / 3000.0;
        for (auto [x, y] : { std::pair { 300, 200 }, { 2100, 1000 }, { 1500, 3600 }, { 2900, 3900 } })
            EXPECT_LT(maxDifference(photo->colorAt(x, y), decoded->colorAt(int(x * ratio), int(y * ratio))), 0.12)
                << x << "," << y;
    }

    // A budget the best quality already meets costs nothing.
    EXPECT_EQ(jpegDataWithinBytes(*photo, full.size()), full);
}

TEST(ImageOperationsTest, StretchableImageKeepsItsCapsAndStretchesTheMiddle)
{
    // 12 by 12: a red frame 4 wide round a green middle.
    Canvas source({ 12, 12 });
    source.fillRect({ 0, 0, 12, 12 }, kOpsRed);
    source.fillRect({ 4, 4, 4, 4 }, kOpsGreen);
    auto framed = source.makeImage()->resizableImage({ 4, 4, 4, 4 });
    ASSERT_TRUE(framed);
    EXPECT_EQ(framed->size(), (Size { 12, 12 }));

    Canvas wide({ 60, 30 });
    // The caps stay 4 wide, so the green middle grows from 4 by 4 to 52 by 22, covering x 4 to 55
    // and y 4 to 25. Row 26 is therefore the first row of the bottom cap.
    wide.drawImage(*framed, { 0, 0, 60, 30 });
    auto drawn = wide.makeImage();
    expectOpsColor(drawn->colorAt(3, 15), kOpsRed, 0.01, "left cap keeps 4 points");
    expectOpsColor(drawn->colorAt(5, 15), kOpsGreen, 0.01, "middle starts after the cap");
    expectOpsColor(drawn->colorAt(54, 15), kOpsGreen, 0.01, "middle ends before the cap");
    expectOpsColor(drawn->colorAt(57, 15), kOpsRed, 0.01, "right cap");
    expectOpsColor(drawn->colorAt(30, 3), kOpsRed, 0.01, "top cap");
    expectOpsColor(drawn->colorAt(30, 26), kOpsRed, 0.01, "bottom cap");

    // Caps larger than the rect shrink in proportion; nothing is lost.
    Canvas tiny({ 4, 4 });
    // Two caps of 4 need 8 points but only 4 are there, so each is halved to 2 and no room remains
    // for the middle.
    tiny.drawImage(*framed, { 0, 0, 4, 4 });
    expectOpsColor(tiny.makeImage()->colorAt(0, 0), kOpsRed, 0.01, "tiny");

    // Unusable insets leave a plainly scaled image.
    auto plain = framed->resizableImage({ -1, std::nan(""), 0, -5 });
    EXPECT_EQ(plain->capInsets(), (EdgeInsets {}));
    Canvas scaled({ 60, 30 });
    scaled.drawImage(*plain, { 0, 0, 60, 30 });
    // Plain scaling multiplies widths by 60 / 12 = 5, so the red frame reaches x = 20. The same
    // point was green when the caps were in force, which tells the two ways of drawing apart.
    expectOpsColor(scaled.makeImage()->colorAt(5, 15), kOpsRed, 0.01, "a frame 20 wide");
}
