/*
 * Shows one month tile: a title label and 42 day cells that the constructor builds once and later
 * calls refill in place. The order of the setters matters: the calendar manager first, since it
 * supplies the calendar that splits dates, then the month index, then the first date, which fills
 * the cells and compares each one's month with that index. Frames are set only in layoutSubviews,
 * so a new date needs no new layout.
 */
#include "work/calendar/KRCalendar/KRCalendarMonthViewCell.h"

#include "SDK/categories/CalendarAdditions.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Label.h"
#include "work/calendar/KRCalendar/KRCalendar.h"
#include "work/calendar/KRCalendar/KRCalendarMonthDayView.h"

namespace {

// Takes a month from 1 to 12. February has 29 days in 2024 and in 2000 (divisible by 400), but 28
// in 1900.
int yearTileDaysInMonth(int year, int month)
{
    static constexpr int lengths[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : lengths[(month - 1) % 12];
}

} // namespace

std::shared_ptr<KRCalendarMonthViewCell> KRCalendarMonthViewCell::create(platform::Rect frame)
{
    return std::shared_ptr<KRCalendarMonthViewCell>(new KRCalendarMonthViewCell(frame));
}

KRCalendarMonthViewCell::KRCalendarMonthViewCell(platform::Rect frame)
    : View(frame)
{
    monthLabel_ = std::make_shared<platform::Label>();
    monthLabel_->setFont(platform::Font::systemFont(12));
    monthLabel_->setTextColor(platform::Color::rgb(40, 136, 229));
    monthLabel_->setTextAlignment(platform::TextAlignment::Left);
    addSubview(monthLabel_);
    dayViews_.reserve(kDayCount);
    for (int i = 0; i < kDayCount; ++i) {
        auto day = KRCalendarMonthDayView::create();
        addSubview(day);
        dayViews_.push_back(day);
    }
}

const Calendar& KRCalendarMonthViewCell::widgetCalendar() const
{
    auto calendar = calendarManager_.lock();
    return calendar ? calendar->calendarAppearance().calendar() : Calendar::defaultCalendar();
}

void KRCalendarMonthViewCell::setCurrentMonthIndex(unsigned long long month)
{
    currentMonthIndex_ = month;
    monthLabel_->setText(std::to_string(month) + "月");
}

void KRCalendarMonthViewCell::setBeginningOfMonth(double date)
{
    beginningOfMonth_ = date;
    const auto& calendar = widgetCalendar();
    // Read once, so all cells are compared with the same day. The class marks today only here; a
    // tile left on screen past midnight keeps its old mark until the date is set again.
    const auto today = calendar.components(platform::RunLoop::main().now());
    // Counted in calendar days from the first one, not as i × 86,400 s: past
    // the autumn clock change a midnight plus whole 24 hours is still the day
    // before, and every later cell would repeat a day.
    auto parts = calendar.components(date);
    for (int i = 0; i < kDayCount; ++i) {
        auto& cell = dayViews_[static_cast<std::size_t>(i)];
        cell->setIsCurrentDate(parts.year == today.year && parts.month == today.month && parts.day == today.day);
        cell->setDay(static_cast<unsigned long long>(parts.day));
        // Hidden cells keep their place in the grid. With weeks starting on Sunday, October 2024
        // begins at 29 September: cells 0 and 1 are hidden, 2 to 32 show the 31 days, and 33 to 41
        // are hidden.
        cell->setHidden(static_cast<unsigned long long>(parts.month) != currentMonthIndex_);
        // Carries by hand into the next month or year: after 31 December 2024 the day becomes 32,
        // so it turns to 1, month 13 turns to 1 and the year to 2025.
        if (++parts.day > yearTileDaysInMonth(parts.year, parts.month)) {
            parts.day = 1;
            if (++parts.month > 12) {
                parts.month = 1;
                ++parts.year;
            }
        }
    }
}

void KRCalendarMonthViewCell::layoutSubviews()
{
    View::layoutSubviews();
    const double w = bounds().width(), h = bounds().height();
    monthLabel_->setFrame({ 0, 0, w, 12 });
    // The title takes 12 points and a gap 3, which is why rows start at 15. A height of 135 gives
    // rows of 20, the last ending exactly at 135.
    const double row = (h - 12 - 3) / 6;
    for (int i = 0; i < kDayCount; ++i)
        dayViews_[static_cast<std::size_t>(i)]->setFrame({ w / 7 * (i % 7), row * (i / 7) + 15, w / 7, row });
}
