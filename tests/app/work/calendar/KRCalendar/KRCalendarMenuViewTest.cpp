/*
 * Checks the strip of month titles above the grid: which months it names, what a tap on a title
 * reports, and how it is laid out. The fixture attaches strip and grid to the same KRCalendar, so
 * a swipe of the grid or a change of the selected day reaches the titles through the controller.
 * Titles are made by the monthBlock set in SetUp, before either view is attached. Taps come back
 * through MenuTapsSource, which records their dates.
 */
#include "work/calendar/KRCalendar/KRCalendarMenuView.h"

#include "SDK/categories/CalendarAdditions.h"
#include "app/AppTest.h"
#include "platform/foundation/TimeZone.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "work/calendar/KRCalendar/KRCalendar.h"
#include "work/calendar/KRCalendar/KRCalendarContentView.h"
#include "work/calendar/KRCalendar/KRCalendarDataSource.h"

namespace {

class MenuTapsSource : public KRCalendarDataSource {
public:
    std::vector<std::shared_ptr<OAEvent>> calendarEvents(KRCalendar&, double) override { return {}; }
    void calendarDidSelected(KRCalendar&, const std::shared_ptr<OAEvent>&) override { }
    void calendarDidDateSelected(KRCalendar&, double) override { }
    void calendarMenuDidDateSelected(KRCalendar&, double date) override { titles.push_back(date); }
    void calendarDidDateSelectedMonthOfYear(KRCalendar&, long, long) override { }
    std::vector<double> titles;
};

// The title strip and the month grid of one controller, titled as the
// calendar screen titles them, in Asia/Shanghai.
class KRCalendarMenuViewTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(platform::TimeZone::setDefault("Asia/Shanghai"));
        calendar = KRCalendar::create();
        calendar->calendarAppearance().monthBlock = [](double date, const KRCalendar&) {
            const auto parts = Calendar::defaultCalendar().components(date);
            return std::to_string(parts.year) + "年" + std::to_string(parts.month) + "月";
        };
        calendar->setDataSource(source);
        calendar->setMenuMonthsView(strip);
        calendar->setContentView(grid);
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        screen->view()->addSubview(strip);
        screen->view()->addSubview(grid);
        driver.settle();
    }
    void TearDown() override { platform::TimeZone::resetDefault(); }
    static double at(int y, int m, int d, int h = 0) { return Calendar::defaultCalendar().dateFromComponents(y, m, d, h); }
    std::string middleTitle() const { return strip->monthsViews()[1]->textLabel()->text(); }
    // Stands in for a swipe that has come to rest: the offset is set to a page of 320 points, then
    // the delegate is told by hand that scrolling ended, which is what makes the calendar act on
    // the new page. Page 2 is the month after the middle one.
    void settleGridOn(int page)
    {
        grid->setContentOffset({ page * 320.0, 0 });
        grid->scrollDelegate()->scrollViewDidEndDecelerating(*grid);
    }

    testsupport::VirtualClock clock;
    std::shared_ptr<KRCalendar> calendar;
    std::shared_ptr<MenuTapsSource> source = std::make_shared<MenuTapsSource>();
    std::shared_ptr<KRCalendarMenuView> strip = KRCalendarMenuView::create({ 0, 0, 320, 40 });
    std::shared_ptr<KRCalendarContentView> grid = KRCalendarContentView::create({ 0, 40, 320, 300 });
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<platform::ViewController> screen = std::make_shared<platform::ViewController>();
    // Built from window, so it has to be declared after it.
    platform::testing::ScreenDriver driver { window };
};

TEST_F(KRCalendarMenuViewTest, TitlesFollowTheSelectedDayNotTheSwipedPage)
{
    calendar->setCurrentDate(at(2026, 3, 10, 12));
    calendar->setCurrentDateSelected(at(2026, 3, 10, 12));
    EXPECT_EQ(middleTitle(), "2026年3月");
    EXPECT_EQ(strip->monthsViews()[0]->textLabel()->text(), "2026年2月");
    EXPECT_EQ(strip->monthsViews()[2]->textLabel()->text(), "2026年4月");

    settleGridOn(2);
    EXPECT_EQ(middleTitle(), "2026年4月") << "through the new selected day";
    // Three titles of 320 points each: after the change the strip is centred again, ready to move
    // either way.
    EXPECT_EQ(strip->contentOffset().x, 320) << "back on the middle title";

    // In week mode a week spanning two months titles by the selected day.
    calendar->calendarAppearance().isWeekMode = true;
    // 28 April and 1 May 2026 fall in the same week. The current date stays in April throughout,
    // so only the selected day can change the title.
    calendar->setCurrentDate(at(2026, 4, 28, 12));
    calendar->setCurrentDateSelected(at(2026, 5, 1, 9));
    EXPECT_EQ(middleTitle(), "2026年5月");
    calendar->setCurrentDateSelected(at(2026, 4, 28, 9));
    EXPECT_EQ(middleTitle(), "2026年4月");
}

TEST_F(KRCalendarMenuViewTest, ATitleTapGoesToTheDataSourceWithItsDate)
{
    calendar->setCurrentDate(at(2026, 3, 10, 12));
    calendar->setCurrentDateSelected(at(2026, 3, 10, 12));
    ASSERT_TRUE(driver.tap("2026年3月"));
    ASSERT_EQ(source->titles.size(), 1u);
    // The tap hands over the selected moment itself, noon included, not the first of the month.
    EXPECT_EQ(source->titles[0], at(2026, 3, 10, 12));
}

TEST_F(KRCalendarMenuViewTest, TitleWidthsFollowTheRatioAndScrollingTheMode)
{
    struct Case {
        double ratio;
        double x0, width;
    };
    // A title is 320 / ratio wide and the first starts at half of what is left. With ratio 2 that
    // is 160 wide from x 80, so the middle title begins at 240; scrolled by 160 it shows from 80
    // to 240, the centre of the strip.
    for (const auto& c : { Case { 1, 0, 320 }, Case { 2, 80, 160 } }) {
        calendar->calendarAppearance().ratioContentMenu = c.ratio;
        // The ratio is only a setting; the strip takes it up when its appearance is reloaded.
        strip->reloadAppearance();
        EXPECT_EQ(strip->monthsViews()[0]->frame(), platform::Rect(c.x0, 0, c.width, 40)) << c.ratio;
        EXPECT_EQ(strip->monthsViews()[1]->frame().x(), c.x0 + c.width);
        EXPECT_EQ(strip->contentSize().width, 3 * c.width);
        EXPECT_EQ(strip->middlePageOffset(), c.width);
    }
    EXPECT_TRUE(strip->isScrollEnabled());
    // In week mode the strip must not be swiped by itself.
    calendar->calendarAppearance().isWeekMode = true;
    strip->reloadAppearance();
    EXPECT_FALSE(strip->isScrollEnabled());
    EXPECT_EQ(strip->monthsViews()[1]->textLabel()->font().pointSize(), 14);
}

} // namespace
