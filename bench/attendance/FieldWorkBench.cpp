// Field work on the user's path. (a) The field-work list with 5,000 records:
// the reply's text taken from the service to the table (parsing, the list's
// stored pages, the rows), against parsing the same text into Json alone;
// goal at most 3 times. (b) A keyword search of the location picker over
// 1,000 scripted places: the reply filtered to 500 m, sorted by distance and
// the results list reloaded; goal under 5 ms.
#include "FieldWorkBench.h"

#include "BenchGoal.h"

#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "platform/devices/LocationServices.h"
#include "platform/foundation/Reachability.h"
#include "platform/kits/AMapSearchAPI.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "store/LocalCache.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"
#include "work/attendances/LocationMapViewController.h"
#include "work/attendances/QZMyAttendanceViewController.h"

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using FieldClock = std::chrono::steady_clock;

// Reads the steady clock, which never steps back, so a change of the system time during a run
// cannot distort or negate a figure. The result keeps fractions of a millisecond.
double fieldMsSince(FieldClock::time_point start)
{
    return std::chrono::duration<double, std::milli>(FieldClock::now() - start).count();
}

// Takes its own copy because it sorts. With the ten runs used here mid is 5 and the result is the
// mean of times[4] and times[5]; an odd count gives the middle value itself, and an empty list
// gives 0 rather than an index out of range.
double fieldMedian(std::vector<double> times)
{
    if (times.empty())
        return 0;
    std::sort(times.begin(), times.end());
    const std::size_t mid = times.size() / 2;
    return times.size() % 2 ? times[mid] : (times[mid - 1] + times[mid]) / 2;
}

// Sets both the number of records in the reply and the count the load checks wait for, so the two
// stay equal when it is changed.
constexpr int kListRecords = 5000;
constexpr int kScriptedPlaces = 1000;
constexpr double kHereLat = 39.9900;
constexpr double kHereLon = 116.4800;

// Builds the reply once as text, since both the list and the parse benchmark must start from the
// same bytes. Ids run from 100001 to 105000, and each record is a minute older than the one before
// it, so the newest comes first.
std::string outdoorReplyText()
{
    Json items = Json::array();
    for (int i = 1; i <= kListRecords; ++i)
        items.push_back({ { "id", std::to_string(100000 + i) },
                          { "type", "106" },
                          { "title", "华北区客户拜访 " + std::to_string(i) },
                          { "place", "北京市朝阳区建国门外大街" + std::to_string(i % 300 + 1) + "号" },
                          { "createdAt", std::to_string(1772442000000LL - std::int64_t(i) * 60000) },
                          { "createdByIdInfo", { { "id", std::to_string(1000 + i % 50) }, { "fullname", "李娜" },
                                                 { "avatar", "" }, { "type", "1" } } } });
    return Json { { "status", "0" }, { "message", "" }, { "data", { { "items", items } } } }.dump();
}

// The signed-in user with an open store, the fake service standing for the
// server, the main loop on a virtual clock, a window to show the screens in.
struct FieldWork {
    testsupport::TempHome home;
    testsupport::VirtualClock clock;
    testsupport::FakeRestService service;
    // Filled once and then handed out by the service handler and parsed by
    // FieldWorkReplyParseAlone. The handler reaches it through the captured this, so the object
    // must stay at one address for as long as the service can answer.
    std::string replyText = outdoorReplyText();
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::unique_ptr<platform::testing::ScreenDriver> driver;
    std::shared_ptr<QZMyAttendanceViewController> list;
    std::shared_ptr<LocationMapViewController> picker;

    FieldWork()
    {
        platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
        QZUser::resetForTesting();
        ServerEnvironment::instance().reset();
        // The base addresses point at the fake service, so a request made under /api/ ends at the
        // handler registered below.
        QZUser::saveMySetting({ { "api", { { "baseUri", service.url("/api/") } } },
                                { "file", { { "baseUri", service.url("/files/") } } },
                                { "mqtt", { { "host", "127.0.0.1" } } } });
        QZUser::currentUser().setUserId(std::string("1001"));
        QZUser::currentUser().setOrganizationId(std::string("2001"));
        QZClient::instance().setAccessToken("T1");
        if (!LocalCache::instance().openCommonDB())
            benchFailed("field work", "the store did not open");
        service.on("GET", "/api/outdoor/my", [this](const testsupport::FakeRestRequest& request) {
            // The whole list is the first page. A request for any other offset gets an empty page,
            // because repeating the records would push the list past the exact count of 5,000 that
            // the waits test for.
            if (request.queryValue("offset") != "0")
                return testsupport::FakeRestReply::json({ { "status", "0" }, { "data", { { "items", Json::array() } } } });
            return testsupport::FakeRestReply::text(replyText, 200, "application/json");
        });
        window->makeKeyAndVisible();
        driver = std::make_unique<platform::testing::ScreenDriver>(window);
    }

    // Loads the list for the first time, outside any measurement. The virtual clock does not move
    // by itself, so it is advanced by hand before the wait, which gives up after its limit of 60
    // and reports a failure.
    void showList()
    {
        list = QZMyAttendanceViewController::create();
        window->setRootViewController(wrapInNavigationController(list));
        driver->settle();
        clock.advance(0.2);
        if (!testsupport::runUntil([&] {
                driver->settle();
                return !list->isLoading(0) && list->activities(0).size() == std::size_t(kListRecords);
            }, 60))
            benchFailed("field-work list", "the 5,000 records did not load");
    }

    void showPicker()
    {
        platform::AMapSearchAPI::resetForTesting();
        // A degree of longitude covers less ground away from the equator, by the cosine of the
        // latitude. Without this factor the ring of places would be squeezed east to west and the
        // distances below would be off.
        const double cosLat = std::cos(kHereLat * 3.141592653589793 / 180.0);
        // Every tenth a bank; spread over 1.5 km around the phone.
        for (int i = 0; i < kScriptedPlaces; ++i) {
            platform::AMapScriptedPlace place;
            place.name = (i % 10 == 0 ? "银行网点" : "大厦") + std::to_string(i + 1);
            place.address = "北京市朝阳区望京街" + std::to_string(i + 1) + "号";
            const double angle = i * 2.399963;
            // The distance grows with the square root of the index, which spreads the places
            // evenly by area. It is 48 m for i = 0 and about 1,518 m for i = 999. 500 m is passed
            // after i = 107, so roughly 108 places lie in range, 11 of them banks (i = 0, 10, up
            // to 100).
            const double metres = 15.0 * std::sqrt(double(i + 1)) * 3.2;
            place.wgs84 = { kHereLat + metres * std::sin(angle) / 111194.9,
                            kHereLon + metres * std::cos(angle) / (111194.9 * cosLat) };
            place.component = { "北京市", "北京市", "朝阳区", "望京街道", { "望京街", "1号" } };
            platform::AMapSearchAPI::addPlace(std::move(place));
        }
        platform::LocationServices::shared().setPosition(kHereLat, kHereLon, 10);
        picker = LocationMapViewController::create();
        window->setRootViewController(wrapInNavigationController(picker));
        driver->settle();
        // Each turn moves the virtual clock by 0.1 s as well as settling the screen, so anything
        // the picker has put on a timer can come due while the loop waits for the first places.
        if (!testsupport::runUntil([&] {
                clock.advance(0.1);
                driver->settle();
                return !picker->gaodePoiList().empty();
            }, 30))
            benchFailed("keyword search", "the picker found no places around the phone");
    }
};

FieldWork& fieldWork()
{
    // Made at the first call and shared by the three benchmarks, so the setup is paid once and
    // outside their timed loops. It is never deleted, so its destructor does not run against the
    // singletons while the program exits.
    static FieldWork* made = new FieldWork();
    return *made;
}

// The three results pass from the benchmarks to reportFieldWorkGoals through these variables. One
// stays 0 if its benchmark did not run, for example because a filter left it out.
double listMs = 0;
double parseMs = 0;
double keywordMs = 0;

void FieldWorkListFromReply(benchmark::State& state)
{
    auto& f = fieldWork();
    // The first load happens before the timed loop, so the runs below measure reloads of a list
    // that is already on screen.
    if (!f.list)
        f.showList();
    std::vector<double> times;
    for (auto _ : state) {
        // A user pulls the list again long after the last reload was
        // written to the store: that write is over before the pull.
        state.PauseTiming();
        LocalCache::instance().inDatabase(LocalCache::Database::Common, [](SqlDatabase&) { });
        state.ResumeTiming();
        const auto start = FieldClock::now();
        f.list->refreshTab(0);
        f.clock.advance(0.2);
        // The list may still hold 5,000 records from the load before, so the size alone would not
        // show that this reload has ended; the loading flag has to be clear too.
        if (!testsupport::runUntil([&] {
                return !f.list->isLoading(0) && f.list->activities(0).size() == std::size_t(kListRecords);
            }, 60))
            benchFailed("field-work list", "a reload did not end");
        // Layout is forced before the clock is read so that the table's rows are part of the
        // figure, not just the arrival of the data.
        f.window->layoutIfNeeded();
        times.push_back(fieldMsSince(start));
    }
    listMs = fieldMedian(std::move(times));
}
BENCHMARK(FieldWorkListFromReply)->Unit(benchmark::kMillisecond)->Iterations(10);

void FieldWorkReplyParseAlone(benchmark::State& state)
{
    auto& f = fieldWork();
    std::vector<double> times;
    for (auto _ : state) {
        const auto start = FieldClock::now();
        auto parsed = Json::parse(f.replyText);
        // Keeps the optimiser from dropping a parse whose result is not used. The time is read
        // before parsed goes out of scope, so freeing the tree is not counted.
        benchmark::DoNotOptimize(parsed);
        times.push_back(fieldMsSince(start));
    }
    parseMs = fieldMedian(std::move(times));
}
BENCHMARK(FieldWorkReplyParseAlone)->Unit(benchmark::kMillisecond)->Iterations(10);

void KeywordSearchOverScriptedPlaces(benchmark::State& state)
{
    auto& f = fieldWork();
    if (!f.picker)
        f.showPicker();
    auto& picker = *f.picker;
    int n = 0;
    double total = 0;
    for (auto _ : state) {
        const auto start = FieldClock::now();
        // Alternates the two keywords, starting with the second. Both are parts of the name given
        // to every tenth place, so either one matches the same banks.
        picker.searchBar()->setText(n % 2 ? "银行" : "网点");
        picker.searchBarSearchButtonClicked(*picker.searchBar());
        // The kit answers on the loop's next turn.
        if (!testsupport::runUntil([&] { return !picker.searchPoiList().empty(); }, 10))
            benchFailed("keyword search", "no result within 500 m");
        f.window->layoutIfNeeded();
        total += fieldMsSince(start);
        ++n;
    }
    // This figure is a mean over the runs, unlike the medians of the other two benchmarks, so a
    // single slow search raises it.
    keywordMs = n ? total / n : 0;
}
BENCHMARK(KeywordSearchOverScriptedPlaces)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

// Call it after the benchmarks have run, since it only reads the figures they left behind. If the
// parse benchmark did not run, the ratio is passed as 0 instead of dividing by zero.
void reportFieldWorkGoals()
{
    std::printf("field-work list: 5,000 records from the reply %.2f ms, parsing alone %.2f ms (medians)\n", listMs,
                parseMs);
    reportGoal("field-work list: 5,000 records from the reply to the table, against parsing alone",
               parseMs > 0 ? listMs / parseMs : 0, 3, "x");
    reportGoal("location picker: keyword search over 1,000 scripted places (500 m, sorted, reloaded)", keywordMs, 5, "ms");
}
