#pragma once
#include "platform/graphics/Geometry.h"

#include <memory>
#include <vector>

namespace platform {

class View;
class Window;

// One finger on the screen. Locations are kept in window coordinates; views
// ask for their own with locationIn(). Fingers down together tell apart by
// their identifier, which stays the same from Began to Ended.
struct Touch {
    enum class Phase { Began, Moved, Ended, Cancelled };
    int identifier = 0;
    Phase phase = Phase::Began;
    Point windowLocation;
    Point previousWindowLocation;
    Point startWindowLocation;
    int tapCount = 1;
    double timestamp = 0;
    std::weak_ptr<View> view;  // the view the touch began in

    Point locationIn(const View* view) const;
};

// A link of the responder chain: views, then their controllers, then the
// window. Touches a responder does not handle travel up the chain.
class Responder : public std::enable_shared_from_this<Responder> {
public:
    Responder() = default;
    virtual ~Responder();
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;

    virtual Responder* nextResponder() const { return nullptr; }
    // The window the responder is shown in, if any.
    virtual Window* responderWindow() const { return nullptr; }

    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool canResignFirstResponder() const { return true; }
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;
    // Text inputs bring the keyboard up when they become first responder.
    virtual bool isTextInput() const { return false; }
    // Called by the window after the first responder changed.
    virtual void didBecomeFirstResponder() { }
    virtual void didResignFirstResponder() { }
    // A view shown in the keyboard's place while this is the first responder
    // (a board of the app's own); nothing for the system keyboard.
    virtual std::shared_ptr<View> inputView() const { return nullptr; }
    // A strip that rides on top of the keyboard (or of the input view) while
    // this is the first responder; its own height, the screen's width.
    virtual std::shared_ptr<View> inputAccessoryView() const { return nullptr; }
    // After the input view changed: the window shows the new one, and the
    // keyboard notifications carry its height. Only while first responder.
    void reloadInputViews();

    virtual void touchesBegan(const std::vector<Touch>& touches);
    virtual void touchesMoved(const std::vector<Touch>& touches);
    virtual void touchesEnded(const std::vector<Touch>& touches);
    virtual void touchesCancelled(const std::vector<Touch>& touches);
};

} // namespace platform
