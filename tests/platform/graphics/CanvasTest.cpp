/*
 * Draws on off-screen canvases and reads the pixels back. A canvas has a size in points and a
 * scale, so the tests sample points whose pixels lie clear of blended edges. Where the expected
 * picture is too complex to write down, the same content is drawn by a second path and the two
 * results are compared, mostly as PNG data. The limit on kept scaled images belongs to the Canvas
 * class and not to one canvas, so the tests that change it set it to 64 when they finish.
 */
#include "platform/graphics/Canvas.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace platform;

namespace {

const Color kRed = Color::rgb(255, 0, 0);
const Color kBlue = Color::rgb(0, 0, 255);

// Colour at a point (in points) of the canvas's current pixels.
Color at(const Canvas& canvas, double x, double y)
{
    // The product is truncated to a pixel index: at scale 2 the point 9.9, 19.9 reads pixel 19,
    // 39. An image is made on every call, so a sample shows all drawing done up to then.
    return canvas.makeImage()->colorAt(int(x * canvas.scale()), int(y * canvas.scale()));
}

} // namespace

TEST(CanvasTest, FillsAtTheCanvasScale)
{
    Canvas canvas({ 30, 20 }, 2);
    EXPECT_EQ(canvas.makeImage()->pixelWidth(), 60);
    EXPECT_EQ(at(canvas, 5, 5), Color::clear()) << "starts transparent";
    canvas.fillRect({ 0, 0, 10, 20 }, kRed);
    canvas.save();
    // The moved origin puts the same rect at x 10 to 20, right beside the red one, so a misplaced
    // edge would show as a gap or an overlap.
    canvas.translate(10, 0);
    canvas.fillRect({ 0, 0, 10, 20 }, kBlue);
    canvas.restore();
    struct Case {
        double x, y;
        Color color;
    };
    // The samples sit on both sides of each edge: x 9.9 is pixel 19, the last red one, and x 10 is
    // pixel 20, the first blue one.
    for (const auto& c : std::vector<Case> { { 0, 0, kRed }, { 9.9, 19.9, kRed }, { 10, 0, kBlue }, { 19.9, 10, kBlue },
             { 20, 10, Color::clear() }, { 29.9, 19.9, Color::clear() } })
        EXPECT_EQ(at(canvas, c.x, c.y), c.color) << c.x << "," << c.y;
}

TEST(CanvasTest, RoundedClipLeavesCornersTransparent)
{
    Canvas canvas({ 40, 40 }, 2);
    canvas.save();
    canvas.clipRoundedRect({ 0, 0, 40, 40 }, 10);
    canvas.fillRect({ 0, 0, 40, 40 }, kRed);
    canvas.restore();
    canvas.fillRect({ 0, 0, 1, 1 }, kBlue.withAlpha(0)); // the clip ended with restore: nothing else changes
    // The point 2, 2 is inside the rect but outside the arc: it lies about 11.3 from the corner's
    // centre at 10, 10, more than the radius of 10. The point 5, 5 in the next loop lies about 7.1
    // away and is filled.
    for (auto [x, y] : { std::pair { 0.5, 0.5 }, { 39.5, 0.5 }, { 0.5, 39.5 }, { 39.5, 39.5 }, { 2.0, 2.0 } })
        EXPECT_EQ(at(canvas, x, y), Color::clear()) << x << "," << y;
    for (auto [x, y] : { std::pair { 20.0, 20.0 }, { 20.0, 0.5 }, { 0.5, 20.0 }, { 39.5, 20.0 }, { 5.0, 5.0 } })
        EXPECT_EQ(at(canvas, x, y), kRed) << x << "," << y;

    Canvas filled({ 40, 40 }, 1);
    filled.fillRoundedRect({ 0, 0, 40, 40 }, 10, kBlue);
    EXPECT_EQ(at(filled, 0.5, 0.5), Color::clear());
    EXPECT_EQ(at(filled, 20, 20), kBlue);
}

TEST(CanvasTest, EvenOddFillLeavesAHole)
{
    Path ring;
    ring.addRect({ 0, 0, 30, 30 });
    // The inner square lies inside both rects. The even-odd rule counts two crossings there and
    // leaves it empty; the non-zero rule adds up two windings in the same direction and fills it.
    ring.addRect({ 10, 10, 10, 10 });
    struct Case {
        bool evenOdd;
        Color centre;
    };
    for (const auto& c : std::vector<Case> { { true, Color::clear() }, { false, kRed } }) {
        Canvas canvas({ 30, 30 }, 2);
        canvas.fillPath(ring, kRed, c.evenOdd);
        EXPECT_EQ(at(canvas, 15, 15), c.centre) << c.evenOdd;
        EXPECT_EQ(at(canvas, 5, 5), kRed);
        EXPECT_EQ(at(canvas, 25, 15), kRed);
    }

    Canvas circle({ 20, 20 });
    circle.fillEllipse({ 0, 0, 20, 20 }, kBlue);
    EXPECT_EQ(at(circle, 10, 10), kBlue);
    EXPECT_EQ(at(circle, 0.5, 0.5), Color::clear());
}

TEST(CanvasTest, StrokesDashesAndAlpha)
{
    Canvas canvas({ 40, 20 });
    canvas.strokePath(
        [] {
            Path p;
            p.moveTo({ 0, 5 });
            p.lineTo({ 40, 5 });
            return p;
        }(),
        kRed, 2, { 4, 4 });
    EXPECT_EQ(at(canvas, 2, 5), kRed);
    EXPECT_EQ(at(canvas, 6, 5), Color::clear());
    EXPECT_EQ(at(canvas, 10, 5), kRed);

    canvas.save();
    canvas.setAlpha(0.5);
    canvas.fillRect({ 0, 10, 10, 10 }, Color::black());
    canvas.restore();
    // The alpha is part of the state that save and restore handle, so the next fill is opaque
    // again.
    EXPECT_EQ(canvas.alpha(), 1);
    canvas.fillRect({ 10, 10, 10, 10 }, Color::black());
    // Half of 255 is no whole number, so the stored alpha can only be close to 0.5.
    EXPECT_NEAR(at(canvas, 5, 15).a, 0.5, 0.01);
    EXPECT_EQ(at(canvas, 15, 15), Color::black());

    // A stroke 1 wide lies half on each side of its edge: around x 25.5 it covers 25 to 26,
    // exactly one pixel, which is therefore pure blue and not a blend.
    canvas.strokeRect({ 25.5, 10.5, 10, 5 }, kBlue, 1);
    EXPECT_EQ(at(canvas, 25.5, 12), kBlue);
    EXPECT_EQ(at(canvas, 30, 12.5), Color::clear());
}

TEST(CanvasTest, DrawsImagesScaledIntoTheRect)
{
    Canvas source({ 2, 2 });
    source.fillRect({ 0, 0, 1, 2 }, kRed);
    source.fillRect({ 1, 0, 1, 2 }, kBlue);
    auto image = source.makeImage();

    Canvas canvas({ 40, 40 }, 2);
    canvas.drawImage(*image, { 10, 10, 20, 20 });
    // Each source pixel becomes a band 10 points wide, and the two meet at x 20. Samples at 12 and
    // 28 stay away from that border, where filtering may mix the colours.
    EXPECT_EQ(at(canvas, 12, 20), kRed);
    EXPECT_EQ(at(canvas, 28, 20), kBlue);
    EXPECT_EQ(at(canvas, 5, 20), Color::clear());
    EXPECT_EQ(at(canvas, 35, 20), Color::clear());

    // A canvas on an image draws over a copy of it.
    Canvas over(*image);
    over.fillRect({ 0, 0, 1, 1 }, Color::black());
    EXPECT_EQ(over.makeImage()->colorAt(0, 0), Color::black());
    EXPECT_EQ(image->colorAt(0, 0), kRed);
}

TEST(CanvasTest, StretchedImagePartsMeetWithoutASeam)
{
    // One colour all over, so any lighter pixel inside is where two parts
    // each covered only a share of it.
    Canvas source({ 12, 12 }, 2);
    source.fillRect({ 0, 0, 12, 12 }, kBlue);
    // Insets of 5 on all sides of a 12-point picture leave a middle of 2 points to be stretched,
    // so the parts meet along two lines in each direction.
    auto bubble = source.makeImage()->resizableImage({ 5, 5, 5, 5 });
    ASSERT_TRUE(bubble);

    struct Case {
        const char* what;
        double scale;
        Rect rect;
        double shift; // a translation before drawing, as a view's origin gives
    };
    for (const auto& c : std::vector<Case> {
             { "right inner edge at half a pixel", 2, { 3, 2, 30.25, 20.25 }, 0 },
             { "left inner edge at half a pixel", 2, { 3.25, 2.25, 30, 20 }, 0 },
             { "both, from a fractional origin", 2, { 0, 0, 30, 20 }, 10.3 },
             { "three pixels a point", 3, { 2.1, 1.9, 29.5, 19.7 }, 0 },
         }) {
        SCOPED_TRACE(c.what);
        Canvas canvas({ 50, 40 }, c.scale);
        // On white, a pixel that the parts cover only in part keeps some red and green, which pure
        // blue lacks; the messages below print the red value as the share of white.
        canvas.fillRect({ 0, 0, 50, 40 }, Color::whiteColor());
        canvas.translate(c.shift, c.shift);
        canvas.drawImage(*bubble, c.rect);
        auto drawn = canvas.makeImage();
        const Rect placed { c.rect.x() + c.shift, c.rect.y() + c.shift, c.rect.width(), c.rect.height() };
        // Gives the pixels lying wholly between two edges, the end excluded. From 3 to 33.25
        // points at scale 2 is 6 to 66.5, so pixels 6 to 65 are checked; the half-covered pixel 66
        // may rightly blend with the white.
        auto pixelsAcross = [&](double from, double to) {
            return std::pair { int(std::ceil(from * c.scale)), int(std::floor(to * c.scale)) };
        };
        const auto [x0, x1] = pixelsAcross(placed.minX(), placed.maxX());
        const auto [y0, y1] = pixelsAcross(placed.minY(), placed.maxY());
        // The middle row crosses the left, middle and right parts, and the middle column the top,
        // middle and bottom ones, so each walk passes both of its joins.
        const int midY = int(placed.midY() * c.scale), midX = int(placed.midX() * c.scale);
        for (int x = x0; x < x1; ++x)
            EXPECT_EQ(drawn->colorAt(x, midY), kBlue) << "row, pixel " << x << " white share " << drawn->colorAt(x, midY).r;
        for (int y = y0; y < y1; ++y)
            EXPECT_EQ(drawn->colorAt(midX, y), kBlue) << "column, pixel " << y << " white share " << drawn->colorAt(midX, y).r;
    }
}

TEST(CanvasTest, StretchedImageDrawnSmallerThanItsPixelsKeepsEachPartsColours)
{
    // A picture of three pixels a point on a screen of two: its caps are
    // drawn smaller than their pixels. Left cap red, middle blue, right cap
    // green; each part must show its own colour, and a second picture of the
    // same size and caps drawn in the same place after the first is freed
    // must show its own colours, not the first one's parts.
    auto bubbleOf = [](Color left, Color middle, Color right) {
        // Each third is 10 points wide, the same as the side caps, so every cap has one colour of
        // its own. A cap is 30 pixels wide here and is drawn 20 pixels wide on a canvas of scale
        // 2.
        Canvas source({ 30, 20 }, 3);
        source.fillRect({ 0, 0, 10, 20 }, left);
        source.fillRect({ 10, 0, 10, 20 }, middle);
        source.fillRect({ 20, 0, 10, 20 }, right);
        return source.makeImage()->resizableImage({ 6, 10, 6, 10 });
    };
    const Color green = Color::rgb(0, 255, 0);
    struct Case {
        const char* what;
        Color left, middle, right;
        bool drawnFirstOnAnotherThread; // its parts made there, as a worker readies them
    };
    for (const auto& c : std::vector<Case> {
             { "first picture", kRed, kBlue, green, false },
             { "another picture of the same size and caps", green, kRed, kBlue, false },
             { "the first colours again, in a new picture", kRed, kBlue, green, false },
             { "a picture drawn first on another thread", green, kBlue, kRed, true },
         }) {
        SCOPED_TRACE(c.what);
        // The picture is freed at the end of each round, so the next one may be allocated at the
        // same address with the same size and caps.
        auto bubble = bubbleOf(c.left, c.middle, c.right);
        if (c.drawnFirstOnAnotherThread)
            std::thread([&] {
                Canvas scratch({ 200, 100 }, 2);
                scratch.drawImage(*bubble, { 0, 0, 200, 100 });
            }).join();
        Canvas canvas({ 120, 40 }, 2);
        canvas.fillRect({ 0, 0, 120, 40 }, Color::whiteColor());
        // The second drawing goes over the first at the same size, so parts kept from the first
        // have to show the same colours.
        for (int drawing = 0; drawing < 2; ++drawing) {
            SCOPED_TRACE(drawing == 0 ? "drawn once" : "drawn again");
            // The rect spans x 5 to 105 and y 5 to 35. With caps of 10 at the sides and 6 at top
            // and bottom, x 8 and 12 are in the left cap, 98 in the right one, y 7 and 8 in the
            // top one and y 32 in the bottom one.
            canvas.drawImage(*bubble, { 5, 5, 100, 30 });
            EXPECT_EQ(at(canvas, 8, 20), c.left);
            EXPECT_EQ(at(canvas, 12, 8), c.left) << "the top left corner";
            EXPECT_EQ(at(canvas, 55, 7), c.middle) << "the top edge, stretched across";
            EXPECT_EQ(at(canvas, 55, 20), c.middle);
            EXPECT_EQ(at(canvas, 98, 32), c.right) << "the bottom right corner";
            EXPECT_EQ(at(canvas, 3, 20), Color::whiteColor()) << "outside";
        }
    }
}

TEST(CanvasTest, TextDrawsInsideItsRect)
{
    Font font = Font::systemFont(17);
    std::string text = "你好世界 hello world 你好世界 hello world";
    Canvas canvas({ 120, 100 }, 2);
    Rect rect { 10, 10, 100, 80 };
    canvas.drawText(text, rect, font, kRed, TextAlignment::Left, 1, LineBreakMode::TruncatingTail);
    auto image = canvas.makeImage();
    int inside = 0, outside = 0, belowFirstLine = 0;
    for (int y = 0; y < image->pixelHeight(); ++y) {
        for (int x = 0; x < image->pixelWidth(); ++x) {
            // Only pixels at least half opaque count as ink, so faint smoothing at the edges of
            // the letters does not count as drawing outside.
            if (image->colorAt(x, y).a < 0.5)
                continue;
            Point p { x / 2.0, y / 2.0 };
            (rect.contains(p) ? inside : outside)++;
            if (p.y > rect.y() + font.lineHeight())
                ++belowFirstLine;
        }
    }
    // Without this lower bound a canvas on which nothing was drawn would meet the two checks that
    // follow.
    EXPECT_GT(inside, 100);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(belowFirstLine, 0) << "one line only";

    // Lines that do not fit the rect's height are not drawn.
    Canvas shortRect({ 120, 100 });
    shortRect.drawText(text + text, { 0, 0, 60, font.lineHeight() * 2 }, font, kRed);
    auto shortImage = shortRect.makeImage();
    // Starts one row below the truncated height of two lines, because the second line may end part
    // of the way into a pixel row.
    for (int y = int(font.lineHeight() * 2) + 1; y < 100; ++y)
        for (int x = 0; x < 120; ++x)
            ASSERT_LT(shortImage->colorAt(x, y).a, 0.5) << x << "," << y;
}

TEST(CanvasTest, ALongTextShowsTheSameLinesWhereverTheClipCutsIt)
{
    // A tall text view draws a long text of which the screen shows only the
    // top: the lines shown are those of the whole text laid out.
    auto repeat = [](const std::string& piece, std::size_t bytes) {
        // Whole pieces are appended, so no multi-byte character is cut, and the result may be
        // longer than asked by less than one piece.
        std::string text;
        while (text.size() < bytes)
            text += piece;
        return text;
    };
    const std::string cjk = repeat("请各部门负责人提前准备本季度的预算执行情况，会上逐项过。", 7000);
    const std::string latin = repeat("The quarterly budget review moves to Friday afternoon; bring the figures. ", 5000);
    // The Latin text is plain ASCII, so cutting it at a byte count splits no character.
    const std::string shortLatin = latin.substr(0, 2500);
    // Letters under a stack of marks: many bytes to a narrow letter, more
    // than a first guess from the line's width allows.
    const std::string marked = repeat("a\u0301\u0302\u0303\u0304\u0306\u0307\u0308\u030A\u030B\u030C\u0311\u0313 ", 9000);
    const std::string mixed = repeat("第8期周报：完成了 login 页改版（v2.8.0-rc1），下周回归！\n“测试”——请看清单。", 6000);
    struct Case {
        const char* name;
        // A reference: the strings above have to outlive the table.
        const std::string& text;
        double clipBottom;  // in the canvas
        double top;         // of the text's rect
        double width;
        double scrolled = 0;  // the content moved up by this much
    } cases[] = {
        { "Chinese, clip at the canvas's foot", cjk, 480, 30, 300 },
        { "Chinese, clip halfway down a line", cjk, 217.5, 30, 300 },
        { "Chinese, scrolled", cjk, 480, 30, 300, 1333 },
        { "Latin words", latin, 400, 0, 280 },
        { "letters under many marks", marked, 480, 0, 300 },
        { "mixed with paragraphs and closing punctuation", mixed, 480, 12, 317 },
        { "the text starts below the clip", cjk, 100, 120, 300 },
        { "a text shorter than the clip", shortLatin, 480, 0, 300 },
    };
    const Font font = Font::systemFont(16);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Rect rect { 10, c.top, c.width, 0 };
        Canvas clipped({ 320, 480 }, 2);
        // The clip is set before the translation, so it stays fixed on the canvas while the
        // content moves. Scrolled by 1333, a text with its top at 30 starts at -1303, and the
        // visible lines come from its middle.
        clipped.clipRect({ 0, 0, 320, c.clipBottom });
        clipped.translate(0, -c.scrolled);
        clipped.drawText(c.text, rect, font, kBlue);
        // The same text through the attributed path, laid out whole.
        Canvas whole({ 320, 480 }, 2);
        whole.clipRect({ 0, 0, 320, c.clipBottom });
        whole.translate(0, -c.scrolled);
        TextAttributes attributes;
        attributes.font = font;
        attributes.color = kBlue;
        whole.drawAttributed(AttributedString(c.text, attributes), rect);
        // Comparing inside EXPECT_TRUE keeps the raw PNG bytes out of the failure output.
        EXPECT_TRUE(clipped.makeImage()->pngData() == whole.makeImage()->pngData());
    }
}

// Texts drawn again come from the layouts kept of earlier frames: each
// change of what decides a layout (the text, its attributes, the box, the
// line cap, wrapping and alignment) must show, and the same draw must show
// the same pixels as a text laid out afresh.
TEST(CanvasTest, ATextDrawnAgainShowsWhatAFreshLayoutShows)
{
    const Font font = Font::systemFont(15);
    // All that decides one drawing. The box gives the wrapping width and the height that limits
    // the lines; a maxLines of 0 sets no cap of its own.
    struct Draw {
        std::string text;
        TextAttributes attributes;
        Size box;
        int maxLines = 0;
        LineBreakMode mode = LineBreakMode::WordWrap;
        TextAlignment alignment = TextAlignment::Left;
        bool withPlaceholder = false;
    };
    const Draw base { "审批 approvals 任务 tasks 日程 calendar 网盘", TextAttributes { font, kBlue }, { 150, 120 } };
    // Each case starts from a copy of the base, so it differs from it only in what its change
    // sets.
    auto changed = [&](auto change) {
        Draw draw = base;
        change(draw);
        return draw;
    };
    struct Case {
        const char* name;
        Draw draw;
    } cases[] = {
        { "the same draw again", base },
        { "another text", changed([](Draw& d) { d.text = "审批 approvals 任务 tasks 日程 calendar 邮箱"; }) },
        { "another colour", changed([](Draw& d) { d.attributes.color = kRed; }) },
        { "another font", changed([&](Draw& d) { d.attributes.font = Font::boldSystemFont(15); }) },
        { "underlined", changed([](Draw& d) { d.attributes.underline = true; }) },
        { "a narrower box", changed([](Draw& d) { d.box.width = 90; }) },
        { "a box one line high", changed([&](Draw& d) { d.box.height = font.lineHeight() + 1; }) },
        { "two lines at most", changed([](Draw& d) { d.maxLines = 2; }) },
        { "two lines cut short at the tail", changed([](Draw& d) { d.maxLines = 2; d.mode = LineBreakMode::TruncatingTail; }) },
        { "centred", changed([](Draw& d) { d.alignment = TextAlignment::Center; }) },
        { "right-aligned", changed([](Draw& d) { d.alignment = TextAlignment::Right; }) },
        { "with a picture's place in it", changed([](Draw& d) { d.withPlaceholder = true; }) },
    };
    // The string is built anew for every drawing, so equal draws hand over equal content in
    // separate objects.
    auto attributed = [](const Draw& d) {
        AttributedString text(d.text, d.attributes);
        if (d.withPlaceholder)
            text.appendPlaceholder({ 30, 30 }, "pic");
        return text;
    };
    auto drawn = [&](const Draw& d) {
        Canvas canvas({ 170, 140 }, 2);
        canvas.drawAttributed(attributed(d), { 10, 10, d.box.width, d.box.height }, d.maxLines, d.mode, {}, d.alignment);
        return canvas.makeImage()->pngData();
    };
    // Laid out afresh, with the line cap the box's height leaves.
    auto fresh = [&](const Draw& d) {
        int lines = d.maxLines;
        // The first layout only finds out how many lines the box can hold. If it is too tall, the
        // lines ending within the box are counted and the text is laid out again with that cap, so
        // that truncation falls on the last visible line. The 0.01 allows for rounding in the
        // heights.
        TextLayout whole(attributed(d), d.box.width, d.maxLines, d.mode, d.alignment);
        if (whole.size().height > d.box.height + 0.01) {
            lines = 0;
            for (const Rect& line : whole.lineRects())
                lines += line.maxY() <= d.box.height + 0.01 ? 1 : 0;
            // A box lower than one line still gets one: a cap of 0 would lift the limit instead of
            // drawing nothing.
            lines = std::max(1, lines);
        }
        TextLayout layout(attributed(d), d.box.width, lines, d.mode, d.alignment);
        Canvas canvas({ 170, 140 }, 2);
        canvas.drawLayout(layout, { 10, 10 });
        return canvas.makeImage()->pngData();
    };
    const auto basePixels = fresh(base);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The base is drawn before each change, so its layout is the one most likely to be
        // mistaken for that of the changed draw.
        EXPECT_TRUE(drawn(base) == basePixels);
        const auto expected = fresh(c.draw);
        if (std::string(c.name) != "the same draw again") {
            // Makes sure that the change is visible at all; if it were not, a wrongly reused base
            // layout would pass the checks below.
            EXPECT_FALSE(expected == basePixels) << "the change shows nothing";
        }
        // Drawn twice: the first may have to lay the text out, the second can use what was kept,
        // and both have to match the fresh pixels.
        EXPECT_TRUE(drawn(c.draw) == expected);
        EXPECT_TRUE(drawn(c.draw) == expected);
    }
}

TEST(CanvasTest, PlaceholderPainterGetsTheLaidOutRect)
{
    Font font = Font::systemFont(17);
    AttributedString text("看", TextAttributes { font, kBlue });
    text.appendPlaceholder({ 20, 20 }, "smile", 4);
    text.append("这里", TextAttributes { font, kBlue });
    // Laid out at 200, the width of the rect drawn into below, so the placeholder falls in the
    // same place apart from the rect's origin at 5, 5.
    TextLayout layout(text, 200);
    auto expected = layout.placeholders();
    ASSERT_EQ(expected.size(), 1u);

    Canvas canvas({ 200, 40 }, 2);
    std::vector<std::pair<std::string, Rect>> painted;
    canvas.drawAttributed(text, { 5, 5, 200, 40 }, 0, LineBreakMode::WordWrap,
        [&](Canvas& c, const std::string& tag, const Rect& rect) {
            painted.emplace_back(tag, rect);
            c.fillRect(rect, kRed);
        });
    ASSERT_EQ(painted.size(), 1u);
    EXPECT_EQ(painted[0].first, "smile");
    EXPECT_EQ(painted[0].second, expected[0].rect.offsetBy(5, 5));
    // The painter filled the rect just as it was handed over, so red at its centre shows that it
    // is given in the canvas's own coordinates.
    EXPECT_EQ(at(canvas, painted[0].second.midX(), painted[0].second.midY()), kRed);
}

TEST(CanvasTest, DegenerateInputDrawsNothingAndNeverFails)
{
    testsupport::TempHome home;
    // Zero, negative, NaN and far too large sizes all end as an empty bitmap: makeImage still
    // returns an image, of no pixels, and writePng reports failure.
    for (Size size : { Size { 0, 0 }, Size { -5, 10 }, Size { NAN, 3 }, Size { 1e9, 1e9 } }) {
        Canvas canvas(size, 2);
        canvas.fillRect({ 0, 0, 10, 10 }, kRed);
        canvas.drawText("字", { 0, 0, 10, 10 }, Font::systemFont(12), kRed);
        auto image = canvas.makeImage();
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelWidth() * image->pixelHeight(), 0);
        EXPECT_FALSE(canvas.writePng(home.path() + "/empty.png"));
    }
    Canvas canvas({ 10, 10 });
    // If the zero scale or the NaN offset took effect, everything drawn later would collapse or
    // vanish. The blue fill below shows that the transform stayed usable.
    canvas.scale(0, 1);
    canvas.translate(NAN, 1);
    canvas.restore(); // unbalanced
    canvas.fillRect({ NAN, 0, 5, 5 }, kRed);
    canvas.fillRect({ 0, 0, -5, 5 }, kRed);
    canvas.strokePath(Path {}, kRed, -1, { -1, NAN });
    // A radius far beyond half the side has to be limited to fit, which still leaves the middle of
    // the rect filled.
    canvas.fillRoundedRect({ 0, 0, 10, 10 }, 1e9, kBlue);
    EXPECT_EQ(at(canvas, 5, 5), kBlue) << "the canvas still draws after bad calls";
    EXPECT_TRUE(canvas.writePng(home.path() + "/ok.png"));
}

TEST(CanvasTest, TemplateImagesTakeTheTintAndStrikethroughCrossesTheText)
{
    // The picture's shape in the colour: opaque red becomes green, the clear
    // half stays clear.
    Canvas source({ 20, 20 });
    source.fillRect({ 0, 0, 10, 20 }, kRed);
    auto image = source.makeImage();
    auto shape = image->templateImage();
    EXPECT_FALSE(image->isTemplate());
    ASSERT_TRUE(shape && shape->isTemplate());
    // The template keeps its own colours; the tint comes in only when it is drawn, and takes just
    // the shape from the picture's alpha.
    EXPECT_EQ(shape->colorAt(0, 0), kRed);
    const Color green = Color::rgb(0, 255, 0);
    Canvas canvas({ 20, 20 });
    canvas.drawImageTinted(*shape, { 0, 0, 20, 20 }, green);
    EXPECT_EQ(at(canvas, 5, 10), green);
    EXPECT_EQ(at(canvas, 15, 10), Color::clear());

    // Ink across the middle of a blank run shows the line.
    auto inkInMiddleRow = [](bool struck) {
        TextAttributes attributes;
        attributes.font = Font::systemFont(17);
        attributes.color = Color::black();
        attributes.strikethrough = struck;
        Canvas text({ 100, 30 });
        text.drawAttributed(AttributedString("一  二", attributes), { 0, 0, 100, 30 }, 1, LineBreakMode::Clip, {});
        auto drawn = text.makeImage();
        int most = 0;
        for (int y = 0; y < drawn->pixelHeight(); ++y) {
            int row = 0;
            for (int x = 0; x < drawn->pixelWidth(); ++x)
                row += drawn->colorAt(x, y).a > 0.5;
            most = std::max(most, row);
        }
        return most;
    };
    EXPECT_GT(inkInMiddleRow(true), inkInMiddleRow(false) + 10);
}

TEST(CanvasTest, AnImageDrawnFarSmallerKeepsItsColoursAndAveragesFineDetail)
{
    // 300 pixels: the left third red, the middle third black and white
    // columns one pixel wide, the right third blue.
    Canvas source({ 300, 300 });
    source.fillRect({ 0, 0, 100, 300 }, kRed);
    // Even columns are white and odd ones black, so a reduction that picks single columns would
    // give pure black or white instead of grey.
    for (int x = 100; x < 200; ++x)
        source.fillRect({ double(x), 0, 1, 300 }, x % 2 ? Color::black() : Color::whiteColor());
    source.fillRect({ 200, 0, 100, 300 }, kBlue);
    auto image = source.makeImage();

    struct Case {
        const char* name;
        double side; // points, on a canvas of scale 1
    };
    for (const Case& c : { Case { "a fifth", 60 }, Case { "an avatar's 40", 40 }, Case { "a tenth", 30 }, Case { "half", 150 } }) {
        for (int pass = 0; pass < 2; ++pass) { // the second draws from the kept reduction
            Canvas canvas({ c.side, c.side });
            canvas.drawImage(*image, { 0, 0, c.side, c.side });
            // Samples the middle of the outer thirds: at a side of 60 a third is 20, so red is
            // read at x 10 and blue at x 50, far from the striped part.
            const double third = c.side / 3;
            EXPECT_EQ(at(canvas, third / 2, c.side / 2), kRed) << c.name;
            EXPECT_EQ(at(canvas, c.side - third / 2, c.side / 2), kBlue) << c.name;
            const Color grey = at(canvas, c.side / 2, c.side / 2);
            // At a side of 40 one drawn pixel covers 7.5 source columns, which do not divide
            // evenly into black and white, hence the wide tolerance.
            EXPECT_NEAR(grey.r, 0.5, 0.2) << c.name << ": columns average to grey, not one of them";
            // Red and blue have to stay equal, so neither outer third bleeds into the middle.
            EXPECT_NEAR(grey.r, grey.b, 0.02) << c.name;
            EXPECT_NEAR(grey.a, 1.0, 0.01) << c.name << ": the edges padded, nothing transparent blended in";
        }
    }
}

TEST(CanvasTest, StartingColourMatchesAFillOfTheWholeCanvas)
{
    struct Case {
        const char* what;
        Size size;
        double scale;
        Color colour;
    };
    const Case cases[] = {
        { "opaque white", { 30, 20 }, 2, Color::whiteColor() },
        { "an opaque colour between channel steps", { 31, 17 }, 3, Color::rgb(0x80, 0x3f, 0xc1) },
        { "a translucent colour (a dimming)", { 30, 20 }, 2, Color::rgb(255, 0, 0).withAlpha(0.5) },
        { "a faint translucent colour", { 31, 17 }, 3, Color::black().withAlpha(0.4) },
        { "clear", { 30, 20 }, 1, Color::clear() },
        { "an empty canvas", { 0, 0 }, 2, Color::whiteColor() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Canvas started(c.size, c.scale, c.colour);
        Canvas filled(c.size, c.scale);
        // A new canvas is transparent already, so the clear case has nothing to fill.
        if (c.colour.a > 0)
            filled.fillRect({ 0, 0, c.size.width, c.size.height }, c.colour);
        EXPECT_EQ(started.makeImage()->pngData(), filled.makeImage()->pngData());
        // It draws on as any canvas does.
        started.fillRect({ 1, 1, 5, 5 }, kBlue);
        filled.fillRect({ 1, 1, 5, 5 }, kBlue);
        // Read in place, as a display sends them on: the pixels of a copy.
        const Canvas::Pixels in = started.pixels();
        const auto copy = started.makeImage();
        ASSERT_EQ(in.width, copy->pixelWidth());
        ASSERT_EQ(in.height, copy->pixelHeight());
        // The stride counts 32-bit values, not bytes, and the alpha is the top 8 bits of each.
        // colorAt gives it as 0 to 1, so it is scaled by 255 and rounded before comparing. For the
        // empty canvas the loops run over nothing.
        for (int y = 0; y < in.height; ++y)
            for (int x = 0; x < in.width; ++x)
                ASSERT_EQ(in.data[std::size_t(y) * in.stride + std::size_t(x)] >> 24, std::uint32_t(std::lround(copy->colorAt(x, y).a * 255)))
                    << x << "," << y;
        // takeImage uses the canvas up, so it comes last; started is not touched after this.
        EXPECT_EQ(std::move(started).takeImage()->pngData(), filled.makeImage()->pngData());
    }
}

TEST(CanvasTest, AScreenSizedBitmapStartsAsAnyOtherAndOutlivesItsCanvasAsAnImage)
{
    // A phone screen's bitmap and more: pages mapped for it alone, and those
    // of the last one let go taken again by the next.
    const Size screen { 375, 667 };
    // Counts the pixels of a new canvas that are not fully zero. EXPECT is used because the lambda
    // returns a value, and the ASSERT macros work only where the function returns void.
    const auto paintedPixels = [&] {
        Canvas clear(screen, 2);
        const Canvas::Pixels in = clear.pixels();
        EXPECT_EQ(in.width, 750);
        EXPECT_EQ(in.height, 1334);
        std::size_t painted = 0;
        for (int y = 0; y < in.height; ++y)
            for (int x = 0; x < in.width; ++x)
                painted += in.data[std::size_t(y) * in.stride + std::size_t(x)] != 0;
        return painted;
    };
    EXPECT_EQ(paintedPixels(), 0u) << "a new canvas is transparent";
    for (const Color background : { Color::clear(), Color::whiteColor(), Color::rgb(0x80, 0x3f, 0xc1) }) {
        SCOPED_TRACE(background.r);
        std::shared_ptr<Image> image;
        {
            // The canvas lives only in this block, so the checks after it read an image whose
            // canvas is gone and which has to keep the pixels alive itself.
            Canvas canvas(screen, 2, background);
            EXPECT_EQ(canvas.makeImage()->colorAt(100, 100), background);
            canvas.fillRect({ 10, 10, 20, 20 }, kBlue);
            image = std::move(canvas).takeImage();
        }
        EXPECT_EQ(image->colorAt(0, 0), background);
        EXPECT_EQ(image->colorAt(749, 1333), background);
        // The fill from 10 to 30 points covers pixels 20 to 59, so 59 is the last blue one and 60
        // is background again.
        EXPECT_EQ(image->colorAt(30, 30), kBlue);
        EXPECT_EQ(image->colorAt(59, 59), kBlue);
        EXPECT_EQ(image->colorAt(60, 60), background);
        // Letting the image go frees its pages. The canvas made next may receive them with the old
        // picture still in them, and has to read as zero all the same.
        image.reset();
        EXPECT_EQ(paintedPixels(), 0u) << "a canvas on the pages of a drawn one is transparent too";
    }
}

TEST(CanvasTest, CoversOnlyThePixelsWhollyInsideAFill)
{
    // The answer is true when every pixel that area touches is wholly covered by solid, both moved
    // by offset. It has to be false in any doubt, as for empty or NaN rects.
    struct Case {
        const char* what;
        double scale;
        Point offset;
        Rect solid, area;
        bool covers;
    };
    const Case cases[] = {
        { "the same whole-pixel rect", 2, {}, { 0, 0, 10, 10 }, { 0, 0, 10, 10 }, true },
        { "inside", 2, {}, { 0, 0, 10, 10 }, { 2, 2, 3, 3 }, true },
        { "an area past the edge", 2, {}, { 0, 0, 10, 10 }, { 2, 2, 9, 3 }, false },
        { "a fill ending half a pixel short", 2, {}, { 0, 0, 9.75, 10 }, { 0, 0, 9.75, 10 }, false },
        { "an area ending inside the fill's last whole pixel", 2, {}, { 0, 0, 10, 10 }, { 0, 0, 9.75, 10 }, true },
        { "half-pixel offset of both", 2, { 0.25, 0 }, { 0, 0, 10, 10 }, { 0, 0, 10, 10 }, false },
        { "whole-pixel offset of both", 2, { 0.5, 1 }, { 0, 0, 10, 10 }, { 0, 0, 10, 10 }, true },
        { "an empty area", 2, {}, { 0, 0, 10, 10 }, { 20, 20, 0, 0 }, false },
        { "a NaN", 2, {}, { 0, 0, NAN, 10 }, { 0, 0, 1, 1 }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Canvas canvas({ 40, 40 }, c.scale);
        canvas.translate(c.offset.x, c.offset.y);
        EXPECT_EQ(canvas.coversPixels(c.solid, c.area), c.covers);
    }
    Canvas scaled({ 40, 40 }, 2);
    scaled.scale(-1, 1);
    // Mirrored, the fill covers x 0 to 10 and the area 4 to 5, so it does lie inside; the answer
    // is still no, the cautious one.
    EXPECT_FALSE(scaled.coversPixels({ -10, 0, 10, 10 }, { -5, 0, 1, 1 })) << "a mirrored canvas is never sure";
}

namespace {

// A picture with detail a filter cannot hide: stripes one pixel wide, a
// gradient, translucent and transparent parts.
std::shared_ptr<Image> detailedPicture(int width, int height, double scale)
{
    // The size is divided by the scale, so the bitmap has width by height pixels at any scale and
    // one pixel measures 1 / scale points.
    Canvas source({ width / scale, height / scale }, scale);
    source.fillRect({ 0, 0, width / scale, height / scale }, Color::rgb(40, 160, 90));
    // Stripes on the even columns of the upper half, their green growing with x: column 52 of 105
    // gets 255 * 52 / 105 = 126. A shift or a mirroring would therefore show.
    for (int x = 0; x < width; x += 2)
        source.fillRect({ x / scale, 0, 1 / scale, height / scale / 2 }, Color::rgb(255, 255 * x / width, 0));
    for (int y = height / 2; y < height; y += 3)
        source.fillRect({ 0, y / scale, width / scale / 2, 1 / scale }, Color::rgb(0, 0, 255).withAlpha(0.4));
    source.save();
    // The clip limits clear to the top right corner, which becomes transparent; restore lifts it
    // again.
    source.clipRect({ width / scale * 0.75, 0, width / scale / 4, height / scale / 4 });
    source.clear();
    source.restore();
    return source.makeImage();
}

// "" when both canvases hold the same pixels, else where they first differ.
std::string firstPixelDifference(const Canvas& got, const Canvas& want)
{
    const auto g = got.makeImage(), w = want.makeImage();
    // The whole pictures are compared first; the slow walk over single pixels runs only to name
    // the first difference.
    if (g->pngData() == w->pngData())
        return "";
    for (int y = 0; y < w->pixelHeight(); ++y)
        for (int x = 0; x < w->pixelWidth(); ++x)
            if (!(g->colorAt(x, y) == w->colorAt(x, y)))
                return "pixel " + std::to_string(x) + "," + std::to_string(y) + " differs";
    return "the pixels differ";
}

} // namespace

// A picture drawn again at a device size it was drawn at before comes from
// the kept scaled copy: the same pixels as scaling it afresh, wherever it
// lands, at any alpha, on any scale.
TEST(CanvasTest, APictureDrawnAgainShowsTheSamePixelsAsScaledAfresh)
{
    struct Case {
        const char* what;
        int pixelWidth, pixelHeight;
        double imageScale;
        double canvasScale;
        Point translation;
        Size drawn;
        double alpha;
        bool clipped = false; // a clip cutting through some of the places
        // False where each drawn pixel comes from one pixel of the picture or of its reduction, as
        // with 105 pixels at 35 points and scale 3, and where the copy cannot be used at all, as
        // between pixels at half alpha.
        bool keeps = true; // whether copies are kept
    };
    const Case cases[] = {
        { "an @3x icon at scale 1", 105, 105, 3, 1, {}, { 35, 35 }, 1 },
        { "an @3x icon at scale 2", 105, 105, 3, 2, {}, { 35, 35 }, 1 },
        { "an @3x icon at scale 3, unscaled", 105, 105, 3, 3, {}, { 35, 35 }, 1, false, false },
        { "an @2x mark at scale 1, from its halved pixels unscaled", 32, 32, 2, 1, { 7, 3 }, { 16, 16 }, 1, false, false },
        { "an @2x mark at scale 2, unscaled", 32, 32, 2, 2, { 7, 3 }, { 16, 16 }, 1, false, false },
        { "an @2x mark at scale 3", 32, 32, 2, 3, { 7, 3 }, { 16, 16 }, 1 },
        { "enlarged", 20, 14, 1, 1, {}, { 50, 31 }, 1 },
        { "wide to narrow", 90, 60, 1, 2, {}, { 33, 17.5 }, 1 },
        { "on half points at scale 2", 105, 105, 3, 2, { 0.5, 1.5 }, { 35, 35 }, 1 },
        { "at half alpha", 105, 105, 3, 1, {}, { 35, 35 }, 0.5 },
        { "between device pixels", 105, 105, 3, 1, { 0.3, 0.6 }, { 35, 35 }, 1 },
        { "on half pixels, as a tile centres its icon", 108, 108, 3, 1, { 44.5, 0 }, { 36, 36 }, 1 },
        { "between device pixels at half alpha (drawn afresh)", 105, 105, 3, 1, { 0.3, 0.6 }, { 35, 35 }, 0.5, false, false },
        { "unscaled between device pixels", 105, 105, 3, 3, { 0.1, 0 }, { 35, 35 }, 1 },
        { "a photo far smaller, from its reduction unscaled", 640, 480, 1, 1, {}, { 40, 30 }, 1, false, false },
        { "a picture far smaller, from its reduction scaled", 300, 300, 1, 1, {}, { 35, 35 }, 1 },
        { "cut by a clip at scale 1", 105, 105, 3, 1, {}, { 35, 35 }, 1, true },
        { "cut by a clip at scale 2, at half alpha", 105, 105, 3, 2, { 0.5, 0 }, { 35, 35 }, 0.5, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto picture = detailedPicture(c.pixelWidth, c.pixelHeight, c.imageScale);
        // Many places over one canvas, each drawn twice so the alpha blends
        // a picture over itself.
        auto drawAll = [&](Canvas& canvas) {
            canvas.fillRect({ 0, 0, 400, 300 }, Color::rgb(250, 240, 230));
            // Clipped only after the background is filled, so the area outside the clip has the
            // same colour in every canvas.
            if (c.clipped)
                canvas.clipRect({ 20.5, 10.25, 150, 120 });
            canvas.translate(c.translation.x, c.translation.y);
            canvas.setAlpha(c.alpha);
            for (int i = 0; i < 24; ++i) {
                // Six places in a row and four rows, moved by whole points so that neighbours
                // differ in spacing. With a size of 35, i = 8 is column 2 of row 1: x is 2 * 42 +
                // 2 = 86 and y is 40.
                const Rect at { (i % 6) * (c.drawn.width + 7.0) + i % 3, (i / 6) * (c.drawn.height + 5.0) + i % 2, c.drawn.width, c.drawn.height };
                canvas.drawImage(*picture, at);
                canvas.drawImage(*picture, at);
            }
        };
        // A limit of 0 drops all copies and keeps no new ones, so this canvas is the reference
        // scaled from the picture each time.
        Canvas::setMostScaledImagesKept(0);
        Canvas afresh({ 400, 300 }, c.canvasScale);
        drawAll(afresh);
        EXPECT_EQ(Canvas::scaledImagesKept(), 0u);
        Canvas::setMostScaledImagesKept(64);
        // This canvas begins with nothing kept, so copies are made and used while it is drawn, and
        // the change from one to the other must not show.
        Canvas first({ 400, 300 }, c.canvasScale);
        drawAll(first);
        EXPECT_EQ(firstPixelDifference(first, afresh), "");
        EXPECT_EQ(Canvas::scaledImagesKept() > 0, c.keeps);
        // Copies kept by the canvas before are there from the first drawing on, so this one checks
        // reuse across canvases.
        Canvas fresh({ 400, 300 }, c.canvasScale);
        drawAll(fresh);
        EXPECT_EQ(firstPixelDifference(fresh, afresh), "");
    }
    Canvas::setMostScaledImagesKept(64);
}

TEST(CanvasTest, KeptScaledPicturesAreBoundedAndNeverOutliveTheirPicture)
{
    // Lowering the limit to 0 first empties what earlier tests left, so the counts below start
    // from nothing.
    Canvas::setMostScaledImagesKept(0);
    Canvas::setMostScaledImagesKept(4);
    Canvas canvas({ 100, 100 });
    // Holds all ten pictures alive, so a count that stays at 4 comes from the limit and not from
    // pictures being freed.
    std::vector<std::shared_ptr<Image>> pictures;
    for (int i = 0; i < 10; ++i) {
        pictures.push_back(detailedPicture(30, 30, 1));
        // Kept from the second drawing at one place on.
        canvas.drawImage(*pictures.back(), { 0, 0, 20, 20 });
        canvas.drawImage(*pictures.back(), { 0, 0, 20, 20 });
        EXPECT_EQ(Canvas::scaledImagesKept(), std::min<std::size_t>(i + 1, 4));
    }
    EXPECT_EQ(Canvas::scaledImagesKept(), 4u);

    // The copies do not hold their picture; a picture made after one was
    // freed (perhaps where it lay) shows its own pixels, not the freed one's.
    Canvas::setMostScaledImagesKept(64);
    Canvas red({ 30, 30 }), blue({ 30, 30 });
    red.fillRect({ 0, 0, 30, 30 }, kRed);
    blue.fillRect({ 0, 0, 30, 30 }, kBlue);
    auto redPicture = red.makeImage();
    // Watches the picture without owning it: once redPicture is reset, it has expired only if no
    // kept copy holds a reference.
    std::weak_ptr<Image> watched = redPicture;
    canvas.drawImage(*redPicture, { 0, 0, 20, 20 });
    canvas.drawImage(*redPicture, { 0, 0, 20, 20 });
    EXPECT_EQ(at(canvas, 10, 10), kRed);
    const std::size_t keptWithRed = Canvas::scaledImagesKept();
    redPicture.reset();
    EXPECT_TRUE(watched.expired());
    // Each blue picture is freed at the end of its round, so several get the chance to land at the
    // red one's old address. A copy found by address and size alone would show red here.
    for (int i = 0; i < 4; ++i) {
        auto bluePicture = blue.makeImage();
        canvas.drawImage(*bluePicture, { 0, 0, 20, 20 });
        canvas.drawImage(*bluePicture, { 0, 0, 20, 20 });
        EXPECT_EQ(at(canvas, 10, 10), kBlue);
    }
    EXPECT_LE(Canvas::scaledImagesKept(), 64u);
    // A limit of 64 leaves room for these few pictures, so nothing has to be pushed out and the
    // count does not fall.
    EXPECT_GE(Canvas::scaledImagesKept(), keptWithRed);
    Canvas::setMostScaledImagesKept(0);
    EXPECT_EQ(Canvas::scaledImagesKept(), 0u);
    Canvas::setMostScaledImagesKept(64);
}
