#pragma once

class NavigatorTabBarItemView;

// Told when an item view of the tab bar is pressed.
class NavigatorTabBarItemViewDelegate {
public:
    virtual ~NavigatorTabBarItemViewDelegate() = default;
    virtual void navigatorTabBarItemViewPressed(NavigatorTabBarItemView& itemView) = 0;
};
