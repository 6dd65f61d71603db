#pragma once
#include "platform/ui/View.h"

namespace platform {

class ViewController;

// The root of a view tree on the screen: holds the root controller, the first
// responder and the keyboard, turns touches into events for views and
// recognisers, and lays out views that asked for it on the next loop turn.
class Window : public View {
public:
    explicit Window(Rect frame = {});
    ~Window() override;

    static std::shared_ptr<Window> keyWindow();
    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;

    std::shared_ptr<ViewController> rootViewController() const { return root_; }
    void setRootViewController(const std::shared_ptr<ViewController>& controller);
    // The controller on top: the last presented one above the root.
    std::shared_ptr<ViewController> topPresentedController() const;

    // --- First responder and keyboard ---
    Responder* firstResponder() const;
    bool makeFirstResponder(Responder* responder);
    void clearFirstResponder(Responder* responder);
    bool isKeyboardShown() const { return keyboardShown_; }
    Rect keyboardFrame() const;

    // --- Events ---
    // One finger: Began on a point, then Moved/Ended; the touch keeps the view
    // it began in. tapCount > 1 for the later taps of a multi-tap.
    void sendTouch(Touch::Phase phase, Point windowPoint, int tapCount = 1);
    bool isTouching() const { return touch_.has_value(); }

    // --- Layout ---
    void scheduleLayout();

    void gestureDidRecognize(GestureRecognizer& recognizer);

protected:
    void describe(std::string& line) const override;

private:
    void showKeyboard(bool show);

    std::shared_ptr<ViewController> root_;
    Responder* firstResponder_ = nullptr;
    std::weak_ptr<Responder> firstResponderRef_;
    bool keyboardShown_ = false;
    bool layoutScheduled_ = false;
    std::optional<Touch> touch_;
    std::shared_ptr<View> touchView_;
    std::vector<std::shared_ptr<GestureRecognizer>> touchRecognizers_;
    bool touchCancelledInView_ = false;
};

} // namespace platform
