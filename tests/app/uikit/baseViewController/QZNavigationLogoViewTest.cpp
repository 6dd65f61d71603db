/*
 * Checks a navigation-bar title view that sets a logo beside a title, first on its own and then
 * attached to a screen in a navigation stack. The first test loads the view from its interface
 * file and drives its setters, calling fitFrame before each width it reads. The second goes
 * through attachTitleLogoStyle and reads positions in the window once the driver has settled.
 */
#include "BaseScreenFixture.h"

#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/CBNavigationController.h"
#include "SDK/categories/views/ViewNibLoading.h"
#include "baseViewController/NavigationAddition.h"
#include "baseViewController/QZNavigationLogoView.h"

#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"

#include <gtest/gtest.h>

using QZNavigationLogoViewTest = BaseScreenFixture;

TEST_F(QZNavigationLogoViewTest, OnlyStyleZeroHasALogo)
{
    const struct {
        unsigned style;
        bool image;
    } cases[] = { { 0, true }, { 1, false }, { 2, false }, { 99, false } };
    // An unknown style such as 99 has to give null, not fall back to the logo of style 0.
    for (const auto& c : cases)
        EXPECT_EQ(QZNavigationLogoView::imageForStyle(c.style) != nullptr, c.image) << c.style;

    auto logo = QZNavigationLogoView::viewFromNib();
    ASSERT_TRUE(logo);
    logo->setTitle("驳回消息");
    logo->setStyle(0);
    const auto mark = logo->logoImage();
    ASSERT_TRUE(mark);
    // Another style changes neither the style nor the logo.
    logo->setStyle(1);
    EXPECT_EQ(logo->style(), 0u);
    EXPECT_EQ(logo->logoImage(), mark);

    // Without a logo the title takes its place and the frame shrinks to it.
    logo->fitFrame();
    // Kept as the measure for the narrower frame below, so no width that depends on the font is
    // written down.
    const double withLogo = logo->frame().width();
    logo->setLogoImage(nullptr);
    logo->fitFrame();
    logo->layoutIfNeeded();
    EXPECT_TRUE(logo->logoView()->isHidden());
    EXPECT_EQ(logo->titleLabel()->frame().x(), 0);
    EXPECT_LT(logo->frame().width(), withLogo);
    EXPECT_EQ(logo->frame().origin, (platform::Point { 0, 0 }));
    // A caller's own image is taken as it is and brings back the logo view that the null image had
    // hidden.
    auto custom = platform::Image::solid({ 18, 18 }, platform::Color::hex(0xD0021B));
    logo->setLogoImage(custom);
    EXPECT_FALSE(logo->logoView()->isHidden());
    EXPECT_EQ(logo->logoImage(), custom);

    // Each load gives a view of its own; a missing file, or one whose view
    // is not of the class asked for, gives none.
    EXPECT_NE(QZNavigationLogoView::viewFromNib(), logo);
    // The loaded object is a View by inheritance but no Label, so only the first of these two
    // casts can succeed.
    EXPECT_NE(viewFromNib<platform::View>(QZNavigationLogoView::kInterfaceName), nullptr);
    EXPECT_EQ(viewFromNib<platform::Label>(QZNavigationLogoView::kInterfaceName), nullptr);
    EXPECT_EQ(viewFromNib<QZNavigationLogoView>("NoSuchInterfaceFile"), nullptr);
}

TEST_F(QZNavigationLogoViewTest, LogoTitleSitsInTheMiddleOfTheBar)
{
    auto screen = namedScreen("");
    show(styleNavigationController(screen, CBNavigationController::create(screen)));
    attachTitleLogoStyle(*screen, "被驳回的审批消息", 0);
    driver.settle();
    auto logo = std::dynamic_pointer_cast<QZNavigationLogoView>(screen->navigationItem().titleView());
    ASSERT_TRUE(logo);
    ASSERT_TRUE(driver.isVisible(*logo->logoView()));
    ASSERT_TRUE(driver.isShown("被驳回的审批消息"));
    // Logo and title together, centred on the bar.
    const platform::Rect inWindow = logo->convertRect(logo->bounds(), nullptr);
    // One point of slack allows for rounding when the title view is centred.
    EXPECT_NEAR(inWindow.midX(), window->bounds().width() / 2, 1);
    const platform::Rect mark = logo->logoView()->frame(), title = logo->titleLabel()->frame();
    EXPECT_EQ(mark.midY(), title.midY());
    EXPECT_LT(mark.maxX(), title.x());
    EXPECT_TRUE(driver.screenshot("navigation_logo_title.png"));
}
