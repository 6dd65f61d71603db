// The project's activity feed and member list at scale, each figure against a
// limit:
//  (a) a feed of 2,000 activities (80 pages, pictures and files in half): a
//      like's answer to the redrawn row, one activity measured again (goal:
//      under 16 ms).
//  (b) the layouts of the 2,000 activities against measuring their texts
//      alone with the text engine in the same run (goal: 1.5x or less).
//  (c) a member list of 3,000 members opened to its first drawn frame,
//      against looking the 3,000 up in the contact book alone (goal: 2x or
//      less).
#include "BenchGoal.h"
#include "BenchTime.h"

#include "SDK/NetClient/QZUser.h"
#include "SDK/categories/StringDateDisplay.h"
#include "contacts/QZContactDoc.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"
#include "projects/KVDActivityTableViewDelegator.h"
#include "projects/KVDGroupMemberViewController.h"
#include "projects/KVDProjectActivityFram.h"
#include "tasks/KVDProject.h"
#include "tasks/KVDProjectActivity.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

// The printed texts and goal names below spell out 2,000 and 3,000 by hand, so changing either
// count means changing those strings too.
constexpr int kFeedActivities = 2000;
constexpr int kListMembers = 3000;
constexpr double kFeedFrameMs = 16;
constexpr double kFrameGoalRatio = 1.5;
constexpr double kMemberGoalRatio = 2;

// `salt` makes every text new to the text engine's caches.
Json feedActivityJson(int n, const std::string& salt, Json likes = Json::array())
{
    static const char* const kWords[] = { "首页", "改版", "接口", "联调", "测试", "发布", "设计稿", "评审通过", "文案", "优化", "Review", "API" };
    std::string text;
    // Activity n gets n % 23 + 1 words, from 1 to 23, so the texts differ in length and wrap to
    // different heights. For n = 3 the start index is 21 % 12 = 9, giving words 9, 10, 11 and then
    // 0.
    for (int w = 0; w <= n % 23; ++w)
        text += kWords[(n * 7 + w) % 12];
    // Each activity is one minute older than the one before it, so the feed runs from newest to
    // oldest. The 40 author names repeat through the feed; the salt goes into the name and the
    // content.
    Json a { { "id", "a" + std::to_string(n) }, { "createdAt", std::to_string(1765766400000LL - n * 60000LL) },
        { "createdByIdInfo", { { "id", "u" + std::to_string(n % 40) }, { "fullname", "同事" + std::to_string(n % 40) + salt } } },
        { "content", text + " " + std::to_string(n) + salt }, { "commentCount", std::to_string(n % 5) }, { "likeList", likes } };
    // Even activities carry 1 to 7 pictures and one file: n = 12 gets 1 + 12 % 7 = 6 pictures. Odd
    // ones have neither key at all, which makes activity 3, the one liked below, a row of text
    // only.
    if (n % 2 == 0) {
        Json pictures = Json::array();
        for (int p = 0; p < 1 + n % 7; ++p)
            pictures.push_back("http://files.example/p" + std::to_string(p));
        a["attachments"] = pictures;
        a["newAttachments"] = Json::array({ { { "id", "f" + std::to_string(n) }, { "name", "方案" + std::to_string(n) + ".docx" } } });
    }
    return a;
}

std::vector<std::shared_ptr<KVDProjectActivity>> feedActivities(const std::string& salt)
{
    std::vector<std::shared_ptr<KVDProjectActivity>> out;
    out.reserve(kFeedActivities);
    for (int n = 0; n < kFeedActivities; ++n)
        out.push_back(QRBModel::objectWithDictionary<KVDProjectActivity>(feedActivityJson(n, salt)));
    return out;
}

// Every text a layout measures, measured alone.
void measureFeedTexts(const std::vector<std::shared_ptr<KVDProjectActivity>>& activities, double width)
{
    // These fonts and widths stand for the ones the layout measures with. If the layout's change,
    // these must follow, or the ratio compares two different amounts of work.
    const platform::Font f14 = platform::Font::systemFont(14), f11 = platform::Font::systemFont(11), f15 = platform::Font::systemFont(15);
    for (const auto& a : activities) {
        // The width of 100000 keeps a name or date from ever reaching the edge, so it is measured
        // as one unbroken line.
        benchmark::DoNotOptimize(platform::measureText(a->createdByIdInfo()->fullname(), f14, 100000, 1));
        benchmark::DoNotOptimize(platform::measureText(formatedDateString(a->createdAt()), f11, 100000, 1));
        // Only the content wraps. At the width of 375 used below it gets 375 - 108 = 267.
        benchmark::DoNotOptimize(platform::measureText(a->content(), f15, width - 108));
    }
}

// A window with one screen whose table is driven by the feed delegator. The table takes its size
// from the screen's bounds, so it is made only after the screen has been put in the window.
struct FeedScreen {
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<platform::ViewController> screen = std::make_shared<platform::ViewController>();
    std::shared_ptr<platform::TableView> table;
    std::shared_ptr<KVDActivityTableViewDelegator> feed = std::make_shared<KVDActivityTableViewDelegator>();

    FeedScreen()
    {
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        table = std::make_shared<platform::TableView>(screen->view()->bounds());
        screen->view()->addSubview(table);
        feed->setTableView(table);
        feed->setProjectId("p1");
    }
    // Members are destroyed in reverse order, the feed first and the window last, so the screen is
    // taken out of the window before the table and its delegator are released.
    ~FeedScreen() { window->setRootViewController(nullptr); }
    // Layout comes before rendering so that the picture shows the rows as they stand after the
    // last change. The rendered result goes to DoNotOptimize so the drawing cannot be dropped as
    // unused.
    void frame()
    {
        screen->view()->layoutIfNeeded();
        benchmark::DoNotOptimize(platform::ViewRenderer::render(*screen->view()));
    }
};

void BM_FeedLikeToRedrawnRow(benchmark::State& state)
{
    // The same id appears as createdById in the like built below, so the like counts as the
    // current user's own.
    QZUser::currentUser().setUserId(std::string("u1"));
    FeedScreen screen;
    screen.feed->setActivities(feedActivities(""));
    screen.feed->refreshUI();
    // The first frame is drawn outside the timing, so the loop pays for a change to a feed already
    // on screen and not for its first layout.
    screen.frame();
    double med = 0;
    BenchRuns medRuns;
    std::size_t measuredPerLike = 0;
    int n = 0;
    // The first pass has n = 0 and sends a like, the second sends an empty list, and so on.
    // Activity 3 starts without likes, so each pass really changes the row.
    for (auto _ : state) {
        // The server's copy of the fourth activity, liked or not by turns.
        const Json likes = (n++ % 2) ? Json::array() : Json::array({ { { "createdById", "u1" } } });
        // The empty salt matches the one the feed was filled with, so the fresh copy differs from
        // the shown activity only in its likes. It is built before the clock starts, which keeps
        // the JSON work out of the figure.
        auto fresh = QRBModel::objectWithDictionary<KVDProjectActivity>(feedActivityJson(3, "", likes));
        const std::size_t before = screen.feed->framesComputed();
        const auto start = BenchClock::now();
        screen.feed->takeLikedActivity(fresh);
        screen.frame();
        const double ms = benchMsSince(start);
        measuredPerLike = screen.feed->framesComputed() - before;
        med = medRuns.add(ms);
        state.SetIterationTime(ms / 1000);
        // Work the like left queued is run here, after the time was taken, so that it does not
        // fall into the next pass.
        while (platform::RunLoop::main().runOnce()) { }
    }
    std::printf("2,000 activities: a like's answer to the redrawn row %.2f ms, %zu activity measured again\n", med, measuredPerLike);
    // A count of 0 fails as well: it would mean the liked row was not measured anew.
    if (measuredPerLike != 1)
        benchFailed("a like in the feed", "more than the liked activity was measured again");
    reportGoal("a like in a feed of 2,000 activities to the redrawn row, one activity measured", med, kFeedFrameMs, "ms");
}
// Manual time makes the library use the seconds given to SetIterationTime, hence the division by
// 1000. Twenty passes give ten likes and ten likes taken back.
BENCHMARK(BM_FeedLikeToRedrawnRow)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FeedFrames(benchmark::State& state)
{
    const double width = 375;
    double medFrames = 0, medTexts = 0;
    BenchRuns medFramesRuns, medTextsRuns;
    int run = 0;
    for (auto _ : state) {
        // Two sets with different salts, #0 and #1 in the first pass, #2 and #3 in the second.
        // With one shared set, the layouts would fill the text caches and the texts measured after
        // them would look too cheap.
        const auto forFrames = feedActivities(" #" + std::to_string(run++));
        const auto forTexts = feedActivities(" #" + std::to_string(run++));
        auto start = BenchClock::now();
        // A new layout is built for each activity and its height read, so nothing is carried over
        // from one activity to the next.
        for (const auto& a : forFrames)
            benchmark::DoNotOptimize(KVDProjectActivityFram(a, width).cellHeight());
        const double frames = benchMsSince(start);
        start = BenchClock::now();
        measureFeedTexts(forTexts, width);
        const double texts = benchMsSince(start);
        medFrames = medFramesRuns.add(frames);
        medTexts = medTextsRuns.add(texts);
        state.SetIterationTime(frames / 1000);
    }
    std::printf("2,000 activities: layouts %.2f ms, their texts measured alone %.2f ms\n", medFrames, medTexts);
    // The figure reported next divides by this time, so a zero is caught first.
    if (medTexts <= 0)
        benchFailed("the feed's layouts", "measuring the texts took no time");
    reportGoal("layouts of 2,000 activities, as a multiple of measuring their texts alone", medFrames / medTexts, kFrameGoalRatio, "");
}
BENCHMARK(BM_FeedFrames)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MemberListOpen(benchmark::State& state)
{
    auto& me = QZUser::currentUser();
    me.setUserId(std::string("m0"));
    me.setOrganizationId(std::string("3003"));
    auto& doc = QZContactDoc::instance();
    // Closed before it is opened, so the contact book is opened anew with the user and
    // organisation set above.
    doc.closeContactDoc();
    doc.openContactDoc();
    doc.waitForMerges();
    Json entries = Json::array();
    Json leaders = Json::array(), members = Json::array();
    for (int i = 0; i < kListMembers; ++i) {
        const std::string id = "m" + std::to_string(i);
        // The first ten members are leaders and the other 2,990 participants. All of them also go
        // into the contact book under the same ids, so each lookup has an entry to find.
        entries.push_back({ { "id", id }, { "type", "1" }, { "status", "1" }, { "fullname", "成员" + std::to_string(i) } });
        (i < 10 ? leaders : members).push_back({ { "id", id }, { "fullname", "成员" + std::to_string(i) } });
    }
    // The merge is waited for and the run loop emptied before any timing, or the first opening
    // would compete with the merge and might find members not yet stored.
    doc.mergeContacts(entries, true);
    doc.waitForMerges();
    while (platform::RunLoop::main().runOnce()) { }
    auto project = QRBModel::objectWithDictionary<KVDProject>({ { "id", "p1" }, { "leadersInfo", leaders }, { "participatorsInfo", members } });
    // The ids are built beforehand so that making the strings does not count as lookup time, which
    // would flatter the ratio.
    std::vector<std::string> ids;
    for (int i = 0; i < kListMembers; ++i)
        ids.push_back("m" + std::to_string(i));

    double med = 0, medLookups = 0;

    BenchRuns medRuns, medLookupsRuns;
    std::vector<double> opens;
    for (auto _ : state) {
        // Each pass gets its own window and navigation, laid out before the clock starts, so only
        // making, pushing and drawing the list is timed.
        auto window = std::make_shared<platform::Window>();
        auto opener = std::make_shared<platform::ViewController>();
        auto navigation = platform::NavigationController::create(opener);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        auto start = BenchClock::now();
        auto list = std::make_shared<KVDGroupMemberViewController>();
        list->setDataModel(project);
        navigation->pushViewController(list, false);
        window->layoutIfNeeded();
        benchmark::DoNotOptimize(platform::ViewRenderer::render(*window));
        const double ms = benchMsSince(start);
        // The lookups follow the opening on purpose: run first, they would already have touched
        // the same 3,000 entries before the cold opening.
        start = BenchClock::now();
        for (const auto& id : ids)
            benchmark::DoNotOptimize(doc.getUserWithId(id));
        const double lookups = benchMsSince(start);
        opens.push_back(ms);
        med = medRuns.add(ms);
        medLookups = medLookupsRuns.add(lookups);
        state.SetIterationTime(ms / 1000);
        // The list is taken off the window and the queued work run before the next pass starts
        // with a new window.
        window->setRootViewController(nullptr);
        while (platform::RunLoop::main().runOnce()) { }
    }
    std::printf("a member list of 3,000: opened to its first frame %.2f ms; the 3,000 looked up alone %.2f ms\n", med, medLookups);
    // Opening the list is done once at a time: the first, cold opening and
    // the median say what the user waits for, beside the median of the fastest lookups.
    if (!opens.empty()) {
        // Taken before the sort, which loses the order of the openings. With five passes the
        // median is then the element at index 2.
        const double first = opens.front();
        std::sort(opens.begin(), opens.end());
        std::printf("  the list's first opening %.2f ms, median %.2f ms (%.2fx and %.2fx the lookups)\n", first,
            opens[opens.size() / 2], first / medLookups, opens[opens.size() / 2] / medLookups);
    }
    if (medLookups <= 0)
        benchFailed("the member list", "looking the members up took no time");
    reportGoal("a member list of 3,000 opened to its first frame, as a multiple of looking them up", med / medLookups, kMemberGoalRatio, "");
    doc.closeContactDoc();
}
BENCHMARK(BM_MemberListOpen)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
