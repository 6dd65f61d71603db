/*
 * Checks MZEmojiLabel from text to touch: a string goes in through setText, emoji codes turn into
 * one-unit placeholders, and links are found with ranges that count in the text as shown. The
 * helpers read that result back, linksOf as kind and text pairs and emojiTagsOf as picture names,
 * so most cases are tables of input and expected output. One fixture uses a bare label without a
 * window; the other places it in a window and sends touches, with a listener recording what the
 * delegate hears. Options that shape parsing are mostly set before the text.
 */
#include "SDK/customViews/MZEmojiLabel/MZEmojiLabel.h"

#include "SDK/customViews/MZEmojiLabel/MZEmojiLabelAtScope.h"
#include "SDK/customViews/MZEmojiLabel/QRBAttachImage.h"
#include "SDK/NetClient/QZUser.h"
#include "chat/Thread.h"
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZDepartment.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/foundation/Utf16.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

namespace mzemojilabeltest {

using Kind = EmojiLabelLinkKind;
using Found = std::vector<std::pair<Kind, std::string>>;

// Three bytes in UTF-8 but a single UTF-16 unit, so a picture counts as 1 in link ranges and run
// locations, however long its code was.
const std::string kObject = "\xEF\xBF\xBC"; // U+FFFC, where an emoji picture sits

// Every link of the label decoded, after checking that each one's stored text
// is the shown text of its range.
Found linksOf(const MZEmojiLabel& label)
{
    // Links keep the label's own order, which is the order they were added in and not always their
    // position in the text. An undecodable link is reported and skipped: the fatal ASSERT macros
    // cannot be used in a function that returns a value, and going on would dereference an empty
    // optional.
    Found found;
    for (const auto& link : label.links()) {
        auto decoded = MZEmojiLabel::decodeLink(link.result.replacementString);
        EXPECT_TRUE(decoded) << link.result.replacementString;
        if (!decoded)
            continue;
        // The range counts UTF-16 units while text() is UTF-8, so a plain substr would cut at the
        // wrong place after the first Chinese character.
        EXPECT_EQ(decoded->second, platform::utf16Substr(label.text(), link.result.range));
        found.push_back(*decoded);
    }
    return found;
}

// Names of the pictures in text order. A label without attributed text gives an empty list, as
// does a text in which no code was recognised.
std::vector<std::string> emojiTagsOf(const MZEmojiLabel& label)
{
    std::vector<std::string> tags;
    if (label.attributedText()) {
        for (const auto& run : label.attributedText()->runs()) {
            if (run.placeholder)
                tags.push_back(run.placeholder->tag);
        }
    }
    return tags;
}

class MZEmojiLabelTest : public apptest::AppTest {
protected:
    std::shared_ptr<MZEmojiLabel> label = std::make_shared<MZEmojiLabel>(platform::Rect(0, 0, 300, 200));
};

TEST_F(MZEmojiLabelTest, ReportsEachLinkWithItsKind)
{
    struct Case {
        const char* text;
        bool atAndPound;
        Found expected;
    } cases[] = {
        { "打开 http://oa.quorbel.cn/doc/20260302 看看", false, { { Kind::url, "http://oa.quorbel.cn/doc/20260302" } } },
        { "官网www.quorbel.cn，欢迎", false, { { Kind::url, "www.quorbel.cn" } } },
        { "手机13812345678找我", false, { { Kind::phoneNumber, "13812345678" } } },
        { "座机 010-62345678 分机", false, { { Kind::phoneNumber, "010-62345678" } } },
        { "邮件 zhang.san@quorbel.com 联系", false, { { Kind::email, "zhang.san@quorbel.com" } } },
        { "@张三 请看一下", false, { { Kind::custom, "@张三" } } },
        { "见 https://a.cn/x/12345678 或拨 13900001111", false,
            { { Kind::url, "https://a.cn/x/12345678" }, { Kind::phoneNumber, "13900001111" } } },
        { "#季度总结# 已发布", true, { { Kind::poundSign, "#季度总结#" } } },
        { "#季度总结# 已发布", false, {} },
        { "[没有这个] 不认识", true, { { Kind::at, "[没有这个]" } } },
        { "[微笑] 是图片", true, {} },
        { "普通的一句话", false, {} },
    };
    for (const auto& c : cases) {
        // Set before the text so that the row is parsed under its own switch. One label serves the
        // whole table, so links left over from the row before would also show up as a failure
        // here.
        label->setIsNeedAtAndPoundSign(c.atAndPound);
        label->setText(std::string(c.text));
        EXPECT_EQ(linksOf(*label), c.expected) << c.text;
    }
}

TEST_F(MZEmojiLabelTest, EmojiCodesBecomePicturesAndOthersStayText)
{
    // Only a complete code with a known name is replaced. In [[微笑]] the inner pair matches and the
    // outer brackets stay as text; [OK] is known but [ok] is not, so case matters; a code that is
    // never closed stays as typed.
    struct Case {
        const char* text;
        std::string shown;
        std::vector<std::string> images;
    } cases[] = {
        { "你好[微笑]", "你好" + kObject, { "expression_001_smile" } },
        { "[微笑][撇嘴]!", kObject + kObject + "!", { "expression_001_smile", "expression_002_sad" } },
        { "[[微笑]]", "[" + kObject + "]", { "expression_001_smile" } },
        { "[强]", kObject, { "expression_080_grin" } },
        { "[OK]", kObject, { "expression_090_smile" } },
        { "[ok]", "[ok]", {} },
        { "[]", "[]", {} },
        { "[一二三四五六七八九]", "[一二三四五六七八九]", {} },
        { "[不认识的]", "[不认识的]", {} },
        { "[微笑", "[微笑", {} },
    };
    for (const auto& c : cases) {
        label->setText(std::string(c.text));
        EXPECT_EQ(label->text(), c.shown) << c.text;
        EXPECT_EQ(emojiTagsOf(*label), c.images) << c.text;
    }

    // A picture takes 1.25 lines of the label's font, a quarter line below the baseline.
    label->setFont(platform::Font::systemFont(20));
    // Set again after the font change, since the picture's size is worked out from the font's line
    // height.
    label->setText(std::string("[微笑]"));
    // With a line height of 24, for instance, the picture would be 30 by 30 and reach 6 below the
    // baseline.
    const double line = platform::Font::systemFont(20).lineHeight();
    const auto& placeholder = *label->attributedText()->runs().front().placeholder;
    EXPECT_DOUBLE_EQ(placeholder.size.width, 1.25 * line);
    EXPECT_DOUBLE_EQ(placeholder.size.height, 1.25 * line);
    EXPECT_DOUBLE_EQ(placeholder.descent, 0.25 * line);
}

TEST_F(MZEmojiLabelTest, AttributedTextKeepsItsAttributesAroundPictures)
{
    platform::TextAttributes red;
    red.color = platform::Color::rgb(255, 0, 0);
    red.font = platform::Font::boldSystemFont(15);
    platform::AttributedString text("回复", red);
    // The code sits in the part appended with default attributes, directly after the red run, so
    // replacing it must not disturb the attributes next to it.
    text.append("[微笑]好的 13812345678", {});
    label->setText(text);
    EXPECT_EQ(label->text(), "回复" + kObject + "好的 13812345678");
    EXPECT_EQ(label->attributedText()->attributesAt(0), red);
    // This also proves that ranges are taken after replacement. The number starts at unit 6 in the
    // shown text (2 for 回复, 1 for the picture, 2 for 好的, 1 for the space), though it starts at 9
    // in the source, where the code takes 4 units.
    EXPECT_EQ(linksOf(*label), (Found { { Kind::phoneNumber, "13812345678" } }));
    // The owner's text is kept as given, codes and all.
    ASSERT_TRUE(std::holds_alternative<platform::AttributedString>(label->emojiText()));
    EXPECT_EQ(std::get<platform::AttributedString>(label->emojiText()).text(), "回复[微笑]好的 13812345678");
}

TEST_F(MZEmojiLabelTest, OptionsRenderTheTextAnew)
{
    label->setText(std::string("[微笑] http://a.cn @李四 13812345678"));
    // No setText follows: changing the option alone has to rebuild the shown text from the source
    // that the label kept.
    label->setDisableEmoji(true);
    EXPECT_EQ(label->text(), "[微笑] http://a.cn @李四 13812345678");
    EXPECT_EQ(linksOf(*label).size(), 3u) << "detection still runs without pictures";

    label->setDisableEmoji(false);
    label->setAryCustomLinks({ "李四" });
    // Switches off more than URLs and phone numbers: the @李四 mention is no longer found either,
    // and just the custom name 李四 remains.
    label->setDisableThreeCommon(true);
    EXPECT_EQ(label->text(), kObject + " http://a.cn @李四 13812345678");
    EXPECT_EQ(linksOf(*label), (Found { { Kind::custom, "李四" } }));
    qrb_addAtScopeForName(*label, "李四");
    // The added link comes last even though its @ stands before the name, and it may overlap the
    // link already there.
    EXPECT_EQ(linksOf(*label), (Found { { Kind::custom, "李四" }, { Kind::custom, "@李四" } }));

    // A new text drops what was added by hand and builds the rest again.
    label->setText(std::string("李四和李四"));
    // The custom list survives a new text and is applied to both occurrences, but the link added
    // through the helper is gone.
    EXPECT_EQ(linksOf(*label), (Found { { Kind::custom, "李四" }, { Kind::custom, "李四" } }));
    // The new list replaces the old one. Its empty entry matches nothing, and 四 is found inside a
    // longer word.
    label->setAryCustomLinks({ "", "四" });
    label->setText(std::string("李四"));
    EXPECT_EQ(linksOf(*label), (Found { { Kind::custom, "四" } }));
}

TEST_F(MZEmojiLabelTest, LinkLookFollowsTheLatestSettings)
{
    label->setText(std::string("见 http://a.cn"));
    ASSERT_EQ(label->links().size(), 1u);
    // Resting links have a colour, no underline and a clear background; the pressed look differs
    // by its grey background.
    EXPECT_EQ(label->links()[0].style, (platform::LinkStyle { platform::Color { 0, 145 / 255.0, 234 / 255.0, 1 }, false, platform::Color::clear() }));
    EXPECT_EQ(label->activeLinkStyle().background, platform::Color::white(0.631));
    EXPECT_EQ(label->inactiveLinkStyle().color, platform::Color::white(0.5));

    // Set after the text, the look still reaches the links on screen.
    const platform::Color red = platform::Color::rgb(255, 0, 0);
    label->setCommonLinkColor(red);
    label->setIsLinkWithUnderLine(true);
    ASSERT_EQ(label->links().size(), 1u);
    EXPECT_EQ(label->links()[0].style, (platform::LinkStyle { red, true, platform::Color::clear() }));
    // The pressed style takes over the new colour but not the underline, even though underlining
    // has been switched on.
    EXPECT_EQ(label->activeLinkStyle(), (platform::LinkStyle { red, false, platform::Color::white(0.631) }));
    EXPECT_EQ(label->numberOfLines(), 0);
    EXPECT_EQ(label->lineBreakMode(), platform::LineBreakMode::CharWrap);
}

TEST_F(MZEmojiLabelTest, AddedLinksCoverWhatTheyName)
{
    label->setText(std::string("aaaa 王五 [微笑]"));
    label->AddStringLink("aa");
    // "aa" is found at 0, 1 and 2 in "aaaa". The name 王五 has no @ before it, so it adds nothing to
    // the count.
    EXPECT_EQ(linksOf(*label).size(), 3u) << "overlapping occurrences each count";

    struct Case {
        // Signed, so that the table can hold the negative values a caller may get by subtracting
        // positions. The shown text has 9 units: 王五 at 5 and 6, a space at 7 and the picture at 8.
        // A length that runs too far is cut, so 5 and 100 cover units 5 to 8, but a start of -3 is
        // refused outright rather than moved to 0.
        std::ptrdiff_t location, length;
        Found expected;
    } ranges[] = {
        { 5, 2, { { Kind::custom, "王五" } } },
        { 8, 1, { { Kind::custom, kObject } } },
        { 5, 100, { { Kind::custom, "王五 " + kObject } } },
        { 5, 0, {} },
        { 9, -5, {} }, // a closing mark before its opening one
        { -3, 4, {} },
        { 500, 2, {} },
    };
    for (const auto& c : ranges) {
        // Setting the text again drops the link added for the previous row, so each row starts
        // without any.
        label->setText(std::string("aaaa 王五 [微笑]"));
        label->AddRangeLink(c.location, c.length);
        EXPECT_EQ(linksOf(*label), c.expected) << c.location << "," << c.length;
    }

    label->setText(std::string("@王五 @赵六 @全公司"));
    qrb_addAtScopeForContacts(*label, { Contact::createWithSystem("赵六", "13800000000") });
    qrb_addAtScopeForQZUsers(*label, { Json { { "id", "9" }, { "fullname", "王五" } } });
    const Found found = linksOf(*label);
    // Needed before end() - 2 is formed. How many mentions the label detects by itself is left
    // open; just the last two entries, added by the helpers, are compared, in call order and not
    // in text order.
    ASSERT_GE(found.size(), 3u);
    EXPECT_EQ(std::vector(found.end() - 2, found.end()), (Found { { Kind::custom, "@赵六" }, { Kind::custom, "@王五" } }));
}

TEST_F(MZEmojiLabelTest, BundledFacesAreDrawnWhereTheCodesWere)
{
    // An opaque, known background is what the pixel test below compares against.
    label->setBackgroundColor(platform::Color::whiteColor());
    label->setText(std::string("好的[微笑]，@王五 见 http://oa.quorbel.cn/r/1 [强][玫瑰]"));
    // Exactly three placeholders exist from here on, so a final count of three means that none of
    // them was left blank.
    ASSERT_EQ(emojiTagsOf(*label).size(), 3u);
    // Rendered at scale 2, which is why points are doubled before a pixel is looked up.
    const auto image = platform::ViewRenderer::render(*label, 2);
    std::size_t drawn = 0;
    for (const auto& run : label->attributedText()->runs()) {
        if (!run.placeholder)
            continue;
        // Any pixel of the picture's box that is not the paper shows it was drawn.
        const auto box = label->rectsForRange({ run.location, 1 }).at(0).offsetBy(0, 0.1 * label->font().lineHeight());
        bool painted = false;
        // Samples one pixel per point and keeps 2 points away from the box's edges, so that
        // neighbouring glyphs are less likely to count as the picture. The search stops at the
        // first painted pixel.
        for (double y = box.minY() + 2; y < box.maxY() - 2 && !painted; y += 1)
            for (double x = box.minX() + 2; x < box.maxX() - 2 && !painted; x += 1)
                painted = image->colorAt(int(x * 2), int(y * 2)) != platform::Color::whiteColor();
        drawn += painted;
    }
    EXPECT_EQ(drawn, 3u);
    EXPECT_TRUE(platform::ViewRenderer::writePng(*label, "rich-label-bundled.png", 2));
}

TEST_F(MZEmojiLabelTest, CopyPutsTheCodesOnThePasteboard)
{
    label->setText(std::string("好的[微笑]"));
    label->copy();
    // The shown text holds U+FFFC in place of the code, which would mean nothing when pasted; the
    // copy therefore has to come from the source text.
    EXPECT_EQ(platform::Pasteboard::general().string(), "好的[微笑]");
}

TEST_F(MZEmojiLabelTest, SizeFollowsTheTextAndWidth)
{
    label->setText(std::string("短"));
    const auto one = label->preferredSizeWithMaxWidth(300);
    label->setText(std::string(200, 'x') + "[微笑]");
    // Two hundred letters without a space can only fit into 300 points by breaking inside the
    // word, which the label's character wrapping allows.
    const auto many = label->preferredSizeWithMaxWidth(300);
    EXPECT_GT(one.height, 1);
    EXPECT_LE(many.width, 300);
    EXPECT_GT(many.height, 3 * one.height);
    label->clearText();
    // Clearing leaves no size at all, not the height of one empty line.
    EXPECT_EQ(label->preferredSizeWithMaxWidth(300), platform::Size());
}

TEST_F(MZEmojiLabelTest, ATextLongerThanItsLinesEndsInTheTokenWithItsOwnLook)
{
    platform::TextAttributes blue;
    blue.font = platform::Font::systemFont(16);
    blue.color = platform::Color::rgb(40, 136, 229);
    const platform::AttributedString token(" [查看全部]", blue);
    label->setFont(platform::Font::systemFont(16));
    label->setNumberOfLines(3);
    // Font, line limit and token are in place before the first text, so the cut is made with all
    // three known. The token has its own blue, which later tells it apart from the label's text.
    label->setAttributedTruncationToken(token);
    struct Case {
        const char* label;
        std::string text;
        bool cut;
    };
    // Forty repeats of five characters and a code: 360 units as typed but 240 once the pictures
    // are in, so a cut position worked out on the source would be wrong for the shown text.
    std::string emojiLong;
    for (int i = 0; i < 40; ++i)
        emojiLong += "按地区汇总[微笑]";
    // The third long text has 120 letters before a character that takes two UTF-16 units, at 120
    // and 121; a cut must never fall between them.
    const Case cases[] = {
        { "short", "按地区汇总一季度的销售额。", false },
        { "long Chinese", std::string(60, 'x') + std::string(200, ' ') + "按地区汇总一季度的销售额和去年同期比较周五前发出审阅按地区汇总一季度的销售额和去年同期比较周五前发出审阅按地区汇总一季度的销售额和去年同期比较", true },
        { "long with pictures", emojiLong, true },
        { "long with a character outside the BMP", std::string(120, 'a') + "😀" + std::string(400, 'b'), true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        label->setText(c.text);
        ASSERT_TRUE(label->attributedText());
        const auto& shown = *label->attributedText();
        const std::string tokenText = token.text();
        // The length is compared first because the subtraction is unsigned and would wrap around
        // for a shown text shorter than the token.
        const bool endsInToken = shown.text().size() >= tokenText.size()
            && shown.text().compare(shown.text().size() - tokenText.size(), tokenText.size(), tokenText) == 0;
        EXPECT_EQ(endsInToken, c.cut);
        // All of it fits in the lines the label allows, and nothing is cut twice.
        platform::TextLayout layout(shown, label->bounds().width(), 0);
        // The shown string is laid out afresh at the label's width, so it has to fit with the
        // token included, not just before it was added.
        EXPECT_LE(layout.lineCount(), 3);
        if (c.cut) {
            // The last unit belongs to the token and the first to the text, so differing colours
            // show that the token kept its look without spreading it.
            EXPECT_EQ(shown.attributesAt(shown.length() - 1).color, blue.color);
            EXPECT_NE(shown.attributesAt(0).color, blue.color);
        }
    }
    // Without a token the label cuts as before.
    label->setAttributedTruncationToken(std::nullopt);
    // Reuses a text that was cut with the token a moment ago, so its absence now comes from the
    // setting and not from the length.
    label->setText(cases[1].text);
    EXPECT_EQ(label->attributedText()->text().find("查看全部"), std::string::npos);
}

TEST_F(MZEmojiLabelTest, AppendsPicturesOnlyWhereTheSystemShowsThem)
{
    auto& device = platform::Device::current();
    // The current device is shared by the whole process. Its version is saved before the change
    // and put back right after the one call that needs it, or later tests would run as 7.1.
    const std::string version = device.systemVersion();
    auto image = platform::Image::solid({ 10, 12 }, platform::Color::rgb(0, 200, 0));
    platform::AttributedString text("图");
    qrb_appendImage(text, image);
    // A null image must leave the string untouched, without even an empty placeholder.
    qrb_appendImage(text, nullptr);
    EXPECT_EQ(text.text(), "图" + kObject);
    device.setSystemVersion("7.1");
    qrb_appendImage(text, image);
    device.setSystemVersion(version);
    // One unit for 图 and one for the first picture; the call made under 7.1 added nothing.
    EXPECT_EQ(text.length(), 2u);
}

TEST_F(MZEmojiLabelTest, HugeAndBrokenTextsFinish)
{
    std::string chat;
    while (chat.size() < 300000)
        chat += "周报见 http://oa.quorbel.cn/r/1 [微笑]@张三 13812345678 ";
    // Long runs of a character that could begin or continue a link or a code show up matching that
    // grows too fast. The text with NULs has an explicit length of 11, covering a, NUL, b and the
    // eight bytes of [微笑]. The last two are not valid UTF-8: encoded surrogates, a character
    // broken off after three bytes and stray lead bytes.
    const std::string cases[] = {
        std::string(100000, 'w'),
        std::string(100000, '1'),
        "http://" + std::string(100000, 'a'),
        std::string(100000, '@'),
        std::string(50000, '[') + std::string(50000, ']'),
        chat,
        std::string("a\0b[微笑]\0", 11) + std::string(1000, '\0'),
        "\xED\xA0\x80 lone surrogate \xED\xB0\x80[微笑]\xF0\x9F\x98",
        "\xFF\xFE[\xC3]13812345678",
    };
    // Turned on so that the optional at and pound detection has to get through these texts too.
    label->setIsNeedAtAndPoundSign(true);
    for (const auto& text : cases) {
        label->setText(text);
        // Holds for malformed input as well, so bad bytes cannot be passed through to the shown
        // text.
        EXPECT_TRUE(platform::isValidUtf8(label->text()));
        // Without attributed text the limit is 0, so any link reaching past the start would fail.
        const std::size_t length = label->attributedText() ? label->attributedText()->length() : 0;
        for (const auto& link : label->links())
            EXPECT_LE(link.result.range.end(), length);
        EXPECT_GT(label->preferredSizeWithMaxWidth(320).height, 0);
    }
}

// The label in a window, tapped as a user would.
class MZEmojiLabelTapTest : public apptest::AppTest {
protected:
    // Keeps every report in order. The label is held as a bare pointer that is compared but never
    // followed, so it does not keep the label alive.
    struct Listener : MZEmojiLabelDelegate {
        void mzEmojiLabelDidSelectLink(MZEmojiLabel& label, const std::string& link, EmojiLabelLinkKind kind) override
        {
            taps.emplace_back(kind, link);
            from = &label;
        }
        Found taps;
        MZEmojiLabel* from = nullptr;
    };

    // The members below are already built when this body runs. Settling comes last, after the
    // label has its window and delegate, so that taps meet a finished screen.
    MZEmojiLabelTapTest()
    {
        window->makeKeyAndVisible();
        auto screen = std::make_shared<platform::ViewController>();
        screen->view()->addSubview(label);
        window->setRootViewController(screen);
        label->setDelegate(listener);
        driver.settle();
    }

    // Taps the middle of the first box of the label's n-th link.
    bool tapLink(std::size_t n)
    {
        // False means that there was nothing to tap, so callers can tell a missing link from a tap
        // that had no effect.
        if (n >= label->links().size())
            return false;
        auto rects = label->rectsForRange(label->links()[n].result.range);
        if (rects.empty())
            return false;
        // The boxes are in the label's own coordinates, while the driver taps in the window's; the
        // label's frame starts at 10, 100. For a link that wraps, the first line's box is used.
        return driver.tapAt(label->convertPointToWindow(rects.front().center()));
    }

    testsupport::VirtualClock clock;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    platform::testing::ScreenDriver driver { window };
    std::shared_ptr<MZEmojiLabel> label = std::make_shared<MZEmojiLabel>(platform::Rect(10, 100, 300, 120));
    std::shared_ptr<Listener> listener = std::make_shared<Listener>();
};

TEST_F(MZEmojiLabelTapTest, TappingALinkTellsTheDelegateItsKindAndText)
{
    label->setText(std::string("[微笑]请看 http://oa.quorbel.cn/a 或打 13812345678，邮件 li@quorbel.com，找 @王五 吧"));
    const Found expected = {
        { Kind::url, "http://oa.quorbel.cn/a" },
        { Kind::phoneNumber, "13812345678" },
        { Kind::email, "li@quorbel.com" },
        { Kind::custom, "@王五" },
    };
    ASSERT_EQ(linksOf(*label), expected);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_TRUE(tapLink(i));
        // One more report per tap, neither none nor two. Being fatal, it also protects the back()
        // call that follows.
        ASSERT_EQ(listener->taps.size(), i + 1);
        EXPECT_EQ(listener->taps.back(), expected[i]);
        EXPECT_EQ(listener->from, label.get());
        // The pressed look must be gone once the tap is over, or the link would stay grey.
        EXPECT_EQ(label->activeLink(), nullptr);
    }

    // Beside the links, and with the delegate gone, nothing is reported.
    ASSERT_TRUE(driver.tapAt(label->convertPointToWindow({ 5, 5 })));
    // Drops the fixture's reference to the listener. With no record left to read, the checks are
    // that the tap still goes through and that the link does not stay pressed.
    listener.reset();
    ASSERT_TRUE(tapLink(0));
    EXPECT_EQ(label->activeLink(), nullptr);
}

TEST_F(MZEmojiLabelTapTest, AFingerSlidingOffALinkReportsNothing)
{
    label->setText(std::string("电话 13812345678 和其他很长的文字"));
    auto rect = label->rectsForRange(label->links().at(0).result.range).at(0);
    const auto on = label->convertPointToWindow(rect.center());
    // Phases are sent one by one because a driver tap would press and lift at the same point.
    window->sendTouch(platform::Touch::Phase::Began, on);
    EXPECT_NE(label->activeLink(), nullptr);
    // Eighty points down leaves the link's line, so lifting the finger there has to cancel the
    // press instead of completing it.
    window->sendTouch(platform::Touch::Phase::Moved, { on.x, on.y + 80 });
    window->sendTouch(platform::Touch::Phase::Ended, { on.x, on.y + 80 });
    EXPECT_TRUE(listener->taps.empty());
    EXPECT_EQ(label->activeLink(), nullptr);
}

} // namespace mzemojilabeltest
