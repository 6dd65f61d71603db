/*
 * Checks the text helpers behind input forms and lists: password rules, the length check, cutting
 * a title to the screen width and linking marked words in a label. Refusals are observed as a user
 * would see them, so the fixture puts up a visible window with a root controller and a driver that
 * looks for alerts. The cutting and linking tests instead work on returned strings and label
 * ranges, which are counted in UTF-16 units rather than bytes.
 */
#include "SDK/NetClient/screen/FormatScreenFunctions.h"
#include "SDK/customViews/MZEmojiLabel/MZEmojiLabel.h"

#include "platform/foundation/Screen.h"
#include "platform/foundation/Utf16.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <gtest/gtest.h>

using namespace std::string_literals;

namespace {

class FormatScreenFunctionsTest : public apptest::AppTest {
protected:
    FormatScreenFunctionsTest()
    {
        window->makeKeyAndVisible();
        window->setRootViewController(std::make_shared<platform::ViewController>());
        driver.settle();
    }

    // Order matters: the driver is built from the window, so the window must be declared before
    // it. Destruction runs the other way, leaving the clock until last.
    testsupport::VirtualClock clock;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    platform::testing::ScreenDriver driver { window };
};

// Rounds the width up to a whole point. The kept text and the dots are measured and rounded
// separately, then added, so the sum can be slightly more than the joined text needs.
float fsfTestWidth(const std::string& text)
{
    return static_cast<float>(std::ceil(platform::measureText(text, platform::Font::systemFont(16), 0).width));
}

} // namespace

TEST_F(FormatScreenFunctionsTest, PasswordsAreRefusedWithTheFirstReason)
{
    struct Case {
        std::optional<std::string> password;
        const char* reason;  // nullptr: accepted, or refused without an alert
        bool valid;
    };
    // The 21-character row sits just past the limit of 20, and the row of twenty just on it. The
    // 100000 spaces are reported as too long, not as containing spaces, so length is judged first.
    // The NUL row is written as two literals because "\01234" would be read as the octal escape
    // \012 followed by "34"; the s suffix keeps the NUL in the string.
    const Case cases[] = {
        { "abc12", "密码长度不能少于6位", false },
        { "abcdef", nullptr, true },
        { std::string(20, 'a'), nullptr, true },
        { "Ab_0123456789xyzXYZ_9", "密码长度不能超过20位", false },
        { "abc 1234", "密码不能包含空格", false },
        { "abc-1234", "密码不能含有特殊字符", false },
        { "密码密码密码", "密码不能含有特殊字符", false },
        { "abc\0"s "1234", "密码不能含有特殊字符", false },
        { std::string(100000, ' '), "密码长度不能超过20位", false },
        { std::nullopt, nullptr, false },
    };
    for (auto& c : cases) {
        EXPECT_EQ(validatePassword(c.password), c.valid) << c.password.value_or("(none)");
        driver.settle();
        auto alert = driver.visibleAlert();
        if (!c.reason) {
            EXPECT_FALSE(alert) << c.password.value_or("(none)");
            continue;
        }
        ASSERT_TRUE(alert) << c.password.value_or("(none)");
        EXPECT_EQ(alert->title(), "密码不合法");
        EXPECT_EQ(alert->message(), c.reason);
        EXPECT_TRUE(driver.answerAlert("确定"));
        EXPECT_FALSE(driver.visibleAlert());
    }
}

TEST_F(FormatScreenFunctionsTest, EveryRealTextPassesTheLengthCheck)
{
    EXPECT_TRUE(checkTextLength(""));
    EXPECT_TRUE(checkTextLength(std::string(100000, 'x'), "备注"));
    // Lets a pending alert appear first; otherwise finding none would prove nothing.
    driver.settle();
    EXPECT_FALSE(driver.findTextContaining("不能超过"));
}

TEST_F(FormatScreenFunctionsTest, TextsAreCutToTheScreenWidthWithDots)
{
    auto& screen = platform::Screen::main();
    const double w = screen.width(), h = screen.height();
    screen.setSize(320, 568);
    // The cut text may take the screen width less 150 points, here 170.
    const float limit = 320 - 150;

    EXPECT_EQ(truncateToScreenWidth(std::nullopt), "");
    EXPECT_EQ(truncateToScreenWidth(""), "");
    EXPECT_EQ(truncateToScreenWidth("项目周报"), "项目周报");

    const std::string long_ = "关于第三季度项目进度与预算调整的说明";
    auto cut = truncateToScreenWidth(long_);
    // Guards the subtraction below: with fewer than 3 bytes, size() - 3 would wrap round and
    // substr would throw.
    ASSERT_GE(cut.size(), 3u);
    ASSERT_EQ(cut.substr(cut.size() - 3), "...");
    auto kept = cut.substr(0, cut.size() - 3);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // kept part is a prefix of the original.
    EXPECT_EQ(long_.rfind(kept, 0), 0u);
    EXPECT_LE(fsfTestWidth(kept) + fsfTestWidth("..."), limit);
    // One character more would not have fitted.
    auto next = platform::utf16Substr(long_, 0, platform::utf16Length(kept) + 1);
    EXPECT_GT(fsfTestWidth(next) + fsfTestWidth("..."), limit);

    // A pasted text of any size is cut in a few measurements, and broken
    // bytes never end up cut in half.
    auto huge = truncateToScreenWidth(std::string(100000, 'w') + "\xED\xA0\x80");
    EXPECT_LT(huge.size(), 100u);
    EXPECT_EQ(huge.substr(huge.size() - 3), "...");
    // These three bytes encode a lone surrogate, which is not valid UTF-8. At the front they fall
    // in the part that is kept, so the result must have dealt with them; at the end of the huge
    // text they are simply cut off.
    auto broken = truncateToScreenWidth("\xED\xA0\x80"s + std::string(200, 'w'));
    EXPECT_TRUE(platform::isValidUtf8(broken));
    // The s suffix keeps the NUL inside the text, which must still be measured to its end and cut.
    auto nul = truncateToScreenWidth("a\0b"s + std::string(200, 'w'));
    EXPECT_EQ(nul.substr(nul.size() - 3), "...");
    screen.setSize(w, h);
}

TEST_F(FormatScreenFunctionsTest, MarkedWordsAreLinkedWhereTheLabelShowsThem)
{
    auto label = std::make_shared<MZEmojiLabel>(platform::Rect(0, 0, 300, 100));
    const std::string marked = "周报 <em>会议</em> 和 <em>预算</em>";
    // The label holds the text without tags, so positions differ: the first word starts at unit 7
    // in the marked text but at 3 in the label. Links placed by the marked offsets would cover the
    // wrong words.
    label->setText(std::string("周报 会议 和 预算"));
    linkEmTaggedRanges(marked, label);
    std::vector<std::string> linked;
    for (const auto& link : label->links())
        linked.push_back(platform::utf16Substr(label->text(), link.result.range));
    EXPECT_EQ(linked, (std::vector<std::string> { "会议", "预算" }));

    // Nothing to link with no label or no text.
    linkEmTaggedRanges(marked, nullptr);
    // New text also drops the two links made above, so the empty list shows both that and that
    // empty marked text adds none.
    label->setText(std::string("周报"));
    linkEmTaggedRanges("", label);
    EXPECT_TRUE(label->links().empty());
}
