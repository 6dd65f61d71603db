/*
 * Shows the year pager in a window and checks its titles, day grids, frames and taps. The fixture
 * joins a controller in year mode to a pager of three year pages, each with twelve month tiles of
 * 42 day places; setting the controller's current date refills the pages around it. Swipes and
 * taps go through a screen driver, and their effect is read back from the pages, the controller or
 * the data source that records tapped months. Weeks start on Sunday throughout, so a month's first
 * place follows from the weekday of its 1st.
 */
#include "work/calendar/KRCalendar/KRCalendarYearView.h"

#include "SDK/categories/CalendarAdditions.h"
#include "app/AppTest.h"
#include "platform/foundation/TimeZone.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "work/calendar/KRCalendar/KRCalendar.h"
#include "work/calendar/KRCalendar/KRCalendarDataSource.h"
#include "work/calendar/KRCalendar/KRCalendarMonthDayView.h"
#include "work/calendar/KRCalendar/KRCalendarMonthViewCell.h"
#include "work/calendar/KRCalendar/KRCalendarYearContentView.h"

namespace {

class TileTapsSource : public KRCalendarDataSource {
public:
    std::vector<std::shared_ptr<OAEvent>> calendarEvents(KRCalendar&, double) override { return {}; }
    void calendarDidSelected(KRCalendar&, const std::shared_ptr<OAEvent>&) override { }
    void calendarDidDateSelected(KRCalendar&, double) override { }
    void calendarMenuDidDateSelected(KRCalendar&, double) override { }
    // The only callback that records anything: month first, then year, in the order of the taps.
    void calendarDidDateSelectedMonthOfYear(KRCalendar&, long month, long year) override { taps.emplace_back(month, year); }
    std::vector<std::pair<long, long>> taps;
};

// The year pager of a widget whose weeks start on Sunday, as the calendar
// screen has it, on a 375 × 603 screen; now is Monday 2 March 2026, 10:20 in
// Shanghai.
class KRCalendarYearViewTest : public apptest::AppTest {
protected:
    void SetUp() override { useZone("Asia/Shanghai"); }
    void TearDown() override { platform::TimeZone::resetDefault(); }
    // Builds a fresh controller, pager and screen for a zone and may be called again within a
    // test. The window, the data source and the driver are kept, and the new screen takes the old
    // one's place as root.
    void useZone(const char* zone)
    {
        ASSERT_TRUE(platform::TimeZone::setDefault(zone));
        calendar = KRCalendar::create();
        // Zone and week start are set before the pager is attached, so its pages are filled with
        // them from the start. Weekday 1 is Sunday.
        calendar->calendarAppearance().setCalendar(Calendar(zone).withFirstWeekday(1));
        calendar->calendarAppearance().isYearMode = true;
        calendar->setDataSource(source);
        pager = KRCalendarYearContentView::create({ 0, 0, 375, 603 });
        screen = std::make_shared<platform::ViewController>();
        screen->view()->addSubview(pager);
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        calendar->setYearContentView(pager);
        driver.settle();
    }
    // Reckons in the widget's own calendar, so expected dates follow its zone after useZone is
    // called again.
    double at(int y, int m, int d, int h = 0) const
    {
        return calendar->calendarAppearance().calendar().dateFromComponents(y, m, d, h);
    }
    // Page 1 is the middle one and shows the current year; 0 and 2 are the years before and after.
    KRCalendarYearView& page(int i = 1) { return *pager->yearViews()[static_cast<std::size_t>(i)]; }
    // Months count from 1, tiles from 0.
    KRCalendarMonthViewCell& tile(int month, int i = 1) { return *page(i).monthViews()[static_cast<std::size_t>(month - 1)]; }
    // The tile's shown days by place, 0 where the place stays empty.
    static std::vector<unsigned long long> shownDays(const KRCalendarMonthViewCell& cell)
    {
        std::vector<unsigned long long> days;
        for (const auto& day : cell.dayViews())
            days.push_back(day->isHidden() ? 0 : day->day());
        return days;
    }
    // Builds the expected grid of six weeks: leading is the number of empty places before the 1st.
    // For (4, 31), day 1 stands at index 4 and day 31 at index 34, and the remaining places are 0.
    static std::vector<unsigned long long> monthDays(int leading, int length)
    {
        std::vector<unsigned long long> days(42, 0);
        for (int d = 1; d <= length; ++d)
            days[static_cast<std::size_t>(leading + d - 1)] = static_cast<unsigned long long>(d);
        return days;
    }

    testsupport::VirtualClock clock { 1772418000 };  // 2026-03-02 10:20 in Shanghai
    std::shared_ptr<KRCalendar> calendar;
    std::shared_ptr<TileTapsSource> source = std::make_shared<TileTapsSource>();
    std::shared_ptr<KRCalendarYearContentView> pager;
    std::shared_ptr<platform::ViewController> screen;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    platform::testing::ScreenDriver driver { window };
};

TEST_F(KRCalendarYearViewTest, PagesShowTheYearsAroundTheCurrentDateWithTheirMonthsInPlace)
{
    calendar->setCurrentDate(clock.now());
    EXPECT_EQ(page(0).yearLabel()->text(), "2025年");
    EXPECT_EQ(page(1).yearLabel()->text(), "2026年");
    EXPECT_EQ(page(2).yearLabel()->text(), "2027年");
    EXPECT_EQ(pager->contentOffset().x, 375) << "on the middle page";
    // 1 January 2026 is a Thursday: the year's first week starts in December,
    // the title still names the new year and January starts on its Thursday.
    EXPECT_EQ(page().beginningOfYear(), at(2025, 12, 28));
    // The page starts on 28 December 2025, so the year cannot be read off that first day.
    EXPECT_EQ(page().currentYear(), 2026);
    EXPECT_EQ(tile(1).monthLabel()->text(), "1月");
    EXPECT_EQ(tile(1).beginningOfMonth(), at(2025, 12, 28));
    EXPECT_EQ(shownDays(tile(1)), monthDays(4, 31));
    // August 2026 starts on a Saturday and has 31 days: six rows, the other
    // months' places empty.
    EXPECT_EQ(tile(8).monthLabel()->text(), "8月");
    // Six leading places and 31 days make 37, more than the 35 places of five rows, so the 31st
    // stands in the sixth.
    EXPECT_EQ(shownDays(tile(8)), monthDays(6, 31));
    EXPECT_EQ(shownDays(tile(2)), monthDays(0, 28));
    EXPECT_EQ(shownDays(tile(12)), monthDays(2, 31));
    EXPECT_EQ(shownDays(tile(2, 2)), monthDays(1, 28)) << "February 2027";
    // Each page's first week holds its 1 January, whatever weekday it is.
    for (int i = 0; i < 3; ++i) {
        const auto& reckoner = calendar->calendarAppearance().calendar();
        const auto first = reckoner.components(page(i).beginningOfYear());
        EXPECT_EQ(first.weekday, 1) << i;
        const double january = at(static_cast<int>(page(i).currentYear()), 1, 1);
        EXPECT_LE(page(i).beginningOfYear(), january);
        // Together with the check above, this puts 1 January within the seven days that start at
        // the page's first Sunday.
        EXPECT_GT(reckoner.dateByAddingDays(page(i).beginningOfYear(), 7), january);
    }
}

TEST_F(KRCalendarYearViewTest, TodayHasItsCircleOnlyInItsOwnMonthsTile)
{
    calendar->setCurrentDate(clock.now());
    auto& march = tile(3);
    const auto& today = march.dayViews()[1];  // 1 March 2026 is a Sunday
    EXPECT_EQ(today->day(), 2u);
    EXPECT_TRUE(today->isCurrentDate());
    EXPECT_FALSE(today->isHidden());
    EXPECT_EQ(today->textColor(), platform::Color::whiteColor());
    std::size_t circles = 0;
    // Today can stand in the grid of more than one tile, so only cells that are both marked and
    // visible are counted.
    for (int month = 1; month <= 12; ++month)
        for (const auto& day : tile(month).dayViews())
            circles += day->isCurrentDate() && !day->isHidden();
    EXPECT_EQ(circles, 1u);
    // February's tile reaches into March on its last row: that place is empty.
    const auto& inFebruary = tile(2).dayViews()[29];
    EXPECT_EQ(inFebruary->day(), 2u);
    EXPECT_TRUE(inFebruary->isHidden());
    // No circle a year on.
    for (const auto& day : tile(3, 2).dayViews())
        EXPECT_FALSE(day->isCurrentDate() && !day->isHidden());
    // The circle: a square one point wider than the cell's smaller side,
    // centred.
    const auto frame = today->frame();
    // Day cells here are about 15.3 wide and 18.4 high, so the width decides and the side is about
    // 17.3. The circle reaches one point beyond the cell on the left and right.
    const double side = std::min(frame.width(), frame.height()) + 2;
    EXPECT_DOUBLE_EQ(today->circleViewFrame().width(), side);
    EXPECT_DOUBLE_EQ(today->circleViewFrame().midX(), frame.width() / 2);
    EXPECT_DOUBLE_EQ(today->circleViewFrame().midY(), frame.height() / 2);
}

TEST_F(KRCalendarYearViewTest, DaysAfterTheAutumnClockChangeAreNotRepeated)
{
    // 25 October has 25 hours in this zone. Steps of 24 hours from its midnight would land at
    // 23:00 on the same day and show 25 twice, so the days must be counted by the calendar.
    useZone("Europe/Berlin");
    calendar->setCurrentDate(at(2026, 6, 1, 12));
    // Clocks go back on 25 October 2026 and forward on 29 March: both months
    // still count 1 to 31 from their first weekday.
    EXPECT_EQ(shownDays(tile(10)), monthDays(4, 31));
    EXPECT_EQ(shownDays(tile(3)), monthDays(0, 31));
    EXPECT_EQ(tile(11).dayViews()[0]->day(), 1u) << "November 2026 starts on a Sunday";
}

TEST_F(KRCalendarYearViewTest, ATappedTileAsksForItsMonthOfThePagesYear)
{
    // A year other than the clock's, so the reported year has to come from the page and not from
    // today.
    calendar->setCurrentDate(at(2016, 6, 1, 12));
    ASSERT_EQ(page().yearLabel()->text(), "2016年");
    ASSERT_TRUE(driver.tap("3月"));
    ASSERT_EQ(source->taps.size(), 1u);
    EXPECT_EQ(source->taps[0], std::make_pair(3L, 2016L));
    // A tap on a day of the tile counts as a tap on the tile.
    ASSERT_TRUE(driver.tap(tile(12).dayViews()[20]));
    ASSERT_EQ(source->taps.size(), 2u);
    EXPECT_EQ(source->taps[1], std::make_pair(12L, 2016L));
}

TEST_F(KRCalendarYearViewTest, ASwipeMovesTheYearAndReturnsToTheMiddlePage)
{
    calendar->setCurrentDate(clock.now());
    ASSERT_TRUE(driver.swipe(pager, platform::SwipeDirection::Left));
    driver.settle();
    EXPECT_EQ(page().yearLabel()->text(), "2027年");
    EXPECT_EQ(pager->contentOffset().x, 375);
    // The swipe adds a year and keeps the time of day. The helper takes whole hours, so the 20
    // minutes are added as seconds.
    EXPECT_EQ(calendar->currentDateSelected(), at(2027, 3, 2, 10) + 20 * 60);
    ASSERT_TRUE(driver.swipe(pager, platform::SwipeDirection::Right));
    // A second swipe back has a page to move to only because the first one returned to the middle.
    // The two lead from 2027 over 2026 to 2025.
    ASSERT_TRUE(driver.swipe(pager, platform::SwipeDirection::Right));
    driver.settle();
    EXPECT_EQ(page().yearLabel()->text(), "2025年");
    EXPECT_EQ(page(2).yearLabel()->text(), "2026年");
}

TEST_F(KRCalendarYearViewTest, TilesAndDaysTakeTheirPlacesOnThePage)
{
    calendar->setCurrentDate(clock.now());
    auto& year = page();
    EXPECT_EQ(year.yearLabel()->frame(), platform::Rect(0, 0, 375, 40));
    EXPECT_EQ(year.seperatorLine()->frame(), platform::Rect(12, 40, 351, 1));
    // The 375 × 603 page less 12 points on either side and 60 at the top leaves 351 × 543.
    EXPECT_EQ(year.monthContainer()->frame(), platform::Rect(12, 60, 351, 543));
    // About 106.8 × 125.7 points. Three such widths leave some 30.5 points of the container,
    // shared by two gaps of about 15.3.
    const double w = 351.0 / 644 * 196, h = 543 * 0.23148148148148148;
    struct Case {
        int month;
        double x, y;
    };
    // Tiles run three to a row. May is in the second column and row, at about (122.1, 135.75), and
    // December in the third column and fourth row, at about (244.2, 407.25).
    for (const auto& c : { Case { 1, 0, 0 }, Case { 5, w + (351 - 3 * w) * 0.5, 543 * 0.25 },
             Case { 12, 2 * (w + (351 - 3 * w) * 0.5), 3 * 543 * 0.25 } }) {
        const auto frame = tile(c.month).frame();
        EXPECT_NEAR(frame.x(), c.x, 1e-9) << c.month;
        EXPECT_NEAR(frame.y(), c.y, 1e-9) << c.month;
        EXPECT_NEAR(frame.width(), w, 1e-9) << c.month;
        EXPECT_NEAR(frame.height(), h, 1e-9) << c.month;
    }
    EXPECT_NEAR(tile(12).frame().maxX(), 351, 1e-9) << "the columns span the container";
    // The top 15 points of a tile are kept for its title, and the rest is split into six rows of
    // about 18.4.
    const double row = (h - 15) / 6;
    // The last of the 42 places, in row 5 and column 6 counted from 0. January leaves it empty,
    // but it still has its frame.
    const auto last = tile(1).dayViews()[41]->frame();
    EXPECT_NEAR(last.x(), w / 7 * 6, 1e-9);
    EXPECT_NEAR(last.y(), row * 5 + 15, 1e-9);
    EXPECT_NEAR(last.height(), row, 1e-9);
    EXPECT_EQ(tile(1).monthLabel()->frame(), platform::Rect(0, 0, w, 12));
}

TEST_F(KRCalendarYearViewTest, ADayCellRedrawsOnlyWhenItsDayOrTodayChanges)
{
    auto cell = KRCalendarMonthDayView::create({ 0, 0, 12, 10 });
    cell->setDay(7);
    EXPECT_EQ(cell->dayText(), "7");
    // Taken after the first day is set, so the checks below see only the redraws that follow.
    const int drawn = cell->redrawRequests();
    cell->setDay(7);
    // A new cell is not marked as today, so this repeats the state it already has and asks for no
    // redraw.
    cell->setIsCurrentDate(false);
    EXPECT_EQ(cell->redrawRequests(), drawn);
    cell->setIsCurrentDate(true);
    EXPECT_EQ(cell->redrawRequests(), drawn + 1);
    EXPECT_EQ(cell->textColor(), platform::Color::whiteColor());
    cell->setIsCurrentDate(false);
    EXPECT_EQ(cell->textColor(), platform::Color::black());
}

} // namespace
