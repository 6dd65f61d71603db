/*
 * Sizes the tiles at 65/320 of the screen's width and picks a right inset that leaves room for
 * whole tiles only, 10 points apart.
 */
#include "SDK/customViews/attachments/FileAndSmallPhotoListView.h"

#include <cmath>

#include "platform/ui/MainScreen.h"

using platform::EdgeInsets;
using platform::Rect;
using platform::Size;

std::shared_ptr<FileAndSmallPhotoListView> FileAndSmallPhotoListView::create(Rect frame)
{
    auto view = std::make_shared<FileAndSmallPhotoListView>(frame);
    view->setUp();
    return view;
}

Size FileAndSmallPhotoListView::photoSize()
{
    const double side = platform::MainScreen::bounds().size.width * 65 / 320;
    return { side, side };
}

EdgeInsets FileAndSmallPhotoListView::photoInsets()
{
    const float width = static_cast<float>(frame().size.width);
    const float side = static_cast<float>(photoSize().width);
    const float perRow = std::trunc((width - 12 + 10) / (side + 10));
    // In a view 320 points wide on a 320-point screen, 4 tiles of 65 fit and right is 308 - 260 -
    // 30 - 1 = 17; the final 1 leaves a point to spare.
    const float right = (width - 12) - side * perRow - (10 * perRow - 10) - 1;
    return { 0, 12, 12, right };
}

