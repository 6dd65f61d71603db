// The calendar's store and synchronisation, each figure against a limit
// measured in the same run:
//  (a) the day marks of three month pages (126 days) over a store of 10,000
//      events after a rebuild, through the widget's data cache and the
//      store's day query, against one pass testing every event against
//      those days (goal: 1x or less, and under 8 ms);
//  (b) a full synchronisation of 5,000 events, from the parsed reply to the
//      store's notice of its rebuilt index, against a raw SQLCipher insert of
//      the same rows in one transaction (goal: 3x or less);
//  (c) the index of 10,000 ordinary events beside 4,000 events of a century
//      (1970 to 2069): its rebuild time and the memory it takes against the
//      index of the 10,000 alone (goal: 2x or less each), and the longest
//      day list asked for on the main thread while it is rebuilt (goal:
//      16 ms or less).
#include "BenchGoal.h"
#include "BenchTime.h"

#include "SDK/NetClient/QZUser.h"
#include "SDK/categories/CalendarAdditions.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/TimeZone.h"
#include "store/LocalCache.h"
#include "support/TestHome.h"
#include "work/calendar/KRCalendar/KRCalendar.h"
#include "work/calendar/KRCalendar/KRCalendarDataSource.h"
#include "work/calendar/OAEvent.h"
#include "work/calendar/OAEventInMemDB.h"
#include "work/calendar/OAEventManager.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <sqlite3.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <cstdio>
#include <filesystem>
#include <random>

namespace {

constexpr double kDayMarksGoalRatio = 1;
constexpr double kDayMarksGoalMs = 8;
constexpr double kSyncGoalRatio = 3;
// Seconds in a day. Times are reckoned in seconds here and multiplied by 1000 where the items need
// milliseconds.
constexpr double kBenchDay = 86400;

// Events of a year around `middle`: mostly an hour or two, some all day,
// a few over several days, with invitees and reminders as people make them.
Json eventItems(int count, double middle)
{
    // The fixed seed makes a build produce the same events each time, so figures from different
    // runs can be compared.
    std::mt19937 random(7);
    Json items = Json::array();
    for (int i = 0; i < count; ++i) {
        // Days fall from 182 before to 182 after the middle, plus 0 to 47 half hours. The cast to
        // double must come before the subtraction: the generator's numbers are unsigned, and 0 -
        // 182 would wrap to a huge value.
        const double start = middle + (static_cast<double>(random() % 365) - 182) * kBenchDay
            + static_cast<double>(random() % 48) * 1800;
        // The test for 50 has to come first, as multiples of 50 are also multiples of 10. Of
        // 10,000 events 200 last three days, 800 last one day and 9,000 last one or two hours.
        const double length = i % 50 == 0 ? 3 * kBenchDay : (i % 10 == 0 ? kBenchDay : 3600 * (1 + random() % 2));
        Json invitees = Json::array();
        Json infos = Json::array();
        // Gives 0 to 3 invitees with ids from 1002 to 1011. For i = 7 they are 1009, 1010 and
        // 1011; consecutive values modulo 10 cannot repeat within one event.
        for (int k = 0; k < i % 4; ++k) {
            const std::string id = std::to_string(1002 + (i + k) % 10);
            invitees.push_back(id);
            infos.push_back({ { "id", id }, { "fullname", "同事" + id }, { "type", "0" } });
        }
        items.push_back({ { "id", "ev" + std::to_string(i) }, { "content", "日程 " + std::to_string(i) },
            { "startAt", static_cast<std::int64_t>(start * 1000) }, { "endAt", static_cast<std::int64_t>((start + length) * 1000) },
            { "createdAt", static_cast<std::int64_t>((middle - 400 * kBenchDay) * 1000) },
            { "updatedAt", static_cast<std::int64_t>((middle - 10 * kBenchDay) * 1000) },
            { "createdByIdInfo", { { "id", "1001" }, { "fullname", "王小明" }, { "type", "0" } } },
            { "inviteStatus", 1 }, { "alert", i % 3 == 0 }, { "alertTime", -900000 }, { "loc", "三楼会议室" },
            { "invited", { { "singleInviteItems", invitees }, { "singleInviteItemsInfo", infos }, { "accepted", 1 },
                             { "refused", 0 }, { "total", 1 + i % 4 } } } });
    }
    return items;
}

// The calendar screen's part for the marks: the store's day query.
class StoreDays : public KRCalendarDataSource {
public:
    std::vector<std::shared_ptr<OAEvent>> calendarEvents(KRCalendar&, double date) override
    {
        return OAEventInMemDB::sharedInstance().eventsInDay(date);
    }
    void calendarDidSelected(KRCalendar&, const std::shared_ptr<OAEvent>&) override { }
    void calendarDidDateSelected(KRCalendar&, double) override { }
    void calendarMenuDidDateSelected(KRCalendar&, double) override { }
    void calendarDidDateSelectedMonthOfYear(KRCalendar&, long, long) override { }
};

// Turns the main loop while it waits, rather than sleeping, so that work the rebuild posts to that
// loop can still run. Call it on the thread the loop is bound to. It has no time limit and returns
// once the store reports no rebuild.
void waitForRebuild()
{
    auto& store = OAEventInMemDB::sharedInstance();
    while (store.isRebuilding())
        platform::RunLoop::main().runOnce(0.001);
}

void BM_DayMarksOfThreeMonthPages(benchmark::State& state)
{
    testsupport::TempHome home;
    platform::RunLoop::main().bindToCurrentThread();
    // Day boundaries depend on the time zone, so it is set before any date is reckoned; the pages
    // then hold the same days on every machine.
    platform::TimeZone::setDefault("Asia/Shanghai");
    QZUser::currentUser().setUserId("1001");
    const auto& calendar = Calendar::defaultCalendar();
    const double middle = calendar.dateFromComponents(2026, 3, 15, 12);
    auto& store = OAEventInMemDB::sharedInstance();
    // The store is a singleton shared by the benchmarks of this program, so it is emptied first to
    // make sure that just the 10,000 events made here are measured.
    store.removeAllEvents();
    store.saveEvents(OAEvent::eventsFromArray(eventItems(10000, middle)));
    store.rebuildCache();
    waitForRebuild();

    // The 42 days of each of three month pages: February to April 2026.
    std::vector<double> days;
    for (int month = 2; month <= 4; ++month) {
        const double first = calendar.dateFromComponents(2026, month, 1);
        const int weekday = calendar.components(first).weekday;  // 1 Sunday
        // Steps back to the Monday on or before the first of the month. Sunday is 1, so (1 + 5) %
        // 7 = 6 days back; Monday gives 0. 1 February 2026 is a Sunday and its page starts on 26
        // January; 1 April is a Wednesday and its page starts on 30 March. Neighbouring pages
        // share days, which both counts below include twice alike.
        const double gridStart = calendar.dateByAddingDays(first, -((weekday + 5) % 7));
        for (int d = 0; d < 42; ++d)
            days.push_back(calendar.dateByAddingDays(gridStart, d));
    }
    auto widget = KRCalendar::create();
    auto source = std::make_shared<StoreDays>();
    widget->setDataSource(source);
    // Fetched before the loop, so the pass is charged for testing the events and not for asking
    // the store for them.
    const auto events = store.eventsDict();

    double med = 0, medScan = 0;

    BenchRuns medRuns, medScanRuns;
    std::size_t marked = 0, scanned = 0;
    for (auto _ : state) {
        auto start = BenchClock::now();
        std::vector<OATimeRange> ranges;
        ranges.reserve(days.size());
        for (double day : days)
            ranges.emplace_back(calendar.startOfDay(day), calendar.dateByAddingDays(calendar.startOfDay(day), 1));
        // Holds char because the elements of a vector of bool do not support the |= used below. A
        // day once hit stays hit, and the pass does not stop early: 10,000 events against 126 days
        // make 1,260,000 tests.
        std::vector<char> hit(days.size(), 0);
        for (const auto& [id, event] : events)
            for (std::size_t d = 0; d < ranges.size(); ++d)
                hit[d] |= event->validInTime(ranges[d]) ? 1 : 0;
        const std::size_t inScan = static_cast<std::size_t>(std::count(hit.begin(), hit.end(), 1));
        const double scan = benchMsSince(start);

        // Runs before the clock is started again, so the reload itself is not charged to the
        // marks. The day queries that follow are.
        widget->dataCache().reloadData();
        start = BenchClock::now();
        std::size_t withEvents = 0;
        for (double day : days)
            withEvents += widget->dataCache().haveEvent(day);
        const double marks = benchMsSince(start);
        med = medRuns.add(marks);
        medScan = medScanRuns.add(scan);
        marked = withEvents;
        scanned = inScan;
        // The benchmark uses manual time in seconds, so just the marks are reported to the
        // library; the pass over the events and the reload stay out of it.
        state.SetIterationTime(marks / 1000);
    }
    // Checks that the fast way and the plain pass found the same number of marked days in the last
    // run, so that a quick but wrong answer cannot meet the goal. The numbers are compared, not
    // the individual days.
    if (marked != scanned || days.size() != 126)
        benchFailed("day marks of three month pages", "the marks and the pass disagree");
    std::printf("day marks of 126 days over 10,000 events: %.2f ms (%zu days with events), one pass %.2f ms\n", med,
        marked, medScan);
    reportGoal("day marks of three month pages over 10,000 events, as a multiple of one pass over the events",
        med / medScan, kDayMarksGoalRatio, "x");
    reportGoal("day marks of three month pages over 10,000 events", med, kDayMarksGoalMs, "ms");
    // Leaves the singleton store empty for the next benchmark. Removing the events is followed by
    // a new lookup table so that the index does not go on holding them.
    store.removeAllEvents();
    store.setupLookupTable();
}
BENCHMARK(BM_DayMarksOfThreeMonthPages)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

// Events from before 1970 to after 2069.
Json centuryItems(int count)
{
    Json items = Json::array();
    // Starts lie 1 to 100 days before 1970, so their timestamps are negative: i = 0 gives
    // -86,400,000 ms. Ends run from November 2069 to February 2070. Each event therefore covers
    // any day of 2026, which the check on the day list relies on.
    for (int i = 0; i < count; ++i)
        items.push_back({ { "id", "century-event-" + std::to_string(i) }, { "content", "百年日程 " + std::to_string(i) },
            { "startAt", static_cast<std::int64_t>(-(i % 100 + 1) * kBenchDay * 1000) },
            { "endAt", static_cast<std::int64_t>((3152000000.0 + (i % 100) * kBenchDay) * 1000) },
            { "createdByIdInfo", { { "id", "1001" }, { "fullname", "王小明" }, { "type", "0" } } }, { "inviteStatus", 1 } });
    return items;
}

struct IndexFigures {
    double rebuildMs = 0;
    double heapMB = 0;
};

// The median of five rebuilds of what the store holds, and the heap the index
// takes (the store emptied and indexed again gives it back).
IndexFigures indexFigures(OAEventInMemDB& store, const Json& items)
{
    store.removeAllEvents();
    store.setupLookupTable();
    // This list lives until the function returns, so the events it holds are in use at both heap
    // readings and drop out of the difference.
    const auto events = OAEvent::eventsFromArray(items);
    store.saveEvents(events);
    IndexFigures figures;
    BenchRuns rebuilds;
    for (int round = 0; round < 5; ++round) {
        const auto start = BenchClock::now();
        store.setupLookupTable();
        // Each round indexes the same events again. The value add returns replaces the one before,
        // so what remains after the loop covers all five rounds.
        figures.rebuildMs = rebuilds.add(benchMsSince(start));
    }
    const std::size_t indexed = mallinfo2().uordblks;
    store.removeAllEvents();
    store.setupLookupTable();
    malloc_trim(0);
    const std::size_t bare = mallinfo2().uordblks;
    // The readings are unsigned, so a subtraction with the larger value second would wrap to an
    // enormous size; that case is reported as 0. Dividing by 1 << 20 turns bytes into units of
    // 1,048,576.
    figures.heapMB = indexed > bare ? static_cast<double>(indexed - bare) / (1 << 20) : 0;
    return figures;
}

void BM_IndexWithCenturyLongEvents(benchmark::State& state)
{
    testsupport::TempHome home;
    platform::RunLoop::main().bindToCurrentThread();
    platform::TimeZone::setDefault("Asia/Shanghai");
    QZUser::currentUser().setUserId("1001");
    const auto& calendar = Calendar::defaultCalendar();
    const double middle = calendar.dateFromComponents(2026, 3, 15, 12);
    auto& store = OAEventInMemDB::sharedInstance();
    const Json ordinary = eventItems(10000, middle);
    Json both = ordinary;
    // The long events are appended to a copy, as the ordinary items are still needed alone for the
    // baseline. The items come from a temporary, so they can be moved out instead of copied.
    for (auto& item : centuryItems(4000))
        both.push_back(std::move(item));

    IndexFigures alone, withCentury;
    double worstDayMs = 0;
    std::size_t listed = 0;
    for (auto _ : state) {
        alone = indexFigures(store, ordinary);
        withCentury = indexFigures(store, both);
        // The day list of the main thread while another thread rebuilds.
        store.saveEvents(OAEvent::eventsFromArray(both));
        // indexFigures leaves the store empty, so the events were saved again above. Indexing them
        // here, before the thread starts, means that the first day list already has a complete
        // index to read.
        store.setupLookupTable();
        // Written by the rebuilding thread and read by this one, so it must be atomic; a plain
        // bool would be a data race.
        std::atomic<bool> done = false;
        std::thread rebuild([&] {
            for (int round = 0; round < 5; ++round)
                store.setupLookupTable();
            done = true;
        });
        worstDayMs = 0;
        // Asks for the day again and again until the five rebuilds end, and keeps the longest
        // answer rather than an average, since one long wait is what a user would notice as a
        // stall.
        while (!done) {
            const auto start = BenchClock::now();
            listed = store.eventsInDay(middle).size();
            worstDayMs = std::max(worstDayMs, benchMsSince(start));
        }
        // The thread must be joined before its object is destroyed, or the program would be
        // terminated. It also uses store and done by reference.
        rebuild.join();
        state.SetIterationTime(withCentury.rebuildMs / 1000);
    }
    // The 4,000 long events all cover the middle day, so a complete list cannot be shorter than
    // that, whatever number of ordinary events falls on the day.
    if (listed < 4000)
        benchFailed("index with century-long events", "the day list missed the long events");
    std::printf("index of 10,000 events: rebuild %.1f ms, %.1f MB; with 4,000 century-long events: rebuild %.1f ms, "
                "%.1f MB; longest day list (%zu events) during a rebuild %.2f ms\n",
        alone.rebuildMs, alone.heapMB, withCentury.rebuildMs, withCentury.heapMB, listed, worstDayMs);
    reportGoal("rebuild with 4,000 century-long events beside 10,000, as a multiple of the 10,000 alone",
        withCentury.rebuildMs / alone.rebuildMs, 2, "x");
    reportGoal("index memory with 4,000 century-long events beside 10,000, as a multiple of the 10,000 alone",
        alone.heapMB > 0 ? withCentury.heapMB / alone.heapMB : 0, 2, "x");
    reportGoal("longest day list on the main thread during a rebuild of 14,000 events", worstDayMs, 16, "ms");
    store.removeAllEvents();
    store.setupLookupTable();
}
BENCHMARK(BM_IndexWithCenturyLongEvents)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same rows as the store writes them, into a bare file of the same kind.
double rawInsertMs(const std::vector<std::shared_ptr<OAEvent>>& events, const std::string& path)
{
    // Each run starts with a new file. With the rows of an earlier run still there, the primary
    // key would refuse the first insert.
    std::filesystem::remove(path);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr)
        != SQLITE_OK)
        benchFailed("raw insert of 5,000 events", "the bare file did not open");
    const std::string key = LocalCache::databaseKey();
    sqlite3_key(db, key.data(), static_cast<int>(key.size()));
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db,
        "CREATE TABLE events (id text primary key, title text, createdAt LONG LONG,updatedAt LONG LONG,startAt LONG LONG, "
        "endAt LONG LONG,createdByIdInfo text, updatedByIdInfo text, note text, location text, remindOffset LONG LONG, "
        "remind INTEGER, commentCount LONG, likeList text, rejectedCount LONG, acceptedCount LONG, personCount LONG, "
        "userInvitees text, groupInvitees text, departmentInvitees text, inviteStatus int, isInvited int, files text, "
        "images text)",
        nullptr, nullptr, nullptr);
    const auto start = BenchClock::now();
    // One transaction holds all the rows. Without it each insert would commit by itself, which
    // would make the baseline much slower and the goal easier to meet.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    // Prepared once and reused for each row. The 24 columns named here set the order of the binds
    // below; it differs from the table's order, as inviteStatus and isInvited come before the
    // invitee lists.
    sqlite3_prepare_v2(db,
        "INSERT INTO events (id,title,createdAt,updatedAt,startAt,endAt,createdByIdInfo,updatedByIdInfo,note,location,"
        "remindOffset,remind,commentCount, likeList, rejectedCount, acceptedCount, personCount, inviteStatus, "
        "isInvited, userInvitees, groupInvitees, departmentInvitees, files, images) VALUES "
        "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        -1, &insert, nullptr);
    for (const auto& event : events) {
        // The texts the store keeps: the creator and the invitees as JSON.
        const std::string creator = Json { { "id", "1001" }, { "fullname", "王小明" }, { "type", "0" } }.dump();
        Json invitees = Json::array();
        for (const auto& id : event->userInvitees())
            invitees.push_back({ { "id", id }, { "fullname", "同事" + id }, { "type", "0" } });
        const std::string inviteesText = invitees.dump();
        // SQLite numbers parameters from 1 and each bind increments first, so the count must
        // restart at 0 for every row. Adding, dropping or moving one bind shifts all the values
        // after it into other columns.
        int column = 0;
        const auto text = [&](const std::string& value) {
            // SQLITE_TRANSIENT makes SQLite copy the text at once. Several values are temporaries
            // that are gone when the call ends, well before the row is stepped.
            sqlite3_bind_text(insert, ++column, value.c_str(), -1, SQLITE_TRANSIENT);
        };
        // Everything numeric passes through double and loses any fraction in the cast; flags are
        // stored as 0 or 1. Whole numbers up to 2^53 survive unchanged, far beyond a timestamp in
        // milliseconds.
        const auto number = [&](double value) { sqlite3_bind_int64(insert, ++column, static_cast<sqlite3_int64>(value)); };
        text(event->eventIdentifier());
        text(event->title().value_or(""));
        number(event->creationDate().value_or(0));
        number(event->lastModifiedDate().value_or(0));
        number(event->timeRange().startTime().value_or(0));
        number(event->timeRange().endTime().value_or(0));
        text(creator);
        sqlite3_bind_null(insert, ++column);
        text(event->note().value_or(""));
        text(event->location().value_or(""));
        number(event->relativeAlarmOffset());
        number(event->enableAlarm());
        number(static_cast<double>(event->commentCount()));
        text("[]");
        number(static_cast<double>(event->rejectedCount()));
        number(static_cast<double>(event->acceptedCount()));
        number(static_cast<double>(event->personCount()));
        number(event->inviteStatus());
        number(event->isInvited());
        text(inviteesText);
        text("[]");
        text("[]");
        text("[]");
        text("[]");
        if (sqlite3_step(insert) != SQLITE_DONE)
            benchFailed("raw insert of 5,000 events", "a row was refused");
        // A statement that has been stepped must be reset before it can be bound again. Reset
        // keeps the old values, but all 24 are bound anew for each row.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    // The commit is inside the measured time because that is where the transaction is completed;
    // closing the file comes after the clock is read. The statement is finalized earlier, as
    // sqlite3_close refuses while one is open.
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double ms = benchMsSince(start);
    sqlite3_close(db);
    return ms;
}

void BM_FullSyncOfFiveThousandEvents(benchmark::State& state)
{
    testsupport::TempHome home;
    platform::RunLoop::main().bindToCurrentThread();
    // With a virtual clock the delay before the store's notice can be skipped by advancing the
    // loop, so it adds no real waiting to the measured time.
    platform::RunLoop::main().useVirtualClock(testsupport::VirtualClock::kDefaultStart);
    QZUser::currentUser().setUserId("1001");
    QZUser::currentUser().setOrganizationId("2002");
    auto& cache = LocalCache::instance();
    if (!cache.openCommonDB())
        benchFailed("full synchronisation of 5,000 events", "the store did not open");
    // Waits for the checks here so that they do not run alongside the timed inserts and disturb
    // both figures.
    cache.waitForIntegrityChecks();
    const Json reply = { { "items", eventItems(5000, testsupport::VirtualClock::kDefaultStart) } };
    // Made from the same items as the reply, so the raw insert and the synchronisation handle the
    // same 5,000 events.
    const auto rows = OAEvent::eventsFromArray(reply["items"]);
    auto& manager = OAEventManager::sharedInstance();
    int notices = 0;
    // The address of the counter identifies the observer. The block refers to this function's
    // local, so it has to be removed under the same address before the function returns.
    platform::NotificationCenter::defaultCenter().addObserver(&notices,
        OAEventInMemDB::kEventStoreLookupCacheDidSetupNotification, [&](const platform::Notification&) { ++notices; });

    double med = 0, medRaw = 0;

    BenchRuns medRuns, medRawRuns;
    for (auto _ : state) {
        const double raw = rawInsertMs(rows, home.path() + "/raw-events.db");
        const int before = notices;
        const auto start = BenchClock::now();
        manager.storeFetchedEvents(reply, true);
        waitForRebuild();
        // The notice waits 0.2 s on the loop's clock after the rebuild.
        platform::RunLoop::main().advance(OAEventInMemDB::kLookupNotificationDelay);
        const double sync = benchMsSince(start);
        // Asks for exactly one notice per synchronisation. None would mean that the time was read
        // before the index was announced, and more than one that it was announced repeatedly.
        if (notices != before + 1)
            benchFailed("full synchronisation of 5,000 events", "the rebuilt index was not announced");
        med = medRuns.add(sync);
        medRaw = medRawRuns.add(raw);
        state.SetIterationTime(sync / 1000);
    }
    // Every run stores the same ids, so both the database and the memory store must still hold
    // 5,000 after five runs. Lost rows and duplicates would both show here.
    if (cache.queryAllEvents().size() != 5000 || OAEventInMemDB::sharedInstance().eventCount() != 5000)
        benchFailed("full synchronisation of 5,000 events", "not every event was kept");
    std::printf("full synchronisation of 5,000 events: %.1f ms to the notice, raw insert %.1f ms\n", med, medRaw);
    reportGoal("full synchronisation of 5,000 events, as a multiple of a raw insert of the rows", med / medRaw,
        kSyncGoalRatio, "x");
    platform::NotificationCenter::defaultCenter().removeObserver(&notices);
    manager.reset();
    // The wait comes before the database is closed, so that no rebuild is still under way when its
    // store goes.
    waitForRebuild();
    cache.closeDB();
    cache.waitForIntegrityChecks();
}
BENCHMARK(BM_FullSyncOfFiveThousandEvents)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

// Stands outside the unnamed namespace because it defines main, which must be a global function to
// be the program's entry point.
BENCHMARK_MAIN();
