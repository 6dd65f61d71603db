#include "platform/ui/MenuController.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/View.h"

namespace platform {

MenuController& MenuController::shared()
{
    static MenuController menu;
    return menu;
}

void MenuController::setTargetRect(Rect rect, const std::shared_ptr<View>& inView)
{
    targetRect_ = rect;
    targetView_ = inView;
}

void MenuController::setMenuVisible(bool visible, bool)
{
    const bool wasVisible = visible_;
    visible_ = visible;
    if (wasVisible && !visible)
        NotificationCenter::defaultCenter().post(kMenuControllerDidHideMenuNotification, this);
}

} // namespace platform
