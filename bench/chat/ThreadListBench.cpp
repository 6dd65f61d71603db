// The conversation list at 1,000 / 10,000 / 50,000 conversations (the sizes
// are the benchmarks' arguments; the curve is printed): the list loaded from
// the store, its first screen of rows laid out and drawn (goal under 20 ms at
// 1,000), and one pushed message's change of a conversation moved into its
// place, its rows filled again and the screen drawn (goal under 3 ms at
// 50,000). Each figure is the median of its runs. The program's main is the
// chat room's benchmark: this file reports its goals from its own runs.
#include "BenchGoal.h"
#include "ChatBenchScreen.h"

#include "chat/QZThreadViewController.h"
#include "chat/Thread.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "store/LocalCache.h"
#include "support/TestHome.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t kFirstUpdateMs = 1772452800000;
constexpr int kSizes[] = { 1000, 10000, 50000 };

// Size → median, per line.
std::map<int, double> openFigures, changeFigures;


struct ListScreen : ChatBenchScreen {
    std::vector<std::shared_ptr<Thread>> threads;
};

Thread::Fields conversation(int i)
{
    static const char* types[] = { "1", "2", "2", "11", "3", "7" };
    Thread::Fields f;
    f.targetId = "list" + std::to_string(i);
    f.targetType = types[i % 6];
    f.title = "会话" + std::to_string(i);
    f.update = std::to_string(kFirstUpdateMs + std::int64_t(i) * 37000 % 86400000);
    f.lastMsg = i % 3 ? "下午三点在三楼会议室开会，请准时参加" : "收到";
    f.unread = std::to_string(i % 7 == 0 ? 150 : i % 5);
    f.pinned = i % 10 == 0 && i < 1000 ? "1" : "0";
    f.status = "0";
    f.notify = i % 4 ? "1" : "0";
    f.msgDraft = i % 13 == 0 ? "还没写完" : "";
    f.lastMsgStatus = i % 17 == 0 ? 3 : 2;
    f.bHasAtMe = i % 19 == 0;
    return f;
}

// Conversations of every kind, a hundred pinned, in the open store (the chat
// room's benchmark may have opened it first; else a home of this file's own,
// signed in as 9101), grown to `count` as the sizes ask.
ListScreen& listScreen(int count)
{
    static testsupport::TempHome* home = nullptr;
    static ListScreen s = [] {
        auto& store = LocalCache::instance();
        if (!store.hasThreadList()) {
            home = new testsupport::TempHome();
            chatBenchSignIn(home->path(), "9101", "2102");
            if (!store.openCommonDB() || !store.openIMDB())
                benchFailed("conversation list", "the store did not open");
            store.waitForIntegrityChecks();
        }
        ListScreen made;
        QZThreadViewController::registerInterfaces();
        static_cast<ChatBenchScreen&>(made) = makeChatBenchScreen();
        return made;
    }();
    auto& store = LocalCache::instance();
    if (static_cast<int>(s.threads.size()) < count) {
        std::vector<std::shared_ptr<Thread>> added;
        for (int i = static_cast<int>(s.threads.size()); i < count; ++i)
            added.push_back(std::make_shared<Thread>(conversation(i)));
        store.saveThreadMsgList(added);
        s.threads.insert(s.threads.end(), added.begin(), added.end());
    }
    if (store.queryMsgLists().size() < static_cast<std::size_t>(count))
        benchFailed("conversation list", "the conversations were not listed");
    return s;
}

std::shared_ptr<QZThreadViewController> openList(ListScreen& s, int count)
{
    auto list = QZThreadViewController::create();
    s.stack->pushViewController(list, false);
    s.window->layoutIfNeeded();
    list->tableView()->layoutIfNeeded();
    if (list->allThreads().size() < static_cast<std::size_t>(count) || list->tableView()->visibleCells().empty())
        benchFailed("conversation list", "no rows were laid out");
    return list;
}

void conversationListOpen(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    auto& s = listScreen(count);
    std::vector<double> runs;
    for (auto _ : state) {
        const auto start = BenchClock::now();
        auto list = openList(s, count);
        chatBenchDraw(s);
        runs.push_back(benchMsSince(start));
        state.PauseTiming();
        s.stack->popToRootViewController(false);
        chatBenchSettle();
        state.ResumeTiming();
    }
    openFigures[count] = benchMedian(runs);
    state.counters["median_ms"] = openFigures[count];
}

void pushedMessageChangesItsConversation(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    auto& s = listScreen(count);
    auto list = openList(s, count);
    chatBenchDraw(s);
    static std::int64_t newest = kFirstUpdateMs + 86400000;
    std::size_t next = 0;
    std::vector<double> runs;
    for (auto _ : state) {
        state.PauseTiming();
        // An unpinned conversation from anywhere in the list gets a message.
        auto thread = s.threads[(next * 7919 + 3) % s.threads.size()];
        if (thread->pinned() == "1")
            thread = s.threads[(next * 7919 + 4) % s.threads.size()];
        ++next;
        thread->withFields([&](Thread::Fields& f) {
            f.update = std::to_string(++newest);
            f.lastMsg = "新消息";
            f.unread = std::to_string(std::atoi(f.unread.c_str()) + 1);
        });
        state.ResumeTiming();
        const auto start = BenchClock::now();
        list->onChatChanged(thread);
        list->tableView()->layoutIfNeeded();
        chatBenchDraw(s);
        runs.push_back(benchMsSince(start));
    }
    changeFigures[count] = benchMedian(runs);
    state.counters["median_ms"] = changeFigures[count];
    s.stack->popToRootViewController(false);
    chatBenchSettle();
}

} // namespace

// Called by the program's main after the runs.
void reportThreadListFigures()
{
    if (!openFigures.empty()) {
        std::printf("conversation list opened, laid out and drawn (median):");
        for (auto [count, ms] : openFigures)
            std::printf("  %d: %.2f ms", count, ms);
        std::printf("\n");
    }
    if (!changeFigures.empty()) {
        std::printf("one pushed change moved in, filled and drawn (median):");
        for (auto [count, ms] : changeFigures)
            std::printf("  %d: %.3f ms", count, ms);
        std::printf("\n");
    }
    if (openFigures.count(1000))
        reportGoal("conversation list of 1,000 loaded, first screen of rows laid out and drawn", openFigures[1000], 20,
            "ms");
    if (changeFigures.count(50000))
        reportGoal("a pushed message's change moved into 50,000 conversations, filled and drawn", changeFigures[50000],
            3, "ms");
}

BENCHMARK(conversationListOpen)->Unit(benchmark::kMillisecond)->Iterations(15)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2]);
BENCHMARK(pushedMessageChangesItsConversation)->Unit(benchmark::kMillisecond)->Iterations(200)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2]);
