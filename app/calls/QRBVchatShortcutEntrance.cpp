/*
 * Shows a round button over the key window while a call runs without its screen, lets the user
 * drag it, and moves it to a border when the drag ends. The view is built in loadView, and
 * viewDidLoad ties its label to a controller that asks the session for its duration. The owner
 * sets the session, then calls activate, which puts the view into the window and starts the label;
 * deactivate takes it out again. A tap goes to QRBVchatStore, which brings the call screen back.
 */
#include "calls/QRBVchatShortcutEntrance.h"

#include <algorithm>

#include "calls/QRBVchatSession.h"
#include "calls/QRBVchatSessionStatusLabelController.h"
#include "calls/QRBVchatStore.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/Window.h"

std::shared_ptr<QRBVchatShortcutEntrance> QRBVchatShortcutEntrance::create()
{
    return std::make_shared<QRBVchatShortcutEntrance>();
}

void QRBVchatShortcutEntrance::loadView()
{
    const auto screen = platform::MainScreen::bounds();
    // Starts at the right side, a margin away from it and 60 percent down. On a screen of 375 by
    // 800 that is x = 375 - 70 - 10 = 295 and y = 480.
    auto view = std::make_shared<platform::View>(platform::Rect(screen.width() - kSide - kBorderMargin, screen.height() * 0.6, kSide, kSide));
    view->setBackgroundColor(platform::Color::rgb(37, 190, 105));
    view->setAccessibilityIdentifier("vchatShortcutEntrance");
    view->setBorderWidth(2);
    view->setBorderColor(platform::Color::whiteColor());
    timerLabel_ = std::make_shared<platform::Label>(platform::Rect(0, 0, kSide, kSide));
    timerLabel_->setTextAlignment(platform::TextAlignment::Center);
    timerLabel_->setTextColor(platform::Color::whiteColor());
    timerLabel_->setFont(platform::Font::boldSystemFont(14));
    view->addSubview(timerLabel_);
    // The controller owns the view, the view owns its recognizers and they own these closures, so
    // a strong pointer here would close a ring and keep all of them alive.
    std::weak_ptr<QRBVchatShortcutEntrance> weak = std::static_pointer_cast<QRBVchatShortcutEntrance>(sharedFromThis());
    view->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer& r) {
        if (auto self = weak.lock())
            self->entranceTapped(r);
    }));
    view->addGestureRecognizer(std::make_shared<platform::PanGestureRecognizer>([weak](platform::GestureRecognizer& r) {
        if (auto self = weak.lock())
            self->entrancePanned(r);
    }));
    setView(view);
}

void QRBVchatShortcutEntrance::viewDidLoad()
{
    // Half the width turns the square into a circle: 70 wide gives a radius of 35. It is read from
    // the frame, so a changed side needs no second edit.
    view()->setCornerRadius(view()->frame().width() / 2);
    labelController_ = std::make_shared<QRBVchatSessionStatusLabelController>();
    labelController_->setStatusLabel(timerLabel_);
    std::weak_ptr<QRBVchatShortcutEntrance> weak = std::static_pointer_cast<QRBVchatShortcutEntrance>(sharedFromThis());
    // Asked for the label's next text. An empty optional stands for no text, either because this
    // controller is gone or because no session has been set.
    labelController_->setNextStatusBlock([weak]() -> std::optional<std::string> {
        auto self = weak.lock();
        if (!self || !self->session_)
            return std::nullopt;
        return self->session_->sessionDurationDescription();
    });
}

void QRBVchatShortcutEntrance::activate()
{
    auto window = platform::Window::keyWindow();
    // Asking for the view comes first: it loads the view if needed, and viewDidLoad creates the
    // labelController_ used at the end of this method.
    auto v = view();
    if (window)
        window->addSubview(v);
    stickToBorderAnimated(false);
    labelController_->fire();
}

void QRBVchatShortcutEntrance::deactivate()
{
    // Tests for a loaded view first, because view() would otherwise build one just to remove it.
    if (isViewLoaded())
        view()->removeFromSuperview();
}

bool QRBVchatShortcutEntrance::isActive() const
{
    // The cast is there because view() is not const; the loaded test before it means that nothing
    // is created by the question.
    return isViewLoaded() && const_cast<QRBVchatShortcutEntrance*>(this)->view()->superviewPtr() != nullptr;
}

void QRBVchatShortcutEntrance::entranceTapped(platform::GestureRecognizer&)
{
    QRBVchatStore::currentStore()->launchCurrentSession();
}

void QRBVchatShortcutEntrance::entrancePanned(platform::GestureRecognizer& recognizer)
{
    auto v = view();
    auto parent = v->superview();
    if (!parent)
        return;
    // Measured in the parent and not in the button, since the button itself moves under the finger
    // and its own coordinates move with it.
    const platform::Point touch = recognizer.locationInView(parent.get());
    switch (recognizer.state()) {
    case platform::GestureState::Began:
        // Keeps the distance from finger to centre, so that the button does not jump under the
        // finger. With the centre at (330, 515) and a touch at (340, 520) it is (-10, -5); a move
        // to (200, 300) then puts the centre at (190, 295).
        panDiff_ = { v->center().x - touch.x, v->center().y - touch.y };
        break;
    case platform::GestureState::Changed:
        v->setCenter({ touch.x + panDiff_.x, touch.y + panDiff_.y });
        break;
    default:
        // Reached by a cancelled gesture as well as by a finished one, so an interrupted drag does
        // not leave the button in the middle of the screen.
        stickToBorderAnimated(true);
        break;
    }
}

void QRBVchatShortcutEntrance::stickToBorderAnimated(bool animated)
{
    auto v = view();
    auto parent = v->superview();
    if (!parent)
        return;
    const platform::Rect b = parent->bounds();
    const platform::Rect f0 = v->frame();
    const double left = f0.x() - b.x();
    const double right = (b.x() + b.width()) - (f0.x() + f0.width());
    const double top = f0.y() - b.y();
    const double bottom = (b.y() + b.height()) - (f0.y() + f0.height());
    // m ends as the smallest of the four distances. In a parent of 375 by 800 a frame at (200,
    // 480) has left 200, right 105, top 480 and bottom 250, so the right border is chosen.
    // Comparing doubles with == below is sound because m is an exact copy of one of them; on a tie
    // the order left, top, right, bottom decides.
    double m = left;
    if (right < m)
        m = right;
    if (top < m)
        m = top;
    if (bottom < m)
        m = bottom;
    // Captures by value: the distances are those from before the move, and the shared pointer to
    // the view keeps it alive for as long as the animation holds the closure.
    auto changes = [=] {
        platform::Rect f = v->frame();
        if (m == left)
            f.origin.x = b.x();
        else if (m == top)
            f.origin.y = b.y();
        else if (m == right)
            f.origin.x = b.x() + b.width() - f.width();
        else
            f.origin.y = b.y() + b.height() - f.height();
        if (left < kBorderMargin)
            f.origin.x = kBorderMargin;
        if (top < kBorderMargin)
            f.origin.y = kBorderMargin;
        if (right < kBorderMargin)
            f.origin.x = b.x() + b.width() - kBorderMargin - f.width();
        if (bottom < kBorderMargin)
            f.origin.y = b.y() + b.height() - kBorderMargin - f.height();
        v->setFrame(f);
    };
    if (animated)
        platform::View::animate(kSnapDuration, changes);
    else
        changes();
}
