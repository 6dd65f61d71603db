#pragma once
#include "platform/ui/View.h"

#include <vector>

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

    // --- Level: windows on screen stack by level, then by the order they
    // were shown; a higher one covers and takes the touches of a lower one. ---
    static constexpr double kLevelNormal = 0;
    static constexpr double kLevelStatusBar = 1000;
    static constexpr double kLevelAlert = 2000;
    double windowLevel() const { return level_; }
    void setWindowLevel(double level) { level_ = level; }
    // Shows the window above those of its level without making it key.
    void makeVisible();
    // The windows shown and not hidden, lowest first.
    static std::vector<std::shared_ptr<Window>> visibleWindows();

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
    // The first responder's input view took another: shows it in the
    // keyboard's place and tells the keyboard's observers of the new height.
    void reloadInputViews();
    // The input view on screen, if the keyboard is one.
    std::shared_ptr<View> shownInputView() const { return shownInputView_; }
    // The first responder's accessory strip on screen above the keyboard.
    std::shared_ptr<View> shownAccessoryView() const { return shownAccessoryView_; }

    // --- Events ---
    // What one finger did in an event.
    struct TouchChange {
        int identifier = 0;
        Touch::Phase phase = Touch::Phase::Began;
        Point windowPoint;
        int tapCount = 1;
    };
    // One finger: Began on a point, then Moved/Ended; the touch keeps the view
    // it began in. tapCount > 1 for the later taps of a multi-tap.
    void sendTouch(Touch::Phase phase, Point windowPoint, int tapCount = 1);
    // Several fingers that changed at the same moment. A finger that begins
    // again under an identifier still down is cancelled first; changes for
    // an identifier that is not down are ignored. A view that is not
    // isMultipleTouchEnabled gets only the first finger on it; recognisers
    // get every finger on their view.
    void sendTouches(const std::vector<TouchChange>& changes);
    bool isTouching() const { return !touches_.empty(); }
    std::size_t numberOfTouches() const { return touches_.size(); }

    // --- Layout ---
    void scheduleLayout();

    void gestureDidRecognize(GestureRecognizer& recognizer);

protected:
    void describe(std::string& line) const override;

private:
    // A finger down, with where its events go.
    struct ActiveTouch {
        Touch touch;
        std::shared_ptr<View> view;
        std::vector<std::shared_ptr<GestureRecognizer>> recognizers;
        bool toView = true;  // false: the view already has a finger and takes one only
        bool cancelledInView = false;
    };
    using ActiveTouches = std::vector<std::shared_ptr<ActiveTouch>>;

    void showKeyboard(bool show);
    // The system keyboard's height, or the first responder's input view's,
    // with its accessory strip on top.
    double keyboardHeight() const;
    // Puts the first responder's input view (or none) in the keyboard's place.
    void placeInputView(bool shown);
    std::shared_ptr<ActiveTouch> beginTouch(const TouchChange& change, double now);
    void deliver(Touch::Phase phase, const ActiveTouches& changed);

    std::shared_ptr<ViewController> root_;
    Responder* firstResponder_ = nullptr;
    std::weak_ptr<Responder> firstResponderRef_;
    bool keyboardShown_ = false;
    double shownKeyboardHeight_ = 0;
    std::shared_ptr<View> shownInputView_;
    std::shared_ptr<View> shownAccessoryView_;
    bool layoutScheduled_ = false;
    double level_ = kLevelNormal;
    ActiveTouches touches_;  // in the order the fingers landed
};

} // namespace platform
