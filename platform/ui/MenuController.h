#pragma once
#include "platform/graphics/Geometry.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class Canvas;
class View;

// Posted when a shown edit menu goes away.
constexpr const char* kMenuControllerDidHideMenuNotification = "UIMenuControllerDidHideMenuNotification";

// An item a screen adds to the edit menu, after the system's own.
struct MenuItem {
    std::string title;
    std::function<void()> action;
};

enum class MenuArrowDirection { Default = 0, Up, Down, Left, Right };

// The shared edit menu (Copy, ...) that views point at a rectangle of theirs
// on a long press. The system draws it over the screen (here: over the
// window's frames and pictures, see drawOver) and takes the finger on its
// items; the rest is state that views and tests read. Main thread only.
class MenuController {
public:
    static MenuController& shared();

    MenuController(const MenuController&) = delete;
    MenuController& operator=(const MenuController&) = delete;

    void setTargetRect(Rect rect, const std::shared_ptr<View>& inView);
    Rect targetRect() const { return targetRect_; }
    std::shared_ptr<View> targetView() const { return targetView_.lock(); }
    MenuArrowDirection arrowDirection() const { return arrowDirection_; }
    void setArrowDirection(MenuArrowDirection direction) { arrowDirection_ = direction; }

    bool isMenuVisible() const { return visible_; }
    // Hiding a shown menu posts the did-hide notice.
    void setMenuVisible(bool visible, bool animated = false);

    const std::vector<MenuItem>& menuItems() const { return items_; }
    // New items drop the previous responder's say below.
    void setMenuItems(std::vector<MenuItem> items)
    {
        items_ = std::move(items);
        canPerformAction = nullptr;
    }
    // The first responder's say on each item as the menu shows: the items it
    // cannot perform are left out. Empty: every item shows.
    std::function<bool(const std::string& title)> canPerformAction;
    // The items the shown menu offers.
    std::vector<std::string> visibleItemTitles() const;
    // A tap on the shown menu's item of that title: the menu hides, then the
    // item's action runs. False when no shown item has the title.
    bool performItem(const std::string& title);

    // Pictures of the screen: the shown menu drawn over the drawing of the
    // view that holds its target (a bar of the offered titles pointing at
    // the target rectangle), in that view's coordinates.
    void drawOver(const View& root, Canvas& canvas) const;
    // The shown item drawn at the point of that view (as drawOver places
    // them), for a finger on the screen; nothing off the items.
    std::optional<std::string> itemAt(const View& root, Point point) const;

private:
    struct Bar {
        Rect frame;
        bool above = true;
        double targetMidX = 0;
        std::vector<std::pair<std::string, Rect>> items;
    };
    // Where the shown menu lies in the view's coordinates; nothing when it
    // shows nowhere in it.
    std::optional<Bar> barIn(const View& root) const;

    MenuController() = default;

    Rect targetRect_;
    std::weak_ptr<View> targetView_;
    MenuArrowDirection arrowDirection_ = MenuArrowDirection::Default;
    bool visible_ = false;
    std::vector<MenuItem> items_;
};

} // namespace platform
