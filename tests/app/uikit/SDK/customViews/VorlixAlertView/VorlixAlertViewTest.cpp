/*
 * Shows the alert dialog in a platform window and checks its layout, the taps it reports and when
 * it closes. The fixture sets up the window and a plain root view; each test then creates a
 * dialog, fills in body, buttons or checkboxes, calls show and lets the driver settle before
 * reading frames. Taps are made through the screen driver, and their effect is read from the
 * dialog's two blocks, from a recording delegate or from whether the dialog still has a superview.
 */
#include "SDK/customViews/VorlixAlertView/VorlixAlertView.h"

#include "platform/foundation/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <filesystem>
#include <string>
#include <vector>

using platform::Rect;

namespace {

class CustomDialogTest : public apptest::AppTest {
protected:
    // The window has to be key and settled before a test calls show, because the dialog is
    // expected to attach itself to this window and not to the root view.
    CustomDialogTest()
    {
        root->view()->setBackgroundColor(platform::Color::whiteColor());
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        driver.settle();
    }

    // The label keeps 15 points clear on both sides: at the default width of 270 it is 270 - 30 =
    // 240 wide. Zero lines means no line limit, so the question can wrap.
    std::shared_ptr<platform::View> body(double w = 270, double h = 120)
    {
        auto view = std::make_shared<platform::View>(Rect(0, 0, w, h));
        auto label = std::make_shared<platform::Label>(Rect(15, 20, w - 30, 60));
        label->setNumberOfLines(0);
        label->setText("检测到名片全能王未安装，是否前往安装？");
        view->addSubview(label);
        return view;
    }

    testsupport::VirtualClock clock;
    // Declared before the driver, whose initialiser takes this window; members are built in
    // declaration order.
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<platform::ViewController> root = std::make_shared<platform::ViewController>();
    platform::testing::ScreenDriver driver { window };
};

// Records what a caller's delegate hears.
class CustomDialogListener : public VorlixAlertViewDelegate {
public:
    void vorlixdialogButtonTouchUpInside(VorlixAlertView&, int index) override { heard.push_back(index); }
    std::vector<int> heard;
};

} // namespace

TEST_F(CustomDialogTest, FooterFollowsButtonsAndCheckbox)
{
    struct Case {
        std::vector<std::string> buttons, checkboxes;
        double footer;
    };
    const Case cases[] = {
        { {}, {}, 0 },
        { {}, { "总是询问" }, 50 },
        { { "确定", "取消" }, {}, 50 },
    };
    for (const auto& c : cases) {
        auto dialog = VorlixAlertView::create();
        dialog->setContainerView(body());
        dialog->setButtonTitles(c.buttons);
        dialog->setCheckboxTitles(c.checkboxes);
        dialog->show();
        driver.settle();
        // The footer height belongs to the class and not to one dialog, so it is read while this
        // case's dialog is the latest one shown.
        EXPECT_EQ(VorlixAlertView::footerHeight(), c.footer);
        // A footer brings one more point with it: 120 + 50 + 1 = 171 high, while a dialog with
        // neither buttons nor checkbox stays at 120.
        const double extra = c.footer > 0 ? c.footer + 1 : 0;
        EXPECT_EQ(dialog->dialogView()->frame().size, platform::Size(270, 120 + extra));
        EXPECT_EQ(bool(dialog->checkbox()), !c.checkboxes.empty());
        dialog->close();
        driver.settle();
        EXPECT_FALSE(dialog->superviewPtr());
    }
}

TEST_F(CustomDialogTest, ButtonsShareTheWidthAndTheDefaultDelegateClosesOnAny)
{
    auto dialog = VorlixAlertView::create();
    dialog->setContainerView(body());
    dialog->setButtonTitles({ "确定", "取消" });
    std::vector<int> indexes;
    dialog->onButtonTouchUpInside = [&](VorlixAlertView&, int index) { indexes.push_back(index); };
    dialog->show();
    driver.settle();
    EXPECT_EQ(dialog->superviewPtr(), window.get());
    auto cancel = std::dynamic_pointer_cast<platform::Button>(driver.findIf([](const platform::View& v) {
        auto button = dynamic_cast<const platform::Button*>(&v);
        return button && button->title() == "取消";
    }));
    ASSERT_TRUE(cancel);
    // Two buttons split 270 into 135 each, so the second starts at x 135. Its y is the body's 120
    // plus the one extra point.
    EXPECT_EQ(cancel->frame(), Rect(135, 121, 135, 50));
    EXPECT_EQ(cancel->tag(), 1);
    ASSERT_TRUE(driver.tap(cancel));
    EXPECT_EQ(indexes, std::vector { 1 });
    EXPECT_FALSE(dialog->superviewPtr()) << "closed by its own delegate";
}

TEST_F(CustomDialogTest, CheckboxReachesBothBlocksButNeverTheDelegate)
{
    auto listener = std::make_shared<CustomDialogListener>();
    auto dialog = VorlixAlertView::create();
    dialog->setContainerView(body());
    dialog->setButtonTitles({});
    dialog->setCheckboxTitles({ "总是询问", "不再提示" });
    // Set before show; the box made for the dialog is expected to start out selected.
    dialog->setCheckSelected(true);
    dialog->setDelegate(listener);
    std::vector<int> indexes;
    int checkTaps = 0;
    dialog->onButtonTouchUpInside = [&](VorlixAlertView&, int index) { indexes.push_back(index); };
    dialog->onCheckBoxTouchUpInside = [&](VorlixAlertView&, platform::Control& control) {
        ++checkTaps;
        control.setSelected(!control.isSelected());
    };
    dialog->show();
    driver.settle();
    auto box = std::dynamic_pointer_cast<platform::Button>(dialog->checkbox());
    ASSERT_TRUE(box);
    EXPECT_EQ(box->title(), "总是询问") << "only the first title";
    // 171 is the full height with a footer. Less the footer's 50 that is 121, and the box sits 8
    // below, at 129.
    EXPECT_EQ(box->frame(), Rect(20, 171 - 50 + 8, 135, 36));
    EXPECT_TRUE(box->isSelected());

    ASSERT_TRUE(driver.tap(box));
    // The checkbox also goes through the button block, under its own tag in place of a button
    // index.
    EXPECT_EQ(indexes, std::vector { VorlixAlertView::kCheckboxTag });
    EXPECT_EQ(checkTaps, 1);
    EXPECT_FALSE(box->isSelected()) << "the caller's block flipped it";
    EXPECT_TRUE(listener->heard.empty());
    EXPECT_TRUE(driver.isVisible(*dialog->dialogView()));

    // Outside the dialog the delegate hears index 0.
    ASSERT_TRUE(driver.tapAt({ 5, 5 }));
    EXPECT_EQ(listener->heard, std::vector { 0 });
    EXPECT_TRUE(dialog->superviewPtr()) << "a caller's delegate decides when to close";
}

// The dialog is centred in the height the keyboard leaves free. Taking kHeight off the bottom
// moves the centre up by half of that, and resigning the field brings the old y back.
TEST_F(CustomDialogTest, KeyboardLiftsTheDialogByHalfItsHeight)
{
    auto content = body(270, 120);
    auto field = std::make_shared<platform::TextField>(Rect(15, 80, 240, 30));
    content->addSubview(field);
    auto dialog = VorlixAlertView::create();
    dialog->setContainerView(content);
    dialog->setButtonTitles({ "确定" });
    dialog->show();
    driver.settle();
    const double centred = dialog->dialogView()->frame().origin.y;
    ASSERT_TRUE(driver.tap(field));
    driver.settle();
    ASSERT_TRUE(window->isKeyboardShown());
    EXPECT_DOUBLE_EQ(dialog->dialogView()->frame().origin.y, centred - platform::Keyboard::kHeight / 2);
    field->resignFirstResponder();
    driver.settle();
    EXPECT_DOUBLE_EQ(dialog->dialogView()->frame().origin.y, centred);
}

TEST_F(CustomDialogTest, Picture)
{
    auto dialog = VorlixAlertView::create();
    dialog->setContainerView(body());
    dialog->setButtonTitles({ "确定", "取消" });
    dialog->setCheckboxTitles({});
    dialog->show();
    driver.settle();
    ASSERT_TRUE(driver.screenshot((std::filesystem::current_path() / "uikit-custom-dialog.png").string()));
    // Closed first so that the second picture shows the checkbox dialog alone.
    dialog->close();
    driver.settle();

    auto ask = VorlixAlertView::create();
    ask->setContainerView(body());
    ask->setButtonTitles({});
    ask->setCheckboxTitles({ "总是询问" });
    ask->show();
    driver.settle();
    ASSERT_TRUE(driver.screenshot((std::filesystem::current_path() / "uikit-custom-dialog-checkbox.png").string()));
}
