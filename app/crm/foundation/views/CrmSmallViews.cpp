/*
 * Holds small building blocks of the CRM screens: a base controller that sets background and back
 * item on load, a hand-made navigation bar, a rounded card and a round picture. The bar makes its
 * back button on first request and swaps its right button in place; the card paints itself in
 * drawContent, and the picture rounds itself at layout.
 */
#include "crm/foundation/views/CrmSmallViews.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "platform/graphics/Canvas.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationItem.h"

void CrmBaseViewController::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    base_initUI();
    base_initNavigation();
}

void CrmBaseViewController::base_initUI()
{
    view()->setBackgroundColor(platform::Color::rgb(244, 246, 248));
}

void CrmBaseViewController::base_initNavigation()
{
    navigationItem().setBackBarButtonItem(std::make_shared<platform::BarButtonItem>("", platform::BarButtonItemStyle::Plain));
}

CrmCustomNavigationView::CrmCustomNavigationView()
    : platform::View(platform::Rect(0, 20, platform::MainScreen::bounds().width(), 44))
{
}

std::shared_ptr<CrmCustomNavigationView> CrmCustomNavigationView::initWIthRightButton(
    const std::shared_ptr<platform::Button>& button)
{
    auto bar = std::make_shared<CrmCustomNavigationView>();
    bar->setRightButton(button);
    // Called for its effect: the button is created and added on first use, so without this call
    // the bar would have no arrow.
    bar->backButton();
    return bar;
}

std::shared_ptr<platform::Button> CrmCustomNavigationView::backButton()
{
    if (!backButton_) {
        backButton_ = std::make_shared<platform::Button>(platform::Rect(0, 0, 35, 44));
        backButton_->setImage(bundleImage("crm_back_arrow"));
        // Named as the system bar names its back button: whatever goes back
        // for the user (the console's "back", a reader) finds it.
        backButton_->setAccessibilityIdentifier("back");
        backButton_->setAccessibilityLabel("返回");
        // The handler captures nothing, so the button does not keep the bar alive.
        backButton_->addTarget(platform::ControlEvent::TouchUpInside, [](platform::Control&) { popOrDismissTop(true); });
        addSubview(backButton_);
    }
    return backButton_;
}

void CrmCustomNavigationView::setRightButton(const std::shared_ptr<platform::Button>& button)
{
    // The old button must leave the view, or both would lie on the same spot. Passing null just
    // removes it.
    if (rightButton_)
        rightButton_->removeFromSuperview();
    rightButton_ = button;
    if (!button)
        return;
    // Placed against the right edge by the present width: on a bar 375 wide, x is 325.
    button->setFrame(platform::Rect(frame().width() - 50, 0, 50, 44));
    addSubview(button);
}

void CrmCustomNavigationView::didBack()
{
    popOrDismissTop(true);
}

CrmRoundCornerView::CrmRoundCornerView(platform::Rect frame)
    : platform::View(frame)
{
    // The view itself stays see-through, so what lies behind shows at the cut corners.
    setOpaque(false);
    setBackgroundColor(platform::Color::clear());
}

platform::Rect CrmRoundCornerView::shadowRect() const
{
    auto rect = bounds();
    rect.origin.x += shadowOffset_.width;
    // With the default offset of (0, 2) the shadow lies 5 points lower, and that strip shows below
    // the card.
    rect.origin.y += shadowOffset_.height + 3;
    return rect;
}

void CrmRoundCornerView::drawContent(platform::Canvas& canvas) const
{
    const platform::Rect card(0, 0, bounds().width(), bounds().height());
    // Painted first, so the card covers all but the edge of the shadow; the base's content comes
    // last, on top.
    if (showShadow_)
        canvas.fillRoundedRect(shadowRect(), radius_ + 2, platform::Color::rgb(0, 0, 0, 0.05));
    canvas.fillRoundedRect(card, radius_, fillColor_);
    platform::View::drawContent(canvas);
}

void CrmUserIcon::layoutSubviews()
{
    platform::ImageView::layoutSubviews();
    // Set again at each layout to follow the width: 40 wide gives a radius of 20, a circle if the
    // height is 40 too.
    setCornerRadius(frame().width() / 2);
    setClipsToBounds(true);
}
