/*
 * Tests the text editor screen together with the caller that receives its text. A send puts the
 * keyboard away, hands the text to the delegate and then to the success block, and leaves the send
 * button disabled until the caller posts the enabling notification; closing the editor is the
 * caller's task too. The tests follow that round trip and then its limits: blank texts, the
 * maximum length, sends in quick succession, cancelling and the room the keyboard takes. The clock
 * is virtual, so each wait moves the time that the send gap and the blank message depend on.
 */
#include "SDK/NetClient/screen/DeviceUtility.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "baseViewController/QZGetTextViewController.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

namespace {

// Sends of all editors share one last-send time, so each test starts its
// clock far from the others'.
double getTextTestClockStart()
{
    // GoogleTest builds a new fixture for each test, so the count has to be static to survive
    // between them: the first test starts 1000 seconds after the default, the second 2000.
    static int tests = 0;
    return testsupport::VirtualClock::kDefaultStart + 1000.0 * ++tests;
}

// A caller that records what the editor hands back.
class GetTextCaller : public QZGetTextViewControllerDelegate {
public:
    void getTextViewControllerDidEnterText(QZGetTextViewController& editor) override
    {
        events.push_back("delegate:" + editor.myText());
        auto field = editor.myTextView();
        // Focus is recorded at the moment of the call, because a look at the field afterwards
        // could not tell whether the keyboard went down before or after the delegate was told.
        keyboardUpAtCall = field && field->isFirstResponder();
        cell = editor.targetDict().value("cell", "");
    }
    std::vector<std::string> events;
    // Starts as true so that a check for false fails if the delegate was not called at all.
    bool keyboardUpAtCall = true;
    std::string cell;
};

class QZGetTextViewControllerTest : public apptest::AppTest {
protected:
    QZGetTextViewControllerTest()
    {
        QZGetTextViewController::resetForTesting();
        root->setTitle("资料");
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        driver.settle();
    }
    ~QZGetTextViewControllerTest() override { platform::NotificationCenter::defaultCenter().removeObserver(this); }

    // Pushes the editor on the caller's stack, as the profile screen does.
    void push()
    {
        nav->pushViewController(editor, false);
        driver.settle();
    }
    std::shared_ptr<platform::TextView> field() const { return editor->myTextView(); }
    bool sendEnabled() const { return editor->navigationItem().rightBarButtonItem()->isEnabled(); }

    // Members are initialised in the order of declaration: the clock runs before any screen
    // exists, nav needs root, and driver needs window.
    testsupport::VirtualClock clock { getTextTestClockStart() };
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<QZViewController> root = std::make_shared<QZViewController>();
    std::shared_ptr<platform::NavigationController> nav = wrapInNavigationController(root);
    std::shared_ptr<QZGetTextViewController> editor = std::make_shared<QZGetTextViewController>();
    std::shared_ptr<GetTextCaller> caller = std::make_shared<GetTextCaller>();
    platform::testing::ScreenDriver driver { window };
};

} // namespace

TEST_F(QZGetTextViewControllerTest, TypedTextGoesToTheCallerWhoReenablesAndCloses)
{
    int cancels = 0;
    editor->setNavTitle("个人简介");
    editor->setMyText("做产品");
    editor->setSendTitle("保存");
    editor->setMaxLength(600);
    editor->setTargetDict({ { "cell", "introduction" } });
    editor->setDelegate(caller);
    // Block and delegate write to the same list, which lets the test check that the delegate comes
    // first.
    editor->setSuccessBlock([&] { caller->events.push_back("block:" + editor->myText()); });
    editor->setCancelBlock([&] { ++cancels; });
    push();

    EXPECT_TRUE(driver.isShown("个人简介"));
    EXPECT_TRUE(field()->isFirstResponder()) << "the field takes the keyboard";
    EXPECT_FALSE(driver.isShown(QZGetTextViewController::kDefaultHint)) << "no hint over a text";
    ASSERT_TRUE(driver.type("，也写代码"));
    auto shot = (std::filesystem::current_path() / "uikit-get-text-editor.png").string();
    EXPECT_TRUE(driver.screenshot(shot));

    ASSERT_TRUE(driver.tap("保存"));
    EXPECT_EQ(caller->events, (std::vector<std::string> { "delegate:做产品，也写代码", "block:做产品，也写代码" }));
    EXPECT_FALSE(caller->keyboardUpAtCall);
    EXPECT_EQ(caller->cell, "introduction");
    EXPECT_FALSE(sendEnabled()) << "disabled while the caller works";
    EXPECT_EQ(driver.topController(), editor) << "the editor does not close itself";
    EXPECT_EQ(cancels, 0);

    // The caller's request failed: it re-enables the button and the user retries.
    platform::NotificationCenter::defaultCenter().post(kSetQZGetTextViewControllerEnabledNotification);
    EXPECT_TRUE(sendEnabled());
    // A send too soon after the last one is ignored, so the retry has to wait. It then adds two
    // more entries, one from the delegate and one from the block.
    driver.wait(1);
    ASSERT_TRUE(driver.tap("保存"));
    EXPECT_EQ(caller->events.size(), 4u);

    // Success: the caller closes it, and the cancel block runs then too.
    nav->popViewController(false);
    driver.settle();
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(field()->isFirstResponder());
    // Gone away: the notice no longer reaches it.
    editor->sendButton()->setEnabled(false);
    platform::NotificationCenter::defaultCenter().post(kSetQZGetTextViewControllerEnabledNotification);
    EXPECT_FALSE(sendEnabled());
}

TEST_F(QZGetTextViewControllerTest, EmptyAndBlankTexts)
{
    struct Case {
        std::string text;
        bool canBeBlank;
        bool handedBack;
    };
    // Spaces, tabs and line breaks count as blank. An accepted text is handed back as it stands,
    // so the last case keeps its outer spaces; a refused one shows the message and leaves the
    // button enabled.
    const Case cases[] = {
        { "", false, false },
        { "  \n\t \n", false, false },
        { "  \n\t \n", true, true },
        { "", true, true },
        { " 备注 ", false, true },
    };
    editor->setDelegate(caller);
    push();
    EXPECT_TRUE(driver.isShown(QZGetTextViewController::kDefaultHint));
    EXPECT_TRUE(driver.isShown(QZGetTextViewController::kDefaultSendTitle));
    auto shot = (std::filesystem::current_path() / "uikit-get-text-editor-hint.png").string();
    EXPECT_TRUE(driver.screenshot(shot));
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" blank allowed " << c.canBeBlank);
        caller->events.clear();
        field()->setText(c.text);
        editor->setCanBeBlank(c.canBeBlank);
        driver.wait(1);
        ASSERT_TRUE(driver.tap(QZGetTextViewController::kDefaultSendTitle));
        EXPECT_EQ(caller->events,
            c.handedBack ? std::vector<std::string> { "delegate:" + c.text } : std::vector<std::string> {});
        EXPECT_EQ(driver.isShown(QZGetTextViewController::kBlankMessage), !c.handedBack);
        EXPECT_EQ(sendEnabled(), !c.handedBack);
        driver.wait(1.5);
        EXPECT_FALSE(driver.isShown(QZGetTextViewController::kBlankMessage)) << "the message goes after a second";
        // An accepted send has disabled the button, and without this notice the tap of a following
        // case would find it off.
        platform::NotificationCenter::defaultCenter().post(kSetQZGetTextViewControllerEnabledNotification);
    }
}

TEST_F(QZGetTextViewControllerTest, MaximumLengthInUtf16Units)
{
    editor->setMaxLength(5);
    push();
    auto text = field();

    // Typing stops at the maximum; an emoji counts as two units.
    ASSERT_TRUE(driver.type("abcdefg"));
    EXPECT_EQ(text->text(), "abcde");
    text->deleteBackward();
    ASSERT_TRUE(driver.type("😀"));
    EXPECT_EQ(text->text(), "abcd") << "two units do not fit in one";
    ASSERT_TRUE(driver.type("x"));
    EXPECT_EQ(text->text(), "abcdx");

    // At the maximum a selection may be replaced by no longer a text.
    text->setSelectedRange({ 1, 2 });
    text->insertText("😀");
    EXPECT_EQ(text->text(), "a😀dx");
    text->setSelectedRange({ 0, 1 });
    text->insertText("yz");
    EXPECT_EQ(text->text(), "a😀dx") << "longer than the selection";

    // A paste that overshoots is cut to exactly the maximum.
    text->setText("ab");
    // Two units are taken, so the first three digits fit and the other six are dropped. The
    // difference from the refusal above is that the text was not yet at its maximum.
    text->insertText("123456789");
    EXPECT_EQ(text->text(), "ab123");

    // No maximum: a long paste stays whole.
    auto other = std::make_shared<QZGetTextViewController>();
    nav->pushViewController(other, false);
    driver.settle();
    const std::string longText(5000, 'w');
    other->myTextView()->insertText(longText);
    EXPECT_EQ(other->myTextView()->text(), longText);
}

TEST_F(QZGetTextViewControllerTest, QuickSecondSendIsIgnoredAcrossEditors)
{
    editor->setMyText("周报提醒");
    editor->setDelegate(caller);
    push();
    editor->save();
    // With the button enabled again, the second save is dropped for coming too soon and not
    // because sending is switched off.
    platform::NotificationCenter::defaultCenter().post(kSetQZGetTextViewControllerEnabledNotification);
    driver.wait(0.3);
    editor->save();
    EXPECT_EQ(caller->events.size(), 1u);

    // Another editor shares the last send time.
    auto second = std::make_shared<QZGetTextViewController>();
    second->setMyText("第二个");
    second->setDelegate(caller);
    second->save();
    EXPECT_EQ(caller->events.size(), 1u);

    // Now 0.8 seconds have passed since the accepted send and 0.5 since the ignored ones, and the
    // save goes through.
    driver.wait(0.5);
    second->save();
    EXPECT_EQ(caller->events, (std::vector<std::string> { "delegate:周报提醒", "delegate:第二个" }));
}

TEST_F(QZGetTextViewControllerTest, BackButtonCancels)
{
    // Presented on a stack of its own: the titled back button is on the left.
    int cancels = 0;
    editor->setBackTitle("取消");
    editor->setNavTitle("群名称");
    editor->setMyText("项目组");
    editor->setDelegate(caller);
    editor->setCancelBlock([&] { ++cancels; });
    // In a stack of its own the editor is the first screen, which is where an unforced back button
    // is attached.
    root->presentViewController(wrapInNavigationController(editor), false);
    driver.settle();
    ASSERT_TRUE(field()->isFirstResponder());
    ASSERT_TRUE(driver.type("二"));

    ASSERT_TRUE(driver.tap("取消"));
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(caller->events.empty());
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_FALSE(field()->isFirstResponder());
}

TEST_F(QZGetTextViewControllerTest, KeyboardShortensTheFieldByTheHeightItTakes)
{
    push();
    // Posts the notification with an end frame in its user info, so the test chooses the
    // keyboard's size without a keyboard on screen.
    auto keyboard = [](const char* name, platform::Rect end) {
        platform::NotificationCenter::defaultCenter().post(name, nullptr,
            Json { { platform::kKeyboardFrameEndUserInfoKey, platform::Keyboard::frameJson(end) } });
    };
    const double full = editor->view()->bounds().size.height - 10;
    keyboard(platform::kKeyboardWillShowNotification, { 0, 400, 375, 267 });
    EXPECT_EQ(field()->frame().origin.y, 14);
    EXPECT_DOUBLE_EQ(field()->frame().size.height, full - 267);
    // The frame of a hidden keyboard is still 267 high but starts at the window's bottom edge, and
    // the field has to return to its full height.
    keyboard(platform::kKeyboardWillHideNotification, { 0, 667, 375, 267 });
    EXPECT_DOUBLE_EQ(field()->frame().size.height, full);

    // A tablet on its side reports the keyboard across the frame's width;
    // a frame of neither the tablet's full height nor width keeps the last.
    DeviceUtility::forgetCachedAnswers();
    const std::string model = platform::Device::current().model();
    platform::Device::current().setModel("iPad");
    struct Case {
        platform::Rect end;
        double height;
    };
    // The first frame is 1024 tall, so its width of 352 is taken; the second is 768 wide, so its
    // height of 264 counts; the third matches neither and keeps the 264. The third case therefore
    // relies on the second running just before it.
    for (const auto& c : { Case { { 0, 0, 352, 1024 }, 352 }, Case { { 0, 660, 768, 264 }, 264 },
                           Case { { 0, 600, 500, 300 }, 264 } }) {
        keyboard(platform::kKeyboardWillShowNotification, c.end);
        EXPECT_DOUBLE_EQ(editor->currentkeyboardHeight(), c.height) << c.end.size.width << "x" << c.end.size.height;
        EXPECT_DOUBLE_EQ(field()->frame().size.height, full - c.height);
    }
    // The model is process-wide and answers about it are cached, so both are put back for later
    // tests. The checks above do not end the test when they fail, so this is still reached.
    platform::Device::current().setModel(model);
    DeviceUtility::forgetCachedAnswers();
}
