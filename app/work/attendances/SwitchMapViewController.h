#pragma once
#include <functional>
#include <memory>

#include "platform/ui/ViewController.h"

namespace platform {
class Button;
class Control;
class View;
} // namespace platform

// The menu with which the location picker's user chooses where the position
// is read: Baidu, AMap or the system (LocationSource 0, 1, 2). It keeps no
// choice of its own: the caller passes the code in use and stores the one it
// gets back. One menu for the whole process, laid over the key window.
class SwitchMapViewController : public platform::ViewController {
public:
    using Callback = std::function<void(int selector)>;
    // The choice buttons' tags; the code is the tag modulo 1000.
    static constexpr int kBaiduTag = 1000;
    static constexpr int kGaodeTag = 1001;
    static constexpr int kIOSTag = 1002;

    static std::shared_ptr<SwitchMapViewController> instance();
    static void showSwitchMapWithSel(int selector, Callback callBack);
    static void clearSelectedStatus();

    void selectButtonAction(platform::Button& button);
    void maskControlAction();
    void closeButtonAction();
    void dismissMaskView();

    bool isShowing();
    std::shared_ptr<platform::Button> baiduButton() const { return baiduButton_.lock(); }
    std::shared_ptr<platform::Button> gaodeButton() const { return gaodeButton_.lock(); }
    std::shared_ptr<platform::Button> iOSButton() const { return iOSButton_.lock(); }
    std::shared_ptr<platform::Control> mashControl() const { return mashControl_.lock(); }

    SwitchMapViewController() = default;
    SwitchMapViewController(const SwitchMapViewController&) = delete;
    SwitchMapViewController& operator=(const SwitchMapViewController&) = delete;

protected:
    void loadView() override;

private:
    void frameButton(int selector);

    std::weak_ptr<platform::Control> mashControl_;
    std::weak_ptr<platform::View> menuView_;
    std::weak_ptr<platform::Button> baiduButton_;
    std::weak_ptr<platform::Button> gaodeButton_;
    std::weak_ptr<platform::Button> iOSButton_;
    Callback theBlock_;
};
