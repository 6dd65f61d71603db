/*
 * Crops a picture with four differently coloured quadrants and reads pixels back, so both the size
 * and the position of the crop can be checked. open() builds an editor with a known frame, zoom
 * limits and a callback that stores the answer in the fixture, then resets it to zoom 1, where the
 * picture just covers the frame. From that starting point the tests zoom, move or drag, and look
 * at the picture's frame, the answer and the log of transform hooks.
 */
#include "ScreenFixture.h"

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageCropViewController.h"
#include "platform/ui/ImageView.h"

#include <filesystem>

using namespace platform;

namespace {

// Four quadrants of a 400 x 200 picture, so a crop tells where it came from.
const Color kCropTopLeft = Color::rgb(255, 0, 0), kCropTopRight = Color::rgb(0, 255, 0),
            kCropBottomLeft = Color::rgb(0, 0, 255), kCropBottomRight = Color::rgb(255, 255, 0);

std::shared_ptr<Image> quadrantPicture()
{
    // Scale 1 makes one point one pixel, so the rectangles below are also source pixel
    // coordinates.
    Canvas canvas({ 400, 200 }, 1);
    canvas.fillRect(Rect(0, 0, 200, 100), kCropTopLeft);
    canvas.fillRect(Rect(200, 0, 200, 100), kCropTopRight);
    canvas.fillRect(Rect(0, 100, 200, 100), kCropBottomLeft);
    canvas.fillRect(Rect(200, 100, 200, 100), kCropBottomRight);
    return canvas.makeImage();
}

class CountingCropEditor : public ImageCropViewController {
public:
    std::vector<std::string> hooks;

protected:
    void startTransformHook() override { hooks.push_back("start"); }
    void endTransformHook() override { hooks.push_back("end"); }
};

class ImageCrop : public ScreenFixture {
protected:
    std::shared_ptr<CountingCropEditor> open(bool checkBounds)
    {
        auto editor = std::make_shared<CountingCropEditor>();
        editor->setCropRect(Rect(27.5, 133.5, 320, 320));
        editor->setMinimumScale(0.2);
        editor->setMaximumScale(10);
        editor->setCheckBounds(checkBounds);
        editor->setSourceImage(quadrantPicture());
        editor->doneCallback = [this](std::shared_ptr<Image> image, bool canceled) {
            ++answers;
            edited = std::move(image);
            wasCanceled = canceled;
        };
        show(editor);
        editor->reset(false);
        return editor;
    }

    int answers = 0;
    std::shared_ptr<Image> edited;
    bool wasCanceled = false;
};

} // namespace

TEST_F(ImageCrop, DoneHandsOverTheSourcePixelsUnderTheFrame)
{
    auto editor = open(true);
    // Reset: the 400 x 200 picture covers the 320-point square at 1.6
    // points a pixel, centred, so the middle 200 x 200 pixels are under it.
    EXPECT_EQ(editor->pictureFrame(), Rect(27.5 + 160 - 320, 133.5, 640, 320));
    const std::string path = (std::filesystem::current_path() / "platform-image-crop.png").string();
    ASSERT_TRUE(driver.screenshot(path));

    ASSERT_TRUE(driver.tap(editor->doneButton()));
    ASSERT_EQ(answers, 1);
    EXPECT_FALSE(wasCanceled);
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->pixelWidth(), 200);
    EXPECT_EQ(edited->pixelHeight(), 200);
    // Column 10 of the crop is source column 110, left of the divide at 200, and column 190 is
    // source column 290, right of it.
    EXPECT_EQ(edited->colorAt(10, 10), kCropTopLeft);
    EXPECT_EQ(edited->colorAt(190, 10), kCropTopRight);
    EXPECT_EQ(edited->colorAt(10, 190), kCropBottomLeft);
    EXPECT_EQ(edited->colorAt(190, 190), kCropBottomRight);

    // Twice the zoom about the frame's centre, then right by 160 points (50
    // source pixels at 3.2 points a pixel): the 100-pixel square whose left
    // edge was at 150 now starts at 100.
    editor->zoomBy(2, editor->cropRect().center());
    editor->moveBy({ 160, 0 });
    editor->done();
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->pixelWidth(), 100);
    // The crop spans source columns 100 to 200 and rows 50 to 150, so (5, 5) reads source pixel
    // (105, 55) and (95, 95) reads (195, 145), both in the left half.
    EXPECT_EQ(edited->colorAt(5, 5), kCropTopLeft);
    EXPECT_EQ(edited->colorAt(95, 95), kCropBottomLeft);
    EXPECT_EQ(editor->hooks, (std::vector<std::string> { "start", "end", "start", "end" }));

    ASSERT_TRUE(driver.tap(editor->cancelButton()));
    EXPECT_TRUE(wasCanceled);
    // Cancel answers with a null image, which replaces the one stored by the previous done.
    EXPECT_FALSE(edited);
}

TEST_F(ImageCrop, ZoomStaysWithinItsLimitsAndCheckBoundsKeepsTheFrameCovered)
{
    struct Case {
        const char* name;
        bool checkBounds;
        double zoomBy;
        Point moveBy;
        double zoom;
        bool covered;
    } cases[] = {
        { "zoom in stops at the maximum", true, 50, { 0, 0 }, 10, true },
        { "zoom out with check bounds stops at covering", true, 0.01, { 0, 0 }, 1, true },
        { "zoom out without check bounds stops at the minimum", false, 0.01, { 0, 0 }, 0.2, false },
        { "a move past the edge is held at it", true, 1, { 1000, 0 }, 1, true },
        { "a move past the edge without check bounds is not", false, 1, { 1000, 0 }, 1, false },
    };
    // At zoom 1 the picture sticks out 160 points on either side of the frame, so with check
    // bounds a 1000-point move is cut to 160. Without them the picture's left edge goes from
    // -132.5 to 867.5, past the frame's right edge at 347.5. At zoom 0.2 the picture is 128 x 64
    // points and cannot cover the 320-point frame.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto editor = open(c.checkBounds);
        editor->zoomBy(c.zoomBy, editor->cropRect().center());
        editor->moveBy(c.moveBy);
        EXPECT_DOUBLE_EQ(editor->zoom(), c.zoom);
        const Rect picture = editor->pictureFrame(), crop = editor->cropRect();
        const bool covered = picture.x() <= crop.x() + 1e-9 && picture.y() <= crop.y() + 1e-9
            && picture.maxX() >= crop.maxX() - 1e-9 && picture.maxY() >= crop.maxY() - 1e-9;
        EXPECT_EQ(covered, c.covered);
        editor->reset(false);
        EXPECT_EQ(editor->zoom(), 1);
        EXPECT_EQ(editor->pictureFrame().center(), crop.center());
    }
}

TEST_F(ImageCrop, DraggingMovesThePictureBetweenTheTransformHooks)
{
    auto editor = open(true);
    const Rect before = editor->pictureFrame();
    // Forty points to the right fit in the 160 points of slack at zoom 1, so the bounds check does
    // not shorten the drag.
    driver.drag({ 187, 300 }, { 227, 300 });
    EXPECT_NEAR(editor->pictureFrame().x(), before.x() + 40, 1e-6);
    ASSERT_FALSE(editor->hooks.empty());
    EXPECT_EQ(editor->hooks.front(), "start");
    EXPECT_EQ(editor->hooks.back(), "end");
    // The whole drag counts as one transform; its moves do not each open a new one.
    EXPECT_EQ(std::count(editor->hooks.begin(), editor->hooks.end(), "start"), 1);
}
