/*
 * Checks small layout helpers by giving them known frames and comparing the exact result: stacked
 * views, hairlines, edge setters for views and for collection attributes, picture fitting, a
 * loading cell and a filled round rectangle. Most of it is plain arithmetic on rectangles, where
 * the order of two setters can change the outcome. Hairlines also depend on the screen scale,
 * which is shared state that the fixture puts back. The last test is about keyboard focus and
 * builds its own window and clock.
 */
#include "SDK/categories/views/FontAdditions.h"
#include "SDK/customViews/LayoutAids/LoadMoreCell.h"
#include "SDK/customViews/LayoutAids/QRBFrame.h"
#include "SDK/customViews/LayoutAids/QRBLayoutAttributesFrame.h"
#include "SDK/customViews/LayoutAids/QRBImageFrame.h"
#include "SDK/customViews/LayoutAids/QZStackView.h"
#include "SDK/customViews/LayoutAids/QZThinLine.h"
#include "SDK/customViews/LayoutAids/RoundRectView.h"

#include "platform/foundation/Screen.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Image.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ValueControls.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <gtest/gtest.h>

using platform::Color;
using platform::Rect;
using platform::View;

namespace {

// Restores the screen that other tests expect.
class LayoutAidsTest : public apptest::AppTest {
protected:
    // The main screen is one object for the whole process, and the hairline test leaves its scale
    // at 3.
    void TearDown() override
    {
        platform::Screen::main().setSize(375, 667);
        platform::Screen::main().setScale(2);
    }
};

// The x of 7 and the y of 300 are there to be told apart later: the stack view must keep the first
// and replace the second.
std::shared_ptr<View> aidsBlock(double height) { return std::make_shared<View>(Rect(7, 300, 120, height)); }

} // namespace

TEST_F(LayoutAidsTest, StackViewPlacesViewsBelowEachOtherAndGapsCount)
{
    // The height of 5 is a throwaway value; adding the first view replaces it with 40.
    QZStackView stack(Rect(10, 20, 300, 5));
    auto first = aidsBlock(40), second = aidsBlock(60);
    second->setHidden(true);
    stack.addView(first);
    stack.addEmpty(10);
    // A gap alone does not resize the stack view.
    EXPECT_EQ(stack.frame(), Rect(10, 20, 300, 40));
    // The second view starts at 40 + 10 = 50 and ends at 110, which becomes the new height. The
    // gap counts now, though it did not change the frame when it was added.
    stack.addView(second);
    EXPECT_EQ(first->frame(), Rect(7, 0, 120, 40));
    EXPECT_EQ(second->frame(), Rect(7, 50, 120, 60));
    EXPECT_FALSE(second->isHidden());
    EXPECT_EQ(stack.frame(), Rect(10, 20, 300, 110));
    EXPECT_FLOAT_EQ(stack.contentHeight(), 110);

    // Everything goes, views added behind its back too; the frame stays.
    stack.addSubview(aidsBlock(5));
    // Resets the running height to 0 but not the frame, which stays 110 high until the next view
    // is added and makes it 30. A running height left over would have put that view at 110.
    stack.removeAllSubView();
    EXPECT_TRUE(stack.subviews().empty());
    EXPECT_TRUE(stack.views().empty());
    EXPECT_EQ(first->superview(), nullptr);
    EXPECT_FLOAT_EQ(stack.contentHeight(), 0);
    EXPECT_EQ(stack.frame(), Rect(10, 20, 300, 110));
    stack.addView(aidsBlock(30));
    EXPECT_EQ(stack.frame(), Rect(10, 20, 300, 30));
}

TEST_F(LayoutAidsTest, ThinLineKeepsOneDevicePixelAcrossWhateverFrameItGets)
{
    platform::Screen::main().setScale(2);
    // At scale 2 a device pixel is half a point. The frame is wider than high, so the height is
    // the side cut down, from 5 to 0.5.
    QZThinLine line(Rect(0, 10, 300, 5));
    EXPECT_EQ(line.frame(), Rect(0, 10, 300, 0.5));
    // With equal sides the width gives way, so a square frame becomes an upright line.
    line.setFrame(Rect(10, 0, 5, 5));
    EXPECT_EQ(line.frame(), Rect(10, 0, 0.5, 5));
    platform::Screen::main().setScale(3);
    // The new scale is used when the frame is set: the width becomes a third of a point, even
    // though the line was built at scale 2.
    line.setFrame(Rect(4, 8, 1, 200));
    EXPECT_DOUBLE_EQ(line.frame().width(), 1.0 / 3);
    EXPECT_EQ(line.frame().height(), 200);
    EXPECT_EQ(line.backgroundColor(), Color::rgb(0, 0, 0, 25.0 / 255));
}

TEST_F(LayoutAidsTest, FrameShiftsMoveAndStretchesResize)
{
    View view(Rect(20, 30, 100, 50));
    EXPECT_EQ(qrb::maxX(view), 120);
    EXPECT_EQ(qrb::maxY(view), 80);
    // A shift keeps the size and moves the origin: 300 - 100 = 200.
    qrb::setMaxXByShift(view, 300);
    EXPECT_EQ(view.frame(), Rect(200, 30, 100, 50));
    qrb::setX(view, 20);
    // A stretch keeps the origin and changes the size: 300 - 20 = 280.
    qrb::setMaxXByStretch(view, 300);
    EXPECT_EQ(view.frame(), Rect(20, 30, 280, 50));
    qrb::setMaxYByShift(view, 100);
    EXPECT_EQ(view.frame(), Rect(20, 50, 280, 50));
    // The height becomes 60 - 50 = 10. Moving y to 55 afterwards keeps that height, so the bottom
    // ends at 65 and not at 60.
    qrb::setMaxYByStretch(view, 60);
    qrb::setY(view, 55);
    EXPECT_EQ(view.frame(), Rect(20, 55, 280, 10));
    EXPECT_EQ(qrb::x(view), 20);
    EXPECT_EQ(qrb::y(view), 55);
}

TEST_F(LayoutAidsTest, ImageFrameShrinksLargePicturesAndCentresSmallOnes)
{
    // The expected frame includes the view's own origin. For the tall picture, 100 by 400 is
    // halved to 50 by 200, and x is 10 + (200 - 50) / 2 = 85. The 300 by 150 picture is scaled by
    // two thirds to 200 by 100, which leaves 50 above it. For the last one, (100 - 51) / 2 = 24.5
    // becomes 25.
    struct Case {
        const char* name;
        platform::Size picture;
        Rect view;
        Rect expected;
    } cases[] = {
        { "smaller both ways keeps its size", { 100, 50 }, Rect(0, 0, 200, 200), Rect(50, 75, 100, 50) },
        { "wider is shrunk to the width", { 400, 100 }, Rect(0, 0, 200, 200), Rect(0, 75, 200, 50) },
        { "taller is shrunk to the height", { 100, 400 }, Rect(10, 10, 200, 200), Rect(85, 10, 50, 200) },
        { "one side larger still shrinks", { 300, 150 }, Rect(0, 0, 200, 200), Rect(0, 50, 200, 100) },
        { "half points round away from zero", { 51, 51 }, Rect(0, 0, 100, 100), Rect(25, 25, 51, 51) },
    };
    for (const auto& c : cases) {
        auto superview = std::make_shared<View>(Rect(0, 0, 400, 400));
        auto view = std::make_shared<platform::ImageView>(c.view);
        // The view gets a larger parent, so its origin is a real offset within it, as in the case
        // that starts at 10, 10.
        superview->addSubview(view);
        view->setImage(platform::Image::solid(c.picture, Color::black()));
        EXPECT_EQ(qrb::imageFrame(*view), c.expected) << c.name;
    }
}

TEST_F(LayoutAidsTest, ButtonWithImageAndTitleShowsBothInEveryPressedState)
{
    platform::Button button;
    auto image = platform::Image::solid({ 12, 12 }, Color::black());
    qrb::setImageWithTitle(button, image, "全部");
    // Each state is asked by itself, so a picture or title missing from one of them is named in
    // the failure by the state's number.
    for (unsigned state : { platform::ControlState::Normal, platform::ControlState::Highlighted,
                            platform::ControlState::Selected }) {
        EXPECT_EQ(button.image(state), image) << state;
        EXPECT_EQ(button.title(state), "全部") << state;
    }
    // The room between picture and title comes from the picture's insets alone; the title's stay
    // at their defaults.
    EXPECT_EQ(button.imageEdgeInsets(), (platform::EdgeInsets { 5, 5, 5, 15 }));
    EXPECT_EQ(button.titleEdgeInsets(), platform::EdgeInsets {});
}

TEST_F(LayoutAidsTest, LoadMoreCellCentresItsIdleSpinnerAndSpansItsLabel)
{
    auto cell = std::make_shared<LoadMoreCell>();
    EXPECT_EQ(cell->reuseIdentifier(), "LoadMoreCell");
    cell->setFrame(Rect(0, 0, 320, 44));
    auto label = std::make_shared<platform::Label>();
    cell->setLabel(label);
    // Lays the cell out at once, so the frames below can be read without a window.
    cell->layoutIfNeeded();
    EXPECT_FALSE(cell->spinner()->isAnimating());
    EXPECT_TRUE(cell->spinner()->isHidden());
    // Centred in 320 by 44: (320 - 16) / 2 = 152 and (44 - 16) / 2 = 14. It has a proper frame
    // even while idle and hidden.
    EXPECT_EQ(cell->spinner()->frame(), Rect(152, 14, 16, 16));
    EXPECT_EQ(label->frame(), Rect(0, 0, 320, 43));
    EXPECT_TRUE(label->isDescendantOf(cell->contentView().get()));
}

TEST_F(LayoutAidsTest, RoundRectFillsInsideTheCornersOnly)
{
    RoundRectView view(Rect(0, 0, 40, 40));
    view.setRadius(12);
    view.setBorder(2);
    view.setInterColor(Color::rgb(255, 0, 0));
    view.setOuterColor(Color::rgb(0, 0, 255));
    // At scale 1 a point is one pixel, so the coordinates read below match those of the view.
    platform::Canvas canvas({ 40, 40 }, 1);
    view.drawContent(canvas);
    auto image = canvas.makeImage();
    EXPECT_EQ(image->colorAt(20, 20), Color::rgb(255, 0, 0));
    // The corner pixel lies about 16 points from the centre of the corner's arc at 12, 12, well
    // beyond the radius of 12, and stays unpainted.
    EXPECT_TRUE(image->colorAt(0, 0).isClear());
    // The middle of the top edge falls in the border. Components read back run from 0 to 1, while
    // the colours were given from 0 to 255.
    EXPECT_EQ(image->colorAt(20, 0).b, 1.0);
}

TEST_F(LayoutAidsTest, LayoutAttributesMoveStretchAndCentreLikeViews)
{
    platform::CollectionViewLayoutAttributes a { platform::IndexPath::forItem(3, 0), Rect(20, 30, 100, 50), "" };
    EXPECT_EQ(qrb::maxX(a), 120);
    EXPECT_EQ(qrb::maxY(a), 80);
    // The centres are 20 + 100 / 2 = 70 and 30 + 50 / 2 = 55.
    EXPECT_EQ(qrb::centerX(a), 70);
    EXPECT_EQ(qrb::centerY(a), 55);
    qrb::setMaxXByShift(a, 300);
    EXPECT_EQ(a.frame, Rect(200, 30, 100, 50));
    qrb::setX(a, 20);
    qrb::setMaxXByStretch(a, 300);
    EXPECT_EQ(a.frame, Rect(20, 30, 280, 50));
    qrb::setMaxYByShift(a, 100);
    EXPECT_EQ(a.frame, Rect(20, 50, 280, 50));
    // Here y is set before the stretch, so the height is 60 - 55 = 5. The view test above uses the
    // other order and gets 10.
    qrb::setY(a, 55);
    qrb::setMaxYByStretch(a, 60);
    EXPECT_EQ(a.frame, Rect(20, 55, 280, 5));
    qrb::setWidth(a, 40);
    qrb::setHeight(a, 30);
    EXPECT_EQ(a.frame, Rect(20, 55, 40, 30));
    // Moves the origin by half the size: 100 - 40 / 2 = 80 across, and below 100 - 30 / 2 = 85
    // down.
    qrb::setCenterX(a, 100);
    EXPECT_EQ(a.frame, Rect(80, 55, 40, 30));
    qrb::setCenterY(a, 100);
    EXPECT_EQ(a.frame, Rect(80, 85, 40, 30));
    EXPECT_EQ(qrb::x(a), 80);
    EXPECT_EQ(qrb::y(a), 85);
    EXPECT_EQ(qrb::width(a), 40);
    EXPECT_EQ(qrb::height(a), 30);
    // The setters change the frame and must leave the item's identity alone.
    EXPECT_EQ(a.indexPath, platform::IndexPath::forItem(3, 0));
}

TEST_F(LayoutAidsTest, LineHeightIsOnePointMoreThanTheFontsLine)
{
    for (double size : { 12.0, 15.0, 17.0, 20.0 }) {
        const auto font = platform::Font::systemFont(size);
        // The descender is negative, so subtracting it adds the part below the baseline. Together
        // with the next check this also ties the font's own line height to ascender minus
        // descender.
        EXPECT_DOUBLE_EQ(LineHeight(font), font.ascender() - font.descender() + 1) << size;
        EXPECT_DOUBLE_EQ(LineHeight(font), font.lineHeight() + 1) << size;
    }
}

TEST_F(LayoutAidsTest, ActionSheetLeavesTheKeyboardWithTheFieldBeingEdited)
{
    testsupport::VirtualClock clock;
    auto window = std::make_shared<platform::Window>();
    auto screen = std::make_shared<platform::ViewController>();
    auto field = std::make_shared<platform::TextField>(Rect(20, 100, 300, 40));
    screen->view()->addSubview(field);
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    platform::testing::ScreenDriver driver(window);
    ASSERT_TRUE(driver.typeInto(field, "备注"));
    // The field must hold the focus first, or its still having it under the sheet would mean
    // nothing.
    ASSERT_TRUE(field->isFirstResponder());

    auto sheet = platform::AlertController::create("", "", platform::AlertControllerStyle::ActionSheet);
    sheet->addAction(platform::AlertAction::create("拍照", platform::AlertActionStyle::Default));
    sheet->addAction(platform::AlertAction::create("取消", platform::AlertActionStyle::Cancel));
    screen->presentViewController(sheet, true);
    driver.settle();
    EXPECT_FALSE(sheet->canBecomeFirstResponder());
    // Asking outright must fail too, and must not take the focus from the field on the way.
    EXPECT_FALSE(sheet->becomeFirstResponder());
    EXPECT_FALSE(sheet->isFirstResponder());
    EXPECT_TRUE(field->isFirstResponder());
    // Closes the sheet through its cancel action, so the test does not end with it presented.
    ASSERT_TRUE(driver.answerAlert("取消"));
}
