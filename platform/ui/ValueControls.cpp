/*
 * Implements small controls that hold a bounded value and draw themselves from it. Setters clamp
 * and store without sending an event; only touches that change a value send ValueChanged. The
 * slider maps a finger position to a value, while the stepper and page control react to which half
 * was tapped. The progress bar and activity indicator take no touches here and only show state.
 */
#include "platform/ui/ValueControls.h"

#include "platform/graphics/Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace platform {

namespace {

std::string fixed(double v)
{
    char buf[32];
    // Two decimals, so 0.5 prints as "0.50"; output beyond 31 characters is cut to fit the buffer.
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

} // namespace

// --- Slider ---

Slider::Slider(Rect frame)
    : Control(frame)
{
}

void Slider::setValue(float v, bool)
{
    // A NaN or infinite value falls back to the minimum. The second argument is ignored: the value
    // applies at once.
    value_ = std::isfinite(v) ? std::clamp(v, min_, max_) : min_;
}

void Slider::setMinimumValue(float v)
{
    min_ = v;
    // The other end is pushed along so that min_ <= max_, which std::clamp requires. Raising the
    // minimum of a 0 to 1 range to 5 makes it 5 to 5, and the value becomes 5.
    max_ = std::max(max_, min_);
    setValue(value_);
}

void Slider::setMaximumValue(float v)
{
    max_ = v;
    min_ = std::min(min_, max_);
    setValue(value_);
}

void Slider::track(const Touch& t, bool finished)
{
    double w = bounds().width();
    // A control without width has no position to map and would divide by zero.
    if (w <= 0)
        return;
    // At x = 50 of 200 points k is 0.25, which in a 0 to 10 range gives 2.5. A finger dragged
    // outside the control stays at the nearer end.
    double k = std::clamp(t.locationIn(this).x / w, 0.0, 1.0);
    float v = float(min_ + (max_ - min_) * k);
    bool changed = v != value_;
    value_ = v;
    // Not continuous: one event when the finger lifts, if the value moved.
    if (continuous_ ? changed : (finished && value_ != startValue_))
        sendActionsForControlEvents(ControlEvent::ValueChanged);
}

void Slider::touchesBegan(const std::vector<Touch>& t)
{
    Control::touchesBegan(t);
    // Must be taken before track overwrites value_; otherwise a non-continuous slider would miss
    // the jump made by the first touch when it compares at the end.
    startValue_ = value_;
    if (isEnabled() && !t.empty())
        track(t[0], false);
}

void Slider::touchesMoved(const std::vector<Touch>& t)
{
    Control::touchesMoved(t);
    if (isEnabled() && !t.empty())
        track(t[0], false);
}

void Slider::touchesEnded(const std::vector<Touch>& t)
{
    // The last position is applied, and its event sent, before the base class handles the end of
    // the touch.
    if (isEnabled() && !t.empty())
        track(t[0], true);
    Control::touchesEnded(t);
}

void Slider::drawContent(Canvas& canvas) const
{
    Rect b = bounds();
    // An empty range puts the thumb at the start instead of dividing by zero.
    double k = max_ > min_ ? (value_ - min_) / (max_ - min_) : 0;
    double mid = b.height() / 2;
    canvas.fillRect(Rect(0, mid - 1, b.width(), 2), Color::white(0.72));
    canvas.fillRect(Rect(0, mid - 1, b.width() * k, 2), tintColor());
    // The thumb stays whole inside the control, and a faint edge sets the
    // white knob off a white row.
    const double x = std::clamp(b.width() * k, 14.0, std::max(14.0, b.width() - 14));
    // The thumb's centre keeps 14 points, its radius, from both ends. In a control narrower than
    // 28 points the inner maximum keeps the clamp bounds in order and the centre stays at 14.
    canvas.fillEllipse(Rect(x - 14.5, mid - 14, 29, 29.5), Color::white(0, 0.2));
    canvas.fillEllipse(Rect(x - 14, mid - 14, 28, 28), Color::whiteColor());
}

void Slider::describe(std::string& line) const
{
    line += " value=" + fixed(value_);
    Control::describe(line);
}

// --- Stepper ---

Stepper::Stepper(Rect frame)
    : Control(frame.width() > 0 ? frame : Rect(frame.origin, Size { 94, 29 }))
{
}

void Stepper::setValue(double v) { value_ = std::isfinite(v) ? std::clamp(v, min_, max_) : min_; }

void Stepper::setMinimumValue(double v)
{
    // Non-finite limits are ignored, leaving the range as it was; a finite one moves the opposite
    // limit if they would cross.
    if (!std::isfinite(v))
        return;
    min_ = v;
    max_ = std::max(max_, min_);
    setValue(value_);
}

void Stepper::setMaximumValue(double v)
{
    if (!std::isfinite(v))
        return;
    max_ = v;
    min_ = std::min(min_, max_);
    setValue(value_);
}

void Stepper::setStepValue(double v)
{
    // The step stays positive, so up always means adding.
    if (std::isfinite(v) && v > 0)
        step_ = v;
}

void Stepper::step(bool up)
{
    if (!isEnabled())
        return;
    double next = value_ + (up ? step_ : -step_);
    // In a 0 to 10 range with step 3, going up from 9 overshoots to 12: wrapping gives 0,
    // otherwise 10. Wrapping lands on the opposite limit and carries no remainder over.
    if (next > max_)
        next = wraps_ ? min_ : max_;
    else if (next < min_)
        next = wraps_ ? max_ : min_;
    // At a limit without wrapping nothing moves, so no event is sent.
    if (next == value_)
        return;
    value_ = next;
    sendActionsForControlEvents(ControlEvent::ValueChanged);
}

// The right half steps up, the exact middle included.
void Stepper::tapped(const Touch& t) { step(t.locationIn(this).x >= bounds().width() / 2); }

void Stepper::drawContent(Canvas& canvas) const
{
    Rect b = bounds();
    const Color tint = isEnabled() ? tintColor() : Color::white(0.7);
    canvas.strokeRect(Rect(0.5, 0.5, b.width() - 1, b.height() - 1), tint, 1);
    canvas.drawLine({ b.width() / 2, 0 }, { b.width() / 2, b.height() }, tint, 1);
    const double midY = b.height() / 2;
    // The signs are centred in their halves: a width of 94 puts minus at 23.5 and plus at 70.5.
    const double q = b.width() / 4;
    // A sign turns grey when its direction is exhausted, unless wrapping lets the step go on.
    const Color minus = value_ > min_ || wraps_ ? tint : Color::white(0.75);
    const Color plus = value_ < max_ || wraps_ ? tint : Color::white(0.75);
    canvas.drawLine({ q - 6, midY }, { q + 6, midY }, minus, 1.5);
    canvas.drawLine({ 3 * q - 6, midY }, { 3 * q + 6, midY }, plus, 1.5);
    canvas.drawLine({ 3 * q, midY - 6 }, { 3 * q, midY + 6 }, plus, 1.5);
}

void Stepper::describe(std::string& line) const
{
    line += " value=" + fixed(value_);
    Control::describe(line);
}

// --- Page control ---

PageControl::PageControl(Rect frame)
    : Control(frame)
{
}

void PageControl::setNumberOfPages(int pages)
{
    pages_ = std::max(0, pages);
    // Shrinking from 5 pages to 3 while on page 4 moves to page 2. With no pages the inner maximum
    // keeps the upper bound at 0, so the page is 0.
    current_ = std::clamp(current_, 0, std::max(0, pages_ - 1));
}

void PageControl::setCurrentPage(int page) { current_ = std::clamp(page, 0, std::max(0, pages_ - 1)); }

void PageControl::tapped(const Touch& t)
{
    int before = current_;
    if (t.locationIn(this).x < bounds().width() / 2)
        setCurrentPage(current_ - 1);
    else
        setCurrentPage(current_ + 1);
    // setCurrentPage clamps, so a tap towards the outside on the first or last page changes
    // nothing and sends nothing.
    if (current_ != before)
        sendActionsForControlEvents(ControlEvent::ValueChanged);
}

void PageControl::drawContent(Canvas& canvas) const
{
    if (pages_ <= 0 || (hidesForSinglePage_ && pages_ == 1))
        return;
    Rect b = bounds();
    double total = 16.0 * pages_;
    // Each 7 point dot sits in a 16 point slot with 4.5 points on either side. Three pages in a
    // width of 100 start at (100 - 48) / 2 + 4.5 = 30.5, then 46.5 and 62.5.
    double x = (b.width() - total) / 2 + 4.5;
    for (int i = 0; i < pages_; ++i)
        canvas.fillEllipse(Rect(x + 16.0 * i, b.height() / 2 - 3.5, 7, 7), i == current_ ? currentDot_ : dot_);
}

void PageControl::describe(std::string& line) const
{
    // The page counts from zero, so the first of three prints as 0/3.
    line += " page=" + std::to_string(current_) + "/" + std::to_string(pages_);
    Control::describe(line);
}

// --- Progress ---

ProgressView::ProgressView(Rect frame)
    : View(frame)
{
}

// Infinities, like NaN, give 0 rather than a full bar. The second argument is ignored.
void ProgressView::setProgress(float p, bool) { progress_ = std::isfinite(p) ? std::clamp(p, 0.0f, 1.0f) : 0; }

void ProgressView::drawContent(Canvas& canvas) const
{
    Rect b(0, 0, bounds().width(), bounds().height());
    canvas.fillRect(b, track_);
    canvas.fillRect(Rect(0, 0, b.width() * progress_, b.height()), tint_);
}

void ProgressView::describe(std::string& line) const
{
    line += " progress=" + fixed(progress_);
    View::describe(line);
}

// --- Activity ---

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorStyle style)
    : View(Rect(0, 0, style == ActivityIndicatorStyle::WhiteLarge ? 37 : 20, style == ActivityIndicatorStyle::WhiteLarge ? 37 : 20))
    , style_(style)
    , color_(style == ActivityIndicatorStyle::Gray ? Color::white(0.5) : Color::whiteColor())
{
    // A new indicator is not animating, so it starts hidden until startAnimating shows it.
    setHidden(true);
}

void ActivityIndicatorView::startAnimating()
{
    animating_ = true;
    setHidden(false);
}

void ActivityIndicatorView::stopAnimating()
{
    animating_ = false;
    if (hidesWhenStopped_)
        setHidden(true);
}

void ActivityIndicatorView::setHidesWhenStopped(bool on)
{
    hidesWhenStopped_ = on;
    // Applies at once to a stopped indicator: turning the option off shows it standing still,
    // turning it on hides it.
    setHidden(on && !animating_);
}

Size ActivityIndicatorView::sizeThatFits(Size) const
{
    // The same diameters as in the constructor; the two must change together.
    double d = style_ == ActivityIndicatorStyle::WhiteLarge ? 37 : 20;
    return { d, d };
}

void ActivityIndicatorView::drawContent(Canvas& canvas) const
{
    Rect b = bounds();
    double r = std::min(b.width(), b.height()) / 2;
    Point c { b.width() / 2, b.height() / 2 };
    // Twelve spokes 30 degrees apart run from half the radius to the full radius. Opacity climbs
    // from 0.25 for the first to 1 for the last, and nothing here depends on animating_ or on
    // time.
    for (int i = 0; i < 12; ++i) {
        double a = i * M_PI / 6;
        canvas.drawLine({ c.x + std::cos(a) * r * 0.5, c.y + std::sin(a) * r * 0.5 }, { c.x + std::cos(a) * r, c.y + std::sin(a) * r },
            color_.withAlpha(0.25 + 0.75 * i / 11.0), r * 0.18);
    }
}

void ActivityIndicatorView::describe(std::string& line) const
{
    if (animating_)
        line += " animating";
    View::describe(line);
}

} // namespace platform
