#pragma once

class NavigatorTabBar;

// Told by the tab bar which tab the user chose.
class NavigatorTabBarDelegate {
public:
    virtual ~NavigatorTabBarDelegate() = default;
    virtual void tabBarDidSelectTab(NavigatorTabBar& tabBar, int index) = 0;
};
