/*
 * Keeps three year pages side by side and dates them around one current date. setCurrentDate turns
 * that date into the first shown day of the previous, same and next year and hands each to its
 * page, which fills its own months. The manager has to be set first, because its calendar decides
 * where weeks start and setCalendarManager does not date the pages again.
 */
#include "work/calendar/KRCalendar/KRCalendarYearContentView.h"

#include "SDK/categories/CalendarAdditions.h"
#include "work/calendar/KRCalendar/KRCalendar.h"
#include "work/calendar/KRCalendar/KRCalendarYearView.h"

std::shared_ptr<KRCalendarYearContentView> KRCalendarYearContentView::create(platform::Rect frame)
{
    auto view = std::shared_ptr<KRCalendarYearContentView>(new KRCalendarYearContentView(frame));
    view->setUp();
    return view;
}

KRCalendarYearContentView::KRCalendarYearContentView(platform::Rect frame)
    : ScrollView(frame)
{
}

void KRCalendarYearContentView::setUp()
{
    setPagingEnabled(true);
    setShowsHorizontalScrollIndicator(false);
    setShowsVerticalScrollIndicator(false);
    for (int i = 0; i < 3; ++i) {
        auto page = KRCalendarYearView::create();
        addSubview(page);
        yearViews_.push_back(page);
    }
}

std::shared_ptr<platform::ScrollView> KRCalendarYearContentView::pagingScrollView()
{
    // Hands out this same object with shared ownership, not a separate inner scroll view.
    return std::static_pointer_cast<KRCalendarYearContentView>(shared_from_this());
}

const Calendar& KRCalendarYearContentView::widgetCalendar() const
{
    auto calendar = calendarManager_.lock();
    return calendar ? calendar->calendarAppearance().calendar() : Calendar::defaultCalendar();
}

void KRCalendarYearContentView::setCalendarManager(const std::weak_ptr<KRCalendar>& calendar)
{
    calendarManager_ = calendar;
    for (const auto& page : yearViews_)
        page->setCalendarManager(calendar);
}

void KRCalendarYearContentView::setCurrentDate(double date)
{
    currentDate_ = date;
    const auto& calendar = widgetCalendar();
    // Offsets are -12, 0 and +12 months: 15 March 2025 dates the pages 2024, 2025 and 2026. Only
    // the year of the shifted date matters, as beginningOfYear drops its month and day.
    for (int i = 0; i < 3; ++i)
        yearViews_[static_cast<std::size_t>(i)]->setBeginningOfYear(beginningOfYear(calendar.dateByAddingMonths(date, 12 * (i - 1))));
}

double KRCalendarYearContentView::beginningOfYear(double date) const
{
    const auto& calendar = widgetCalendar();
    const double first = calendar.dateFromComponents(calendar.components(date).year, 1, 1);
    // Days from the week's start to 1 January, 0 to 6; adding 7 keeps the remainder from going
    // negative. With weeks starting on Monday, 1 January 2025 is a Wednesday, so this is 2 and the
    // result is 30 December 2024.
    const int intoWeek = (calendar.components(first).weekday - calendar.firstWeekday() + 7) % 7;
    return calendar.dateByAddingDays(first, -intoWeek);
}

void KRCalendarYearContentView::reloadData()
{
    for (const auto& page : yearViews_)
        page->reloadData();
}

void KRCalendarYearContentView::reloadAppearance()
{
    // Also turns scrolling back on if it was switched off elsewhere.
    setScrollEnabled(true);
    for (const auto& page : yearViews_)
        page->reloadAppearance();
}

void KRCalendarYearContentView::layoutSubviews()
{
    ScrollView::layoutSubviews();
    const auto size = bounds().size;
    // Drops any vertical offset but keeps the horizontal one, so a layout pass does not itself
    // bring the middle page back into view.
    setContentOffset({ contentOffset().x, 0 });
    double x = 0;
    for (const auto& page : yearViews_) {
        page->setFrame({ x, 0, size.width, size.height });
        x += size.width;
    }
    setContentSize({ 3 * size.width, size.height });
}
