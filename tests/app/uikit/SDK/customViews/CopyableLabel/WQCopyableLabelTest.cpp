/*
 * Puts a copyable label in a window and works it by touch: a long press opens the shared menu and
 * tints the label, and a copy or the hiding of the menu removes the tint. One test switches
 * copying off and checks that touch, menu and direct call are all closed. Another follows a range
 * link in the work label from its stored form to the listener that gets the tap. Menu and
 * pasteboard are shared by the whole process, so the fixture resets them around each test.
 */
#include "SDK/customViews/CopyableLabel/OAWorkCopyableLabel.h"
#include "SDK/customViews/CopyableLabel/WQCopyableLabel.h"

#include "SDK/customViews/MZEmojiLabel/MZEmojiLabelDelegate.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <string>
#include <vector>

using platform::Rect;

namespace {

class CopyableLabelTest : public apptest::AppTest {
protected:
    // The label must be in a visible, settled window before a test starts, because the driver
    // touches it on screen.
    CopyableLabelTest()
    {
        root->view()->setBackgroundColor(platform::Color::whiteColor());
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        label->setText("明天上午十点开会[微笑]");
        root->view()->addSubview(label);
        driver.settle();
        // Without this, text left by earlier code could break the check that a switched-off label
        // copies nothing.
        platform::Pasteboard::general().clear();
    }
    ~CopyableLabelTest() override
    {
        // The menu outlives the label it was opened on, so it is closed here for whatever runs
        // next.
        platform::MenuController::shared().setMenuVisible(false);
        platform::Pasteboard::general().clear();
    }

    // Members are built in this order and destroyed in reverse: the clock exists before the window
    // and outlasts it, and the window must come before the driver that is built from it.
    testsupport::VirtualClock clock;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<platform::ViewController> root = std::make_shared<platform::ViewController>();
    platform::testing::ScreenDriver driver { window };
    std::shared_ptr<WQCopyableLabel> label = std::make_shared<WQCopyableLabel>(Rect(20, 100, 300, 40));
};

// Takes the custom links a label reports.
class CopyableLinkListener : public MZEmojiLabelDelegate {
public:
    void mzEmojiLabelDidSelectLink(MZEmojiLabel&, const std::string& link, EmojiLabelLinkKind kind) override
    {
        links.emplace_back(link, kind);
    }
    std::vector<std::pair<std::string, EmojiLabelLinkKind>> links;
};

} // namespace

TEST_F(CopyableLabelTest, LongPressShowsTheMenuOverTheLabelAndTintsIt)
{
    auto& menu = platform::MenuController::shared();
    ASSERT_TRUE(driver.longPress(label));
    EXPECT_TRUE(menu.isMenuVisible());
    EXPECT_EQ(menu.targetView(), label);
    EXPECT_EQ(menu.targetRect(), label->bounds());
    // The label has to take first responder status for the menu, which is why a switched-off label
    // refuses it further down.
    EXPECT_TRUE(label->isFirstResponder());
    EXPECT_EQ(label->backgroundColor(), WQCopyableLabel::kLongPressTint);
    EXPECT_TRUE(label->canPerformAction(platform::EditAction::Copy));
    EXPECT_FALSE(label->canPerformAction(platform::EditAction::Paste));

    // Touching the label again takes the menu and the tint away.
    ASSERT_TRUE(driver.tap(label));
    EXPECT_FALSE(menu.isMenuVisible());
    EXPECT_EQ(label->backgroundColor(), platform::Color::clear());
}

TEST_F(CopyableLabelTest, CopyPutsTheTextAsWrittenOnThePasteboardAndClearsTheTint)
{
    ASSERT_TRUE(driver.longPress(label));
    label->copy();
    // The bracketed code comes back as the characters that were set, so pasting into another label
    // keeps it intact.
    EXPECT_EQ(platform::Pasteboard::general().string(), "明天上午十点开会[微笑]");
    EXPECT_EQ(label->backgroundColor(), platform::Color::clear());

    // A menu hidden elsewhere clears the tint too.
    ASSERT_TRUE(driver.longPress(label));
    platform::MenuController::shared().setMenuVisible(false);
    EXPECT_EQ(label->backgroundColor(), platform::Color::clear());
}

TEST_F(CopyableLabelTest, SwitchedOffItNeitherMenusNorCopiesAndSameValueIsNoChange)
{
    std::vector<bool> changes;
    // Keeps each reported value in order, so the checks catch a repeated call as well as a wrong
    // value.
    label->copyingEnabledDidChange = [&](bool on) { changes.push_back(on); };
    label->setCopyingEnabled(true);
    EXPECT_TRUE(changes.empty()) << "already on";

    label->setCopyingEnabled(false);
    EXPECT_EQ(changes, std::vector { false });
    EXPECT_FALSE(label->isUserInteractionEnabled());
    EXPECT_FALSE(label->longPressGestureRecognizerWQ()->isEnabled());
    // The result is left unchecked, since the label takes no touches now; what matters is that no
    // menu appears.
    driver.longPress(label);
    EXPECT_FALSE(platform::MenuController::shared().isMenuVisible());
    EXPECT_FALSE(label->canPerformAction(platform::EditAction::Copy));
    EXPECT_FALSE(label->canBecomeFirstResponder());
    // Calls copy directly, past the menu, so the method has to look at the switch itself.
    label->copy();
    EXPECT_FALSE(platform::Pasteboard::general().hasStrings());

    // Restyling the links keeps it switched off.
    label->setCommonLinkColor(platform::Color::hex(0xFF0000));
    EXPECT_FALSE(label->isUserInteractionEnabled());
}

TEST_F(CopyableLabelTest, WorkLabelLinksARangeInItsOwnColourOnly)
{
    auto work = std::make_shared<OAWorkCopyableLabel>(Rect(20, 200, 300, 40));
    // The colour is set before the link is added, and the link's style below must carry it.
    work->setCustomColor(platform::Color::hex(0x2888E5));
    work->setText("发送给：王小明、李雷");
    work->AddRangeLink(platform::Utf16Range { 4, 0 });
    EXPECT_TRUE(work->links().empty()) << "an empty range links nothing";

    // The range is a start and a length in UTF-16 units: four units precede the name, which takes
    // units 4 to 6.
    work->AddRangeLink(platform::Utf16Range { 4, 3 });
    ASSERT_EQ(work->links().size(), 1u);
    const auto& link = work->links().front();
    // The stored form has a "custom->" prefix; the listener below gets the name without it and
    // learns the kind separately.
    EXPECT_EQ(link.result.replacementString, "custom->王小明");
    EXPECT_EQ(link.style, (platform::LinkStyle { platform::Color::hex(0x2888E5), false, platform::Color::clear() }));

    auto listener = std::make_shared<CopyableLinkListener>();
    work->setDelegate(listener);
    root->view()->addSubview(work);
    driver.settle();
    // Asked for after settling, when the text has been laid out. The rectangles are in the label's
    // own space, so the centre is converted to window points for the tap.
    auto rects = work->rectsForRange(platform::Utf16Range { 4, 3 });
    ASSERT_FALSE(rects.empty());
    ASSERT_TRUE(driver.tapAt(work->convertPointToWindow(rects.front().center())));
    ASSERT_EQ(listener->links.size(), 1u);
    EXPECT_EQ(listener->links.front().first, "王小明");
    EXPECT_EQ(listener->links.front().second, EmojiLabelLinkKind::custom);
}
