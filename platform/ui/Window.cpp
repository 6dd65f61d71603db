#include "platform/ui/Window.h"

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

} // namespace

Window::Window(Rect frame)
    : View(frame.isEmpty() ? MainScreen::bounds() : frame)
{
}

Window::~Window() = default;

std::shared_ptr<Window> Window::keyWindow() { return keyWindowRef().lock(); }

void Window::makeKeyWindow()
{
    keyWindowRef() = std::static_pointer_cast<Window>(shared_from_this());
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
    bool visible = isKeyWindow() && !isHidden();
    if (root_) {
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

Responder* Window::firstResponder() const
{
    return firstResponderRef_.expired() ? nullptr : firstResponder_;
}

bool Window::makeFirstResponder(Responder* r)
{
    Responder* current = firstResponder();
    if (current == r)
        return true;
    if (current) {
        if (!current->canResignFirstResponder())
            return false;
        firstResponder_ = nullptr;
        firstResponderRef_.reset();
        current->didResignFirstResponder();
    }
    firstResponder_ = r;
    firstResponderRef_ = r ? r->weak_from_this() : std::weak_ptr<Responder>();
    if (r) {
        r->didBecomeFirstResponder();
        if (r->isTextInput())
            showKeyboard(true);
        else if (keyboardShown_)
            showKeyboard(false);
    } else if (keyboardShown_) {
        showKeyboard(false);
    }
    return true;
}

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
    return keyboardShown_ ? Rect(0, b.height() - Keyboard::kHeight, b.width(), Keyboard::kHeight)
                          : Rect(0, b.height(), b.width(), Keyboard::kHeight);
}

void Window::showKeyboard(bool show)
{
    Rect b = bounds();
    Rect up(0, b.height() - Keyboard::kHeight, b.width(), Keyboard::kHeight);
    Rect down(0, b.height(), b.width(), Keyboard::kHeight);
    Json info {
        { kKeyboardFrameBeginUserInfoKey, Keyboard::frameJson(keyboardShown_ ? up : down) },
        { kKeyboardFrameEndUserInfoKey, Keyboard::frameJson(show ? up : down) },
        { kKeyboardAnimationDurationUserInfoKey, Keyboard::kAnimationDuration },
        { kKeyboardAnimationCurveUserInfoKey, 7 },
    };
    keyboardShown_ = show;
    auto& center = NotificationCenter::defaultCenter();
    center.post(kKeyboardWillChangeFrameNotification, nullptr, info);
    center.post(show ? kKeyboardWillShowNotification : kKeyboardWillHideNotification, nullptr, info);
    const char* did = show ? kKeyboardDidShowNotification : kKeyboardDidHideNotification;
    UIAnimation::run(Keyboard::kAnimationDuration, [did, info] { NotificationCenter::defaultCenter().post(did, nullptr, info); });
}

void Window::sendTouch(Touch::Phase phase, Point p, int tapCount)
{
    auto keep = shared_from_this();
    double now = RunLoop::main().now();
    if (phase == Touch::Phase::Began) {
        if (touch_)
            sendTouch(Touch::Phase::Cancelled, touch_->windowLocation);
        layoutIfNeeded();
        auto hit = hitTest(p);
        if (!hit)
            return;
        Touch t;
        t.phase = phase;
        t.windowLocation = t.previousWindowLocation = t.startWindowLocation = p;
        t.tapCount = tapCount;
        t.timestamp = now;
        t.view = hit;
        touch_ = t;
        touchView_ = hit;
        touchCancelledInView_ = false;
        touchRecognizers_.clear();
        for (auto v = hit; v; v = v->superview()) {
            for (auto& r : v->gestureRecognizers()) {
                if (!r->isEnabled())
                    continue;
                if (v != hit && !hit->gestureRecognizerShouldBegin(*r))
                    continue;
                if (auto d = r->delegate(); d && !d->gestureRecognizerShouldReceiveTouch(*r, t))
                    continue;
                if (r->isFinished())
                    r->reset();
                touchRecognizers_.push_back(r);
            }
        }
        for (auto& r : std::vector(touchRecognizers_))
            r->touchBegan(t);
        if (!touchCancelledInView_)
            hit->touchesBegan({ t });
        return;
    }
    if (!touch_)
        return;
    Touch t = *touch_;
    t.phase = phase;
    t.previousWindowLocation = t.windowLocation;
    t.windowLocation = p;
    t.timestamp = now;
    touch_ = t;
    auto hit = touchView_;
    for (auto& r : std::vector(touchRecognizers_)) {
        if (r->isFinished())
            continue;
        switch (phase) {
        case Touch::Phase::Moved: r->touchMoved(t); break;
        case Touch::Phase::Ended: r->touchEnded(t); break;
        default: r->touchCancelled(t); break;
        }
    }
    if (!touchCancelledInView_) {
        switch (phase) {
        case Touch::Phase::Moved: hit->touchesMoved({ t }); break;
        case Touch::Phase::Ended: hit->touchesEnded({ t }); break;
        default: hit->touchesCancelled({ t }); break;
        }
    }
    if (phase == Touch::Phase::Ended || phase == Touch::Phase::Cancelled) {
        touch_.reset();
        touchView_.reset();
        touchRecognizers_.clear();
    }
}

void Window::gestureDidRecognize(GestureRecognizer& r)
{
    bool ours = std::any_of(touchRecognizers_.begin(), touchRecognizers_.end(), [&](auto& x) { return x.get() == &r; });
    if (!ours)
        return;
    for (auto& other : std::vector(touchRecognizers_)) {
        if (other.get() == &r || other->state() != GestureState::Possible)
            continue;
        bool together = false;
        if (auto d = r.delegate())
            together = d->gestureRecognizerShouldRecognizeSimultaneously(r, *other);
        if (auto d = other->delegate(); !together && d)
            together = d->gestureRecognizerShouldRecognizeSimultaneously(*other, r);
        if (!together)
            other->fail();
    }
    if (r.cancelsTouchesInView() && touch_ && !touchCancelledInView_ && touchView_) {
        touchCancelledInView_ = true;
        Touch t = *touch_;
        t.phase = Touch::Phase::Cancelled;
        touchView_->touchesCancelled({ t });
    }
}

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
