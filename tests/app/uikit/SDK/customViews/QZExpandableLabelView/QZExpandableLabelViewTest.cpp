/*
 * Puts an expandable label row on a screen and checks its looks: text that fits and has no button,
 * one line with a button, and the whole text after a tap. The fixture mounts and settles the row
 * before a test body starts, so frames can be read at once. Looks are told apart by frames and by
 * the constraint groups the row holds, and the last test runs the group-swapping helper on a bare
 * view.
 */
#include "SDK/customViews/QZExpandableLabelView/QZExpandableLabelView.h"

#include "SDK/categories/views/QZAutoLayout.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <algorithm>
#include <filesystem>

namespace {

// A detail screen with one expandable row across its top.
class ExpandableLabelTest : public apptest::AppTest {
protected:
    // No height constraint is added for the row here, so the heights measured later are not
    // dictated by the fixture.
    ExpandableLabelTest()
    {
        root->view()->setBackgroundColor(platform::Color::hex(0xF2F2F2));
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        row->setLeftLabelText("接收人");
        auto page = root->view();
        page->addSubview(row);
        qzStickViewToBorder(page, row, false, true, false, true);
        page->addConstraint(platform::LayoutConstraint::create(row, platform::LayoutAttribute::Top,
            platform::LayoutRelation::Equal, page, platform::LayoutAttribute::Top, 1, 80));
        driver.settle();
    }

    // True when the row holds the whole group. One missing constraint makes it false, so false
    // does not mean that the group is entirely gone; an empty group gives true.
    bool holds(const QZExpandableLabelView::Constraints& group) const
    {
        const auto& held = row->constraints();
        return std::all_of(group.begin(), group.end(),
            [&](const auto& c) { return std::find(held.begin(), held.end(), c) != held.end(); });
    }

    // Members are built in this order: the clock exists before the UI objects, and the window
    // before the driver that takes it.
    testsupport::VirtualClock clock;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<platform::ViewController> root = std::make_shared<platform::ViewController>();
    platform::testing::ScreenDriver driver { window };
    std::shared_ptr<QZExpandableLabelView> row = QZExpandableLabelView::create();
};

const char* const kExpandableLongText = "王小明、李雷、韩梅梅、张伟、刘洋、陈静、杨帆、赵敏、黄磊、周杰、吴昊、郑爽";

} // namespace

TEST_F(ExpandableLabelTest, ButtonShowsExactlyWhenTheTextDoesNotFit)
{
    row->setRightLabelText("王小明");
    driver.settle();
    EXPECT_FALSE(row->expandButtonShowing());
    EXPECT_TRUE(row->expandButton()->isHidden());
    EXPECT_TRUE(holds(row->hideExpandButtonConstraints()));
    EXPECT_DOUBLE_EQ(row->rightLabel()->frame().maxX(), row->bounds().size.width) << "reaches the trailing edge";

    // A text one point wider than the label: the label is made to fit the
    // text minus one point.
    const std::string text = "王小明、李雷、韩梅梅";
    const double needed = platform::measureText(text, row->rightLabel()->font(), 0, 1).width;
    row->rightLabel()->setText(text);
    // The label was just shown to reach the row's trailing edge, so its width is the row's width
    // minus its own left x. With a label starting at 100 and a text 150 wide, the row becomes 249
    // wide and the label 149.
    row->setFrame(platform::Rect(0, 80, row->rightLabel()->frame().origin.x + needed - 1, 44));
    row->removeFromSuperview();
    root->view()->addSubview(row);
    row->setTranslatesAutoresizingMaskIntoConstraints(true);
    row->layoutIfNeeded();
    ASSERT_DOUBLE_EQ(row->rightLabel()->frame().size.width, needed - 1);
    // The row's own setter is called after the width is confirmed, so the fit is judged against a
    // label known to be one point too narrow.
    row->setRightLabelText(text);
    driver.settle();
    EXPECT_TRUE(row->expandButtonShowing());
    EXPECT_FALSE(row->expandButton()->isHidden());
    EXPECT_TRUE(holds(row->showExpandButtonConstraints()));
    EXPECT_FALSE(holds(row->hideExpandButtonConstraints()));
    EXPECT_DOUBLE_EQ(row->rightLabel()->frame().maxX(), row->expandButton()->frame().origin.x);
}

TEST_F(ExpandableLabelTest, TapsToggleBetweenOneLineAndTheWholeText)
{
    row->setRightLabelText(kExpandableLongText);
    driver.settle();
    ASSERT_TRUE(row->expandButtonShowing());
    const double collapsed = row->frame().size.height;
    EXPECT_DOUBLE_EQ(collapsed, 44);
    EXPECT_TRUE(holds(row->hideAllContentsConstraints()));

    ASSERT_TRUE(driver.tap(row->expandButton()));
    EXPECT_TRUE(row->expanding());
    // Compared with the literal 3.14; a half turn set as full-precision pi would fail here.
    EXPECT_DOUBLE_EQ(row->expandButtonRotation(), 3.14);
    EXPECT_FALSE(holds(row->hideAllContentsConstraints()));
    EXPECT_GT(row->frame().size.height, collapsed + 10) << "the whole text shows";
    // The row's frame is in the page's coordinates, so the label's bounds are converted to them
    // before the bottoms are compared. The label must not stick out below the row.
    EXPECT_GE(row->frame().maxY(), row->rightLabel()->convertRect(row->rightLabel()->bounds(), root->view().get()).maxY());
    ASSERT_TRUE(driver.screenshot((std::filesystem::current_path() / "uikit-expandable-label.png").string()));

    ASSERT_TRUE(driver.tap(row->expandButton()));
    EXPECT_FALSE(row->expanding());
    EXPECT_DOUBLE_EQ(row->expandButtonRotation(), 0);
    EXPECT_DOUBLE_EQ(row->frame().size.height, collapsed);
}

TEST_F(ExpandableLabelTest, ToggleHelperSwapsTheGroups)
{
    auto view = std::make_shared<platform::View>();
    auto a = platform::LayoutConstraint::create(view, platform::LayoutAttribute::Width, platform::LayoutRelation::Equal, 10);
    auto b = platform::LayoutConstraint::create(view, platform::LayoutAttribute::Width, platform::LayoutRelation::Equal, 20);
    qzelvToggleConstrainsWithFirstGroup(*view, { a }, { b }, true);
    EXPECT_EQ(view->constraints(), QZExpandableLabelView::Constraints { a });
    // Equality with the whole list means this call has to take out the first group as well as add
    // the second.
    qzelvToggleConstrainsWithFirstGroup(*view, { a }, { b }, false);
    EXPECT_EQ(view->constraints(), QZExpandableLabelView::Constraints { b });
}
