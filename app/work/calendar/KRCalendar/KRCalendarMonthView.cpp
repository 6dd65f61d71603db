/*
 * Lays out a month as up to six week rows under a fixed weekday header and collapses it to the
 * selected week's row. yOffset_ drives the collapse: 0 shows the whole month, and collapseLimit()
 * leaves one row's height. Drags change it through increaseYOffset(), the two animate methods
 * through runPhases(), and both ways end in setYOffset(), which lays the rows out again at once.
 * While the rows move up, layoutSubviews() stops the selected one at the header.
 */
#include "work/calendar/KRCalendar/KRCalendarMonthView.h"

#include <algorithm>

#include "work/calendar/KRCalendar/KRCalendar.h"
#include "work/calendar/KRCalendar/KRCalendarMonthWeekDaysView.h"
#include "work/calendar/KRCalendar/KRCalendarWeekView.h"

std::shared_ptr<KRCalendarMonthView> KRCalendarMonthView::create(platform::Rect frame)
{
    return std::shared_ptr<KRCalendarMonthView>(new KRCalendarMonthView(frame));
}

KRCalendarMonthView::KRCalendarMonthView(platform::Rect frame)
    : View(frame)
{
    // Collapsed rows move above the top edge and must not be drawn outside the page.
    setClipsToBounds(true);
    for (int i = 0; i < 6; ++i) {
        auto week = KRCalendarWeekView::create();
        addSubview(week);
        weeksViews_.push_back(week);
    }
    weekdaysView_ = KRCalendarMonthWeekDaysView::create();
    weekdaysView_->setBackgroundColor(platform::Color::rgb(242, 244, 248));
    addSubview(weekdaysView_);
}

const Calendar& KRCalendarMonthView::widgetCalendar() const
{
    return calendarManager_ ? calendarManager_->calendarAppearance().calendar() : Calendar::defaultCalendar();
}

void KRCalendarMonthView::setCalendarManager(const std::weak_ptr<KRCalendar>& calendar)
{
    calendarManager_ = calendar.lock();
    // Records the mode now in force, so that reloadAppearance() forces a layout only after a real
    // change.
    if (calendarManager_)
        lastWeekMode_ = calendarManager_->calendarAppearance().isWeekMode;
    weekdaysView_->setCalendarManager(calendar);
    for (const auto& week : weeksViews_)
        week->setCalendarManager(calendar);
}

void KRCalendarMonthView::setBeginningOfMonth(double date)
{
    beginningOfMonth_ = date;
    const auto& calendar = widgetCalendar();
    // The date may lie in the previous month, as the first row starts there. A week later is
    // within the month itself: 29 March plus 7 days is 5 April, so April's weeks are counted.
    numberOfWeeks_ = calendar.weeksInMonth(calendar.dateByAddingDays(date, 7));
    const auto first = calendar.components(date);
    currentMonthIndex_ = static_cast<unsigned>(first.month);
    // A first row starting on 29 March gives 3 % 12 + 1 = 4, and one starting in December gives 12
    // % 12 + 1 = 1.
    if (first.day > 7)  // the first row starts in the previous month
        currentMonthIndex_ = static_cast<unsigned>(first.month % 12 + 1);
    double rowStart = date;
    for (long i = 0; i < static_cast<long>(weeksViews_.size()); ++i) {
        auto& week = weeksViews_[static_cast<std::size_t>(i)];
        if (i < numberOfWeeks_) {
            week->setCurrentMonthIndex(currentMonthIndex_);
            week->setBeginningOfWeek(rowStart);
            rowStart = calendar.dateByAddingDays(rowStart, 7);
        }
        week->setHidden(i >= numberOfWeeks_);
    }
    // The order matters: the selected row covers the rows that slide past it, and the header
    // covers them all. The row is the one selected at this moment, so the index should be set
    // first.
    bringSubviewToFront(weeksViews_[static_cast<std::size_t>(selectedWeekIndex_)].get());
    bringSubviewToFront(weekdaysView_.get());
}

void KRCalendarMonthView::reloadData()
{
    for (long i = 0; i < numberOfWeeks_ && i < static_cast<long>(weeksViews_.size()); ++i)
        weeksViews_[static_cast<std::size_t>(i)]->reloadData();
}

void KRCalendarMonthView::reloadAppearance()
{
    if (calendarManager_ && calendarManager_->calendarAppearance().isWeekMode != lastWeekMode_) {
        lastWeekMode_ = calendarManager_->calendarAppearance().isWeekMode;
        setNeedsLayout();
        layoutIfNeeded();
    }
    KRCalendarMonthWeekDaysView::beforeReloadAppearance();
    weekdaysView_->reloadAppearance();
    for (const auto& week : weeksViews_)
        week->reloadAppearance();
}

// The side of a square day cell: seven cells and the six gaps between them fill the width.
double KRCalendarMonthView::weekViewSize() const { return (bounds().size.width - 6 * KRCalendarWeekView::kGap) / 7; }

double KRCalendarMonthView::collapseLimit() const
{
    // Zero or negative once there are rows: five rows at 50 each, gap included, give -200, which
    // moves four of them out of the way.
    return static_cast<double>(1 - numberOfWeeks_) * (weekViewSize() + KRCalendarWeekView::kGap);
}

// setBeginningOfMonth() uses this as an index into the six rows, hence the clamp to 0 to 5.
void KRCalendarMonthView::setSelectedWeekIndex(double index) { selectedWeekIndex_ = std::clamp(index, 0.0, 5.0); }

void KRCalendarMonthView::setYOffset(double offset)
{
    // The layout is forced here so that, inside an animation block, the row frames change within
    // the block and are animated.
    yOffset_ = offset;
    setNeedsLayout();
    layoutIfNeeded();
}

void KRCalendarMonthView::increaseYOffset(double delta)
{
    const double next = yOffset_ + delta;
    const double limit = collapseLimit();
    // The unclamped value decides, and only on the visible page: with a limit of -200, a move from
    // -190 by -15 reaches -205 and turns week mode on, while the offset stops at -200. Between the
    // two ends the mode stays as it is.
    if (isVisible_ && calendarManager_) {
        if (next > 0)
            calendarManager_->calendarAppearance().isWeekMode = false;
        else if (next <= limit)
            calendarManager_->calendarAppearance().isWeekMode = true;
    }
    // std::clamp needs its lower bound not to exceed the upper one, and the limit is positive
    // while there are no rows.
    setYOffset(std::clamp(next, std::min(limit, 0.0), 0.0));
}

void KRCalendarMonthView::layoutSubviews()
{
    const double width = bounds().size.width;
    const double side = weekViewSize();
    weekdaysView_->setFrame({ 0, 0, width, KRCalendarMonthWeekDaysView::kHeight });
    double y = yOffset_ + KRCalendarMonthWeekDaysView::kHeight;
    for (long i = 0; i < numberOfWeeks_ && i < static_cast<long>(weeksViews_.size()); ++i) {
        double top = y;
        // With rows 50 apart, row 2 selected and an offset of -120, its plain top would be 20
        // above the header's lower edge, so it is held at that edge. The other rows go on moving.
        if (static_cast<double>(i) == selectedWeekIndex_ && top < KRCalendarMonthWeekDaysView::kHeight)
            top = KRCalendarMonthWeekDaysView::kHeight;
        weeksViews_[static_cast<std::size_t>(i)]->setFrame({ 0, top, width, side });
        y += side + KRCalendarWeekView::kGap;
    }
}

// Moves to firstOffset and then to secondOffset, kPhasesDuration in all. The caller's animations
// run inside each phase, so they must bear being run twice. completion gets the second phase's
// result; if the page is gone by then, neither that phase nor completion runs.
void KRCalendarMonthView::runPhases(double firstDuration, double firstOffset, double secondOffset,
    std::function<void()> animations, std::function<void(bool)> completion)
{
    std::weak_ptr<KRCalendarMonthView> weak = std::static_pointer_cast<KRCalendarMonthView>(shared_from_this());
    const double secondDuration = kPhasesDuration - firstDuration;
    auto second = [weak, secondDuration, secondOffset, animations, completion](bool) {
        auto self = weak.lock();
        if (!self)
            return;
        View::animate(
            secondDuration,
            [weak, secondOffset, animations] {
                if (auto page = weak.lock())
                    page->setYOffset(secondOffset);
                if (animations)
                    animations();
            },
            [completion](bool finished) {
                if (completion)
                    completion(finished);
            });
    };
    // Written so that zero, a negative number and NaN all skip straight to the second phase.
    if (!(firstDuration > 0)) {
        second(true);
        return;
    }
    View::animate(
        firstDuration,
        [weak, firstOffset, animations] {
            if (auto page = weak.lock())
                page->setYOffset(firstOffset);
            if (animations)
                animations();
        },
        second);
}

void KRCalendarMonthView::animateToWeekModeAnimation(std::function<void()> animations, std::function<void(bool)> completion)
{
    const double pitch = weekViewSize() + KRCalendarWeekView::kGap;
    // The offset at which the selected row just touches the header. Up to there all rows move
    // together; beyond it that row stands still and the rest slide away.
    const double pin = -pitch * selectedWeekIndex_;
    double first = 0;
    if (yOffset_ > pin) {
        // The rows' height still below the header. With five rows 50 apart, row 2 selected and
        // offset 0, the first phase gets 100 / 250 of the time and the second ends at -200. An
        // offset already at or past the pin has no first phase.
        const double whole = pitch * static_cast<double>(numberOfWeeks_) + yOffset_;
        first = whole > 0 ? std::min(0.2999, kPhasesDuration * (pitch * selectedWeekIndex_ + yOffset_) / whole) : 0;
    }
    runPhases(first, pin, -pitch * static_cast<double>(numberOfWeeks_ - 1), std::move(animations), std::move(completion));
}

void KRCalendarMonthView::animateToMonthModeAnimation(std::function<void()> animations, std::function<void(bool)> completion)
{
    const double pitch = weekViewSize() + KRCalendarWeekView::kGap;
    const double pin = -pitch * selectedWeekIndex_;
    // From -200 with the pin at -100 the first phase gets (200 - 100) / 200, half the time. The
    // divisor cannot be zero, as the offset is below a pin that is itself at most 0.
    double first = 0;
    // The selected row stays under the header while the rows below it
    // slide out.
    if (yOffset_ < pin)
        first = std::min(0.2999, kPhasesDuration * (pin - yOffset_) / -yOffset_);
    runPhases(first, pin, 0, std::move(animations), std::move(completion));
}
