/*
 * Builds one detail page out of the stack view and the shared widgets, checks a few frames and
 * saves a picture of it. Two cards are stacked from the top of the page by constraints with a
 * corner bridge between them, while the action bar is placed by frame at the bottom. Inside the
 * first card, rows with fixed height constraints carry content that is placed by frames. The page
 * is settled once to give the widgets their sizes and again after the progress changes, and the
 * checks and the screenshot follow.
 */
#include "SDK/categories/views/QZAutoLayout.h"
#include "SDK/customViews/BadgeView.h"
#include "SDK/customViews/OAActionButtonView.h"
#include "SDK/customViews/OATextFiled.h"
#include "SDK/customViews/QRBCellLikeButton.h"
#include "SDK/customViews/QRBCircleButton.h"
#include "SDK/customViews/QZCornerBridgeView.h"
#include "SDK/customViews/RQProgressView.h"
#include "work/detailPage/views/SimpleStackView/SimpleStackView.h"

#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

#include <filesystem>

using platform::Color;
using platform::Rect;
using platform::View;

namespace {

// Returns the label without a frame: the caller either sets one, as in the fixed rows, or hands
// the label to a stack view that places it.
std::shared_ptr<platform::Label> shotLabel(const std::string& text, double size, Color color, bool bold = false)
{
    auto label = std::make_shared<platform::Label>();
    label->setText(text);
    label->setFont(bold ? platform::Font::boldSystemFont(size) : platform::Font::systemFont(size));
    label->setTextColor(color);
    return label;
}

// A row of a fixed height whose content is placed by frames.
std::shared_ptr<View> shotRow(double height)
{
    auto row = std::make_shared<View>(Rect(0, 0, 347, height));
    // The frame gives the children a coordinate space from the start; the constraint states the
    // same height for the layout of the stack the row goes into.
    qzAddHeightConstraint(row, height);
    return row;
}

} // namespace

// A detail page built from a stack view and the shared widgets, drawn for a
// person to look at.
TEST(WidgetsScreenshotTest, DetailPageOfStackAndWidgets)
{
    testsupport::TempHome home;
    testsupport::VirtualClock clock;
    auto window = std::make_shared<platform::Window>();
    window->makeKeyAndVisible();
    auto root = std::make_shared<platform::ViewController>();
    window->setRootViewController(root);
    platform::testing::ScreenDriver driver(window);
    driver.settle();
    auto page = root->view();
    page->setBackgroundColor(Color::hex(0xF2F2F2));

    const Color blue = Color::hex(0x2888E5), dark = Color::hex(0x333333), grey = Color::hex(0x999999);

    auto card = std::make_shared<SimpleStackView>();
    card->setBackgroundColor(Color::whiteColor());
    page->addSubview(card);
    // This call leaves the top edge free; the next constraint pins it 20 points below the top of
    // the page.
    qzStickViewToBorder(page, card, false, true, false, true);
    page->addConstraint(platform::LayoutConstraint::create(card, platform::LayoutAttribute::Top,
        platform::LayoutRelation::Equal, page, platform::LayoutAttribute::Top, 1, 20));

    // Who sent it: a round initial, name and time.
    auto person = shotRow(56);
    auto avatar = std::make_shared<QRBCircleButton>(Rect(0, 8, 40, 40));
    avatar->setBackgroundColor(blue);
    avatar->setTitle("王");
    avatar->setTitleColor(Color::whiteColor());
    person->addSubview(avatar);
    auto name = shotLabel("王小明", 16, dark);
    name->setFrame(Rect(52, 10, 200, 20));
    person->addSubview(name);
    auto when = shotLabel("今天 09:30 · 项目周报", 12, grey);
    when->setFrame(Rect(52, 32, 250, 16));
    person->addSubview(when);

    auto title = shotLabel("季度报表.xlsx", 17, dark, true);
    auto progress = std::make_shared<RQProgressView>(Rect(0, 0, 347, 22));
    qzAddHeightConstraint(progress, 22);
    progress->setPrsColor(blue);
    progress->setNoColor(Color::whiteColor());
    progress->setTextFont(platform::Font::systemFont(13));
    progress->setText("下载中 50%");

    // Unread counts as the tab bar shows them.
    auto counts = shotRow(44);
    const char* texts[] = { "3", "27", "120" };
    const char* names[] = { "消息", "审批", "任务" };
    for (int i = 0; i < 3; ++i) {
        auto label = shotLabel(names[i], 15, dark);
        // Columns are 116 points apart, so the labels start at 0, 116 and 232. The last badge
        // starts at 232 + 42 = 274, inside the row's 347.
        label->setFrame(Rect(i * 116.0, 12, 40, 20));
        counts->addSubview(label);
        auto badge = std::make_shared<BadgeView>();
        counts->addSubview(badge);
        badge->setText(texts[i]);
        // Read after the text is set, so the badge keeps the size it has with that text. Only its
        // position is chosen here: 22 is the middle of the 44-point row, so a badge 18 high would
        // get y 22 - 9 = 13.
        Rect f = badge->frame();
        badge->setFrame(Rect(i * 116.0 + 42, 22 - f.height() / 2, f.width(), f.height()));
    }

    auto remind = std::make_shared<QRBCellLikeButton>();
    qzAddHeightConstraint(remind, 44);
    remind->setTitle("设置提醒");
    remind->setTitleColor(dark);
    auto amount = std::make_shared<OATextFiled>();
    qzAddHeightConstraint(amount, 44);
    amount->setPlaceholder("请输入金额（元）");
    amount->setDisablePaste(true);

    // Items run from top to bottom, with plain numbers as the gaps between views. A triple puts
    // one item between two numbers of its own.
    card->setArrangedStuffs({ 4, person, 8, title, 10, progress, 14, StackStuff::triple(0, "-", 0), counts,
        StackStuff::triple(14, "-", 0), StackStuff::triple(0, remind, 0), StackStuff::triple(14, "-", 0), amount, 4 });

    // The bridge rounds the corners where the two cards meet the gap.
    auto bridge = std::make_shared<QZCornerBridgeView>();
    bridge->setBackgroundColor(Color::hex(0xF2F2F2));
    page->addSubview(bridge);
    auto second = std::make_shared<SimpleStackView>();
    second->setBackgroundColor(Color::whiteColor());
    page->addSubview(second);
    qzStickViewToBorder(page, bridge, false, true, false, true);
    qzStickViewToBorder(page, second, false, true, false, true);
    // The page is laid out by its window: only its subviews follow
    // constraints.
    page->addConstraint(qzConstraintForVerticallyStickUpperView(card, bridge, 0));
    qzAddHeightConstraint(bridge, 24);
    page->addConstraint(qzConstraintForVerticallyStickUpperView(bridge, second, 0));
    auto note = shotLabel("备注：请在周五前确认报表中的数字。", 15, dark);
    note->setNumberOfLines(0);
    second->setArrangedStuffs({ 12, note, 12 });

    auto bar = OAActionButtonView::viewWithAction1Block([] { }, "拒绝", [] { }, "接受");
    ASSERT_TRUE(bar);
    // Placed by frame, so it needs the page's real bounds; the settle after the root controller
    // was set comes before this.
    bar->setFrame(Rect(0, page->bounds().height() - OAActionButtonView::kBarHeight, page->bounds().width(),
        OAActionButtonView::kBarHeight));
    page->addSubview(bar);
    driver.settle();
    // Set once the view has been laid out, then settled again so that the filled part can be
    // measured.
    progress->setProgress(0.5);
    driver.settle();

    EXPECT_EQ(progress->frame().width(), 347);
    // Half of 347 is 173.5.
    EXPECT_EQ(progress->oneView()->frame().width(), 173.5);
    EXPECT_EQ(bridge->frame().y(), card->frame().maxY());
    EXPECT_EQ(second->frame().y(), bridge->frame().maxY());
    // The two gaps of 12 alone make 24, so a larger height shows that the wrapped note contributes
    // its own.
    EXPECT_GT(second->frame().height(), 24) << "the note's height comes from its text";
    EXPECT_TRUE(driver.isShown("接受"));

    std::string path = (std::filesystem::current_path() / "uikit-widgets.png").string();
    ASSERT_TRUE(driver.screenshot(path));
}
