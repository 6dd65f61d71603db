// The calendar's pages as the user moves them, over a store of 10,000
// events, each figure against what it is measured with in the same run:
//  (a) a month swipe, from the end of the drag to the three new month pages
//      laid out with their marks and drawn; goal: a frame under 16 ms;
//  (b) the collapse from month to week: each step of the drag and the
//      settling animation's end, the grid and the day list laid out and the
//      screen's part drawn; goal: every frame under 16 ms;
//  (c) a day of 200 events listed and laid out (the store's day query, the
//      order, the table's 200 rows of fixed height and the cells it shows
//      configured and laid out), against measuring their 200 titles alone
//      with the text engine; goal at most 2x. Every row laid out, a screenful
//      at a time as a scroll to the end would, is printed beside it.
#include "BenchGoal.h"
#include "BenchTime.h"

#include "SDK/NetClient/QZUser.h"
#include "SDK/categories/CalendarAdditions.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TimeZone.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"
#include "support/TestHome.h"
#include "work/calendar/KRCalendar/KRCalendar.h"
#include "work/calendar/KRCalendar/KRCalendarContentView.h"
#include "work/calendar/KRCalendar/KRCalendarDataSource.h"
#include "work/calendar/KRCalendar/KRCalendarEventCell.h"
#include "work/calendar/KRCalendar/KRCalendarEventContentView.h"
#include "work/calendar/KRCalendar/KRCalendarEventListTableView.h"
#include "work/calendar/KRCalendar/KRCalendarEventListView.h"
#include "work/calendar/KRCalendar/KRCalendarMenuView.h"
#include "work/calendar/KRCalendar/KRCalendarMonthView.h"
#include "work/calendar/OAEvent.h"
#include "work/calendar/OAEventInMemDB.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include <time.h>

namespace {

constexpr double kScreenFrameGoalMs = 16;
constexpr double kDayListGoalRatio = 2;
constexpr double kScreenBenchDay = 86400;
constexpr int kBusyDayEvents = 200;

// 9,800 events over two years around `middle` and 200 on its day, titled as
// people title them.
Json screenEventItems(double middle, double busyDay)
{
    static const char* const titles[] = { "项目周会", "需求评审：移动端首页改版与消息中心", "客户拜访", "一对一沟通",
        "季度复盘及下一季度的目标拆解", "供应商洽谈", "招聘面试：前端工程师", "上线评审" };
    std::mt19937 random(11);
    Json items = Json::array();
    for (int i = 0; i < 10000; ++i) {
        const bool busy = i < kBusyDayEvents;
        const double start = busy ? busyDay + 8 * 3600 + static_cast<double>(i % 40) * 900
                                  : middle + (static_cast<double>(random() % 730) - 365) * kScreenBenchDay
                + static_cast<double>(random() % 48) * 1800;
        const double length = i % 50 == 0 ? 2 * kScreenBenchDay : 3600 * (1 + random() % 2);
        items.push_back({ { "id", "ev" + std::to_string(i) },
            { "content", std::string(titles[i % 8]) + " " + std::to_string(i) },
            { "startAt", static_cast<std::int64_t>(start * 1000) },
            { "endAt", static_cast<std::int64_t>((start + length) * 1000) },
            { "createdByIdInfo", { { "id", "1001" }, { "fullname", "王小明" }, { "type", "0" } } },
            { "inviteStatus", i % 7 == 0 ? 0 : 1 }, { "loc", i % 3 == 0 ? "三楼大会议室" : "" },
            { "invited", { { "accepted", i % 5 }, { "refused", 0 }, { "total", 1 + i % 6 } } } });
    }
    return items;
}

class ScreenStoreDays : public KRCalendarDataSource {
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

// The calendar screen's views on a 375-point screen in a window, tied to one
// widget as the screen ties them, over the store of 10,000 events.
struct CalendarPages {
    testsupport::TempHome home;
    std::unique_ptr<testsupport::VirtualClock> clock;
    double middle = 0;
    double busyDay = 0;
    double row = (375 - 7.8) / 7 + 1.3;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<platform::ViewController> screen = std::make_shared<platform::ViewController>();
    std::shared_ptr<KRCalendar> calendar = KRCalendar::create();
    std::shared_ptr<ScreenStoreDays> source = std::make_shared<ScreenStoreDays>();
    std::shared_ptr<KRCalendarMenuView> menu;
    std::shared_ptr<KRCalendarContentView> grid;
    std::shared_ptr<KRCalendarEventContentView> list;

    CalendarPages()
    {
        platform::RunLoop::main().bindToCurrentThread();
        platform::TimeZone::setDefault("Asia/Shanghai");
        QZUser::currentUser().setUserId("1001");
        const auto& reckoner = Calendar::defaultCalendar();
        middle = reckoner.dateFromComponents(2026, 3, 15, 12);
        busyDay = reckoner.dateFromComponents(2026, 3, 18);
        clock = std::make_unique<testsupport::VirtualClock>(middle);
        auto& store = OAEventInMemDB::sharedInstance();
        store.removeAllEvents();
        store.saveEvents(OAEvent::eventsFromArray(screenEventItems(middle, busyDay)));
        store.rebuildCache();
        while (store.isRebuilding())
            platform::RunLoop::main().runOnce(0.001);
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        screen->view()->setFrame({ 0, 0, 375, 603 });
        menu = KRCalendarMenuView::create({ 0, 0, 375, 40 });
        grid = KRCalendarContentView::create({ 0, 40, 375, 6 * row + 25 });
        grid->setClipsToBounds(true);
        list = KRCalendarEventContentView::create({ 0, 40 + 5 * row + 35, 375, 603 - (40 + 5 * row + 35) });
        list->setClipsToBounds(true);
        for (const auto& view : std::initializer_list<std::shared_ptr<platform::View>> { menu, grid, list })
            screen->view()->addSubview(view);
        auto& appearance = calendar->calendarAppearance();
        appearance.setCalendar(appearance.calendar().withFirstWeekday(1));
        appearance.enableWeekToMonthSwitch = true;
        calendar->setDataSource(source);
        calendar->setMenuMonthsView(menu);
        calendar->setContentView(grid);
        calendar->setScheduleContentView(list);
        calendar->setCurrentDate(middle);
        window->layoutIfNeeded();
        // The screen as the user sees it before moving anything.
        draw(*screen->view());
    }
    ~CalendarPages()
    {
        OAEventInMemDB::sharedInstance().removeAllEvents();
        OAEventInMemDB::sharedInstance().setupLookupTable();
        platform::TimeZone::resetDefault();
    }
    void draw(const platform::View& view) const
    {
        platform::Canvas canvas(view.bounds().size, 2);
        platform::ViewRenderer::draw(view, canvas);
    }
};

void BM_MonthSwipeToThreeNewPagesDrawn(benchmark::State& state)
{
    CalendarPages pages;
    const double width = pages.grid->bounds().width();
    // From ten months back, a month on at each swipe: every swipe brings a
    // month whose marks were not asked for before.
    pages.calendar->setCurrentDate(Calendar::defaultCalendar().dateByAddingMonths(pages.middle, -10));
    pages.window->layoutIfNeeded();
    double worst = 0, best = 0, worstCpu = 0;
    std::vector<double> swipes;
    std::size_t marked = 0;
    for (auto _ : state) {
        const double startCpu = benchThreadCpuMs();
        const auto start = BenchClock::now();
        pages.grid->setContentOffset({ 2 * width, 0 });
        pages.grid->scrollDelegate()->scrollViewDidEndDecelerating(*pages.grid);
        pages.window->layoutIfNeeded();
        for (const auto& month : pages.grid->monthsViews())
            pages.draw(*month);
        pages.draw(*pages.menu);
        const double ms = benchMsSince(start);
        worstCpu = std::max(worstCpu, benchThreadCpuMs() - startCpu);
        worst = std::max(worst, ms);
        best = best == 0 ? ms : std::min(best, ms);
        swipes.push_back(ms);
        state.SetIterationTime(ms / 1000);
        for (const auto& month : pages.grid->monthsViews())
            for (int d = 0; d < 42; ++d)
                marked += pages.calendar->dataCache().haveEvent(month->beginningOfMonth() + d * kScreenBenchDay + 43200);
    }
    if (marked == 0)
        benchFailed("a month swipe", "no day was marked (" + std::to_string(OAEventInMemDB::sharedInstance().eventCount())
                + " events, " + std::to_string(OAEventInMemDB::sharedInstance().eventsInDay(pages.busyDay).size())
                + " on the busy day)");
    std::printf("a month swipe to three new pages drawn with marks: best %.2f ms, median %.2f ms, worst %.2f ms "
                "(on the thread's CPU clock %.2f ms; %zu marked days)\n",
        best, benchMedian(swipes), worst, worstCpu, marked);
    reportGoal("a month swipe over 10,000 events, from the end of the drag to three new pages drawn with marks (worst)",
        worst, kScreenFrameGoalMs, "ms");
}
BENCHMARK(BM_MonthSwipeToThreeNewPagesDrawn)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CollapseFromMonthToWeek(benchmark::State& state)
{
    CalendarPages pages;
    constexpr int kDragSteps = 20;
    double worst = 0;
    for (auto _ : state) {
        auto& appearance = pages.calendar->calendarAppearance();
        appearance.isWeekMode = false;
        pages.calendar->setCurrentDateSelected(pages.middle);
        pages.calendar->setCurrentDate(pages.middle);
        pages.grid->increaseYOffset(pages.grid->frame().height());
        pages.window->layoutIfNeeded();
        const double weeks = static_cast<double>(pages.grid->monthsViews()[1]->numberOfWeeks());
        const double open = 40 + weeks * pages.row + 25 + 10;
        double runWorst = 0;
        const auto frame = [&](const std::function<void()>& step) {
            const auto start = BenchClock::now();
            step();
            const double top = open + pages.grid->yOffset();
            pages.list->setFrame({ 0, top, 375, 603 - top });
            pages.window->layoutIfNeeded();
            pages.draw(*pages.screen->view());
            runWorst = std::max(runWorst, benchMsSince(start));
        };
        // The finger's way up to past the threshold, then the settling.
        const double drag = -(weeks * 0.5 * pages.row) - 30;
        for (int i = 0; i < kDragSteps; ++i)
            frame([&] { pages.grid->increaseYOffset(drag / kDragSteps); });
        bool settled = false;
        frame([&] { pages.grid->animateToWeekModeAnimation({}, [&](bool) { settled = true; }); });
        pages.clock->advance(KRCalendarMonthView::kPhasesDuration + 0.01);
        frame([&] {
            appearance.isWeekMode = true;
            if (auto selected = pages.calendar->currentDateSelected())
                pages.calendar->setCurrentDate(*selected);
        });
        if (!settled || !appearance.isWeekMode)
            benchFailed("the collapse from month to week", "the grid did not settle in week mode");
        worst = std::max(worst, runWorst);
        state.SetIterationTime(runWorst / 1000);
    }
    std::printf("the collapse from month to week: worst frame %.2f ms\n", worst);
    reportGoal("the collapse from month to week over 10,000 events, each frame (worst)", worst, kScreenFrameGoalMs, "ms");
}
BENCHMARK(BM_CollapseFromMonthToWeek)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

std::string dayTitle(int round, std::size_t i)
{
    return "第" + std::to_string(round) + "轮 日程 " + std::to_string(i) + " 需求评审与排期";
}

// Every busy-day event listed carries the title of this round.
bool listsRound(const std::vector<std::shared_ptr<OAEvent>>& listed, int round)
{
    const std::string prefix = "第" + std::to_string(round) + "轮 ";
    std::size_t renamed = 0;
    for (const auto& event : listed)
        renamed += event->title().value_or("").rfind(prefix, 0) == 0;
    return renamed >= std::size_t(kBusyDayEvents);
}

// The rows the table shows carry the list's first events, each its own.
bool showsFirstRows(KRCalendarEventListView& day)
{
    const auto table = day.tableView();
    const auto paths = table->indexPathsForVisibleRows();
    if (paths.empty())
        return false;
    for (const auto& path : paths) {
        auto cell = std::dynamic_pointer_cast<KRCalendarEventCell>(table->cellForRow(path));
        const auto row = static_cast<std::size_t>(path.row);
        if (!cell || row >= day.events().size() || cell->event() != day.events()[row]
            || cell->eventTitleLabel()->text() != day.events()[row]->title().value_or(""))
            return false;
    }
    return paths.front().row == 0;
}

void BM_DayOfTwoHundredEventsListed(benchmark::State& state)
{
    CalendarPages pages;
    auto& day = *pages.list->pages()[1];
    const auto table = day.tableView();
    const auto titleFont = platform::Font::systemFont(15);
    std::vector<double> listedTimes, everyRowTimes, titleTimes;
    std::size_t rows = 0;
    auto events = OAEventInMemDB::sharedInstance().eventsInDay(pages.busyDay);
    int round = 0;
    // Titles no one has measured yet, so that neither side finds them in the
    // text engine's cache. Renamed copies replace the stored events and the
    // index is rebuilt, as a synchronisation leaves the store before the list
    // hears of it, so the list shows the new titles.
    auto& store = OAEventInMemDB::sharedInstance();
    const auto retitle = [&] {
        ++round;
        for (std::size_t i = 0; i < events.size(); ++i) {
            events[i] = events[i]->copy();
            events[i]->setTitle(dayTitle(round, i));
        }
        store.saveEvents(events);
        store.setupLookupTable();
    };
    for (auto _ : state) {
        retitle();
        auto start = BenchClock::now();
        double heights = 0;
        for (const auto& event : events)
            heights += platform::measureText(event->title().value_or(""), titleFont, 375 - 90, 1).height;
        titleTimes.push_back(benchMsSince(start));
        benchmark::DoNotOptimize(heights);

        retitle();
        start = BenchClock::now();
        // The day asked of the store, ordered, and the table laid out with
        // its 200 rows and the cells it shows: the list as it first appears.
        day.setDate(pages.busyDay);
        day.reloadData();
        table->setContentOffset({ 0, 0 });
        pages.window->layoutIfNeeded();
        const double listed = benchMsSince(start);
        if (!showsFirstRows(day))
            benchFailed("a day of 200 events", "the table does not show the list's first rows");
        // Every other row laid out once, a screenful at a time.
        start = BenchClock::now();
        const double step = table->bounds().height();
        for (double y = step; y < table->contentSize().height; y += step) {
            table->setContentOffset({ 0, y });
            table->layoutIfNeeded();
        }
        const double everyRow = listed + benchMsSince(start);
        rows = day.events().size();
        if (!listsRound(day.events(), round))
            benchFailed("a day of 200 events", "the list does not show the titles the store holds");
        listedTimes.push_back(listed);
        everyRowTimes.push_back(everyRow);
        state.SetIterationTime(listed / 1000);
    }
    if (rows < kBusyDayEvents)
        benchFailed("a day of 200 events", "the day did not list its events");
    const double titles = benchMedian(titleTimes), listed = benchMedian(listedTimes), everyRow = benchMedian(everyRowTimes);
    std::printf("a day of %zu events listed and laid out: %.3f ms; with every row laid out: %.3f ms (%.2f x); "
                "its titles measured alone %.3f ms (medians)\n",
        rows, listed, everyRow, everyRow / titles, titles);
    reportGoal("a day of 200 events listed and laid out, as a multiple of measuring their titles", listed / titles,
        kDayListGoalRatio, "x");
}
BENCHMARK(BM_DayOfTwoHundredEventsListed)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
