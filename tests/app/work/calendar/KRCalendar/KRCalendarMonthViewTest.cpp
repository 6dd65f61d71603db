/*
 * Checks the pages of the month grid: the days they hold, the row of the selected day, and the
 * folding between month and week mode. KRCalendarContentView keeps three pages, and the tests
 * mostly read the middle one after setting the current or selected date. Folding is a vertical
 * offset, from 0 when open down to collapseLimit(), where a single row is left; reaching either
 * end on the middle page switches the mode held by the calendar. Berlin is used because its clock
 * changes expose code that counts days in seconds.
 */
#include "work/calendar/KRCalendar/KRCalendarMonthView.h"

#include <nlohmann/json.hpp>

#include "SDK/categories/CalendarAdditions.h"
#include "app/AppTest.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TimeZone.h"
#include "platform/ui/Label.h"
#include "work/calendar/KRCalendar/KRCalendar.h"
#include "work/calendar/KRCalendar/KRCalendarContentView.h"
#include "work/calendar/KRCalendar/KRCalendarDayView.h"
#include "work/calendar/KRCalendar/KRCalendarMonthWeekDaysView.h"
#include "work/calendar/KRCalendar/KRCalendarWeekView.h"

namespace {

// The month grid of a controller in Europe/Berlin (daylight saving starts on
// 29 March and ends on 25 October 2026), weeks from Monday, on a 320-point
// wide page: S = (320 - 7.8) / 7.
class KRCalendarMonthViewTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(platform::TimeZone::setDefault("Europe/Berlin"));
        calendar = KRCalendar::create();
        grid = KRCalendarContentView::create({ 0, 0, 320, 300 });
        grid->layoutIfNeeded();
        calendar->setContentView(grid);
    }
    void TearDown() override { platform::TimeZone::resetDefault(); }
    static double at(int y, int m, int d, int h = 0, int mi = 0)
    {
        return Calendar::defaultCalendar().dateFromComponents(y, m, d, h, mi);
    }
    KRCalendarMonthView& middle() { return *grid->monthsViews()[1]; }
    static DateComponents dayOf(const KRCalendarDayView& cell) { return Calendar::defaultCalendar().components(*cell.date()); }
    // The distance from the top of one row to the top of the next: the row's height plus the gap
    // below it.
    double pitch() { return middle().weekViewSize() + KRCalendarWeekView::kGap; }

    testsupport::VirtualClock clock;
    std::shared_ptr<KRCalendar> calendar;
    std::shared_ptr<KRCalendarContentView> grid;
};

TEST_F(KRCalendarMonthViewTest, MonthPagesShowWholeLocalDaysAcrossDaylightSavingChanges)
{
    struct Case {
        int year, month;
        long rows;
        int firstRowDay;  // day of the previous month (or 1) starting row 0
    };
    // Rows are the leading days plus the month, rounded up to whole weeks. March has 6 days before
    // it, so 6 + 31 = 37 days need six rows; October has 3, and 34 days fit in five; February 2027
    // fills exactly four.
    const Case cases[] = {
        { 2026, 3, 6, 23 },   // 1 March is a Sunday; the clocks go forward on the 29th
        { 2026, 10, 5, 28 },  // the clocks go back on the 25th
        { 2027, 2, 4, 1 },    // 28 days from a Monday
        { 2026, 6, 5, 1 },    // starts on the first weekday
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month));
        calendar->setCurrentDate(at(c.year, c.month, 15, 12));
        auto& page = middle();
        EXPECT_EQ(page.numberOfWeeks(), c.rows);
        EXPECT_EQ(page.currentMonthIndex(), static_cast<unsigned>(c.month));
        EXPECT_EQ(Calendar::defaultCalendar().components(page.beginningOfMonth()).day, c.firstRowDay);
        double expected = page.beginningOfMonth();
        for (long row = 0; row < 6; ++row) {
            const auto& week = *page.weeksViews()[static_cast<std::size_t>(row)];
            EXPECT_EQ(week.isHidden(), row >= c.rows) << "row " << row;
            // A hidden row's cells are not checked for dates.
            if (row >= c.rows)
                continue;
            for (std::size_t i = 0; i < 7; ++i) {
                const auto& cell = *week.daysViews()[i];
                ASSERT_TRUE(cell.date());
                EXPECT_EQ(*cell.date(), expected) << "row " << row << " cell " << i << ": a local midnight a day on";
                // Weekdays count from 1 for Sunday, so cell 0 gives 1 % 7 + 1 = 2, Monday, and
                // cell 6 gives 7 % 7 + 1 = 1, Sunday.
                EXPECT_EQ(dayOf(cell).weekday, static_cast<int>(i + 1) % 7 + 1) << "Monday first";
                EXPECT_EQ(cell.isOtherMonth(), dayOf(cell).month != c.month);
                EXPECT_EQ(cell.isWorkDay(), i < 5);
                // Steps by calendar day; adding 86400 seconds would miss midnight by an hour after
                // each clock change.
                expected = Calendar::defaultCalendar().dateByAddingDays(expected, 1);
            }
        }
    }
}

TEST_F(KRCalendarMonthViewTest, TheSelectedRowCountsCalendarDaysNotSeconds)
{
    struct Case {
        double selected;
        double expectedRow;
    };
    // The March page starts on 23 February. 30 March is 35 days on, row 5, but an hour short of 35
    // times 24 hours, so dividing seconds gives row 4. The October page starts on 28 September; 1
    // November at 23:30 is 34 days on, row 4, while the extra hour pushes the seconds past 35
    // days.
    const Case cases[] = {
        { at(2026, 3, 30), 5 },         // a tapped Monday just after the clocks went forward
        { at(2026, 3, 29, 23, 30), 4 }, // the Sunday before it
        { at(2026, 11, 1, 23, 30), 4 }, // the last Sunday of the October page, after the clocks went back
        { at(2026, 10, 26), 4 },
        { at(2026, 3, 2), 1 },
    };
    for (const auto& c : cases) {
        calendar->setCurrentDateSelected(c.selected);
        grid->setCurrentDate(c.selected);
        // The November day is on the October page's last row.
        const double beginning = grid->beginningOfMonth(c.selected < at(2026, 11, 1) ? c.selected : at(2026, 10, 1));
        EXPECT_EQ(grid->selectedWeekIndexOfMonthWithBeginningDate(beginning), static_cast<long>(c.expectedRow))
            << Calendar::defaultCalendar().components(c.selected).day;
    }
    calendar->setCurrentDateSelected(at(2026, 3, 30));
    grid->setCurrentDate(at(2026, 3, 30));
    EXPECT_EQ(middle().selectedWeekIndex(), 5);
    // Subviews run from back to front: the five other rows fill places 0 to 4.
    EXPECT_EQ(static_cast<platform::View*>(middle().weeksViews()[5].get()), middle().subviews()[5].get())
        << "the selected row is in front of the others, under the header";
}

TEST_F(KRCalendarMonthViewTest, SelectedWeekIndexIsClampedToTheSixRows)
{
    // Values outside 0 to 5 are pulled to the nearer end: -3 becomes 0 and 9 becomes 5.
    for (const auto& [given, kept] : std::vector<std::pair<double, double>> { { -3, 0 }, { 0, 0 }, { 5, 5 }, { 9, 5 } }) {
        middle().setSelectedWeekIndex(given);
        EXPECT_EQ(middle().selectedWeekIndex(), kept);
    }
    // A selected day before the page counts as its first row.
    calendar->setCurrentDateSelected(at(2026, 1, 5));
    // The March page begins on 23 February, well after the selected 5 January.
    grid->setCurrentDate(at(2026, 3, 15));
    EXPECT_EQ(middle().selectedWeekIndex(), 0);
}

TEST_F(KRCalendarMonthViewTest, PanStepsSwitchTheModeOnlyPastEitherEndOfTheVisiblePage)
{
    calendar->setCurrentDate(at(2026, 3, 15, 12));
    // March has six rows, so the fully folded page has moved up by five of them.
    const double limit = -(middle().numberOfWeeks() - 1) * pitch();
    EXPECT_DOUBLE_EQ(middle().collapseLimit(), limit);
    struct Case {
        double target;
        bool weekMode;
        double offset;
    };
    // The mode carries over from case to case, so the order counts: -10 stays in week mode only
    // because the limit was reached before it. Offsets beyond either end are held there, as limit
    // - 40 and 20 show.
    const Case cases[] = {
        { limit + 1, false, limit + 1 },
        { limit, true, limit },
        { limit - 40, true, limit },
        { -10, true, -10 },  // in between: the mode stays
        { 20, false, 0 },
    };
    for (const auto& c : cases) {
        // increaseYOffset() takes a step, not a position, so the current offset is subtracted from
        // the target.
        grid->increaseYOffset(c.target - grid->yOffset());
        EXPECT_EQ(calendar->calendarAppearance().isWeekMode, c.weekMode) << c.target;
        EXPECT_DOUBLE_EQ(grid->yOffset(), c.offset) << c.target;
    }
    auto& side = *grid->monthsViews()[0];
    // Far past the folded end, and month mode is on since the last case, so a switch would be
    // seen.
    side.increaseYOffset(-1000);
    EXPECT_FALSE(calendar->calendarAppearance().isWeekMode) << "a page beside the middle one never switches";
}

TEST_F(KRCalendarMonthViewTest, CollapseRunsInTwoPhasesSplittingPointThreeSeconds)
{
    calendar->setCurrentDateSelected(at(2026, 3, 15, 12));  // row 2 of 6
    calendar->setCurrentDate(at(2026, 3, 15, 12));
    auto& page = middle();
    ASSERT_EQ(page.selectedWeekIndex(), 2);
    const double p = pitch();
    // The first phase gets the share of the time that two of six row distances take: 0.3 * 2 / 6 =
    // 0.1 seconds, leaving 0.2 for the second.
    const double first = 0.3 * (2 * p) / (6 * p);
    int frames = 0;
    std::optional<bool> done;
    grid->animateToWeekModeAnimation([&] { ++frames; }, [&](bool finished) { done = finished; });
    // The offset takes its target value as soon as a phase starts; the clock only decides when the
    // next phase begins.
    EXPECT_DOUBLE_EQ(grid->yOffset(), -2 * p) << "first to where the selected row meets the header";
    EXPECT_DOUBLE_EQ(page.weeksViews()[2]->frame().origin.y, KRCalendarMonthWeekDaysView::kHeight);
    clock.advance(first - 0.001);
    EXPECT_DOUBLE_EQ(grid->yOffset(), -2 * p);
    // From 0.099 to 0.101 seconds, just across the change of phase.
    clock.advance(0.002);
    EXPECT_DOUBLE_EQ(grid->yOffset(), page.collapseLimit());
    EXPECT_EQ(page.weeksViews()[2]->frame().origin.y, KRCalendarMonthWeekDaysView::kHeight) << "the row never goes above the header";
    // The first callback runs once in each phase; the completion waits for the end of the second.
    EXPECT_EQ(frames, 2);
    EXPECT_FALSE(done);
    clock.advance(0.3 - first);
    EXPECT_EQ(done, true);

    // Back open from fully collapsed, with the selection on the first row: the
    // first phase takes nearly all the time.
    page.setSelectedWeekIndex(0);
    done.reset();
    // Opening runs without a per-frame callback, which may be null.
    grid->animateToMonthModeAnimation(nullptr, [&](bool finished) { done = finished; });
    EXPECT_DOUBLE_EQ(grid->yOffset(), 0);
    // Checked at 0.29985 and 0.30005 seconds: however the phases are split, the whole run takes
    // 0.3.
    clock.advance(0.2999 - 0.00005);
    EXPECT_FALSE(done);
    clock.advance(0.0002);
    EXPECT_EQ(done, true);
}

TEST_F(KRCalendarMonthViewTest, WeekModePagesBySevenDaysAndKeepsTheSelectedRowUnderTheHeader)
{
    calendar->setCurrentDate(at(2026, 3, 18, 12));
    // Week mode is on before the date is set again, so the pages are filled a week apart instead
    // of a month.
    calendar->calendarAppearance().isWeekMode = true;
    calendar->setCurrentDateSelected(at(2026, 3, 18, 12));
    grid->setCurrentDate(at(2026, 3, 18, 12));
    const std::pair<int, int> firstDays[] = { { 3, 9 }, { 3, 16 }, { 3, 23 } };
    for (std::size_t k = 0; k < 3; ++k) {
        auto& page = *grid->monthsViews()[k];
        // Pages may hold their week in different rows, so each one's own selected row is read. 18
        // March is a Wednesday in the week of Monday the 16th, with the 9th and the 23rd on either
        // side.
        const auto& row = *page.weeksViews()[static_cast<std::size_t>(page.selectedWeekIndex())];
        const auto day = dayOf(*row.daysViews()[0]);
        EXPECT_EQ(std::make_pair(day.month, day.day), firstDays[k]);
        EXPECT_EQ(row.frame().origin.y, KRCalendarMonthWeekDaysView::kHeight);
        EXPECT_FALSE(row.daysViews()[6]->isOtherMonth()) << "no other-month days in week mode";
    }
}

TEST_F(KRCalendarMonthViewTest, WeekDayNamesStartOnTheFirstWeekdayAndWorkDaysFollowIt)
{
    calendar->setCurrentDate(at(2026, 3, 15, 12));
    calendar->reloadAppearance();
    auto& header = *middle().weekdaysView();
    EXPECT_EQ(header.labels()[0]->text(), "一");
    EXPECT_EQ(header.labels()[6]->text(), "日");
    EXPECT_EQ(header.labels()[3]->frame(), platform::Rect(3 * 320.0 / 7, 0, 320.0 / 7, 25));

    // The last argument is the first weekday, 1 for Sunday. Work days must then move to cells 1 to
    // 5, with the weekend at the two ends.
    calendar->calendarAppearance().setCalendar(Calendar("", "zh_CN", 1));
    calendar->calendarAppearance().weekDayFormat = 1;
    calendar->reloadAppearance();
    EXPECT_EQ(header.labels()[0]->text(), "周日");
    // The cells are filled anew for the new first weekday before their work-day marks are read.
    grid->setCurrentDate(at(2026, 3, 15, 12));
    const auto& cells = middle().weeksViews()[1]->daysViews();
    for (std::size_t i = 0; i < 7; ++i)
        EXPECT_EQ(cells[i]->isWorkDay(), i >= 1 && i <= 5) << i;
}

TEST_F(KRCalendarMonthViewTest, ATapOnAnotherMonthsDayLeavesThePagesAlone)
{
    calendar->setCurrentDate(at(2026, 3, 15, 12));
    // The same date is posted twice. With is_other_month set the pages keep 15 March; without the
    // field the day counts as the month's own and the grid moves to April.
    platform::NotificationCenter::defaultCenter().post(KRCalendar::kKRCalendarDaySelectedNotificationEnd, nullptr,
        Json { { "date", at(2026, 4, 2) }, { "is_other_month", true } });
    EXPECT_DOUBLE_EQ(grid->currentDate(), at(2026, 3, 15, 12));
    platform::NotificationCenter::defaultCenter().post(KRCalendar::kKRCalendarDaySelectedNotificationEnd, nullptr,
        Json { { "date", at(2026, 4, 2) } });
    EXPECT_DOUBLE_EQ(grid->currentDate(), at(2026, 4, 2));
    EXPECT_EQ(middle().currentMonthIndex(), 4u);
}

} // namespace
