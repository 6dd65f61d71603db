#pragma once
#include "platform/ui/View.h"

namespace platform {

class PanGestureRecognizer;
class PinchGestureRecognizer;
class ScrollView;

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView&) { }
    virtual void scrollViewWillBeginDragging(ScrollView&) { }
    // May move the offset where the scroll comes to rest.
    virtual void scrollViewWillEndDragging(ScrollView&, Point /*velocity*/, Point& /*targetContentOffset*/) { }
    virtual void scrollViewDidEndDragging(ScrollView&, bool /*willDecelerate*/) { }
    virtual void scrollViewWillBeginDecelerating(ScrollView&) { }
    virtual void scrollViewDidEndDecelerating(ScrollView&) { }
    virtual void scrollViewDidEndScrollingAnimation(ScrollView&) { }
    // The view that zooms; none keeps the content at its size.
    virtual std::shared_ptr<View> viewForZoomingInScrollView(ScrollView&) { return nullptr; }
    // Before a pinch starts zooming `view`.
    virtual void scrollViewWillBeginZooming(ScrollView&, View* /*view*/) { }
    // After every change of the zoom scale, pinched or set.
    virtual void scrollViewDidZoom(ScrollView&) { }
    // When a pinch has ended (after springing back to a limit) and when an
    // animated zoom has finished.
    virtual void scrollViewDidEndZooming(ScrollView&, View* /*view*/, double /*scale*/) { }
};

// A view whose bounds origin is the content offset. Dragging goes through its
// own pan recogniser (so a drag over a button cancels the button's touch).
// Deceleration and animated scrolls apply the end offset at once and report
// their end after kDecelerationDuration on the main loop's clock.
//
// Zooming scales the delegate's viewForZoomingInScrollView, placed at the
// content's top-left, and makes its scaled size the content size. Pinching
// zooms once the maximum scale is above the minimum, keeping the point
// under the fingers there; with bouncesZoom it may pass a limit and springs
// back to it when the fingers lift.
class ScrollView : public View {
public:
    explicit ScrollView(Rect frame = {});
    ~ScrollView() override;

    static constexpr double kDecelerationDuration = 0.3;

    Size contentSize() const { return contentSize_; }
    void setContentSize(Size size);
    Point contentOffset() const { return bounds().origin; }
    void setContentOffset(Point offset, bool animated = false);
    EdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(EdgeInsets insets);
    EdgeInsets scrollIndicatorInsets() const { return indicatorInsets_; }
    void setScrollIndicatorInsets(EdgeInsets insets) { indicatorInsets_ = insets; }
    // The range of offsets the content may rest at.
    Point minimumContentOffset() const;
    Point maximumContentOffset() const;
    void scrollRectToVisible(Rect rect, bool animated);

    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool on);
    bool isPagingEnabled() const { return paging_; }
    void setPagingEnabled(bool on) { paging_ = on; }
    bool bounces() const { return bounces_; }
    void setBounces(bool on) { bounces_ = on; }
    bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
    void setAlwaysBounceVertical(bool on) { alwaysBounceVertical_ = on; }
    bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
    void setAlwaysBounceHorizontal(bool on) { alwaysBounceHorizontal_ = on; }
    bool showsVerticalScrollIndicator() const { return showsVertical_; }
    void setShowsVerticalScrollIndicator(bool on) { showsVertical_ = on; }
    bool showsHorizontalScrollIndicator() const { return showsHorizontal_; }
    void setShowsHorizontalScrollIndicator(bool on) { showsHorizontal_ = on; }
    bool scrollsToTop() const { return scrollsToTop_; }
    void setScrollsToTop(bool on) { scrollsToTop_ = on; }
    bool isDragging() const { return dragging_; }
    bool isDecelerating() const { return decelerating_; }
    bool isTracking() const { return dragging_; }

    void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) { scrollDelegate_ = std::move(delegate); }
    std::shared_ptr<ScrollViewDelegate> scrollDelegate() const { return scrollDelegate_.lock(); }
    std::shared_ptr<PanGestureRecognizer> panGestureRecognizer();
    // Runs after every change of the content offset, however it came about
    // (the delegate hears it too); one observer per scroll view.
    void setContentOffsetObserver(std::function<void()> observer) { offsetObserver_ = std::move(observer); }
    const std::function<void()>& contentOffsetObserver() const { return offsetObserver_; }

    // --- Zooming ---
    static constexpr double kZoomAnimationDuration = 0.3;
    // Limits above zero; values that are not are ignored.
    double minimumZoomScale() const { return minimumZoomScale_; }
    void setMinimumZoomScale(double scale);
    double maximumZoomScale() const { return maximumZoomScale_; }
    void setMaximumZoomScale(double scale);
    double zoomScale() const { return zoomScale_; }
    // Kept within the limits, about the centre of what shows.
    void setZoomScale(double scale, bool animated = false);
    // Shows `rect` of the zooming view as large as fits, within the limits.
    void zoomToRect(Rect rect, bool animated);
    bool bouncesZoom() const { return bouncesZoom_; }
    void setBouncesZoom(bool on) { bouncesZoom_ = on; }
    bool isZooming() const { return zooming_; }
    bool isZoomBouncing() const { return zoomBouncing_; }
    // None while the limits leave nothing to zoom.
    std::shared_ptr<PinchGestureRecognizer> pinchGestureRecognizer();

protected:
    // Subclasses (tables, collections) realise content for the new offset.
    virtual void didScroll();
    void describe(std::string& line) const override;
    void didMoveToSuperview() override;

private:
    struct PinchGate;

    void handlePan(PanGestureRecognizer& pan);
    void handlePinch(PinchGestureRecognizer& pinch);
    Point clamp(Point p) const;
    std::shared_ptr<View> zoomingView() const;
    // Scales the zooming view and puts its point `anchor` at `shownAt` of the
    // visible area (clamped to the content).
    void applyZoom(const std::shared_ptr<View>& view, double scale, Point anchor, Point shownAt);
    void endZoomAfter(double seconds);
    void updatePinch();

    Size contentSize_;
    EdgeInsets contentInset_;
    EdgeInsets indicatorInsets_;
    std::weak_ptr<ScrollViewDelegate> scrollDelegate_;
    std::function<void()> offsetObserver_;
    std::shared_ptr<PanGestureRecognizer> pan_;
    Point dragStart_;
    std::uint64_t settleGeneration_ = 0;
    bool scrollEnabled_ = true;
    bool paging_ = false;
    bool bounces_ = true;
    bool alwaysBounceVertical_ = false;
    bool alwaysBounceHorizontal_ = false;
    bool showsVertical_ = true;
    bool showsHorizontal_ = true;
    bool scrollsToTop_ = true;
    bool dragging_ = false;
    bool decelerating_ = false;
    std::shared_ptr<PinchGestureRecognizer> pinch_;
    std::shared_ptr<PinchGate> pinchGate_;
    double minimumZoomScale_ = 1;
    double maximumZoomScale_ = 1;
    double zoomScale_ = 1;
    double pinchStartScale_ = 1;
    Point pinchAnchor_;  // the zooming view's point under the fingers
    Point pinchShownAt_;  // where the fingers were, from the visible top-left
    std::uint64_t zoomGeneration_ = 0;
    bool bouncesZoom_ = true;
    bool zooming_ = false;
    bool zoomBouncing_ = false;
};

} // namespace platform
