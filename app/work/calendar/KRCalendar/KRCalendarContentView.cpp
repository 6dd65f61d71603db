/*
 * Shows a date on the middle one of three side-by-side pages, with the previous and next month, or
 * week, around it. The controller hands itself over first and then the date; from that date each
 * page gets its own first day, selected row and vertical shift. A finished day tap arrives as a
 * notification and takes the same path as a date set by the controller. Until a controller is set,
 * the default calendar is used and the pages step by months.
 */
#include "work/calendar/KRCalendar/KRCalendarContentView.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "SDK/categories/CalendarAdditions.h"
#include "platform/foundation/NotificationCenter.h"
#include "work/calendar/KRCalendar/KRCalendar.h"
#include "work/calendar/KRCalendar/KRCalendarHorizontalPanGate.h"
#include "work/calendar/KRCalendar/KRCalendarMonthView.h"

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date, so that two local
// dates differ by whole days whatever the clocks did in between.
long long civilDayNumber(int year, int month, int day)
{
    // January and February count with the year before, so the year starts in March and a leap day
    // falls at its end. 1970-01-01 becomes y 1969, era 4, yoe 369, doy 306 and doe 135080; 4 *
    // 146097 + 135080 - 719468 is 0.
    const long long y = year - (month <= 2 ? 1 : 0);
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long mp = (month + 9) % 12;
    // Days before the month, counted from March: mp 0 gives 0, mp 1 gives 31 and mp 2 gives 61.
    const long long doy = (153 * mp + 2) / 5 + day - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

long long localDaysBetween(const Calendar& calendar, double from, double to)
{
    const auto a = calendar.components(from);
    const auto b = calendar.components(to);
    return civilDayNumber(b.year, b.month, b.day) - civilDayNumber(a.year, a.month, a.day);
}

// Plain division rounds towards zero and would put the day before a page in row 0. Here -1 by 7
// gives -1, -7 gives -1 and -8 gives -2. The divisor must be positive.
long long floorDivide(long long value, long long by) { return value >= 0 ? value / by : -((-value + by - 1) / by); }

} // namespace

std::shared_ptr<KRCalendarContentView> KRCalendarContentView::create(platform::Rect frame)
{
    auto view = std::shared_ptr<KRCalendarContentView>(new KRCalendarContentView(frame));
    // Runs after construction because setUp calls shared_from_this, which needs a shared_ptr that
    // already owns the view.
    view->setUp();
    return view;
}

KRCalendarContentView::KRCalendarContentView(platform::Rect frame)
    : ScrollView(frame)
{
}

KRCalendarContentView::~KRCalendarContentView() { platform::NotificationCenter::defaultCenter().removeObserver(this); }

void KRCalendarContentView::setUp()
{
    // The order is fixed: index 0 is the previous page, 1 the middle one and 2 the next. The
    // collapse methods address index 1 directly.
    for (int i = 0; i < 3; ++i) {
        auto page = KRCalendarMonthView::create();
        addSubview(page);
        monthsViews_.push_back(page);
    }
    setPagingEnabled(true);
    panGate_ = std::make_shared<KRCalendarHorizontalPanGate>();
    panGestureRecognizer()->setDelegate(panGate_);
    setShowsHorizontalScrollIndicator(false);
    setShowsVerticalScrollIndicator(false);
    // Held weakly so that the registration does not keep the view alive; the destructor removes
    // it.
    std::weak_ptr<KRCalendarContentView> weak = std::static_pointer_cast<KRCalendarContentView>(shared_from_this());
    platform::NotificationCenter::defaultCenter().addObserver(this, KRCalendar::kKRCalendarDaySelectedNotificationEnd,
        [weak](const platform::Notification& notification) {
            if (auto self = weak.lock())
                self->didDaySelected(notification.userInfo);
        });
}

std::shared_ptr<platform::ScrollView> KRCalendarContentView::pagingScrollView()
{
    return std::static_pointer_cast<KRCalendarContentView>(shared_from_this());
}

const Calendar& KRCalendarContentView::widgetCalendar() const
{
    return calendarManager_ ? calendarManager_->calendarAppearance().calendar() : Calendar::defaultCalendar();
}

void KRCalendarContentView::setCalendarManager(const std::weak_ptr<KRCalendar>& calendar)
{
    // The view owns the controller from here on, while the controller's pointers to its views are
    // weak, so the two do not keep each other alive. An expired pointer clears the controller.
    calendarManager_ = calendar.lock();
    for (const auto& page : monthsViews_)
        page->setCalendarManager(calendar);
}

void KRCalendarContentView::setCurrentDate(double date)
{
    currentDate_ = date;
    const auto& calendar = widgetCalendar();
    const bool weekMode = calendarManager_ && calendarManager_->calendarAppearance().isWeekMode;
    const double height = bounds().size.height;
    for (int k = 0; k < 3; ++k) {
        const int i = k - 1;
        auto& page = monthsViews_[static_cast<std::size_t>(k)];
        page->setIsVisible(i == 0);
        // In week mode 15 March gives pages dated 8, 15 and 22 March; in month mode the step is
        // one month each way.
        const double pageDate = weekMode ? calendar.dateByAddingDays(date, 7 * i) : calendar.dateByAddingMonths(date, i);
        const double beginning = beginningOfMonth(pageDate);
        // The row is counted from each page's own first day, then moved by i in week mode. With
        // weeks from Monday and 5 March 2024 selected, the previous page starts on 29 January: 36
        // days make row 5, less 1 is row 4, the week of 26 February.
        const long week = selectedWeekIndexOfMonthWithBeginningDate(beginning);
        page->setSelectedWeekIndex(static_cast<double>(weekMode ? week + i : week));
        page->setBeginningOfMonth(beginning);
        // The shift is one full view height, so it depends on the bounds at the time of the call;
        // before the view has a size it is 0.
        page->increaseYOffset(weekMode ? -height : height);
    }
}

void KRCalendarContentView::reloadData()
{
    for (const auto& page : monthsViews_)
        page->reloadData();
}

void KRCalendarContentView::reloadAppearance()
{
    // Turns paging back on even if it was switched off while the view was in use.
    setScrollEnabled(true);
    for (const auto& page : monthsViews_)
        page->reloadAppearance();
}

void KRCalendarContentView::increaseYOffset(double delta) { monthsViews_[1]->increaseYOffset(delta); }

double KRCalendarContentView::yOffset() const { return monthsViews_[1]->yOffset(); }

void KRCalendarContentView::animateToWeekModeAnimation(std::function<void()> animations, std::function<void(bool)> completion)
{
    monthsViews_[1]->animateToWeekModeAnimation(std::move(animations), std::move(completion));
}

void KRCalendarContentView::animateToMonthModeAnimation(std::function<void()> animations, std::function<void(bool)> completion)
{
    monthsViews_[1]->animateToMonthModeAnimation(std::move(animations), std::move(completion));
}

// Days 0 to 6 from the beginning are row 0 and day 7 starts row 1. A selected day before the
// beginning gives a negative row, and no selection gives 0.
long KRCalendarContentView::selectedWeekIndexOfMonthWithBeginningDate(double beginningDate) const
{
    auto selected = calendarManager_ ? calendarManager_->currentDateSelected() : std::nullopt;
    if (!selected)
        return 0;
    // Whole local days, not seconds over 604,800: across a daylight-saving
    // change a week is an hour short or long, and the midnight of a row's
    // first day would land in the row before.
    return static_cast<long>(floorDivide(localDaysBetween(widgetCalendar(), beginningDate, *selected), 7));
}

double KRCalendarContentView::beginningOfMonth(double date) const
{
    const auto& calendar = widgetCalendar();
    const auto parts = calendar.components(date);
    const double first = calendar.dateFromComponents(parts.year, parts.month, 1);
    const int weekday = calendar.components(first).weekday;
    // Adding 7 keeps the remainder from going negative: weekday 1 with a first weekday of 2 gives
    // 6 days back, and equal weekdays give 0, so the page then starts on the 1st itself.
    const int intoWeek = (weekday - calendar.firstWeekday() + 7) % 7;
    return calendar.dateByAddingDays(first, -intoWeek);
}

double KRCalendarContentView::beginningOfWeek(double date) const
{
    const auto& calendar = widgetCalendar();
    // Drops the time of day first, so every moment of a row leads to the same result.
    const double day = calendar.startOfDay(date);
    const int intoWeek = (calendar.components(day).weekday - calendar.firstWeekday() + 7) % 7;
    return calendar.dateByAddingDays(day, -intoWeek);
}

void KRCalendarContentView::didDaySelected(const Json& info)
{
    if (!info.is_object() || !info.contains("date") || !info["date"].is_number())
        return;
    // A tap on a day of a neighbouring month leaves the pages where they are. A missing or
    // non-boolean flag counts as a day of this month.
    if (info.contains("is_other_month") && info["is_other_month"].is_boolean() && info["is_other_month"].get<bool>())
        return;
    setCurrentDate(info["date"].get<double>());
}

void KRCalendarContentView::layoutSubviews()
{
    ScrollView::layoutSubviews();
    const auto size = bounds().size;
    // Pins the vertical offset to 0 so that the pages move only sideways; the horizontal position
    // is kept.
    setContentOffset({ contentOffset().x, 0 });
    double x = 0;
    for (const auto& page : monthsViews_) {
        page->setFrame({ x, 0, size.width, size.height });
        x += size.width;
    }
    // With a width of 320 the pages start at 0, 320 and 640 and the content is 960 wide, so the
    // middle page shows at offset 320.
    setContentSize({ 3 * size.width, size.height });
}
