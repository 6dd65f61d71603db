#pragma once
#include <string>

// What one tab shows in the bar: its title and the names of its two pictures
// in the main bundle. The bar decodes a picture when it first shows it: a
// launch draws only one of each tab's two.
struct NavigatorTabBarItem {
    std::string title;
    std::string selectedImageName;
    std::string unselectedImageName;

    bool operator==(const NavigatorTabBarItem&) const = default;
};
