#include "platform/ui/display/InputTranslator.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopoverActionSheet.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/WebView.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace platform {

namespace {

std::string moveTimerKey(const InputTranslator* translator) { return timerKey(translator, "deliverMove"); }

Point inWindow(const Window& w, Point screen) { return { screen.x - w.frame().x(), screen.y - w.frame().y() }; }

bool canScroll(const ScrollView& v, double dx, double dy)
{
    Point lo = v.minimumContentOffset(), hi = v.maximumContentOffset();
    return v.isScrollEnabled() && ((dx != 0 && hi.x > lo.x) || (dy != 0 && hi.y > lo.y));
}

} // namespace

InputTranslator::InputTranslator(std::function<std::shared_ptr<Window>()> window)
    : window_(std::move(window))
{
}

InputTranslator::~InputTranslator()
{
    RunLoop::main().cancel(moveTimerKey(this));
}

std::shared_ptr<Window> InputTranslator::keyWindow() const
{
    return window_ ? window_() : Window::keyWindow();
}

std::shared_ptr<Window> InputTranslator::windowAt(Point p) const
{
    if (window_)
        return window_();
    // A higher window covers a lower one and takes its touches, where it
    // shows something that takes them.
    auto shown = Window::visibleWindows();
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        const auto& w = *it;
        if (w->isUserInteractionEnabled() && w->alpha() >= 0.01 && w->hitTest(inWindow(*w, p)))
            return w;
    }
    return Window::keyWindow();
}

void InputTranslator::send(Touch::Phase phase, Point p)
{
    auto w = pressed_.lock();
    if (!w)
        return;
    std::vector<Window::TouchChange> changes { { 0, phase, inWindow(*w, p), tapCount_ } };
    if (twoFingers_) {
        Rect screen = MainScreen::bounds();
        changes.push_back({ 1, phase, inWindow(*w, { screen.width() - p.x, screen.height() - p.y }), tapCount_ });
    }
    w->sendTouches(changes);
}

std::optional<std::string> InputTranslator::menuItemAt(Point p) const
{
    auto& menu = MenuController::shared();
    if (!menu.isMenuVisible())
        return std::nullopt;
    std::vector<std::shared_ptr<Window>> windows;
    if (window_)
        windows.push_back(window_());
    else
        windows = Window::visibleWindows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if (*it)
            if (auto item = menu.itemAt(**it, inWindow(**it, p)))
                return item;
    return std::nullopt;
}

void InputTranslator::pointerDown(Point p, bool secondFinger)
{
    if (pressing_)
        pointerCancelled();
    menuPress_.reset();
    // The shown edit menu lies over every window: a press on one of its
    // items is the menu's, and the screen under it gets no touch.
    if (!secondFinger) {
        if (auto item = menuItemAt(p)) {
            menuPress_ = std::move(item);
            return;
        }
    }
    auto w = windowAt(p);
    if (!w)
        return;
    double now = RunLoop::main().now();
    bool again = now - liftTime_ <= TapGestureRecognizer::kMultiTapInterval
        && std::hypot(p.x - liftedAt_.x, p.y - liftedAt_.y) <= kMultiTapDistance;
    tapCount_ = again ? tapCount_ + 1 : 1;
    pressed_ = w;
    pressing_ = true;
    twoFingers_ = secondFinger;
    movedSincePress_ = false;
    latest_ = delivered_ = p;
    deliveredAt_ = movedAt_ = now;
    send(Touch::Phase::Began, p);
}

void InputTranslator::pointerMoved(Point p)
{
    if (!pressing_)
        return;
    // A finger cannot leave the screen; it stays at its edge.
    Rect screen = MainScreen::bounds();
    p = { std::clamp(p.x, 0.0, screen.width()), std::clamp(p.y, 0.0, screen.height()) };
    if (p == latest_)
        return;
    auto& loop = RunLoop::main();
    latest_ = p;
    movedAt_ = loop.now();
    double wait = deliveredAt_ + kMoveInterval - movedAt_;
    // A millisecond early still counts as the next frame: clock readings
    // add up with rounding.
    if (wait <= 0.001) {
        deliverMove();
    } else if (!loop.isScheduled(moveTimerKey(this))) {
        loop.schedule(moveTimerKey(this), wait, [this] { deliverMove(); });
    }
}

void InputTranslator::deliverMove()
{
    RunLoop::main().cancel(moveTimerKey(this));
    if (!pressing_ || latest_ == delivered_)
        return;
    delivered_ = latest_;
    deliveredAt_ = RunLoop::main().now();
    movedSincePress_ = true;
    send(Touch::Phase::Moved, delivered_);
}

void InputTranslator::pointerUp(Point p)
{
    if (menuPress_) {
        // Released on the item it went down on: the item acts (the menu
        // hides first); released elsewhere, nothing.
        auto pressed = std::move(*menuPress_);
        menuPress_.reset();
        if (menuItemAt(p) == pressed)
            MenuController::shared().performItem(pressed);
        return;
    }
    if (!pressing_)
        return;
    pointerMoved(p);
    RunLoop::main().cancel(moveTimerKey(this));
    double now = RunLoop::main().now();
    if (movedSincePress_ && now - movedAt_ >= kStillBeforeLift) {
        // Held still before lifting: a last move says so, and the drag ends
        // without the speed of its last frame.
        delivered_ = latest_;
        deliveredAt_ = now;
        send(Touch::Phase::Moved, delivered_);
    }
    // A move not yet delivered lifts with the finger, so that the speed
    // stays that of the last whole frame.
    pressing_ = false;
    send(Touch::Phase::Ended, latest_);
    pressed_.reset();
    liftTime_ = now;
    liftedAt_ = latest_;
}

void InputTranslator::pointerCancelled()
{
    menuPress_.reset();
    if (!pressing_)
        return;
    RunLoop::main().cancel(moveTimerKey(this));
    pressing_ = false;
    send(Touch::Phase::Cancelled, delivered_);
    pressed_.reset();
    liftTime_ = -1e9;
}

bool InputTranslator::wheel(Point p, double dx, double dy)
{
    if (!std::isfinite(dx) || !std::isfinite(dy) || (dx == 0 && dy == 0))
        return false;
    auto w = windowAt(p);
    if (!w)
        return false;
    w->layoutIfNeeded();
    for (auto v = w->hitTest(inWindow(*w, p)); v; v = v->superview()) {
        // A page in the web engine scrolls itself.
        if (auto* page = dynamic_cast<WebView*>(v.get()); page && page->usesEngine()) {
            page->scrollPage(page->convertPointFromWindow(inWindow(*w, p)), dx, dy);
            return true;
        }
        auto* scroll = dynamic_cast<ScrollView*>(v.get());
        if (!scroll || !canScroll(*scroll, dx, dy))
            continue;
        Point lo = scroll->minimumContentOffset(), hi = scroll->maximumContentOffset();
        Point from = scroll->contentOffset();
        Point to { std::clamp(from.x + dx, lo.x, std::max(lo.x, hi.x)), std::clamp(from.y + dy, lo.y, std::max(lo.y, hi.y)) };
        if (to == from)
            return false;
        scroll->setContentOffset(to);
        return true;
    }
    return false;
}

bool InputTranslator::text(std::string_view utf8)
{
    auto w = keyWindow();
    auto* input = w ? dynamic_cast<TextInput*>(w->firstResponder()) : nullptr;
    if (!input || utf8.empty())
        return false;
    input->insertText(utf8);
    return true;
}

bool InputTranslator::key(Key key)
{
    if (key == Key::Escape)
        return !pressing_ && goBack();
    auto w = keyWindow();
    auto* input = w ? dynamic_cast<TextInput*>(w->firstResponder()) : nullptr;
    if (!input)
        return false;
    if (key == Key::Backspace)
        input->deleteBackward();
    else
        input->pressReturn();
    return true;
}

bool InputTranslator::goBack()
{
    auto w = keyWindow();
    if (!w)
        return false;
    w->layoutIfNeeded();
    // A menu popped up over the screen closes first, as a tap beside it
    // would: left open, it would take the next click for itself.
    if (auto sheet = PopoverActionSheet::visibleSheet(); sheet && sheet->sheetView() && sheet->sheetView()->window() == w.get()) {
        sheet->dismiss();
        return true;
    }
    if (MenuController::shared().isMenuVisible()) {
        MenuController::shared().setMenuVisible(false);
        return true;
    }
    // The swipe from the left edge: the navigation stack whose back gesture
    // lies under it pops, when that gesture may begin there.
    Rect b = w->bounds();
    const auto edge = w->hitTest({ 1, b.height() / 2 });
    for (auto v = edge; v; v = v->superview()) {
        auto nav = std::dynamic_pointer_cast<NavigationController>(v->viewController());
        if (!nav || nav->viewControllers().size() < 2 || nav->isTransitioning())
            continue;
        auto gesture = nav->interactivePopGestureRecognizer();
        if (!gesture || !gesture->shouldBegin())
            return false;
        // A card laid over the whole stack (a notice with its dimming view)
        // takes the swipe as it takes a finger: the stack stays, and the
        // card is not left over the screen before.
        auto top = nav->topViewController();
        const auto bar = nav->navigationBar();
        if (top && top->isViewLoaded() && !edge->isDescendantOf(top->view().get())
            && !(bar && edge->isDescendantOf(bar.get())))
            return false;
        nav->popViewController(true);
        return true;
    }
    // A screen presented without a stack of its own is closed.
    auto top = w->topPresentedController();
    if (top && top != w->rootViewController()) {
        top->dismissViewController(true);
        return true;
    }
    return false;
}

} // namespace platform
