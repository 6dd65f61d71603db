/*
 * Keeps the shown windows in order with one of them key, and runs each window's root controller,
 * first responder, keyboard and touches. A touch comes in through sendTouches, is hit-tested in
 * beginTouch and then stays with the view and recognizers found there; deliver hands it to
 * recognizers before views, and gestureDidRecognize settles which of them go on. A change of first
 * responder leads to showKeyboard, which updates the keyboard's state, places the input views and
 * posts the notifications. The key window, the shown windows and the first responder are held
 * weakly, so this code keeps none of them alive.
 */
#include "platform/ui/Window.h"

#include <algorithm>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/UIAnimation.h"
#include "platform/ui/ViewController.h"

namespace platform {

namespace {

std::weak_ptr<Window>& keyWindowRef()
{
    static std::weak_ptr<Window> w;
    return w;
}

// Windows in the order they were shown; the screen's stacking sorts them by
// level.
std::vector<std::weak_ptr<Window>>& shownWindows()
{
    static std::vector<std::weak_ptr<Window>> shown;
    return shown;
}

void orderWindowFront(const std::shared_ptr<Window>& window)
{
    auto& shown = shownWindows();
    // Dead entries are swept out here, and the window's own old entry goes too, so a window shown
    // twice is listed once, at its newest place.
    std::erase_if(shown, [&](const std::weak_ptr<Window>& w) { return w.expired() || w.lock() == window; });
    shown.push_back(window);
}

} // namespace

std::vector<std::shared_ptr<Window>> Window::visibleWindows()
{
    std::vector<std::shared_ptr<Window>> out;
    for (const auto& weak : shownWindows())
        if (auto w = weak.lock(); w && !w->isHidden())
            out.push_back(w);
    // Back to front: the stable sort keeps showing order within a level. Windows A, B and C shown
    // in that order at levels 0, 1 and 0 come out as A, C, B.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a->level_ < b->level_; });
    return out;
}

// Shows the window without making it key. The root controller gets its appearance calls only if it
// is Disappeared, so showing a visible window again does not repeat them.
void Window::makeVisible()
{
    orderWindowFront(std::static_pointer_cast<Window>(shared_from_this()));
    setHidden(false);
    if (root_ && root_->appearance() == ViewController::Appearance::Disappeared) {
        root_->beginAppearanceTransition(true, false);
        root_->endAppearanceTransition();
    }
    layoutIfNeeded();
}

// An empty frame means the whole screen.
Window::Window(Rect frame)
    : View(frame.isEmpty() ? MainScreen::bounds() : frame)
{
}

Window::~Window() = default;

std::shared_ptr<Window> Window::keyWindow() { return keyWindowRef().lock(); }

void Window::makeKeyWindow()
{
    keyWindowRef() = std::static_pointer_cast<Window>(shared_from_this());
    orderWindowFront(keyWindowRef().lock());
}

bool Window::isKeyWindow() const { return keyWindowRef().lock().get() == this; }

void Window::makeKeyAndVisible()
{
    makeKeyWindow();
    setHidden(false);
    if (root_ && root_->appearance() == ViewController::Appearance::Disappeared) {
        root_->beginAppearanceTransition(true, false);
        root_->endAppearanceTransition();
    }
    layoutIfNeeded();
}

void Window::setRootViewController(const std::shared_ptr<ViewController>& controller)
{
    if (root_ == controller)
        return;
    // Only a key window that is not hidden counts as visible here; in another window the new
    // controller gets no appearance calls from this method.
    bool visible = isKeyWindow() && !isHidden();
    if (root_) {
        // The local reference keeps the outgoing controller alive through its callbacks. Its view
        // leaves the window between the begin and end calls, and a view that was never loaded is
        // not loaded just to be removed.
        auto old = root_;
        bool appeared = old->appearance() != ViewController::Appearance::Disappeared;
        if (appeared)
            old->beginAppearanceTransition(false, false);
        if (old->isViewLoaded())
            old->view()->removeFromSuperview();
        if (appeared)
            old->endAppearanceTransition();
    }
    root_ = controller;
    if (!controller)
        return;
    if (visible)
        controller->beginAppearanceTransition(true, false);
    auto v = controller->view();
    v->setFrame(bounds());
    v->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    // At the bottom of the stack, so subviews already in the window, such as an input view, stay
    // above the root's view.
    insertSubview(v, 0);
    if (visible)
        controller->endAppearanceTransition();
    layoutIfNeeded();
}

std::shared_ptr<ViewController> Window::topPresentedController() const
{
    auto vc = root_;
    while (vc && vc->presentedViewController())
        vc = vc->presentedViewController();
    return vc;
}

// The raw pointer is used only while the weak reference beside it is alive, so a destroyed
// responder reads as none instead of dangling. The two must be set and cleared together.
Responder* Window::firstResponder() const
{
    return firstResponderRef_.expired() ? nullptr : firstResponder_;
}

// Returns false, with nothing changed, only when the current responder refuses to resign. Asking
// for the responder that already has the role succeeds without any callbacks, and null just takes
// the role away.
bool Window::makeFirstResponder(Responder* r)
{
    Responder* current = firstResponder();
    if (current == r)
        return true;
    if (current) {
        if (!current->canResignFirstResponder())
            return false;
        // Cleared before the callback, so a responder that asks during didResignFirstResponder
        // finds no first responder.
        firstResponder_ = nullptr;
        firstResponderRef_.reset();
        current->didResignFirstResponder();
    }
    firstResponder_ = r;
    firstResponderRef_ = r ? r->weak_from_this() : std::weak_ptr<Responder>();
    if (r) {
        r->didBecomeFirstResponder();
        // Also runs when the keyboard is already up: moving between two fields goes through
        // showKeyboard again, as the next one may have an input view or accessory of another
        // height.
        if (r->isTextInput() || r->inputView())
            showKeyboard(true);
        else if (keyboardShown_)
            showKeyboard(false);
    } else if (keyboardShown_) {
        showKeyboard(false);
    }
    return true;
}

// Takes the role from r without asking canResignFirstResponder, so it cannot be refused. Does
// nothing if another responder holds the role.
void Window::clearFirstResponder(Responder* r)
{
    if (firstResponder() != r)
        return;
    firstResponder_ = nullptr;
    firstResponderRef_.reset();
    if (r)
        r->didResignFirstResponder();
    if (keyboardShown_)
        showKeyboard(false);
}

Rect Window::keyboardFrame() const
{
    Rect b = bounds();
    // While shown, the height stored by showKeyboard counts, not what the responder's views would
    // give now. Hidden, the frame lies just below the window: with a height of 200 in a window 480
    // high, the top is 280 when shown and 480 when hidden.
    const double h = keyboardShown_ ? shownKeyboardHeight_ : keyboardHeight();
    return keyboardShown_ ? Rect(0, b.height() - h, b.width(), h) : Rect(0, b.height(), b.width(), h);
}

double Window::keyboardHeight() const
{
    Responder* r = firstResponder();
    auto input = r ? r->inputView() : nullptr;
    auto accessory = r ? r->inputAccessoryView() : nullptr;
    // An input view takes the place of the system keyboard, and an accessory adds to either: an
    // input view of 200 with an accessory of 44 gives 244.
    const double below = input ? input->frame().height() : Keyboard::systemKeyboardHeight();
    return below + (accessory ? std::max(0.0, accessory->frame().height()) : 0);
}

void Window::placeInputView(bool shown)
{
    Responder* r = firstResponder();
    auto accessory = shown && r ? r->inputAccessoryView() : nullptr;
    // The superview is checked because a view that has since moved elsewhere must not be pulled
    // out of its new parent.
    if (shownAccessoryView_ && shownAccessoryView_ != accessory && shownAccessoryView_->superview().get() == this)
        shownAccessoryView_->removeFromSuperview();
    shownAccessoryView_ = accessory;
    if (accessory) {
        // The strip's top is the keyboard frame's top; the keyboard itself
        // (or the input view) fills the rest below it.
        Rect b = bounds();
        const double h = std::max(0.0, accessory->frame().height());
        // With a window 480 high and a keyboard of 244, an accessory of 44 starts at 236 and ends
        // at 280, where an input view of 200 begins.
        accessory->setFrame(Rect(0, b.height() - shownKeyboardHeight_, b.width(), h));
        if (accessory->superview().get() != this)
            addSubview(accessory);
        else
            bringSubviewToFront(accessory.get());
    }
    auto input = shown && r ? r->inputView() : nullptr;
    // Both are null when the system keyboard stays in use, so there is nothing to swap then
    // either.
    if (input == shownInputView_)
        return;
    if (shownInputView_ && shownInputView_->superview().get() == this)
        shownInputView_->removeFromSuperview();
    shownInputView_ = input;
    if (!input)
        return;
    Rect b = bounds();
    const double h = input->frame().height();
    input->setFrame(Rect(0, b.height() - h, b.width(), h));
    addSubview(input);
}

// Goes through the whole showing path, so the views are asked for anew and the notifications carry
// the old and new frames.
void Window::reloadInputViews()
{
    showKeyboard(true);
}

void Window::showKeyboard(bool show)
{
    Rect b = bounds();
    // Read before the state changes below, since the begin frame needs the old height. Going from
    // 216 to 244 in a window 480 high, the top moves from 264 to 236; hiding keeps the height and
    // moves the top to 480.
    const double before = keyboardShown_ ? shownKeyboardHeight_ : keyboardHeight();
    const double after = show ? keyboardHeight() : before;
    Rect from = keyboardShown_ ? Rect(0, b.height() - before, b.width(), before) : Rect(0, b.height(), b.width(), before);
    Rect to = show ? Rect(0, b.height() - after, b.width(), after) : Rect(0, b.height(), b.width(), after);
    Json info {
        { kKeyboardFrameBeginUserInfoKey, Keyboard::frameJson(from) },
        { kKeyboardFrameEndUserInfoKey, Keyboard::frameJson(to) },
        { kKeyboardAnimationDurationUserInfoKey, Keyboard::kAnimationDuration },
        { kKeyboardAnimationCurveUserInfoKey, 7 },
    };
    keyboardShown_ = show;
    // Must be set before placeInputView, which positions the accessory from it, and before the
    // posts, so observers that read keyboardFrame see the new state.
    shownKeyboardHeight_ = show ? after : 0;
    placeInputView(show);
    auto& center = NotificationCenter::defaultCenter();
    center.post(kKeyboardWillChangeFrameNotification, nullptr, info);
    center.post(show ? kKeyboardWillShowNotification : kKeyboardWillHideNotification, nullptr, info);
    const char* did = show ? kKeyboardDidShowNotification : kKeyboardDidHideNotification;
    // Captures copies and not the window, so the closure does not depend on the window's lifetime.
    UIAnimation::run(Keyboard::kAnimationDuration, [did, info] { NotificationCenter::defaultCenter().post(did, nullptr, info); });
}

void Window::sendTouch(Touch::Phase phase, Point p, int tapCount)
{
    sendTouches({ TouchChange { 0, phase, p, tapCount } });
}

void Window::sendTouches(const std::vector<TouchChange>& changes)
{
    // A touch handler may drop the last outside reference to the window; this one holds it until
    // the batch is done.
    auto keep = shared_from_this();
    double now = RunLoop::main().now();
    auto find = [this](int identifier) {
        auto it = std::find_if(touches_.begin(), touches_.end(), [&](auto& a) { return a->touch.identifier == identifier; });
        return it == touches_.end() ? nullptr : *it;
    };
    ActiveTouches began;
    bool laidOut = false;
    for (auto& c : changes) {
        if (c.phase != Touch::Phase::Began)
            continue;
        // A finger that begins while its identifier is still tracked has its old touch cancelled
        // first, so views and recognizers see that one end.
        if (auto old = find(c.identifier))
            sendTouches({ TouchChange { c.identifier, Touch::Phase::Cancelled, old->touch.windowLocation, 1 } });
        // Hit testing needs current frames; one layout serves all the fingers that begin in this
        // batch.
        if (!laidOut) {
            layoutIfNeeded();
            laidOut = true;
        }
        if (auto a = beginTouch(c, now))
            began.push_back(a);
    }
    // Delivered after the loop, so fingers landing together reach a shared recognizer or view in
    // one call.
    if (!began.empty())
        deliver(Touch::Phase::Began, began);
    for (auto phase : { Touch::Phase::Moved, Touch::Phase::Ended, Touch::Phase::Cancelled }) {
        ActiveTouches changed;
        for (auto& c : changes) {
            if (c.phase != phase)
                continue;
            auto a = find(c.identifier);
            // Fingers that were never accepted are ignored, and a finger listed twice for one
            // phase counts only the first time.
            if (!a || std::find(changed.begin(), changed.end(), a) != changed.end())
                continue;
            Touch& t = a->touch;
            t.phase = phase;
            t.previousWindowLocation = t.windowLocation;
            t.windowLocation = c.windowPoint;
            t.timestamp = now;
            changed.push_back(a);
        }
        if (changed.empty())
            continue;
        deliver(phase, changed);
        if (phase != Touch::Phase::Moved) {
            // Removed only after delivery, because gestureDidRecognize looks for a recognizer's
            // fingers in touches_ while the handlers run.
            touches_.erase(std::remove_if(touches_.begin(), touches_.end(), [&](auto& a) {
                return std::find(changed.begin(), changed.end(), a) != changed.end();
            }), touches_.end());
        }
    }
}

std::shared_ptr<Window::ActiveTouch> Window::beginTouch(const TouchChange& c, double now)
{
    auto hit = hitTest(c.windowPoint);
    if (!hit)
        return nullptr;
    auto a = std::make_shared<ActiveTouch>();
    Touch& t = a->touch;
    t.identifier = c.identifier;
    t.phase = Touch::Phase::Began;
    t.windowLocation = t.previousWindowLocation = t.startWindowLocation = c.windowPoint;
    t.tapCount = c.tapCount;
    t.timestamp = now;
    t.view = hit;
    a->view = hit;
    // A view without multiple touch gets one finger at a time; a further one still goes to the
    // recognizers. An earlier finger keeps the place until it is lifted, even if a gesture has
    // cancelled it in the view.
    if (!hit->isMultipleTouchEnabled())
        a->toView = std::none_of(touches_.begin(), touches_.end(), [&](auto& o) { return o->view == hit && o->toView; });
    auto inUse = [this](const GestureRecognizer* r) {
        return std::any_of(touches_.begin(), touches_.end(), [&](auto& o) {
            return std::any_of(o->recognizers.begin(), o->recognizers.end(), [&](auto& x) { return x.get() == r; });
        });
    };
    for (auto v = hit; v; v = v->superview()) {
        for (auto& r : v->gestureRecognizers()) {
            if (!r->isEnabled())
                continue;
            // The touched view may turn away gestures of its ancestors; its own are not asked
            // about here.
            if (v != hit && !hit->gestureRecognizerShouldBegin(*r))
                continue;
            if (auto d = r->delegate(); d && !d->gestureRecognizerShouldReceiveTouch(*r, t))
                continue;
            // A gesture that is over starts afresh once none of its fingers is down.
            if (r->isFinished() && !inUse(r.get()))
                r->reset();
            a->recognizers.push_back(r);
        }
    }
    touches_.push_back(a);
    return a;
}

// Recognizers go first: if one reports to gestureDidRecognize during its call, the touches are
// marked cancelled before the views' groups are built, and the view does not also get this phase.
void Window::deliver(Touch::Phase phase, const ActiveTouches& changed)
{
    std::vector<std::pair<std::shared_ptr<GestureRecognizer>, std::vector<Touch>>> byRecognizer;
    for (auto& a : changed) {
        for (auto& r : a->recognizers) {
            auto it = std::find_if(byRecognizer.begin(), byRecognizer.end(), [&](auto& e) { return e.first == r; });
            if (it == byRecognizer.end())
                it = byRecognizer.insert(byRecognizer.end(), { r, {} });
            it->second.push_back(a->touch);
        }
    }
    for (auto& [r, ts] : byRecognizer) {
        // A finished gesture is told to drop these fingers instead of handling the phase. A new
        // finger is still handed to it.
        if (phase != Touch::Phase::Began && r->isFinished()) {
            r->dropTouches(ts);
            continue;
        }
        switch (phase) {
        case Touch::Phase::Began: r->touchesBegan(ts); break;
        case Touch::Phase::Moved: r->touchesMoved(ts); break;
        case Touch::Phase::Ended: r->touchesEnded(ts); break;
        case Touch::Phase::Cancelled: r->touchesCancelled(ts); break;
        }
    }
    std::vector<std::pair<std::shared_ptr<View>, std::vector<Touch>>> byView;
    for (auto& a : changed) {
        if (!a->toView || a->cancelledInView)
            continue;
        auto it = std::find_if(byView.begin(), byView.end(), [&](auto& e) { return e.first == a->view; });
        if (it == byView.end())
            it = byView.insert(byView.end(), { a->view, {} });
        it->second.push_back(a->touch);
    }
    for (auto& [v, ts] : byView) {
        switch (phase) {
        case Touch::Phase::Began: v->touchesBegan(ts); break;
        case Touch::Phase::Moved: v->touchesMoved(ts); break;
        case Touch::Phase::Ended: v->touchesEnded(ts); break;
        case Touch::Phase::Cancelled: v->touchesCancelled(ts); break;
        }
    }
}

void Window::gestureDidRecognize(GestureRecognizer& r)
{
    ActiveTouches mine;
    for (auto& a : touches_)
        if (std::any_of(a->recognizers.begin(), a->recognizers.end(), [&](auto& x) { return x.get() == &r; }))
            mine.push_back(a);
    // Without a tracked finger there are no rivals to fail and no view touches to cancel.
    if (mine.empty())
        return;
    std::vector<std::shared_ptr<GestureRecognizer>> others;
    for (auto& a : mine)
        for (auto& x : a->recognizers)
            if (x.get() != &r && std::find(others.begin(), others.end(), x) == others.end())
                others.push_back(x);
    for (auto& other : others) {
        // Only undecided gestures can be failed here; one that has already left Possible goes on.
        if (other->state() != GestureState::Possible)
            continue;
        bool together = false;
        if (auto d = r.delegate())
            together = d->gestureRecognizerShouldRecognizeSimultaneously(r, *other);
        // Consent from either delegate is enough, so the second is asked only if the first did not
        // agree.
        if (auto d = other->delegate(); !together && d)
            together = d->gestureRecognizerShouldRecognizeSimultaneously(*other, r);
        if (!together)
            other->fail();
    }
    if (!r.cancelsTouchesInView())
        return;
    std::vector<std::pair<std::shared_ptr<View>, std::vector<Touch>>> byView;
    for (auto& a : mine) {
        if (!a->toView || a->cancelledInView || !a->view)
            continue;
        // Set before the view is called, so each touch is cancelled in its view at most once and
        // deliver sends the view nothing more of it. The phase is changed on a copy, since the
        // recognizers still follow the touch itself.
        a->cancelledInView = true;
        Touch t = a->touch;
        t.phase = Touch::Phase::Cancelled;
        auto it = std::find_if(byView.begin(), byView.end(), [&](auto& e) { return e.first == a->view; });
        if (it == byView.end())
            it = byView.insert(byView.end(), { a->view, {} });
        it->second.push_back(t);
    }
    for (auto& [v, ts] : byView)
        v->touchesCancelled(ts);
}

// Requests made before the posted task runs share a single layout.
void Window::scheduleLayout()
{
    if (layoutScheduled_)
        return;
    layoutScheduled_ = true;
    std::weak_ptr<Responder> weak = weak_from_this();
    RunLoop::main().post([weak] {
        auto self = std::static_pointer_cast<Window>(weak.lock());
        if (!self)
            return;
        // Cleared before laying out, so a request made during the layout posts a new task instead
        // of being lost.
        self->layoutScheduled_ = false;
        self->layoutIfNeeded();
    });
}

void Window::describe(std::string& line) const
{
    View::describe(line);
    if (keyboardShown_)
        line += " keyboard";
}

} // namespace platform
