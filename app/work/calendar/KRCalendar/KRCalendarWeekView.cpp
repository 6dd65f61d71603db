/*
 * Fills a row of seven day cells, created once, with consecutive dates and tells each whether it
 * is a workday and whether it belongs to another month. Both the manager and the month index have
 * to be set before setBeginningOfWeek, which reads them while filling; setting them later does not
 * update the cells.
 */
#include "work/calendar/KRCalendar/KRCalendarWeekView.h"

#include "work/calendar/KRCalendar/KRCalendar.h"
#include "work/calendar/KRCalendar/KRCalendarDayView.h"

std::shared_ptr<KRCalendarWeekView> KRCalendarWeekView::create(platform::Rect frame)
{
    return std::shared_ptr<KRCalendarWeekView>(new KRCalendarWeekView(frame));
}

KRCalendarWeekView::KRCalendarWeekView(platform::Rect frame)
    : View(frame)
{
    for (int i = 0; i < 7; ++i) {
        auto day = KRCalendarDayView::create();
        addSubview(day);
        daysViews_.push_back(day);
    }
}

void KRCalendarWeekView::setCalendarManager(std::weak_ptr<KRCalendar> calendar)
{
    calendarManager_ = calendar;
    for (const auto& day : daysViews_)
        day->setCalendarManager(calendar);
}

void KRCalendarWeekView::setBeginningOfWeek(double date)
{
    auto manager = calendarManager_.lock();
    const Calendar& calendar = manager ? manager->calendarAppearance().calendar() : Calendar::defaultCalendar();
    // In week mode no day counts as belonging to another month, so a week that crosses a month
    // boundary looks uniform.
    const bool weekMode = manager && manager->calendarAppearance().isWeekMode;
    const int firstWeekday = calendar.firstWeekday();
    for (int i = 0; i < 7; ++i) {
        auto& day = daysViews_[static_cast<std::size_t>(i)];
        // Monday to Friday, wherever the week starts.
        const int weekday = (firstWeekday + i + 6) % 7;
        // Here 0 is Sunday and 6 is Saturday. With first weekday 2, cell 0 gives (2 + 0 + 6) % 7 =
        // 1, Monday, and cell 6 gives 14 % 7 = 0, Sunday.
        day->setIsWorkDay(weekday >= 1 && weekday <= 5);
        // Whole calendar days, not 86,400 s steps: a row that spans a
        // daylight-saving change still shows seven distinct days.
        const double cellDate = calendar.dateByAddingDays(date, i);
        day->setDate(cellDate);
        day->setIsOtherMonth(!weekMode && static_cast<unsigned>(calendar.components(cellDate).month) != currentMonthIndex_);
    }
}

void KRCalendarWeekView::reloadData()
{
    for (const auto& day : daysViews_)
        day->reloadData();
}

void KRCalendarWeekView::reloadAppearance()
{
    for (const auto& day : daysViews_)
        day->reloadAppearance();
}

void KRCalendarWeekView::layoutSubviews()
{
    // Cells are squares as tall as the row, and the width is not consulted. The owner has to make
    // the row 7 × height + 6 × 1.3 wide for them to fit exactly.
    const double side = bounds().size.height;
    double x = 0;
    for (const auto& day : daysViews_) {
        day->setFrame({ x, 0, side, side });
        x += side + kGap;
    }
}
