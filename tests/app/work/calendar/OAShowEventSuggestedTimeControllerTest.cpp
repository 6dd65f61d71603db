/*
 * Drives the suggested-time screen through a fake service: a reference moment goes in, a request
 * for a run of 30 days comes out, and the busy quarters of the reply end up as coloured cells. The
 * table has a section per calendar day and a row per hour, with the reference day at section 15,
 * so the tests turn days into scroll offsets by multiplying by the day height. Dates depend on the
 * default time zone, which must be set before they are computed, and replies must be registered
 * before open pushes the screen.
 */
#include "work/calendar/OAShowEventSuggestedTimeController.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "SDK/categories/CalendarAdditions.h"
#include "SDK/customViews/PullRefreshTableView.h"
#include "app/AppTest.h"
#include "app/FakeServer.h"
#include "contacts/Contact.h"
#include "platform/foundation/TimeZone.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "work/calendar/OASETTimeListTableViewCell.h"
#include "work/calendar/OASuggestedTimeDataSource.h"

using testsupport::FakeRestReply;
using testsupport::runUntil;

namespace {

// "日程建议时间" for one invited colleague, pushed on a navigation stack in
// Asia/Shanghai against the fake service.
class OAShowEventSuggestedTimeControllerTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(platform::TimeZone::setDefault("Asia/Shanghai"));
        ServerEnvironment::instance().setEnviroment(0);
        QZUser::currentUser().setUserId("1001");
        QZUser::currentUser().setOrganizationId("2001");
        useFakeServer(service);
        navigation = platform::NavigationController::create(std::make_shared<platform::ViewController>());
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
    }
    // The default zone outlives the fixture, so a test's own choice, such as Europe/Berlin below,
    // must not leak into the next test.
    void TearDown() override { platform::TimeZone::resetDefault(); }
    // Turns a wall-clock time into seconds, with the month counted from 1. The result is a plain
    // number, so changing the zone afterwards does not move values already computed.
    static double at(int y, int m, int d, int h = 0, int mi = 0)
    {
        return Calendar::defaultCalendar().dateFromComponents(y, m, d, h, mi);
    }
    std::shared_ptr<OAShowEventSuggestedTimeController> open(double reference)
    {
        auto colleague = Contact::fromDict({ { "id", "1002" }, { "fullname", "李娜" }, { "type", "0" } });
        auto screen = OAShowEventSuggestedTimeController::initWithUsersDepartmentsQunsAndDefaultDate({ colleague }, {}, {},
            reference);
        navigation->pushViewController(screen, false);
        driver.settle();
        return screen;
    }
    // A body that does not parse is kept as null, so the number of entries is still the number of
    // requests sent.
    std::vector<Json> sentBodies() const
    {
        std::vector<Json> bodies;
        for (const auto& request : service.requests())
            if (request.method == "POST" && request.path == "/api/schedule/sug")
                bodies.push_back(request.json().value_or(Json()));
        return bodies;
    }
    // Builds a successful reply for one day: the key is the day's midnight in milliseconds, and
    // under it each quarter index maps to the people busy then. Quarters count from midnight, four
    // to the hour, so 36 is 9:00, 37 is 9:15 and 95 is 23:45.
    static Json busyReply(double day, std::initializer_list<int> quarters)
    {
        // An explicit object, because with no quarters a default Json would go out as null instead
        // of an empty map.
        Json map = Json::object();
        for (int q : quarters)
            map[std::to_string(q)] = Json::array({ "1002" });
        return { { "status", "0" }, { "message", "" },
            { "data", { { "busyQuarterMap", { { std::to_string(static_cast<std::int64_t>(day * 1000)), map } } } } } };
    }

    testsupport::VirtualClock clock { 1772418000 };  // 2026-03-02 10:20 in Shanghai
    testsupport::FakeRestService service;
    std::shared_ptr<platform::NavigationController> navigation;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    platform::testing::ScreenDriver driver { window };
};

TEST_F(OAShowEventSuggestedTimeControllerTest, AsksWholeDaysOnceAndPaintsTheBusyQuarters)
{
    service.on("POST", "/api/schedule/sug", FakeRestReply::json(busyReply(at(2026, 3, 5), { 36, 37, 95 })));
    auto screen = open(at(2026, 3, 5, 9, 0));
    EXPECT_EQ(screen->title(), "日程建议时间");
    EXPECT_EQ(screen->currentDateLabel()->text(), "3月5日");
    ASSERT_TRUE(runUntil([&] { return !screen->dataSource()->needToLoadRemoteSuggestedTimeInDay(at(2026, 3, 5)); }));
    driver.settle();
    ASSERT_EQ(sentBodies().size(), 1u);
    const Json body = sentBodies()[0];
    // The range is 30 whole days around the reference: 15 days before 5 March is 18 February, and
    // the end is the midnight after 19 March, the last day shown. The 9:00 of the reference shifts
    // neither bound.
    EXPECT_EQ(body["startDate"], static_cast<std::int64_t>(at(2026, 2, 18) * 1000)) << "the first day from its midnight";
    EXPECT_EQ(body["endDate"], static_cast<std::int64_t>(at(2026, 3, 20) * 1000)) << "the last day to its end";
    EXPECT_EQ(body["refUsers"], Json::array({ "1002" }));
    EXPECT_FALSE(body.contains("refGroups"));

    auto& table = *screen->timeListContainer();
    const auto nine = std::dynamic_pointer_cast<OASETTimeListTableViewCell>(table.cellForRow(platform::IndexPath { 15, 9 }));
    ASSERT_TRUE(nine);
    EXPECT_EQ(nine->currentHourLabel()->text(), "9:00");
    // Row 9 covers quarters 36 to 39, of which the reply lists 36 and 37, so the first half hour
    // is busy and the second free.
    const platform::Color expected[] = { OASETTimeListTableViewCell::kBusyColor, OASETTimeListTableViewCell::kBusyColor,
        OASETTimeListTableViewCell::kFreeColor, OASETTimeListTableViewCell::kFreeColor };
    for (std::size_t k = 0; k < 4; ++k)
        EXPECT_EQ(nine->quartersView()[k]->backgroundColor(), expected[k]) << k;
    // A day the reply left out shows free.
    auto other = OASETTimeListTableViewCell::create();
    other->showQuartersInHour(screen->dataSource()->getLocalSuggestedTimeInDay(at(2026, 3, 6)), 9);
    EXPECT_EQ(other->quartersView()[0]->backgroundColor(), OASETTimeListTableViewCell::kFreeColor);
    EXPECT_FALSE(driver.findText("暂时无法获取同事的忙闲时间"));
}

TEST_F(OAShowEventSuggestedTimeControllerTest, TheReferenceHourStandsInTheMiddle)
{
    service.on("POST", "/api/schedule/sug", FakeRestReply::json(busyReply(at(2026, 3, 5), {})));
    struct Case {
        int hour, minute, row;
    };
    // A started hour counts as the next one, so 9:20 is centred on row 10, while 23:30 has no row
    // 24 to go to and stays on 23.
    for (const auto& c : { Case { 9, 0, 9 }, Case { 9, 20, 10 }, Case { 23, 30, 23 } }) {
        auto screen = open(at(2026, 3, 5, c.hour, c.minute));
        auto& table = *screen->timeListContainer();
        const double middle = table.contentOffset().y + table.bounds().height() / 2;
        const auto row = table.rectForRow({ OAShowEventSuggestedTimeController::kReferenceDateIndex, c.row });
        if (c.row < 23)
            EXPECT_NEAR(row.midY(), middle, 1) << c.hour << ":" << c.minute;
        else
            EXPECT_TRUE(row.minY() >= table.contentOffset().y && row.maxY() <= table.contentOffset().y + table.bounds().height());
        navigation->popViewController(false);
        driver.settle();
    }
}

TEST_F(OAShowEventSuggestedTimeControllerTest, TheHeaderFollowsTheDayAtTheTopAndTheDayStepsStopAtTheEnds)
{
    service.on("POST", "/api/schedule/sug", FakeRestReply::json(busyReply(at(2026, 3, 5), {})));
    auto screen = open(at(2026, 3, 5, 9, 0));
    // The loading indicator covers the day buttons until the reply is in.
    ASSERT_TRUE(runUntil([&] { return !screen->dataSource()->needToLoadRemoteSuggestedTimeInDay(at(2026, 3, 5)); }));
    driver.settle();
    auto& table = *screen->timeListContainer();
    const double day = OAShowEventSuggestedTimeController::kDayHeight;
    struct Case {
        double y;
        const char* header;
    };
    // Section k is 18 February plus k days: 2026 is no leap year.
    for (const auto& c : { Case { 0, "2月18日" }, Case { day - 1, "2月18日" }, Case { day, "2月19日" },
             Case { 11 * day + 500, "3月1日" }, Case { 15 * day, "3月5日" }, Case { 29 * day - 0.5, "3月18日" },
             Case { 29 * day, "3月19日" } }) {
        table.setContentOffset({ 0, c.y });
        // Read without settling first, so the header has to follow as part of the offset change
        // itself.
        EXPECT_EQ(screen->currentDateLabel()->text(), c.header) << c.y;
    }
    EXPECT_EQ(table.contentSize().height, 30 * day);
    table.setContentOffset({ 0, 28 * day });
    ASSERT_TRUE(driver.tap("OAShowEventSuggestedTimeController.next"));
    clock.advance(1);
    driver.settle();
    EXPECT_EQ(table.contentOffset().y, 29 * day) << "the last day at the top";
    ASSERT_TRUE(driver.tap("OAShowEventSuggestedTimeController.next"));
    clock.advance(1);
    driver.settle();
    EXPECT_EQ(table.contentOffset().y, 29 * day) << "no further";
    EXPECT_EQ(screen->currentDateLabel()->text(), "3月19日");
    // 500 lies inside the first day, so stepping back finds no earlier section and must land on
    // that day's top.
    table.setContentOffset({ 0, 500 });
    ASSERT_TRUE(driver.tap("OAShowEventSuggestedTimeController.previous"));
    clock.advance(1);
    driver.settle();
    EXPECT_EQ(table.contentOffset().y, 0);
    EXPECT_EQ(screen->currentDateLabel()->text(), "2月18日");
}

TEST_F(OAShowEventSuggestedTimeControllerTest, AFailureCoversTheScreenWithTheEmptyView)
{
    service.on("POST", "/api/schedule/sug", FakeRestReply::json({ { "status", "1" }, { "message", "服务繁忙" } }));
    auto screen = open(at(2026, 3, 5, 9, 0));
    ASSERT_TRUE(runUntil([&] { return driver.findText("暂时无法获取同事的忙闲时间") != nullptr; }));
    EXPECT_EQ(screen->emtpyView()->frame(), screen->view()->bounds());
    // The server's message has to appear along with the screen's own text, not in place of it.
    EXPECT_TRUE(driver.isShown("服务繁忙"));
}

TEST_F(OAShowEventSuggestedTimeControllerTest, SectionsAreCalendarDaysAcrossTheClockChange)
{
    // Replaces the zone from SetUp before the first call of at(), so that the reply's key and the
    // reference are both in Berlin time.
    ASSERT_TRUE(platform::TimeZone::setDefault("Europe/Berlin"));
    service.on("POST", "/api/schedule/sug", FakeRestReply::json(busyReply(at(2026, 3, 30), {})));
    auto screen = open(at(2026, 3, 30, 0, 30));
    // 15 days back from just after midnight crosses 29 March, a 23-hour day.
    EXPECT_EQ(screen->dayOfSection(0), at(2026, 3, 15));
    EXPECT_EQ(screen->dayOfSection(14), at(2026, 3, 29));
    EXPECT_EQ(screen->dayOfSection(29), at(2026, 4, 13));
    screen->timeListContainer()->setContentOffset({ 0, 14 * OAShowEventSuggestedTimeController::kDayHeight + 10 });
    EXPECT_EQ(screen->currentDateLabel()->text(), "3月29日");
}

} // namespace
