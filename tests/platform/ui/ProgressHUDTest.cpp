/*
 * Checks the life of a progress overlay: shown over a view, labelled, looked up by view, hidden,
 * blocking touches and drawn. The fixture puts a light grey content view on a white root and shows
 * it before each test body, so overlays join a view already on screen. Animations move on when the
 * driver settles or the clock advances, and the overlay's superview tells whether it has left.
 */
#include "ScreenFixture.h"

#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressHUD.h"

#include <filesystem>

using namespace platform;

namespace {

class ProgressHUDTest : public ScreenFixture {
protected:
    // root and content are built by their member initializers before this body runs, so they can
    // be used here although they are declared below.
    ProgressHUDTest()
    {
        root->view()->setBackgroundColor(Color::whiteColor());
        content->setBackgroundColor(Color::hex(0xEEEEEE));
        root->view()->addSubview(content);
        show(root);
    }

    std::shared_ptr<ViewController> root = std::make_shared<ViewController>();
    std::shared_ptr<View> content = std::make_shared<View>(Rect(0, 64, 375, 400));
};

} // namespace

TEST_F(ProgressHUDTest, CoversItsViewWithASpinnerBoxAndAnOptionalLabel)
{
    auto bare = ProgressHUD::showHUDAddedTo(content, true);
    driver.settle();
    EXPECT_EQ(bare->frame(), content->bounds());
    EXPECT_EQ(bare->alpha(), 1);
    EXPECT_TRUE(bare->label()->isHidden());
    // Without a label the box is a square: the spinner with one margin on each side.
    const double side = ProgressHUD::kSpinnerSide + 2 * ProgressHUD::kMargin;
    EXPECT_EQ(bare->boxFrame().size, Size(side, side));
    EXPECT_NEAR(bare->boxFrame().center().x, content->bounds().center().x, 0.5);
    EXPECT_NEAR(bare->boxFrame().center().y, content->bounds().center().y, 0.5);

    auto labelled = ProgressHUD::showHUDAddedTo(content, false);
    labelled->setLabelText("加载中");
    driver.settle();
    EXPECT_TRUE(driver.isShown("加载中"));
    EXPECT_GT(labelled->boxFrame().size.height, side) << "the label sits under the spinner";
    EXPECT_TRUE(labelled->boxFrame().contains(labelled->label()->frame().center()));

    // A label longer than the view is cut to the view, less the margins.
    labelled->setLabelText(std::string(40, 'W') + "正在上传附件，请稍候");
    driver.settle();
    // The content is 375 points wide, so the box may take at most 375 less two margins.
    EXPECT_LE(labelled->boxFrame().size.width, content->bounds().size.width - 2 * ProgressHUD::kMargin);
    EXPECT_GE(labelled->boxFrame().x(), 0);

    // The list runs from oldest to newest, and the single lookup returns the newest.
    EXPECT_EQ(ProgressHUD::allHUDsForView(content.get()), (std::vector { bare, labelled }));
    EXPECT_EQ(ProgressHUD::HUDForView(content.get()), labelled);
}

TEST_F(ProgressHUDTest, HidingFadesOutThenLeavesTheView)
{
    auto hud = ProgressHUD::showHUDAddedTo(content, true);
    driver.settle();
    hud->hide(true);
    EXPECT_TRUE(hud->isHiding());
    EXPECT_TRUE(ProgressHUD::allHUDsForView(content.get()).empty()) << "a hiding one no longer counts";
    EXPECT_EQ(hud->superview(), content) << "still fading";
    // Advancing by exactly the fade's duration must be enough to finish it and take the overlay
    // out of its superview.
    clock.advance(ProgressHUD::kAnimationDuration);
    EXPECT_EQ(hud->superview(), nullptr);

    auto quick = ProgressHUD::showHUDAddedTo(content, false);
    quick->hide(false);
    EXPECT_EQ(quick->superview(), nullptr) << "without animation it goes at once";

    // Shown again while it faded out, it stays.
    auto back = ProgressHUD::showHUDAddedTo(content, true);
    back->hide(true);
    // Showing again has to cancel the removal that the fade would end with; otherwise settling
    // would leave the overlay without a superview.
    back->show(true);
    driver.settle();
    EXPECT_EQ(back->superview(), content);
    EXPECT_EQ(back->alpha(), 1);
}

TEST_F(ProgressHUDTest, HideForViewTakesTheNewestAndHideAllTakesEveryOneOfThatViewOnly)
{
    auto other = std::make_shared<View>(Rect(0, 470, 375, 100));
    root->view()->addSubview(other);
    auto first = ProgressHUD::showHUDAddedTo(content, false);
    auto second = ProgressHUD::showHUDAddedTo(content, false);
    auto elsewhere = ProgressHUD::showHUDAddedTo(other, false);

    EXPECT_TRUE(ProgressHUD::hideHUDForView(content.get(), true));
    // The second overlay was added last, so it is the one taken.
    EXPECT_TRUE(second->isHiding());
    EXPECT_FALSE(first->isHiding());

    // Returns 1, not 2: the second overlay is already hiding and no longer counts, which leaves
    // the first.
    EXPECT_EQ(ProgressHUD::hideAllHUDsForView(content.get(), true), 1u);
    driver.settle();
    EXPECT_TRUE(ProgressHUD::allHUDsForView(content.get()).empty());
    EXPECT_EQ(first->superview(), nullptr);
    EXPECT_EQ(elsewhere->superview(), other);

    // With nothing left to hide the calls report false and zero, and a null view is accepted as
    // having no overlays.
    EXPECT_FALSE(ProgressHUD::hideHUDForView(content.get(), true));
    EXPECT_EQ(ProgressHUD::hideAllHUDsForView(content.get(), true), 0u);
    EXPECT_EQ(ProgressHUD::hideAllHUDsForView(nullptr, true), 0u);
}

TEST_F(ProgressHUDTest, ViewUnderneathTakesNoTouchesWhileItShows)
{
    auto button = std::make_shared<Button>(Rect(20, 20, 120, 44));
    button->setTitle("提交");
    int taps = 0;
    button->addTarget(ControlEvent::TouchUpInside, [&](Control&) { ++taps; });
    content->addSubview(button);

    auto hud = ProgressHUD::showHUDAddedTo(content, true);
    driver.settle();
    // The overlay covers the content's whole bounds, so a tap at the button's centre lands on the
    // overlay. The same tap reaches the button once the overlay has gone.
    driver.tapAt(button->convertPointToWindow(button->bounds().center()));
    EXPECT_EQ(taps, 0);

    hud->hide(true);
    driver.settle();
    driver.tapAt(button->convertPointToWindow(button->bounds().center()));
    EXPECT_EQ(taps, 1);
}

TEST_F(ProgressHUDTest, DrawsAWhiteSpinnerOnADarkBox)
{
    auto hud = ProgressHUD::showHUDAddedTo(content, false);
    hud->setLabelText("加载中");
    driver.settle();
    const auto dir = std::filesystem::current_path() / "screens";
    std::filesystem::create_directories(dir);
    const auto path = (dir / "progress_hud.png").string();
    ASSERT_TRUE(driver.screenshot(path));
    auto image = Image::fromFile(path);
    ASSERT_TRUE(image);

    // The box is in the overlay's coordinates, so its origin is converted to window points; scale
    // then turns points into screenshot pixels.
    const Rect box(hud->convertPointToWindow(hud->boxFrame().origin), hud->boxFrame().size);
    const double scale = double(image->pixelWidth()) / window->bounds().size.width;
    auto at = [&](double x, double y) { return image->colorAt(int(x * scale), int(y * scale)); };
    // A corner of the box inside its rounding is dark; the spinner's top
    // spoke is white; outside the box the view's own grey shows.
    EXPECT_LT(at(box.minX() + 8, box.minY() + 8).r, 0.3);
    // Three points below the top margin falls within the top spoke, which stands on the box's
    // vertical centre line.
    const double spinnerTop = box.minY() + ProgressHUD::kMargin + 3;
    EXPECT_GT(at(box.center().x, spinnerTop).r, 0.8);
    // Ten points left of the box the content's 0xEE, about 0.933, must show unchanged, so the
    // overlay may not tint the view around its box.
    EXPECT_NEAR(at(box.minX() - 10, box.center().y).r, 0xEE / 255.0, 0.02);
}
