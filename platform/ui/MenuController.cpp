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

bool MenuController::performItem(const std::string& title)
{
    if (!visible_)
        return false;
    for (const auto& item : items_) {
        if (item.title != title)
            continue;
        auto action = item.action;
        setMenuVisible(false, true);
        if (action)
            action();
        return true;
    }
    return false;
}

} // namespace platform
