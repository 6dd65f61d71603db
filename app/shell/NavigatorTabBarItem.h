#pragma once
#include <memory>
#include <string>

namespace platform {
class Image;
}

// What one tab shows in the bar: its title and its two pictures.
struct NavigatorTabBarItem {
    std::string title;
    std::shared_ptr<platform::Image> selectedImage;
    std::shared_ptr<platform::Image> unselectedImage;
};
