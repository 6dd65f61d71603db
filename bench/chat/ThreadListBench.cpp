// The conversation list with 1,000 conversations: the list loaded from the
// store and its first screen of rows laid out (goal under 20 ms), and one
// pushed message's change of a conversation, sorted in and reloaded with
// the rows laid out again (goal under 3 ms). The program's main is the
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

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kConversations = 1000;
constexpr std::int64_t kFirstUpdateMs = 1772452800000;

struct ListScreen : ChatBenchScreen {
    std::vector<std::shared_ptr<Thread>> threads;
};

// 1,000 conversations of every kind, a tenth pinned, in the open store (the
// chat room's benchmark may have opened it first; else a home of this
// file's own, signed in as 9101).
ListScreen& listScreen()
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
        static const char* types[] = { "1", "2", "2", "11", "3", "7" };
        for (int i = 0; i < kConversations; ++i) {
            Thread::Fields f;
            f.targetId = "list" + std::to_string(i);
            f.targetType = types[i % 6];
            f.title = "会话" + std::to_string(i);
            f.update = std::to_string(kFirstUpdateMs + std::int64_t(i) * 37000 % 86400000);
            f.lastMsg = i % 3 ? "下午三点在三楼会议室开会，请准时参加" : "收到";
            f.unread = std::to_string(i % 7 == 0 ? 150 : i % 5);
            f.pinned = i % 10 == 0 ? "1" : "0";
            f.status = "0";
            f.notify = i % 4 ? "1" : "0";
            f.msgDraft = i % 13 == 0 ? "还没写完" : "";
            f.lastMsgStatus = i % 17 == 0 ? 3 : 2;
            f.bHasAtMe = i % 19 == 0;
            made.threads.push_back(std::make_shared<Thread>(std::move(f)));
        }
        store.saveThreadMsgList(made.threads);
        if (store.queryMsgLists().size() < static_cast<std::size_t>(kConversations))
            benchFailed("conversation list", "the conversations were not listed");
        QZThreadViewController::registerInterfaces();
        static_cast<ChatBenchScreen&>(made) = makeChatBenchScreen();
        return made;
    }();
    return s;
}

std::shared_ptr<QZThreadViewController> openList(ListScreen& s)
{
    auto list = QZThreadViewController::create();
    s.stack->pushViewController(list, false);
    s.window->layoutIfNeeded();
    list->tableView()->layoutIfNeeded();
    if (list->allThreads().size() < static_cast<std::size_t>(kConversations) || list->tableView()->visibleCells().empty())
        benchFailed("conversation list", "no rows were laid out");
    return list;
}

void conversationListOpen(benchmark::State& state)
{
    auto& s = listScreen();
    double total = 0;
    for (auto _ : state) {
        const auto start = ChatBenchClock::now();
        auto list = openList(s);
        total += chatBenchMsSince(start);
        state.PauseTiming();
        s.stack->popToRootViewController(false);
        chatBenchSettle();
        state.ResumeTiming();
    }
    const double ms = state.iterations() ? total / static_cast<double>(state.iterations()) : 0;
    reportGoal("conversation list of 1,000 loaded, first screen of rows laid out", ms, 20, "ms");
}

void pushedMessageChangesItsConversation(benchmark::State& state)
{
    auto& s = listScreen();
    auto list = openList(s);
    std::int64_t newest = kFirstUpdateMs + 86400000;
    std::size_t next = 0;
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // An unpinned conversation from far down the list gets a message.
        auto thread = s.threads[(next * 7 + 3) % s.threads.size()];
        if (thread->pinned() == "1")
            thread = s.threads[(next * 7 + 4) % s.threads.size()];
        ++next;
        thread->withFields([&](Thread::Fields& f) {
            f.update = std::to_string(++newest);
            f.lastMsg = "新消息";
            f.unread = std::to_string(std::atoi(f.unread.c_str()) + 1);
        });
        state.ResumeTiming();
        const auto start = ChatBenchClock::now();
        list->onChatChanged(thread);
        list->tableView()->layoutIfNeeded();
        total += chatBenchMsSince(start);
    }
    const double ms = state.iterations() ? total / static_cast<double>(state.iterations()) : 0;
    reportGoal("a pushed message's change sorted into 1,000 conversations and reloaded", ms, 3, "ms");
    s.stack->popToRootViewController(false);
    chatBenchSettle();
}

} // namespace

BENCHMARK(conversationListOpen)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(pushedMessageChangesItsConversation)->Unit(benchmark::kMillisecond)->Iterations(200);
