/*
 * Drives the calendar screen through a simulated window, with a virtual clock and a fake schedule
 * service, and checks what it shows and opens. Events go into the shared in-memory store, whose
 * rebuilt index reaches the screen only after delays, so a test must advance the clock before it
 * reads a list. Gestures move the screen between month, week and year mode, and the tests follow
 * the mode, the selected day and the layout together. The store, cache and event manager are
 * shared instances, which is why each test ends by draining and emptying them.
 */
#include "work/calendar/OACalendarViewController.h"

#include <nlohmann/json.hpp>

#include <set>
#include <variant>

#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "SDK/categories/CalendarAdditions.h"
#include "app/AppTest.h"
#include "app/FakeServer.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TimeZone.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "store/LocalCache.h"
#include "work/calendar/KRCalendar/KRCalendar.h"
#include "work/calendar/KRCalendar/KRCalendarContentView.h"
#include "work/calendar/KRCalendar/KRCalendarDayView.h"
#include "work/calendar/KRCalendar/KRCalendarEventContentView.h"
#include "work/calendar/KRCalendar/KRCalendarEventListView.h"
#include "work/calendar/KRCalendar/KRCalendarMenuView.h"
#include "work/calendar/KRCalendar/KRCalendarMonthView.h"
#include "work/calendar/KRCalendar/KRCalendarWeekView.h"
#include "work/calendar/KRCalendar/KRCalendarYearContentView.h"
#include "work/calendar/KRCalendar/KRCalendarYearView.h"
#include "work/calendar/OAEvent.h"
#include "work/calendar/OAEventInMemDB.h"
#include "work/calendar/OAEventManager.h"

using testsupport::FakeRestReply;
using testsupport::runUntil;

namespace {

// Where the event screen will be: what it was opened with.
class CalendarEventScreenStandIn : public platform::ViewController {
public:
    // Just one of the two fields is filled, depending on which factory made the screen: the id for
    // an existing event, the object for a new one.
    std::string eventId;
    std::shared_ptr<OAEvent> newEvent;
};

// "我的日程" pushed on a navigation stack in Asia/Shanghai, the clock at
// Monday 2 March 2026 10:20, with the user's store, the fake service and a
// stand-in for the event screen.
class OACalendarViewControllerTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        // The zone comes first because the dates made by at() are local.
        ASSERT_TRUE(platform::TimeZone::setDefault("Asia/Shanghai"));
        ServerEnvironment::instance().setEnviroment(0);
        QZUser::currentUser().setUserId("1001");
        QZUser::currentUser().setOrganizationId("2001");
        ASSERT_TRUE(cache.openCommonDB());
        useFakeServer(service);
        service.on("GET", "/api/schedule", FakeRestReply::json({ { "status", "0" }, { "message", "" }, { "data", { { "items", Json::array() } } } }));
        // Both factories use the same screen name and differ in argument type: a string opens an
        // existing event, an event object a new one. They capture the fixture, so TearDown must
        // unregister them before it goes away.
        ScreenFactoryRegistry::registerFactory<std::string>(OACalendarViewController::kEventScreenName,
            [this](const std::string& id) -> std::shared_ptr<platform::ViewController> {
                auto screen = std::make_shared<CalendarEventScreenStandIn>();
                screen->eventId = id;
                opened.push_back(screen);
                return screen;
            });
        ScreenFactoryRegistry::registerFactory<std::shared_ptr<OAEvent>>(OACalendarViewController::kEventScreenName,
            [this](const std::shared_ptr<OAEvent>& event) -> std::shared_ptr<platform::ViewController> {
                auto screen = std::make_shared<CalendarEventScreenStandIn>();
                screen->newEvent = event;
                opened.push_back(screen);
                return screen;
            });
        navigation = platform::NavigationController::create(home);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
    }
    // Undoes the shared state in order. Background work has to finish before the stores are
    // emptied, or it could put events back after the removal, and the cache is closed only once
    // its events and sync time are cleared.
    void TearDown() override
    {
        ScreenFactoryRegistry::unregisterFactory(OACalendarViewController::kEventScreenName);
        auto& manager = OAEventManager::sharedInstance();
        manager.reset();
        manager.waitForSyncQueue();
        ASSERT_TRUE(runUntil([&] { return !store.isRebuilding(); }));
        // Waits a second time, since more work may have been queued while the rebuild was
        // finishing.
        manager.waitForSyncQueue();
        cache.removeAllEvents();
        store.removeAllEvents();
        // Clears the stored sync time, so that the next test doesn't start from this one's.
        cache.storeValueForKey(std::nullopt, OAEventManager::kLastAllEventsSyncTimeTag);
        cache.closeDB();
        platform::TimeZone::resetDefault();
    }
    // Reads the default zone at the time of the call, so the same arguments give another moment
    // after the zone is changed.
    static double at(int y, int m, int d, int h = 0, int mi = 0) { return Calendar::defaultCalendar().dateFromComponents(y, m, d, h, mi); }
    void show()
    {
        navigation->pushViewController(screen, false);
        driver.settle();
    }
    // Counts the schedule requests the fake service has received so far; each comparison adds 0 or
    // 1.
    std::size_t scheduleFetches() const
    {
        std::size_t count = 0;
        for (const auto& request : service.requests())
            count += request.method == "GET" && request.path == "/api/schedule";
        return count;
    }
    // Stores a one-hour event and returns once the lookup index holds it. The screen hears of it
    // later, after the notification delay, so callers still have to advance the clock.
    void keep(const std::string& id, double start, int status = 1)
    {
        auto event = std::make_shared<OAEvent>();
        event->setEventIdentifier(id);
        // The title equals the id, which lets a test find the event on screen by its id.
        event->setTitle(id);
        event->setTimeRange(OATimeRange(start, start + 3600));
        event->setInviteStatus(status);
        event->setPersonCount(1);
        store.saveEvent(event);
        store.setupLookupTable();
        ASSERT_TRUE(runUntil([&] { return !store.isRebuilding(); }));
    }
    // Index 1 is the page of the selected day. The list is looked up anew on each call, so no test
    // holds on to a page that has since been replaced.
    KRCalendarEventListView& dayList() { return *screen->calendarEventContentView()->pages()[1]; }

    testsupport::VirtualClock clock { 1772418000 };  // 2026-03-02 10:20 in Shanghai
    testsupport::FakeRestService service;
    LocalCache& cache = LocalCache::instance();
    OAEventInMemDB& store = OAEventInMemDB::sharedInstance();
    std::vector<std::shared_ptr<CalendarEventScreenStandIn>> opened;
    std::shared_ptr<platform::ViewController> home = std::make_shared<platform::ViewController>();
    std::shared_ptr<platform::NavigationController> navigation;
    // Made with the fixture, before SetUp has set the zone and the user. It goes on the navigation
    // stack only in show().
    std::shared_ptr<OACalendarViewController> screen = OACalendarViewController::create();
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    // Must stay below the window: members are initialised in the order of declaration, and the
    // driver is built from it.
    platform::testing::ScreenDriver driver { window };
};

TEST_F(OACalendarViewControllerTest, OpensOnTodayInMonthModeTitledByYearAndMonth)
{
    show();
    EXPECT_EQ(screen->title(), "我的日程");
    auto& calendar = *screen->calendar();
    ASSERT_TRUE(calendar.currentDateSelected());
    EXPECT_TRUE(Calendar::defaultCalendar().isDateInSameDayAsDate(calendar.currentDateSelected(), clock.now()));
    EXPECT_FALSE(calendar.calendarAppearance().isWeekMode);
    EXPECT_EQ(calendar.calendarAppearance().calendar().firstWeekday(), 1) << "weeks from Sunday";
    EXPECT_TRUE(driver.isShown("2026年3月"));
    EXPECT_TRUE(screen->gotoTodayActionArea()->isHidden());
    // March 2026 from Sunday spans five weeks: the day list sits below them.
    const double row = screen->monthViewWeekRowHeight();
    // 1 March 2026 is a Sunday, so 28 days fill four rows and the last three days need a fifth.
    // The remaining terms are fixed heights around the rows.
    EXPECT_DOUBLE_EQ(screen->calendarEventContentView()->frame().y(), 40 + 5 * row + 25 + 10);
}

TEST_F(OACalendarViewControllerTest, AppearingFetchesOnceAndOnlyAVisibleScreenReloads)
{
    // The manager outlives the tests, so its counter may already be above zero; only the increase
    // means anything.
    const int fetchesBefore = OAEventManager::sharedInstance().fullFetchesDone();
    show();
    clock.advance(OAEventManager::kFullFetchDelay);
    // The request, the end of the fetch, the sync queue and the index rebuild are separate stages.
    // Each is waited for in turn, so that the fetch's empty answer is dealt with before the test
    // adds its own event.
    ASSERT_TRUE(runUntil([&] { return scheduleFetches() == 1; }));
    ASSERT_TRUE(runUntil([&] { return OAEventManager::sharedInstance().fullFetchesDone() > fetchesBefore; }));
    OAEventManager::sharedInstance().waitForSyncQueue();
    ASSERT_TRUE(runUntil([&] { return !store.isRebuilding(); }));

    keep("周会", at(2026, 3, 2, 15));
    // The delays follow one another: the store announces its new index, then the calendar reloads.
    // The extra 0.05 s carries the clock past the second one.
    clock.advance(OAEventInMemDB::kLookupNotificationDelay + KRCalendar::kReloadDelay + 0.05);
    ASSERT_EQ(dayList().events().size(), 1u) << "the store's rebuilt index reloads the screen";

    // Another screen on top: the store's changes wait for the next appearance.
    navigation->pushViewController(std::make_shared<platform::ViewController>(), false);
    driver.settle();
    keep("复盘", at(2026, 3, 2, 17));
    clock.advance(OAEventInMemDB::kLookupNotificationDelay + 1);
    // Enough time has passed for the announcement, yet the hidden screen keeps its old single
    // event.
    EXPECT_EQ(dayList().events().size(), 1u);
    navigation->popViewController(false);
    driver.settle();
    // Coming back to the front starts the reload on its own, with no new change in the store. The
    // list then holds both events of 2 March.
    clock.advance(KRCalendar::kReloadDelay);
    EXPECT_EQ(dayList().events().size(), 2u);
}

TEST_F(OACalendarViewControllerTest, GoToTodaySelectsTodayAgain)
{
    show();
    // The selected day and the displayed month are set separately, and both have to leave March
    // for the badge to be tested against a real change.
    screen->calendar()->setCurrentDateSelected(at(2026, 4, 15));
    screen->calendar()->setCurrentDate(at(2026, 4, 15));
    EXPECT_FALSE(screen->gotoTodayActionArea()->isHidden());
    ASSERT_TRUE(driver.tap(screen->gotoTodayActionArea()));
    EXPECT_TRUE(Calendar::defaultCalendar().isDateInSameDayAsDate(screen->calendar()->currentDateSelected(), clock.now()));
    EXPECT_TRUE(driver.isShown("2026年3月"));
    EXPECT_TRUE(screen->gotoTodayActionArea()->isHidden());
}

// The day comes from the selection and the time from the clock: 5 March at 08:00 is selected, the
// clock says 10:20, and the event runs from 10:20 to 11:20 on 5 March.
TEST_F(OACalendarViewControllerTest, NewEventStartsAtThePresentHourOfTheSelectedDay)
{
    show();
    screen->calendar()->setCurrentDateSelected(at(2026, 3, 5, 8));
    screen->addEvent();
    driver.settle();
    ASSERT_EQ(opened.size(), 1u);
    ASSERT_TRUE(opened[0]->newEvent);
    EXPECT_EQ(opened[0]->newEvent->timeRange().startTime(), at(2026, 3, 5, 10, 20));
    EXPECT_EQ(opened[0]->newEvent->timeRange().endTime(), at(2026, 3, 5, 11, 20));
    EXPECT_TRUE(opened[0]->navigationController()) << "presented in a navigation controller";
}

TEST_F(OACalendarViewControllerTest, ATappedEventOpensTheEventScreenByItsId)
{
    keep("evt-9", at(2026, 3, 2, 15));
    show();
    clock.advance(KRCalendar::kReloadDelay);
    ASSERT_TRUE(driver.tap("evt-9"));
    driver.settle();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]->eventId, "evt-9");
    // An existing event is pushed on the same stack, unlike a new one, which is presented in a
    // navigation controller of its own.
    EXPECT_EQ(navigation->topViewController(), opened[0]);

    // Calls the delegate method directly, since the aim is the missing id and not the tap. The
    // count stays at 1 from the event opened above.
    auto nameless = std::make_shared<OAEvent>();
    screen->calendarDidSelected(*screen->calendar(), nameless);
    EXPECT_EQ(opened.size(), 1u) << "an event without id opens nothing";
}

TEST_F(OACalendarViewControllerTest, TheSharedInstanceAlwaysReopensInMonthModeOnToday)
{
    auto shared = OACalendarViewController::defaultCalendar();
    EXPECT_EQ(shared, OACalendarViewController::defaultCalendar());
    // The shared screen is never pushed here, so its view has to be loaded by hand before its
    // calendar can be used.
    shared->loadViewIfNeeded();
    shared->calendar()->calendarAppearance().isWeekMode = true;
    shared->calendar()->setCurrentDateSelected(at(2026, 7, 1));
    shared->resetContent();
    EXPECT_FALSE(shared->calendar()->calendarAppearance().isWeekMode);
    EXPECT_TRUE(Calendar::defaultCalendar().isDateInSameDayAsDate(shared->calendar()->currentDateSelected(), clock.now()));
}

TEST_F(OACalendarViewControllerTest, ADragPastHalfTheMonthCollapsesToTheWeek)
{
    show();
    clock.advance(OACalendarViewController::kRelayoutDelay);
    auto grid = screen->calendarContentView();
    const double row = screen->monthViewWeekRowHeight();
    // Half of the five rows, that is 2.5 rows up. The grid's full travel is 4 rows, which leaves
    // one week visible.
    const double threshold = -(5 * 0.5 * row);  // March 2026: five weeks
    const double limit = -4 * (row);            // four row pitches up: the week alone
    struct Case {
        const char* name;
        double drag;  // the finger's move; negative is up
        bool weekMode;
    };
    // The rows run in sequence, each starting where the one before came to rest. The third starts
    // at the limit, 4 rows up, and moves down 1.5 rows less 20, ending 20 beyond the threshold, so
    // the week stays. The fourth moves 40 further than that and ends 20 short of it, so the month
    // returns. Reordering the rows would change their meaning.
    const Case cases[] = {
        { "short of the threshold", threshold + 20, false },
        { "past the threshold", threshold - 20, true },
        { "back down, ending below the threshold", threshold - limit - 20, true },
        { "back down past it", threshold - limit + 20, false },
    };
    for (const auto& c : cases) {
        const platform::Point start { 200, grid->frame().y() + 130 };
        driver.drag(start, { start.x, start.y + c.drag }, 20);
        // Lets the closing animation run out before the mode and the resting position are read.
        clock.advance(KRCalendarMonthView::kPhasesDuration + 0.05);
        driver.settle();
        EXPECT_EQ(screen->calendar()->calendarAppearance().isWeekMode, c.weekMode) << c.name;
        EXPECT_NEAR(grid->yOffset(), c.weekMode ? limit : 0, 1e-9) << c.name;
        // Below the grid the list keeps the same 35 points in both modes; only the number of
        // visible rows differs, one or five.
        const double listTop = screen->calendarEventContentView()->frame().y();
        EXPECT_NEAR(listTop, c.weekMode ? 40 + row + 35 : 40 + 5 * row + 25 + 10, 1e-9) << c.name;
    }
}

TEST_F(OACalendarViewControllerTest, TheTitleOpensYearModeAndATileReturnsToItsMonthOnDayOne)
{
    show();
    EXPECT_FALSE(screen->calendarYearContentView()) << "made on the first entry";
    ASSERT_TRUE(driver.tap("2026年3月"));
    driver.settle();
    auto year = screen->calendarYearContentView();
    ASSERT_TRUE(year);
    // A reference, so the later checks see the mode as it is at that moment.
    auto& appearance = screen->calendar()->calendarAppearance();
    EXPECT_TRUE(appearance.isYearMode);
    EXPECT_TRUE(driver.isVisible(*year));
    EXPECT_FALSE(driver.isVisible(*screen->calendarContentView()));
    EXPECT_FALSE(driver.isVisible(*screen->calendarMenuView()));
    EXPECT_FALSE(driver.isVisible(*screen->calendarEventContentView()));
    EXPECT_EQ(year->frame(), screen->view()->bounds());
    EXPECT_TRUE(driver.isShown("2026年"));
    EXPECT_TRUE(screen->gotoTodayActionArea()->isHidden()) << "this year: no way back needed";
    // An empty touch is enough, as the answer is expected to depend on the mode. The same question
    // is asked again after the return to month mode and must then be allowed.
    platform::Touch touch;
    EXPECT_FALSE(screen->gestureRecognizerShouldReceiveTouch(*screen->panGesture(), touch)) << "no collapse drag";
    // A drag from the left edge pages to the year before; the back swipe
    // waits for the year pages.
    driver.drag({ 2, 300 }, { 300, 300 }, 20);
    driver.settle();
    clock.advance(1);
    driver.settle();
    EXPECT_EQ(navigation->topViewController(), screen);
    // The year on display is the middle one of the pages, index 1. The drag to the right shows the
    // year before, and each swipe to the left moves on by one.
    EXPECT_EQ(year->yearViews()[1]->yearLabel()->text(), "2025年");
    ASSERT_TRUE(driver.swipe(year, platform::SwipeDirection::Left));
    driver.settle();
    EXPECT_EQ(year->yearViews()[1]->yearLabel()->text(), "2026年");

    // Another year: the badge offers the way back.
    ASSERT_TRUE(driver.swipe(year, platform::SwipeDirection::Left));
    driver.settle();
    EXPECT_EQ(year->yearViews()[1]->yearLabel()->text(), "2027年");
    EXPECT_FALSE(screen->gotoTodayActionArea()->isHidden());

    // The tile belongs to the year now on display, so 5月 means May 2027 and selects its first day,
    // whatever day was selected before.
    ASSERT_TRUE(driver.tap("5月"));
    driver.settle();
    EXPECT_FALSE(appearance.isYearMode);
    EXPECT_FALSE(appearance.isWeekMode);
    EXPECT_TRUE(appearance.enableWeekToMonthSwitch);
    EXPECT_FALSE(driver.isVisible(*year));
    EXPECT_TRUE(driver.isVisible(*screen->calendarContentView()));
    EXPECT_TRUE(driver.isShown("2027年5月"));
    EXPECT_EQ(screen->calendar()->currentDateSelected(), at(2027, 5, 1));
    EXPECT_TRUE(screen->gestureRecognizerShouldReceiveTouch(*screen->panGesture(), touch));

    // Year mode again, then the badge: today in month mode.
    ASSERT_TRUE(driver.tap("2027年5月"));
    driver.settle();
    // Year mode opens at the year of the selected day, 2027, and not at the present year.
    EXPECT_EQ(year->yearViews()[1]->yearLabel()->text(), "2027年");
    ASSERT_TRUE(driver.tap(screen->gotoTodayActionArea()));
    driver.settle();
    // The badge moves both the year pages and the selection back to today. Month mode itself is
    // checked after resetContent below.
    EXPECT_EQ(year->yearViews()[1]->yearLabel()->text(), "2026年");
    EXPECT_TRUE(Calendar::defaultCalendar().isDateInSameDayAsDate(screen->calendar()->currentDateSelected(), clock.now()));
    screen->resetContent();
    EXPECT_FALSE(appearance.isYearMode) << "the card's road always lands in month mode";
    EXPECT_TRUE(driver.isShown("2026年3月"));
}

TEST_F(OACalendarViewControllerTest, DayListsPageSidewaysInWeekModeOnly)
{
    show();
    clock.advance(OACalendarViewController::kRelayoutDelay);
    auto list = screen->calendarEventContentView();
    // Reads the list's position on each call, because the list moves up when the grid collapses to
    // a week.
    const auto swipeList = [&] {
        const double y = list->frame().y() + 150;
        driver.drag({ 340, y }, { 30, y }, 20);
        clock.advance(1);
        driver.settle();
    };
    swipeList();
    EXPECT_TRUE(Calendar::defaultCalendar().isDateInSameDayAsDate(screen->calendar()->currentDateSelected(), clock.now()))
        << "month mode: the day stays";
    // Up to the week, then sideways: the next day.
    auto grid = screen->calendarContentView();
    const platform::Point start { 200, grid->frame().y() + 130 };
    // Drags far enough up to collapse the grid; the assertion on week mode below guards the swipe
    // that follows, which would prove nothing in month mode.
    driver.drag(start, { start.x, start.y - 200 }, 20);
    clock.advance(KRCalendarMonthView::kPhasesDuration + 0.05);
    driver.settle();
    ASSERT_TRUE(screen->calendar()->calendarAppearance().isWeekMode);
    swipeList();
    EXPECT_TRUE(Calendar::defaultCalendar().isDateInSameDayAsDate(screen->calendar()->currentDateSelected(), at(2026, 3, 3)));
}

TEST_F(OACalendarViewControllerTest, SidewaysDragsOnTheGridPageAMonthOrAWeek)
{
    show();
    clock.advance(OACalendarViewController::kRelayoutDelay);
    auto grid = screen->calendarContentView();
    // The direction follows from the two x values: 340 to 30 goes forward, 30 to 340 back.
    const auto swipeGrid = [&](double from, double to) {
        const double y = grid->frame().y() + 120;
        driver.drag({ from, y }, { to, y }, 20);
        clock.advance(1);
        driver.settle();
    };
    swipeGrid(340, 30);
    EXPECT_TRUE(driver.isShown("2026年4月"));
    // Paging by month selects the first day of the new month, not the same day number.
    EXPECT_EQ(screen->calendar()->currentDateSelected(), at(2026, 4, 1));
    swipeGrid(30, 340);
    EXPECT_TRUE(driver.isShown("2026年3月"));
    const platform::Point start { 200, grid->frame().y() + 130 };
    driver.drag(start, { start.x, start.y - 200 }, 20);
    clock.advance(KRCalendarMonthView::kPhasesDuration + 0.05);
    driver.settle();
    ASSERT_TRUE(screen->calendar()->calendarAppearance().isWeekMode);
    // The day is copied before the swipe. The test takes whatever day is selected after the return
    // to March, and expects exactly seven days more.
    const double before = *screen->calendar()->currentDateSelected();
    swipeGrid(340, 30);
    EXPECT_EQ(*screen->calendar()->currentDateSelected(), Calendar::defaultCalendar().dateByAddingDays(before, 7));
}

TEST_F(OACalendarViewControllerTest, TheSameLocalDaysAreMarkedInEveryZone)
{
    // The events are made after the zone is set, so their local times are the same in both passes
    // while the moments differ. In Los Angeles the clock still reads 18:20 on 1 March, so the grid
    // opens on March there too.
    for (const char* zone : { "Asia/Shanghai", "America/Los_Angeles" }) {
        ASSERT_TRUE(platform::TimeZone::setDefault(zone));
        store.removeAllEvents();
        keep("late", at(2026, 3, 2, 23, 30));  // on until 00:30 the next day
        keep("early", at(2026, 3, 10, 0, 30));
        keep("last", at(2026, 3, 31, 22));
        keep("next month", at(2026, 4, 1, 0, 15));
        // A new screen for each zone, so that no grid built under the previous zone is reused.
        auto calendarScreen = OACalendarViewController::create();
        navigation->pushViewController(calendarScreen, false);
        driver.settle();
        clock.advance(KRCalendar::kReloadDelay + OACalendarViewController::kRelayoutDelay);
        driver.settle();
        ASSERT_TRUE(driver.isShown("2026年3月")) << zone;
        std::set<int> marked;
        // Hidden weeks and days are left out, as is a day without a date. The first event ends at
        // 00:30 and so marks both the 2nd and the 3rd; the one on 1 April must not add a day to
        // March.
        for (const auto& week : calendarScreen->calendarContentView()->monthsViews()[1]->weeksViews())
            for (const auto& day : week->daysViews())
                if (!week->isHidden() && !day->isHidden() && day->isDotShown() && day->date())
                    marked.insert(Calendar::defaultCalendar().components(*day->date()).day);
        EXPECT_EQ(marked, (std::set<int> { 2, 3, 10, 31 })) << zone;
        navigation->popViewController(false);
        driver.settle();
    }
}

} // namespace
