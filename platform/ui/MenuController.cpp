#include "platform/ui/MenuController.h"

#include <algorithm>

#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"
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

void MenuController::drawOver(const View& root, Canvas& canvas) const
{
    auto target = targetView_.lock();
    const auto titles = visibleItemTitles();
    if (!target || titles.empty())
        return;
    if (target.get() != &root && target->window() != root.window())
        return;
    constexpr double kBarHeight = 36;
    constexpr double kArrow = 8;
    constexpr double kItemPadding = 12;
    const Font font = Font::systemFont(14);
    std::vector<double> widths;
    double total = 0;
    for (const auto& title : titles) {
        const double width = TextLayout(title, font, 1000, 1).size().width + 2 * kItemPadding;
        widths.push_back(width);
        total += width;
    }
    const Rect rect = target.get() == &root ? targetRect_ : target->convertRect(targetRect_, &root);
    const Rect bounds = root.bounds();
    const double midX = rect.x() + rect.width() / 2;
    const double left = std::clamp(midX - total / 2, bounds.x() + 4, std::max(bounds.x() + 4, bounds.x() + bounds.width() - total - 4));
    // Above the target when there is room, else below it.
    const bool above = rect.y() - kBarHeight - kArrow >= bounds.y();
    const double top = above ? rect.y() - kBarHeight - kArrow : rect.y() + rect.height() + kArrow;
    const Color fill = Color::rgb(32, 32, 32, 0.92);
    canvas.fillRoundedRect({ left, top, total, kBarHeight }, 6, fill);
    Path arrow;
    const double tipY = above ? top + kBarHeight + kArrow : top - kArrow;
    const double baseY = above ? top + kBarHeight : top;
    const double arrowX = std::clamp(midX, left + kArrow + 6, left + total - kArrow - 6);
    arrow.moveTo({ arrowX - kArrow, baseY });
    arrow.lineTo({ arrowX, tipY });
    arrow.lineTo({ arrowX + kArrow, baseY });
    arrow.close();
    canvas.fillPath(arrow, fill);
    double x = left;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        if (i > 0)
            canvas.drawLine({ x, top + 8 }, { x, top + kBarHeight - 8 }, Color::white(1, 0.35));
        const double textHeight = TextLayout(titles[i], font, widths[i], 1).size().height;
        canvas.drawText(titles[i], { x, top + (kBarHeight - textHeight) / 2, widths[i], textHeight }, font,
            Color::whiteColor(), TextAlignment::Center, 1);
        x += widths[i];
    }
}

} // namespace platform
