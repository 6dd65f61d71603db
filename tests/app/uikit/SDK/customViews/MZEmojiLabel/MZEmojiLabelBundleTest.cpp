// The label's pictures with a bundle of the test's own: the bundle folder and
// the emoji table are read once per process, so every case of this suite runs
// in a fresh one (tests/CMakeLists.txt lists it as isolated).
#include "SDK/customViews/MZEmojiLabel/MZEmojiLabel.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ViewRenderer.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace mzemojibundletest {

namespace fs = std::filesystem;

constexpr platform::Color kPaper = platform::Color::whiteColor();

// A yellow face, drawn at @2x like the app's own emoji.
void writeFace(const std::string& path, platform::Color skin)
{
    platform::Canvas canvas({ 24, 24 }, 2);
    canvas.fillEllipse({ 1, 1, 22, 22 }, skin);
    canvas.fillEllipse({ 7, 8, 3, 4 }, platform::Color::rgb(60, 40, 20));
    canvas.fillEllipse({ 14, 8, 3, 4 }, platform::Color::rgb(60, 40, 20));
    platform::Path smile;
    smile.arc({ 12, 13 }, 5, 0.3, 2.84);
    canvas.strokePath(smile, platform::Color::rgb(60, 40, 20), 1.5);
    ASSERT_TRUE(canvas.writePng(path));
}

bool sameColour(platform::Color a, platform::Color b)
{
    return std::abs(a.r - b.r) < 0.05 && std::abs(a.g - b.g) < 0.05 && std::abs(a.b - b.b) < 0.05 && std::abs(a.a - b.a) < 0.05;
}

class MZEmojiLabelBundleTest : public apptest::AppTest {
protected:
    static constexpr platform::Color kSmileSkin = platform::Color::rgb(255, 200, 40);
    static constexpr platform::Color kCrySkin = platform::Color::rgb(120, 190, 255);

    void SetUp() override
    {
        // Pointing the process at this bundle would change it for every
        // test after this one.
        if (::testing::UnitTest::GetInstance()->test_to_run_count() != 1)
            GTEST_SKIP() << "needs a process of its own (CTest runs each case alone)";
        fs::create_directories(bundle + "/faces.bundle");
        std::ofstream(bundle + "/Info.json") << R"({"CFBundleDisplayName": "Quorbel"})";
        // "[撇嘴]" has no picture; "[大哭" is a key that only a longer code starts with.
        std::ofstream(bundle + "/_expr2img.json")
            << R"({"[微笑]": "expression_001", "[撇嘴]": "no_picture_here", "[大哭": "expression_010", "[大哭]": "expression_010"})";
        std::ofstream(bundle + "/mine.json") << R"({":cry:": "expression_010"})";
        writeFace(bundle + "/expression_001@2x.png", kSmileSkin);
        writeFace(bundle + "/expression_010@2x.png", kCrySkin);
        writeFace(bundle + "/faces.bundle/expression_010@2x.png", kCrySkin);
        setenv("QUORBEL_RESOURCES", bundle.c_str(), 1);
        // The fixture's own set-up may have read the app's bundle already.
        platform::Bundle::resetForTesting();
        ASSERT_EQ(platform::Bundle::main().resourcePath(), bundle);
        label->setBackgroundColor(kPaper);
    }
    void TearDown() override { unsetenv("QUORBEL_RESOURCES"); }

    // The colour drawn in the middle of the n-th picture's box.
    platform::Color colourOfPicture(std::size_t n)
    {
        std::size_t seen = 0;
        for (const auto& run : label->attributedText()->runs()) {
            if (!run.placeholder || seen++ != n)
                continue;
            auto rects = label->rectsForRange({ run.location, 1 });
            if (rects.empty())
                return platform::Color::clear();
            auto image = platform::ViewRenderer::render(*label, 2);
            // The picture sits a tenth of a line below the box the text keeps for it.
            const auto middle = rects.front().offsetBy(0, 0.1 * label->font().lineHeight()).center();
            return image->colorAt(int(middle.x * 2), int(middle.y * 2));
        }
        return platform::Color::clear();
    }

    std::string bundle = home.path() + "/bundle";
    std::shared_ptr<MZEmojiLabel> label = std::make_shared<MZEmojiLabel>(platform::Rect(0, 0, 300, 80));
};

TEST_F(MZEmojiLabelBundleTest, PicturesAreDrawnWhereTheCodesWere)
{
    label->setText(std::string("好的[微笑]，[撇嘴]明天[大哭啊]见"));
    EXPECT_EQ(label->text(), "好的\xEF\xBF\xBC，\xEF\xBF\xBC明天\xEF\xBF\xBC啊]见");
    EXPECT_TRUE(sameColour(colourOfPicture(0), kSmileSkin));
    EXPECT_TRUE(sameColour(colourOfPicture(1), kPaper)) << "a name without a picture keeps its space empty";
    EXPECT_TRUE(sameColour(colourOfPicture(2), kCrySkin));

    // Built for another font size: left undrawn rather than drawn out of scale.
    platform::AttributedString text;
    text.appendPlaceholder({ 30, 30 }, "expression_001", 5);
    label->setText(text);
    EXPECT_TRUE(sameColour(colourOfPicture(0), kPaper));
}

TEST_F(MZEmojiLabelBundleTest, OwnCodesComeFromTheirOwnTableAndFolder)
{
    label->setCustomEmojiRegex(":[a-z]+:");
    label->setCustomEmojiPlistName("mine");
    label->setCustomEmojiBundleName("faces");
    EXPECT_EQ(label->customEmojiPlistName(), "mine.plist");
    EXPECT_EQ(label->customEmojiBundleName(), "faces.bundle");
    label->setText(std::string("哭了:cry: :smile: [微笑]"));
    EXPECT_EQ(label->text(), "哭了\xEF\xBF\xBC :smile: [微笑]");
    EXPECT_TRUE(sameColour(colourOfPicture(0), kCrySkin));

    // Mistakes of the owner are logged and leave the codes as text.
    platform::Log::Capture log;
    label->setCustomEmojiRegex("[");
    label->setCustomEmojiPlistName("missing");
    label->setCustomEmojiRegex("");
    label->setText(std::string("[微笑]"));
    EXPECT_EQ(label->text(), "\xEF\xBF\xBC") << "back on the default table";
    EXPECT_NE(log.text().find("正则[有误"), std::string::npos) << log.text();
    EXPECT_NE(log.text().find("表情字典missing.plist找不到"), std::string::npos) << log.text();
}

// A chat bubble's worth of rich text on a phone-width strip, for a person to
// look at: build/ci/tests/rich-label.png (and -touched.png) under CTest.
TEST_F(MZEmojiLabelBundleTest, RendersARichMessageToLookAt)
{
    auto wide = std::make_shared<MZEmojiLabel>(platform::Rect(0, 0, 320, 10));
    wide->setBackgroundColor(kPaper);
    wide->setFont(platform::Font::systemFont(16));
    wide->setText(std::string("@王五 周报已发[微笑]，详情见 http://oa.quorbel.cn/report/2026 ，有问题打 13812345678 "
                              "或发邮件 wangwu@quorbel.com [大哭]#季度总结#"));
    wide->setTextInsets({ 8, 10, 8, 10 });
    wide->setFrame({ { 0, 0 }, wide->preferredSizeWithMaxWidth(320) });
    EXPECT_LE(wide->frame().width(), 320);
    EXPECT_EQ(wide->links().size(), 4u);
    ASSERT_TRUE(platform::ViewRenderer::writePng(*wide, "rich-label.png", 2));
    // The URL under a finger: grey behind it, no underline.
    wide->setActiveLink(0);
    ASSERT_TRUE(platform::ViewRenderer::writePng(*wide, "rich-label-touched.png", 2));
}

} // namespace mzemojibundletest
