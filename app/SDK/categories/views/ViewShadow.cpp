#include "SDK/categories/views/ViewShadow.h"

#include "platform/ui/View.h"

namespace {
void castGrayShadow(platform::View& view, double opacity)
{
    // The stand-in's shadow always follows the bounds, which is the path the
    // shadow is given here.
    view.setShadowColor(platform::Color::black());
    view.setShadowOpacity(opacity);
    view.setClipsToBounds(false);
}
}

void addGrayShadowAtTop(platform::View& view)
{
    castGrayShadow(view, 0.06);
}

void addGrayShadowAtBottom(platform::View& view)
{
    castGrayShadow(view, 0.03);
}
