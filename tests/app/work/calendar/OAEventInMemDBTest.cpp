/*
 * Checks the shared in-memory event store through its public calls, from the bucket arithmetic to
 * the notices it posts. A typical case turns small seeds into events, saves them, rebuilds the
 * lookup table and compares sorted ids with the expected ones. Saving alone does not bring a new
 * event into query results: setupLookupTable does so before it returns, rebuildCache does so in
 * the background, and recalulateAlarmList computes the list of reminders. Because the store
 * outlives a case, the fixture waits out a running rebuild and clears the store on both sides of
 * it.
 */
#include "work/calendar/OAEventInMemDB.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <thread>

#include "SDK/NetClient/QZUser.h"
#include "SDK/categories/CalendarAdditions.h"
#include "app/AppTest.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TimeZone.h"
#include "work/calendar/OAEvent.h"

using testsupport::runUntil;

namespace {

constexpr double kDay = 86400;
// Thirty days, 2,592,000 s. Day 20000, the base of many cases, falls in bucket 666, since 20000 /
// 30 = 666.67; that bucket runs from day 19980 up to day 20010.
constexpr double kBucket = OAEventInMemDB::kBucketSeconds;

// A seed of just id, start and end is an accepted event created by the signed-in user, so the
// store keeps it and it has no reminder. Status 0 is an unanswered invitation and 2 a refusal.
// Times are seconds since 1970 and may be negative.
struct EventSeed {
    EventSeed(std::string id, double start, double end, int inviteStatus = 1, std::string creator = "1001",
        std::optional<double> alarmOffset = std::nullopt)
        : id(std::move(id)), start(start), end(end), inviteStatus(inviteStatus), creator(std::move(creator)),
          alarmOffset(alarmOffset) { }
    std::string id;
    double start = 0;
    double end = 0;
    int inviteStatus = 1;
    std::string creator;
    std::optional<double> alarmOffset;  // seconds before the start, none: no reminder
};

std::shared_ptr<OAEvent> makeEvent(const EventSeed& seed)
{
    // The dictionary has the shape of the service's reply: moments are whole milliseconds, so the
    // casts cut off anything finer.
    Json dict = { { "id", seed.id }, { "content", "事件" + seed.id },
        { "startAt", static_cast<std::int64_t>(seed.start * 1000) },
        { "endAt", static_cast<std::int64_t>(seed.end * 1000) }, { "inviteStatus", seed.inviteStatus },
        { "createdByIdInfo", { { "id", seed.creator }, { "fullname", "某人" }, { "type", "0" } } } };
    // alertTime is relative to the start and negative before it: an offset of 600 s becomes
    // -600000. An offset of 0 still sets a reminder, at the start itself; only a missing offset
    // leaves both keys out.
    if (seed.alarmOffset) {
        dict["alert"] = true;
        dict["alertTime"] = static_cast<std::int64_t>(-*seed.alarmOffset * 1000);
    }
    return OAEvent::eventWithDictionary(dict);
}

std::vector<std::string> idsOf(const OAEventInMemDB::EventList& events)
{
    std::vector<std::string> ids;
    for (const auto& event : events)
        ids.push_back(event->eventIdentifier());
    // Sorted so that comparisons do not depend on the order in which a query returns events.
    // Repeated ids are kept, which lets a case notice an event that was given twice.
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The one process-wide store, emptied and rebuilt before and after each
// case, with the signed-in user 1001 and a virtual clock.
class OAEventInMemDBTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        // Set before anything is saved, because the store compares an event's creator with the
        // signed-in user when it decides whether to keep a refusal.
        QZUser::currentUser().setUserId("1001");
        empty();
    }
    void TearDown() override
    {
        empty();
        platform::TimeZone::resetDefault();
    }
    void empty()
    {
        // A background rebuild left over from the case's body could otherwise finish after the
        // clearing below and publish what it had read earlier.
        ASSERT_TRUE(runUntil([&] { return !store.isRebuilding(); }));
        store.removeAllEvents();
        // Removal takes the events away, but the index and the reminder list are computed results,
        // so each is computed again from the empty store.
        store.setupLookupTable();
        store.recalulateAlarmList();
    }
    void fill(const std::vector<EventSeed>& seeds)
    {
        // All the saves come first and one rebuild follows, so the store and its index agree when
        // this returns. A case about reminders calls recalulateAlarmList on top.
        for (const auto& seed : seeds)
            store.saveEvent(makeEvent(seed));
        store.setupLookupTable();
    }

    testsupport::VirtualClock clock;
    OAEventInMemDB& store = OAEventInMemDB::sharedInstance();
};

TEST_F(OAEventInMemDBTest, BucketsOfThirtyDaysWithTheirEdges)
{
    // A bucket owns its lower edge: 2591999 is still in 0, while 2592000 / 2592000 gives 1. All
    // moments before 1970 share -1, however early. The upper end is 1216 * 2592000 = 3151872000,
    // which still gets 1216; anything later shares 1217. A missing date counts as 0.
    struct Case {
        std::optional<double> t;
        std::int64_t bucket;
    } cases[] = {
        { -1, -1 }, { -1e12, -1 }, { 0, 0 }, { std::nullopt, 0 }, { 2591999, 0 }, { 2592000, 1 },
        { 2592000.5, 1 }, { 3151871999, 1215 }, { 3151872000, 1216 }, { 3151872001, 1217 }, { 1e15, 1217 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(OAEventInMemDB::groupIndexOf(c.t), c.bucket) << c.t.value_or(-999);
}

TEST_F(OAEventInMemDBTest, RangeQueriesFindWhatTheBucketsHold)
{
    const double base = 20000 * kDay;  // 2024-10-04 00:00 UTC, in bucket 666
    fill({
        { "short", base + 10 * kDay, base + 10 * kDay + 3600 },
        { "month", base - 5 * kDay, base + 40 * kDay },           // three buckets
        { "forever", -10 * kDay, 3151872000 + 10 * kDay },          // every bucket
        { "backwards", base + 3 * kDay, base + 2 * kDay },          // ends before it starts
        { "later", base + 100 * kDay, base + 100 * kDay + 60 },
        { "touch", base + 20 * kDay - 3600, base + 20 * kDay },     // ends at a midnight
    });
    // Counted in days, "short" starts on 20010, the first day of bucket 667. "month" runs from
    // 19995 to 20040, so it touches 666, 667 and 668, the last only with its end. "backwards" is
    // in 666, "later" in 670 and "touch" in 667. That makes seven entries; "forever" is held once
    // in longEvents with its first and last index instead.
    const auto table = store.eventsLookupTable();
    std::size_t entries = 0;
    for (const auto& group : table)
        entries += group.IDs.size();
    EXPECT_EQ(entries, 1u + 3u + 1u + 1u + 1u) << "an event from before 1970 to after 2069 is in no bucket";
    const auto longEvents = store.longEvents();
    ASSERT_EQ(longEvents.size(), 1u);
    EXPECT_EQ(longEvents[0].ID, "forever");
    EXPECT_EQ(longEvents[0].first, -1);
    EXPECT_EQ(longEvents[0].last, 1217);
    EXPECT_TRUE(std::is_sorted(table.begin(), table.end(), [](const auto& a, const auto& b) { return a.index < b.index; }));

    // Buckets only narrow the search, and the times decide: day base + 12 shares bucket 667 with
    // "short" but must not list it. Ranges that merely touch count as meeting, so "touch" shows on
    // both sides of its midnight. The query from base + 90 days starts in bucket 669, which holds
    // nothing, and must go on to 670. "backwards" is indexed yet matches no range here, and a
    // reversed range finds nothing, not even "forever".
    struct Case {
        const char* name;
        double start, end;
        std::vector<std::string> ids;
    } cases[] = {
        { "the short one's day", base + 10 * kDay, base + 11 * kDay, { "forever", "month", "short" } },
        { "a day the short one misses", base + 12 * kDay, base + 13 * kDay, { "forever", "month" } },
        { "the day that ends at the midnight", base + 19 * kDay, base + 20 * kDay, { "forever", "month", "touch" } },
        { "the day after it (ranges touch)", base + 20 * kDay, base + 21 * kDay, { "forever", "month", "touch" } },
        { "an empty start bucket before later events", base + 90 * kDay, base + 200 * kDay, { "forever", "later" } },
        { "before 1970", -5 * kDay, -4 * kDay, { "forever" } },
        { "after 2069", 3151872000 + kDay, 3151872000 + 2 * kDay, { "forever" } },
        { "start after end", base + 11 * kDay, base + 10 * kDay, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ(idsOf(store.eventsInRange(OATimeRange(c.start, c.end))), c.ids) << c.name;
    // Written since the rebuild: the same answers through the ids.
    store.saveEvent(makeEvent(EventSeed { "elsewhere", 30000 * kDay, 30000 * kDay + 60 }));
    // The extra event lies on day 30000, outside all the ranges asked for, so the expected lists
    // stay as they are and only the state of the index differs.
    for (const auto& c : cases)
        EXPECT_EQ(idsOf(store.eventsInRange(OATimeRange(c.start, c.end))), c.ids) << c.name << ", written since";
}

TEST_F(OAEventInMemDBTest, TheDayListAnswersWhileARebuildIndexes)
{
    const double base = 20000 * kDay;
    fill({ { "before", base + 3600, base + 7200 }, { "decades", -10 * kDay, 3151872000 + 10 * kDay } });
    store.saveEvent(makeEvent(EventSeed { "during", base + 600, base + 1200 }));

    // The rebuild is held once it has read the events; a day list asked
    // for meanwhile, from another thread, answers from the index before.
    std::promise<void> indexing;
    // Opened by the test once the day list has had its chance; until then the rebuild stays parked
    // inside the hook.
    std::promise<void> release;
    auto released = release.get_future().share();
    // The hook runs on the rebuild's thread. It first reports that indexing has begun, then
    // blocks. The shared future is copied into it, while the promise is only referenced and must
    // outlive the hook.
    store.setWhileIndexing([&indexing, released] {
        indexing.set_value();
        released.wait();
    });
    std::thread rebuild([&] { store.setupLookupTable(); });
    indexing.get_future().wait();
    // The async policy forces a separate thread, so a query that blocks cannot hold up the test
    // itself.
    auto listed = std::async(std::launch::async, [&] { return idsOf(store.eventsInDay(base + 60)); });
    // The wait has a limit: a query stuck behind the rebuild then shows up as a failed check
    // instead of a hang.
    const bool answered = listed.wait_for(std::chrono::duration<double>(testsupport::scaled(10)))
        == std::future_status::ready;
    // The order matters: joining before the release would wait forever. Both come before the
    // assertion, since leaving the function with a joinable thread would terminate the process.
    release.set_value();
    rebuild.join();
    // A promise can be fulfilled only once, so the hook has to go before the rebuild in TearDown
    // would call it again.
    store.setWhileIndexing({});
    ASSERT_TRUE(answered) << "the day list waited for the rebuild";
    EXPECT_EQ(listed.get(), (std::vector<std::string> { "before", "decades" })) << "as of the rebuild before";
    EXPECT_EQ(idsOf(store.eventsInDay(base + 60)), (std::vector<std::string> { "before", "decades", "during" }));
}

TEST_F(OAEventInMemDBTest, QueriesGiveCopiesOnceEachAndSeeTheLastRebuild)
{
    const double base = 20000 * kDay;
    fill({ { "long", base, base + 3 * kBucket } });
    // A query across every bucket of the event gives it once.
    auto found = store.eventsInRange(OATimeRange(base, base + 3 * kBucket));
    // The event runs from day 20000 to 20090, which is buckets 666 to 669. Four entries lead to
    // it, and the query must still return it once.
    ASSERT_EQ(idsOf(found), std::vector<std::string> { "long" });
    // Range queries hand out copies, so a screen may edit its result without changing the store.
    // Day queries differ: they give the stored objects.
    found.front()->setTitle("changed by a screen");
    EXPECT_EQ(store.eventWithIdentifier("long")->title(), std::optional<std::string>("事件long"));

    // Saved again under the same id: one event, the later one.
    auto later = makeEvent(EventSeed { "long", base + kDay, base + 2 * kDay });
    store.saveEvent(later);
    EXPECT_EQ(store.eventCount(), 1u);
    // Compares pointers, not contents: the store keeps the very object it was given and replaces
    // the earlier one under that id.
    EXPECT_EQ(store.eventWithIdentifier("long"), later);

    // Saved since the rebuild: the index does not know it yet.
    store.saveEvent(makeEvent(EventSeed { "new", base, base + 60 }));
    // Empty for two reasons: "new" is not indexed yet, and "long", though still indexed under its
    // old buckets, now starts a day later and fails the comparison of times.
    EXPECT_EQ(idsOf(store.eventsInRange(OATimeRange(base, base + 60))), std::vector<std::string> {});
    store.setupLookupTable();
    EXPECT_EQ(idsOf(store.eventsInRange(OATimeRange(base, base + 60))), std::vector<std::string> { "new" });

    // Removed: gone from queries at once.
    store.removeAllEvents();
    EXPECT_TRUE(store.eventsInRange(OATimeRange(base, base + kDay)).empty());
    EXPECT_EQ(store.eventWithIdentifier(""), nullptr);
}

// The day lists read the stored events themselves, fresh from the index or
// written since it; a write puts a new event in place, so a list that holds
// the earlier one keeps what it showed until it asks again.
TEST_F(OAEventInMemDBTest, TheDayQueryGivesTheStoredEventsOnceEach)
{
    const double midnight = 20000 * kDay;
    const struct Case {
        const char* name;
        bool rebuiltSinceWrite;
    } cases[] = { { "straight from the index", true }, { "written since the rebuild", false } };
    for (const auto& c : cases) {
        // Each round starts from an empty store, because the round before leaves a renamed
        // "across" behind.
        empty();
        // Over a bucket's edge, so the day meets it in two buckets.
        const double edge = std::ceil(midnight / kBucket) * kBucket;
        // One hour before the edge of bucket 667, which is day 20010. "across" starts 50 minutes
        // before the edge and ends an hour after it, so it is indexed in both 666 and 667.
        const double day = edge - 3600;
        fill({ { "across", day + 600, day + 7200 }, { "morning", day - 7200, day - 3600 } });
        if (!c.rebuiltSinceWrite)
            store.saveEvent(makeEvent(EventSeed { "other-day", day + 5 * kDay, day + 5 * kDay + 60 }));
        const auto listed = store.eventsInDay(day + 1);
        ASSERT_EQ(idsOf(listed), (std::vector<std::string> { "across", "morning" })) << c.name;
        // Equality of shared pointers: the day list must share the stored objects rather than copy
        // them.
        for (const auto& event : listed)
            EXPECT_EQ(event, store.eventWithIdentifier(event->eventIdentifier())) << c.name;

        // The change is made on a copy and then saved. Setting the title on the stored event
        // directly would also change lists already handed out, since they hold the same object.
        auto renamed = store.eventWithIdentifier("across")->copy();
        renamed->setTitle("改过的");
        store.saveEvent(renamed);
        store.setupLookupTable();
        const auto held = std::find_if(listed.begin(), listed.end(),
            [](const auto& event) { return event->eventIdentifier() == "across"; });
        EXPECT_EQ((*held)->title(), std::optional<std::string>("事件across")) << c.name;
        for (const auto& event : store.eventsInDay(day + 1)) {
            if (event->eventIdentifier() == "across") {
                EXPECT_EQ(event->title(), std::optional<std::string>("改过的")) << c.name;
            }
        }
    }
}

TEST_F(OAEventInMemDBTest, KeepsOnlyTheRefusalsOfTheUsersOwnEvents)
{
    const double base = 20000 * kDay;
    fill({
        { "", base, base + 60 },
        { "mine-refused", base, base + 60, 2, "1001" },
        { "theirs-refused", base, base + 60, 2, "2002" },
        { "theirs-open", base, base + 60, 0, "2002" },
    });
    // Two of the four are dropped on saving: the one with an empty id, and the refusal of an event
    // created by 2002. The user's own refused event stays.
    EXPECT_EQ(idsOf(store.eventsInRange(OATimeRange(base, base + kDay))),
        (std::vector<std::string> { "mine-refused", "theirs-open" }));
    // A refusal that comes later leaves the earlier copy in place.
    store.saveEvent(makeEvent(EventSeed { "theirs-open", base, base + 60, 2, "2002" }));
    EXPECT_EQ(store.eventWithIdentifier("theirs-open")->inviteStatus(), 0);
}

TEST_F(OAEventInMemDBTest, ADayEndsAtTheNextLocalMidnightOnSwitchDays)
{
    ASSERT_TRUE(platform::TimeZone::setDefault("Europe/Berlin"));
    const auto& calendar = Calendar::defaultCalendar();
    struct Case {
        const char* name;
        int month, day;
        double hours;  // length of the day
    } cases[] = {
        { "spring forward", 3, 29, 23 },
        { "fall back", 10, 25, 25 },
        { "a plain day", 7, 1, 24 },
    };
    for (const auto& c : cases) {
        empty();
        const double midnight = calendar.dateFromComponents(2026, c.month, c.day);
        const double next = calendar.dateFromComponents(2026, c.month, c.day + 1);
        ASSERT_EQ(next - midnight, c.hours * 3600) << c.name;
        // Counting 86400 s from midnight would go wrong both ways. On the 23-hour day it reaches
        // an hour past the next midnight and takes in "next-day"; on the 25-hour day it stops an
        // hour short and loses "last-half-hour". "day-before" ends a minute early so that it does
        // not touch the day.
        fill({
            { "last-half-hour", next - 1800, next - 1200 },
            { "next-day", next + 60, next + 120 },
            { "day-before", midnight - 120, midnight - 60 },
        });
        EXPECT_EQ(idsOf(store.eventsInDay(midnight + 3600)), std::vector<std::string> { "last-half-hour" }) << c.name;
    }
    // Without a date there is no day to list, so the result is empty.
    EXPECT_TRUE(store.eventsInDay(std::nullopt).empty());
}

// Every day list, from the index or through the ids after a write, holds
// exactly the events a pass over all of them finds for that day: events over
// month and year ends, at the ends of the buckets' range, all-day ones, one
// ending at a midnight, and events just short of and just over the length
// kept once outside the buckets.
TEST_F(OAEventInMemDBTest, EveryDayListHoldsWhatAPassOverTheEventsFinds)
{
    ASSERT_TRUE(platform::TimeZone::setDefault("Asia/Shanghai"));
    const auto& calendar = Calendar::defaultCalendar();
    const auto at = [&](int year, int month, int day, int hour = 0) {
        return calendar.dateFromComponents(year, month, day, hour);
    };
    const double lastBucket = OAEventInMemDB::kLastBucketMoment;
    const std::vector<EventSeed> seeds = {
        { "month-end", at(2026, 1, 31, 22), at(2026, 2, 1, 2) },
        { "year-end", at(2025, 12, 31, 20), at(2026, 1, 1, 9) },
        { "all-day", at(2026, 3, 5), at(2026, 3, 6) },
        { "to-midnight", at(2026, 3, 7, 23), at(2026, 3, 8) },
        { "three-days", at(2026, 4, 29, 10), at(2026, 5, 2, 10) },
        { "first-hour-of-1970", 0, 3600 },
        { "over-1970", -2 * kDay, 2 * kDay },
        { "before-1970", -5 * kDay, -4 * kDay },
        { "over-the-last-bucket", lastBucket - kDay, lastBucket + kDay },
        { "after-2069", lastBucket + 5 * kDay, lastBucket + 6 * kDay },
        { "twelve-buckets", at(2026, 6, 1), at(2026, 6, 1) + 12 * kBucket },
        { "thirteen-buckets", at(2026, 6, 1), at(2026, 6, 1) + 13 * kBucket + kDay },
        { "a-century", -10 * kDay, lastBucket + 10 * kDay },
        { "backwards", at(2026, 3, 9), at(2026, 3, 8) },
    };
    // For each start and end, the day it falls on and the days to either side: 14 seeds * 2
    // moments * 3 gives 84 days, some of them repeated.
    std::vector<double> days;
    for (const auto& seed : seeds)
        for (double moment : { seed.start, seed.end })
            for (int d = -1; d <= 1; ++d)
                days.push_back(moment + d * kDay);
    // The reference answer uses no index: it tests each stored event against the local day. The
    // day after is asked for as day + 1 even at a month's end, so the calendar has to carry 32
    // January over to 1 February.
    const auto passOver = [&](double day) {
        const auto parts = calendar.components(day);
        const OATimeRange range(calendar.dateFromComponents(parts.year, parts.month, parts.day),
            calendar.dateFromComponents(parts.year, parts.month, parts.day + 1));
        OAEventInMemDB::EventList found;
        for (const auto& [id, event] : store.eventsDict())
            if (event->validInTime(range))
                found.push_back(event);
        return idsOf(found);
    };
    fill(seeds);
    // The round straight from the index has to come first; the save in the second round puts the
    // store ahead of its index for the rest of the case.
    for (bool writtenSince : { false, true }) {
        if (writtenSince)
            store.saveEvent(makeEvent(EventSeed { "elsewhere", at(2040, 1, 1), at(2040, 1, 1, 1) }));
        for (double day : days) {
            const auto listed = idsOf(store.eventsInDay(day));
            EXPECT_EQ(listed, passOver(day)) << "day of " << day << (writtenSince ? ", written since" : "");
            // The ids are sorted, so an event listed twice would stand next to itself.
            EXPECT_TRUE(std::adjacent_find(listed.begin(), listed.end()) == listed.end()) << day;
        }
    }
}

TEST_F(OAEventInMemDBTest, AlarmListHoldsComingRemindersEarliestFirst)
{
    const double now = clock.now();
    // The reminder is start minus offset: "due-now" gives now + 600 - 600 = now, which no longer
    // counts as coming. "in-a-minute" gives now + 60 and "in-an-hour" now + 3600, although their
    // ids are saved the other way round.
    fill({
        { "due-now", now + 600, now + 900, 1, "1001", 600 },
        { "in-an-hour", now + 3600 + 300, now + 7200, 1, "1001", 300 },
        { "in-a-minute", now + 60 + 900, now + 7200, 1, "1001", 900 },
        { "passed", now - 60, now, 1, "1001", 0 },
        { "no-reminder", now + 60, now + 120 },
    });
    store.recalulateAlarmList();
    // Collected without idsOf, whose sorting would hide the order under test.
    std::vector<std::string> order;
    for (const auto& event : store.alarmList())
        order.push_back(event->eventIdentifier());
    EXPECT_EQ(order, (std::vector<std::string> { "in-a-minute", "in-an-hour" }));
}

TEST_F(OAEventInMemDBTest, ABurstOfRebuildsEndsInOneNoticeOnTheMainThread)
{
    int lookups = 0;
    bool onMain = true;
    auto& center = platform::NotificationCenter::defaultCenter();
    const auto token = center.addObserver(this, OAEventInMemDB::kEventStoreLookupCacheDidSetupNotification,
        [&](const platform::Notification&) {
            ++lookups;
            onMain = onMain && platform::RunLoop::isMainThread();
        });
    const double base = 20000 * kDay;
    for (int i = 0; i < 10; ++i) {
        store.saveEvent(makeEvent(EventSeed { "e" + std::to_string(i), base, base + 60 }));
        store.rebuildCache();
    }
    // The rebuilds overlap with the saves, so the query below makes sense only once the last of
    // them has finished.
    ASSERT_TRUE(runUntil([&] { return !store.isRebuilding(); }));
    EXPECT_EQ(idsOf(store.eventsInRange(OATimeRange(base, base + kDay))).size(), 10u)
        << "the last rebuild saw the last event";
    EXPECT_EQ(lookups, 0) << "the screens hear of it 0.2 s later";
    // The delay runs on the virtual clock, so the notice arrives only when the test advances it.
    // One notice must cover all ten requests.
    clock.advance(OAEventInMemDB::kLookupNotificationDelay);
    EXPECT_EQ(lookups, 1);
    EXPECT_TRUE(onMain);
    // The observer refers to local variables, so it must be gone before they are, and before
    // TearDown rebuilds again.
    center.removeObserver(token);
}

TEST_F(OAEventInMemDBTest, TheAlarmNoticeComesWithTheStoreFreeForOtherThreads)
{
    // An observer that waits for another thread which reads the store: with
    // the store's lock still held by the posting thread, that reader would
    // never get in.
    // Set on the rebuild's thread: 0 not yet, 1 the reader got in, 2 it did not.
    std::atomic<int> readerGotIn = 0;
    auto& center = platform::NotificationCenter::defaultCenter();
    const auto token = center.addObserver(this, OAEventInMemDB::kEventStoreDidChangeAlarmListNotification,
        [&](const platform::Notification&) {
            if (readerGotIn.load())
                return;
            // Shared between the observer and the detached reader, so the promise stays alive even
            // if the observer gives up waiting first.
            auto read = std::make_shared<std::promise<void>>();
            auto readDone = read->get_future();
            std::thread([read, db = &store] {
                db->eventCount();
                read->set_value();
            }).detach();
            // The limit lets the posting thread go on when the reader is stuck. The test's own
            // limit of 20 s is longer, so it still sees the 2.
            readerGotIn = readDone.wait_for(std::chrono::seconds(5)) == std::future_status::ready ? 1 : 2;
        });
    store.rebuildCache();
    ASSERT_TRUE(runUntil([&] { return readerGotIn.load() != 0 && !store.isRebuilding(); }, 20));
    EXPECT_EQ(readerGotIn.load(), 1);
    center.removeObserver(token);
}

} // namespace
