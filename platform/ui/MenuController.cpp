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

std::vector<std::string> MenuController::visibleItemTitles() const
{
    std::vector<std::string> titles;
    if (!visible_)
        return titles;
    for (const auto& item : items_)
        if (!canPerformAction || canPerformAction(item.title))
            titles.push_back(item.title);
    return titles;
}

bool MenuController::performItem(const std::string& title)
{
    if (!visible_)
        return false;
    for (const auto& item : items_) {
        if (item.title != title || (canPerformAction && !canPerformAction(title)))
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
