/*
 * Drives the calendar controller through its paging views and checks which date, selection and
 * scroll offset result. A test turns a page by moving a scroll view's offset and calling its
 * scroll delegate, which is the controller itself; the controller then moves its current date or
 * its selection and puts the pages back on the middle one. The recording classes keep what they
 * are handed, so a test can compare counts and lists around a step. Delayed work is brought on by
 * advancing a virtual clock, and expected dates are reckoned in the default time zone.
 */
#include "work/calendar/KRCalendar/KRCalendar.h"

#include <nlohmann/json.hpp>

#include "SDK/categories/CalendarAdditions.h"
#include "app/AppTest.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TimeZone.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "work/calendar/KRCalendar/KRCalendarDataSource.h"
#include "work/calendar/KRCalendar/KRCalendarDayView.h"
#include "work/calendar/KRCalendar/KRCalendarPagingView.h"
#include "work/calendar/KRCalendar/KRCircleView.h"
#include "work/calendar/OAEvent.h"

namespace {

constexpr double kPageWidth = 320;

// Three pages side by side in a real paging scroll view, recording what the
// controller hands them.
class RecordedPages : public KRCalendarPagingView {
public:
    RecordedPages()
    {
        // With three widths of content, the offsets 0, 320 and 640 are the previous, middle and
        // next page.
        scroll->setContentSize({ 3 * kPageWidth, 200 });
        scroll->setPagingEnabled(true);
    }
    std::shared_ptr<platform::ScrollView> pagingScrollView() override { return scroll; }
    void setCalendarManager(const std::weak_ptr<KRCalendar>& calendar) override { manager = calendar; }
    void setCurrentDate(double date) override { dates.push_back(date); }
    void reloadData() override { ++reloads; }
    void reloadAppearance() override { ++appearanceReloads; }
    // Ends a swipe without any touch. The offset must move before the delegate is called, because
    // it is what tells the pages apart: page 2 gives 640. With no delegate attached only the
    // offset changes.
    void settleOn(int page)
    {
        scroll->setContentOffset({ page * kPageWidth, 0 });
        if (auto delegate = scroll->scrollDelegate())
            delegate->scrollViewDidEndDecelerating(*scroll);
    }

    std::shared_ptr<platform::ScrollView> scroll = std::make_shared<platform::ScrollView>(platform::Rect(0, 0, kPageWidth, 200));
    std::weak_ptr<KRCalendar> manager;
    std::vector<double> dates;
    int reloads = 0;
    int appearanceReloads = 0;
};

// The calendar screen's part: events of given days, and what it was told.
class DaysWithEvents : public KRCalendarDataSource {
public:
    std::vector<std::shared_ptr<OAEvent>> calendarEvents(KRCalendar&, double date) override
    {
        // Counted before the lookup, so a day without events counts too, while an answer from the
        // cache leaves the number as it was.
        ++asked;
        const auto day = Calendar::defaultCalendar().components(date);
        std::vector<std::shared_ptr<OAEvent>> events;
        // Matches on year, month and day in the default calendar, so the hour of the date plays no
        // part. A day listed twice would give two events.
        for (const auto& [y, m, d, status] : busy) {
            if (y == day.year && m == day.month && d == day.day) {
                auto event = std::make_shared<OAEvent>();
                event->setInviteStatus(status);
                events.push_back(event);
            }
        }
        return events;
    }
    void calendarDidSelected(KRCalendar&, const std::shared_ptr<OAEvent>&) override { }
    void calendarDidDateSelected(KRCalendar&, double date) override { selectedDays.push_back(date); }
    void calendarMenuDidDateSelected(KRCalendar&, double) override { }
    void calendarDidDateSelectedMonthOfYear(KRCalendar&, long, long) override { }
    void calendarDidLoadPreviousPage() override { pages.push_back(-1); }
    void calendarDidLoadNextPage() override { pages.push_back(1); }

    // Year, month, day and invite status. With status 0 the day counts as having an unprocessed
    // event, with 1 it does not.
    std::vector<std::tuple<int, int, int, int>> busy;
    std::vector<double> selectedDays;
    std::vector<int> pages;
    int asked = 0;
};

// A controller with its four paging views and data source, in Asia/Shanghai
// on a virtual clock that stands at 2026-03-02 17:00 local time.
class KRCalendarTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        // Set before the controller exists, because at() reckons in the default calendar and the
        // expected midnights depend on this zone.
        ASSERT_TRUE(platform::TimeZone::setDefault("Asia/Shanghai"));
        calendar = KRCalendar::create();
        calendar->setDataSource(source);
        calendar->setMenuMonthsView(menu);
        calendar->setContentView(content);
        calendar->setScheduleContentView(schedule);
        calendar->setYearContentView(year);
    }
    // The default zone is shared by the whole process and would otherwise carry over into the next
    // test.
    void TearDown() override { platform::TimeZone::resetDefault(); }
    // Uses the default calendar at the time of the call: a date made before a zone change keeps
    // its moment, while the same arguments afterwards give a different one.
    static double at(int y, int m, int d, int h = 0, int mi = 0)
    {
        return Calendar::defaultCalendar().dateFromComponents(y, m, d, h, mi);
    }

    // Declared ahead of the controller and the views, so it is constructed before them and
    // destroyed after them.
    testsupport::VirtualClock clock;
    std::shared_ptr<KRCalendar> calendar;
    std::shared_ptr<DaysWithEvents> source = std::make_shared<DaysWithEvents>();
    std::shared_ptr<RecordedPages> menu = std::make_shared<RecordedPages>();
    std::shared_ptr<RecordedPages> content = std::make_shared<RecordedPages>();
    std::shared_ptr<RecordedPages> schedule = std::make_shared<RecordedPages>();
    std::shared_ptr<RecordedPages> year = std::make_shared<RecordedPages>();
};

TEST_F(KRCalendarTest, AttachedViewsAreCentredAndTheStripDoesNotScroll)
{
    for (const auto& view : { menu, content, schedule, year }) {
        EXPECT_EQ(view->manager.lock(), calendar);
        EXPECT_EQ(view->appearanceReloads, 1);
        EXPECT_EQ(view->scroll->scrollDelegate().get(), calendar.get());
    }
    EXPECT_FALSE(menu->scroll->isScrollEnabled());
    EXPECT_EQ(year->dates.size(), 1u) << "the year pages get the current date";
    calendar->setCurrentDate(clock.now());
    for (const auto& view : { menu, content, schedule })
        EXPECT_EQ(view->scroll->contentOffset().x, kPageWidth);
    // A replaced view is let go.
    auto other = std::make_shared<RecordedPages>();
    calendar->setContentView(other);
    // The fixture still owns the controller, so an empty weak pointer means it was reset on the
    // replaced view, not that it expired.
    EXPECT_FALSE(content->manager.lock());
    EXPECT_FALSE(content->scroll->scrollDelegate());
}

TEST_F(KRCalendarTest, MonthPagingSelectsTheFirstDayOrTodayOrKeepsTheSelection)
{
    const double now = clock.now();
    calendar->setCurrentDate(now);
    EXPECT_EQ(calendar->currentDateSelected(), now) << "the month of now selects now";

    // From 2 March one page on is April. Neither today nor the old selection lies there, so the
    // selection falls to 1 April at midnight.
    content->settleOn(2);
    EXPECT_EQ(calendar->currentDateSelected(), at(2026, 4, 1)) << "the next month's first day";
    EXPECT_EQ(source->pages, std::vector<int> { 1 });
    EXPECT_TRUE(content->scroll->isScrollEnabled());
    EXPECT_EQ(content->scroll->contentOffset().x, kPageWidth) << "back on the middle page";

    // The pages were centred again after the last turn, so page 0 is once more one month back,
    // from April to March. The exact comparison with now holds because the clock has not been
    // advanced.
    content->settleOn(0);
    EXPECT_EQ(calendar->currentDateSelected(), now) << "back in the present month: today, at its time";
    content->settleOn(0);
    EXPECT_EQ(calendar->currentDateSelected(), at(2026, 2, 1));
    EXPECT_EQ(source->pages, (std::vector<int> { 1, -1, -1 }));

    // A swipe that settles back on the middle page changes nothing.
    const double current = calendar->currentDate();
    content->settleOn(1);
    EXPECT_EQ(calendar->currentDate(), current);
    EXPECT_EQ(source->pages.size(), 3u);

    // A selection inside the month reached stays.
    calendar->setCurrentDateSelected(at(2026, 3, 20, 9));
    // The current date is in February by now, so the next page is March, which holds the selected
    // 20th. That selection wins over both today and the first of the month.
    content->settleOn(2);
    EXPECT_EQ(calendar->currentDateSelected(), at(2026, 3, 20, 9));
}

TEST_F(KRCalendarTest, WeekAndYearModesPageTheirOwnUnits)
{
    calendar->setCurrentDate(clock.now());
    calendar->calendarAppearance().isWeekMode = true;
    // Asks for a month while weeks are shown: the offset has to stay at 320, or the month pages
    // would move under the week mode.
    calendar->loadNextMonth();
    EXPECT_EQ(content->scroll->contentOffset().x, kPageWidth) << "no month paging in week mode";
    // The same content pages now step by seven days and keep the time: 2 March 17:00 becomes 9
    // March 17:00.
    content->settleOn(2);
    EXPECT_EQ(calendar->currentDate(), at(2026, 3, 9, 17));
    EXPECT_EQ(calendar->currentDateSelected(), at(2026, 3, 9, 17)) << "another week selects the new date";

    calendar->calendarAppearance().isWeekMode = false;
    calendar->calendarAppearance().isYearMode = true;
    // Year mode is paged through its own view. The step starts from the date the week left behind,
    // so 9 March 2026 17:00 becomes 9 March 2027 17:00.
    year->settleOn(2);
    EXPECT_EQ(calendar->currentDate(), at(2027, 3, 9, 17));
    EXPECT_EQ(calendar->currentDateSelected(), at(2027, 3, 9, 17));
    EXPECT_EQ(year->scroll->contentOffset().x, kPageWidth);
}

TEST_F(KRCalendarTest, WeekModeTellsTheSameWeekNumberOfAnotherYearApart)
{
    // Week 10 of 2026 (selected) and week 10 of 2025 share their number only.
    calendar->setCurrentDate(at(2026, 3, 2, 17));
    calendar->calendarAppearance().isWeekMode = true;
    calendar->setCurrentDate(at(2025, 3, 3, 9));
    EXPECT_EQ(calendar->currentDateSelected(), at(2025, 3, 3, 9)) << "a week of another year selects the new date";
    // Wednesday 5 March lies in the week of Monday 3 March 2025, so the current date moves on
    // while the selection remains on Monday at 9:00.
    calendar->setCurrentDate(at(2025, 3, 5, 9));
    EXPECT_EQ(calendar->currentDateSelected(), at(2025, 3, 3, 9)) << "within the same week the selection stays";
}

TEST_F(KRCalendarTest, DayPagesMoveTheSelectionNotTheCurrentDate)
{
    calendar->setCurrentDate(clock.now());
    const double current = calendar->currentDate();
    // Adds one day to the selection, 2 March 17:00 to 3 March 17:00. The data source hears of no
    // page turn, since those reports belong to the other pages.
    schedule->settleOn(2);
    EXPECT_EQ(calendar->currentDateSelected(), at(2026, 3, 3, 17));
    EXPECT_EQ(calendar->currentDate(), current);
    EXPECT_TRUE(source->pages.empty());
    EXPECT_EQ(schedule->scroll->contentOffset().x, kPageWidth);
}

TEST_F(KRCalendarTest, ReloadsComeTogetherAndWaitForAFingerOnAPage)
{
    const int before = content->reloads;
    const double current = calendar->currentDate();
    // Each request starts the 0.1 second wait again. The last one comes at 0.81 s and the loop
    // ends at 0.90 s, so nothing has run yet, although the first request is long past its own 0.1
    // s.
    for (int i = 0; i < 10; ++i) {
        calendar->reloadData();
        clock.advance(0.09);
    }
    EXPECT_EQ(content->reloads, before);
    // Reaches 0.91 s, a full 0.1 s after the last request, and the ten requests end in a single
    // reload.
    clock.advance(0.01);
    EXPECT_EQ(content->reloads, before + 1);

    // A reload while the month pages are dragged waits for the finger.
    auto window = std::make_shared<platform::Window>();
    window->addSubview(content->scroll);
    window->makeKeyAndVisible();
    window->sendTouch(platform::Touch::Phase::Began, { 200, 100 });
    clock.advance(0.05);
    // A short slow drag, which springs back to the middle page.
    window->sendTouch(platform::Touch::Phase::Moved, { 190, 100 });
    clock.advance(0.05);
    window->sendTouch(platform::Touch::Phase::Moved, { 185, 100 });
    ASSERT_TRUE(content->scroll->isDragging());
    calendar->reloadData();
    // Five times the usual wait passes, yet the reload is held back as long as the drag lasts.
    clock.advance(0.5);
    EXPECT_EQ(content->reloads, before + 1);
    clock.advance(0.5);
    window->sendTouch(platform::Touch::Phase::Ended, { 185, 100 });
    // Leaves time for the pages to spring back and for the held reload to run.
    clock.advance(2);
    // A turned page could bring reloads of its own, so the count below only proves something if
    // the date is unchanged.
    ASSERT_EQ(calendar->currentDate(), current) << "no page turned";
    EXPECT_EQ(content->reloads, before + 2);
}

TEST_F(KRCalendarTest, AppearanceChangesRelayOutOnlyWhenTheWeekChanges)
{
    calendar->setCurrentDate(clock.now());
    const auto dates = content->dates.size();
    calendar->reloadAppearance();
    EXPECT_EQ(content->dates.size(), dates);
    // Another first weekday shifts the days on the pages, so they need their date again; a reload
    // without such a change hands them none.
    calendar->calendarAppearance().setCalendar(calendar->calendarAppearance().calendar().withFirstWeekday(1));
    calendar->reloadAppearance();
    EXPECT_EQ(content->dates.size(), dates + 1);
    // The new week start is already taken over, so repeating the call must not lay the pages out
    // again.
    calendar->reloadAppearance();
    EXPECT_EQ(content->dates.size(), dates + 1);
}

TEST_F(KRCalendarTest, DayMarksAreAskedOncePerDayAndFollowTheZone)
{
    source->busy = { { 2026, 3, 5, 0 }, { 2026, 3, 6, 1 } };
    auto& cache = calendar->dataCache();
    EXPECT_TRUE(cache.haveEvent(at(2026, 3, 5, 10)));
    EXPECT_TRUE(cache.haveUnProcessedEvent(at(2026, 3, 5, 10)));
    EXPECT_TRUE(cache.haveEvent(at(2026, 3, 6, 23)));
    EXPECT_FALSE(cache.haveUnProcessedEvent(at(2026, 3, 6, 23)));
    EXPECT_FALSE(cache.haveEvent(at(2026, 3, 7)));
    EXPECT_FALSE(cache.haveEvent(std::nullopt));
    // One request each for the 5th, 6th and 7th. The second question about a day is answered from
    // the cache, and a missing date is false without asking.
    EXPECT_EQ(source->asked, 3);

    // In another zone the same moment is on another day, and asked anew.
    const double lateOnThe6th = at(2026, 3, 6, 23);
    ASSERT_TRUE(platform::TimeZone::setDefault("Europe/Berlin"));
    EXPECT_TRUE(cache.haveEvent(lateOnThe6th)) << "16:00 on the 6th in Berlin";
    EXPECT_EQ(source->asked, 4);

    calendar->calendarAppearance().useCacheSystem = false;
    // With the cache off both calls reach the data source, which takes the count from 4 to 6.
    cache.haveEvent(lateOnThe6th);
    cache.haveEvent(lateOnThe6th);
    EXPECT_EQ(source->asked, 6);
}

TEST_F(KRCalendarTest, ATapOnAnotherMonthsDayPagesOnlyToTheNeighbouringMonth)
{
    struct Case {
        int currentMonth, currentYear;
        int tappedMonth, tappedYear;
        double expectedOffset;  // 2 × width: next, 0: previous, width: none
    } cases[] = {
        { 3, 2026, 4, 2026, 2 * kPageWidth },
        { 3, 2026, 2, 2026, 0 },
        { 12, 2026, 1, 2027, 2 * kPageWidth },
        { 1, 2027, 12, 2026, 0 },
        { 11, 2026, 1, 2027, kPageWidth },
    };
    // Year and month count together: December 2026 to January 2027 is one step forward although
    // the month number falls, and November to January is two steps and must not page.
    for (const auto& c : cases) {
        calendar->setCurrentDate(at(c.currentYear, c.currentMonth, 15));
        // Every case starts from the middle page, whatever the one before it left behind.
        content->scroll->setContentOffset({ kPageWidth, 0 });
        auto cell = KRCalendarDayView::create(platform::Rect(0, 0, 45, 45));
        cell->setCalendarManager(calendar);
        cell->setDate(at(c.tappedYear, c.tappedMonth, 28));
        cell->setIsOtherMonth(true);
        cell->didTouch();
        EXPECT_EQ(content->scroll->contentOffset().x, c.expectedOffset) << c.currentMonth << " → " << c.tappedMonth;
        // Lets delayed work from this tap run out before the next case sets its own date and
        // offset.
        clock.advance(1);
    }
    calendar->calendarAppearance().autoChangeMonth = false;
    calendar->setCurrentDate(at(2026, 3, 15));
    content->scroll->setContentOffset({ kPageWidth, 0 });
    auto cell = KRCalendarDayView::create(platform::Rect(0, 0, 45, 45));
    cell->setCalendarManager(calendar);
    // 1 April is in the month next to the current one and would page forward, so only the
    // switched-off setting can keep the offset at 320.
    cell->setDate(at(2026, 4, 1));
    cell->setIsOtherMonth(true);
    cell->didTouch();
    EXPECT_EQ(content->scroll->contentOffset().x, kPageWidth);
}

TEST_F(KRCalendarTest, ATapSelectsTheDayEverywhereAndKeepsTheCurrentDate)
{
    calendar->setCurrentDate(clock.now());
    const double current = calendar->currentDate();
    std::vector<std::shared_ptr<KRCalendarDayView>> cells;
    // The second and third cells show the same day, as two neighbouring pages can.
    for (int day : { 10, 11, 11 }) {
        auto cell = KRCalendarDayView::create(platform::Rect(0, 0, 45, 45));
        cell->setCalendarManager(calendar);
        cell->setDate(at(2026, 3, day, 8));
        cell->setIsWorkDay(true);
        cell->reloadAppearance();
        cells.push_back(cell);
    }
    int observed = 0;
    const int token = calendar->addSelectedDateObserver([&] { ++observed; });
    cells[0]->didTouch();
    EXPECT_TRUE(cells[0]->isSelected());
    EXPECT_FALSE(cells[1]->isSelected());
    // Only this cell is touched. The first and third cells change because they follow the
    // selection held by the controller.
    cells[1]->didTouch();
    EXPECT_FALSE(cells[0]->isSelected()) << "the other page's cell let go";
    EXPECT_TRUE(cells[2]->isSelected()) << "the same day on another page is selected too";
    EXPECT_EQ(calendar->currentDateSelected(), at(2026, 3, 11, 8));
    EXPECT_EQ(calendar->currentDate(), current);
    EXPECT_EQ(source->selectedDays.size(), 2u);
    // One notice per tap, however many cells follow the selection.
    EXPECT_EQ(observed, 2);
    // The observer refers to a local variable, and the controller outlives the test body, so it
    // has to be removed here.
    calendar->removeSelectedDateObserver(token);
}


} // namespace
