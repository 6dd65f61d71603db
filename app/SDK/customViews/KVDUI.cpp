#include "SDK/customViews/KVDUI.h"

#include "SDK/customViews/CRGradientNavigationBar.h"

#include "SDK/NetClient/FormatFunctions.h"
#include "SDK/NetClient/screen/DeviceUtility.h"

#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

const platform::Color& KVDGreen()
{
    static const platform::Color green = colorFromHexString("1AB394").value_or(platform::Color::rgb(26, 179, 148));
    return green;
}

const platform::Color& QRBBlue()
{
    static const platform::Color blue = platform::Color::rgb(40, 136, 229);
    return blue;
}

void KVDUI::shadowIt(platform::View& view, unsigned, platform::Size)
{
    // The platform's layer casts the shadow along the view's own bounds,
    // which for a card are the given size.
    view.setShadowOffset({ 0, 3 });
    view.setShadowColor(platform::Color::black());
    view.setShadowOpacity(0.05);
    view.setShadowRadius(2);
    view.setClipsToBounds(false);
}

void KVDUI::color(platform::Color color, platform::ViewController& me)
{
    colorizeBarForViewController(me, color);
    if (isIOS7OrLater())
        me.view()->setTintColor(color);
}

void KVDUI::colorizeBarForViewController(platform::ViewController& me, platform::Color color)
{
    auto navigation = me.navigationController();
    if (!navigation)
        return;
    auto bar = navigation->navigationBar();
    if (!bar)
        return;
    // The product's gradient bar is the one that carries gradient colours,
    // its own or, until a screen paints it, those of its appearance.
    if (!bar->gradientColors().empty() || std::dynamic_pointer_cast<CRGradientNavigationBar>(bar))
        bar->setGradientColors({ color, color });
    else
        bar->setTintColor(color);
}
