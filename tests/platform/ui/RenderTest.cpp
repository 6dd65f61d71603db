/*
 * Checks what views look like once drawn. Trees are rendered through the driver's screenshots or
 * ViewRenderer, and the tests then sample pixels, count draw calls, compare font sizes or read the
 * driver's text dump. For backgrounds, a plain reference painter fills each visible view on its
 * own canvas, and the renderer's pixels must equal that picture exactly. Positions are given in
 * points and multiplied by the scale before a pixel is read.
 */
#include "ScreenFixture.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextSupport.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"

using namespace platform;

class Render : public ScreenFixture { };

namespace {

// Every background filled, one over another, as a naive renderer would:
// what the renderer leaves unfilled must not change a pixel of this.
void fillEveryBackground(const View& v, Canvas& canvas, bool isRoot)
{
    // Returning here drops the whole subtree, so the children of a hidden or fully faded view are
    // not painted either.
    if (v.isHidden() || v.alpha() <= 0.001)
        return;
    Rect b(0, 0, v.frame().width(), v.frame().height());
    canvas.save();
    // The root is drawn at the canvas origin whatever its frame's origin or transform.
    if (!isRoot)
        canvas.translate(v.frame().x(), v.frame().y());
    // With a transform, the fill takes the untransformed bounds and lets the canvas scale them. A
    // 100 by 80 view at scale 0.5 thus paints 50 by 40 from its frame's origin.
    if (!isRoot && !v.transform().isIdentity()) {
        b = Rect(0, 0, v.bounds().width(), v.bounds().height());
        canvas.scale(v.transform().sx, v.transform().sy);
    }
    // Alpha multiplies down the tree and applies to each fill by itself, not to the subtree as one
    // picture. Under a root at 0.5, a white child is blended at 0.5 over the root's red, so some
    // red shows through.
    canvas.setAlpha(canvas.alpha() * v.alpha());
    // Capped at half the shorter side: a 100 by 100 view with radius 50 becomes a circle, and a
    // larger radius would change nothing.
    const double radius = std::min(v.cornerRadius(), std::min(b.width(), b.height()) / 2);
    // The clip is set before the view's own fill, so it trims that background as well as the
    // children.
    if (v.clipsToBounds()) {
        if (radius > 0)
            canvas.clipRoundedRect(b, radius);
        else
            canvas.clipRect(b);
    }
    if (radius > 0)
        canvas.fillRoundedRect(b, radius, v.backgroundColor());
    else
        canvas.fillRect(b, v.backgroundColor());
    // Applies the scroll offset after the view's own fill, so the background stays put while
    // children move: with bounds starting at y 30, a child at y 0 is painted at -30.
    canvas.translate(-v.bounds().x(), -v.bounds().y());
    for (const auto& sub : v.subviews())
        fillEveryBackground(*sub, canvas, false);
    // Undoes the translation, scale, clip and alpha together, so the next sibling starts from the
    // parent's state.
    canvas.restore();
}

// "" when both images hold the same pixels, else where they first differ.
std::string firstDifference(const Image& got, const Image& want)
{
    if (got.pixelWidth() != want.pixelWidth() || got.pixelHeight() != want.pixelHeight())
        return "sizes differ";
    // Equal PNG bytes mean equal pixels, so the slow walk over single pixels is needed just to
    // word a failure.
    if (got.pngData() == want.pngData())
        return "";
    for (int y = 0; y < want.pixelHeight(); ++y) {
        for (int x = 0; x < want.pixelWidth(); ++x) {
            const Color g = got.colorAt(x, y), w = want.colorAt(x, y);
            if (!(g == w)) {
                auto text = [](Color c) { return std::to_string(int(std::lround(c.r * 255))) + " " + std::to_string(int(std::lround(c.g * 255))) + " "
                    + std::to_string(int(std::lround(c.b * 255))) + " " + std::to_string(int(std::lround(c.a * 255))); };
                return "pixel " + std::to_string(x) + "," + std::to_string(y) + " is " + text(g) + ", not " + text(w);
            }
        }
    }
    // Reached when the encoded bytes differ though no colour read back does; the text is not
    // empty, so the comparison still fails.
    return "the pixels differ";
}

// Allows less than 0.02 per channel, about five steps of 255, which absorbs rounding in drawing
// and PNG encoding.
bool near(Color a, Color b)
{
    return std::fabs(a.r - b.r) < 0.02 && std::fabs(a.g - b.g) < 0.02 && std::fabs(a.b - b.b) < 0.02 && std::fabs(a.a - b.a) < 0.02;
}

} // namespace

// Goes the whole way from views through a PNG file on disk and back, so scale, channel order,
// clipping, borders and hiding are checked together.
TEST_F(Render, ScreenshotDecodesAtScreenScaleWithTheColoursDrawn)
{
    auto root = std::make_shared<ViewController>();
    root->view()->setBackgroundColor(Color::whiteColor());
    auto banner = std::make_shared<View>(Rect(0, 0, 375, 100));
    banner->setBackgroundColor(Color::hex(0xFF0000));
    auto badge = std::make_shared<View>(Rect(100, 200, 100, 100));
    badge->setBackgroundColor(Color::hex(0x0000FF));
    badge->setCornerRadius(50);
    badge->setClipsToBounds(true);
    auto framed = std::make_shared<View>(Rect(20, 400, 100, 60));
    framed->setBorderWidth(4);
    framed->setBorderColor(Color::hex(0x00FF00));
    auto hidden = std::make_shared<View>(Rect(250, 400, 100, 100));
    hidden->setBackgroundColor(Color::black());
    hidden->setHidden(true);
    auto label = std::make_shared<Label>(Rect(20, 520, 300, 40));
    label->setText("会议室预定 Meeting");
    for (auto& v : std::vector<std::shared_ptr<View>> { banner, badge, framed, hidden, label })
        root->view()->addSubview(v);
    show(root);

    std::string path = home.path() + "/screen.png";
    ASSERT_TRUE(driver.screenshot(path));
    auto image = Image::fromFile(path);
    ASSERT_TRUE(image);
    // The 375 by 667 point screen is drawn at two pixels per point.
    EXPECT_EQ(image->pixelWidth(), 750);
    EXPECT_EQ(image->pixelHeight(), 1334);
    struct Sample {
        const char* what;
        int x, y;  // points
        Color expected;
    };
    // The badge corner sample lies 48 points left of and 48 above the badge's centre, about 68
    // away and so outside its radius of 50. The border sample is one point into a border four
    // points wide.
    for (auto s : { Sample { "banner", 10, 10, Color::hex(0xFF0000) }, Sample { "badge centre", 150, 250, Color::hex(0x0000FF) },
             Sample { "badge corner clipped away", 102, 202, Color::whiteColor() }, Sample { "border", 21, 430, Color::hex(0x00FF00) },
             Sample { "inside the border", 70, 430, Color::whiteColor() }, Sample { "hidden view", 300, 450, Color::whiteColor() } }) {
        // Points become pixels by doubling: the badge centre at 150,250 is read at pixel 300,500.
        Color c = image->colorAt(s.x * 2, s.y * 2);
        EXPECT_TRUE(near(c, s.expected)) << s.what << ": " << c.r << "," << c.g << "," << c.b << "," << c.a;
    }
    // The label's glyphs put dark pixels somewhere in its box.
    bool ink = false;
    // These ranges are the label's box doubled: x from 20 to 320 points and y from 520 to 560. The
    // search stops at the first dark pixel.
    for (int x = 40; x < 640 && !ink; ++x)
        for (int y = 1040; y < 1120 && !ink; ++y)
            ink = image->colorAt(x, y).r < 0.5;
    EXPECT_TRUE(ink);
}

// Typed emoji draw as the colour pictures the sender chose (not as boxes of
// hex digits) in labels, fields and wrapped bubble texts, and no wider than
// the text was measured: a bubble sized to its text holds them.
TEST_F(Render, EmojiDrawInColourWithinTheirMeasuredWidth)
{
    auto root = std::make_shared<ViewController>();
    root->view()->setBackgroundColor(Color::whiteColor());
    auto label = std::make_shared<Label>(Rect(20, 100, 335, 30));
    label->setText("好的👍");
    auto field = std::make_shared<TextField>(Rect(20, 160, 335, 30));
    field->setText("收到😀");
    auto bubble = std::make_shared<Label>(Rect(20, 220, 200, 10));
    bubble->setNumberOfLines(0);
    bubble->setText("谢谢大家今天的帮忙🎉🎉 明天见👋");
    // The width is held to 200 points and the height is practically unlimited, so the wrapped text
    // decides its own height, which replaces the placeholder height of 10.
    Size fits = bubble->sizeThatFits(Size { 200, 1e6 });
    bubble->setFrame(Rect(20, 220, fits.width, fits.height));
    for (auto& v : std::vector<std::shared_ptr<View>> { label, field, bubble })
        root->view()->addSubview(v);
    show(root);

    std::string path = home.path() + "/emoji.png";
    ASSERT_TRUE(driver.screenshot(path));
    auto image = Image::fromFile(path);
    ASSERT_TRUE(image);
    struct Box {
        const char* what;
        Rect frame;
        double measuredWidth;
    };
    // The label and bubble are held to their measured text width; for the field the limit is the
    // right edge of its frame.
    for (const Box& b : { Box { "label", label->frame(), label->sizeThatFits(Size { 1e6, 1e6 }).width },
             Box { "field", field->frame(), field->frame().width() }, Box { "bubble", bubble->frame(), fits.width } }) {
        int colourful = 0;
        int rightmostInk = 0;
        for (int y = int(b.frame.minY() * 2); y < int(b.frame.maxY() * 2); ++y) {
            // Scans on to the right edge of the 750 pixel screen, not to the end of the frame, so
            // that ink spilling past the measured width is found.
            for (int x = int(b.frame.minX() * 2); x < 750; ++x) {
                Color c = image->colorAt(x, y);
                // The gap between the strongest and weakest channel is near zero for black, white
                // and grey, so dark text does not count as colour; saturated emoji pixels do.
                double spread = std::max({ c.r, c.g, c.b }) - std::min({ c.r, c.g, c.b });
                colourful += spread > 0.4 ? 1 : 0;
                if (c.r < 0.9 || c.g < 0.9 || c.b < 0.9)
                    rightmostInk = std::max(rightmostInk, x);
            }
        }
        EXPECT_GT(colourful, 40) << b.what << ": the emoji are drawn in colour";
        // The limit is the text's right end in pixels, rounded up, with one more for soft edges. A
        // box at x 20 with a text 60 points wide may have ink up to pixel 161.
        EXPECT_LE(rightmostInk, int(std::ceil((b.frame.minX() + b.measuredWidth) * 2)) + 1) << b.what;
    }
}

// Puts each text into a label, a field and a button, then measures, renders and dumps them. Little
// is asked of the picture itself: sizes must be sensible, rendering must give an image, and the
// dump must stay valid and short.
TEST_F(Render, HostileTextsLayOutAndDrawWithoutHarm)
{
    std::string big(1 << 20, 'x');
    // A space every 97 bytes gives word wrapping places to break the megabyte.
    for (std::size_t i = 0; i < big.size(); i += 97)
        big[i] = ' ';
    std::string emoji;
    for (int i = 0; i < 2000; ++i)
        emoji += "😀👨‍👩‍👧‍👦🇨🇳";
    struct Case {
        const char* name;
        std::string text;
        std::vector<int> lines;  // label line limits to try
    };
    // The invalid case holds stray bytes, a lead byte followed by a bracket, and cut-off three-
    // and four-byte sequences. The last case passes its length of 11 because it contains a null,
    // where a plain C string would end.
    std::vector<Case> cases {
        { "empty", "", { 1, 0 } },
        { "one megabyte", big, { 1, 3 } },
        { "invalid UTF-8", std::string("ab\xff\xfe\xc3(\xe2\x82 \xf0\x9f\x98 end"), { 1, 0 } },
        { "emoji heavy", emoji, { 1, 0 } },
        { "controls and nulls", std::string("a\0b\r\n\t\x1b[31m", 11), { 1, 0 } },
    };
    auto root = std::make_shared<ViewController>();
    show(root);
    for (auto& k : cases) {
        for (int lines : k.lines) {
            // New views are made for each text and line limit and removed at the end of the round,
            // so a render or dump holds the current text alone.
            auto label = std::make_shared<Label>(Rect(10, 10, 300, 200));
            label->setNumberOfLines(lines);
            label->setText(k.text);
            auto field = std::make_shared<TextField>(Rect(10, 300, 300, 40));
            field->setText(k.text);
            auto button = std::make_shared<Button>(Rect(10, 400, 300, 44));
            button->setTitle(k.text);
            root->view()->addSubview(label);
            root->view()->addSubview(field);
            root->view()->addSubview(button);
            Size fit = label->sizeThatFits({ 300, 0 });
            EXPECT_GE(fit.width, 0) << k.name;
            EXPECT_TRUE(std::isfinite(fit.height)) << k.name;
            // Sizing the button to its title may make it far wider than the window, and the render
            // after it has to cope with that.
            button->sizeToFit();
            auto image = ViewRenderer::render(*window);
            ASSERT_TRUE(image) << k.name;
            std::string dump = driver.dump();
            // validUtf8 changes nothing in valid text, so equality shows that the dump is valid
            // even when the view's text was not.
            EXPECT_EQ(uitext::validUtf8(dump), dump) << k.name;
            // The megabyte text sits in three views at once, so the dump can stay below 4000 bytes
            // only by shortening what it prints.
            EXPECT_LT(dump.size(), 4000u) << k.name;
            label->removeFromSuperview();
            field->removeFromSuperview();
            button->removeFromSuperview();
        }
    }
}

// Pins the exact wording of the dump, since the checks search for literal pieces of its lines.
TEST_F(Render, DumpShowsClassFrameTextAndStates)
{
    auto root = std::make_shared<ViewController>();
    auto button = std::make_shared<Button>(Rect(10, 20, 100, 44));
    button->setTitle("提交");
    button->setEnabled(false);
    auto field = std::make_shared<TextField>(Rect(10, 80, 200, 30));
    field->setSecureTextEntry(true);
    field->setText("secret");
    auto hidden = std::make_shared<Label>(Rect(0, 0, 10, 10));
    hidden->setHidden(true);
    root->view()->addSubview(button);
    root->view()->addSubview(field);
    root->view()->addSubview(hidden);
    show(root);
    std::string dump = driver.dump();
    // The two leading spaces show the root view indented one level.
    EXPECT_NE(dump.find("  View frame=(0 0; 375 667)\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("Button frame=(10 20; 100 44) title=\"提交\" disabled"), std::string::npos) << dump;
    // Six dots stand for the six letters of the field's text; the check after the next looks for
    // the letters themselves anywhere in the dump.
    EXPECT_NE(dump.find("TextField frame=(10 80; 200 30) text=\"••••••\" secure"), std::string::npos) << dump;
    EXPECT_EQ(dump.find("secret"), std::string::npos) << "a password shows in clear";
    EXPECT_NE(dump.find("Label frame=(0 0; 10 10) hidden"), std::string::npos) << dump;
}

// Reads the font a label would draw with and proves it is the largest fit from both sides: the
// text fits at that size and no longer fits 0.2 points above it.
TEST_F(Render, ShrinkingLabelDrawsTheLargestSizeThatFitsItsLines)
{
    const std::string twenty = "一二三四五六七八九十一二三四五六七八九十";
    struct Case {
        const char* name;
        std::string text;
        Rect frame;
        int lines;
        bool adjusts;
        double minimumScale;
        bool shrinks;
    };
    // Chinese characters are about as wide as the font size, so twenty of them in 200 points need
    // a size near 10, while the five of the first case take about 85 points at size 17 and fit in
    // 300.
    const Case cases[] = {
        { "fits already", "会议室预定", Rect(0, 0, 300, 30), 1, true, 0, false },
        { "too wide, not asked to shrink", twenty, Rect(0, 0, 200, 30), 1, false, 0, false },
        { "too wide for one line", twenty, Rect(0, 0, 200, 30), 1, true, 0, true },
        { "too long for two lines", twenty + twenty + twenty, Rect(0, 0, 200, 50), 2, true, 0, true },
        { "stops at its minimum scale", twenty + twenty, Rect(0, 0, 200, 30), 1, true, 0.9, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Label label(c.frame);
        label.setNumberOfLines(c.lines);
        label.setAdjustsFontSizeToFitWidth(c.adjusts);
        label.setMinimumScaleFactor(c.minimumScale);
        label.setText(c.text);
        const double size = label.drawnFont().pointSize();
        if (!c.shrinks) {
            // No font is set on these labels, so 17 is the size they start with.
            EXPECT_EQ(size, 17);
            continue;
        }
        EXPECT_LT(size, 17);
        if (c.minimumScale > 0) {
            // Forty characters in 200 points would need a size near 5, but the minimum scale of
            // 0.9 stops the shrinking at 15.3, where the text still does not fit.
            EXPECT_DOUBLE_EQ(size, 17 * c.minimumScale);
            continue;
        }
        // The largest size that fits: a little larger no longer does.
        auto wraps = [&](double points) {
            // A width of 0 measures without wrapping, so one-line cases compare widths. The others
            // wrap at the frame's width and compare heights.
            return measureText(c.text, Font::systemFont(points), c.lines == 1 ? 0 : c.frame.width(), 0, LineBreakMode::WordWrap);
        };
        const double lineHeight = Font::systemFont(size).lineHeight();
        if (c.lines == 1) {
            EXPECT_LE(wraps(size).width, c.frame.width());
            EXPECT_GT(wraps(size + 0.2).width, c.frame.width());
        } else {
            // Both the frame's height and the line limit bound the text, so the smaller one
            // counts. The extra point forgives rounding in the measured height.
            EXPECT_LE(wraps(size).height, std::min(c.frame.height(), c.lines * lineHeight + 1));
            EXPECT_GT(wraps(size + 0.2).height, std::min(c.frame.height(), c.lines * Font::systemFont(size + 0.2).lineHeight()));
        }
    }

    // A chart's axis text: any number of lines, but one line of the font is
    // taller than the bounds, so the height decides the size.
    {
        // At size 10 a line is taller than the 11 points available, although the single digit is
        // far narrower than 35.
        Label axis(Rect(0, 0, 35, 11));
        axis.setFont(Font::systemFont(10));
        axis.setNumberOfLines(0);
        axis.setAdjustsFontSizeToFitWidth(true);
        axis.setText("6");
        const double size = axis.drawnFont().pointSize();
        EXPECT_LT(size, 10);
        EXPECT_LE(measureText("6", Font::systemFont(size), 35, 0).height, 11);
        EXPECT_GT(measureText("6", Font::systemFont(size + 0.2), 35, 0).height, 11);
    }

    // A text far too long for any size is drawn at one point without being
    // laid out whole.
    auto huge = std::make_shared<Label>(Rect(0, 0, 300, 40));
    // No minimum scale is set, so one point is the floor, and a million letters are still far
    // wider than 300 points there.
    huge->setAdjustsFontSizeToFitWidth(true);
    huge->setText(std::string(1 << 20, 'x'));
    EXPECT_EQ(huge->drawnFont().pointSize(), 1);
    auto root = std::make_shared<ViewController>();
    show(root);
    root->view()->addSubview(huge);
    ASSERT_TRUE(ViewRenderer::render(*window));
}

namespace {

// Counts how often it is drawn.
class RenderCountingView : public View {
public:
    using View::View;
    // Calls the base after counting, so the view still draws its content as a plain one would.
    void drawContent(Canvas& canvas) const override
    {
        ++draws;
        View::drawContent(canvas);
    }
    // mutable because drawContent is a const override and has to change it.
    mutable int draws = 0;
};

} // namespace

// Long scrolled content (a board's far columns) costs nothing to draw: what
// lies wholly outside the drawn view is left out, what reaches into it or
// may draw beyond its frame is drawn.
TEST_F(Render, ContentWhollyOutsideTheViewIsLeftOut)
{
    auto root = std::make_shared<View>(Rect(0, 0, 100, 100));
    root->setBackgroundColor(Color::whiteColor());
    struct Case {
        Rect frame;
        bool shadow;
        bool drawn;
    };
    // The second view starts at 90 and still reaches 10 points into the root. The last has the
    // same frame as the third, wholly outside, yet must be drawn because its shadow may fall
    // beyond its frame.
    const Case cases[] = { { { 10, 10, 20, 20 }, false, true }, { { 90, 90, 40, 40 }, false, true },
                           { { 300, 0, 20, 20 }, false, false }, { { -50, 0, 20, 20 }, false, false },
                           { { 300, 0, 20, 20 }, true, true } };
    std::vector<std::shared_ptr<RenderCountingView>> views;
    for (const auto& c : cases) {
        auto view = std::make_shared<RenderCountingView>(c.frame);
        view->setBackgroundColor(Color::rgb(255, 0, 0));
        if (c.shadow) {
            view->setShadowOpacity(0.5);
            view->setShadowColor(Color::black());
        }
        root->addSubview(view);
        views.push_back(view);
    }
    auto picture = ViewRenderer::render(*root, 1);
    ASSERT_TRUE(picture);
    // The count must be exactly one, so drawing a view twice fails just like leaving it out.
    for (std::size_t i = 0; i < views.size(); ++i)
        EXPECT_EQ(views[i]->draws, cases[i].drawn ? 1 : 0) << i;
    // At scale 1 points and pixels agree: 15,15 lies in the first view and 95,95 in the part of
    // the second that reaches into the root.
    EXPECT_TRUE(near(picture->colorAt(15, 15), Color::rgb(255, 0, 0)));
    EXPECT_TRUE(near(picture->colorAt(95, 95), Color::rgb(255, 0, 0)));
}

// Each case builds a tree where leaving out or splitting a covered background could change pixels.
// The picture from fillEveryBackground is the truth, and the renderer must match it exactly by all
// three of its entry points, with no tolerance.
TEST_F(Render, BackgroundsPaintedOverShowTheSamePixelsAsEveryFill)
{
    const Color red = Color::hex(0xFF0000), white = Color::whiteColor(), blue = Color::hex(0x2060C0);
    auto view = [](Rect frame, Color colour) {
        auto v = std::make_shared<View>(frame);
        v->setBackgroundColor(colour);
        return v;
    };
    // The tree is made by a function, so each scale gets a new one. The lambdas capture the
    // colours and the view helper by reference and must run while those are alive.
    struct Case {
        const char* what;
        std::function<std::shared_ptr<View>()> build;
    };
    const Case cases[] = {
        { "an opaque child over the whole root", [&] {
             auto root = view({ 0, 0, 100, 80 }, red);
             root->addSubview(view({ 0, 0, 100, 80 }, white));
             return root; } },
        { "a child a quarter point off", [&] {
             auto root = view({ 0, 0, 100, 80 }, red);
             // At scale 2 a quarter point is half a pixel, so the first pixel column mixes red and
             // white, and the red below has to be painted there.
             root->addSubview(view({ 0.25, 0, 100, 80 }, white));
             return root; } },
        { "a child at half alpha", [&] {
             auto root = view({ 0, 0, 100, 80 }, red);
             auto child = view({ 0, 0, 100, 80 }, white);
             // The child's colour is opaque but its alpha is not, so it may not count as a cover.
             child->setAlpha(0.5);
             root->addSubview(child);
             return root; } },
        { "a translucent child colour", [&] {
             auto root = view({ 0, 0, 100, 80 }, red);
             root->addSubview(view({ 0, 0, 100, 80 }, white.withAlpha(0.5)));
             return root; } },
        { "a child with round corners", [&] {
             auto root = view({ 0, 0, 100, 80 }, red);
             auto child = view({ 0, 0, 100, 80 }, white);
             // The corners outside the rounding show the root's red, so the child's frame alone
             // does not prove that it covers the root.
             child->setCornerRadius(10);
             root->addSubview(child);
             return root; } },
        { "a round clipping container over its cover", [&] {
             // The white child fills the box, yet along the soft round edge the blue below it
             // still takes part in the blend.
             auto root = view({ 0, 0, 100, 80 }, red);
             auto box = view({ 10, 10, 60, 40 }, blue);
             box->setCornerRadius(12);
             box->setClipsToBounds(true);
             box->addSubview(view({ 0, 0, 60, 40 }, white));
             root->addSubview(box);
             return root; } },
        { "an opaque grandchild in a clear container", [&] {
             auto root = view({ 0, 0, 100, 80 }, red);
             // The container paints nothing itself, so the cover for the root has to be recognised
             // two levels down.
             auto box = view({ 0, 0, 100, 80 }, Color::clear());
             box->addSubview(view({ -5, -5, 110, 90 }, white));
             root->addSubview(box);
             return root; } },
        { "a clear container clipping its cover a quarter point in", [&] {
             auto root = view({ 0, 0, 100, 80 }, red);
             // The white child's frame runs past the right edge, but the clip ends it at 99.75, so
             // the last pixel column is not wholly covered.
             auto box = view({ 0, 0, 99.75, 80 }, Color::clear());
             box->setClipsToBounds(true);
             box->addSubview(view({ -5, -5, 110, 90 }, white));
             root->addSubview(box);
             return root; } },
        { "a scrolled container whose cover has moved off", [&] {
             auto root = view({ 0, 0, 100, 80 }, red);
             auto box = view({ 0, 0, 100, 80 }, blue);
             box->addSubview(view({ 0, 0, 100, 80 }, white));
             // Moves the white child up by 30 points, so it covers 0 to 50 and the container's
             // blue shows from 50 to 80.
             box->setBounds({ 0, 30, 100, 80 });
             root->addSubview(box);
             return root; } },
        { "two children covering a half each", [&] {
             // Neither half covers the root alone, but together they do, and their seam at 40
             // falls on a whole pixel at each scale tested.
             auto root = view({ 0, 0, 100, 80 }, red);
             root->addSubview(view({ 0, 0, 100, 40 }, white));
             root->addSubview(view({ 0, 40, 100, 40 }, blue));
             return root; } },
        { "rows under a strip, a gap and a quarter-point edge", [&] {
             // The strip ends at 12 and the rows start at 20.25, which leaves blue between them.
             // Rows are 21.75 high at steps of 22, so a quarter-point line of blue also shows
             // after each.
             auto root = view({ 0, 0, 100, 80 }, white);
             auto table = view({ 0, 10.25, 100, 69.5 }, blue);
             table->setClipsToBounds(true);
             table->addSubview(view({ 0, 0, 100, 12 }, red));
             for (double y = 20.25; y < 80; y += 22)
                 table->addSubview(view({ 0, y, 100, 21.75 }, white));
             table->addSubview(view({ 30.3, 5, 40, 30 }, Color::hex(0x30A050)));
             root->addSubview(table);
             return root; } },
        { "rows with fractional edges under a strip and a gap", [&] {
             auto root = view({ 0, 0, 100, 80 }, white);
             auto table = view({ 0, 10, 100, 70 }, blue);
             table->setClipsToBounds(true);
             table->addSubview(view({ 0, 0, 100, 12 }, red));
             // Rows run from 0.3 to 99.7 across, so narrow blue slivers remain at both sides as
             // well as between rows.
             for (double y = 20.1; y < 80; y += 22)
                 table->addSubview(view({ 0.3, y, 99.4, 21.75 }, white));
             root->addSubview(table);
             return root; } },
        { "a cover in the middle of a background with fractional edges", [&] {
             auto root = view({ 0, 0, 100, 80 }, white);
             // A see-through fill cut into pieces around the red cover must not overlap itself: a
             // pixel painted twice at 0.6 would come out a deeper blue.
             auto box = view({ 3.3, 4.7, 90.1, 70.2 }, blue.withAlpha(0.6));
             box->addSubview(view({ 10.1, 10.6, 50, 30.3 }, red));
             root->addSubview(box);
             return root; } },
        { "a checkerboard of covers", [&] {
             // Leaves 40 separate red squares among 40 white ones, so the uncovered area cannot be
             // described by a few rectangles.
             auto root = view({ 0, 0, 100, 80 }, red);
             for (int row = 0; row < 8; ++row)
                 for (int col = row % 2; col < 10; col += 2)
                     root->addSubview(view({ col * 10.0, row * 10.0, 10, 10 }, white));
             return root; } },
        { "a scaled cover", [&] {
             auto root = view({ 0, 0, 100, 80 }, red);
             auto child = view({ 0, 0, 100, 80 }, white);
             // Scaled by half, the child hides a quarter of the root's area although its bounds
             // are as large as the root.
             child->setTransform(AffineTransform::makeScale(0.5, 0.5));
             root->addSubview(child);
             return root; } },
        { "a hidden cover", [&] {
             auto root = view({ 0, 0, 100, 80 }, red);
             auto child = view({ 0, 0, 100, 80 }, white);
             child->setHidden(true);
             root->addSubview(child);
             return root; } },
        { "a root of a fractional size", [&] {
             // The right edge falls inside a pixel at each scale: 100.25, 200.5 and 300.75 pixels.
             auto root = view({ 0, 0, 100.25, 80 }, red);
             root->addSubview(view({ 10, 10, 20, 20 }, white));
             return root; } },
        { "a root at half alpha", [&] {
             auto root = view({ 0, 0, 100, 80 }, red);
             // The root's alpha also applies to the white child, so the red below it remains
             // visible.
             root->setAlpha(0.5);
             root->addSubview(view({ 0, 0, 100, 80 }, white));
             return root; } },
        { "a root with round corners", [&] {
             auto root = view({ 0, 0, 100, 80 }, red);
             // Outside the rounding the canvas must stay clear, so it cannot simply start out
             // filled with the root's colour.
             root->setCornerRadius(8);
             root->addSubview(view({ 10, 10, 20, 20 }, white));
             return root; } },
        { "a translucent root", [&] {
             auto root = view({ 0, 0, 100, 80 }, red.withAlpha(0.5));
             root->addSubview(view({ 10, 10, 20, 20 }, white));
             return root; } },
        // Backgrounds whose outer edges fall between device pixels.
        { "a grid half a point taller than its rows of tiles", [&] {
             auto root = view({ 0, 0, 100, 80 }, white);
             // Two rows of 30 leave half a point of grey below them. From 63 to 63.5 that is one
             // whole pixel row at scale 2, but part of a pixel at scales 1 and 3.
             auto grid = view({ 0, 3, 100, 2 * 30 + 0.5 }, Color::hex(0xE5E5E5));
             for (int i = 0; i < 6; ++i) {
                 // The third column is 34 wide, so 33, 33 and 34 fill the grid's 100 points
                 // without a gap at the right.
                 auto tile = view({ (i % 3) * 33.0, (i / 3) * 30.0, i % 3 == 2 ? 34.0 : 33.0, 30 }, i % 2 ? white : blue);
                 tile->addSubview(view({ 8, 6, 17, 17 }, red));
                 grid->addSubview(tile);
             }
             root->addSubview(grid);
             return root; } },
        { "a cover as large as a background with half-point top and bottom", [&] {
             // The cover has the same frame as the blue, yet the blue still counts at the edges.
             // At scale 1 half of an edge pixel is covered: blue over red gives half of each, then
             // white over that leaves a quarter red, a quarter blue and half white.
             auto root = view({ 0, 0, 100, 80 }, red);
             auto box = view({ 0, 10.5, 100, 60 }, blue);
             box->addSubview(view({ 0, 0, 100, 60 }, white));
             root->addSubview(box);
             return root; } },
        { "covers at quarter-point left and right edges", [&] {
             // The white covers share the box's outer edges exactly, at 10.25 and 90.75. The green
             // one reaches 20 points below the box, which does not clip it.
             auto root = view({ 0, 0, 100, 80 }, red);
             auto box = view({ 10.25, 5, 80.5, 50 }, blue);
             box->addSubview(view({ 0, 0, 20, 50 }, white));
             box->addSubview(view({ 60.5, 0, 20, 50 }, white));
             box->addSubview(view({ 30, 40, 20, 30 }, Color::hex(0x30A050)));
             root->addSubview(box);
             return root; } },
        { "a background at a fractional origin with covers past every edge", [&] {
             // The red cover passes the top and left edges and the white one the right and bottom,
             // while the green lies inside with fractional edges of its own.
             auto root = view({ 0, 0, 100, 80 }, white);
             auto box = view({ 3.3, 4.7, 90, 70 }, blue);
             box->addSubview(view({ -3, -3, 40, 40 }, red));
             box->addSubview(view({ 60.2, 50.9, 40, 40 }, white));
             box->addSubview(view({ 20, 30.4, 50, 10.3 }, Color::hex(0x30A050)));
             root->addSubview(box);
             return root; } },
        { "a quarter-point background under a clip ending a fraction into its cover", [&] {
             // The clip ends at 60.6, inside both the blue box and its white cover, so the cut
             // through them falls within a pixel.
             auto root = view({ 0, 0, 100, 80 }, red);
             auto clip = view({ 0, 0, 100, 60.6 }, Color::clear());
             clip->setClipsToBounds(true);
             auto box = view({ 0, 10.25, 100, 60 }, blue);
             box->addSubview(view({ 0, 0, 100, 60 }, white));
             clip->addSubview(box);
             root->addSubview(clip);
             return root; } },
        { "a quarter-point background inside a round clip", [&] {
             // The white band passes both sides of the box, but its top lies within the 20 points
             // where the clip is still rounding, so it does not cover the box's full visible width
             // there.
             auto root = view({ 0, 0, 100, 80 }, red);
             auto clip = view({ 5, 5, 90, 70 }, Color::clear());
             clip->setCornerRadius(20);
             clip->setClipsToBounds(true);
             auto box = view({ 0, 0.25, 90, 69 }, blue);
             box->addSubview(view({ -5, 10, 100, 40 }, white));
             clip->addSubview(box);
             root->addSubview(clip);
             return root; } },
        // A window whose first subview dims the whole of it, as a share
        // sheet does: the canvas starts as the dimming where it fills the
        // window exactly.
        { "a see-through dimming over a whole window, a sheet on it", [&] {
             auto window = std::make_shared<Window>(Rect(0, 0, 100, 80));
             auto dim = view({ 0, 0, 100, 80 }, Color::black().withAlpha(0.4));
             dim->addSubview(view({ 10, 20, 80, 40 }, white));
             dim->addSubview(view({ 20, 65, 60, 10 }, blue.withAlpha(0.5)));
             window->addSubview(dim);
             window->addSubview(view({ 0, 0, 30, 10 }, red.withAlpha(0.5)));
             return std::shared_ptr<View>(window); } },
        { "a dimming a quarter point short of its window", [&] {
             // The dimming leaves the window's last quarter point bare, so it may not be taken as
             // filling the window.
             auto window = std::make_shared<Window>(Rect(0, 0, 100, 80));
             window->addSubview(view({ 0, 0, 99.75, 80 }, Color::black().withAlpha(0.4)));
             return std::shared_ptr<View>(window); } },
        { "a dimming moved off its window's corner", [&] {
             // The size matches the window but the position does not, so comparing sizes alone
             // would wrongly dim the first column.
             auto window = std::make_shared<Window>(Rect(0, 0, 100, 80));
             window->addSubview(view({ 1, 0, 100, 80 }, Color::black().withAlpha(0.4)));
             return std::shared_ptr<View>(window); } },
        { "a dimming at half alpha over a whole window", [&] {
             auto window = std::make_shared<Window>(Rect(0, 0, 100, 80));
             auto dim = view({ 0, 0, 100, 80 }, Color::black().withAlpha(0.4));
             // The two alphas multiply, 0.4 by 0.5, so the window is dimmed by 0.2.
             dim->setAlpha(0.5);
             window->addSubview(dim);
             return std::shared_ptr<View>(window); } },
        { "a dimming above another view of its window", [&] {
             // Here the dimming comes second and has to darken the red view; laid down first, it
             // would leave the red at full strength.
             auto window = std::make_shared<Window>(Rect(0, 0, 100, 80));
             window->addSubview(view({ 10, 10, 20, 20 }, red));
             window->addSubview(view({ 0, 0, 100, 80 }, Color::black().withAlpha(0.4)));
             return std::shared_ptr<View>(window); } },
        { "a dimming over a plain view of the same size", [&] {
             // The same picture as a dimmed window, but with a plain view as its root, so the
             // result may not depend on the root being a Window.
             auto root = view({ 0, 0, 100, 80 }, Color::clear());
             root->addSubview(view({ 0, 0, 100, 80 }, Color::black().withAlpha(0.4)));
             return root; } },
        { "a half-point background clipping its own covers", [&] {
             // The clip and the blue share edges half a point in, and the two covers run past
             // them, so the edge pixels blend blue, cover and root.
             auto root = view({ 0, 0, 100, 80 }, red);
             auto box = view({ 0.5, 0.5, 99, 79 }, blue);
             box->setClipsToBounds(true);
             box->addSubview(view({ -5, -5, 60, 60 }, white));
             box->addSubview(view({ 50, 50, 60, 60 }, Color::hex(0x30A050)));
             root->addSubview(box);
             return root; } },
    };
    // The same quarter point is half a pixel at scale 2, a quarter at 1 and three quarters at 3,
    // so an edge that happens to fit one scale is still tested at another.
    for (const double scale : { 2.0, 1.0, 3.0 }) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " at scale " + std::to_string(int(scale)));
            auto root = c.build();
            Canvas expected(root->bounds().size, scale);
            fillEveryBackground(*root, expected, true);
            const auto want = expected.makeImage();
            EXPECT_EQ(firstDifference(*ViewRenderer::render(*root, scale), *want), "");
            Canvas drawn(root->bounds().size, scale);
            // Draws onto a new canvas from the caller, where render above makes the image itself.
            ViewRenderer::draw(*root, drawn);
            EXPECT_EQ(firstDifference(*drawn.makeImage(), *want), "");
            // A display's canvas, holding the frame before.
            Canvas kept(root->bounds().size, scale);
            kept.clear(Color::hex(0x30A050));
            // The canvas still holds solid green, so a pixel that drawFrame neither clears nor
            // paints shows up as a difference, above all under clear, translucent or rounded
            // roots.
            ViewRenderer::drawFrame(*root, kept);
            EXPECT_EQ(firstDifference(*kept.makeImage(), *want), "");
        }
    }
}
