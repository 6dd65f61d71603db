/*
 * Drives a window the way a finger and a keyboard would, so that a script or test can work the
 * real screens. Lookups lay out the windows and search them topmost first; the view found becomes
 * a point, and the touch goes to whichever window takes that point, whether or not it holds the
 * view. Most gestures then call settle(), which turns the main run loop until queued work and
 * animations are done, so the next lookup sees the finished screen. The driven window is held
 * weakly and looked up afresh by each call. Typing goes to that window's first responder, so a
 * field must have focus first.
 */
#include "platform/ui/testing/ScreenDriver.h"
#include "platform/ui/testing/TapTarget.h"

#include <algorithm>
#include <functional>

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Canvas.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/PopoverActionSheet.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextSupport.h"
#include "platform/ui/TextView.h"
#include "platform/ui/UIAnimation.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"

namespace platform::testing {

namespace {

// Depth-first, topmost (last drawn) first.
void collect(const std::shared_ptr<View>& v, const std::function<bool(const View&)>& pred,
    std::vector<std::shared_ptr<View>>& out, bool firstOnly)
{
    // Returning here drops the whole subtree, so a visible child of a hidden or fully faded view
    // is not found either.
    if (v->isHidden() || v->alpha() < 0.01)
        return;
    auto& subs = v->subviews();
    // Subviews are visited last drawn first and before their parent, so the deepest match on top
    // leads the list. With firstOnly the walk unwinds as soon as a subview has given a match, and
    // the parent is not tested.
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
        collect(*it, pred, out, firstOnly);
        if (firstOnly && !out.empty())
            return;
    }
    if (pred(*v))
        out.push_back(v);
}

// Characters of a UTF-8 text, one by one (invalid bytes alone).
std::vector<std::string> characters(std::string_view text)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size();) {
        auto b = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length: for "登" (E7 99 BB), E7 & F0 is E0, so three bytes are
        // taken together. A stray continuation byte such as 99 fits no pattern and goes alone.
        std::size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
        // A sequence cut off by the end of the text is shortened to what is left, so i never
        // passes the end.
        n = std::min(n, text.size() - i);
        out.emplace_back(text.substr(i, n));
        i += n;
    }
    return out;
}

// What of the window the view's clipping ancestors leave it, in window
// coordinates.
Rect clipOf(const View& v, const Window& w)
{
    // Starts from the whole window and narrows it by each clipping ancestor below the window. The
    // view's own clipsToBounds plays no part, since it limits only its subviews.
    Rect visible = w.bounds();
    for (auto p = v.superview(); p && p.get() != &w; p = p->superview())
        if (p->clipsToBounds())
            visible = visible.intersection(p->convertRect(p->bounds(), nullptr));
    return visible;
}

} // namespace

// A null argument means the window that is key now, at construction. Only a weak reference is
// kept, so the driver does not keep a closed window alive.
ScreenDriver::ScreenDriver(std::shared_ptr<Window> window)
    : window_(window ? window : Window::keyWindow())
{
}

// Once the driven window is gone, this answers with the current key window, so later calls may act
// on another window. Null is possible, and callers check for it.
std::shared_ptr<Window> ScreenDriver::window() const
{
    if (auto w = window_.lock())
        return w;
    return Window::keyWindow();
}

// Topmost first: with visible windows A, W, B, C from lowest to highest and W driven, the result
// is C, B. It is empty when the driven window is not among the visible ones.
std::vector<std::shared_ptr<Window>> ScreenDriver::windowsAbove() const
{
    std::vector<std::shared_ptr<Window>> above;
    auto w = window();
    if (!w)
        return above;
    auto shown = Window::visibleWindows();
    auto self = std::find(shown.begin(), shown.end(), w);
    if (self == shown.end())
        return above;
    for (auto it = shown.rbegin(); it != shown.rend() && *it != w; ++it)
        above.push_back(*it);
    return above;
}

// The driven window comes last, after those over it. findIf() and visibleAlert() rely on this
// order to prefer what lies on top.
std::vector<std::shared_ptr<Window>> ScreenDriver::stack() const
{
    auto all = windowsAbove();
    if (auto w = window())
        all.push_back(w);
    return all;
}

// A window above takes the point only if it accepts touches, is not faded out and has a view
// there; otherwise the point falls through to the next one down. The driven window is the answer
// of last resort and is not hit-tested here, so a result does not mean that something lies at p.
std::shared_ptr<Window> ScreenDriver::windowAt(Point p) const
{
    for (const auto& above : windowsAbove())
        if (above->isUserInteractionEnabled() && above->alpha() >= 0.01 && above->hitTest(p))
            return above;
    return window();
}

// A button with a title answers with the title alone, which is why findTapTarget() looks at
// accessibility labels in a separate pass. A secure field holding text answers with an empty
// string, so its content stays out of lookups; while empty it still shows its placeholder.
std::string ScreenDriver::shownText(const View& v)
{
    if (auto* l = dynamic_cast<const Label*>(&v))
        return l->text();
    if (auto* b = dynamic_cast<const Button*>(&v))
        return b->currentTitle().empty() ? b->accessibilityLabel() : b->currentTitle();
    if (auto* f = dynamic_cast<const TextField*>(&v))
        return f->text().empty() ? f->placeholder() : (f->isSecureTextEntry() ? std::string() : f->text());
    if (auto* t = dynamic_cast<const TextView*>(&v))
        return t->text();
    return v.accessibilityLabel();
}

// Tells whether some part of the view is inside its window and its clipping ancestors. Views lying
// over it are not considered; isReachable() does that.
bool ScreenDriver::isVisible(const View& v) const
{
    std::shared_ptr<Window> w;
    for (const auto& shown : stack())
        if (v.window() == shown.get())
            w = shown;
    if (!w || !v.isVisibleInTree())
        return false;
    Rect r = v.convertRect(v.bounds(), nullptr);
    Rect visible = clipOf(v, *w);
    // An empty rectangle intersects nothing, so a view without size is judged by its origin alone.
    if (v.bounds().isEmpty())
        return visible.contains(r.origin);
    return r.intersects(visible);
}

// Each window is laid out before its search, so the visibility test works on current frames.
// Matches keep the order of stack(), topmost first, which findTapTarget() uses to settle ties.
std::vector<std::shared_ptr<View>> ScreenDriver::findAll(const std::function<bool(const View&)>& pred) const
{
    std::vector<std::shared_ptr<View>> out;
    for (const auto& w : stack()) {
        w->layoutIfNeeded();
        collect(w, [&](const View& v) { return pred(v) && isVisible(v); }, out, false);
    }
    return out;
}

std::shared_ptr<View> ScreenDriver::findIf(const std::function<bool(const View&)>& pred) const
{
    std::vector<std::shared_ptr<View>> out;
    for (const auto& w : stack()) {
        w->layoutIfNeeded();
        // Visibility is part of the predicate, so a match that is clipped away does not end the
        // search, and one further down can still be found.
        collect(w, [&](const View& v) { return pred(v) && isVisible(v); }, out, true);
        if (!out.empty())
            return out.front();
    }
    return nullptr;
}

std::shared_ptr<View> ScreenDriver::findText(std::string_view text) const
{
    // Without the check for empty text, this would match the first visible view that shows
    // nothing.
    return findIf([&](const View& v) { return !text.empty() && shownText(v) == text; });
}

std::shared_ptr<View> ScreenDriver::findTextContaining(std::string_view fragment) const
{
    // An empty fragment is found in every string, so it has to be ruled out first.
    return findIf([&](const View& v) { return !fragment.empty() && shownText(v).find(fragment) != std::string::npos; });
}

std::shared_ptr<View> ScreenDriver::findId(std::string_view id) const
{
    return findIf([&](const View& v) { return !id.empty() && v.accessibilityIdentifier() == id; });
}

// Asks whether a touch at the view's centre would go to it. A hit on the view, on something inside
// it or on an ancestor counts: a label in a button is reached through the button.
bool ScreenDriver::isReachable(const std::shared_ptr<View>& v) const
{
    if (!v || !isVisible(*v))
        return false;
    const Point p = centerOf(*v);
    auto w = windowAt(p);
    auto hit = w ? w->hitTest(p) : nullptr;
    if (!hit)
        return false;
    if (hit == v || hit->isDescendantOf(v.get()) || v->isDescendantOf(hit.get()))
        return true;
    // A control laid over its own labels (a tab's button over its title)
    // takes the tap for them; a view lying over them from elsewhere (a
    // loading overlay, a progress indicator) does not.
    auto holder = hit->superview();
    // The hit control must share a container with the view, directly or further down. A hit view
    // that is no control is refused here even when it is a sibling.
    return dynamic_cast<const Control*>(hit.get()) && holder && v->isDescendantOf(holder.get());
}

// Goes outward through the enclosing scroll views, centring the view in each and testing again,
// until a touch would reach it. The view must be partly visible to begin with; one clipped away
// entirely is refused without scrolling.
bool ScreenDriver::scrollIntoReach(const std::shared_ptr<View>& v)
{
    if (!v || !isVisible(*v))
        return false;
    for (auto holder = v->superview(); holder && !isReachable(v); holder = holder->superview()) {
        auto scroll = std::dynamic_pointer_cast<ScrollView>(holder);
        // Paging scroll views are passed over, since centring could leave them resting between two
        // pages.
        if (!scroll || !scroll->isScrollEnabled() || scroll->isPagingEnabled())
            continue;
        const Rect r = v->convertRect(v->bounds(), scroll.get());
        const Rect b = scroll->bounds();
        const Point lowest = scroll->minimumContentOffset();
        const Point highest = scroll->maximumContentOffset();
        Point o = b.origin;
        // The view's middle is aimed at the middle of the visible height, within the allowed
        // offsets: for a middle at 900, a height of 400 and offsets from 0 to 600, the wish is 700
        // and the result 600. An axis with no room to scroll keeps its offset.
        if (highest.y > lowest.y)
            o.y = std::clamp(r.midY() - b.height() / 2, lowest.y, highest.y);
        if (highest.x > lowest.x)
            o.x = std::clamp(r.midX() - b.width() / 2, lowest.x, highest.x);
        if (o == b.origin)
            continue;
        scroll->setContentOffset(o, false);
        settle();
    }
    return isReachable(v);
}

// Takes the centre of the part that shows, so a touch on a half-hidden view still lands on it: a
// view from y 700 to 900 in a window 800 high is touched at 750, not on the edge at 800. If
// nothing shows, the centre of the full frame is used.
Point ScreenDriver::centerOf(const View& v) const
{
    Rect r = v.convertRect(v.bounds(), nullptr);
    auto w = window();
    Rect shown = w ? r.intersection(clipOf(v, *w)) : r;
    if (shown.isEmpty())
        shown = r;
    return shown.center();
}

namespace {

// The share of the view's area inside what clips it, 0 to 1.
double shownShare(const ScreenDriver& driver, const View& v)
{
    Rect r = v.convertRect(v.bounds(), nullptr);
    const double area = r.size.width * r.size.height;
    // A view without area would mean dividing by zero, so it counts as all or nothing.
    if (area <= 0)
        return driver.isVisible(v) ? 1 : 0;
    auto w = driver.window();
    // The clipping walk has to stop at the view's own window, which may be one above the driven
    // window.
    for (const auto& shown : driver.windowsAbove())
        if (v.window() == shown.get())
            w = shown;
    Rect shown = w ? r.intersection(clipOf(v, *w)) : r;
    return shown.isEmpty() ? 0 : shown.size.width * shown.size.height / area;
}

// A navigation bar's title answers no tap: a control showing the same text
// (the login screen's "登录" button under the title "登录") is what is meant.
bool isBarTitle(const View& v)
{
    auto bar = std::dynamic_pointer_cast<NavigationBar>(v.superview());
    return bar && bar->titleLabel().get() == &v;
}

} // namespace

// Chooses among all views that answer to the name. The passes go from shown text to identifier to
// accessibility label, and a later one runs only if the earlier found nothing: a text match that
// cannot be reached still keeps identifiers from being tried. Among the matches, reachable beats
// unreachable, then anything beats a bar title, then the larger visible share wins.
std::shared_ptr<View> findTapTarget(const ScreenDriver& driver, std::string_view textOrId)
{
    if (textOrId.empty())
        return nullptr;
    auto matches = driver.findAll([&](const View& v) { return ScreenDriver::shownText(v) == textOrId; });
    if (matches.empty())
        matches = driver.findAll([&](const View& v) { return v.accessibilityIdentifier() == textOrId; });
    // A titled button read out by another name (a bar's "+" as what it adds).
    if (matches.empty())
        matches = driver.findAll([&](const View& v) { return v.accessibilityLabel() == textOrId; });
    std::shared_ptr<View> best;
    bool bestReachable = false;
    bool bestIsTitle = false;
    double bestShare = -1;
    for (const auto& v : matches) {
        const bool reachable = driver.isReachable(v);
        const bool title = isBarTitle(*v);
        const double share = shownShare(driver, *v);
        // Shares within a hair of each other count as equal, so the
        // topmost of two whole views still wins.
        const bool better = reachable != bestReachable ? reachable
            : title != bestIsTitle                     ? !title
                                                       : share > bestShare + 1e-6;
        // The first match is taken whatever its rank, so an unreachable view is still returned
        // when there is no better one. A tie keeps the earlier match, which is the one on top.
        if (!best || better) {
            best = v;
            bestReachable = reachable;
            bestIsTitle = title;
            bestShare = share;
        }
    }
    return best;
}

bool ScreenDriver::tap(std::string_view textOrId)
{
    auto v = findTapTarget(*this, textOrId);
    return v && tap(v);
}

// Needs the view to be visible but not reachable: the touch goes to whatever lies at its centre.
// True means the touch was sent, not that this view took it.
bool ScreenDriver::tap(const std::shared_ptr<View>& v)
{
    if (!v || !isVisible(*v))
        return false;
    return tapAt(centerOf(*v));
}

// Sends each tap with its running count, so a double tap arrives as a tap with count 1 and then
// one with count 2, with no loop turn between them.
bool ScreenDriver::tapAt(Point p, int taps)
{
    auto w = windowAt(p);
    if (!w)
        return false;
    settle();
    if (onTapStarting)
        onTapStarting();
    for (int i = 1; i <= taps; ++i) {
        w->sendTouch(Touch::Phase::Began, p, i);
        w->sendTouch(Touch::Phase::Ended, p, i);
    }
    // A real touch arrives as the window system's event, which counts as
    // work for the loop: the frame showing what it changed is drawn when the
    // loop next rests, even while an animation is still under way. A driven
    // touch counts the same.
    RunLoop::main().post([] { });
    settle();
    return true;
}

bool ScreenDriver::doubleTap(const std::shared_ptr<View>& v)
{
    if (!v || !isVisible(*v))
        return false;
    return tapAt(centerOf(*v), 2);
}

bool ScreenDriver::longPress(const std::shared_ptr<View>& v, double seconds)
{
    if (!v || !isVisible(*v))
        return false;
    settle();
    Point p = centerOf(*v);
    auto w = windowAt(p);
    w->sendTouch(Touch::Phase::Began, p);
    // The loop runs while the finger is down, so recognizers that wait for a time to pass get to
    // fire before the finger lifts.
    wait(seconds);
    w->sendTouch(Touch::Phase::Ended, p);
    settle();
    return true;
}

// Presses, holds, then follows the path leg by leg, turning the loop after each move so that
// timers and animations run under the finger. Leg points are evenly spaced: from x 0 to 100 in 4
// steps gives 25, 50, 75 and 100.
bool ScreenDriver::longPressAndMove(Point from, const std::vector<Point>& path, const PressAndMove& how)
{
    auto w = windowAt(from);
    if (!w)
        return false;
    settle();
    w->sendTouch(Touch::Phase::Began, from);
    wait(how.hold);
    Point at = from;
    const int steps = std::max(1, how.stepsPerLeg);
    for (const Point& to : path) {
        const Point legStart = at;
        for (int i = 1; i <= steps; ++i) {
            double k = double(i) / steps;
            at = { legStart.x + (to.x - legStart.x) * k, legStart.y + (to.y - legStart.y) * k };
            w->sendTouch(Touch::Phase::Moved, at);
            wait(how.stepSeconds);
        }
    }
    if (how.restSeconds > 0)
        wait(how.restSeconds);
    // The touch stays down, and the window and last point are remembered so that liftHeldFinger()
    // can end it there. The app is not settled, so a caller can look at the screen in mid-drag.
    if (!how.lift) {
        heldWindow_ = w;
        heldAt_ = at;
        return true;
    }
    w->sendTouch(how.cancel ? Touch::Phase::Cancelled : Touch::Phase::Ended, at);
    settle();
    return true;
}

// The record is cleared before the touch is sent, so a second call does nothing. If the window has
// gone meanwhile, there is no touch left to end.
void ScreenDriver::liftHeldFinger()
{
    auto w = heldWindow_.lock();
    heldWindow_.reset();
    if (!w)
        return;
    w->sendTouch(Touch::Phase::Ended, heldAt_);
    settle();
}

// Sends the whole movement without turning the loop in between, then settles once. It does not
// settle beforehand as tapAt() does; swipe() and dragRow() do that themselves before they work out
// their points.
void ScreenDriver::drag(Point from, Point to, int steps)
{
    auto w = windowAt(from);
    if (!w)
        return;
    // At least one move is sent, and the last falls exactly on the end point, so the finger does
    // not lift somewhere it never moved to.
    steps = std::max(1, steps);
    w->sendTouch(Touch::Phase::Began, from);
    for (int i = 1; i <= steps; ++i) {
        double k = double(i) / steps;
        w->sendTouch(Touch::Phase::Moved, { from.x + (to.x - from.x) * k, from.y + (to.y - from.y) * k });
    }
    w->sendTouch(Touch::Phase::Ended, to);
    settle();
}

bool ScreenDriver::pinch(const std::shared_ptr<View>& v, double scale, int steps)
{
    if (!v || !isVisible(*v))
        return false;
    settle();
    pinchAt(centerOf(*v), scale, steps);
    return true;
}

// Two fingers on a level line start 50 to each side of the centre and move evenly until their
// spread has changed by the scale: for scale 2 in 5 steps the half span goes 60, 70, 80, 90, 100.
// A scale that is zero, negative or not finite sends no touch.
void ScreenDriver::pinchAt(Point c, double scale, int steps)
{
    auto w = windowAt(c);
    if (!w || !std::isfinite(scale) || scale <= 0)
        return;
    constexpr double kHalfSpan = 50;
    steps = std::max(1, steps);
    auto fingers = [&](Touch::Phase phase, double half) {
        // The numbers 1 and 2 tell the fingers apart and must stay the same from Began to Ended.
        return std::vector<Window::TouchChange> { { 1, phase, { c.x - half, c.y } }, { 2, phase, { c.x + half, c.y } } };
    };
    w->sendTouches(fingers(Touch::Phase::Began, kHalfSpan));
    for (int i = 1; i <= steps; ++i)
        w->sendTouches(fingers(Touch::Phase::Moved, kHalfSpan * (1 + (scale - 1) * double(i) / steps)));
    w->sendTouches(fingers(Touch::Phase::Ended, kHalfSpan * scale));
    settle();
}

bool ScreenDriver::twoFingerTap(const std::shared_ptr<View>& v, int taps)
{
    if (!v || !isVisible(*v))
        return false;
    settle();
    Point c = centerOf(*v);
    auto w = windowAt(c);
    for (int i = 1; i <= taps; ++i) {
        // Both fingers go down in one call, 20 apart, and the same list with its phase changed
        // lifts them where they landed.
        std::vector<Window::TouchChange> down { { 1, Touch::Phase::Began, { c.x - 10, c.y }, i }, { 2, Touch::Phase::Began, { c.x + 10, c.y }, i } };
        w->sendTouches(down);
        for (auto& f : down)
            f.phase = Touch::Phase::Ended;
        w->sendTouches(down);
    }
    settle();
    return true;
}

bool ScreenDriver::swipe(const std::shared_ptr<View>& v, unsigned direction, double distance)
{
    if (!v || !isVisible(*v))
        return false;
    settle();
    Point c = centerOf(*v);
    Point to = c;
    // The direction is a set of flags, so Right and Down together make a diagonal swipe that
    // covers the distance on each axis.
    if (direction & SwipeDirection::Right) to.x += distance;
    if (direction & SwipeDirection::Left) to.x -= distance;
    if (direction & SwipeDirection::Down) to.y += distance;
    if (direction & SwipeDirection::Up) to.y -= distance;
    drag(c, to);
    return true;
}

// Enters the text one character at a time, as a keyboard does, so delegates hear each change; a
// newline presses Return instead of being inserted. False can come midway, when focus is lost, and
// what was typed before that stays.
bool ScreenDriver::type(std::string_view text)
{
    auto w = window();
    if (!w)
        return false;
    auto* input = dynamic_cast<TextInput*>(w->firstResponder());
    if (!input)
        return false;
    for (auto& ch : characters(text)) {
        // The field may resign while typing (a delegate ends editing).
        input = dynamic_cast<TextInput*>(w->firstResponder());
        if (!input)
            return false;
        if (ch == "\n")
            input->pressReturn();
        else
            input->insertText(ch);
    }
    settle();
    return true;
}

bool ScreenDriver::typeInto(const std::shared_ptr<View>& field, std::string_view text)
{
    if (!field)
        return false;
    // The tap's own result is not used; what counts is where the focus ends up.
    tap(field);
    auto w = window();
    if (!w || dynamic_cast<View*>(w->firstResponder()) == nullptr)
        return false;
    auto* fr = dynamic_cast<View*>(w->firstResponder());
    // Focus may sit on a view inside the one given, as when a composite view wraps its text field.
    // Focus anywhere else is refused, so the text does not go into the wrong field.
    if (fr != field.get() && !fr->isDescendantOf(field.get()))
        return false;
    return type(text);
}

// Sets text as an input method does while composing. It stays marked until confirmComposition()
// commits it, which fails when nothing is marked.
bool ScreenDriver::compose(std::string_view marked)
{
    auto w = window();
    auto* input = w ? dynamic_cast<TextInput*>(w->firstResponder()) : nullptr;
    if (!input)
        return false;
    input->setMarkedText(marked);
    settle();
    return true;
}

bool ScreenDriver::confirmComposition()
{
    auto w = window();
    auto* input = w ? dynamic_cast<TextInput*>(w->firstResponder()) : nullptr;
    if (!input || !input->hasMarkedText())
        return false;
    input->unmarkText();
    settle();
    return true;
}

bool ScreenDriver::pressReturn()
{
    auto w = window();
    auto* input = w ? dynamic_cast<TextInput*>(w->firstResponder()) : nullptr;
    if (!input)
        return false;
    input->pressReturn();
    settle();
    return true;
}

bool ScreenDriver::scrollTableToRow(TableView& table, const IndexPath& indexPath)
{
    if (!table.isValid(indexPath))
        return false;
    table.scrollToRow(indexPath, TableViewScrollPosition::Middle, false);
    settle();
    // Read after settling, so the table has been laid out at its new offset.
    return table.cellForRow(indexPath) != nullptr;
}

// Moves a row by its reorder grip. True means the drag was carried out, not that the table
// accepted the move.
bool ScreenDriver::dragRow(TableView& table, const IndexPath& from, const IndexPath& to)
{
    settle();
    auto cell = table.cellForRow(from);
    auto grip = cell ? cell->reorderControl() : nullptr;
    if (!grip || !isVisible(*grip) || to.section < 0 || to.section >= table.numberOfSections())
        return false;
    // The dragged row's middle goes to the middle of the row it replaces;
    // past a section's last row it goes to the footer, else to the top of
    // whatever follows.
    double target;
    if (table.isValid(to)) {
        target = table.rectForRow(to).midY();
    } else if (Rect f = table.rectForFooter(to.section); f.height() > 0) {
        target = f.midY();
    } else if (to.section + 1 < table.numberOfSections()) {
        Rect h = table.rectForHeader(to.section + 1);
        // A quarter of the way down the next section's header is still close to the end of the
        // section aimed at.
        target = h.y() + h.height() / 4;
    } else {
        target = table.rectForSection(to.section).maxY() + 1;
    }
    Point start = centerOf(*grip);
    // The finger travels the distance between row middles, not to the target itself, since the
    // grip need not be at its row's middle: from a middle of 22 to one of 110 it moves 88 down,
    // with x unchanged.
    drag(start, { start.x, start.y + target - table.rectForRow(from).midY() });
    return true;
}

// Looks for the button only inside the alert's own view, so a button of the same title on the
// screen below is not pressed.
bool ScreenDriver::answerAlert(std::string_view title)
{
    auto alert = visibleAlert();
    if (!alert)
        return false;
    auto w = window();
    std::vector<std::shared_ptr<View>> found;
    collect(alert->view(), [&](const View& v) {
        auto* b = dynamic_cast<const Button*>(&v);
        return b && b->currentTitle() == title;
    }, found, true);
    if (!found.empty() && tap(found.front()))
        return true;
    // A sheet's cancel may have no visible button; choose it directly.
    bool ok = alert->chooseAction(std::string(title));
    settle();
    return ok;
}

// Tries the ways back in order and takes the first that applies: an open popover sheet, the view
// identified as "back", a button reading "返回", and last the presented controller. With only the
// root screen left it answers false.
bool ScreenDriver::goBack()
{
    settle();
    // A menu popped up over the screen closes first, as Escape does in the
    // desktop window.
    if (auto sheet = PopoverActionSheet::visibleSheet(); sheet && sheet->sheetView() && sheet->sheetView()->window() == window().get()) {
        sheet->dismiss();
        settle();
        return true;
    }
    if (auto back = findId("back"))
        return tap(back);
    // A screen that draws its own back button in the bar names it as the
    // bar's own reads.
    if (auto back = findIf([](const View& v) { return dynamic_cast<const Button*>(&v) && shownText(v) == "返回"; }))
        return tap(back);
    auto w = window();
    if (!w)
        return false;
    auto top = w->topPresentedController();
    if (top && top != w->rootViewController()) {
        top->dismissViewController(true);
        settle();
        return true;
    }
    return false;
}

// Clears what lies over the root controller, then brings each navigation stack below it back to
// its first screen. Sheet and menu close first, then presented controllers from the top down,
// without animation.
bool ScreenDriver::goHome()
{
    settle();
    auto w = window();
    if (!w)
        return false;
    if (auto sheet = PopoverActionSheet::visibleSheet(); sheet && sheet->sheetView() && sheet->sheetView()->window() == w.get())
        sheet->dismiss();
    if (MenuController::shared().isMenuVisible())
        MenuController::shared().setMenuVisible(false);
    // A screen presented over another goes with it; the count only stops a
    // screen that presents itself again as it goes.
    for (int i = 0; i < 64; ++i) {
        auto top = w->topPresentedController();
        if (!top || top == w->rootViewController())
            break;
        top->dismissViewController(false);
        settle();
    }
    std::function<void(const std::shared_ptr<ViewController>&)> toFirstScreens = [&](const std::shared_ptr<ViewController>& controller) {
        if (!controller)
            return;
        // Popping comes before the children are read, so the walk goes on through what remains
        // rather than the screens just removed.
        if (auto navigation = std::dynamic_pointer_cast<NavigationController>(controller))
            navigation->popToRootViewController(false);
        // All tabs are visited, not just the selected one, so a tab left deep in its stack is also
        // reset.
        if (auto tabs = std::dynamic_pointer_cast<TabBarController>(controller))
            for (const auto& tab : tabs->viewControllers())
                toFirstScreens(tab);
        // A copy of the list, so that pops further down the walk cannot disturb the iteration.
        const auto children = controller->childViewControllers();
        for (const auto& child : children)
            toFirstScreens(child);
    };
    toFirstScreens(w->rootViewController());
    settle();
    return true;
}

bool ScreenDriver::spinPicker(PickerView& picker, int component, int row)
{
    settle();
    if (!isVisible(picker) || !picker.pickRow(row, component))
        return false;
    settle();
    return true;
}

bool ScreenDriver::followLink(WebView& webView, std::string_view url)
{
    settle();
    if (!isVisible(webView))
        return false;
    webView.followLink(url);
    settle();
    return true;
}

// Runs queued work, lays out the windows and lets animations finish, over and over, until none is
// pending. Layout comes before the check because it can start animations itself. The limits on
// turns and rounds keep work that posts itself again, or an animation that repeats, from holding
// the caller forever.
void ScreenDriver::settle()
{
    auto& loop = RunLoop::main();
    auto w = window();
    for (int round = 0; round < 100; ++round) {
        for (int i = 0; i < 1000 && loop.runOnce(0); ++i) { }
        for (const auto& shown : stack())
            shown->layoutIfNeeded();
        if (UIAnimation::pendingCount() == 0)
            break;
        // On a virtual clock, time jumps straight to the end of the last animation: due at 12.3
        // with the clock at 12.0, it advances 0.3. An overdue time gives 0, so the clock is not
        // turned back. On a real clock each round waits at most 5 seconds.
        if (loop.isVirtualClock())
            loop.advance(std::max(0.0, UIAnimation::lastDueTime() - loop.now()));
        else
            loop.runUntil([] { return UIAnimation::pendingCount() == 0; }, 5);
    }
    if (w)
        w->layoutIfNeeded();
}

// Lets just this much time pass and, unlike settle(), leaves running animations unfinished, which
// is what the press and hold gestures need. On a real clock the extra second is only a backstop to
// the end time tested in the loop.
void ScreenDriver::wait(double seconds)
{
    auto& loop = RunLoop::main();
    if (loop.isVirtualClock()) {
        loop.advance(seconds);
    } else {
        double end = loop.now() + seconds;
        loop.runUntil([&] { return loop.now() >= end; }, seconds + 1);
    }
    if (auto w = window())
        w->layoutIfNeeded();
}

std::shared_ptr<ViewController> ScreenDriver::presentedController() const
{
    auto w = window();
    if (!w)
        return nullptr;
    auto top = w->topPresentedController();
    // The window's top controller is its root when nothing is presented, and that is reported as
    // null.
    return top == w->rootViewController() ? nullptr : top;
}

// Goes down from the topmost presented controller through navigation and tab containers to the
// screen the user sees. An empty container is returned itself, and the depth limit ends the walk
// if containers are nested without end.
std::shared_ptr<ViewController> ScreenDriver::topController() const
{
    auto w = window();
    if (!w)
        return nullptr;
    auto vc = w->topPresentedController();
    for (int depth = 0; vc && depth < 32; ++depth) {
        if (auto nav = std::dynamic_pointer_cast<NavigationController>(vc)) {
            if (!nav->topViewController())
                break;
            vc = nav->topViewController();
        } else if (auto tabs = std::dynamic_pointer_cast<TabBarController>(vc)) {
            if (!tabs->selectedViewController())
                break;
            vc = tabs->selectedViewController();
        } else {
            break;
        }
    }
    return vc;
}

std::shared_ptr<AlertController> ScreenDriver::visibleAlert() const
{
    for (const auto& w : stack())
        for (auto vc = w->rootViewController(); vc; vc = vc->presentedViewController())
            if (auto a = std::dynamic_pointer_cast<AlertController>(vc); a && !a->isBeingDismissed())
                return a;
    return nullptr;
}

std::shared_ptr<View> ScreenDriver::visibleToast() const
{
    return findIf([](const View& v) { return v.isToast(); });
}

std::string ScreenDriver::toastText() const
{
    auto toast = visibleToast();
    if (!toast)
        return {};
    std::vector<std::shared_ptr<View>> found;
    collect(toast, [](const View& v) { return !shownText(v).empty(); }, found, false);
    std::string out;
    // collect() lists the topmost first, so reading backwards puts the texts in drawing order, one
    // per line.
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        if (!out.empty())
            out += "\n";
        out += shownText(**it);
    }
    return out;
}

std::string ScreenDriver::dump() const
{
    auto w = window();
    if (!w)
        return {};
    w->layoutIfNeeded();
    std::string out = w->dump();
    auto above = windowsAbove();
    // The windows above were listed topmost first; going backwards prints them from the lowest up,
    // after the driven window.
    for (auto it = above.rbegin(); it != above.rend(); ++it) {
        (*it)->layoutIfNeeded();
        out += (*it)->dump();
    }
    return out;
}

bool ScreenDriver::screenshot(const std::string& path) const
{
    auto w = window();
    if (!w)
        return false;
    w->layoutIfNeeded();
    auto above = windowsAbove();
    // The menu is drawn separately from the windows, so it needs the composed picture even when no
    // window lies above.
    const bool menuShown = MenuController::shared().isMenuVisible();
    if (above.empty() && !menuShown)
        return ViewRenderer::writePng(*w, path);
    // The windows above, lowest first, drawn over the driven one.
    Canvas canvas(w->bounds().size, MainScreen::scale());
    ViewRenderer::draw(*w, canvas);
    for (auto it = above.rbegin(); it != above.rend(); ++it) {
        (*it)->layoutIfNeeded();
        canvas.save();
        // Each window draws from its own origin, so it is shifted by its distance from the driven
        // window. The canvas has the driven window's size, and anything beyond that is cut off.
        canvas.translate((*it)->frame().x() - w->frame().x(), (*it)->frame().y() - w->frame().y());
        ViewRenderer::draw(**it, canvas);
        canvas.restore();
    }
    // Drawn last so that the menu ends up over all the windows.
    MenuController::shared().drawOver(*w, canvas);
    return canvas.writePng(path);
}

} // namespace platform::testing
