#pragma once
#include <functional>
#include <limits>
#include <memory>

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Geometry.h"

namespace platform {
class ScrollView;
class View;
}

// Scrolls a scroll view by itself while a view is dragged near or past one of
// its edges: a step every 1/60 s on the main loop, larger the further past.
// The step is worked out again only when the dragging code asks; between two
// finger moves every tick repeats it.
class KVDAutoScrollController : public std::enable_shared_from_this<KVDAutoScrollController> {
public:
    // Horizontal 1, vertical 2.
    static constexpr unsigned kAxisHorizontal = 1;
    static constexpr unsigned kAxisVertical = 2;
    static constexpr double kTickInterval = 1.0 / 60;
    static constexpr double kSideInset = 30;

    // (dx, dy) just applied by a tick, (0, 0) included.
    using DidScroll = std::function<void(double dx, double dy)>;

    static std::shared_ptr<KVDAutoScrollController> instanceWithScrollView(const std::shared_ptr<platform::ScrollView>& scrollView,
                                                                           const std::shared_ptr<platform::View>& draggingView);
    KVDAutoScrollController() = default;
    ~KVDAutoScrollController();
    KVDAutoScrollController(const KVDAutoScrollController&) = delete;
    KVDAutoScrollController& operator=(const KVDAutoScrollController&) = delete;

    // Idle again, following the given view.
    void prepareAutoScrollForDraggingView(const std::shared_ptr<platform::View>& draggingView);
    // At every finger move: takes the block, works the step out and starts or
    // stops the ticks by it.
    void autoScrollIfNeededWhileDo(DidScroll block);
    void endAutoScroll();
    bool isAutoScrolling() const { return distanceToScroll_.x != 0 || distanceToScroll_.y != 0; }
    bool isTicking() const { return timer_ != 0; }

    unsigned scrollAxis() const { return scrollAxis_; }
    void setScrollAxis(unsigned axis) { scrollAxis_ = axis; }
    platform::Point speedLimit() const { return speedLimit_; }
    void setSpeedLimit(platform::Point limit) { speedLimit_ = limit; }
    platform::Point distanceToScroll() const { return distanceToScroll_; }

    // --- The arithmetic, for any frames ---
    // The step per tick for a gap to an edge (negative past it).
    static float stepForGap(double gap);
    // The step for the dragged frame (already inset and in the scroll view's
    // superview) against the scroll view's frame, within the limit.
    static platform::Point distanceForFrames(platform::Rect dragged, platform::Rect scroller, platform::Point limit);
    // The offset after one step, kept inside the content.
    static platform::Point steppedOffset(platform::Point offset, platform::Point step, unsigned axis, platform::Size content,
                                         platform::Size visible);

    // One tick (the timer's work).
    void autoScrollTimerFired();

private:
    void updateDistanceToScroll();
    void stopTimer();

    std::weak_ptr<platform::ScrollView> scrollView_;
    std::weak_ptr<platform::View> draggingView_;
    unsigned scrollAxis_ = kAxisHorizontal | kAxisVertical;
    platform::Point speedLimit_ { std::numeric_limits<float>::max(), std::numeric_limits<float>::max() };
    platform::Point distanceToScroll_;
    platform::RunLoop::TimerId timer_ = 0;
    DidScroll didScrollBlock_;
};

// --- What callers use: one controller kept per scroll view ---
// A new controller for the scroll view and the view, in place of any earlier.
void kvdas_prepareAutoScrollForDraggingView(platform::ScrollView& scrollView, const std::shared_ptr<platform::View>& draggingView);
// Without a controller each of these does nothing and the queries answer
// false, 0 and (0, 0).
void kvdas_autoScrollIfNeededWhileDo(platform::ScrollView& scrollView, KVDAutoScrollController::DidScroll block);
void kvdas_endAutoScroll(platform::ScrollView& scrollView);
bool kvdas_isAutoScrolling(const platform::ScrollView& scrollView);
unsigned kvdas_scrollAxis(const platform::ScrollView& scrollView);
void setKvdas_scrollAxis(platform::ScrollView& scrollView, unsigned axis);
platform::Point kvdas_speadLimit(const platform::ScrollView& scrollView);
void setKvdas_speadLimit(platform::ScrollView& scrollView, platform::Point limit);
std::shared_ptr<KVDAutoScrollController> kvdas_controller(const platform::ScrollView& scrollView);
