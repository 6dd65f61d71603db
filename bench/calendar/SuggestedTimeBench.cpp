// The invitees' busy times of an event being set up, each figure against
// what it is measured with in the same run:
//  (a) a busy map of 29 days x 96 quarters for 50 users (the reply of
//      "schedule/sug") read into OASuggestedTime, parse included, against
//      parsing the same reply into Json alone; goal at most 2x;
//  (b) 日程建议时间 with that map: scrolling its 30 days x 24 hours from top
//      to bottom a screenful at a time, each step laid out and drawn; goal:
//      every frame under 16 ms.
#include "BenchGoal.h"
#include "BenchTime.h"

#include "SDK/NetClient/QZUser.h"
#include "SDK/categories/CalendarAdditions.h"
#include "SDK/customViews/PullRefreshTableView.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TimeZone.h"
#include "platform/graphics/Canvas.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"
#include "support/TestHome.h"
#include "work/calendar/OAShowEventSuggestedTimeController.h"
#include "work/calendar/OASuggestedTime.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

namespace {

using SuggestedClock = std::chrono::steady_clock;
constexpr double kSuggestedParseGoalRatio = 2;
constexpr double kSuggestedFrameGoalMs = 16;

double suggestedMsSince(SuggestedClock::time_point start)
{
    return std::chrono::duration<double, std::milli>(SuggestedClock::now() - start).count();
}

// 29 days from `firstDay`, each quarter busy for a share of 50 users, as the
// server lists them.
std::string busyReplyText(double firstDay)
{
    Json map = Json::object();
    for (int d = 0; d < 29; ++d) {
        Json quarters = Json::object();
        for (int q = 0; q < 96; ++q) {
            Json busy = Json::array();
            for (int u = 0; u < 50; ++u)
                if ((d * 7 + q * 3 + u * 5) % 11 < (q >= 36 && q < 72 ? 6 : 1))
                    busy.push_back(std::to_string(1001 + u));
            quarters[std::to_string(q)] = busy;
        }
        map[std::to_string(static_cast<std::int64_t>((firstDay + d * 86400.0) * 1000))] = quarters;
    }
    return Json { { "status", "0" }, { "message", "" }, { "data", { { "busyQuarterMap", map } } } }.dump();
}

void BM_BusyMapOfFiftyUsersRead(benchmark::State& state)
{
    testsupport::TempHome home;
    platform::RunLoop::main().bindToCurrentThread();
    platform::TimeZone::setDefault("Asia/Shanghai");
    const std::string text = busyReplyText(Calendar::defaultCalendar().dateFromComponents(2026, 3, 1));
    double med = 0, medParse = 0;
    BenchRuns medRuns, medParseRuns;
    std::size_t busyQuarters = 0;
    for (auto _ : state) {
        auto start = SuggestedClock::now();
        const Json parsedAlone = Json::parse(text);
        const double parse = suggestedMsSince(start);
        benchmark::DoNotOptimize(parsedAlone.size());

        start = SuggestedClock::now();
        const Json reply = Json::parse(text);
        const auto days = OASuggestedTime::instancesFromDictionary(reply["data"]);
        const double read = suggestedMsSince(start);
        busyQuarters = 0;
        for (const auto& day : days)
            for (long long q = 0; q < OASuggestedTime::kQuartersPerDay; ++q)
                busyQuarters += day->isBusyInQuarter(q);
        med = medRuns.add(read);
        medParse = medParseRuns.add(parse);
        state.SetIterationTime(read / 1000);
    }
    if (busyQuarters == 0)
        benchFailed("a busy map of 50 users", "no quarter was busy");
    std::printf("a busy map of 29 days x 96 quarters for 50 users (%zu KB, %zu busy quarters): %.2f ms, Json alone %.2f ms\n",
        text.size() / 1024, busyQuarters, med, medParse);
    reportGoal("a busy map of 29 x 96 quarters for 50 users read, as a multiple of parsing it into Json", med / medParse,
        kSuggestedParseGoalRatio, "x");
}
BENCHMARK(BM_BusyMapOfFiftyUsersRead)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SuggestedTimesScrolled(benchmark::State& state)
{
    testsupport::TempHome home;
    testsupport::VirtualClock clock;
    platform::TimeZone::setDefault("Asia/Shanghai");
    QZUser::currentUser().setUserId("1001");
    const double reference = Calendar::defaultCalendar().dateFromComponents(2026, 3, 16, 9);
    auto screen = OAShowEventSuggestedTimeController::initWithUsersDepartmentsQunsAndDefaultDate({}, {}, {}, reference);
    auto window = std::make_shared<platform::Window>();
    window->setRootViewController(platform::NavigationController::create(screen));
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    // The busy map as the reply would leave it.
    const Json reply = Json::parse(busyReplyText(Calendar::defaultCalendar().dateFromComponents(2026, 3, 1)));
    auto days = OASuggestedTime::instancesFromDictionary(reply["data"]);
    auto& table = *screen->timeListContainer();
    double worst = 0;
    int frames = 0;
    for (auto _ : state) {
        double runWorst = 0;
        table.setContentOffset({ 0, 0 });
        for (double y = 0; y + table.bounds().height() <= table.contentSize().height; y += table.bounds().height()) {
            const auto start = SuggestedClock::now();
            table.setContentOffset({ 0, y });
            window->layoutIfNeeded();
            platform::Canvas canvas(window->bounds().size, 2);
            platform::ViewRenderer::draw(*window, canvas);
            runWorst = std::max(runWorst, suggestedMsSince(start));
            ++frames;
        }
        worst = std::max(worst, runWorst);
        state.SetIterationTime(runWorst / 1000);
    }
    benchmark::DoNotOptimize(days.size());
    std::printf("日程建议时间 scrolled a screenful at a time over 30 x 24 hours: worst frame %.2f ms (%d frames)\n", worst,
        frames);
    reportGoal("日程建议时间 scrolled over 30 days x 24 hours, each frame (worst)", worst, kSuggestedFrameGoalMs, "ms");
}
BENCHMARK(BM_SuggestedTimesScrolled)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
