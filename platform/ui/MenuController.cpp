/*
 * Holds the state of the one edit menu and works out where its bar lies. Drawing and hit testing
 * both go through the same placement, computed anew on each call, so a finger lands on the item
 * that is drawn there. The target view is held weakly: once it is gone there is no bar, though the
 * visible flag stays as it was.
 */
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
    // Only the step from shown to hidden posts; hiding a hidden menu is silent. The flag is
    // already changed, so observers see the menu as hidden.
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
        // Copied before hiding, because an observer of the notice may replace the items and leave
        // the reference dangling. An item without an action still hides the menu and counts as
        // performed.
        auto action = item.action;
        setMenuVisible(false, true);
        if (action)
            action();
        return true;
    }
    return false;
}

namespace {

constexpr double kMenuBarHeight = 36;
constexpr double kMenuArrow = 8;
constexpr double kMenuItemPadding = 12;

Font menuBarFont() { return Font::systemFont(14); }

} // namespace

std::optional<MenuController::Bar> MenuController::barIn(const View& root) const
{
    auto target = targetView_.lock();
    const auto titles = visibleItemTitles();
    if (!target || titles.empty())
        return std::nullopt;
    // A target in another window has no place in this root's coordinates. The root itself is
    // accepted without comparing windows.
    if (target.get() != &root && target->window() != root.window())
        return std::nullopt;
    const Font font = menuBarFont();
    std::vector<double> widths;
    double total = 0;
    for (const auto& title : titles) {
        const double width = TextLayout(title, font, 1000, 1).size().width + 2 * kMenuItemPadding;
        widths.push_back(width);
        total += width;
    }
    const Rect rect = target.get() == &root ? targetRect_ : target->convertRect(targetRect_, &root);
    const Rect bounds = root.bounds();
    Bar bar;
    bar.targetMidX = rect.x() + rect.width() / 2;
    // Centres the bar on the target but keeps it 4 points inside the root. In a root 320 wide, a
    // bar of 100 around a middle of 20 would start at -30 and is moved to 4. For a bar of 400 the
    // upper limit would be -84, below the lower one, which std::clamp does not allow; the max
    // raises it to 4.
    const double left = std::clamp(bar.targetMidX - total / 2, bounds.x() + 4,
        std::max(bounds.x() + 4, bounds.x() + bounds.width() - total - 4));
    // Above the target when there is room, else below it.
    bar.above = rect.y() - kMenuBarHeight - kMenuArrow >= bounds.y();
    // Above takes 44 points, bar and arrow together. A target at y 100 puts the bar at 56; one at
    // y 30 and 20 high, in a root starting at 0, puts it below, at 58.
    const double top = bar.above ? rect.y() - kMenuBarHeight - kMenuArrow : rect.y() + rect.height() + kMenuArrow;
    bar.frame = { left, top, total, kMenuBarHeight };
    double x = left;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        bar.items.push_back({ titles[i], Rect(x, top, widths[i], kMenuBarHeight) });
        x += widths[i];
    }
    return bar;
}

std::optional<std::string> MenuController::itemAt(const View& root, Point point) const
{
    const auto bar = barIn(root);
    if (!bar)
        return std::nullopt;
    // Only the item frames count, so a touch on the arrow finds nothing.
    for (const auto& [title, frame] : bar->items)
        if (frame.contains(point))
            return title;
    return std::nullopt;
}

void MenuController::drawOver(const View& root, Canvas& canvas) const
{
    const auto bar = barIn(root);
    if (!bar)
        return;
    const Font font = menuBarFont();
    const Rect& frame = bar->frame;
    const double top = frame.y();
    const Color fill = Color::rgb(32, 32, 32, 0.92);
    canvas.fillRoundedRect(frame, 6, fill);
    Path arrow;
    const double tipY = bar->above ? top + kMenuBarHeight + kMenuArrow : top - kMenuArrow;
    const double baseY = bar->above ? top + kMenuBarHeight : top;
    // The arrow follows the target's middle, not the bar's, and stops short of the rounded
    // corners. With the bar starting at 4 and the target's middle at 10, the arrow centres on 18
    // and its base starts at 10, where the corner ends.
    const double arrowX = std::clamp(bar->targetMidX, frame.x() + kMenuArrow + 6, frame.x() + frame.width() - kMenuArrow - 6);
    arrow.moveTo({ arrowX - kMenuArrow, baseY });
    arrow.lineTo({ arrowX, tipY });
    arrow.lineTo({ arrowX + kMenuArrow, baseY });
    arrow.close();
    canvas.fillPath(arrow, fill);
    for (std::size_t i = 0; i < bar->items.size(); ++i) {
        const auto& [title, itemFrame] = bar->items[i];
        // The line stands at an item's left edge, so the first item has none.
        if (i > 0)
            canvas.drawLine({ itemFrame.x(), top + 8 }, { itemFrame.x(), top + kMenuBarHeight - 8 }, Color::white(1, 0.35));
        const double textHeight = TextLayout(title, font, itemFrame.width(), 1).size().height;
        canvas.drawText(title, { itemFrame.x(), top + (kMenuBarHeight - textHeight) / 2, itemFrame.width(), textHeight }, font,
            Color::whiteColor(), TextAlignment::Center, 1);
    }
}

} // namespace platform
