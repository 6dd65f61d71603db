// The event screen opened from the calendar, against its goal:
//  (a) an event with 500 invitees, a note of 2,000 characters with 8
//      pictures and 8 files, and 100 comments, all in the local store:
//      from opening the screen by id to its first screen laid out and
//      drawn from the stored copy; goal under 16 ms (the median of the
//      runs, each a new screen).
#include "BenchGoal.h"

#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "contacts/Contact.h"
#include "files/OAFileCenterFile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TimeZone.h"
#include "platform/graphics/Canvas.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"
#include "store/LocalCache.h"
#include "support/TestHome.h"
#include "work/calendar/OAContact.h"
#include "work/calendar/OAEvent.h"
#include "work/calendar/OAEventManager.h"
#include "work/calendar/OAEventViewController.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using EventScreenClock = std::chrono::steady_clock;
// Held against the median of the runs, so a single slow run does not decide the result; the worst
// run is only printed.
constexpr double kEventScreenGoalMs = 16;

// Builds the event from a dictionary, with `start` in seconds. The id "big-1" set here is also the
// one the comments are saved under and the screen is opened by, so the three must change together.
std::shared_ptr<OAEvent> largeEvent(double start)
{
    // 320 accepted and 40 refused out of 500 leave 140 invitees in neither count.
    Json invited = { { "accepted", 320 }, { "refused", 40 }, { "total", 500 } };
    Json infos = Json::array();
    Json ids = Json::array();
    // Ids run from 2000 to 2499, and both arrays are filled in the same pass so that they list the
    // same people in the same order.
    for (int u = 0; u < 500; ++u) {
        const std::string id = std::to_string(2000 + u);
        ids.push_back(id);
        infos.push_back({ { "id", id }, { "fullname", "同事" + std::to_string(u) }, { "type", "0" } });
    }
    invited["singleInviteItems"] = ids;
    invited["singleInviteItemsInfo"] = infos;
    std::string note;
    // size() counts bytes, and each of these characters takes 3 in UTF-8, so 6,000 bytes stand for
    // 2,000 characters. The sentence has 28 characters (84 bytes); the loop stops after 72 copies,
    // at 6,048 bytes or 2,016 characters.
    while (note.size() < 2000 * 3)
        note += "请各部门负责人提前准备本季度的预算执行情况，会上逐项过。";
    Json pictures = Json::array();
    Json files = Json::array();
    for (int n = 0; n < 8; ++n) {
        pictures.push_back("http://127.0.0.1:9/files/pic-" + std::to_string(n));
        files.push_back({ { "id", "file-" + std::to_string(n) }, { "name", "预算附件" + std::to_string(n) + ".xlsx" },
            { "length", 20480 + n }, { "type", "4" } });
    }
    // Times go in as whole milliseconds: a start of 1,000 s becomes 1,000,000. The event lasts two
    // hours and was created a day before it starts, which is the virtual clock's present, as the
    // caller passes now plus 86,400.
    return OAEvent::eventWithDictionary({ { "id", "big-1" }, { "content", "季度预算讨论" },
        { "startAt", std::int64_t(start * 1000) }, { "endAt", std::int64_t((start + 7200) * 1000) },
        { "createdAt", std::int64_t((start - 86400) * 1000) }, { "inviteStatus", 1 }, { "isInvited", 1 },
        { "createdByIdInfo", { { "id", "1002" }, { "fullname", "李雷" }, { "type", "0" } } }, { "note", note },
        { "loc", "三楼大会议室" }, { "alert", 1 }, { "alertTime", -900000 }, { "invited", invited },
        { "attachments", pictures }, { "newAttachments", files },
        { "associateCustomer", { { "id", "7001" }, { "name", "华东精密制造有限公司" } } } });
}

// The authors' ids, 2000 to 2099, are all among the event's invitees. Comments are one second
// apart, oldest first, and the last four (96 to 99) are unread.
Json hundredComments(double start)
{
    Json comments = Json::array();
    for (int c = 0; c < 100; ++c)
        comments.push_back({ { "id", "c" + std::to_string(c) }, { "content", "第" + std::to_string(c) + "条回复：收到，会前准备好。" },
            { "unread", c >= 96 ? "1" : "0" }, { "createdAt", std::int64_t((start - 3600 + c) * 1000) },
            { "createdByIdInfo", { { "id", std::to_string(2000 + c) }, { "fullname", "同事" + std::to_string(c) }, { "type", "0" } } } });
    return comments;
}

double eventScreenMsSince(EventScreenClock::time_point start)
{
    return std::chrono::duration<double, std::milli>(EventScreenClock::now() - start).count();
}

void BM_LargeEventOpenedFromTheStore(benchmark::State& state)
{
    // Declared first, so destroyed last: the window, the screens and the clock are gone before the
    // temporary home is.
    testsupport::TempHome home;
    testsupport::VirtualClock clock;
    platform::TimeZone::setDefault("Asia/Shanghai");
    ServerEnvironment::instance().setEnviroment(0);
    // User 1001 is neither the event's creator (1002) nor one of the listed invitee ids.
    QZUser::currentUser().setUserId("1001");
    QZUser::currentUser().setOrganizationId("2001");
    auto& cache = LocalCache::instance();
    if (!cache.openCommonDB())
        benchFailed("the event screen", "the local store did not open");
    const double start = clock.now() + 86400;
    auto event = largeEvent(start);
    // An event read only in part would be cheaper to show and would flatter the figure, so the
    // counts are checked before anything is timed.
    if (!event || event->userInviteesInfo().size() != 500 || event->images().size() != 8 || event->files().size() != 8)
        benchFailed("the event screen", "the large event was not read whole");
    cache.insertEvent(*event);
    OAEventManager::sharedInstance().saveComments(hundredComments(start), "big-1");

    auto window = std::make_shared<platform::Window>();
    auto root = std::make_shared<platform::ViewController>();
    auto navigation = platform::NavigationController::create(root);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    // Laying out the empty root here keeps that cost out of the first timed run.
    window->layoutIfNeeded();
    std::vector<double> runs;
    std::size_t rows = 0;
    for (auto _ : state) {
        const auto begin = EventScreenClock::now();
        auto screen = OAEventViewController::create();
        // The id is given before the push, so the screen already has it when the push and the
        // layout ask for its view.
        screen->setSigninId("big-1");
        navigation->pushViewController(screen, false);
        window->layoutIfNeeded();
        // The canvas is made anew in each run, inside the timed span, so its allocation counts
        // towards the goal.
        platform::Canvas canvas(window->bounds().size, 2);
        platform::ViewRenderer::draw(*window, canvas);
        // Taken before the checks and the row count below, which therefore add nothing to the
        // figure.
        const double ms = eventScreenMsSince(begin);
        runs.push_back(ms);
        // The framework expects seconds: 12 ms is passed as 0.012.
        state.SetIterationTime(ms / 1000);
        if (!screen->event() || screen->allComments().size() != 100)
            benchFailed("the event screen", "the stored event or its comments did not show");
        // Started again from zero in each run, so the printed number is the rows of one screen and
        // not a sum over the runs.
        rows = 0;
        for (int s = 0; s < screen->tableView()->numberOfSections(); ++s)
            rows += std::size_t(screen->tableView()->numberOfRows(s));
        state.PauseTiming();
        // Back to the root, so the next run pushes onto the same stack as this one did.
        navigation->popViewController(false);
        window->layoutIfNeeded();
        state.ResumeTiming();
    }
    // Both figures below rely on the sorted order: with 15 runs the median is index 7, the eighth
    // smallest, and back() is the slowest.
    std::sort(runs.begin(), runs.end());
    const double median = runs[runs.size() / 2];
    std::printf("an event of 500 invitees, a 2,000-character note, 8 pictures, 8 files and 100 comments opened from the "
                "store: median %.2f ms, worst %.2f ms (%zu rows)\n",
        median, runs.back(), rows);
    reportGoal("the event screen of a large stored event, opened to its first screen laid out and drawn", median,
        kEventScreenGoalMs, "ms");
    cache.removeAllEvents();
    cache.closeDB();
}
BENCHMARK(BM_LargeEventOpenedFromTheStore)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
