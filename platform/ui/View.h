#pragma once
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/Responder.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class Canvas;
class GestureRecognizer;
class LayoutConstraint;
class ViewController;
enum class LayoutConstraintAxis : int;  // in LayoutConstraint.h

// How a view follows its superview's size changes (frame-based layout).
namespace Autoresizing {
constexpr unsigned None = 0;
constexpr unsigned FlexibleLeftMargin = 1 << 0;
constexpr unsigned FlexibleWidth = 1 << 1;
constexpr unsigned FlexibleRightMargin = 1 << 2;
constexpr unsigned FlexibleTopMargin = 1 << 3;
constexpr unsigned FlexibleHeight = 1 << 4;
constexpr unsigned FlexibleBottomMargin = 1 << 5;
}

enum class ContentMode { ScaleToFill, ScaleAspectFit, ScaleAspectFill, Center, Top, Bottom, Left, Right };

// Returned by intrinsicContentSize() for an axis the content does not size.
constexpr double kNoIntrinsicMetric = -1;

// A view's transform about its centre. Scaling is what the screens zoom and
// pop views with; drawing, hit-testing and coordinate conversion honour it.
struct AffineTransform {
    double sx = 1, sy = 1;

    static AffineTransform identity() { return {}; }
    static AffineTransform makeScale(double sx, double sy) { return { sx, sy }; }
    bool isIdentity() const { return sx == 1 && sy == 1; }
    bool operator==(const AffineTransform&) const = default;
};

// A rectangle of the screen in a retained tree. The superview owns its
// subviews; the back-reference is weak. Create views with std::make_shared.
class View : public Responder {
public:
    explicit View(Rect frame = {});
    ~View() override;

    // --- Geometry ---
    Rect frame() const { return frame_; }
    void setFrame(Rect frame);
    Rect bounds() const { return bounds_; }
    void setBounds(Rect bounds);
    Point center() const { return frame_.center(); }
    void setCenter(Point center);
    unsigned autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool on) { autoresizesSubviews_ = on; }
    // The frame becomes the bounds scaled about the centre; the bounds stay.
    // Negative or non-finite factors are ignored.
    AffineTransform transform() const { return transform_; }
    void setTransform(AffineTransform transform);

    // --- Look ---
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    double alpha() const { return alpha_; }
    void setAlpha(double alpha);
    Color backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(Color color);
    Color tintColor() const;
    void setTintColor(Color color);
    // Runs on every view whose shown tint changed: its own or an inherited
    // one set, or the view moved under another tint.
    virtual void tintColorDidChange() { }
    bool clipsToBounds() const { return clipsToBounds_; }
    void setClipsToBounds(bool clips) { clipsToBounds_ = clips; }
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque) { opaque_ = opaque; }
    ContentMode contentMode() const { return contentMode_; }
    void setContentMode(ContentMode mode) { contentMode_ = mode; }
    // The layer's visible properties.
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius) { cornerRadius_ = radius; }
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double width) { borderWidth_ = width; }
    Color borderColor() const { return borderColor_; }
    void setBorderColor(Color color) { borderColor_ = color; }
    bool masksToBounds() const { return clipsToBounds_; }
    void setMasksToBounds(bool masks) { clipsToBounds_ = masks; }
    Color shadowColor() const { return shadowColor_; }
    void setShadowColor(Color color) { shadowColor_ = color; }
    double shadowOpacity() const { return shadowOpacity_; }
    void setShadowOpacity(double opacity) { shadowOpacity_ = opacity; }
    Size shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(Size offset) { shadowOffset_ = offset; }
    double shadowRadius() const { return shadowRadius_; }
    void setShadowRadius(double radius) { shadowRadius_ = radius; }

    // --- Identity ---
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    std::shared_ptr<View> viewWithTag(int tag);
    const std::string& accessibilityIdentifier() const { return accessibilityIdentifier_; }
    void setAccessibilityIdentifier(std::string id) { accessibilityIdentifier_ = std::move(id); }
    const std::string& accessibilityLabel() const { return accessibilityLabel_; }
    void setAccessibilityLabel(std::string label) { accessibilityLabel_ = std::move(label); }
    // The kit marks its toast views so that tests and the console can find
    // the message on screen.
    bool isToast() const { return isToast_; }
    void setIsToast(bool toast) { isToast_ = toast; }
    // The class name shown in screen dumps (demangled, without "platform::").
    std::string className() const;
    // Objects that additions keep with a view under a key, held as long as
    // the view (or until replaced; nullptr removes).
    std::shared_ptr<void> associatedObject(const std::string& key) const;
    void setAssociatedObject(const std::string& key, std::shared_ptr<void> object);

    // --- Tree ---
    // Empty while the superview is still being constructed; superviewPtr()
    // works then too.
    std::shared_ptr<View> superview() const;
    View* superviewPtr() const { return superview_; }
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    void addSubview(const std::shared_ptr<View>& view);
    void insertSubview(const std::shared_ptr<View>& view, std::size_t index);
    void insertSubviewAbove(const std::shared_ptr<View>& view, const View* sibling);
    void insertSubviewBelow(const std::shared_ptr<View>& view, const View* sibling);
    void removeFromSuperview();
    void bringSubviewToFront(const View* view);
    void sendSubviewToBack(const View* view);
    void exchangeSubviews(std::size_t first, std::size_t second);
    bool isDescendantOf(const View* view) const;
    Window* window() const;
    std::shared_ptr<View> sharedFromThis() { return std::static_pointer_cast<View>(shared_from_this()); }

    // --- Layout ---
    void setNeedsLayout();
    bool needsLayout() const { return needsLayout_; }
    void layoutIfNeeded();
    virtual void layoutSubviews();
    virtual Size sizeThatFits(Size size) const;
    void sizeToFit();
    virtual Size intrinsicContentSize() const { return { kNoIntrinsicMetric, kNoIntrinsicMetric }; }
    void invalidateIntrinsicContentSize();
    void setNeedsDisplay() { }

    // --- Constraints (held by the view that installs them) ---
    bool translatesAutoresizingMaskIntoConstraints() const { return translatesMask_; }
    void setTranslatesAutoresizingMaskIntoConstraints(bool on) { translatesMask_ = on; }
    const std::vector<std::shared_ptr<LayoutConstraint>>& constraints() const { return constraints_; }
    void addConstraint(const std::shared_ptr<LayoutConstraint>& constraint);
    void addConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);
    void removeConstraint(const LayoutConstraint* constraint);
    void removeConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);
    void updateConstraintsIfNeeded() { }
    // The smallest size that satisfies the constraints inside the view
    // (width fixed when target.width > 0).
    Size systemLayoutSizeFitting(Size target) const;
    // How strongly the view keeps its intrinsic size along an axis: hugging
    // resists growing past it, compression resistance shrinking below it.
    float contentHuggingPriorityForAxis(LayoutConstraintAxis axis) const { return hugging_[int(axis) & 1]; }
    void setContentHuggingPriority(float priority, LayoutConstraintAxis axis);
    float contentCompressionResistancePriorityForAxis(LayoutConstraintAxis axis) const { return compressionResistance_[int(axis) & 1]; }
    void setContentCompressionResistancePriority(float priority, LayoutConstraintAxis axis);

    // --- Coordinates and touches ---
    Point convertPoint(Point point, const View* to) const;
    Point convertPointFrom(Point point, const View* from) const;
    Rect convertRect(Rect rect, const View* to) const;
    Rect convertRectFrom(Rect rect, const View* from) const;
    Point convertPointToWindow(Point point) const;
    Point convertPointFromWindow(Point point) const;
    virtual std::shared_ptr<View> hitTest(Point point);
    virtual bool pointInside(Point point) const;
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool on) { userInteractionEnabled_ = on; }
    bool isMultipleTouchEnabled() const { return multipleTouch_; }
    void setMultipleTouchEnabled(bool on) { multipleTouch_ = on; }
    // Lets a view refuse a recogniser of an ancestor (controls keep their
    // own taps).
    virtual bool gestureRecognizerShouldBegin(const GestureRecognizer&) const { return true; }

    // --- Gestures ---
    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    void removeGestureRecognizer(const GestureRecognizer* recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return recognizers_; }

    // --- Animation: the end state applies at once; completion(true) runs
    // after the duration on the main loop's clock. ---
    static void animate(double duration, const std::function<void()>& changes,
        std::function<void(bool)> completion = nullptr);
    static void animate(double duration, double delay, const std::function<void()>& changes,
        std::function<void(bool)> completion = nullptr);
    static void performWithoutAnimation(const std::function<void()>& changes) { changes(); }
    static void setAnimationsEnabled(bool enabled);
    static bool areAnimationsEnabled();

    // --- Looking at it ---
    // Indented text: class, frame, texts and states, one line per view.
    std::string dump() const;
    // Draws the view's own content into its bounds (the canvas is already
    // translated to the view); the renderer draws background, border and
    // subviews around it.
    virtual void drawContent(Canvas& canvas) const;
    // Whether the view and all its ancestors show (not hidden, not fully
    // transparent).
    bool isVisibleInTree() const;

    // --- Responder ---
    Responder* nextResponder() const override;
    Window* responderWindow() const override { return window(); }

    // The controller whose root view this is.
    std::shared_ptr<ViewController> viewController() const { return controller_.lock(); }
    void setViewController(std::weak_ptr<ViewController> controller) { controller_ = std::move(controller); }

protected:
    // Extra words for the dump line after class and frame (text, states).
    virtual void describe(std::string& line) const;
    virtual void willMoveToSuperview(View*) { }
    virtual void didMoveToSuperview() { }
    virtual void didMoveToWindow() { }
    virtual void boundsSizeChanged(Size) { }

private:
    void dumpInto(std::string& out, int depth) const;
    void attach(const std::shared_ptr<View>& view, std::size_t index);
    void resizeSubviews(Size oldSize);
    void notifyWindowChange(Window* oldWindow);
    // Tells the view and the descendants that inherit its tint.
    void notifyTintChange();
    // Whether this view or an ancestor is scaled, and the product of their
    // factors (one unit of this view in window points).
    bool isScaledInTree() const;
    Size scaleInWindow() const;

    Rect frame_;
    Rect bounds_;
    View* superview_ = nullptr;  // cleared by the superview when it goes
    std::vector<std::shared_ptr<View>> subviews_;
    std::vector<std::shared_ptr<LayoutConstraint>> constraints_;
    float hugging_[2] = { 250, 250 };                 // horizontal, vertical
    float compressionResistance_[2] = { 750, 750 };
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
    std::weak_ptr<ViewController> controller_;
    unsigned autoresizingMask_ = Autoresizing::None;
    bool autoresizesSubviews_ = true;
    bool hidden_ = false;
    double alpha_ = 1;
    Color backgroundColor_ = Color::clear();
    std::optional<Color> tintColor_;
    std::vector<std::pair<std::string, std::shared_ptr<void>>> associated_;
    bool clipsToBounds_ = false;
    bool opaque_ = true;
    ContentMode contentMode_ = ContentMode::ScaleToFill;
    double cornerRadius_ = 0;
    double borderWidth_ = 0;
    Color borderColor_ = Color::black();
    Color shadowColor_ = Color::black();
    double shadowOpacity_ = 0;
    Size shadowOffset_ { 0, -3 };
    double shadowRadius_ = 3;
    int tag_ = 0;
    std::string accessibilityIdentifier_;
    std::string accessibilityLabel_;
    bool isToast_ = false;
    bool needsLayout_ = true;
    // This view or one below it waits for layout: a pass skips clean branches.
    bool subtreeNeedsLayout_ = true;
    bool translatesMask_ = true;
    bool userInteractionEnabled_ = true;
    bool multipleTouch_ = false;
    AffineTransform transform_;
};

// A view that calls `onLayout` after laying its subviews out: the root of a
// screen that places its parts by hand whenever its size changes.
class LayoutNotifyingView : public View {
public:
    using View::View;
    std::function<void()> onLayout;
    void layoutSubviews() override;
};

// "(x y; w h)" with at most two decimals, as the dumps show frames.
std::string describeRect(const Rect& rect);

} // namespace platform
