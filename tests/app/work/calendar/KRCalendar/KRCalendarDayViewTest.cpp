/*
 * Checks a single day cell: its colours, its texts and their frames, the event dot, the today mark
 * and hiding. Tests build cells through cell(), which ties each one to the fixture's calendar, and
 * then compare what the cell reports. The calendar takes its events from OneBusyDay, which answers
 * from one optional date, so a test turns the dot on or off by changing that date and reloading.
 * The time zone is set before the calendar is made, since the expected days depend on it.
 */
#include "work/calendar/KRCalendar/KRCalendarDayView.h"

#include "SDK/categories/CalendarAdditions.h"
#include "app/AppTest.h"
#include "platform/foundation/TimeZone.h"
#include "work/calendar/KRCalendar/KRCalendar.h"
#include "work/calendar/KRCalendar/KRCalendarDataSource.h"
#include "work/calendar/KRCalendar/KRCircleView.h"
#include "work/calendar/OAEvent.h"

namespace {

// Reports one blank event on the day held in busy and none on other days; with busy empty, no day
// has events.
class OneBusyDay : public KRCalendarDataSource {
public:
    std::vector<std::shared_ptr<OAEvent>> calendarEvents(KRCalendar&, double date) override
    {
        if (busy && Calendar::defaultCalendar().isDateInSameDayAsDate(date, *busy))
            return { std::make_shared<OAEvent>() };
        return {};
    }
    void calendarDidSelected(KRCalendar&, const std::shared_ptr<OAEvent>&) override { }
    void calendarDidDateSelected(KRCalendar&, double) override { }
    void calendarMenuDidDateSelected(KRCalendar&, double) override { }
    void calendarDidDateSelectedMonthOfYear(KRCalendar&, long, long) override { }
    std::optional<double> busy;
};

// Cells of March 2026 in Asia/Shanghai; now is Monday 2 March, 17:00.
class KRCalendarDayViewTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(platform::TimeZone::setDefault("Asia/Shanghai"));
        calendar = KRCalendar::create();
        calendar->setDataSource(source);
    }
    // The default zone outlives the fixture, so it is put back for the tests that follow.
    void TearDown() override { platform::TimeZone::resetDefault(); }
    std::shared_ptr<KRCalendarDayView> cell(int month, int day, bool workDay)
    {
        auto view = KRCalendarDayView::create(platform::Rect(0, 0, 46, 50));
        view->setCalendarManager(calendar);
        // Noon in Shanghai is 05:00 in Berlin on the same March date, so a cell keeps its day when
        // a test changes the zone.
        view->setDate(Calendar::defaultCalendar().dateFromComponents(2026, month, day, 12));
        view->setIsWorkDay(workDay);
        view->reloadAppearance();
        return view;
    }

    testsupport::VirtualClock clock;
    std::shared_ptr<KRCalendar> calendar;
    std::shared_ptr<OneBusyDay> source = std::make_shared<OneBusyDay>();
};

TEST_F(KRCalendarDayViewTest, ColoursOfSelectedTodayWorkAndWeekendDays)
{
    // Selection wins over the other states: the 2nd gets the selected background although it is
    // also today, and Sunday the 8th loses the weekend text colour.
    struct Case {
        const char* name;
        int day;
        bool workDay;
        bool selected;
        platform::Color background;
        platform::Color text;
    } cases[] = {
        { "today and selected", 2, true, true, KRCalendarDayView::kSelectedBackground, platform::Color::whiteColor() },
        { "today", 2, true, false, KRCalendarDayView::kTodayBackground, platform::Color::whiteColor() },
        { "a work day", 3, true, false, platform::Color::whiteColor(), platform::Color::black() },
        { "a Saturday", 7, false, false, platform::Color::whiteColor(), KRCalendarDayView::kWeekendText },
        { "a selected Sunday", 8, false, true, KRCalendarDayView::kSelectedBackground, platform::Color::whiteColor() },
    };
    for (const auto& c : cases) {
        auto view = cell(3, c.day, c.workDay);
        view->setSelected(c.selected);
        EXPECT_EQ(view->backgroundColor(), c.background) << c.name;
        EXPECT_EQ(view->textColor(), c.text) << c.name;
    }
}

TEST_F(KRCalendarDayViewTest, TextsLayoutAndTheEventDot)
{
    auto view = cell(3, 2, true);
    EXPECT_EQ(view->gregorianText(), "2");
    EXPECT_EQ(view->lunarText(), "十四");
    // The lunar year begins on 17 February 2026, so 2 March, 13 days on, is the 14th of that
    // month.
    EXPECT_EQ(cell(2, 17, true)->lunarText(), "正月") << "the first of a lunar month names the month";
    EXPECT_EQ(view->gregorianTextFrame(), platform::Rect(0, 0, 46, 0.55 * 50));
    EXPECT_EQ(view->lunarTextFrame(), platform::Rect(0, 25, 46, 10));

    source->busy = view->date();
    view->reloadData();
    ASSERT_TRUE(view->isDotShown());
    // The dot is 7 points across and centred on x 23, half the cell's width, which puts its corner
    // at 19.5, 40.5.
    EXPECT_EQ(view->dotView().frame(), platform::Rect(23 - 3.5, 47.5 - 3.5 - 3.5, 7, 7));
    EXPECT_EQ(view->dotView().fillColor(), KRCalendarDayView::kDotFill);
    EXPECT_EQ(view->dotView().strokeColor(), KRCalendarDayView::kDotStroke);

    source->busy.reset();
    // The calendar's cache is reloaded before the cell, so the cell asks again after the source
    // has changed.
    calendar->dataCache().reloadData();
    view->reloadData();
    EXPECT_FALSE(view->isDotShown()) << "no events after the reload: the dot goes";
}

TEST_F(KRCalendarDayViewTest, TodayFollowsMidnightAndTheZone)
{
    auto monday = cell(3, 2, true);
    auto tuesday = cell(3, 3, true);
    EXPECT_TRUE(monday->isToday());
    EXPECT_FALSE(tuesday->isToday());
    // 17:00 plus seven hours and a minute. Neither cell is touched, so isToday() has to follow the
    // clock by itself.
    clock.advance(7 * 3600 + 60);  // 00:01 on Tuesday
    EXPECT_FALSE(monday->isToday()) << "the mark moves on at midnight without a new date";
    EXPECT_TRUE(tuesday->isToday());
    // In Berlin it is still Monday evening.
    ASSERT_TRUE(platform::TimeZone::setDefault("Europe/Berlin"));
    // 00:01 in Shanghai is 17:01 of the previous day in Berlin.
    EXPECT_TRUE(monday->isToday());
    EXPECT_FALSE(tuesday->isToday());
}

TEST_F(KRCalendarDayViewTest, AnOtherMonthsCellIsHidden)
{
    auto view = cell(4, 1, true);
    view->setIsOtherMonth(true);
    EXPECT_TRUE(view->isHidden());
    view->setIsOtherMonth(false);
    EXPECT_FALSE(view->isHidden());
}

} // namespace
