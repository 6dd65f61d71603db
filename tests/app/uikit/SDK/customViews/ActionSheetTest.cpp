/*
 * Drives an action sheet that hangs below a control: how rows and separators are stacked, where
 * the panel lands, how a tap answers, and when the panel leaves the window. Showing the sheet also
 * stores its controller with the control, so it outlives the caller's pointer, and it can be shown
 * again with the same rows. Fades run on the virtual clock, which a test advances itself or leaves
 * to the driver's taps. Row handlers write to the shared `answers`, which collects over several
 * showings.
 */
#include "SDK/customViews/QRBActionSheetController.h"

#include "SDK/categories/views/QRBActivateConstraint.h"
#include "platform/ui/Button.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/TestHome.h"
#include "app/AppTest.h"
#include "work/detailPage/views/SimpleStackView/SimpleStackView.h"

#include <filesystem>

namespace {

// A project screen with the privacy control at (20, 100, 80, 30).
class ActionSheetTest : public apptest::AppTest {
protected:
    ActionSheetTest()
    {
        auto root = std::make_shared<platform::ViewController>();
        root->view()->setBackgroundColor(platform::Color::whiteColor());
        auto title = std::make_shared<platform::Label>(platform::Rect(20, 60, 300, 24));
        title->setText("项目信息");
        root->view()->addSubview(title);
        control->setTitle("项目隐私");
        control->setTitleColor(platform::Color::rgb(46, 134, 222));
        control->setFrame(platform::Rect(20, 100, 80, 30));
        root->view()->addSubview(control);
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        driver.settle();
    }

    // One row per choice; a tap answers with the row's index and closes.
    std::shared_ptr<QRBActionSheetController> privacySheet(const std::vector<std::string>& titles)
    {
        auto sheet = QRBActionSheetController::create();
        sheet->setWidth(175);
        // The sheet owns the row and the row owns its handler; a strong pointer there would close
        // a circle and the controller would never be released.
        std::weak_ptr<QRBActionSheetController> weak = sheet;
        for (std::size_t i = 0; i < titles.size(); ++i) {
            auto row = std::make_shared<platform::Button>();
            row->setTitle(titles[i]);
            row->setTitleColor(platform::Color::rgb(51, 51, 51));
            row->setFrame(platform::Rect(0, 0, 175, 44));
            // From here the height comes from the 44-point constraint; the frame alone would not
            // hold it.
            row->setTranslatesAutoresizingMaskIntoConstraints(false);
            qrb_activateConstraint(platform::LayoutConstraint::create(row, platform::LayoutAttribute::Height,
                platform::LayoutRelation::Equal, 44));
            row->addTarget(platform::ControlEvent::TouchUpInside, [this, weak, i](platform::Control&) {
                // Recorded before hiding, and by index, so two rows with the same title still
                // answer differently.
                answers.push_back(int(i));
                if (auto s = weak.lock())
                    s->hide();
            });
            sheet->addCustomView(row);
        }
        return sheet;
    }
    bool panelInWindow(QRBActionSheetController& sheet) const
    {
        // Stays true during the fade-out, as the panel leaves the window only when the fade ends.
        return sheet.shadowedContainerView()->window() == window.get();
    }

    testsupport::VirtualClock clock;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    platform::testing::ScreenDriver driver { window };
    std::shared_ptr<platform::Button> control = std::make_shared<platform::Button>();
    std::vector<int> answers;
};

} // namespace

TEST_F(ActionSheetTest, RowsAreSeparatedByLinesOnly)
{
    struct Case {
        int rows;
        std::size_t views;
    };
    // n rows give 2n - 1 views, as lines stand only between rows: 3 rows and 2 lines make 5. None
    // comes before the first row or after the last.
    for (auto c : { Case { 1, 1 }, Case { 2, 3 }, Case { 3, 5 } }) {
        std::vector<std::string> titles;
        for (int i = 0; i < c.rows; ++i)
            titles.push_back("选项" + std::to_string(i));
        auto sheet = privacySheet(titles);
        auto views = sheet->stackView()->arrangedViews();
        ASSERT_EQ(views.size(), c.views) << c.rows << " rows";
        for (std::size_t i = 0; i < views.size(); ++i)
            EXPECT_EQ(std::dynamic_pointer_cast<platform::Button>(views[i]) != nullptr, i % 2 == 0)
                << "rows at even places, separators between";
    }
}

TEST_F(ActionSheetTest, AnsweredByTitleBelowTheControl)
{
    auto sheet = privacySheet({ "所有人可见", "仅成员可见", "仅自己可见" });
    sheet->showForView(control);
    driver.settle();

    // The panel hangs 5 points below the control, its rows 175 wide inside
    // 5-point borders.
    auto panel = sheet->shadowedContainerView();
    // Converted to window coordinates, since the panel's own frame is relative to its parent.
    const platform::Rect inWindow = panel->convertRect(panel->bounds(), window.get());
    EXPECT_EQ(inWindow.origin.x, 20);
    // The control ends at 100 + 30 = 130, and the gap adds 5.
    EXPECT_EQ(inWindow.origin.y, 135);
    EXPECT_EQ(sheet->stackView()->frame().size.width, 175);
    // 175 for the rows plus 5 on each side.
    EXPECT_EQ(panel->frame().size.width, 185);
    // Three rows of 44 and two borders of 5 make 142; the separators may add to that, so this is a
    // lower limit.
    EXPECT_GE(panel->frame().size.height, 3 * 44 + 10);
    EXPECT_EQ(QRBActionSheetController::storedIn(*control), sheet) << "the control keeps the controller";

    auto shot = (std::filesystem::current_path() / "uikit-action-sheet.png").string();
    EXPECT_TRUE(driver.screenshot(shot));

    ASSERT_TRUE(driver.tap("仅成员可见"));
    EXPECT_EQ(answers, std::vector { 1 });
    EXPECT_FALSE(panelInWindow(*sheet));
    // The cover goes together with the panel; left behind, it would keep lying over the screen.
    EXPECT_FALSE(sheet->windowCoverer()->window());

    // Rows stay for the next showing; the controller lives on in the control.
    std::weak_ptr<QRBActionSheetController> weak = sheet;
    // Gives up the test's own pointer, so the controller can only be alive below because the
    // control stores it.
    sheet.reset();
    ASSERT_TRUE(weak.lock());
    weak.lock()->showForView(control);
    driver.settle();
    ASSERT_TRUE(driver.tap("仅自己可见"));
    // The first showing's answer 1 is still in the list; the second adds 2.
    EXPECT_EQ(answers, (std::vector { 1, 2 }));
}

TEST_F(ActionSheetTest, FadesOnTheClockAndClosesOnATapOutside)
{
    auto sheet = privacySheet({ "所有人可见", "仅成员可见" });
    sheet->showForView(control);
    auto panel = sheet->shadowedContainerView();
    EXPECT_TRUE(panelInWindow(*sheet));
    // Reads 1 although the clock has not moved yet: the alpha is already the final one while the
    // fade-in runs.
    EXPECT_EQ(panel->alpha(), 1);
    clock.advance(0.3);

    // A tap on the panel between its rows leaves it; a tap outside closes it
    // (the driver lets the fade run out).
    const platform::Rect shown = panel->convertRect(panel->bounds(), window.get());
    // Two points in from the corner lies within the 5-point border, so on the panel but on no row.
    ASSERT_TRUE(driver.tapAt({ shown.origin.x + 2, shown.origin.y + 2 }));
    EXPECT_TRUE(panelInWindow(*sheet));
    // The panel starts at x 20 and is 185 wide, so x 300 is well outside it.
    ASSERT_TRUE(driver.tapAt({ 300, 600 }));
    EXPECT_FALSE(panelInWindow(*sheet));
    EXPECT_TRUE(answers.empty()) << "closing answers nothing";

    // The control keeps the controller only while the control lives.
    {
        std::weak_ptr<QRBActionSheetController> kept;
        auto other = std::make_shared<platform::View>(platform::Rect(200, 100, 40, 30));
        window->addSubview(other);
        // The returned pointer ends with this statement, so from here on only the store can keep
        // this controller.
        privacySheet({ "甲" })->showForView(other);
        kept = QRBActionSheetController::storedIn(*other);
        ASSERT_TRUE(kept.lock());
        driver.settle();
        ASSERT_TRUE(driver.tapAt({ 300, 600 }));
        other->removeFromSuperview();
        // Both the window's and the test's hold on the view must go before it counts as gone.
        other.reset();
        // Stale entries are dropped when a sheet is next shown, hence this extra showing. The
        // first controller stays alive through the local `sheet`, whatever the control stores now.
        privacySheet({ "乙" })->showForView(control); // the store lets go of views that are gone
        EXPECT_FALSE(kept.lock());
    }

    // hide() directly: still there just before 0.25 s, gone right after.
    sheet->showForView(control);
    clock.advance(0.3);
    sheet->hide();
    clock.advance(0.2);
    EXPECT_TRUE(panelInWindow(*sheet));
    // 0.2 + 0.06 = 0.26 s, just past the 0.25 s fade.
    clock.advance(0.06);
    EXPECT_FALSE(panelInWindow(*sheet));

    // A new showing during the fade-out keeps its panel.
    sheet->showForView(control);
    clock.advance(0.3);
    sheet->hide();
    clock.advance(0.1);
    sheet->showForView(control);
    // 0.1 + 0.3 = 0.4 s after hide(), well past the moment when the old fade would have ended. Its
    // removal step must not take away the panel that was shown again.
    clock.advance(0.3);
    EXPECT_TRUE(panelInWindow(*sheet));
    EXPECT_EQ(panel->alpha(), 1);
}
