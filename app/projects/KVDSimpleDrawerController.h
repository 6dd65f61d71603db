#pragma once
#include <memory>

#include "SDK/customViews/KVDViewController.h"
#include "platform/graphics/Geometry.h"

namespace platform {
class NavigationController;
class PanGestureRecognizer;
class View;
}

// The frame of an opened project: the board in the centre and the project's
// information in a right drawer that slides in over a dimming mask. Each pane
// is a navigation stack of its own, so the outer bar hides while this shows.
// Main thread.
class KVDSimpleDrawerController : public KVDViewController {
public:
    static constexpr double kRightInset = 36;
    static constexpr double kSlideDuration = 0.25;
    static constexpr double kDismissDuration = 0.6;
    static constexpr double kMaskOpacity = 0.3;
    // A settle after a drag never runs slower than this many points a second.
    static constexpr double kSettleSpeedFloor = 500;
    // The settle when the finger's speed gives none (still, leftward, not a
    // number); also the longest a settle may take.
    static constexpr double kFixedSettleDuration = 0.25;
    static constexpr double kLongestSettleDuration = 0.6;
    static constexpr const char* kUsageCode = "M0066";

    // Any of the three may be nil; a screen that is not a stack becomes the
    // root of a new one.
    static std::shared_ptr<KVDSimpleDrawerController> instanceWithLeftViewController(
        const std::shared_ptr<platform::ViewController>& left, const std::shared_ptr<platform::ViewController>& center,
        const std::shared_ptr<platform::ViewController>& right);

    // The settle after a drag of `distance` points beyond the open place
    // with the finger at `velocity` points a second (rightward positive).
    static double settleDuration(double distance, double velocity);

    void showRightDrawer();
    void dismissRightDrawer();
    void dismiss();
    void layoutRightViewControllerSize();
    double rightViewControllerWidth() const;
    bool isRightDrawerOpen() const { return rightOpen_; }

    const std::shared_ptr<platform::NavigationController>& leftViewController() const { return left_; }
    const std::shared_ptr<platform::NavigationController>& centerViewController() const { return center_; }
    const std::shared_ptr<platform::NavigationController>& rightViewController() const { return right_; }
    std::shared_ptr<platform::View> maskView();
    // The duration the last settle after a drag took.
    double lastSettleDuration() const { return lastSettleDuration_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void shadowViewPanned(platform::PanGestureRecognizer& pan);
    void swipContainnerViewwithTime(double duration, bool dismiss);
    double openCenterX() const;

    std::shared_ptr<platform::NavigationController> left_;
    std::shared_ptr<platform::NavigationController> center_;
    std::shared_ptr<platform::NavigationController> right_;
    std::shared_ptr<platform::View> mask_;
    platform::Point touchOffset_;
    double lastSettleDuration_ = 0;
    bool rightOpen_ = false;
    bool placed_ = false;
};

// The drawer holding the screen: first along the presenting screens, then
// along the parents; nil when neither holds one.
std::shared_ptr<KVDSimpleDrawerController> kvd_drawerController(const platform::ViewController& controller);
