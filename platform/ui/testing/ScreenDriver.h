#pragma once
#include "platform/graphics/Geometry.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class AlertController;
class PickerView;
class TableView;
class WebView;
class View;
class ViewController;
class Window;
struct IndexPath;
}

namespace platform::testing {

// Acts on a window as a user would and reads what it shows. Every action
// ends by letting the screen settle: posted work runs, layout happens, and
// running transitions and animations finish (on a virtual clock the clock
// moves just far enough; on the wall clock it waits for them).
class ScreenDriver {
public:
    // Drives the key window when none is given.
    explicit ScreenDriver(std::shared_ptr<Window> window = nullptr);
    ScreenDriver(const ScreenDriver&) = delete;
    ScreenDriver& operator=(const ScreenDriver&) = delete;

    std::shared_ptr<Window> window() const;

    // --- Finding visible views, topmost first ---
    // Matches a label's text, a button's title, a text input's text or
    // placeholder, or an accessibility label, exactly.
    std::shared_ptr<View> findText(std::string_view text) const;
    // The same, for any view whose shown text contains the fragment.
    std::shared_ptr<View> findTextContaining(std::string_view fragment) const;
    std::shared_ptr<View> findId(std::string_view accessibilityIdentifier) const;
    std::shared_ptr<View> findIf(const std::function<bool(const View&)>& predicate) const;
    std::vector<std::shared_ptr<View>> findAll(const std::function<bool(const View&)>& predicate) const;
    template<class T>
    std::shared_ptr<T> find() const
    {
        return std::dynamic_pointer_cast<T>(findIf([](const View& v) { return dynamic_cast<const T*>(&v) != nullptr; }));
    }
    bool isShown(std::string_view text) const { return findText(text) != nullptr; }
    // Whether the view shows: in this window, not hidden, not clipped away.
    bool isVisible(const View& view) const;
    // Whether a tap at the view's centre would reach it (or what holds it),
    // rather than something lying over it.
    bool isReachable(const std::shared_ptr<View>& view) const;
    // Brings a view a tap would not reach into reach as a user's drag
    // would: the scroll views holding it, innermost first, scroll until it
    // sits in their middle (clear of a bar lying over their edge), within
    // the content's limits. Paged scroll views keep their page. True when a
    // tap at its centre reaches it then.
    bool scrollIntoReach(const std::shared_ptr<View>& view);
    // The text a view shows (what findText matches), empty for none.
    static std::string shownText(const View& view);

    // Runs as a tap's finger comes down, the screen settled before it: a
    // timing of what the tap sets going starts there.
    std::function<void()> onTapStarting;

    // --- Acting (false when the target is not on screen) ---
    bool tap(std::string_view textOrId);
    bool tap(const std::shared_ptr<View>& view);
    bool tapAt(Point windowPoint, int taps = 1);
    bool doubleTap(const std::shared_ptr<View>& view);
    bool longPress(const std::shared_ptr<View>& view, double seconds = 1.0);
    // direction: a SwipeDirection value.
    bool swipe(const std::shared_ptr<View>& view, unsigned direction, double distance = 200);
    // Drags from one window point to another in steps.
    void drag(Point from, Point to, int steps = 10);
    // A finger that presses at a window point and stays down for `hold`
    // seconds (a long press begins), then moves through `path` in
    // `stepsPerLeg` steps per leg with the clock running `stepSeconds` after
    // each step (timers such as edge auto-scroll tick on the way), rests
    // `restSeconds` at the last point, and lifts, or ends cancelled.
    struct PressAndMove {
        double hold = 1.0;
        int stepsPerLeg = 5;
        double stepSeconds = 1.0 / 60;
        double restSeconds = 0;
        bool cancel = false;
        // False: the finger stays down at the last point (a picture of a
        // drag under way) until liftHeldFinger().
        bool lift = true;
    };
    bool longPressAndMove(Point from, const std::vector<Point>& path, const PressAndMove& how);
    bool longPressAndMove(Point from, const std::vector<Point>& path) { return longPressAndMove(from, path, PressAndMove {}); }
    // Lifts the finger a press-and-move left down, if any.
    void liftHeldFinger();
    // Two fingers 100 points apart across the view's centre (or a window
    // point) move in steps until their distance has changed by `scale`.
    bool pinch(const std::shared_ptr<View>& view, double scale, int steps = 10);
    void pinchAt(Point windowCenter, double scale, int steps = 10);
    // Two fingers down and up together on the view's centre.
    bool twoFingerTap(const std::shared_ptr<View>& view, int taps = 1);
    // Types into the first responder, one character at a time.
    bool type(std::string_view text);
    // Taps the field (it becomes first responder), then types.
    bool typeInto(const std::shared_ptr<View>& field, std::string_view text);
    // An input method composing: the first responder shows `marked` as
    // unconfirmed text, one step of composition per call ("n", "ni", …).
    // `type` then confirms it with the chosen characters, `confirmComposition`
    // keeps it as shown.
    bool compose(std::string_view marked);
    bool confirmComposition();
    bool pressReturn();
    bool scrollTableToRow(TableView& table, const IndexPath& indexPath);
    // Drags a row of a table in editing mode by its reorder control to the
    // place of `to` and lets go; false when the row shows no control.
    bool dragRow(TableView& table, const IndexPath& from, const IndexPath& to);
    // Taps the button of the visible alert or action sheet with that title.
    bool answerAlert(std::string_view buttonTitle);
    // The back button of the top navigation bar, else dismissing what is
    // presented.
    bool goBack();
    // Back to where the app starts from: every presented screen dismissed,
    // a menu popped up closed, every navigation stack at its first screen
    // (the tabs' too). The selected tab stays. False without a window.
    bool goHome();
    // Turns a wheel of a shown picker to the row and lets go (a date
    // picker's wheels are its wheels()).
    bool spinPicker(PickerView& picker, int component, int row);
    // The shown page's link to the URL is tapped.
    bool followLink(WebView& webView, std::string_view url);
    void settle();
    // Lets the loop's clock move on (virtual: advance; wall: turn the loop).
    void wait(double seconds);

    // --- Reading ---
    std::shared_ptr<ViewController> topController() const;
    std::shared_ptr<ViewController> presentedController() const;
    std::shared_ptr<AlertController> visibleAlert() const;
    std::shared_ptr<View> visibleToast() const;
    // All texts shown in the toast.
    std::string toastText() const;
    std::string dump() const;
    bool screenshot(const std::string& path) const;

    // Windows shown above the driven one (a viewer at the status bar's
    // level, say), topmost first. Finding, touching, dumps and screenshots
    // take them in.
    std::vector<std::shared_ptr<Window>> windowsAbove() const;

private:
    Point centerOf(const View& view) const;
    // The window a touch at the point goes to: the topmost that takes it.
    std::shared_ptr<Window> windowAt(Point windowPoint) const;
    // The driven window and those above it, topmost first.
    std::vector<std::shared_ptr<Window>> stack() const;

    std::weak_ptr<Window> window_;
    std::weak_ptr<Window> heldWindow_;
    Point heldAt_;
};

} // namespace platform::testing
