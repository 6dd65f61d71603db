/*
 * Keeps three event lists side by side in a paging scroll view and hands them the days around the
 * current date. The pages are made once in setUp and then only given new dates. Set the widget
 * before the date, since its calendar works out the neighbouring days; without it the default
 * calendar does.
 */
#include "work/calendar/KRCalendar/KRCalendarEventContentView.h"

#include "SDK/categories/CalendarAdditions.h"
#include "work/calendar/KRCalendar/KRCalendar.h"
#include "work/calendar/KRCalendar/KRCalendarHorizontalPanGate.h"
#include "work/calendar/KRCalendar/KRCalendarEventListView.h"

std::shared_ptr<KRCalendarEventContentView> KRCalendarEventContentView::create(platform::Rect frame)
{
    auto view = std::shared_ptr<KRCalendarEventContentView>(new KRCalendarEventContentView(frame));
    view->setUp();
    return view;
}

KRCalendarEventContentView::KRCalendarEventContentView(platform::Rect frame)
    : ScrollView(frame)
{
}

KRCalendarEventContentView::~KRCalendarEventContentView() = default;

void KRCalendarEventContentView::setUp()
{
    setBackgroundColor(platform::Color::clear());
    setShowsHorizontalScrollIndicator(false);
    setShowsVerticalScrollIndicator(false);
    setPagingEnabled(true);
    // The member keeps the pan's delegate alive as long as the view.
    panGate_ = std::make_shared<KRCalendarHorizontalPanGate>();
    panGestureRecognizer()->setDelegate(panGate_);
    for (int i = 0; i < 3; ++i) {
        auto page = KRCalendarEventListView::create(bounds());
        addSubview(page);
        pages_.push_back(page);
    }
}

std::shared_ptr<platform::ScrollView> KRCalendarEventContentView::pagingScrollView()
{
    // The view is its own scroll view, so the result shares ownership of this same object.
    return std::static_pointer_cast<KRCalendarEventContentView>(shared_from_this());
}

void KRCalendarEventContentView::setCalendarManager(const std::weak_ptr<KRCalendar>& calendar)
{
    calendarManager_ = calendar;
    for (const auto& page : pages_)
        page->setCalendarManager(calendar);
}

void KRCalendarEventContentView::setCurrentDate(double date)
{
    currentDate_ = date;
    auto manager = calendarManager_.lock();
    const Calendar& calendar = manager ? manager->calendarAppearance().calendar() : Calendar::defaultCalendar();
    for (int i = 0; i < 3; ++i) {
        auto& page = pages_[static_cast<std::size_t>(i)];
        // Offsets run -1, 0, 1: for 10 March the pages get 9, 10 and 11 March, and only the middle
        // one is marked visible.
        page->setDate(calendar.dateByAddingDays(date, i - 1));
        page->setIsVisible(i == 1);
    }
}

void KRCalendarEventContentView::reloadData()
{
    for (const auto& page : pages_)
        page->reloadData();
}

void KRCalendarEventContentView::reloadAppearance()
{
    for (const auto& page : pages_)
        page->reloadAppearance();
}

void KRCalendarEventContentView::layoutSubviews()
{
    ScrollView::layoutSubviews();
    const auto size = bounds().size;
    // Pins the vertical offset and keeps the horizontal one, so a layout pass does not turn the
    // page. At width 320 the pages start at 0, 320 and 640, in a content width of 960.
    setContentOffset({ contentOffset().x, 0 });
    double x = 0;
    for (const auto& page : pages_) {
        page->setFrame({ x, 0, size.width, size.height });
        x += size.width;
    }
    setContentSize({ 3 * size.width, size.height });
}
