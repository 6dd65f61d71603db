/*
 * Checks text measuring and text layout against each other and against sizes worked out from the
 * font. measureText yields only a size, while TextLayout also yields lines, rectangles and
 * character indices in UTF-16 units; for the same input their sizes must agree. Most expectations
 * are relations, such as the number of lines times the line height, rather than fixed pixel
 * values. The last tests hold PlainTextMeasurer to the same results: it returns a size, or nothing
 * when the full layout has to do the work.
 */
#include "platform/graphics/Canvas.h"
#include "platform/graphics/PlainTextMeasurer.h"
#include "platform/graphics/TextLayout.h"

#include <gtest/gtest.h>
#include <glib.h>

#include <cmath>
#include <random>
#include <thread>

using namespace platform;

namespace {

// The emoji takes two UTF-16 units, so indices after it run ahead of the character count.
const std::string kMixed = "今天下午三点在3号会议室开会，请准时参加 meeting 😀 谢谢 everyone, see you there!";

// Rounded because the height is a sum of fractional line heights. It gives the number of lines
// only while each line has the font's own height, without spacing or tall placeholders.
int linesOf(Size size, const Font& font) { return int(std::lround(size.height / font.lineHeight())); }

} // namespace

TEST(FontTest, MetricsOfTheInstalledFamily)
{
    Font font = Font::systemFont(17);
    // Whole pixels at 17 points: ascent 16, descent 5.
    EXPECT_EQ(std::ceil(font.ascender()), 16);
    // The descender is negative, so it is negated before rounding up, and the line height below
    // subtracts it.
    EXPECT_EQ(std::ceil(-font.descender()), 5);
    EXPECT_DOUBLE_EQ(font.lineHeight(), font.ascender() - font.descender());
    EXPECT_NEAR(Font::systemFont(34).lineHeight(), 2 * font.lineHeight(), 0.01);

    struct Case {
        Font font;
        bool bold;
    };
    // Bold follows from the name as well: Medium counts as bold just like Semibold and Bold, while
    // Regular does not.
    for (const auto& c : std::vector<Case> { { Font::systemFont(12), false }, { Font::boldSystemFont(12), true },
             { Font::named("PingFangSC-Medium", 12), true }, { Font::named("Helvetica-Bold", 12), true },
             { Font::named("PingFangSC-Semibold", 12), true }, { Font::named("PingFangSC-Regular", 12), false } }) {
        EXPECT_EQ(c.font.isBold(), c.bold) << c.font.fontName();
        // A font made by withSize has to keep the weight and change only the size.
        EXPECT_EQ(c.font.withSize(20).isBold(), c.bold);
        EXPECT_EQ(c.font.withSize(20).pointSize(), 20);
    }
}

TEST(TextLayoutTest, SingleLineHeightEqualsFontLineHeight)
{
    for (const Font& font : { Font::systemFont(17), Font::boldSystemFont(14), Font::named("PingFangSC-Regular", 12),
             Font::systemFont(30) }) {
        for (std::string text : { "Hello", "你好世界", "订单 No.2048 已发货" }) {
            // Width 0 sets no limit, so each text stays on one line. The height must be that of
            // the requested font whatever script the text is in.
            Size size = measureText(text, font, 0);
            EXPECT_NEAR(size.height, font.lineHeight(), 1e-6) << text << " at " << font.pointSize();
            EXPECT_GT(size.width, 0);
        }
    }
    // Empty text has no size at all, not the height of one empty line.
    EXPECT_EQ(measureText("", Font::systemFont(17), 100), Size {});
}

TEST(TextLayoutTest, MixedTextWrapsIntoMoreLinesWhenNarrower)
{
    Font font = Font::systemFont(15);
    Size first = measureText(kMixed, font, 240);
    EXPECT_EQ(measureText(kMixed, font, 240), first) << "measuring is stable";

    int previousLines = 0;
    // The widths go from wide to narrow and each must give strictly more lines than the one
    // before; starting from 0, the first needs at least one line.
    for (double width : { 2000.0, 320.0, 200.0, 120.0, 60.0 }) {
        Size size = measureText(kMixed, font, width);
        TextLayout layout(kMixed, font, width);
        EXPECT_EQ(layout.size(), size);
        EXPECT_LE(size.width, width + 0.01) << width;
        for (const Rect& line : layout.lineRects())
            EXPECT_LE(line.maxX(), width + 0.01);
        EXPECT_GT(layout.lineCount(), previousLines) << width;
        previousLines = layout.lineCount();
    }
    EXPECT_EQ(linesOf(measureText(kMixed, font, 2000), font), 1);
}

TEST(TextLayoutTest, MaxLinesCapsTheHeightInEveryMode)
{
    Font font = Font::systemFont(15);
    for (auto mode : { LineBreakMode::WordWrap, LineBreakMode::CharWrap, LineBreakMode::Clip,
             LineBreakMode::TruncatingHead, LineBreakMode::TruncatingTail, LineBreakMode::TruncatingMiddle }) {
        for (int maxLines : { 1, 2, 3 }) {
            TextLayout layout(kMixed, font, 120, maxLines, mode);
            // At 120 points the text needs more than three lines, so each of these caps cuts
            // something and is reached exactly.
            EXPECT_EQ(layout.lineCount(), maxLines) << int(mode);
            EXPECT_TRUE(layout.isTruncated());
            EXPECT_NEAR(measureText(kMixed, font, 120, maxLines, mode).height, maxLines * font.lineHeight(), 0.01);
            EXPECT_LE(layout.size().width, 120.01);
        }
        // A cap of 50 leaves room for everything, so even the truncating modes must not report a
        // cut.
        EXPECT_FALSE(TextLayout(kMixed, font, 120, 50, mode).isTruncated());
    }
}

TEST(TextLayoutTest, TruncationAppliesAcrossParagraphs)
{
    Font font = Font::systemFont(15);
    std::string text = "第一段\n第二段\n第三段\n第四段";
    EXPECT_EQ(TextLayout(text, font, 200).lineCount(), 4);
    // Each paragraph fits on one line, so the cap of 2 falls between paragraphs and not inside a
    // wrapped one.
    TextLayout tail(text, font, 200, 2, LineBreakMode::TruncatingTail);
    EXPECT_EQ(tail.lineCount(), 2);
    EXPECT_NEAR(tail.size().height, 2 * font.lineHeight(), 0.01);
}

TEST(TextLayoutTest, WordWrapKeepsWordsWhileCharWrapSplitsThem)
{
    Font font = Font::systemFont(17);
    std::string text = "hello wonderful world";
    // One point more than "hello wonder" needs, so that the limit falls inside "wonderful".
    double width = measureText("hello wonder", font, 0).width + 1;
    TextLayout words(text, font, width, 0, LineBreakMode::WordWrap);
    TextLayout chars(text, font, width, 0, LineBreakMode::CharWrap);
    // A range is a start and a length. Word wrap goes back to the space, which still counts as
    // part of the line it ends: 5 letters and 1 space.
    EXPECT_EQ(words.lineRange(0), std::make_pair(std::size_t(0), std::size_t(6))); // "hello "
    EXPECT_EQ(chars.lineRange(0).second, 12u);                                     // "hello wonder"

    // A word wider than the line still breaks, between characters.
    TextLayout longWord("abcdefghijklmnopqrstuvwxyz", font, 60);
    EXPECT_GT(longWord.lineCount(), 2);
    // Chinese breaks between any two characters in word wrap too.
    TextLayout chinese("一二三四五六七八九十", font, 17 * 4.5);
    // The width is 76.5 points: four characters of 17 take 68, and a fifth would need 85.
    EXPECT_EQ(chinese.lineRange(0).second, 4u);
}

TEST(TextLayoutTest, LongTextKeepsEveryLineAndIndex)
{
    Font font = Font::systemFont(15);
    std::string text;
    std::vector<std::size_t> starts;
    std::size_t units = 0;
    for (int i = 0; i < 6000; ++i) {
        std::string line = "第" + std::to_string(i) + "行 row\r\n";
        // The expected start of each line is recorded by counting units here, independently of the
        // layout.
        starts.push_back(units);
        // For i = 42 this adds 1 + 2 + 5 + 2 = 10 units. Bytes would give a different count, as 第
        // and 行 take three each in UTF-8.
        units += 1 + std::to_string(i).size() + 5 + 2; // 第, digits, "行 row", CR LF
        text += line;
    }
    text += "end";
    TextLayout layout(text, font, 0);
    // 6000 lines end in CR LF, which counts as one break, and "end" makes the last.
    ASSERT_EQ(layout.lineCount(), 6001);
    EXPECT_NEAR(layout.size().height, 6001 * font.lineHeight(), 0.05);
    EXPECT_EQ(layout.size(), measureText(text, font, 0));
    // The samples are spread over the whole text, so that an error which adds up from line to line
    // shows in the later ones.
    for (int line : { 0, 1500, 2999, 4321, 5999 }) {
        EXPECT_EQ(layout.lineRange(line).first, starts[line]) << line;
        Rect first = layout.rectsForRange(starts[line], 1).at(0);
        EXPECT_NEAR(first.y(), line * font.lineHeight(), 0.05);
        // The way back: the centre of the character's rectangle must lead to the index it came
        // from.
        EXPECT_EQ(layout.characterIndexAt(first.center()), starts[line]);
    }
    EXPECT_EQ(layout.lineRange(6000), std::make_pair(units, std::size_t(3)));
    TextLayout capped(text, font, 0, 3000, LineBreakMode::TruncatingTail);
    EXPECT_EQ(capped.lineCount(), 3000);
    EXPECT_TRUE(capped.isTruncated());
}

TEST(TextLayoutTest, LineSpacingAddsSpaceBetweenLines)
{
    Font font = Font::systemFont(15);
    TextAttributes attrs { font };
    attrs.lineSpacing = 4;
    AttributedString text("一\n二\n三", attrs);
    // Spacing goes between lines only, so three lines have two gaps of 4 and none after the last.
    EXPECT_NEAR(measureAttributed(text, 100).height, 3 * font.lineHeight() + 2 * 4, 0.01);
}

TEST(TextLayoutTest, PlaceholderTakesItsSize)
{
    Font font = Font::systemFont(17);
    AttributedString alone;
    // The 8 is the depth of the box below the baseline, which leaves 32 of its 40 points above.
    alone.appendPlaceholder({ 30, 40 }, "smile", 8, TextAttributes { font });
    EXPECT_EQ(measureAttributed(alone, 0), (Size { 30, 40 }));

    AttributedString text("ab", TextAttributes { font });
    text.appendPlaceholder({ 30, 40 }, "smile", 8, TextAttributes { font });
    text.append("cd", TextAttributes { font });
    // A placeholder counts as one unit whatever the length of its tag: 2 + 1 + 2.
    EXPECT_EQ(text.length(), 5u);
    double abWidth = measureText("ab", font, 0).width;
    Size size = measureAttributed(text, 0);
    EXPECT_NEAR(size.width, abWidth + 30 + measureText("cd", font, 0).width, 0.01);
    EXPECT_NEAR(size.height, 40, 0.01); // 32 above the baseline (> ascent), 8 below (> descent)

    TextLayout layout(text, 0);
    auto boxes = layout.placeholders();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].index, 2u);
    EXPECT_EQ(boxes[0].tag, "smile");
    EXPECT_NEAR(boxes[0].rect.x(), abWidth, 0.01);
    // The top of the box is its height above the baseline, 40 - 8 = 32, counted up from that
    // baseline.
    EXPECT_NEAR(boxes[0].rect.y(), layout.baseline(0) - 32, 0.01);
    EXPECT_EQ(boxes[0].rect.size, (Size { 30, 40 }));
    EXPECT_EQ(layout.characterIndexAt(boxes[0].rect.center()), 2u);
}

TEST(TextLayoutTest, TruncatedPlaceholderIsNotReported)
{
    Font font = Font::systemFont(17);
    double lh = font.lineHeight();
    AttributedString text;
    for (int i = 0; i < 20; ++i)
        text.appendPlaceholder({ 1.25 * lh, lh }, "e" + std::to_string(i), 0.25 * lh * 0.8, TextAttributes { font });
    // Five boxes of 1.25 line heights fit on a line, with one point to spare against rounding; 20
    // boxes make four lines.
    TextLayout all(text, 5 * 1.25 * lh + 1);
    EXPECT_EQ(all.lineCount(), 4);
    EXPECT_EQ(all.placeholders().size(), 20u);

    TextLayout cut(text, 5 * 1.25 * lh + 1, 2, LineBreakMode::TruncatingTail);
    auto shown = cut.placeholders();
    EXPECT_EQ(cut.lineCount(), 2);
    // The first line keeps its five boxes. Two full lines would hold 10, but the ellipsis needs
    // room in the second.
    EXPECT_GE(shown.size(), 5u);
    EXPECT_LT(shown.size(), 10u) << "the ellipsis takes the place of the last one";
    // Boxes that were cut must not be reported at places below the visible text.
    for (const auto& box : shown)
        EXPECT_LE(box.rect.maxY(), cut.size().height + 0.01);
}

TEST(TextLayoutTest, HitTestingFindsTheUtf16IndexOfACharacter)
{
    Font font = Font::systemFont(17);
    struct Case {
        std::string text;
        double width;
    };
    for (const auto& c : std::vector<Case> { { "ab你好cd", 0 }, { "a😀b中", 0 }, { kMixed, 120 } }) {
        TextLayout layout(c.text, font, c.width);
        std::size_t length = layout.attributedText().length();
        // The index counts UTF-16 units, so it also stops at the second half of an emoji.
        for (std::size_t i = 0; i < length; ++i) {
            auto rects = layout.rectsForRange(i, 1);
            if (rects.empty()) {
                continue; // the second half of a surrogate pair, or a line's trailing space
            }
            ASSERT_EQ(rects.size(), 1u) << c.text << " at " << i;
            // In a rectangle this narrow the centre is practically on the border to the next
            // character, so the hit could be either.
            if (rects[0].width() < 0.5)
                continue;
            EXPECT_EQ(layout.characterIndexAt(rects[0].center()), i) << c.text << " at " << i;
        }
        Size size = layout.size();
        // Points below the last line or above the first hit nothing; they are not moved to the
        // nearest line.
        EXPECT_EQ(layout.characterIndexAt({ 1, size.height + 2 }), std::nullopt);
        EXPECT_EQ(layout.characterIndexAt({ 1, -2 }), std::nullopt);
    }
    TextLayout layout("a😀b", font, 0);
    // The letter a is unit 0 and the emoji units 1 and 2, so the b just inside the right edge is
    // 3.
    EXPECT_EQ(layout.characterIndexAt({ layout.size().width - 1, 5 }), 3u) << "after a surrogate pair";
    EXPECT_EQ(layout.characterIndexAt({ layout.size().width + 5, 5 }), std::nullopt) << "past the line's end";
}

TEST(TextLayoutTest, RangeRectsFollowLines)
{
    Font font = Font::systemFont(17);
    std::string text = "一二三四五六七八";
    // Room for four characters of 17 points, so the range of units 2 to 5 below crosses the line
    // break.
    TextLayout layout(text, font, 17 * 4.5);
    ASSERT_EQ(layout.lineCount(), 2);
    auto rects = layout.rectsForRange(2, 4); // 三四 | 五六
    // One rectangle for each line touched: the first begins after two characters, the second at
    // the left edge.
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_NEAR(rects[0].x(), 2 * 17, 0.5);
    EXPECT_NEAR(rects[0].width(), 2 * 17, 0.5);
    EXPECT_NEAR(rects[1].x(), 0, 0.01);
    EXPECT_NEAR(rects[1].y(), font.lineHeight(), 0.01);
    // A range that starts past the end gives no rectangles.
    EXPECT_TRUE(layout.rectsForRange(100, 5).empty());
}

TEST(TextLayoutTest, AlignmentPlacesLinesWithinTheWidth)
{
    Font font = Font::systemFont(17);
    struct Case {
        TextAlignment alignment;
        double expectedX;
    };
    double w = measureText("你好", font, 0).width;
    // The text is narrower than 200 points; centring puts half of the spare width before it, right
    // alignment all of it.
    for (const auto& c : std::vector<Case> { { TextAlignment::Natural, 0 }, { TextAlignment::Left, 0 },
             { TextAlignment::Center, (200 - w) / 2 }, { TextAlignment::Right, 200 - w } }) {
        TextLayout layout("你好", font, 200, 0, LineBreakMode::WordWrap, c.alignment);
        EXPECT_NEAR(layout.lineRects()[0].x(), c.expectedX, 0.01) << int(c.alignment);
    }
}

TEST(AttributedStringTest, RunsAndRangesInUtf16Units)
{
    TextAttributes plain { Font::systemFont(15) };
    TextAttributes red = plain;
    red.color = Color::rgb(255, 0, 0);

    AttributedString s("a😀你", plain);
    // One unit for a, two for the emoji and one for 你.
    EXPECT_EQ(s.length(), 4u);
    s.append("好", plain);
    ASSERT_EQ(s.runs().size(), 1u) << "equal attributes merge";

    // Start 1 and length 3 cover the emoji and 你. The a before and the 好 after keep their
    // attributes, which makes three runs.
    s.addAttributes(1, 3, [&](TextAttributes& a) { a.color = red.color; });
    ASSERT_EQ(s.runs().size(), 3u);
    EXPECT_EQ(s.attributesAt(0), plain);
    EXPECT_EQ(s.attributesAt(1), red);
    EXPECT_EQ(s.attributesAt(3), red);
    EXPECT_EQ(s.attributesAt(4), plain);

    // A boundary inside the surrogate pair leaves the half character out.
    AttributedString sub = s.substring(2, 2);
    EXPECT_EQ(sub.text(), "你");
    EXPECT_EQ(s.substring(0, 2).text(), "a");
    // A length beyond the end is cut to what is there, and a start beyond the end gives empty
    // text.
    EXPECT_EQ(s.substring(3, 100).text(), "你好");
    EXPECT_EQ(s.substring(100, 1).text(), "");

    s.setAttributes(0, 100, plain);
    // With the same attributes everywhere, the three runs become one again.
    EXPECT_EQ(s.runs().size(), 1u);

    AttributedString withImage("x", plain);
    withImage.appendPlaceholder({ 10, 10 }, "img");
    withImage.appendPlaceholder({ 10, 10 }, "img");
    AttributedString both = withImage.substring(1, 2);
    // Their attributes are equal, which would merge ordinary text, but each placeholder stands for
    // an object of its own.
    ASSERT_EQ(both.runs().size(), 2u) << "placeholders stay separate runs";
    EXPECT_EQ(both.runs()[1].placeholder->tag, "img");
    // In the text a placeholder is U+FFFC, the object replacement character, whose UTF-8 form is
    // EF BF BC.
    EXPECT_EQ(both.text(), "\xEF\xBF\xBC\xEF\xBF\xBC");

    AttributedString broken(std::string("ok\xFF\xC3", 4), plain);
    // Each of the two invalid bytes is replaced by its own U+FFFD, so the length is 2 + 2 units.
    EXPECT_EQ(broken.text(), "ok\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(broken.length(), 4u);
}

TEST(TextLayoutTest, BadInputMeasuresAndDrawsWithoutCrash)
{
    std::string emoji;
    for (int i = 0; i < 300; ++i)
        emoji += "😀👍🏽👨‍👩‍👧‍👦🇨🇳";
    std::string big;
    while (big.size() < 1024 * 1024)
        big += kMixed + "\n";
    struct Case {
        std::string name;
        std::string text;
    };
    // The texts with NUL or broken bytes state their length, because a string built from the
    // literal alone would end at the first NUL.
    std::vector<Case> cases {
        { "empty", "" },
        { "1 MB", big },
        { "invalid UTF-8", std::string("abc\xFF\xFE\xC0\x80\xED\xA0\x80 中\xE4\xB8", 16) },
        { "NUL bytes", std::string("a\0b\0中", 7) },
        { "emoji-heavy", emoji },
        { "only newlines", "\n\n\n" },
        { "combining marks", "e\u0301\u0301\u0301\u0301 ẑ̸̢" },
    };
    Font font = Font::systemFont(15);
    Canvas canvas({ 120, 80 }, 2);
    for (const auto& c : cases) {
        // The widths include one too narrow for any character, zero, a negative one and values
        // that are not finite. The size must be finite for all of them.
        for (double width : std::initializer_list<double> { 240.0, 1.0, 0.0, -5.0, NAN, INFINITY }) {
            // Laying out all of the megabyte takes seconds: that is done once, below.
            int maxLines = c.text.size() > 100000 ? 2 : 0;
            Size size = measureText(c.text, font, width, maxLines, LineBreakMode::TruncatingTail);
            EXPECT_TRUE(std::isfinite(size.width) && std::isfinite(size.height)) << c.name;
            EXPECT_GE(size.height, 0) << c.name;
            canvas.drawText(c.text, { 0, 0, width, 80 }, font, Color::black(), TextAlignment::Natural, maxLines,
                LineBreakMode::TruncatingTail);
        }
        TextLayout layout(c.text, font, 240);
        // Only the empty text has no lines; newlines alone already make some.
        EXPECT_EQ(layout.lineCount() == 0, c.text.empty()) << c.name;
        if (c.text.size() < 100000) {
            EXPECT_EQ(layout.size(), measureText(c.text, font, 240)) << c.name;
        }
        // The results are not looked at. These calls only have to return, the second with a range
        // far longer than most of the texts.
        layout.characterIndexAt({ 10, 10 });
        layout.rectsForRange(0, 1000000);
    }
    // Font sizes that are zero, negative, not a number or huge must still lead to a finite height.
    for (double size : std::initializer_list<double> { 0.0, -3.0, NAN, 1e9 })
        EXPECT_TRUE(std::isfinite(measureText("字", Font::systemFont(size), 100).height)) << size;
}

// Long runs without a break are laid out in pieces (see TextEngine); they
// must wrap exactly as if whole: 'x' does not kern, so every line but the
// last holds as many as fit.
TEST(TextLayoutTest, LongUnbrokenRunsWrapBetweenCharactersAsAWhole)
{
    Font font = Font::systemFont(15);
    const Size one = measureText("x", font, 0);
    const double width = 200;
    // The fraction is dropped because a character cannot be split: if x were 7.5 points wide, 200
    // / 7.5 = 26.7 would give 26.
    const int perLine = int(width / one.width);
    for (std::size_t length : { std::size_t(255), std::size_t(256), std::size_t(1000), std::size_t(10000) }) {
        const std::string text(length, 'x');
        // Division rounded up, so a partly filled last line counts: with 26 to a line, 255
        // characters give (255 + 25) / 26 = 10.
        const std::size_t lines = (length + perLine - 1) / perLine;
        TextLayout layout(text, font, width);
        EXPECT_EQ(std::size_t(layout.lineCount()), lines) << length;
        EXPECT_NEAR(measureText(text, font, width).height, double(lines) * one.height, 0.01) << length;
        EXPECT_EQ(layout.size(), measureText(text, font, width)) << length;
    }
    // Around marks and wide characters the run ends: nothing is cut there.
    std::string mixed;
    // Every fiftieth piece is an accented e and an ideograph, which leaves runs of 49 x between
    // them.
    for (int i = 0; i < 300; ++i)
        mixed += i % 50 == 0 ? "e\u0301中" : "x";
    EXPECT_EQ(TextLayout(mixed, font, width).size(), measureText(mixed, font, width));
}

TEST(TextLayoutTest, MeasuresTheSameOnBackgroundThreads)
{
    Font font = Font::systemFont(15);
    Size expected = measureText(kMixed, font, 200);
    // Sized before the threads start, and each thread writes only to its own element, so no lock
    // is needed.
    std::vector<Size> results(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The counter t is captured by value because the loop goes on changing it. What is
        // captured by reference lives until the threads are joined.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i)
                results[t] = measureText(kMixed, Font::systemFont(15), 200);
            // Each thread draws on its own canvas, so drawing and measuring overlap between
            // threads without a shared bitmap.
            Canvas canvas({ 100, 40 });
            canvas.drawText(kMixed, { 0, 0, 100, 40 }, font, Color::black());
        });
    }
    for (auto& th : threads)
        th.join();
    for (const Size& s : results)
        EXPECT_EQ(s, expected);
}

TEST(TextLayoutTest, AThreadMeasuresTheSameWithFontsAWorkerPreparedForIt)
{
    const std::vector<Font> fonts { Font::systemFont(13), Font::boldSystemFont(19) };
    std::vector<Size> expected;
    // The reference sizes come from a thread that asked for no preparation. Joining it at once
    // makes expected ready to read.
    std::thread([&] {
        for (const auto& font : fonts)
            expected.push_back(measureText(kMixed, font, 180));
    }).join();

    // The worker done before the thread's first text, or not started by
    // then (its work then does nothing).
    for (bool workerFirst : { true, false }) {
        std::vector<Size> measured;
        // Both start with the value that fails below, so an assignment that did not happen would
        // be noticed.
        bool preparedOnce = false, preparedAgain = true;
        // Each round needs a new thread, because a preparation belongs to the thread that asks and
        // is offered to it only once.
        std::thread([&] {
            auto preparation = fontPreparationForThisThread(fonts, "消息 0123 abc");
            preparedOnce = bool(preparation);
            // The preparation is made on this thread but run on another. Joining here finishes it
            // before the first text is measured; in the other round it runs only after the
            // measuring.
            if (workerFirst)
                std::thread(preparation).join();
            for (const auto& font : fonts)
                measured.push_back(measureText(kMixed, font, 180));
            if (!workerFirst)
                std::thread(preparation).join();
            // Drawing uses the same fonts.
            Canvas canvas({ 200, 60 });
            canvas.drawText(kMixed, { 0, 0, 200, 60 }, fonts[1], Color::black());
            // This thread has its fonts by now, so the result must be empty.
            preparedAgain = bool(fontPreparationForThisThread(fonts, "abc"));
            measured.push_back(measureText(kMixed, fonts[0], 180));
        }).join();
        EXPECT_TRUE(preparedOnce) << workerFirst;
        EXPECT_FALSE(preparedAgain) << workerFirst;
        // One size for each of the two fonts and one more for the first font, measured again after
        // drawing.
        ASSERT_EQ(measured.size(), 3u);
        EXPECT_EQ(measured[0], expected[0]) << workerFirst;
        EXPECT_EQ(measured[1], expected[1]) << workerFirst;
        EXPECT_EQ(measured[2], expected[0]) << workerFirst;
    }
}

namespace {

// The full layout (what a label draws) against the plain-text sizing that
// measureText tries first: same lines, same height, same width.
void expectSameAsLayout(const std::string& text, const Font& font, double width, int maxLines, LineBreakMode mode,
    const Size& plain, const std::string& name)
{
    TextLayout layout(text, font, width, maxLines, mode);
    Size full = layout.size();
    std::string where = name + " at width " + std::to_string(width) + " mode " + std::to_string(int(mode))
        + " maxLines " + std::to_string(maxLines);
    EXPECT_EQ(linesOf(plain, font), linesOf(full, font)) << where;
    EXPECT_NEAR(plain.height, full.height, 1e-9) << where;
    // The direct plain size may differ from the layout by half a point in width, but the size from
    // measureText has to equal it.
    EXPECT_NEAR(plain.width, full.width, 0.5) << where;
    EXPECT_EQ(measureText(text, font, width, maxLines, mode), full) << where;
}

} // namespace

TEST(PlainTextMeasurerTest, SizesPlainTextsAsTheFullLayoutDoes)
{
    std::string longWord = "Pneumonoultramicroscopicsilicovolcanoconiosis";
    std::string url = "http://oa.example.com/approve/detail?id=2048&from=chat&token=AVTo-Wa";
    struct Case {
        std::string name;
        std::string text;
        bool plain; // sized without a layout
    };
    std::vector<Case> cases {
        { "Chinese", "今天下午三点在三号会议室开会，请准时参加。审批流程已通过，客户合同任务完成了吗？", true },
        { "Latin", "Hello wonderful world, the AVATAR Typed Wave To You at 10:30 — see e-mail.", true },
        { "mixed", "订单 No.2048 已发货，请在 iPhone 上查看 CRM 里的 PDF (v2.3) 《合同》“好的”", true },
        { "newlines", "第一段 first\n\n第二段 second line\r\nthird\rfourth\n", true },
        { "long URL", "请打开 " + url + " 查看", true },
        { "word wider than the line", "see " + longWord + " and " + longWord + longWord, true },
        { "empty", "", true },
        { "whitespace only", "   \u3000  ", true },
        { "spaces before newlines", "abc defgh  \nb   \r\n今天  ", true },
        { "kerning pairs", "AV To Ty Wa LT P. F, T-shirt x-ray 1/2 (T) \"A\" 'V'", true },
        { "Greek, Cyrillic and kana", "αβγ Ωμέγα Привет ひらがな カタカナ 한국어", true },
        { "emoji", "好的 😀 👍🏽 收到", false },
        { "tab", "a\tb", false },
        { "right to left", "שלום abc", false },
    };
    Font font = Font::systemFont(15);
    for (const auto& c : cases) {
        // Width 0 sets no limit, and 13 is less than an ideograph of this 15-point font needs.
        for (double width : { 0.0, 13.0, 40.0, 97.5, 240.0, 1000.0 }) {
            for (auto mode : { LineBreakMode::WordWrap, LineBreakMode::CharWrap }) {
                for (int maxLines : { 0, 2 }) {
                    auto plain = PlainTextMeasurer::measure(c.text, font, width, maxLines, mode);
                    if (!c.plain) {
                        // Texts with such characters must be refused at every width, mode and cap,
                        // even where they would fit on one line.
                        EXPECT_FALSE(plain) << c.name;
                        continue;
                    }
                    // Only a character wider than the line itself needs the layout.
                    if (width != 13.0) {
                        EXPECT_TRUE(plain) << c.name << " at width " << width;
                    }
                    // A size that is given at width 13 all the same is still held to the layout.
                    if (plain)
                        expectSameAsLayout(c.text, font, width, maxLines, mode, *plain, c.name);
                }
            }
        }
    }
}

TEST(PlainTextMeasurerTest, WrapsAtTheSameEdgesAsTheLayout)
{
    Font font = Font::systemFont(15);
    auto w = [&](const std::string& s) { return measureText(s, font, 0).width; };
    // The width of a space is taken between two letters, as the difference it makes.
    double space = w("a b") - w("ab");
    struct Case {
        std::string name;
        std::string text;
        double width;
    };
    // The widths are added up from measured parts, so each case sits right on an edge. With 1.5
    // spaces added to the word's width, for example, one of two trailing spaces fits and the
    // second does not.
    std::vector<Case> cases {
        { "line exactly as wide as its words", "abcd efgh", w("abcd") },
        { "line that fits only without its trailing space", "abcd efgh", w("abcd") + space / 2 },
        { "word exactly as wide as the line", "abcdefgh", w("abcd") },
        { "trailing spaces before a newline", "abc defgh  \nb", w("defgh") + 1.5 * space },
        { "trailing spaces at the end", "abc defgh  ", w("defgh") + 1.5 * space },
        { "ideographic spaces before a newline", "今天\u3000\u3000\n好", w("今天") + w("\u3000") / 2 },
        { "kerned pair at the edge", "xx AVAVAV To", w("xx AVA") },
    };
    for (const auto& c : cases) {
        for (auto mode : { LineBreakMode::WordWrap, LineBreakMode::CharWrap }) {
            auto plain = PlainTextMeasurer::measure(c.text, font, c.width, 0, mode);
            // ASSERT and not EXPECT, since the value is dereferenced in the next statement.
            ASSERT_TRUE(plain) << c.name;
            expectSameAsLayout(c.text, font, c.width, 0, mode, *plain, c.name);
        }
    }
}

TEST(PlainTextMeasurerTest, ChatTextsMatchTheLayoutAtEveryWidth)
{
    const std::vector<std::string> pieces { "今", "天", "会", "议", "，", "。", "！", "“", "”", "《", "》", "（", "）", "…",
        "—", "OK", "meeting", "CRM", "v2.3", "2048", "@张三", "http://oa.example.com/x/y?z=1&q=2", "10:30", " ", "  ",
        "\u3000", "-", "/", "AV", "To", "Wa", "e-mail", "abcdefghijklmnopqrstuvwxyz", "\n", "\r\n", "é", "ß", "€", "©" };
    // A fixed seed gives the same texts on every run, so the number in a failure message
    // identifies one text.
    std::mt19937 random(7);
    int sized = 0;
    for (int i = 0; i < 300; ++i) {
        std::string text;
        for (int n = int(random() % 30) + 1; n > 0; --n)
            text += pieces[random() % pieces.size()];
        Font font = i % 3 == 0 ? Font::boldSystemFont(14) : Font::systemFont(16);
        // From 30 to 329.75 points in quarter steps, so fractional widths are tried too.
        double width = 30 + double(random() % 300) + 0.25 * double(random() % 4);
        auto mode = i % 4 == 0 ? LineBreakMode::CharWrap : LineBreakMode::WordWrap;
        auto plain = PlainTextMeasurer::measure(text, font, width, 0, mode);
        if (!plain)
            continue;
        ++sized;
        expectSameAsLayout(text, font, width, 0, mode, *plain, "text " + std::to_string(i));
    }
    // Refused texts are skipped above; without this count a measurer that refused everything would
    // pass.
    EXPECT_GT(sized, 250) << "chat texts are sized without a layout";
}

// Texts of a wide corpus, as a long chat history has: any common ideograph,
// the Chinese and ASCII punctuation, numbers in every form (times, versions,
// prices, percentages, bracketed), words and runs of spaces.
TEST(PlainTextMeasurerTest, WideCorpusTextsMatchTheLayout)
{
    const std::vector<std::string> pieces { "，", "。", "、", "！", "？", "：", "；", "“", "”", "‘", "’", "（", "）",
        "《", "》", "【", "】", "「", "」", "…", "—", "～", "·", "10:30", "v2.3", "$5", "50%", "(3)", "1,000", "-2",
        "3.14", "#12", "a/b", "e.g.", "Quorbel", "meeting", "OK", "AVATAR", " ", "  ", "'s", "\"x\"", "[1]", "{k}",
        "x-y", "@李", "2026-03-02" };
    std::mt19937 random(15);
    int sized = 0;
    for (int i = 0; i < 300; ++i) {
        std::string text;
        for (int n = int(random() % 40) + 1; n > 0; --n) {
            // About half of the pieces are ideographs, from U+4E00 up to 0x4E00 + 0x51A5 = U+9FA5;
            // the other half come from the list.
            if (random() % 2) {
                char32_t c = 0x4E00 + char32_t(random() % 0x51A6);
                char buffer[8];
                text.append(buffer, std::size_t(g_unichar_to_utf8(gunichar(c), buffer)));
            } else {
                text += pieces[random() % pieces.size()];
            }
        }
        Font font = i % 3 == 0 ? Font::boldSystemFont(14) : Font::systemFont(16);
        // From 40 to 319.5 points in half steps.
        double width = 40 + double(random() % 280) + 0.5 * double(random() % 2);
        auto plain = PlainTextMeasurer::measure(text, font, width, 0, LineBreakMode::WordWrap);
        if (!plain)
            continue;
        ++sized;
        expectSameAsLayout(text, font, width, 0, LineBreakMode::WordWrap, *plain, "text " + std::to_string(i));
    }
    EXPECT_GT(sized, 250) << "chat texts are sized without a layout";
}

TEST(PlainTextMeasurerTest, LeavesEllipsisToTheLayout)
{
    Font font = Font::systemFont(15);
    std::string text = "今天下午三点在三号会议室开会，请准时参加，谢谢大家的配合与支持";
    // Two lines cannot hold this text, and the ellipsis would change the last line, so no size is
    // given. With 20 lines allowed nothing is cut and the shortcut applies again.
    EXPECT_FALSE(PlainTextMeasurer::measure(text, font, 100, 2, LineBreakMode::TruncatingTail));
    EXPECT_TRUE(PlainTextMeasurer::measure(text, font, 100, 20, LineBreakMode::TruncatingTail)) << "nothing cut";
    // These modes drop the lines beyond the cap without an ellipsis, so the remaining lines can be
    // sized directly.
    for (auto mode : { LineBreakMode::Clip, LineBreakMode::WordWrap }) {
        auto plain = PlainTextMeasurer::measure(text, font, 100, 2, mode);
        ASSERT_TRUE(plain);
        expectSameAsLayout(text, font, 100, 2, mode, *plain, "cut");
    }
}

TEST(PlainTextMeasurerTest, SizesTheSameFromManyThreadsAtOnce)
{
    // A size no other test uses, so that the threads fill the shared caches together.
    Font font = Font::systemFont(19.5);
    std::vector<std::string> texts;
    // The number, its multiple and the zero to four spaces before the last word vary the texts and
    // their widths.
    for (int i = 0; i < 40; ++i)
        texts.push_back("第" + std::to_string(i) + "条 Message number " + std::to_string(i * 7919) + " 来自 Quorbel AVTo "
            + std::string(std::size_t(i % 5), ' ') + "审批");
    // One row for each thread, allocated beforehand, so no two threads write to the same element.
    std::vector<std::vector<Size>> results(6, std::vector<Size>(texts.size()));
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < results.size(); ++t) {
        threads.emplace_back([&, t] {
            for (std::size_t i = 0; i < texts.size(); ++i) {
                // Each thread starts seven texts after the one before it and wraps round at the
                // end. All of them still measure all 40 texts, but in a shifted order.
                std::size_t k = (i + t * 7) % texts.size();
                results[t][k] = PlainTextMeasurer::measure(texts[k], font, 150, 0, LineBreakMode::WordWrap)
                                    .value_or(Size { -1, -1 });
            }
        });
    }
    for (auto& th : threads)
        th.join();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // The full layouts are made only after the threads have ended; made earlier, they could
        // have filled the caches in advance.
        Size full = TextLayout(texts[i], font, 150).size();
        for (const auto& r : results)
            EXPECT_EQ(r[i], full) << texts[i];
    }
}
