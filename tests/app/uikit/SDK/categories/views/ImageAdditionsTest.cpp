/*
 * Exercises the functions that build, cut, tint, shadow and shrink images, plus a button's
 * background colour, by drawing and reading pixels back. A shared fixture sets the screen scale to
 * 2 for each test and offers a colour check, a point-to-pixel lookup and a whole-image comparison.
 * A typical test passes a small source through one function, then samples points on either side of
 * an expected edge. Refused input is expected to give a null pointer. The last test lays results
 * out on one sheet and writes it as a PNG.
 */
#include "SDK/categories/views/ButtonAdditions.h"
#include "SDK/categories/views/ImageAlpha.h"
#include "SDK/categories/views/ImageCircle.h"
#include "SDK/categories/views/ImageRoundedCorner.h"
#include "SDK/categories/views/ImageUtilities.h"

#include "platform/foundation/Screen.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewRenderer.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using platform::Canvas;
using platform::Color;
using platform::Image;
using platform::Rect;
using platform::Size;

namespace {

const Color kAdditionsTheme = Color::rgb(0, 122, 255);
const Color kAddRed = Color::rgb(255, 0, 0);
const Color kAddGreen = Color::rgb(0, 255, 0);

// The screen of the phones the tests assume (scale 2), put back afterwards.
class ImageAdditionsTest : public apptest::AppTest {
protected:
    // The initialiser list runs before the body, so savedScale_ gets the old scale before 2 is
    // set. The destructor restores it even when an ASSERT leaves a test early.
    ImageAdditionsTest() : savedScale_(platform::Screen::main().scale()) { platform::Screen::main().setScale(2); }
    ~ImageAdditionsTest() override { platform::Screen::main().setScale(savedScale_); }

    // EXPECT rather than ASSERT, so one wrong colour reports each channel that is off. The default
    // tolerance is about 5 steps of 255.
    static void expectColorNear(Color actual, Color expected, const std::string& where, double tolerance = 0.02)
    {
        EXPECT_NEAR(actual.r, expected.r, tolerance) << where;
        EXPECT_NEAR(actual.g, expected.g, tolerance) << where;
        EXPECT_NEAR(actual.b, expected.b, tolerance) << where;
        EXPECT_NEAR(actual.a, expected.a, tolerance) << where;
    }
    // The colour at a point of the image (its pixel scale applied).
    static Color at(const Image& image, double x, double y)
    {
        // The casts cut towards zero: at scale 2, x 119.8 gives pixel 239, the last column of a
        // 120-point image. A coordinate equal to the width would land one pixel past the edge.
        return image.colorAt(int(x * image.scale()), int(y * image.scale()));
    }
    // Colours must match exactly and the scale is not looked at, so a 10-point image at scale 2
    // can equal a 20-point one at scale 1.
    static bool samePixels(const Image& a, const Image& b)
    {
        if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight())
            return false;
        for (int y = 0; y < a.pixelHeight(); ++y)
            for (int x = 0; x < a.pixelWidth(); ++x)
                if (a.colorAt(x, y) != b.colorAt(x, y))
                    return false;
        return true;
    }

private:
    double savedScale_;
};

} // namespace

TEST_F(ImageAdditionsTest, SolidColourImages)
{
    // A zero rectangle is a special case that yields one point of colour; a rectangle with a
    // single empty side yields null, as the next test shows.
    auto dot = imageWithColor(kAdditionsTheme, Rect());
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->size(), (Size { 1, 1 }));
    expectColorNear(dot->colorAt(0, 0), kAdditionsTheme, "zero rectangle");

    auto whole = imageWithColor(kAdditionsTheme, Rect(0, 0, 30, 20));
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->scale(), 1);
    EXPECT_EQ(whole->pixelWidth(), 30);
    EXPECT_EQ(whole->pixelHeight(), 20);
    for (auto [x, y] : { std::pair { 0, 0 }, { 29, 19 }, { 15, 10 } })
        expectColorNear(whole->colorAt(x, y), kAdditionsTheme, "whole image");

    // The rectangle lies at its own origin inside a canvas of its size.
    auto offset = imageWithColor(kAdditionsTheme, Rect(10, 5, 30, 20));
    ASSERT_TRUE(offset);
    // The canvas stays 30 by 20 while the fill starts at (10, 5), so (5, 2) lies before it and
    // (20, 12) within it.
    EXPECT_TRUE(offset->colorAt(5, 2).isClear());
    expectColorNear(offset->colorAt(20, 12), kAdditionsTheme, "inside the moved rectangle");

    auto pixel = qrbbadd_imageWithColor(kAddRed);
    ASSERT_TRUE(pixel);
    EXPECT_EQ(pixel->pixelWidth(), 1);
    expectColorNear(pixel->colorAt(0, 0), kAddRed, "button pixel");
}

TEST_F(ImageAdditionsTest, HostileSizesGiveNothing)
{
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    auto icon = Image::solid({ 20, 20 }, kAddRed);
    struct Case {
        const char* what;
        std::function<std::shared_ptr<Image>()> run;
    };
    // The lambdas capture nan, inf and icon by reference, so they must run in this scope, as the
    // loop below does. Some worked numbers: 20000 by 20000 is finite but makes 400 million pixels;
    // a radius of -4 without a size would give a side of 2 * -4 + 1 = -7; a border of -20 round a
    // 20-point icon leaves 20 - 40 = -20.
    const std::vector<Case> cases = {
        { "NaN rect", [&] { return imageWithColor(kAdditionsTheme, Rect(0, 0, nan, 10)); } },
        { "negative rect", [&] { return imageWithColor(kAdditionsTheme, Rect(0, 0, -10, 10)); } },
        { "one empty side", [&] { return imageWithColor(kAdditionsTheme, Rect(0, 0, 0, 10)); } },
        { "huge rect", [&] { return imageWithColor(kAdditionsTheme, Rect(0, 0, 1e6, 1e6)); } },
        { "past the pixel limit", [&] { return imageWithColor(kAdditionsTheme, Rect(0, 0, 20000, 20000)); } },
        { "NaN radius", [&] { return imageWithColorBoundsRadius(kAdditionsTheme, { 10, 10 }, nan); } },
        { "negative zero-size radius", [&] { return imageWithColorBoundsRadius(kAdditionsTheme, {}, -4); } },
        { "huge rounded", [&] { return imageWithColorAndBoundsRadius(kAdditionsTheme, { inf, 40 }, 4); } },
        { "shadow NaN blur", [&] { return imageWithShadow(icon, std::nullopt, { 1, 1 }, nan); } },
        { "shadow huge offset", [&] { return imageWithShadow(icon, std::nullopt, { 1e9, 0 }, 0); } },
        { "mask NaN blur", [&] { return maskWithColor(icon, kAdditionsTheme, Color::black(), {}, nan); } },
        { "mask of nothing", [&] { return maskWithColor(nullptr, kAdditionsTheme); } },
        { "thumbnail zero", [&] { return thumbnailImage(icon, { 0, 0 }); } },
        { "thumbnail negative", [&] { return thumbnailImage(icon, { -50, 50 }); } },
        { "thumbnail huge", [&] { return thumbnailImage(icon, { 40000, 40000 }); } },
        { "radius canvas NaN", [&] { return imageWithRadius(icon, 4, nan, 10); } },
        { "radius canvas huge", [&] { return imageWithRadius(icon, 4, 1e7, 10); } },
        { "circle NaN border", [&] { return circleImageWithImage(icon, nan, std::nullopt); } },
        { "circle border eats it", [&] { return circleImageWithImage(icon, -20, std::nullopt); } },
        { "avatar NaN", [&] { return circleImageWithImage(nullptr, "研发部", 1, std::nullopt, nan, 40); } },
        { "avatar huge", [&] { return circleImageWithImage(nullptr, "研发部", 1, std::nullopt, 1e8, 1e8); } },
        { "mask rect NaN", [&] { return circleMaskBorderColor(std::nullopt, { nan, 3 }); } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.run(), nullptr) << c.what;
}

TEST_F(ImageAdditionsTest, RoundedColourImageStretchesWithSharpCorners)
{
    auto small = imageWithColorBoundsRadius(kAdditionsTheme, {}, 4);
    ASSERT_TRUE(small);
    // Without a size, the side follows from the radius: two corners of 4 and one point between
    // them, 2 * 4 + 1 = 9.
    EXPECT_EQ(small->size(), (Size { 9, 9 }));
    EXPECT_EQ(small->scale(), 2);
    EXPECT_TRUE(at(*small, 0.2, 0.2).isClear()) << "a rounded corner";
    expectColorNear(at(*small, 4.5, 4.5), kAdditionsTheme, "middle");

    // As a button's back, 120 by 40: the corners keep their 4-point rounding
    // and the edges stay straight instead of blowing the 9 points up.
    auto back = imageWithColorAndBoundsRadius(kAdditionsTheme, {}, 4);
    ASSERT_TRUE(back);
    // Insets equal to the radius hold the corners at their size, and the one point between them
    // stretches to 120 - 8 = 112 across and 40 - 8 = 32 down.
    EXPECT_EQ(back->capInsets(), (platform::EdgeInsets { 4, 4, 4, 4 }));
    Canvas canvas({ 120, 40 }, 2);
    canvas.drawImage(*back, { 0, 0, 120, 40 });
    auto drawn = canvas.makeImage();
    EXPECT_TRUE(at(*drawn, 0.2, 0.2).isClear());
    EXPECT_TRUE(at(*drawn, 119.8, 39.8).isClear());
    expectColorNear(at(*drawn, 0.2, 20), kAdditionsTheme, "left edge, straight");
    expectColorNear(at(*drawn, 60, 0.2), kAdditionsTheme, "top edge, straight");
    expectColorNear(at(*drawn, 4, 4), kAdditionsTheme, "inside the corner's arc");
    // Stretched plainly, the corner's curve would cover the first 50 points.
    expectColorNear(at(*drawn, 13.3, 0.5), kAdditionsTheme, "past the corner");
}

TEST_F(ImageAdditionsTest, ShadowGrowsTheCanvasAndFallsWhereTheOffsetSays)
{
    auto square = Image::solid({ 10, 10 }, kAddRed);
    EXPECT_EQ(imageWithShadow(square, std::nullopt, { 0, 0 }, 0), square) << "the very same image";

    auto grown = imageWithShadow(square, std::nullopt, { 2, -3 }, 1);
    ASSERT_TRUE(grown);
    // The sizes in this test fit a growth, on each axis, by the larger of the offset's length and
    // twice the blur. Here max(2, 2) = 2 and max(3, 2) = 3; further down, offset 3 with blur 2
    // gives max(3, 4) = 4, hence 14.
    EXPECT_EQ(grown->pixelWidth(), 12);
    EXPECT_EQ(grown->pixelHeight(), 13);

    // Offset (4, -4) without blur: the offset's y grows upward, so the
    // shadow lies right of and below the picture.
    auto hard = imageWithShadow(square, Color::black(), { 4, -4 }, 0);
    ASSERT_TRUE(hard);
    EXPECT_EQ(hard->pixelWidth(), 14);
    EXPECT_EQ(hard->pixelHeight(), 14);
    expectColorNear(hard->colorAt(2, 2), kAddRed, "the picture at the top left");
    expectColorNear(hard->colorAt(12, 12), Color::black(), "the shadow at the bottom right");
    // The picture covers pixels 0 to 9 and the shadow 4 to 13 on both axes. These two points are
    // past the picture on one axis and before the shadow on the other.
    EXPECT_TRUE(hard->colorAt(12, 1).isClear());
    EXPECT_TRUE(hard->colorAt(1, 12).isClear());

    // A 2x picture is taken one pixel a point: offsets and blur count its pixels.
    auto sharp = imageWithShadow(Image::solid({ 10, 10 }, kAddRed, 2), Color::black(), { 4, -4 }, 0);
    ASSERT_TRUE(sharp);
    EXPECT_EQ(sharp->scale(), 1);
    // 10 points at scale 2 are 20 pixels, plus the offset's 4. The shadow spans 4 to 23, so red at
    // (19, 19) also shows that the picture is drawn over it.
    EXPECT_EQ(sharp->pixelWidth(), 24);
    expectColorNear(sharp->colorAt(22, 22), Color::black(), "the shadow 4 pixels off");
    expectColorNear(sharp->colorAt(19, 19), kAddRed, "the picture's last pixel");
    auto softTwice = imageWithShadow(Image::solid({ 10, 10 }, kAddRed, 2), Color::black(), { -3, 3 }, 2);
    auto softOnce = imageWithShadow(Image::solid({ 20, 20 }, kAddRed, 1), Color::black(), { -3, 3 }, 2);
    ASSERT_TRUE(softTwice);
    EXPECT_TRUE(samePixels(*softTwice, *softOnce)) << "the same blur, however the pixels are scaled";

    // Upward and to the left with a blur: soft edges, darkest near the picture.
    auto soft = imageWithShadow(square, Color::black(), { -3, 3 }, 2);
    ASSERT_TRUE(soft);
    EXPECT_EQ(soft->pixelWidth(), 14);
    EXPECT_EQ(soft->pixelHeight(), 14);
    // This point lies in the 4 pixels gained at the top left, which the picture does not reach.
    // The low red below tells shadow from picture.
    const Color shade = soft->colorAt(1, 1);
    EXPECT_GT(shade.a, 0.1);
    EXPECT_LT(shade.r, 0.1) << "shadow, not picture";
    expectColorNear(soft->colorAt(8, 8), kAddRed, "the picture at the bottom right");
}

TEST_F(ImageAdditionsTest, MaskRecoloursTheIconShapeCentredInALargerCanvas)
{
    // A 20 by 20 icon whose left half is an opaque shape.
    Canvas iconCanvas({ 20, 20 }, 2);
    iconCanvas.fillRect({ 0, 0, 10, 20 }, Color::black());
    auto icon = iconCanvas.makeImage();

    auto tinted = maskWithColor(icon, kAdditionsTheme);
    ASSERT_TRUE(tinted);
    // The 20-point icon is centred in 30, with 5 to spare on each side, so its opaque half spans x
    // 5 to 14 and y 5 to 24.
    EXPECT_EQ(tinted->size(), (Size { 30, 30 }));
    EXPECT_EQ(tinted->scale(), 1);
    expectColorNear(tinted->colorAt(8, 15), kAdditionsTheme, "the shape");
    EXPECT_TRUE(tinted->colorAt(2, 15).isClear()) << "the margin";
    EXPECT_TRUE(tinted->colorAt(20, 15).isClear()) << "the icon's own clear half";

    // A blurred shadow pushed down shows below the shape, not above it.
    auto shaded = maskWithColor(icon, kAdditionsTheme, Color::black(), { 0, 3 }, 1);
    ASSERT_TRUE(shaded);
    EXPECT_GT(shaded->colorAt(8, 26).a, 0.3);
    EXPECT_LT(shaded->colorAt(8, 26).b, 0.2) << "black shadow";
    EXPECT_LT(shaded->colorAt(8, 3).a, 0.05);
}

TEST_F(ImageAdditionsTest, ThumbnailKeepsTheMiddleSquareAtScreenPixels)
{
    // 200 by 100: a red quarter each side of a green middle 100.
    Canvas canvas({ 200, 100 }, 1);
    canvas.fillRect({ 0, 0, 200, 100 }, kAddRed);
    canvas.fillRect({ 50, 0, 100, 100 }, kAddGreen);
    auto picture = canvas.makeImage();

    auto thumb = thumbnailImage(picture, { 50, 50 });
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->scale(), 1);
    // The target is in points, the result in pixels: 50 times the screen's 2 makes 100, stored at
    // scale 1.
    EXPECT_EQ(thumb->pixelWidth(), 100);
    EXPECT_EQ(thumb->pixelHeight(), 100);
    // Samples one pixel from the edges catch a wrong cut: squeezing the whole 200 into 100 would
    // leave red in the first 25 columns.
    for (auto [x, y] : { std::pair { 1, 1 }, { 98, 50 }, { 50, 98 }, { 1, 98 } })
        expectColorNear(thumb->colorAt(x, y), kAddGreen, "middle square", 0.05);

    // Exactly the target size: drawn to fill, nothing cut.
    auto same = thumbnailImage(picture, { 200, 100 });
    ASSERT_TRUE(same);
    // 200 points make 400 pixels, so the red quarter covers x 0 to 99. A middle-square cut would
    // have kept green alone.
    EXPECT_EQ(same->pixelWidth(), 400);
    expectColorNear(same->colorAt(10, 100), kAddRed, "left quarter kept", 0.05);
}

TEST_F(ImageAdditionsTest, AntiAliasClearsTheOuterPoint)
{
    auto square = Image::solid({ 10, 10 }, kAddRed, 2);
    auto smooth = antiAlias(square);
    ASSERT_TRUE(smooth);
    EXPECT_EQ(smooth->size(), square->size());
    EXPECT_EQ(smooth->scale(), 2);
    // At scale 2 the outer point is two pixels thick. 0.5 maps to pixel 1, the inner of the two,
    // so clearing one pixel instead of one point would fail; 1.5 maps to pixel 3, already inside.
    for (auto [x, y] : { std::pair { 0.5, 5.0 }, { 9.5, 5.0 }, { 5.0, 0.5 }, { 5.0, 9.5 } })
        EXPECT_TRUE(at(*smooth, x, y).isClear()) << x << "," << y;
    expectColorNear(at(*smooth, 1.5, 1.5), kAddRed, "just inside");
    expectColorNear(at(*smooth, 5, 5), kAddRed, "middle");
}

TEST_F(ImageAdditionsTest, RoundedAndCircularCuts)
{
    auto blue = Image::solid({ 40, 40 }, kAdditionsTheme, 2);

    auto rounded = imageWithRadius(blue, 8, 30, 20);
    ASSERT_TRUE(rounded);
    EXPECT_EQ(rounded->pixelWidth(), 30);
    EXPECT_EQ(rounded->pixelHeight(), 20);
    EXPECT_TRUE(rounded->colorAt(0, 0).isClear());
    EXPECT_TRUE(rounded->colorAt(29, 19).isClear());
    expectColorNear(rounded->colorAt(15, 10), kAdditionsTheme, "middle");
    // The corners of radius 8 take y 0 to 7 and 12 to 19, so row 10 falls on the straight run
    // between them.
    expectColorNear(rounded->colorAt(0, 10), kAdditionsTheme, "left edge between the corners");

    auto ringed = circleImageWithImage(blue, 2, std::nullopt);
    ASSERT_TRUE(ringed);
    // The ring is added outside the picture: 40 + 2 * 2 = 44. A point 21 from the centre lies in
    // the ring, between radius 20 and 22. With no colour given it is white.
    EXPECT_EQ(ringed->size(), (Size { 44, 44 }));
    EXPECT_TRUE(at(*ringed, 1, 1).isClear()) << "outside the circle";
    expectColorNear(at(*ringed, 1, 22), Color::whiteColor(), "the white ring");
    expectColorNear(at(*ringed, 22, 22), kAdditionsTheme, "the picture inside");

    platform::Path outline;
    // With radius 6 and offset 5 the outline runs from 5 to 35 across and 5 to 25 down. Pixels (5,
    // 5) and (34, 24) are the first and last of that box, both cut by the rounding.
    rectangleInPath(outline, 40, 30, 6, 5);
    Canvas canvas({ 40, 30 }, 1);
    canvas.fillPath(outline, kAddRed);
    auto filled = canvas.makeImage();
    EXPECT_TRUE(filled->colorAt(3, 15).isClear()) << "outside the offset";
    EXPECT_TRUE(filled->colorAt(5, 5).isClear()) << "cut by the rounded corner";
    EXPECT_TRUE(filled->colorAt(34, 24).isClear()) << "cut by the opposite corner";
    expectColorNear(filled->colorAt(6, 15), kAddRed, "left edge");
    expectColorNear(filled->colorAt(20, 15), kAddRed, "middle");
    expectColorNear(filled->colorAt(20, 5), kAddRed, "top edge");
}

TEST_F(ImageAdditionsTest, DepartmentAvatarShowsTheFirstCharacterThatIsNoSpace)
{
    struct Case {
        std::string name;
        std::string drawnAs;
    };
    // Each name is compared with the avatar of the one character expected from it, so the test
    // needs no knowledge of the font. Leading spaces are skipped, and an empty or blank name falls
    // back to 部.
    for (const auto& c : { Case { "  研发部", "研" }, Case { "", "部" }, Case { "   ", "部" }, Case { "Sales", "S" } }) {
        SCOPED_TRACE(c.name);
        auto avatar = circleImageWithImage(nullptr, c.name, 2, Color::whiteColor(), 40, 40);
        auto expected = circleImageWithImage(nullptr, c.drawnAs, 2, Color::whiteColor(), 40, 40);
        ASSERT_TRUE(avatar);
        // Without a picture, the size asked for is the outer size and the ring lies inside it; a
        // picture gains its border around it instead.
        EXPECT_EQ(avatar->size(), (Size { 40, 40 }));
        EXPECT_TRUE(samePixels(*avatar, *expected));
    }
    auto research = circleImageWithImage(nullptr, "研发部", 2, Color::whiteColor(), 40, 40);
    auto market = circleImageWithImage(nullptr, "市场部", 2, Color::whiteColor(), 40, 40);
    // Guards the comparisons above: if no letter were drawn, the discs would all match and
    // samePixels would pass for the wrong reason.
    EXPECT_FALSE(samePixels(*research, *market)) << "the letter is really drawn";
    // Distances from the centre (20, 20) decide the colours: 19 is in the 2-point ring, 14 is on
    // the disc beside the letter, and (1, 1), about 27 away, is outside.
    expectColorNear(at(*research, 20, 1), Color::whiteColor(), "the ring");
    expectColorNear(at(*research, 6, 20), Color::rgb(40, 64, 84), "the disc");
    EXPECT_TRUE(at(*research, 1, 1).isClear());

    EXPECT_EQ(circleImageWithImage(nullptr, "研发部", 2, std::nullopt, 15, 40), nullptr);
    EXPECT_EQ(circleImageWithImage(nullptr, "研发部", 2, std::nullopt, 40, 15), nullptr);
}

TEST_F(ImageAdditionsTest, ButtonBackgroundColourCoversTheButton)
{
    auto button = std::make_shared<platform::Button>();
    button->setFrame({ 0, 0, 80, 30 });
    qrb_setBackgroundColor(*button, kAdditionsTheme, platform::ControlState::Normal);
    qrb_setBackgroundColor(*button, kAddRed, platform::ControlState::Highlighted);
    auto drawn = platform::ViewRenderer::render(*button, 1);
    ASSERT_TRUE(drawn);
    for (auto [x, y] : { std::pair { 0, 0 }, { 79, 29 }, { 40, 15 } })
        expectColorNear(drawn->colorAt(x, y), kAdditionsTheme, "normal");
    button->setHighlighted(true);
    drawn = platform::ViewRenderer::render(*button, 1);
    expectColorNear(drawn->colorAt(40, 15), kAddRed, "highlighted");

    auto plain = circleMaskBorderColor(std::nullopt, { 10, 6 });
    ASSERT_TRUE(plain);
    // 10 points at the screen's scale give 20 pixels. The corner pixel is filled, so no circle is
    // cut here, whatever the function's name suggests.
    EXPECT_EQ(plain->pixelWidth(), 20);
    expectColorNear(plain->colorAt(0, 0), Color::whiteColor(), "a plain rectangle");
}

TEST_F(ImageAdditionsTest, DrawsASheetOfTheAdditions)
{
    auto sheet = std::make_shared<platform::View>(Rect(0, 0, 375, 330));
    sheet->setBackgroundColor(Color::rgb(240, 242, 245));
    // An ASSERT inside the lambda returns from the lambda alone, so a null image fails the test
    // while the rest of the sheet is still drawn.
    auto place = [&](const std::shared_ptr<Image>& image, double x, double y) {
        ASSERT_TRUE(image);
        auto view = std::make_shared<platform::ImageView>(image);
        view->setFrame({ x, y, image->size().width, image->size().height });
        sheet->addSubview(view);
    };

    // A bell-like icon, black on clear, recoloured three ways and shadowed.
    Canvas iconCanvas({ 24, 24 }, 2);
    platform::Path bell;
    bell.moveTo({ 4, 18 });
    bell.curveTo({ 6, 14 }, { 5, 4 }, { 12, 4 });
    // Mirrors the first curve about x 12; close() then draws the flat base from (20, 18) back to
    // (4, 18).
    bell.curveTo({ 19, 4 }, { 18, 14 }, { 20, 18 });
    bell.close();
    iconCanvas.fillPath(bell, Color::black());
    iconCanvas.fillEllipse({ 10, 18, 4, 4 }, Color::black());
    auto icon = iconCanvas.makeImage();
    place(maskWithColor(icon, kAdditionsTheme), 15, 15);
    place(maskWithColor(icon, Color::rgb(242, 79, 66)), 60, 15);
    place(maskWithColor(icon, Color::rgb(52, 199, 89)), 105, 15);
    place(maskWithColor(icon, kAdditionsTheme, Color::white(0, 0.5), { 2, 3 }, 2), 150, 15);

    // Rounded one-colour backs stretched over buttons of any width.
    struct ButtonLook {
        const char* title;
        Color color;
        Rect frame;
    };
    for (const auto& look : { ButtonLook { "确定", kAdditionsTheme, Rect(15, 65, 160, 40) },
             ButtonLook { "取消", Color::rgb(200, 204, 210), Rect(190, 65, 100, 40) },
             ButtonLook { "删除", Color::rgb(242, 79, 66), Rect(305, 65, 55, 28) } }) {
        auto button = std::make_shared<platform::Button>();
        button->setFrame(look.frame);
        // Radius 6 without a size gives a 13-point image, which its insets let stretch to 160, 100
        // or 55 points.
        button->setBackgroundImage(imageWithColorAndBoundsRadius(look.color, {}, 6));
        button->setTitle(look.title);
        button->setTitleColor(Color::whiteColor());
        sheet->addSubview(button);
        button->layoutIfNeeded();
    }

    // Department avatars and a ringed photo.
    double x = 15;
    for (const char* name : { "研发部", "市场部", "  销售中心", "", "Design" }) {
        place(circleImageWithImage(nullptr, name, 2, Color::whiteColor(), 44, 44), x, 125);
        // 44 points of avatar and a gap of 11. After five names x is 15 + 5 * 55 = 290, where the
        // ringed photo goes.
        x += 55;
    }
    Canvas photoCanvas({ 60, 40 }, 2);
    photoCanvas.fillRect({ 0, 0, 60, 40 }, Color::rgb(250, 170, 60));
    photoCanvas.fillEllipse({ 20, 8, 20, 20 }, Color::rgb(255, 230, 180));
    photoCanvas.fillRect({ 0, 28, 60, 12 }, Color::rgb(60, 120, 70));
    auto photo = photoCanvas.makeImage();
    place(circleImageWithImage(photo, 3, std::nullopt), x, 122);

    // A card with a drop shadow, a square thumbnail and rounded corners.
    auto card = Image::solid({ 90, 60 }, Color::whiteColor(), 1);
    place(imageWithShadow(card, Color::white(0, 0.35), { 0, -4 }, 6), 15, 195);
    auto thumb = thumbnailImage(photo, { 60, 60 });
    ASSERT_TRUE(thumb);
    // The thumbnail is 120 pixels wide at scale 1 and would be framed at 120 points. Reading its
    // PNG data back at scale 2 makes it 60 points with the same pixels.
    place(Image::fromData(thumb->pngData(), 2), 140, 200);
    place(imageWithRadius(photo, 10, 60, 40), 220, 210);
    place(antiAlias(Image::solid({ 40, 40 }, Color::rgb(88, 86, 214), 2)), 300, 210);

    const auto dir = std::filesystem::current_path() / "screens";
    // An existing folder is no error. The sheet is not compared with a stored picture; the check
    // is that it can be written.
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(platform::ViewRenderer::writePng(*sheet, (dir / "image_additions.png").string()));
}
