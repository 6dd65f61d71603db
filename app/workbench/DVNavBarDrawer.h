#pragma once
#include <memory>

#include "platform/ui/View.h"

namespace platform {
class Control;
}
class WorkMenuController;

class DVNavBarDrawerDelegate {
public:
    virtual ~DVNavBarDrawerDelegate() = default;
    virtual void theBtnPressed(platform::View& /*sender*/) { }
    virtual void theBGMaskTapped() { }
};

// The compose drawer: a 250-point panel that slides down under the
// workbench's navigation bar over a dimming mask, holding the compose menu
// (the same menu the tab frame's centre button shows). Opening lays the
// menu's entries out afresh, so a change of the announcement right shows
// the next time; opening and closing take 0.4 s; closing, whatever started
// it, tells the delegate. Main thread.
class DVNavBarDrawer : public platform::View {
public:
    static constexpr double kHeight = 250;
    static constexpr double kAnimationSeconds = 0.4;
    static constexpr double kMaskAlpha = 0.3;

    static std::shared_ptr<DVNavBarDrawer> initWithView(const std::shared_ptr<platform::View>& host);
    DVNavBarDrawer();

    void openNavBarDrawer();
    void closeNavBarDrawer();
    void setMaskFrame(platform::Rect frame);
    bool isOpen() const { return isOpen_; }
    void maskTapped();
    // The compose menu's tap: closes, then tells the delegate.
    void dismiss();

    void setDelegate(std::weak_ptr<DVNavBarDrawerDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<platform::Control> mask() const { return mask_; }
    const std::shared_ptr<WorkMenuController>& workMenuController() const { return workMenuController_; }

    void layoutSubviews() override;

private:
    void build(const std::shared_ptr<platform::View>& host);

    bool isOpen_ = false;
    std::shared_ptr<platform::Control> mask_;
    std::shared_ptr<WorkMenuController> workMenuController_;
    std::weak_ptr<DVNavBarDrawerDelegate> delegate_;
};
