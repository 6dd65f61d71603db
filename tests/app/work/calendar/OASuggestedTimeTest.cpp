/*
 * Turns maps of busy quarter hours into per-day objects and checks how a data source asks for such
 * days, keeps them and finds them again. The first test feeds Json straight to the parser; the
 * others go through a fake service with the time zone fixed to Europe/Berlin. Days arrive as
 * millisecond keys, become seconds and are then looked up by local calendar day, so the zone has
 * to be set before any date is computed. The fake service records its requests, and the tests read
 * the sent bodies back from there.
 */
#include "work/calendar/OASuggestedTime.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "SDK/categories/CalendarAdditions.h"
#include "app/AppTest.h"
#include "app/FakeServer.h"
#include "contacts/Contact.h"
#include "platform/foundation/TimeZone.h"
#include "work/calendar/OASuggestedTimeDataSource.h"

using testsupport::FakeRestReply;
using testsupport::runUntil;

namespace {

// The type goes in as text. The cases below use 0 for a user, 1 for a department and 2 for a
// group, which differs from the directory entries of the comment tests, where a user is "1" and a
// department "3".
std::shared_ptr<Contact> suggestedContact(const std::string& id, int type)
{
    return Contact::fromDict({ { "id", id }, { "fullname", "同事" + id }, { "type", std::to_string(type) } });
}

// A day has 96 quarters, numbered 0 to 95, so quarter 41 would begin at 10:15. A quarter is busy
// only if its value is a list with at least one item.
TEST(OASuggestedTimeModelTest, OnlyQuartersOfTheDayWithBusyItemsAreBusy)
{
    const Json map = { { "0", { "a" } }, { "95", { "b", "c" } }, { "96", { "x" } }, { "-1", { "x" } }, { "40", Json::array() },
        { "41", "busy" }, { "7x", { "d" } } };
    const auto day = OASuggestedTime::initWithDateQuarterMap(1000, map);
    EXPECT_EQ(day->date(), 1000);
    // The scan runs from -2 to 99, past both ends of the day, so a quarter outside the range that
    // was stored or wrapped round would show up in the result.
    std::vector<long long> busy;
    for (long long q = -2; q < 100; ++q)
        if (day->isBusyInQuarter(q))
            busy.push_back(q);
    EXPECT_EQ(busy, (std::vector<long long> { 0, 7, 95 })) << "96 and -1 ignored, an empty list and a text free, 7x is 7";
    const auto last = day->busyListInQuarter(95);
    EXPECT_EQ(std::vector<std::string>(last.begin(), last.end()), (std::vector<std::string> { "b", "c" }));
    // Text items come back without quotes, so the number 1002 and the text "1003" look alike to a
    // caller.
    const auto mixed = OASuggestedTime::initWithDateQuarterMap(0, { { "3", { 1002, "1003", { { "id", 1 } } } } });
    const auto items = mixed->busyListInQuarter(3);
    EXPECT_EQ(std::vector<std::string>(items.begin(), items.end()), (std::vector<std::string> { "1002", "1003", "{\"id\":1}" }))
        << "items that are no text keep their JSON";
    EXPECT_TRUE(day->busyListInQuarter(96).empty());

    // The day keys stand in ascending order, so the results can be indexed whether the object
    // sorts its keys or keeps them as inserted. The key "x" has no digits and gives date 0, but
    // its day is still returned.
    const Json reply = { { "busyQuarterMap",
        { { "1772380800123", { { "36", { "u1" } } } }, { "1772467200000", "none" }, { "x", Json::object() } } } };
    const auto days = OASuggestedTime::instancesFromDictionary(reply);
    ASSERT_EQ(days.size(), 3u);
    EXPECT_EQ(days[0]->date(), 1772380800) << "milliseconds truncated to seconds";
    EXPECT_TRUE(days[0]->isBusyInQuarter(36));
    EXPECT_FALSE(days[1]->isBusyInQuarter(36)) << "a map that is no object counts as empty";
    EXPECT_EQ(days[2]->date(), 0);
    // A null reply, a list in place of the reply or of the map, and a reply without the map each
    // give no days at all, unlike a bad single day above, which stays as an empty one.
    for (const Json& bad : { Json(), Json::array(), Json { { "busyQuarterMap", Json::array() } }, Json { { "other", 1 } } })
        EXPECT_TRUE(OASuggestedTime::instancesFromDictionary(bad).empty()) << bad.dump();
}

// The data source against the fake service in Europe/Berlin, where the
// clocks go forward on 29 March 2026.
class OASuggestedTimeDataSourceTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        // The zone comes first because at() computes its dates in the default zone. A failed
        // assertion here also keeps the test body from running with wrong dates.
        ASSERT_TRUE(platform::TimeZone::setDefault("Europe/Berlin"));
        ServerEnvironment::instance().setEnviroment(0);
        QZUser::currentUser().setUserId("1001");
        QZUser::currentUser().setOrganizationId("2001");
        useFakeServer(service);
    }
    // The default zone belongs to the whole process and would otherwise leak into later tests.
    void TearDown() override { platform::TimeZone::resetDefault(); }
    // Seconds since 1970 for a wall clock time in the default zone, so midnight on 2 March 2026 in
    // Berlin is 1772406000, or 23:00 UTC on 1 March.
    static double at(int y, int m, int d, int h = 0, int mi = 0)
    {
        return Calendar::defaultCalendar().dateFromComponents(y, m, d, h, mi);
    }
    std::vector<Json> sentBodies() const
    {
        std::vector<Json> bodies;
        // Both method and path must match. A body that is not JSON is kept as null, so the length
        // of the result still equals the number of requests sent.
        for (const auto& request : service.requests())
            if (request.method == "POST" && request.path == "/api/schedule/sug")
                bodies.push_back(request.json().value_or(Json()));
        return bodies;
    }

    testsupport::VirtualClock clock { 1772418000 };
    testsupport::FakeRestService service;
};

TEST_F(OASuggestedTimeDataSourceTest, TheBodyNamesUsersAndThenDepartmentsAndGroupsWhenThereAreAny)
{
    service.on("POST", "/api/schedule/sug", FakeRestReply::json({ { "status", "0" }, { "data", Json::object() } }));
    struct Case {
        const char* name;
        Contact::List users, departs, quns;
        Json refUsers, refGroups;  // null: left out
    };
    // Json { "1002" } with braces makes a list of one text, not a plain text, which is the shape
    // the body needs. Departments come before groups in refGroups, and a list that would be empty
    // is left out of the body altogether.
    const Case cases[] = {
        { "one user", { suggestedContact("1002", 0) }, {}, {}, Json { "1002" }, nullptr },
        { "departments and groups", {}, { suggestedContact("d1", 1), suggestedContact("d2", 1) }, { suggestedContact("g1", 2) },
            nullptr, Json { "d1", "d2", "g1" } },
        { "groups alone", {}, {}, { suggestedContact("g1", 2) }, nullptr, Json { "g1" } },
        { "all three", { suggestedContact("1002", 0), suggestedContact("1003", 0) }, { suggestedContact("d1", 1) },
            { suggestedContact("g1", 2) }, Json { "1002", "1003" }, Json { "d1", "g1" } },
    };
    // The fraction shows that milliseconds are cut, not rounded: the end is 1772406000.9999
    // seconds, which has to be sent as 1772406000999 and not as 1772406001000.
    const OATimeRange range(at(2026, 3, 1), at(2026, 3, 2, 0, 0) + 0.9999);
    for (const auto& c : cases) {
        auto source = OASuggestedTimeDataSource::initWithUsersDepartmentsQuns(c.users, c.departs, c.quns);
        // The service keeps the requests of earlier cases, so each case counts from here and then
        // reads the last body.
        const auto before = sentBodies().size();
        bool done = false;
        source->getRemoteSuggestedTimeIn(range, [&](const Json&, const auto&, const auto&) { done = true; });
        ASSERT_TRUE(runUntil([&] { return done; })) << c.name;
        ASSERT_EQ(sentBodies().size(), before + 1) << c.name;
        const Json body = sentBodies().back();
        EXPECT_EQ(body["startDate"], static_cast<std::int64_t>(at(2026, 3, 1) * 1000)) << c.name;
        EXPECT_EQ(body["endDate"], static_cast<std::int64_t>((at(2026, 3, 2) + 0.9999) * 1000)) << c.name;
        // A missing key is turned into null to match the table, so a key sent with an empty list
        // would fail the comparison.
        EXPECT_EQ(body.contains("refUsers") ? body["refUsers"] : Json(), c.refUsers) << c.name;
        EXPECT_EQ(body.contains("refGroups") ? body["refGroups"] : Json(), c.refGroups) << c.name;
    }
}

TEST_F(OASuggestedTimeDataSourceTest, RepliedDaysAreKeptByLocalDayAndAFailureKeepsNothing)
{
    // Berlin is on summer time by this day, so its midnight is 22:00 UTC on 29 March. Days keyed
    // by UTC date would be filed under the 29th and missed by the lookup at 23:59 local time.
    const double monday = at(2026, 3, 30);
    service.on("POST", "/api/schedule/sug", FakeRestReply::json({ { "status", "0" },
        { "data", { { "busyQuarterMap", { { std::to_string(static_cast<std::int64_t>(monday * 1000)), { { "40", { "x" } } } } } } } } }));
    auto source = OASuggestedTimeDataSource::initWithUsersDepartmentsQuns({ suggestedContact("1002", 0) }, {}, {});
    EXPECT_TRUE(source->needToLoadRemoteSuggestedTimeInDay(at(2026, 3, 30, 15)));
    // The callback gives no message on success, so the start value has to be a text that neither
    // reply uses; a change from it means the callback has run.
    std::optional<std::string> message = "unset";
    source->getRemoteSuggestedTimeIn(OATimeRange(monday, at(2026, 3, 31)),
        [&](const Json&, const std::optional<std::string>& m, const auto&) { message = m; });
    ASSERT_TRUE(runUntil([&] { return message != std::optional<std::string>("unset"); }));
    EXPECT_FALSE(message);
    auto day = source->getLocalSuggestedTimeInDay(at(2026, 3, 30, 23, 59));
    ASSERT_TRUE(day);
    EXPECT_TRUE(day->isBusyInQuarter(40));
    EXPECT_FALSE(source->needToLoadRemoteSuggestedTimeInDay(at(2026, 3, 30, 1)));
    EXPECT_TRUE(source->needToLoadRemoteSuggestedTimeInDay(at(2026, 3, 31, 1)));

    service.on("POST", "/api/schedule/sug", FakeRestReply::json({ { "status", "1" }, { "message", "服务繁忙" } }));
    // A second source is needed because the first one already holds this Monday. That the new one
    // must still load it also shows that sources do not share their days.
    auto other = OASuggestedTimeDataSource::initWithUsersDepartmentsQuns({ suggestedContact("1002", 0) }, {}, {});
    message = "unset";
    other->getRemoteSuggestedTimeIn(OATimeRange(monday, at(2026, 3, 31)),
        [&](const Json&, const std::optional<std::string>& m, const auto&) { message = m; });
    ASSERT_TRUE(runUntil([&] { return message != std::optional<std::string>("unset"); }));
    EXPECT_EQ(message, std::optional<std::string>("服务繁忙"));
    EXPECT_TRUE(other->needToLoadRemoteSuggestedTimeInDay(monday));
}

TEST_F(OASuggestedTimeDataSourceTest, TheAskedDaysAreWholeLocalDaysAcrossTheClockChange)
{
    // 15 days before to 14 after, each whole from its local midnight, at
    // whatever time of day the reference lies; the second and third cross
    // the spring and the autumn clock change.
    struct Case {
        double reference;
        double first, end;
    };
    // The end is the midnight after the last day: 20 March plus 14 days is 3 April, so the range
    // ends at 4 April 00:00. Each range has 30 days, but the second lasts one hour less than 30
    // times 86400 seconds and the third one hour more, so adding fixed day lengths would miss the
    // midnights.
    const Case cases[] = {
        { at(2026, 3, 10, 16, 20), at(2026, 2, 23), at(2026, 3, 25) },
        { at(2026, 3, 20, 9, 0), at(2026, 3, 5), at(2026, 4, 4) },
        { at(2026, 10, 20, 23, 30), at(2026, 10, 5), at(2026, 11, 4) },
    };
    for (const auto& c : cases) {
        const auto range = OASuggestedTimeDataSource::wholeDaysAround(c.reference, 15, 14);
        EXPECT_EQ(range.startTime(), c.first);
        EXPECT_EQ(range.endTime(), c.end);
    }
    // This day lasts only 23 hours. Its key drops the time of day, so turning the key back gives
    // the local midnight and not 23:30.
    EXPECT_EQ(OASuggestedTimeDataSource::keyForDate(at(2026, 3, 29, 23, 30)), "2026-03-29");
    EXPECT_EQ(OASuggestedTimeDataSource::dateForKey("2026-03-29"), at(2026, 3, 29));
    // "2026-02-30" and "2026-13-01" have the right form but name no real day; they must be
    // refused, not rolled over into a later month.
    for (const char* bad : { "", "2026-02-30", "2026-3-1x", "abc", "2026-13-01" })
        EXPECT_FALSE(OASuggestedTimeDataSource::dateForKey(bad)) << bad;
}

} // namespace
