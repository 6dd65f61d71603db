// The chat room over a large store: opening a conversation of 100,000
// messages (in a database of 1,000,000) until the first screen of rows is
// laid out and drawn, the first room of the process (printed) and the
// median of the opens after it (goal a frame, 16 ms), printed beside the
// store's read of the same first page; and putting a page of 20 older
// messages in front of 1,000 listed ones, keeping the place (goal under
// 10 ms).
#include "BenchChatStore.h"
#include "BenchGoal.h"
#include "ChatBenchScreen.h"

#include "SDK/customViews/PullRefreshTableView.h"
#include "chat/ChatCell.h"
#include "chat/QZChatRoom.h"
#include "chat/QZThreadViewController.h"
#include "chat/Status.h"
#include "chat/Thread.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "store/LocalCache.h"
#include "support/TestHome.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t kStartMs = kBenchChatStartMs;
constexpr int kRows = 1000000;
constexpr const char* kBig = kBenchBigChat;
constexpr int kListed = 1000;
constexpr int kOlderPage = 20;

struct Figures {
    double firstOpenMs = 0;
    double openMs = 0;
    double pageReadMs = 0;
    double olderPageMs = 0;
    double buildSeconds = 0;
} figures;

// The IM database of user 9001, built once per run in this program's own
// sandbox.
void buildDatabase()
{
    const auto start = BenchClock::now();
    fillBenchChatStore(kRows);
    figures.buildSeconds = std::chrono::duration<double>(BenchClock::now() - start).count();
}

using Screen = ChatBenchScreen;

// Signed in as 9001 with the big database open and a window whose stack
// the rooms are pushed on.
Screen& screen()
{
    static testsupport::TempHome home;
    static Screen s = [] {
        chatBenchSignIn(home.path(), "9001", "2002");
        buildDatabase();
        auto& store = LocalCache::instance();
        if (!store.openCommonDB() || !store.openIMDB())
            benchFailed("chat room database", "the store did not open");
        store.waitForIntegrityChecks();
        if (store.queryMessage(kBig, 1).empty())
            benchFailed("chat room database", "the big conversation is empty");
        QZChatRoom::registerInterfaces();
        return makeChatBenchScreen();
    }();
    return s;
}

std::shared_ptr<Thread> bigThread()
{
    auto thread = std::make_shared<Thread>();
    thread->setTargetId(kBig);
    thread->setTargetType("1");
    thread->setTitle("大群");
    return thread;
}

// Pushed without animation; returns once the first screen of rows is laid out.
std::shared_ptr<QZChatRoom> openBig(Screen& s)
{
    auto room = QZChatRoom::create();
    room->setThread(bigThread());
    s.stack->pushViewController(room, false);
    s.window->layoutIfNeeded();
    room->tableView()->layoutIfNeeded();
    if (room->allMsg().empty() || room->tableView()->visibleCells().empty())
        benchFailed("chat room opening", "no rows were laid out");
    return room;
}

void close(Screen& s)
{
    s.stack->popToRootViewController(false);
    chatBenchSettle();
}

// The first open of the process is the first room of a session, after the
// conversation list was drawn: the room's cells, pictures and first page are
// made and read for the first time. It is kept beside the median of the
// opens after it.
void chatRoomOpen(benchmark::State& state)
{
    auto& s = screen();
    // As in the app, where the first room is opened from the conversation
    // list the launch has drawn: the process has drawn a screen already.
    QZThreadViewController::registerInterfaces();
    s.stack->pushViewController(QZThreadViewController::create(), false);
    s.window->layoutIfNeeded();
    chatBenchDraw(s);
    close(s);
    std::vector<double> runs;
    for (auto _ : state) {
        state.PauseTiming();
        // Every open measures its rows afresh.
        ChatCell::clearHeightCache();
        state.ResumeTiming();
        const auto start = BenchClock::now();
        auto room = openBig(s);
        chatBenchDraw(s);
        runs.push_back(benchMsSince(start));
        state.PauseTiming();
        close(s);
        state.ResumeTiming();
    }
    if (runs.empty())
        return;
    figures.firstOpenMs = runs.front();
    runs.erase(runs.begin());
    figures.openMs = benchMedian(runs);
}

void storeFirstPage(benchmark::State& state)
{
    screen();
    auto& store = LocalCache::instance();
    double total = 0;
    for (auto _ : state) {
        const auto start = BenchClock::now();
        auto page = store.queryMessage(kBig, QZChatRoom::kPageSize);
        total += benchMsSince(start);
        benchmark::DoNotOptimize(page);
    }
    figures.pageReadMs = state.iterations() ? total / static_cast<double>(state.iterations()) : 0;
}

void olderPageWithThousandListed(benchmark::State& state)
{
    auto& s = screen();
    auto& store = LocalCache::instance();
    auto room = openBig(s);
    const auto listed = store.queryMessage(kBig, kListed);
    // Older than anything listed, as the server's history gives them.
    std::vector<std::shared_ptr<Status>> older;
    for (int i = 0; i < kOlderPage; ++i) {
        auto msg = std::make_shared<Status>();
        msg->setStatusId("h" + std::to_string(i));
        msg->setContentType("0");
        msg->setContent(R"({"text":"更早的消息","type":"0"})");
        msg->setCreated_at(std::to_string(kStartMs - (kOlderPage - i) * 1000));
        msg->setSourceId("2001");
        msg->setTargetId(kBig);
        msg->setTargetType("1");
        msg->setSyncStatus(Status::kSyncSent);
        older.push_back(msg);
    }
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        room->setAllMsgs(listed);
        room->tableView()->layoutIfNeeded();
        room->tableView()->setContentOffset({ 0, 0 }, false);
        state.ResumeTiming();
        const auto start = BenchClock::now();
        const int added = room->addOlderPage(older);
        room->tableView()->layoutIfNeeded();
        total += benchMsSince(start);
        if (added != kOlderPage)
            benchFailed("older page", "the page was not put in front");
    }
    figures.olderPageMs = state.iterations() ? total / static_cast<double>(state.iterations()) : 0;
    close(s);
}

} // namespace

// The room's opens first: its first is the first room of the process.
BENCHMARK(chatRoomOpen)->Unit(benchmark::kMillisecond)->Iterations(31);
BENCHMARK(storeFirstPage)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(olderPageWithThousandListed)->Unit(benchmark::kMillisecond)->Iterations(30);

int main(int argc, char** argv)
{
    platform::RunLoop::main().bindToCurrentThread();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("the database of %d messages was built in %.1f s\n", kRows, figures.buildSeconds);
    std::printf("store's first page of %d (100,000-message conversation): %.2f ms\n", QZChatRoom::kPageSize, figures.pageReadMs);
    // One opening, just after the million rows were written: its goal line is
    // bench_firstopen's, the median of five fresh processes.
    std::printf("first chat room of this process opened, first screen of rows laid out and drawn (100,000 in the "
                "conversation), one opening: %.2f ms\n",
        figures.firstOpenMs);
    // Opened again, it is a warm screen: within a frame.
    reportGoal("chat room opened again, laid out and drawn, median (100,000 in the conversation)", figures.openMs, 16,
        "ms");
    reportGoal("older page of 20 put in front of 1,000 listed", figures.olderPageMs, 10, "ms");
    reportThreadListFigures();
    LocalCache::instance().closeDB();
    return 0;
}
