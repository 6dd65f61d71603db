/*
 * Keeps a tree of views in which the parent owns its children through shared pointers and each
 * child points back with a raw pointer. Frame, bounds and scale are kept in step by the setters,
 * and a change of size runs down through autoresizing. Changes to the tree pass through attach and
 * removeFromSuperview, which call the move hooks and tell the branch about its new window and
 * tint. Layout is requested by marking a view and its ancestors, then done later from the top
 * down, skipping branches where nothing waits. Point conversion and hit testing climb or descend
 * the same tree.
 */
#include "platform/ui/View.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/LayoutSolver.h"
#include "platform/ui/UIAnimation.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cxxabi.h>
#include <typeinfo>

namespace platform {

namespace {

// One switch for all views: animate reads it at the moment of the call, so changing it does not
// affect delayed work already handed over.
bool animationsEnabled = true;

// Runs `step` on the subviews as they are now: a subview's step may add or
// remove siblings, or even take their superview from its own, so nothing of
// the superview is read once the walk has begun. Most views hold a handful:
// those go on the stack, and a walk copies no list to the heap.
template <typename Step>
void forSubviewsAsTheyAreNow(const std::vector<std::shared_ptr<View>>& subviews, Step step)
{
    constexpr std::size_t kOnStack = 16;
    const std::size_t count = subviews.size();
    if (count <= kOnStack) {
        // These copies also hold a reference to each subview, so one that is removed by an earlier
        // step stays alive until its own turn is over.
        std::array<std::shared_ptr<View>, kOnStack> now;
        std::copy(subviews.begin(), subviews.end(), now.begin());
        for (std::size_t i = 0; i < count; ++i)
            step(*now[i]);
        return;
    }
    for (auto& sub : std::vector<std::shared_ptr<View>>(subviews))
        step(*sub);
}

void layOutSubviewsOf(const std::vector<std::shared_ptr<View>>& subviews)
{
    forSubviewsAsTheyAreNow(subviews, [](View& sub) { sub.layoutIfNeeded(); });
}

// Prints whole numbers without decimals and others with two: 2.004 gives 2 and 2.006 gives 2.01. A
// tiny negative such as -0.001 rounds to minus zero, which is replaced so that it prints 0 and not
// -0.
std::string number(double v)
{
    char buf[48];
    if (std::fabs(v - std::round(v)) < 0.005)
        std::snprintf(buf, sizeof buf, "%.0f", std::round(v) == 0 ? 0.0 : std::round(v));
    else
        std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

} // namespace

// Gives origin, then size: a rect at 10, 20 that is 30 by 40 reads (10 20; 30 40).
std::string describeRect(const Rect& r)
{
    std::string out = "(";
    out.append(number(r.x())).append(" ").append(number(r.y())).append("; ");
    out.append(number(r.width())).append(" ").append(number(r.height())).append(")");
    return out;
}

View::View(Rect frame)
    : frame_(frame)
    , bounds_(0, 0, frame.width(), frame.height())
{
}

View::~View()
{
    // A subview may be held elsewhere and outlive this view, so its raw back pointer must be
    // cleared here or it would dangle.
    for (auto& sub : subviews_)
        sub->superview_ = nullptr;
}

std::shared_ptr<View> View::superview() const
{
    // The parent is stored as a raw pointer; a shared one is made through its weak reference,
    // which gives null when no shared pointer owns the parent.
    return superview_ ? std::static_pointer_cast<View>(superview_->weak_from_this().lock()) : nullptr;
}

// The frame is in the superview's coordinates and includes the scale, so the bounds size is the
// frame size divided by it: a frame 100 wide at scale 2 gives bounds 50 wide. When either scale is
// zero the division has no answer and the old bounds size stays.
void View::setFrame(Rect frame)
{
    Size old = bounds_.size;
    frame_ = frame;
    if (transform_.isIdentity())
        bounds_.size = frame.size;
    else if (transform_.sx > 0 && transform_.sy > 0)
        bounds_.size = { frame.width() / transform_.sx, frame.height() / transform_.sy };
    // Moving a view without changing its size needs no new layout. On a change the subviews are
    // autoresized first, so boundsSizeChanged and the later layout see them already adjusted.
    if (!(old == bounds_.size)) {
        resizeSubviews(old);
        boundsSizeChanged(old);
        setNeedsLayout();
    }
}

// The view grows or shrinks around its center, which is why the center is taken before anything
// changes. Bounds of 50 by 20 at scale 2 give a frame of 100 by 40 about the same point.
void View::setBounds(Rect bounds)
{
    Size old = bounds_.size;
    Point c = center();
    bounds_ = bounds;
    double w = bounds.width() * transform_.sx, h = bounds.height() * transform_.sy;
    frame_ = Rect(c.x - w / 2, c.y - h / 2, w, h);
    if (!(old == bounds.size)) {
        resizeSubviews(old);
        boundsSizeChanged(old);
    }
    // Unlike in setFrame, layout is asked for even when only the bounds origin has moved, as it
    // does when content scrolls.
    setNeedsLayout();
}

// Refuses negative, infinite and not-a-number scales and keeps the old transform; zero is allowed,
// and code that divides by the scale has to handle it. Only the frame follows, around the center:
// the bounds stay, so subviews are neither resized nor laid out again.
void View::setTransform(AffineTransform t)
{
    if (!std::isfinite(t.sx) || !std::isfinite(t.sy) || t.sx < 0 || t.sy < 0)
        return;
    transform_ = t;
    Point c = center();
    double w = bounds_.width() * t.sx, h = bounds_.height() * t.sy;
    frame_ = Rect(c.x - w / 2, c.y - h / 2, w, h);
}

void View::setCenter(Point c)
{
    frame_.origin = { c.x - frame_.width() / 2, c.y - frame_.height() / 2 };
}

// Spreads the change in size over the flexible parts of each subview, in proportion to their old
// lengths. When a parent grows from 100 to 120, a subview at x 10 and 60 wide has 30 to its right;
// with width and right margin flexible, the width takes 20 * 60 / 90, about 13.3, and the margin
// the rest.
void View::resizeSubviews(Size old)
{
    if (!autoresizesSubviews_)
        return;
    double dw = bounds_.width() - old.width, dh = bounds_.height() - old.height;
    for (auto& sub : subviews_) {
        unsigned m = sub->autoresizingMask_;
        // Subviews with no mask, or with translatesMask_ off, keep their frames here.
        if (m == Autoresizing::None || !sub->translatesMask_)
            continue;
        Rect f = sub->frame_;
        auto share = [](double delta, bool a, bool b, bool c, double va, double vb, double vc, double* outs) {
            double total = (a ? va : 0) + (b ? vb : 0) + (c ? vc : 0);
            int n = int(a) + int(b) + int(c);
            double parts[3] = { 0, 0, 0 };
            bool flex[3] = { a, b, c };
            double vals[3] = { va, vb, vc };
            for (int i = 0; i < 3; ++i)
                if (flex[i])
                    parts[i] = total > 0 ? delta * vals[i] / total : (n ? delta / n : 0);
            for (int i = 0; i < 3; ++i)
                outs[i] = parts[i];
        };
        double h[3], v[3];
        share(dw, m & Autoresizing::FlexibleLeftMargin, m & Autoresizing::FlexibleWidth,
            m & Autoresizing::FlexibleRightMargin, f.x(), f.width(), old.width - f.maxX(), h);
        share(dh, m & Autoresizing::FlexibleTopMargin, m & Autoresizing::FlexibleHeight,
            m & Autoresizing::FlexibleBottomMargin, f.y(), f.height(), old.height - f.maxY(), v);
        // Only the leading margin and the length are applied; the trailing margin is whatever
        // remains. Going through setFrame carries the resize on to the subview's own children, and
        // the length is kept from going below zero when the parent shrinks a lot.
        sub->setFrame(Rect(f.x() + h[0], f.y() + v[0], std::max(0.0, f.width() + h[1]), std::max(0.0, f.height() + v[1])));
    }
}

void View::setHidden(bool hidden)
{
    if (hidden_ == hidden)
        return;
    hidden_ = hidden;
    // A hidden branch must not keep the input focus, so a first responder that is this view or
    // lies below it is asked to resign. The cast gives null for a responder that is not a view,
    // and that one is left alone.
    if (hidden) {
        if (Window* w = window()) {
            auto* fr = dynamic_cast<View*>(w->firstResponder());
            if (fr && (fr == this || fr->isDescendantOf(this)))
                fr->resignFirstResponder();
        }
    }
}

void View::setAlpha(double alpha) { alpha_ = std::clamp(alpha, 0.0, 1.0); }

void View::setBackgroundColor(Color color) { backgroundColor_ = color; }

// The nearest tint set on the way up wins; a tree with none uses the default blue.
Color View::tintColor() const
{
    for (const View* v = this; v; v = v->superview_)
        if (v->tintColor_)
            return *v->tintColor_;
    return Color::rgb(0, 122, 255);
}

void View::setTintColor(Color color)
{
    // Compares the tint in effect, inherited or own, so setting a color equal to the inherited one
    // stores it without a notification.
    Color old = tintColor();
    tintColor_ = color;
    if (!(old == color))
        notifyTintChange();
}

void View::notifyTintChange()
{
    // Views may set their tint while they are being made, before anyone owns them.
    auto keep = weak_from_this().lock();
    tintColorDidChange();
    // Works on a copy of the list because tintColorDidChange may add or remove subviews. A subview
    // with its own tint shields its whole branch, since nothing changes for the views below it.
    for (auto& sub : std::vector<std::shared_ptr<View>>(subviews_))
        if (!sub->tintColor_)
            sub->notifyTintChange();
}

std::shared_ptr<void> View::associatedObject(const std::string& key) const
{
    for (auto& [k, object] : associated_)
        if (k == key)
            return object;
    return nullptr;
}

// A key has at most one entry: the old one goes first, and a null object therefore just removes
// the key.
void View::setAssociatedObject(const std::string& key, std::shared_ptr<void> object)
{
    auto it = std::find_if(associated_.begin(), associated_.end(), [&](auto& entry) { return entry.first == key; });
    if (it != associated_.end())
        associated_.erase(it);
    if (object)
        associated_.emplace_back(key, std::move(object));
}

// Searches depth first, starting with this view and then going from the back subview to the front;
// the first match wins when tags repeat.
std::shared_ptr<View> View::viewWithTag(int tag)
{
    if (tag_ == tag)
        return sharedFromThis();
    for (auto& sub : subviews_)
        if (auto found = sub->viewWithTag(tag))
            return found;
    return nullptr;
}

std::string View::className() const
{
    // typeid on a polymorphic object gives the type it really has, so a subclass reports its own
    // name without overriding anything.
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    // The demangler allocates its result with malloc, so it must be freed here; on failure the
    // pointer is null, which free accepts, and the mangled name is used.
    std::free(demangled);
    constexpr std::string_view prefix = "platform::";
    if (name.starts_with(prefix))
        name.erase(0, prefix.size());
    return name;
}

// --- Tree ---

void View::addSubview(const std::shared_ptr<View>& view)
{
    if (!view)
        return;
    // The index is the one that holds after attach has taken the view out of the list. Adding
    // again the first of three subviews gives 3 - 1 = 2, the last place once two are left.
    std::size_t index = subviews_.size();
    if (view->superview_ == this)
        --index;
    attach(view, index);
}

void View::insertSubview(const std::shared_ptr<View>& view, std::size_t index)
{
    if (view)
        attach(view, index);
}

void View::insertSubviewAbove(const std::shared_ptr<View>& view, const View* sibling)
{
    if (!view)
        return;
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& s) { return s.get() == sibling; });
    // An unknown sibling is no error: the view goes to the front, and insertSubviewBelow sends it
    // to the back in the same case.
    if (it == subviews_.end())
        return addSubview(view);
    std::size_t index = std::size_t(it - subviews_.begin()) + 1;
    // If the view already stands before the sibling, taking it out shifts the sibling down by one.
    // To put A above B in A, B, C, the index 2 becomes 1; without A the list is B, C, and
    // inserting at 1 gives B, A, C.
    if (view->superview_ == this) {
        auto own = std::find(subviews_.begin(), subviews_.end(), view);
        if (own < it)
            --index;
    }
    attach(view, index);
}

void View::insertSubviewBelow(const std::shared_ptr<View>& view, const View* sibling)
{
    if (!view)
        return;
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& s) { return s.get() == sibling; });
    if (it == subviews_.end())
        return insertSubview(view, 0);
    std::size_t index = std::size_t(it - subviews_.begin());
    // The same shift as in insertSubviewAbove: to put A below C in A, B, C, the index 2 becomes 1,
    // which gives B, A, C.
    if (view->superview_ == this) {
        auto own = std::find(subviews_.begin(), subviews_.end(), view);
        if (own < it)
            --index;
    }
    attach(view, index);
}

// The common end of all the insert methods. Expects an index that already allows for the view
// leaving this list; one past the end is cut to the end.
void View::attach(const std::shared_ptr<View>& view, std::size_t index)
{
    if (view.get() == this || isDescendantOf(view.get()))
        return;  // a view cannot hold itself or its ancestors
    auto keep = view;
    // Window and tint are noted before the move, because both are found by climbing the superviews
    // and could not be recovered afterwards.
    Window* oldWindow = view->window();
    Color oldTint = view->tintColor();
    if (View* old = view->superview_) {
        // Only the order changes within the same parent, so no move hook runs and no layout is
        // requested.
        if (old == this) {
            subviews_.erase(std::find(subviews_.begin(), subviews_.end(), view));
            subviews_.insert(subviews_.begin() + std::ptrdiff_t(std::min(index, subviews_.size())), view);
            return;
        }
        view->removeFromSuperview();
        // removeFromSuperview has already told the branch that it left its old window, so what
        // follows must count as a move from no window at all.
        oldWindow = nullptr;
    }
    view->willMoveToSuperview(this);
    subviews_.insert(subviews_.begin() + std::ptrdiff_t(std::min(index, subviews_.size())), view);
    // The back pointer has to be set before the calls below: window and tintColor climb through it
    // to find the new values.
    view->superview_ = this;
    view->didMoveToSuperview();
    view->notifyWindowChange(oldWindow);
    if (!(view->tintColor() == oldTint))
        view->notifyTintChange();
    view->setNeedsLayout();
    setNeedsLayout();
}

void View::removeFromSuperview()
{
    View* parent = superview_;
    if (!parent)
        return;
    // The parent's list may hold the last reference to this view, and the hooks may let go of the
    // parent, so both are held until the end.
    auto keep = sharedFromThis();
    auto keepParent = parent->weak_from_this().lock();
    Window* oldWindow = window();
    // Must happen while the view is still attached, since the window and the responder's ancestry
    // are both found through superview_.
    if (oldWindow) {
        auto* fr = dynamic_cast<View*>(oldWindow->firstResponder());
        if (fr && (fr == this || fr->isDescendantOf(this)))
            oldWindow->clearFirstResponder(fr);
    }
    willMoveToSuperview(nullptr);
    auto& list = parent->subviews_;
    list.erase(std::remove(list.begin(), list.end(), keep), list.end());
    superview_ = nullptr;
    // Constraints that tie this view to its former ancestors go with it.
    for (auto* p = parent; p; p = p->superview_) {
        auto& cs = p->constraints_;
        // Goes through each former ancestor up to the root and drops constraints where either item
        // is this view or lies below it. Constraints held inside the removed branch stay with it.
        cs.erase(std::remove_if(cs.begin(), cs.end(), [&](auto& c) {
            auto* a = c->firstItem().get();
            auto* b = c->secondItem().get();
            return (a && (a == this || a->isDescendantOf(this))) || (b && (b == this || b->isDescendantOf(this)));
        }), cs.end());
    }
    didMoveToSuperview();
    // superview_ is already null, so the branch now finds its new window, normally none, and
    // compares it with the one noted earlier.
    notifyWindowChange(oldWindow);
    parent->setNeedsLayout();
}

void View::notifyWindowChange(Window* oldWindow)
{
    Window* now = window();
    // With the same window before and after there is nothing to tell, and the walk stops here for
    // the whole branch.
    if (now == oldWindow)
        return;
    didMoveToWindow();
    // A child controller added by hand appears and disappears with its view.
    if (auto c = controller_.lock(); c && !c->isAppearanceManagedByParent()) {
        auto parent = c->parentViewController();
        // The child controller appears only when its parent has already appeared. On leaving the
        // window it disappears unless it has done so already.
        if (parent && now && parent->appearance() == ViewController::Appearance::Appeared) {
            c->beginAppearanceTransition(true, false);
            c->endAppearanceTransition();
        } else if (parent && !now && c->appearance() != ViewController::Appearance::Disappeared) {
            c->beginAppearanceTransition(false, false);
            c->endAppearanceTransition();
        }
    }
    forSubviewsAsTheyAreNow(subviews_, [oldWindow](View& sub) { sub.notifyWindowChange(oldWindow); });
}

// The end of the list is the front: hitTest asks the subviews from last to first.
void View::bringSubviewToFront(const View* view)
{
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& s) { return s.get() == view; });
    if (it == subviews_.end())
        return;
    auto keep = *it;
    subviews_.erase(it);
    subviews_.push_back(keep);
}

void View::sendSubviewToBack(const View* view)
{
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& s) { return s.get() == view; });
    if (it == subviews_.end())
        return;
    auto keep = *it;
    subviews_.erase(it);
    subviews_.insert(subviews_.begin(), keep);
}

void View::exchangeSubviews(std::size_t a, std::size_t b)
{
    // An index out of range leaves the order as it is.
    if (a < subviews_.size() && b < subviews_.size())
        std::swap(subviews_[a], subviews_[b]);
}

// A view counts as its own descendant, which attach relies on; null has no descendants.
bool View::isDescendantOf(const View* view) const
{
    if (!view)
        return false;
    for (const View* v = this; v; v = v->superview_)
        if (v == view)
            return true;
    return false;
}

// A window is the root of its tree, so a tree whose root is some other view gives null, and a
// window gives itself.
Window* View::window() const
{
    const View* v = this;
    while (v->superview_)
        v = v->superview_;
    return dynamic_cast<Window*>(const_cast<View*>(v));
}

// --- Layout ---

void View::setNeedsLayout()
{
    // Marks only; the layout itself comes later. needsLayout_ is for this view's own
    // layoutSubviews, while subtreeNeedsLayout_ on it and each ancestor leaves the trail that
    // layoutIfNeeded follows down.
    needsLayout_ = true;
    // The ancestors learn of it on the same climb that finds the window.
    View* root = this;
    root->subtreeNeedsLayout_ = true;
    while (root->superview_) {
        root = root->superview_;
        root->subtreeNeedsLayout_ = true;
    }
    if (auto* w = dynamic_cast<Window*>(root))
        w->scheduleLayout();
}


void View::layoutIfNeeded()
{
    // A branch where nothing waits is passed without a look at its views.
    if (!subtreeNeedsLayout_)
        return;
    // Cleared first: whatever this pass asks for again below marks it anew.
    subtreeNeedsLayout_ = false;
    if (needsLayout_) {
        // The layout (or a controller told of it) may take this view from
        // its superview, which may have held the last reference.
        auto keep = shared_from_this();
        // Cleared before the hooks and the layout, so that a request made during them survives for
        // another pass.
        needsLayout_ = false;
        auto controller = controller_.lock();
        if (controller)
            controller->viewWillLayoutSubviews();
        // This view places its subviews before they lay out their own, so each works with the size
        // it has just been given. The controller's viewDidLayoutSubviews therefore runs before the
        // deeper levels are done.
        layoutSubviews();
        if (controller)
            controller->viewDidLayoutSubviews();
        layOutSubviewsOf(subviews_);
        return;
    }
    // Nothing to do for this view itself, but a view below is waiting.
    if (!subviews_.empty())
        layOutSubviewsOf(subviews_);
}

void View::layoutSubviews()
{
    LayoutSolver::layout(*this);
}

void LayoutNotifyingView::layoutSubviews()
{
    // The callback comes after the normal layout, so it sees the subviews in their new places.
    View::layoutSubviews();
    if (onLayout)
        onLayout();
}

// By default a view fits the size it already has; subclasses with content of their own override
// this.
Size View::sizeThatFits(Size) const
{
    return bounds_.size;
}

void View::sizeToFit()
{
    Size s = sizeThatFits(bounds_.size);
    setFrame(Rect(frame_.origin, s));
}

void View::invalidateIntrinsicContentSize()
{
    // The superview is the one that places this view by its intrinsic size, so it needs the new
    // layout.
    if (superview_)
        superview_->setNeedsLayout();
}

// --- Constraints ---

void View::addConstraint(const std::shared_ptr<LayoutConstraint>& c)
{
    if (!c || std::find(constraints_.begin(), constraints_.end(), c) != constraints_.end())
        return;
    // A constraint has one holder at a time: it leaves the old one before it is stored here.
    // Adding one that is already here does nothing.
    if (auto old = c->holder())
        old->removeConstraint(c.get());
    constraints_.push_back(c);
    c->setHolder(sharedFromThis());
    setNeedsLayout();
}

void View::addConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& cs)
{
    for (auto& c : cs)
        addConstraint(c);
}

void View::removeConstraint(const LayoutConstraint* c)
{
    auto it = std::find_if(constraints_.begin(), constraints_.end(), [&](auto& x) { return x.get() == c; });
    if (it == constraints_.end())
        return;
    (*it)->setHolder(nullptr);
    constraints_.erase(it);
    setNeedsLayout();
}

void View::removeConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& cs)
{
    for (auto& c : cs)
        removeConstraint(c.get());
}

Size View::systemLayoutSizeFitting(Size target) const
{
    return LayoutSolver::fittingSize(*this, target);
}

void View::setContentHuggingPriority(float priority, LayoutConstraintAxis axis)
{
    // The mask keeps the index at 0 or 1, the two axes that are stored.
    float& p = hugging_[int(axis) & 1];
    if (p != priority) {
        p = priority;
        invalidateIntrinsicContentSize();
    }
}

void View::setContentCompressionResistancePriority(float priority, LayoutConstraintAxis axis)
{
    float& p = compressionResistance_[int(axis) & 1];
    if (p != priority) {
        p = priority;
        invalidateIntrinsicContentSize();
    }
}

// --- Coordinates ---

bool View::isScaledInTree() const
{
    // Stops short of the root, whose own transform plays no part in the conversions here.
    for (const View* v = this; v && v->superview_; v = v->superview_)
        if (!v->transform_.isIdentity())
            return true;
    return false;
}

// Multiplies the scales on the way up: scale 2 inside a superview at 0.5 gives 1.
Size View::scaleInWindow() const
{
    Size k { 1, 1 };
    for (const View* v = this; v && v->superview_; v = v->superview_) {
        k.width *= v->transform_.sx;
        k.height *= v->transform_.sy;
    }
    return k;
}

// At each level the bounds origin is taken off, the scale applied and the frame origin added. With
// bounds x 4, frame x 100 and scale 2, x 10 becomes 100 + (10 - 4) * 2 = 112. The root's own frame
// is not added, so the result is in the root's coordinates.
Point View::convertPointToWindow(Point p) const
{
    for (const View* v = this; v; v = v->superview_) {
        if (!v->superview_)
            break;
        if (v->transform_.isIdentity()) {
            p.x += v->frame_.x() - v->bounds_.x();
            p.y += v->frame_.y() - v->bounds_.y();
        } else {
            p.x = v->frame_.x() + (p.x - v->bounds_.x()) * v->transform_.sx;
            p.y = v->frame_.y() + (p.y - v->bounds_.y()) * v->transform_.sy;
        }
    }
    // The root's own bounds origin applies too when it scrolls.
    return p;
}

Point View::convertPointFromWindow(Point p) const
{
    // Without scaling the whole conversion is a shift, so converting the zero point once gives the
    // offset to subtract.
    if (!isScaledInTree()) {
        Point zero = convertPointToWindow({ 0, 0 });
        return { p.x - zero.x, p.y - zero.y };
    }
    std::vector<const View*> chain;
    for (const View* v = this; v && v->superview_; v = v->superview_)
        chain.push_back(v);
    // Undoes the climb from the outermost view inward, the reverse of the order in which the chain
    // was gathered. The example of 112 goes back as (112 - 100) / 2 + 4 = 10.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const View* v = *it;
        // A view scaled to nothing has no inside; keep the point finite.
        double sx = v->transform_.sx > 0 ? v->transform_.sx : 1;
        double sy = v->transform_.sy > 0 ? v->transform_.sy : 1;
        p.x = (p.x - v->frame_.x()) / sx + v->bounds_.x();
        p.y = (p.y - v->frame_.y()) / sy + v->bounds_.y();
    }
    return p;
}

// Goes by way of window coordinates, and a null target means those. Both views need the same root
// for the result to have a meaning.
Point View::convertPoint(Point p, const View* to) const
{
    Point w = convertPointToWindow(p);
    return to ? to->convertPointFromWindow(w) : w;
}

Point View::convertPointFrom(Point p, const View* from) const
{
    Point w = from ? from->convertPointToWindow(p) : p;
    return convertPointFromWindow(w);
}

Rect View::convertRect(Rect r, const View* to) const
{
    Size size = r.size;
    if (isScaledInTree() || (to && to->isScaledInTree())) {
        Size here = scaleInWindow(), there = to ? to->scaleInWindow() : Size { 1, 1 };
        // The size changes by the ratio of the two scales: 10 wide at scale 2 is 20 in the window
        // and 40 in a view at scale 0.5. A target scaled to nothing leaves the size as it is.
        size.width *= there.width > 0 ? here.width / there.width : 1;
        size.height *= there.height > 0 ? here.height / there.height : 1;
    }
    return Rect(convertPoint(r.origin, to), size);
}

Rect View::convertRectFrom(Rect r, const View* from) const
{
    if (from)
        return from->convertRect(r, this);
    // With no source view the rect is in window coordinates, so its size is divided by this view's
    // scale.
    Size size = r.size;
    if (isScaledInTree()) {
        Size here = scaleInWindow();
        size.width /= here.width > 0 ? here.width : 1;
        size.height /= here.height > 0 ? here.height : 1;
    }
    return Rect(convertPointFromWindow(r.origin), size);
}

bool View::pointInside(Point p) const
{
    return bounds_.contains(p);
}

// Finds the deepest view under the point, given in this view's own coordinates. The point must lie
// inside this view before any subview is asked, so parts of subviews that stick out cannot be hit
// through it.
std::shared_ptr<View> View::hitTest(Point p)
{
    if (hidden_ || !userInteractionEnabled_ || alpha_ < 0.01)
        return nullptr;
    if (!pointInside(p))
        return nullptr;
    // From front to back, so the topmost of overlapping subviews gets the touch. If it declines,
    // the next one behind is asked.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        auto& sub = *it;
        Point q { p.x - sub->frame_.x() + sub->bounds_.x(), p.y - sub->frame_.y() + sub->bounds_.y() };
        if (!sub->transform_.isIdentity()) {
            // A view scaled to nothing covers no area, and dividing by its scale would be
            // meaningless.
            if (sub->transform_.sx <= 0 || sub->transform_.sy <= 0)
                continue;
            q = { (p.x - sub->frame_.x()) / sub->transform_.sx + sub->bounds_.x(),
                (p.y - sub->frame_.y()) / sub->transform_.sy + sub->bounds_.y() };
        }
        if (auto hit = sub->hitTest(q))
            return hit;
    }
    return sharedFromThis();
}

// --- Gestures ---

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& r)
{
    if (!r)
        return;
    // A recognizer belongs to one view at a time. Adding it again to the same view also removes it
    // first, so it never appears twice in the list.
    if (auto old = r->view())
        old->removeGestureRecognizer(r.get());
    recognizers_.push_back(r);
    r->setView(sharedFromThis());
}

void View::removeGestureRecognizer(const GestureRecognizer* r)
{
    auto it = std::find_if(recognizers_.begin(), recognizers_.end(), [&](auto& x) { return x.get() == r; });
    if (it == recognizers_.end())
        return;
    (*it)->setView(nullptr);
    recognizers_.erase(it);
}

// --- Animation ---

void View::animate(double duration, const std::function<void()>& changes, std::function<void(bool)> completion)
{
    animate(duration, 0, changes, std::move(completion));
}

void View::animate(double duration, double delay, const std::function<void()>& changes,
    std::function<void(bool)> completion)
{
    // The delay goes too, so with animations off the changes are made before this call returns.
    if (!animationsEnabled)
        duration = delay = 0;
    if (delay > 0) {
        // The lambda keeps its own copies, because it may run after the caller's function objects
        // are gone.
        UIAnimation::run(delay, [changes, duration, completion] {
            if (changes)
                changes();
            UIAnimation::finishAfter(duration, completion);
        });
        return;
    }
    // Without a delay the changes are made at once, inside this call; the duration is only passed
    // on with the completion.
    if (changes)
        changes();
    UIAnimation::finishAfter(duration, std::move(completion));
}

void View::setAnimationsEnabled(bool enabled) { animationsEnabled = enabled; }
bool View::areAnimationsEnabled() { return animationsEnabled; }

// --- Looking ---

bool View::isVisibleInTree() const
{
    // Uses the same alpha limit as hitTest. It does not ask whether the tree has a window, so a
    // detached view can count as visible.
    for (const View* v = this; v; v = v->superview_)
        if (v->hidden_ || v->alpha_ < 0.01)
            return false;
    return true;
}

std::string View::dump() const
{
    std::string out;
    dumpInto(out, 0);
    return out;
}

void View::dumpInto(std::string& out, int depth) const
{
    // Two spaces for each level of depth, so the indentation shows the tree.
    std::string line(std::size_t(depth) * 2, ' ');
    line += className();
    line += " frame=" + describeRect(frame_);
    describe(line);
    out += line;
    out += '\n';
    for (auto& sub : subviews_)
        sub->dumpInto(out, depth + 1);
}

// Adds only what differs from the ordinary state, which keeps the lines of plain views short.
void View::describe(std::string& line) const
{
    if (!accessibilityIdentifier_.empty())
        line += " id=" + accessibilityIdentifier_;
    if (tag_ != 0)
        line += " tag=" + std::to_string(tag_);
    if (hidden_)
        line += " hidden";
    if (alpha_ < 1)
        line += " alpha=" + number(alpha_);
    if (isToast_)
        line += " toast";
    if (bounds_.x() != 0 || bounds_.y() != 0)
        line += " offset=(" + number(bounds_.x()) + " " + number(bounds_.y()) + ")";
    if (!transform_.isIdentity())
        line += " scale=(" + number(transform_.sx) + " " + number(transform_.sy) + ")";
}

void View::drawContent(Canvas&) const { }

Responder* View::nextResponder() const
{
    // A view with a live controller passes events to it first; otherwise they go straight to the
    // superview, and at the root the chain ends with null.
    if (auto c = controller_.lock())
        return c.get();
    return superview_;
}

} // namespace platform
