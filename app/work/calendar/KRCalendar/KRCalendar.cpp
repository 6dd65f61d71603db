/*
 * Coordinates the menu, content, schedule and year views around two dates: currentDate_, from
 * which month, week and year pages are counted, and currentDateSelected_, from which the
 * schedule's days are counted. The views rest on the middle of three pages. When a scroll settles,
 * pageSettled picks the update method, which turns the page reached into a new date, reloads the
 * views concerned and puts them back in the middle. Days selected elsewhere arrive as a
 * notification.
 */
#include "work/calendar/KRCalendar/KRCalendar.h"

#include <cassert>
#include <cmath>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "work/calendar/KRCalendar/KRCalendarDataSource.h"
#include "work/calendar/KRCalendar/KRCalendarPagingView.h"

// One page's width is the offset of the second of three pages: at 320 wide they start at 0, 320
// and 640. Without a scroll view it is 0.
double KRCalendarPagingView::middlePageOffset()
{
    auto scroll = pagingScrollView();
    return scroll ? scroll->bounds().size.width : 0;
}

namespace {

double widgetNow() { return platform::RunLoop::main().now(); }

} // namespace

// A weak reference to the calendar can only be taken once a shared_ptr owns it, so the observer is
// registered here and not in the constructor.
std::shared_ptr<KRCalendar> KRCalendar::create()
{
    auto calendar = std::shared_ptr<KRCalendar>(new KRCalendar());
    calendar->dataCache_.calendarManager = calendar;
    // A strong capture would let the notification centre keep the calendar alive, and the
    // destructor that removes the observer would not run.
    std::weak_ptr<KRCalendar> weak = calendar;
    platform::NotificationCenter::defaultCenter().addObserver(calendar.get(), kKRCalendarDaySelectedNotification,
        [weak](const platform::Notification& notification) {
            if (auto self = weak.lock())
                self->didDaySelected(notification.userInfo);
        });
    return calendar;
}

KRCalendar::KRCalendar()
    : currentDate_(widgetNow())
{
}

KRCalendar::~KRCalendar()
{
    // Observer and timer are registered under this object's address, so both must go before
    // another object can take that address.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    platform::RunLoop::main().cancel(platform::timerKey(this, "reloadData"));
    for (const auto* slot : { &menuMonthsView_, &contentView_, &scheduleContentView_, &yearContentView_ }) {
        if (auto view = slot->lock()) {
            if (auto scroll = view->pagingScrollView())
                scroll->setDelegate({});
        }
    }
}

// --- Views ---------------------------------------------------------------------

void KRCalendar::attach(Slot slot, const std::shared_ptr<KRCalendarPagingView>& view)
{
    auto& held = slot == Slot::Menu ? menuMonthsView_
        : slot == Slot::Content     ? contentView_
        : slot == Slot::Schedule    ? scheduleContentView_
                                    : yearContentView_;
    // The replaced view is cut off first, or its scrolling would still reach pageSettled, which
    // reads the offset of the new one.
    if (auto previous = held.lock()) {
        if (auto scroll = previous->pagingScrollView())
            scroll->setDelegate({});
        previous->setCalendarManager({});
    }
    held = view;
    if (!view)
        return;
    if (auto scroll = view->pagingScrollView())
        scroll->setDelegate(std::static_pointer_cast<platform::ScrollViewDelegate>(shared_from_this()));
    view->setCalendarManager(weak_from_this());
    if (slot == Slot::Year)
        view->setCurrentDate(currentDate_);
    if (slot == Slot::Menu) {
        // Remembers the mode in force when the menu is attached, so reloadAppearance moves the
        // pages only after a later change.
        lastWeekMode_ = calendarAppearance_.isWeekMode;
        lastFirstWeekday_ = calendarAppearance_.calendar().firstWeekday();
    }
    view->reloadAppearance();
    if (slot == Slot::Menu)
        setScrolling(view, false);
}

void KRCalendar::setMenuMonthsView(const std::shared_ptr<KRCalendarPagingView>& view) { attach(Slot::Menu, view); }
void KRCalendar::setContentView(const std::shared_ptr<KRCalendarPagingView>& view) { attach(Slot::Content, view); }
void KRCalendar::setScheduleContentView(const std::shared_ptr<KRCalendarPagingView>& view) { attach(Slot::Schedule, view); }
void KRCalendar::setYearContentView(const std::shared_ptr<KRCalendarPagingView>& view) { attach(Slot::Year, view); }

void KRCalendar::setScrolling(const std::shared_ptr<KRCalendarPagingView>& view, bool on)
{
    if (auto scroll = view ? view->pagingScrollView() : nullptr)
        scroll->setScrollEnabled(on);
}

// --- Dates -----------------------------------------------------------------------

void KRCalendar::setCurrentDate(double date)
{
    assert(std::isfinite(date) && "KRCalendar currentDate cannot be null");
    currentDate_ = date;
    const auto& calendar = calendarAppearance_.calendar();
    if (calendarAppearance_.isYearMode) {
        if (auto year = yearContentView()) {
            year->setCurrentDate(date);
            year->reloadData();
        }
        setCurrentDateSelected(date);
        repositionViews();
        return;
    }
    if (calendarAppearance_.isWeekMode) {
        // The week number alone repeats every year: the week's year counts too.
        const auto page = calendar.components(date);
        const auto selected = currentDateSelected_ ? std::optional(calendar.components(*currentDateSelected_)) : std::nullopt;
        // A selection already in the shown week stays. Otherwise the page's own date is selected:
        // from Wednesday the 6th, one page forward selects Wednesday the 13th.
        if (!selected || selected->weekOfYear != page.weekOfYear || selected->yearForWeekOfYear != page.yearForWeekOfYear)
            setCurrentDateSelected(date);
    } else {
        const auto month = calendar.components(date);
        const double first = calendar.dateFromComponents(month.year, month.month, 1);
        // The month runs up to, but not including, next. For December this asks for month 13,
        // which has to yield 1 January of the following year.
        const double next = calendar.dateFromComponents(month.year, month.month + 1, 1);
        const double now = widgetNow();
        // Say today is 15 March and the selection lies outside the new page: March selects the
        // 15th, April selects 1 April because it starts after now, and February selects 1 February
        // because it ended before now.
        if (currentDateSelected_ && first <= *currentDateSelected_ && *currentDateSelected_ < next) {
            // The selection stays.
        } else if (first > now || next < now) {
            setCurrentDateSelected(first);
        } else {
            setCurrentDateSelected(now);
        }
    }
    if (auto content = contentView()) {
        content->setCurrentDate(date);
        content->reloadData();
    }
    if (auto schedule = scheduleContentView()) {
        // The schedule follows the selected day, not the page's date: the page may stand at 31 May
        // while the 3rd stays selected.
        if (currentDateSelected_)
            schedule->setCurrentDate(*currentDateSelected_);
        schedule->reloadData();
    }
    repositionViews();
}

void KRCalendar::setCurrentDateSelected(std::optional<double> date)
{
    currentDateSelected_ = date;
    tellSelectedDateObservers();
}

int KRCalendar::addSelectedDateObserver(std::function<void()> observer)
{
    const int token = nextObserverToken_++;
    selectedDateObservers_[token] = std::move(observer);
    return token;
}

void KRCalendar::removeSelectedDateObserver(int token) { selectedDateObservers_.erase(token); }

void KRCalendar::tellSelectedDateObservers()
{
    // Loops over a copy because an observer may add or remove observers while it runs. One removed
    // during the round is still called in that round.
    const auto observers = selectedDateObservers_;
    for (const auto& [token, observer] : observers)
        observer();
}

void KRCalendar::didDaySelected(const Json& info)
{
    // Info without a numeric date is dropped: nothing moves and no end notification follows.
    if (!info.is_object() || !info.contains("date") || !info["date"].is_number())
        return;
    const double date = info["date"].get<double>();
    setCurrentDateSelected(date);
    if (auto schedule = scheduleContentView()) {
        schedule->setCurrentDate(date);
        schedule->reloadData();
        repositionScheduleViews();
    }
    if (auto content = contentView()) {
        content->setCurrentDate(date);
        content->reloadData();
    }
    repositionViews();
    platform::NotificationCenter::defaultCenter().post(kKRCalendarDaySelectedNotificationEnd, nullptr, info);
}

// --- Paging ----------------------------------------------------------------------

void KRCalendar::scrollViewWillBeginDragging(platform::ScrollView& scrollView)
{
    if (calendarAppearance_.isYearMode)
        return;
    auto content = contentView();
    auto menu = menuMonthsView();
    auto schedule = scheduleContentView();
    if (schedule && schedule->pagingScrollView().get() == &scrollView)
        return;
    // Menu and content belong to the same pages, so while one is dragged the other is locked
    // against a second drag. The schedule has returned above and locks neither.
    if (content && content->pagingScrollView().get() == &scrollView)
        setScrolling(menu, false);
    else if (menu && menu->pagingScrollView().get() == &scrollView)
        setScrolling(content, false);
}

void KRCalendar::scrollViewDidEndScrollingAnimation(platform::ScrollView& scrollView) { pageSettled(scrollView); }

void KRCalendar::scrollViewDidEndDecelerating(platform::ScrollView& scrollView) { pageSettled(scrollView); }

void KRCalendar::pageSettled(platform::ScrollView& scrollView)
{
    auto schedule = scheduleContentView();
    // The schedule is tested first because it pages by day whatever the mode.
    if (schedule && schedule->pagingScrollView().get() == &scrollView)
        updateEventPage();
    else if (calendarAppearance_.isYearMode)
        updateYearPage();
    else
        updatePage();
}

// Page 0 is the previous one, 1 the current and 2 the next: at 320 wide an offset of 640 gives 2,
// and 310 rounds to 1. A missing view or a zero width counts as 1, which the callers take as no
// move.
int KRCalendar::pageOf(const std::shared_ptr<KRCalendarPagingView>& view)
{
    auto scroll = view ? view->pagingScrollView() : nullptr;
    if (!scroll)
        return 1;
    const double width = scroll->bounds().size.width;
    if (!(width > 0))
        return 1;
    return static_cast<int>(std::round(scroll->contentOffset().x / width));
}

void KRCalendar::updatePage()
{
    auto content = contentView();
    // Read before setCurrentDate, which puts the offset back to the middle.
    const int page = pageOf(content);
    if (page == 1) {
        setScrolling(content, true);
        return;
    }
    const auto& calendar = calendarAppearance_.calendar();
    // Page 2 adds a month or 7 days, page 0 takes the same off.
    const double date = calendarAppearance_.isWeekMode ? calendar.dateByAddingDays(currentDate_, 7 * (page - 1))
                                                       : calendar.dateByAddingMonths(currentDate_, page - 1);
    setCurrentDate(date);
    setScrolling(content, true);
    // The source is told after the dates have moved. Page 1 returned above, so a page over 0 means
    // forward.
    if (auto source = dataSource()) {
        if (page > 0)
            source->calendarDidLoadNextPage();
        else
            source->calendarDidLoadPreviousPage();
    }
}

void KRCalendar::updateYearPage()
{
    auto year = yearContentView();
    const int page = pageOf(year);
    if (page == 1)
        return;
    const auto& calendar = calendarAppearance_.calendar();
    // Twelve months a page: page 2 leads from May 2024 to May 2025, page 0 to May 2023.
    setCurrentDate(calendar.dateByAddingMonths(currentDate_, 12 * (page - 1)));
    if (auto source = dataSource()) {
        if (page > 0)
            source->calendarDidLoadNextPage();
        else
            source->calendarDidLoadPreviousPage();
    }
}

void KRCalendar::updateEventPage()
{
    auto schedule = scheduleContentView();
    const int page = pageOf(schedule);
    if (page == 1)
        return;
    const auto& calendar = calendarAppearance_.calendar();
    // Counted from the selection, or from the page's date while nothing is selected; page 2 is the
    // day after, page 0 the day before.
    const double day = calendar.dateByAddingDays(currentDateSelected_.value_or(currentDate_), page - 1);
    setCurrentDateSelected(day);
    if (schedule) {
        schedule->setCurrentDate(day);
        schedule->reloadData();
        repositionScheduleViews();
    }
    if (auto content = contentView()) {
        content->setCurrentDate(day);
        content->reloadData();
    }
    repositionViews();
}

// Only scrolls to the third page; the date changes when the animation ends and pageSettled runs
// updatePage. In week mode it does nothing.
void KRCalendar::loadNextMonth()
{
    if (calendarAppearance_.isWeekMode)
        return;
    setScrolling(menuMonthsView(), false);
    if (auto scroll = contentView() ? contentView()->pagingScrollView() : nullptr) {
        const auto size = scroll->bounds().size;
        scroll->scrollRectToVisible({ { 2 * size.width, 0 }, size }, true);
    }
}

void KRCalendar::loadPreviousMonth()
{
    if (calendarAppearance_.isWeekMode)
        return;
    setScrolling(menuMonthsView(), false);
    if (auto scroll = contentView() ? contentView()->pagingScrollView() : nullptr) {
        const auto size = scroll->bounds().size;
        scroll->scrollRectToVisible({ { 0, 0 }, size }, true);
    }
}

namespace {

void moveToMiddle(const std::shared_ptr<KRCalendarPagingView>& view)
{
    auto scroll = view ? view->pagingScrollView() : nullptr;
    if (!scroll)
        return;
    // Only the horizontal offset is reset, so a view scrolled down keeps its height.
    scroll->setContentOffset({ view->middlePageOffset(), scroll->contentOffset().y }, false);
}

} // namespace

void KRCalendar::repositionViews()
{
    if (calendarAppearance_.isYearMode) {
        moveToMiddle(yearContentView());
        return;
    }
    repositionScheduleViews();
    moveToMiddle(contentView());
    moveToMiddle(menuMonthsView());
}

void KRCalendar::repositionScheduleViews() { moveToMiddle(scheduleContentView()); }

void KRCalendar::repositionAllViews()
{
    repositionViews();
    repositionScheduleViews();
}

// --- Reloading ---------------------------------------------------------------------

void KRCalendar::reloadData()
{
    std::weak_ptr<KRCalendar> weak = weak_from_this();
    // The destructor cancels the timer by this same key, so the two must change together.
    platform::RunLoop::main().schedule(platform::timerKey(this, "reloadData"), kReloadDelay, [weak] {
        if (auto self = weak.lock())
            self->performReload();
    });
}

bool KRCalendar::isDraggingAPage() const
{
    for (const auto* slot : { &menuMonthsView_, &contentView_, &scheduleContentView_, &yearContentView_ }) {
        auto view = slot->lock();
        auto scroll = view ? view->pagingScrollView() : nullptr;
        if (scroll && (scroll->isDragging() || scroll->isDecelerating()))
            return true;
    }
    return false;
}

void KRCalendar::performReload()
{
    // As a reload in the run loop's default mode: not while a finger moves
    // a page, which would jump under it.
    if (isDraggingAPage()) {
        reloadData();
        return;
    }
    // The cache goes first, so that the views reload from its renewed contents.
    dataCache_.reloadData();
    if (calendarAppearance_.isYearMode) {
        if (auto year = yearContentView())
            year->reloadData();
        return;
    }
    if (auto content = contentView())
        content->reloadData();
    if (auto schedule = scheduleContentView())
        schedule->reloadData();
    repositionViews();
}

// Refreshes the views of the mode in force, then goes through setCurrentDate only if week mode or
// the first weekday changed, since the pages then cover other days.
void KRCalendar::reloadAppearance()
{
    if (calendarAppearance_.isYearMode) {
        if (auto year = yearContentView())
            year->reloadAppearance();
    } else {
        for (const auto& view : { menuMonthsView(), contentView(), scheduleContentView() }) {
            if (view)
                view->reloadAppearance();
        }
    }
    const bool weekMode = calendarAppearance_.isWeekMode;
    const int firstWeekday = calendarAppearance_.calendar().firstWeekday();
    if (weekMode == lastWeekMode_ && firstWeekday == lastFirstWeekday_)
        return;
    lastWeekMode_ = weekMode;
    lastFirstWeekday_ = firstWeekday;
    // Decides where a mode change lands: with 20 March selected and the page at 1 March, a switch
    // to weeks shows the week of the 20th if focusSelectedDayChangeMode is on, else that of the
    // 1st.
    const bool focusSelected = calendarAppearance_.focusSelectedDayChangeMode && currentDateSelected_;
    setCurrentDate(focusSelected ? *currentDateSelected_ : currentDate_);
}
