/*
 * Checks the list of one day's events, from the text of a single row to a pull that fetches the
 * day from the server. Row tests drive a KRCalendarEventCell directly: set the event and the date,
 * call reloadData(), read the labels. List tests go through showDay(), which moves the pager, and
 * then tap or drag on a real window. Pulled events come from the fake service and land in
 * OAEventInMemDB, while the rows come from DayListSource, so the two can be checked apart. Both
 * stores and the sync queue are shared between tests, which is why TearDown waits before it
 * empties them.
 */
#include "work/calendar/KRCalendar/KRCalendarEventListView.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "SDK/categories/CalendarAdditions.h"
#include "SDK/customViews/RefreshTableHeaderView.h"
#include "app/AppTest.h"
#include "app/FakeServer.h"
#include "platform/foundation/TimeZone.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "store/LocalCache.h"
#include "work/calendar/KRCalendar/KRCalendar.h"
#include "work/calendar/KRCalendar/KRCalendarDataSource.h"
#include "work/calendar/KRCalendar/KRCalendarEventCell.h"
#include "work/calendar/KRCalendar/KRCalendarEventContentView.h"
#include "work/calendar/KRCalendar/KRCalendarEventListTableView.h"
#include "work/calendar/OAEvent.h"
#include "work/calendar/OAEventInMemDB.h"
#include "work/calendar/OAEventManager.h"

using testsupport::FakeRestGate;
using testsupport::FakeRestReply;
using testsupport::runUntil;

namespace {

// The id is repeated in the title so that a test can find or tap a row by its text. A person count
// of 1 means nobody else is invited. The statuses used here are 0 for unanswered, 1 for accepted
// and 2 for refused.
std::shared_ptr<OAEvent> dayListEvent(const std::string& id, double start, double end, int status = 1)
{
    auto event = std::make_shared<OAEvent>();
    event->setEventIdentifier(id);
    event->setTitle("日程" + id);
    event->setTimeRange(OATimeRange(start, end));
    event->setInviteStatus(status);
    event->setPersonCount(1);
    return event;
}

// The calendar screen's part: the day's events, and the taps it was told of.
class DayListSource : public KRCalendarDataSource {
public:
    // The date is ignored: whichever day is asked for gets the same events, so a test replaces the
    // vector before it shows another day.
    std::vector<std::shared_ptr<OAEvent>> calendarEvents(KRCalendar&, double) override { return events; }
    void calendarDidSelected(KRCalendar&, const std::shared_ptr<OAEvent>& event) override { tapped.push_back(event); }
    void calendarDidDateSelected(KRCalendar&, double) override { }
    void calendarMenuDidDateSelected(KRCalendar&, double) override { }
    void calendarDidDateSelectedMonthOfYear(KRCalendar&, long, long) override { }

    std::vector<std::shared_ptr<OAEvent>> events;
    std::vector<std::shared_ptr<OAEvent>> tapped;
};

// The day pager on a screen in Europe/Berlin (the clocks go forward on 29
// March and back on 25 October 2026), with the signed-in user's store and
// the fake service.
class KRCalendarEventListViewTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(platform::TimeZone::setDefault("Europe/Berlin"));
        ServerEnvironment::instance().setEnviroment(0);
        // User and organisation are set before the store is opened, because the store is the
        // signed-in user's.
        QZUser::currentUser().setUserId("1001");
        QZUser::currentUser().setOrganizationId("2001");
        ASSERT_TRUE(cache.openCommonDB());
        useFakeServer(service);
        calendar = KRCalendar::create();
        calendar->setDataSource(source);
        pager = KRCalendarEventContentView::create({ 0, 0, 320, 400 });
        calendar->setScheduleContentView(pager);
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        // The pager has to be in the window's view tree, or the driver would have nothing to tap
        // or drag.
        screen->view()->addSubview(pager);
        driver.settle();
    }
    void TearDown() override
    {
        // Work still queued or a rebuild under way could write events back after the stores are
        // emptied. Both are waited for, and again after reset(), in case it starts more of either.
        // Only then are the stores cleared, and the database is closed after its events are
        // removed.
        OAEventManager::sharedInstance().waitForSyncQueue();
        ASSERT_TRUE(runUntil([&] { return !OAEventInMemDB::sharedInstance().isRebuilding(); }));
        OAEventManager::sharedInstance().reset();
        OAEventManager::sharedInstance().waitForSyncQueue();
        ASSERT_TRUE(runUntil([&] { return !OAEventInMemDB::sharedInstance().isRebuilding(); }));
        cache.removeAllEvents();
        OAEventInMemDB::sharedInstance().removeAllEvents();
        cache.closeDB();
        platform::TimeZone::resetDefault();
    }
    static double at(int y, int m, int d, int h = 0, int mi = 0, int s = 0)
    {
        return Calendar::defaultCalendar().dateFromComponents(y, m, d, h, mi, s);
    }
    // The pager keeps the day on screen in its middle page, with a neighbour on each side.
    KRCalendarEventListView& list() { return *pager->pages()[1]; }
    // Setting the date alone is not enough for these tests: the pages are reloaded and
    // repositioned, and the driver settles, before anything is read or touched.
    void showDay(double day)
    {
        pager->setCurrentDate(day);
        pager->reloadData();
        calendar->repositionScheduleViews();
        driver.settle();
    }
    // The finger travels twice as far as the table moves: 120 points give 60, 140 give 70. The
    // pull that counts therefore lies between those two.
    void pull(double finger) { driver.drag({ 160, 100 }, { 160, 100 + finger }, 20); }
    // Other calls may reach the service as well, so only GETs of the schedule path are counted.
    std::vector<testsupport::FakeRestRequest> rangeRequests() const
    {
        std::vector<testsupport::FakeRestRequest> found;
        for (const auto& request : service.requests()) {
            if (request.method == "GET" && request.path == "/api/schedule")
                found.push_back(request);
        }
        return found;
    }
    // A successful reply with a single accepted event lasting one hour. The service speaks in
    // milliseconds and the tests in seconds, hence the factor of 1000; the cast makes the JSON
    // numbers integers. The creator is the user signed in by SetUp.
    static Json rangeReply(const std::string& id, double start)
    {
        return { { "status", "0" }, { "message", "" },
            { "data", { { "items", Json::array({ { { "id", id }, { "content", "日程" + id }, { "startAt", static_cast<std::int64_t>(start * 1000) },
                          { "endAt", static_cast<std::int64_t>((start + 3600) * 1000) }, { "inviteStatus", 1 },
                          { "createdByIdInfo", { { "id", "1001" }, { "fullname", "我" }, { "type", "0" } } } } }) } } } };
    }

    testsupport::VirtualClock clock;
    testsupport::FakeRestService service;
    LocalCache& cache = LocalCache::instance();
    std::shared_ptr<KRCalendar> calendar;
    std::shared_ptr<DayListSource> source = std::make_shared<DayListSource>();
    std::shared_ptr<KRCalendarEventContentView> pager;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<platform::ViewController> screen = std::make_shared<platform::ViewController>();
    // Members are built in the order they are declared, so window must stay above the driver that
    // takes it.
    platform::testing::ScreenDriver driver { window };
};

TEST_F(KRCalendarEventListViewTest, RowTimesAreWholeLocalDaysEvenWhenTheClocksChange)
{
    struct Case {
        const char* name;
        double day, start, end;
        const char* first;
        const char* second;
    };
    // A start at or before the day's midnight turns the first label into 结束 with the end time
    // below it; an end past the day leaves the second label empty; both together give 全天. The
    // clock-change rows catch arithmetic on seconds: 25 October from 0:00 to 23:30 lasts 24.5
    // hours yet is not the whole day, and 3:30 on 29 March is only 2.5 hours after midnight.
    const Case cases[] = {
        { "within the day", at(2026, 5, 6), at(2026, 5, 6, 10), at(2026, 5, 6, 11, 30), "10:00", "11:30" },
        { "into the next day", at(2026, 5, 6), at(2026, 5, 6, 10), at(2026, 5, 7, 2), "10:00", "" },
        { "from the night before", at(2026, 5, 6), at(2026, 5, 5, 22), at(2026, 5, 6, 9), "结束", "9:00" },
        { "from midnight counts as begun before", at(2026, 5, 6), at(2026, 5, 6), at(2026, 5, 6, 9), "结束", "9:00" },
        { "to the last second", at(2026, 5, 6), at(2026, 5, 6), at(2026, 5, 6, 23, 59, 59), "全天", "" },
        { "a whole 23-hour day", at(2026, 3, 29), at(2026, 3, 29), at(2026, 3, 30), "全天", "" },
        { "most of a 25-hour day", at(2026, 10, 25), at(2026, 10, 25), at(2026, 10, 25, 23, 30), "结束", "23:30" },
        { "a whole 25-hour day", at(2026, 10, 25), at(2026, 10, 24, 20), at(2026, 10, 26), "全天", "" },
        { "after the spring change", at(2026, 3, 29), at(2026, 3, 29, 3, 30), at(2026, 3, 29, 5, 5), "3:30", "5:05" },
        { "after the autumn change", at(2026, 10, 25), at(2026, 10, 25, 4), at(2026, 10, 25, 6, 45), "4:00", "6:45" },
        { "minutes under ten", at(2026, 5, 6), at(2026, 5, 6, 9, 5), at(2026, 5, 6, 9, 9), "9:05", "9:09" },
    };
    auto cell = KRCalendarEventCell::create();
    cell->setCalendarManager(calendar);
    for (const auto& c : cases) {
        cell->setEvent(dayListEvent("1", c.start, c.end));
        // Any moment of the day must do as the row's date. Twelve hours after midnight is 13:00 on
        // 29 March and 11:00 on 25 October, both still inside the day.
        cell->setDate(c.day + 12 * 3600);
        cell->reloadData();
        EXPECT_EQ(cell->label1()->text(), c.first) << c.name;
        EXPECT_EQ(cell->label2()->text(), c.second) << c.name;
    }
    // The same day, now read in another zone: the row's day is Shanghai's.
    cell->setEvent(dayListEvent("1", at(2026, 5, 6, 10), at(2026, 5, 6, 11, 30)));
    // These times are fixed while Berlin is the default zone. In May it is six hours behind
    // Shanghai, so 10:00 reads as 16:00 there, and noon becomes 18:00 on the same date.
    cell->setDate(at(2026, 5, 6, 12));
    ASSERT_TRUE(platform::TimeZone::setDefault("Asia/Shanghai"));
    cell->reloadData();
    EXPECT_EQ(cell->label1()->text(), "16:00");
    EXPECT_EQ(cell->label2()->text(), "17:30");
    // at() reads the default calendar, so the zone goes back before more dates are made.
    ASSERT_TRUE(platform::TimeZone::setDefault("Europe/Berlin"));
    // The workbench card's rows have no widget and read the app calendar.
    auto card = KRCalendarEventCell::create();
    card->setEvent(dayListEvent("2", at(2026, 5, 6, 10), at(2026, 5, 6, 11)));
    card->setDate(at(2026, 5, 6));
    card->setShouldHideBottomSeparator(true);
    card->reloadData();
    EXPECT_EQ(card->label1()->text(), "10:00");
    EXPECT_TRUE(card->bottomSeparatorView()->isHidden());
    // A row that loses its event must drop the old times and not keep 10:00.
    card->setEvent(nullptr);
    card->reloadData();
    EXPECT_EQ(card->label1()->text(), "");
}

TEST_F(KRCalendarEventListViewTest, StatusShowsTheAnswerAndTheOthersWhoAccepted)
{
    struct Case {
        int status;
        std::int64_t persons, accepted;
        const char* text;
        int lines;
    };
    // The user is left out of both numbers: 3 accepted of 5 persons becomes 2/4. With a single
    // person there is nobody else to count and the text is empty, though the label keeps its two
    // lines.
    const Case cases[] = {
        { 0, 3, 1, "未接受", 1 },
        { 1, 5, 3, "2/4\n接受", 2 },
        { 1, 1, 1, "", 2 },
        { 2, 5, 3, "", 0 },
    };
    auto cell = KRCalendarEventCell::create();
    for (const auto& c : cases) {
        auto event = dayListEvent("1", at(2026, 5, 6, 10), at(2026, 5, 6, 11), c.status);
        event->setPersonCount(c.persons);
        event->setAcceptedCount(c.accepted);
        // Only the unanswered case has a place, so the same loop also checks that an empty place
        // hides its label.
        event->setLocation(c.status == 0 ? "三楼会议室" : "");
        cell->setEvent(event);
        cell->setDate(at(2026, 5, 6));
        cell->reloadData();
        const auto& label = *cell->statusLabel();
        // The label may hold attributed or plain text; the attributed one is compared when there
        // is one.
        EXPECT_EQ(label.attributedText() ? label.attributedText()->text() : label.text(), c.text) << c.status;
        EXPECT_EQ(label.numberOfLines(), c.lines);
        EXPECT_EQ(cell->eventLocationLabel()->isHidden(), c.status != 0);
    }
}

// A row the table hands back for another event skips what it already
// shows: whatever it skips, it must end up as a row made for that event.
TEST_F(KRCalendarEventListViewTest, AReusedRowShowsWhatAFreshRowShows)
{
    struct Case {
        int status;
        std::int64_t persons, accepted;
        const char* location;
        double start, end;
    };
    // The order matters, as each case is shown on top of the one before. Some steps change little,
    // so that a skipped update would show: the second alters only the accepted count and the end,
    // the seventh only the status. The fourth and fifth move from an end time to a whole day.
    const Case cases[] = {
        { 1, 5, 3, "三楼会议室", at(2026, 5, 6, 10), at(2026, 5, 6, 11) },
        { 1, 5, 2, "三楼会议室", at(2026, 5, 6, 10), at(2026, 5, 6, 12) },
        { 1, 6, 2, "", at(2026, 5, 6, 9), at(2026, 5, 6, 12) },
        { 0, 6, 2, "", at(2026, 5, 5, 9), at(2026, 5, 6, 12) },
        { 1, 6, 2, "", at(2026, 5, 5, 9), at(2026, 5, 7, 12) },
        { 1, 1, 1, "二楼", at(2026, 5, 6, 9), at(2026, 5, 6, 9, 5) },
        { 2, 1, 1, "二楼", at(2026, 5, 6, 9), at(2026, 5, 6, 9, 5) },
        { 1, 1, 1, "", at(2026, 5, 6, 9), at(2026, 5, 6, 9, 5) },
    };
    const auto shown = [](const platform::Label& label) {
        return label.attributedText() ? label.attributedText()->text() : label.text();
    };
    auto reused = KRCalendarEventCell::create();
    reused->setCalendarManager(calendar);
    int n = 0;
    for (const auto& c : cases) {
        auto event = dayListEvent(std::to_string(++n), c.start, c.end, c.status);
        event->setPersonCount(c.persons);
        event->setAcceptedCount(c.accepted);
        event->setLocation(std::string(c.location));
        auto fresh = KRCalendarEventCell::create();
        fresh->setCalendarManager(calendar);
        // Both rows get the same calls in the same order, so what the reused row showed before is
        // the only difference between them.
        for (const auto& cell : { reused, fresh }) {
            cell->setEvent(event);
            cell->setDate(at(2026, 5, 6, 12));
            cell->reloadData();
            // Frames are compared below, so each row gets a size and a layout pass first.
            cell->setFrame({ 0, 0, 320, KRCalendarEventCell::kHeight });
            cell->layoutIfNeeded();
        }
        SCOPED_TRACE(n);
        const auto labels = [](const KRCalendarEventCell& cell) {
            return std::vector<std::shared_ptr<platform::Label>> { cell.label1(), cell.label2(), cell.eventTitleLabel(),
                cell.eventLocationLabel(), cell.statusLabel() };
        };
        const auto reusedLabels = labels(*reused), freshLabels = labels(*fresh);
        for (std::size_t i = 0; i < freshLabels.size(); ++i) {
            EXPECT_EQ(shown(*reusedLabels[i]), shown(*freshLabels[i])) << i;
            EXPECT_EQ(reusedLabels[i]->isHidden(), freshLabels[i]->isHidden()) << i;
            EXPECT_EQ(reusedLabels[i]->numberOfLines(), freshLabels[i]->numberOfLines()) << i;
            // A hidden place keeps whatever frame it had: nobody sees it.
            if (!freshLabels[i]->isHidden()) {
                EXPECT_EQ(reusedLabels[i]->frame(), freshLabels[i]->frame()) << i;
            }
        }
    }
}

TEST_F(KRCalendarEventListViewTest, RowsListUnansweredFirstAndLeaveRefusedOut)
{
    const double day = at(2026, 5, 6);
    // Given out of order on purpose. The unanswered event comes first although it starts last, at
    // 18:00; the accepted ones follow by start, 9:00 before 15:00; the refused one is dropped.
    source->events = {
        dayListEvent("late", at(2026, 5, 6, 15), at(2026, 5, 6, 16), 1),
        dayListEvent("refused", at(2026, 5, 6, 8), at(2026, 5, 6, 9), 2),
        dayListEvent("ask", at(2026, 5, 6, 18), at(2026, 5, 6, 19), 0),
        dayListEvent("early", at(2026, 5, 6, 9), at(2026, 5, 6, 10), 1),
    };
    showDay(day);
    std::vector<std::string> ids;
    for (const auto& event : list().events())
        ids.push_back(event->eventIdentifier());
    EXPECT_EQ(ids, (std::vector<std::string> { "ask", "early", "late" }));
    EXPECT_TRUE(driver.isShown("未接受"));
    EXPECT_TRUE(driver.isShown("日程early"));

    ASSERT_TRUE(driver.tap("日程late"));
    // Exactly one call: a tap must not be reported twice.
    ASSERT_EQ(source->tapped.size(), 1u);
    EXPECT_EQ(source->tapped[0]->eventIdentifier(), "late");

    // A day whose only event is refused counts as empty, and the table then shows one placeholder
    // row of its own height.
    source->events = { dayListEvent("refused", at(2026, 5, 6, 8), at(2026, 5, 6, 9), 2) };
    showDay(day);
    EXPECT_TRUE(list().events().empty());
    auto& table = *list().tableView();
    EXPECT_EQ(table.numberOfRows(0), 1);
    EXPECT_EQ(table.rectForRow({ 0, 0 }).height(), KRCalendarEventListView::kEmptyRowHeight);
    EXPECT_TRUE(driver.isShown("暂无日程"));
}

TEST_F(KRCalendarEventListViewTest, APullInWeekModeAsksTheServerForTheLocalDay)
{
    // The day asked for is the one on which the clocks go back, so a range of a fixed 24 hours
    // would end at 23:00.
    service.on("GET", "/api/schedule", FakeRestReply::json(rangeReply("s1", at(2026, 10, 25, 9))));
    showDay(at(2026, 10, 25, 12));

    pull(140);  // month mode: the table does not move
    EXPECT_EQ(list().tableView()->contentOffset().y, 0);
    EXPECT_TRUE(rangeRequests().empty());

    calendar->calendarAppearance().isWeekMode = true;
    pull(120);  // 60 points: not far enough
    // Gives a request that should not exist the time to go out before its absence is checked.
    clock.advance(1);
    EXPECT_TRUE(rangeRequests().empty());
    pull(140);
    ASSERT_TRUE(runUntil([&] { return rangeRequests().size() == 1; }));
    const auto request = rangeRequests()[0];
    // The range starts at local midnight although the list was shown for noon.
    EXPECT_EQ(request.queryValue("startAt"), std::to_string(static_cast<std::int64_t>(at(2026, 10, 25) * 1000)));
    EXPECT_EQ(request.queryValue("endAt"), std::to_string(static_cast<std::int64_t>(at(2026, 10, 26) * 1000)))
        << "to the next local midnight, 25 hours on";
    EXPECT_EQ(list().tableView()->refreshHeaderView()->state(), RefreshTableHeaderView::Loading);
    // The event reaches the in-memory store first; the closing of the header is waited for
    // separately.
    ASSERT_TRUE(runUntil([&] { return OAEventInMemDB::sharedInstance().eventsDict().count("s1") == 1; }));
    ASSERT_TRUE(runUntil([&] { return list().tableView()->contentInset().top == 0; }));
    // Closing the header resets the top inset only; the bottom one must survive.
    EXPECT_EQ(list().tableView()->contentInset().bottom, KRCalendarEventListView::kBottomInset);
    EXPECT_EQ(rangeRequests().size(), 1u) << "one request per pull";
}

TEST_F(KRCalendarEventListViewTest, ALateReplyForADayLeftSettlesTheStoreButLeavesTheListAlone)
{
    // One gate for each day holds back its reply, so the test decides which arrives and when.
    auto first = FakeRestGate::create();
    auto second = FakeRestGate::create();
    service.on("GET", "/api/schedule", [&](const testsupport::FakeRestRequest& request) {
        // The handler tells the days apart by the start of the range; anything other than 6 May
        // waits at the second gate.
        const bool firstDay = request.queryValue("startAt") == std::to_string(static_cast<std::int64_t>(at(2026, 5, 6) * 1000));
        return firstDay ? FakeRestReply::heldBy(first, FakeRestReply::json(rangeReply("old", at(2026, 5, 6, 9))))
                        : FakeRestReply::heldBy(second, FakeRestReply::json(rangeReply("new", at(2026, 5, 7, 9))));
    });
    calendar->calendarAppearance().isWeekMode = true;
    showDay(at(2026, 5, 6, 12));
    pull(140);
    // The first request must be on its way before the user leaves, or there would be no late reply
    // to test.
    ASSERT_TRUE(runUntil([&] { return rangeRequests().size() == 1; }));

    // The user moves on to the next day and pulls there.
    showDay(at(2026, 5, 7, 12));
    EXPECT_EQ(list().tableView()->contentInset().top, 0) << "the old day's spinner closed with it";
    pull(140);
    ASSERT_TRUE(runUntil([&] { return rangeRequests().size() == 2; }));
    const auto loadingInsets = list().tableView()->contentInset();
    // While loading, the table is held 60 points down to keep the header in view; this is the
    // value that must outlast the old reply.
    EXPECT_EQ(loadingInsets.top, 60);

    first->release();
    ASSERT_TRUE(runUntil([&] { return OAEventInMemDB::sharedInstance().eventsDict().count("old") == 1; }));
    // The old reply is in the store by now. The extra second and the settling let a wrongly closed
    // header show itself.
    clock.advance(1);
    driver.settle();
    EXPECT_EQ(list().tableView()->contentInset().top, 60) << "the list the user is on keeps loading";
    EXPECT_EQ(list().tableView()->refreshHeaderView()->state(), RefreshTableHeaderView::Loading);

    // Only the reply for the day on screen ends its loading.
    second->release();
    ASSERT_TRUE(runUntil([&] { return list().tableView()->contentInset().top == 0; }));
}

} // namespace
