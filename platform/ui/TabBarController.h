#pragma once
#include "platform/ui/ViewController.h"

namespace platform {

class TabBarController;

class TabBarControllerDelegate {
public:
    virtual ~TabBarControllerDelegate() = default;
    virtual bool tabBarControllerShouldSelect(TabBarController&, ViewController&) { return true; }
    virtual void tabBarControllerDidSelect(TabBarController&, ViewController&) { }
};

// A container that shows one of its child screens at a time. The product
// draws its own tab bar; this only swaps the children (with their appearance
// callbacks) and leaves tabBarHeight() points free at the bottom for it.
class TabBarController : public ViewController {
public:
    TabBarController();
    ~TabBarController() override;

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return tabs_; }
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers);
    std::size_t selectedIndex() const { return selected_; }
    // Refused (false) when out of range or when the delegate says no.
    bool setSelectedIndex(std::size_t index);
    std::shared_ptr<ViewController> selectedViewController() const;
    bool setSelectedViewController(const std::shared_ptr<ViewController>& controller);
    double tabBarHeight() const { return tabBarHeight_; }
    void setTabBarHeight(double height);
    void setDelegate(std::weak_ptr<TabBarControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    void loadView() override;
    std::vector<std::shared_ptr<ViewController>> appearanceChildren() const override;

private:
    void show(std::size_t index);
    Rect childFrame() const;

    std::vector<std::shared_ptr<ViewController>> tabs_;
    std::weak_ptr<TabBarControllerDelegate> delegate_;
    std::size_t selected_ = 0;
    double tabBarHeight_ = 0;
};

} // namespace platform
