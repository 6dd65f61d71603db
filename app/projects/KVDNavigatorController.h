#pragma once
#include <memory>
#include <vector>

#include "SDK/customViews/KVDViewController.h"

namespace platform {
class Button;
}

// The project module's frame: the project list or the me page in its
// container, switched by the two tabs at its bottom; each child is made once
// and kept, so switching keeps its state. Screens deep inside the module
// (a left project or team, a deleted project) ask it to return to it.
class KVDNavigatorController : public KVDViewController {
public:
    static constexpr const char* kShouldPopToProjectRootNotification = "KVDShouldPopToProjectRootNotification";
    static constexpr double kPopDelay = 1;
    static constexpr double kTabBarHeight = 49;
    static constexpr const char* kProjectsTab = "项目";
    static constexpr const char* kMeTab = "我的";

    // Posts the notification on the main queue: at once, or a second later
    // so that a success message shows first.
    static void popToProjectRootImmediately(bool immediately);

    KVDNavigatorController();
    ~KVDNavigatorController() override;

    int selectedIndex() const { return selectedIndex_; }
    void tapTabBarItemButton(const std::shared_ptr<platform::Button>& sender);
    std::shared_ptr<platform::ViewController> projectViewController();
    std::shared_ptr<platform::ViewController> aboutMeViewController();
    const std::shared_ptr<platform::View>& container() const { return container_; }
    const std::shared_ptr<platform::Button>& tabBarProjectListButton() const { return tabBarProjectListButton_; }
    const std::shared_ptr<platform::Button>& tabBarMeButton() const { return tabBarMeButton_; }

    void viewDidLoad() override;

private:
    void addViewControllerAsSubviewController(const std::shared_ptr<platform::ViewController>& child);
    void updateNaviBar(const std::shared_ptr<platform::ViewController>& child);
    void swithViewTo(int index);
    void removeChildView();

    int selectedIndex_ = -1;
    std::shared_ptr<platform::ViewController> projectViewController_;
    std::shared_ptr<platform::ViewController> aboutMeViewController_;
    std::shared_ptr<platform::View> container_;
    std::shared_ptr<platform::Button> tabBarProjectListButton_;
    std::shared_ptr<platform::Button> tabBarMeButton_;
    std::vector<std::shared_ptr<platform::Button>> tabBarButtonsArray_;
};
