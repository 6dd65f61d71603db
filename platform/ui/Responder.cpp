/*
 * Supplies the default behaviour of the responder chain. Touch handlers pass the event to the next
 * responder, and it is dropped where the chain ends. First responder state is kept by the window
 * alone, so each query or change looks the window up first, and a responder without one can't hold
 * the focus.
 */
#include "platform/ui/Responder.h"

#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace platform {

Point Touch::locationIn(const View* v) const
{
    if (!v)
        return windowLocation;
    return v->convertPointFromWindow(windowLocation);
}

Responder::~Responder() = default;

bool Responder::becomeFirstResponder()
{
    if (!canBecomeFirstResponder())
        return false;
    Window* window = responderWindow();
    if (!window)
        return false;
    return window->makeFirstResponder(this);
}

// True means the responder is not first afterwards, so one that never was succeeds too. Only the
// current one is asked whether it may resign, and a refusal leaves the window unchanged.
bool Responder::resignFirstResponder()
{
    Window* window = responderWindow();
    if (!window || window->firstResponder() != this)
        return true;
    if (!canResignFirstResponder())
        return false;
    window->clearFirstResponder(this);
    return true;
}

void Responder::reloadInputViews()
{
    Window* window = responderWindow();
    if (window && window->firstResponder() == this)
        window->reloadInputViews();
}

bool Responder::isFirstResponder() const
{
    Window* window = responderWindow();
    return window && window->firstResponder() == this;
}

void Responder::touchesBegan(const std::vector<Touch>& t)
{
    if (auto* next = nextResponder())
        next->touchesBegan(t);
}

void Responder::touchesMoved(const std::vector<Touch>& t)
{
    if (auto* next = nextResponder())
        next->touchesMoved(t);
}

void Responder::touchesEnded(const std::vector<Touch>& t)
{
    if (auto* next = nextResponder())
        next->touchesEnded(t);
}

void Responder::touchesCancelled(const std::vector<Touch>& t)
{
    if (auto* next = nextResponder())
        next->touchesCancelled(t);
}

} // namespace platform
