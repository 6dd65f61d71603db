/*
 * Draws small pictures of known colours and checks that they survive encoding, decoding, scaling,
 * cropping and storage in files. Most tests put a picture through one operation and then sample
 * single pixels, so a failure names a position. One helper paints flat areas with hard edges for
 * exact comparison, the other gradients for lossy coding. Sizes are given in points but colours
 * are read at pixel positions, so at scale 2 a sample at point 10 is pixel 20.
 */
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Image.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

using namespace platform;

namespace {

const Color kPureRed = Color::rgb(255, 0, 0);
const Color kPureBlue = Color::rgb(0, 0, 255);
const Color kGreen = Color::rgb(0, 200, 0);

// Checks the four channels one by one, so a failure shows which is off. Channels run from 0 to 1:
// a tolerance of 0.08 is about 20 steps out of 255.
void expectColor(Color actual, Color expected, double tolerance, const std::string& where)
{
    EXPECT_NEAR(actual.r, expected.r, tolerance) << where;
    EXPECT_NEAR(actual.g, expected.g, tolerance) << where;
    EXPECT_NEAR(actual.b, expected.b, tolerance) << where;
    EXPECT_NEAR(actual.a, expected.a, tolerance) << where;
}

// 40 x 20 points: red left half, blue right half, a green square in the
// middle of the red half, at the given scale.
std::shared_ptr<Image> halves(double scale)
{
    Canvas canvas({ 40, 20 }, scale);
    canvas.fillRect({ 0, 0, 20, 20 }, kPureRed);
    canvas.fillRect({ 20, 0, 20, 20 }, kPureBlue);
    // Drawn last because it lies on top of the red half. It covers points 5 to 15 both ways, which
    // are pixels 10 to 30 at scale 2.
    canvas.fillRect({ 5, 5, 10, 10 }, kGreen);
    return canvas.makeImage();
}

// Smooth colour changes, the kind of picture quality settings matter for.
std::shared_ptr<Image> photo()
{
    auto image = Image::create(64, 64);
    Canvas canvas(*image);
    // Every 2 x 2 block gets a colour of its own. The largest x + y is 62 + 62, so blue ends at
    // 124 / 128 and stays below 1.
    for (int y = 0; y < 64; y += 2)
        for (int x = 0; x < 64; x += 2)
            canvas.fillRect({ double(x), double(y), 2, 2 }, Color { x / 64.0, y / 64.0, (x + y) / 128.0, 1 });
    return canvas.makeImage();
}

} // namespace

TEST(ImageTest, PngRoundTripKeepsPixelsExactly)
{
    for (double scale : { 1.0, 2.0 }) {
        auto image = halves(scale);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), (Size { 40, 20 }));
        EXPECT_EQ(image->pixelWidth(), int(40 * scale));
        std::string png = image->pngData();
        // The scale is passed in again so that the size in points can match: 80 pixels are 40
        // points only at scale 2.
        auto back = Image::fromData(png, scale);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->size(), image->size());
        for (auto [x, y] : { std::pair { 1, 1 }, { 10, 10 }, { 30, 10 }, { 39, 19 } }) {
            int px = int(x * scale), py = int(y * scale);
            EXPECT_EQ(back->colorAt(px, py), image->colorAt(px, py)) << x << "," << y;
        }
        expectColor(back->colorAt(int(10 * scale), int(10 * scale)), kGreen, 0.001, "green square");
    }
    // Transparency survives too.
    auto clear = Image::solid({ 4, 4 }, kPureRed.withAlpha(0.5));
    auto back = Image::fromData(clear->pngData());
    ASSERT_TRUE(back);
    // An 8-bit channel has no exact half (127 / 255 is 0.498, 128 / 255 is 0.502), hence the
    // tolerance.
    expectColor(back->colorAt(2, 2), kPureRed.withAlpha(0.5), 0.01, "half transparent");
}

TEST(ImageTest, JpegQualityChangesSizeAndKeepsColours)
{
    auto image = photo();
    std::string low = image->jpegData(0.1);
    std::string mid = image->jpegData(0.6);
    std::string high = image->jpegData(1.0);
    // Strictly smaller at each step: if the quality were ignored, the sizes would be equal and
    // this would fail.
    EXPECT_LT(low.size(), mid.size());
    EXPECT_LT(mid.size(), high.size());

    auto back = Image::fromData(high);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixelWidth(), 64);
    EXPECT_EQ(back->pixelHeight(), 64);
    for (auto [x, y] : { std::pair { 10, 10 }, { 40, 20 }, { 60, 60 } })
        expectColor(back->colorAt(x, y), image->colorAt(x, y), 0.08, std::to_string(x) + "," + std::to_string(y));

    // Transparent pixels are flattened onto white.
    auto flat = Image::fromData(Image::solid({ 8, 8 }, Color::clear())->jpegData(0.9));
    ASSERT_TRUE(flat);
    expectColor(flat->colorAt(4, 4), Color::whiteColor(), 0.02, "flattened");
}

TEST(ImageTest, APictureForASmallerSizeDecodesFewerPixelsAndStillCoversIt)
{
    // 800 x 600: red left half, blue right half.
    Canvas canvas({ 800, 600 }, 1);
    canvas.fillRect({ 0, 0, 400, 600 }, kPureRed);
    canvas.fillRect({ 400, 0, 400, 600 }, kPureBlue);
    const std::string jpeg = canvas.makeImage()->jpegData(0.9);
    struct Case {
        Image::Cover need;
        int width, height;
    };
    // The expected sizes are eighths of 800 x 600. Filling 100 x 100 needs a height of 100, which
    // 1/8 (75) misses and 2/8 (150) reaches; fitting needs only a width of 100, exactly 1/8. A
    // height of 151 is just over 2/8, so 3/8 (300 x 225) is taken. A larger request does not
    // enlarge the picture, and a zero side decodes it whole.
    for (const auto& c : {
             Case { { 100, 100, true }, 200, 150 }, // filled: 134 x 100 at least
             Case { { 100, 100, false }, 100, 75 }, // fitted: 100 x 75
             Case { { 150, 150, true }, 200, 150 }, // exactly a quarter
             Case { { 100, 151, true }, 300, 225 }, // just past it
             Case { { 1600, 1200, true }, 800, 600 }, // larger than the picture
             Case { { 0, 100, true }, 800, 600 }, // nothing asked
         }) {
        const std::string where = std::to_string(c.need.width) + "x" + std::to_string(c.need.height)
            + (c.need.fill ? " filled" : " fitted");
        auto image = Image::fromData(jpeg, c.need);
        ASSERT_TRUE(image) << where;
        EXPECT_EQ(image->pixelWidth(), c.width) << where;
        EXPECT_EQ(image->pixelHeight(), c.height) << where;
        // The samples are the centres of the two halves, far from the edge where JPEG coding and
        // reduction mix the colours.
        expectColor(image->colorAt(c.width / 4, c.height / 2), kPureRed, 0.08, where);
        expectColor(image->colorAt(c.width * 3 / 4, c.height / 2), kPureBlue, 0.08, where);
    }
    // Other pictures decode whole; bad data gives nothing.
    auto png = Image::fromData(halves(1)->pngData(), Image::Cover { 4, 4, true });
    ASSERT_TRUE(png);
    EXPECT_EQ(png->pixelWidth(), 40);
    // A JPEG cut to a third has to be refused as a whole; a partly decoded picture would fail
    // here.
    EXPECT_FALSE(Image::fromData(jpeg.substr(0, jpeg.size() / 3), Image::Cover { 100, 100, true }));
}

TEST(ImageTest, BadDataGivesNothing)
{
    std::string png = halves(1)->pngData();
    std::string jpeg = photo()->jpegData(0.8);
    struct Case {
        std::string name;
        std::string bytes;
    };
    std::string hugePng = png;
    // Width and height are stored high byte first from bytes 16 and 20, so this turns the width 40
    // into 0x7f7f0028.
    hugePng[16] = hugePng[17] = hugePng[20] = hugePng[21] = char(0x7f); // IHDR claims 2 G x 2 G
    for (const auto& c : std::vector<Case> {
             { "empty", "" },
             { "text", "not an image at all" },
             { "PNG signature only", png.substr(0, 8) },
             { "truncated PNG", png.substr(0, png.size() / 2) },
             { "PNG with corrupt data", png.substr(0, 40) + std::string(200, 'x') },
             { "PNG claiming huge size", hugePng },
             { "JPEG marker only", jpeg.substr(0, 3) },
             { "truncated JPEG header", jpeg.substr(0, 100) },
             { "truncated JPEG", jpeg.substr(0, jpeg.size() / 2) },
         }) {
        EXPECT_EQ(Image::fromData(c.bytes), nullptr) << c.name;
    }
    EXPECT_EQ(Image::fromFile("/nonexistent/picture.png"), nullptr);
}

TEST(ImageTest, ScalingAndCropping)
{
    auto image = halves(2);
    auto half = image->scaledTo({ 20, 10 });
    ASSERT_TRUE(half);
    EXPECT_EQ(half->scale(), 2);
    EXPECT_EQ(half->size(), (Size { 20, 10 }));
    EXPECT_EQ(half->pixelWidth(), 40);
    // Positions are pixels of the reduced image, where the green square covers 5 to 15: x 2 lies
    // left of it and x 10 inside.
    expectColor(half->colorAt(2, 10), kPureRed, 0.02, "left");
    expectColor(half->colorAt(30, 10), kPureBlue, 0.02, "right");
    expectColor(half->colorAt(10, 10), kGreen, 0.02, "middle of left");

    auto right = image->croppedTo({ 20, 0, 20, 20 });
    ASSERT_TRUE(right);
    EXPECT_EQ(right->size(), (Size { 20, 20 }));
    for (auto [x, y] : { std::pair { 0, 0 }, { 39, 39 }, { 20, 20 } })
        EXPECT_EQ(right->colorAt(x, y), kPureBlue);
    auto green = image->croppedTo({ 5, 5, 10, 10 });
    ASSERT_TRUE(green);
    // Ten points are 20 pixels here, so 0 and 19 are opposite corners; a crop shifted by one pixel
    // would show red in one of them.
    EXPECT_EQ(green->colorAt(0, 0), kGreen);
    EXPECT_EQ(green->colorAt(19, 19), kGreen);

    // Only the part inside the picture remains: from 30, 10 to its corner at 40, 20.
    auto clamped = image->croppedTo({ 30, 10, 100, 100 });
    ASSERT_TRUE(clamped);
    EXPECT_EQ(clamped->size(), (Size { 10, 10 }));

    EXPECT_EQ(image->croppedTo({ 50, 50, 10, 10 }), nullptr);
    EXPECT_EQ(image->scaledTo({ 0, 10 }), nullptr);
    EXPECT_EQ(image->scaledTo({ NAN, 10 }), nullptr);
}

TEST(ImageTest, SolidAndCreate)
{
    auto solid = Image::solid({ 3, 2 }, kPureRed, 2);
    EXPECT_EQ(solid->pixelWidth(), 6);
    EXPECT_EQ(solid->pixelHeight(), 4);
    EXPECT_EQ(solid->colorAt(5, 3), kPureRed);
    // The last pixel is 5, 3, so this reads one past the right edge and gets clear.
    EXPECT_EQ(solid->colorAt(6, 0), Color::clear()) << "outside";
    EXPECT_EQ(Image::solid({}, kPureBlue)->size(), (Size { 1, 1 }));

    auto blank = Image::create(5, 7, 3);
    EXPECT_EQ(blank->colorAt(2, 2), Color::clear());
    // create takes pixels where solid takes points, so 7 pixels at scale 3 are 7 / 3 points.
    EXPECT_DOUBLE_EQ(blank->size().height, 7 / 3.0);
    EXPECT_EQ(Image::create(0, -1, 0)->scale(), 1);
}

TEST(ImageTest, FileNameGivesTheScale)
{
    testsupport::TempHome home;
    std::string png = halves(2)->pngData();
    struct Case {
        std::string name;
        double scale;
    };
    // The same 80-pixel-wide data is stored under each name, so the name alone decides the scale.
    for (const auto& c : std::vector<Case> { { "icon@2x.png", 2 }, { "icon@3x.png", 3 }, { "icon.png", 1 } }) {
        std::string path = home.path() + "/" + c.name;
        // The stream is a temporary: it is flushed and closed when this statement ends, before
        // fromFile opens the path.
        std::ofstream(path, std::ios::binary) << png;
        auto image = Image::fromFile(path);
        ASSERT_TRUE(image) << c.name;
        EXPECT_EQ(image->scale(), c.scale) << c.name;
        EXPECT_DOUBLE_EQ(image->size().width, 80 / c.scale) << c.name;
    }
    std::string written = home.path() + "/written.png";
    EXPECT_TRUE(halves(1)->writePng(written));
    ASSERT_TRUE(Image::fromFile(written));
    EXPECT_EQ(Image::fromFile(written)->colorAt(30, 10), kPureBlue);
}
