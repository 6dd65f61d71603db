#include "ScreenFixture.h"

#include "platform/graphics/Image.h"
#include "platform/ui/AttributedLabel.h"
#include "platform/ui/AttributedStringCursor.h"
#include "platform/ui/ViewRenderer.h"

#include <cmath>
#include <functional>

using namespace platform;

namespace attributedlabeltest {

bool closeTo(Color a, Color b)
{
    return std::fabs(a.r - b.r) < 0.03 && std::fabs(a.g - b.g) < 0.03 && std::fabs(a.b - b.b) < 0.03;
}

TextCheckingResult linkOver(std::size_t location, std::size_t length, std::string text = "x")
{
    return { TextCheckingResult::Type::Correction, { location, length }, std::move(text) };
}

class AttributedLabelTest : public ScreenFixture {
protected:
    AttributedLabelTest()
    {
        label->setBackgroundColor(Color::whiteColor());
        auto root = std::make_shared<ViewController>();
        root->view()->addSubview(label);
        show(root);
        label->onSelectLink = [this](AttributedLabel&, const TextCheckingResult& result) { selected.push_back(result); };
    }

    // The colour at the top-left corner of the first box of a range: inside
    // the run's background, beside its glyphs.
    Color colourAtStartOf(Utf16Range range)
    {
        auto rects = label->rectsForRange(range);
        if (rects.empty())
            return Color::clear();
        auto image = ViewRenderer::render(*label, 1);
        return image->colorAt(int(rects.front().x() + 1), int(rects.front().y() + 1));
    }

    bool tapRange(Utf16Range range)
    {
        auto rects = label->rectsForRange(range);
        return !rects.empty() && driver.tapAt(label->convertPointToWindow(rects.front().center()));
    }

    std::shared_ptr<AttributedLabel> label = std::make_shared<AttributedLabel>(Rect(20, 100, 300, 60));
    std::vector<TextCheckingResult> selected;
};

TEST_F(AttributedLabelTest, LinksDrawInTheStyleOfTheirState)
{
    const Color green = Color::rgb(0, 200, 0), blue = Color::rgb(0, 0, 255), grey = Color::white(0.5);
    label->setText("看这里和那里和别处");
    label->addLink(linkOver(1, 2), { Color::black(), false, green });
    label->addLink(linkOver(4, 2), { Color::black(), false, green });
    label->addLink(linkOver(5, 3), { Color::black(), false, Color::rgb(255, 0, 0) });
    label->setActiveLinkStyle({ Color::black(), false, blue });
    label->setInactiveLinkStyle({ grey, false, Color::clear() });

    EXPECT_TRUE(closeTo(colourAtStartOf({ 0, 1 }), Color::whiteColor()));
    EXPECT_TRUE(closeTo(colourAtStartOf({ 1, 2 }), green));
    EXPECT_TRUE(closeTo(colourAtStartOf({ 4, 1 }), green));
    EXPECT_TRUE(closeTo(colourAtStartOf({ 5, 1 }), Color::rgb(255, 0, 0))) << "the later of two overlapping links wins";
    label->setActiveLink(0);
    EXPECT_TRUE(closeTo(colourAtStartOf({ 1, 2 }), blue));
    EXPECT_TRUE(closeTo(colourAtStartOf({ 4, 1 }), green));
    label->setEnabled(false);
    EXPECT_TRUE(closeTo(colourAtStartOf({ 1, 2 }), Color::whiteColor()));
}

TEST_F(AttributedLabelTest, NewTextDropsLinksAndRangesStayInside)
{
    label->setText("abc");
    label->addLinks({ linkOver(1, 10), linkOver(3, 1), linkOver(99, 2), linkOver(0, 0) }, {});
    ASSERT_EQ(label->links().size(), 1u);
    EXPECT_EQ(label->links()[0].result.range, (Utf16Range { 1, 2 }));
    label->setActiveLink(0);
    label->setText("abcdef");
    EXPECT_TRUE(label->links().empty());
    EXPECT_EQ(label->activeLink(), nullptr);
}

TEST_F(AttributedLabelTest, TapOnALinkReportsItAndElsewhereNothing)
{
    label->setText("电话 13812345678 地址");
    label->addLink(linkOver(3, 11, "phone"), label->linkStyle());
    ASSERT_TRUE(tapRange({ 0, 1 }));
    EXPECT_TRUE(selected.empty());
    ASSERT_TRUE(tapRange({ 5, 1 }));
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0].replacementString, "phone");
    EXPECT_EQ(label->activeLink(), nullptr);
}

TEST_F(AttributedLabelTest, AttachmentsAreDrawnInTheirBoxes)
{
    const Color red = Color::rgb(255, 0, 0);
    AttributedString text("图片", { Font::systemFont(17) });
    text.appendPlaceholder({ 20, 20 }, "attachment", 2, {}, Image::solid({ 20, 20 }, red));
    text.append("结束", { Font::systemFont(17) });
    label->setAttributedText(text);
    auto rects = label->rectsForRange({ 2, 1 });
    ASSERT_EQ(rects.size(), 1u);
    auto image = ViewRenderer::render(*label, 1);
    // The box the layout keeps for the picture is its own height, a bit of it below the baseline.
    const Point middle { rects[0].x() + 10, rects[0].maxY() - 10 };
    EXPECT_TRUE(closeTo(image->colorAt(int(middle.x), int(middle.y)), red));
}

TEST_F(AttributedLabelTest, SizesTextsOfOneFontAsTheirLayout)
{
    const char* texts[] = {
        "周报已发，详情见 http://oa.quorbel.cn/report/2026 ，有问题打 13812345678",
        "Quick brown fox jumps over the lazy dog, then AVAST WAVE To Ta.",
        "第一行\n第二行很长很长很长很长很长很长很长很长很长很长很长很长很长很长很长",
        "  空格  开头和结尾  ",
    };
    label->setNumberOfLines(0);
    label->setTextInsets({ 4, 6, 4, 6 });
    for (LineBreakMode mode : { LineBreakMode::CharWrap, LineBreakMode::WordWrap }) {
        label->setLineBreakMode(mode);
        for (const char* text : texts) {
            label->setText(text);
            for (double width : { 120.0, 240.0, 1000.0 }) {
                const Size laid = TextLayout(*label->attributedText(), width, 0, mode).size();
                const Size fit = label->sizeThatFits({ width, 0 });
                EXPECT_EQ(fit.width, std::ceil(laid.width) + 12) << text << " at " << width;
                EXPECT_EQ(fit.height, std::ceil(laid.height) + 8) << text << " at " << width;
            }
        }
    }
}

// Rows from the first to the last that hold ink of a dark text.
double inkSpan(const Label& label)
{
    auto image = ViewRenderer::render(label, 1);
    int first = -1, last = -1;
    for (int y = 0; y < image->pixelHeight(); ++y)
        for (int x = 0; x < image->pixelWidth(); ++x)
            if (image->colorAt(x, y).r < 0.5) {
                first = first < 0 ? y : first;
                last = y;
                break;
            }
    return first < 0 ? 0 : last - first;
}

// Line spacing opens the gap between lines, in what a label measures and in
// what it draws, for plain labels and for labels of attributed text alike;
// one line keeps its height.
TEST(LabelLineSpacingTest, OpensTheGapBetweenLinesMeasuredAndDrawn)
{
    struct Case {
        const char* name;
        std::shared_ptr<Label> label;
        std::function<void(const char*)> setText;
    };
    auto plain = std::make_shared<Label>(Rect(0, 0, 120, 10));
    auto attributed = std::make_shared<AttributedLabel>(Rect(0, 0, 120, 10));
    for (const Case& c : { Case { "plain", plain, [&](const char* text) { plain->setText(text); } },
             Case { "attributed", attributed, [&](const char* text) { attributed->setText(text); } } }) {
        Label& label = *c.label;
        label.setBackgroundColor(Color::whiteColor());
        label.setFont(Font::systemFont(16));
        label.setNumberOfLines(0);
        auto measure = [&](const char* text, double spacing) {
            label.setLineSpacing(spacing);
            c.setText(text);
            const Size fit = label.sizeThatFits({ 120, 0 });
            label.setFrame({ 0, 0, 120, fit.height });
            return std::pair { fit.height, inkSpan(label) };
        };
        const auto [oneLine, oneInk] = measure("一行", 0);
        EXPECT_EQ(measure("一行", 4.5).first, oneLine) << c.name;
        const auto [tight, tightInk] = measure("第一行\n第二行", 0);
        const auto [spaced, spacedInk] = measure("第一行\n第二行", 4.5);
        EXPECT_GT(spaced, tight) << c.name;
        EXPECT_NEAR(spaced - tight, 4.5, 1) << c.name;
        EXPECT_NEAR(spacedInk - tightInk, 4.5, 1) << c.name;
        // Nonsense is no spacing.
        label.setLineSpacing(-3);
        EXPECT_EQ(label.lineSpacing(), 0) << c.name;
        label.setLineSpacing(std::nan(""));
        EXPECT_EQ(label.lineSpacing(), 0) << c.name;
    }
}

TEST(AttributedStringCursorTest, CopiesInPiecesWhatItWasGiven)
{
    TextAttributes bold { Font::boldSystemFont(15) };
    AttributedString source("ab😀", {});
    source.appendPlaceholder({ 5, 5 }, "p", 1);
    source.append("中文", bold);
    // Stops inside the surrogate pair (index 3) and past the end count as the whole character.
    const std::vector<std::vector<std::size_t>> cuts = { { 7 }, { 1, 3, 4, 5, 99 }, { 2, 2, 6 }, { 0, 4, 5, 7 } };
    for (const auto& stops : cuts) {
        AttributedString copy;
        AttributedStringCursor cursor(source);
        for (std::size_t stop : stops)
            cursor.copyTo(copy, stop);
        cursor.copyTo(copy, source.length());
        EXPECT_EQ(copy.text(), source.text());
        ASSERT_EQ(copy.runs().size(), source.runs().size());
        for (std::size_t i = 0; i < copy.runs().size(); ++i) {
            EXPECT_EQ(copy.runs()[i].location, source.runs()[i].location);
            EXPECT_EQ(copy.runs()[i].attributes, source.runs()[i].attributes);
            EXPECT_EQ(copy.runs()[i].placeholder, source.runs()[i].placeholder);
        }
    }

    // Skipped characters stay out; changed ones carry the change.
    AttributedString out;
    AttributedStringCursor cursor(source);
    cursor.copyTo(out, 1);
    cursor.skipTo(4);
    EXPECT_EQ(cursor.attributesHere(), TextAttributes {});
    cursor.copyTo(out, 6, [](TextAttributes& a) { a.underline = true; });
    EXPECT_EQ(out.text(), "a\xEF\xBF\xBC中");
    EXPECT_TRUE(out.attributesAt(2).underline);
    EXPECT_EQ(out.attributesAt(2).font, bold.font);
}

} // namespace attributedlabeltest
