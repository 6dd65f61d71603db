// The history around a message and its search: an older page of 20 merged
// in front of 1,000 listed rows and laid out keeping the place (goal under
// 5 ms); 1,000 search hits read, measured and linked in their rows (goal
// under 50 ms).
#include "BenchGoal.h"
#include "ChatBenchScreen.h"

#include <nlohmann/json.hpp>

#include "SDK/customViews/PullRefreshTableView.h"
#include "chat/ChatMessageHistoryCellTableViewCell.h"
#include "chat/ChatMsgSearchResult.h"
#include "chat/ChatRoomHistoryViewController.h"
#include "chat/Status.h"
#include "chat/Thread.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "support/TestHome.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr std::int64_t kHistoryStartMs = 1772452800000;
constexpr int kHistoryListed = 1000;
constexpr int kHistoryPage = 20;
constexpr int kSearchHits = 1000;

// Message i is stamped 30 s after the one before it, so h20 lies 600,000 ms past the start. Every
// fourth comes from 9001, the signed-in user, and the others from 9002.
Json historyMessage(int i)
{
    // The content travels as JSON text inside the JSON message, which is why it is dumped to a
    // string below.
    const Json content = { { "text", "第" + std::to_string(i) + "条：下午的评审改到四点，地点还是三楼会议室。" }, { "type", "0" } };
    return { { "id", "h" + std::to_string(i) }, { "createdAt", std::to_string(kHistoryStartMs + std::int64_t(i) * 30000) },
        { "contentType", "0" }, { "content", content.dump() }, { "sourceId", i % 4 == 0 ? "9001" : "9002" },
        { "sourceType", "2" }, { "targetId", "g1" }, { "targetType", "1" } };
}

ChatBenchScreen& historyScreen()
{
    // Constructed before the screen, so it is destroyed after it: function statics go in reverse
    // order.
    static testsupport::TempHome home;
    // Runs on the first call alone, so both benchmarks share one sign-in and one window, whichever
    // runs first.
    static ChatBenchScreen s = [] {
        chatBenchSignIn(home.path(), "9001", "2002");
        ChatRoomHistoryViewController::registerInterfaces();
        ChatMessageHistoryCellTableViewCell::registerInterface();
        return makeChatBenchScreen();
    }();
    return s;
}

void historyOlderPage(benchmark::State& state)
{
    auto& s = historyScreen();
    // A screen without an anchor asks the server for nothing by itself.
    auto screen = ChatRoomHistoryViewController::create();
    auto thread = std::make_shared<Thread>();
    thread->setTargetId("g1");
    thread->setTargetType("1");
    thread->setTitle("大群");
    screen->setThread(thread);
    s.stack->pushViewController(screen, false);
    s.window->layoutIfNeeded();

    Json listed = Json::array();
    // Lists h20 to h1019, leaving h0 to h19 free for the older page.
    for (int i = kHistoryPage; i < kHistoryPage + kHistoryListed; ++i)
        listed.push_back(historyMessage(i));
    // The page as the server gives it: the 20 before the first row and the
    // anchor itself.
    Json page = Json::array();
    // The inclusive bound gives 21 items, h0 to h20. The last is also the first listed row, so the
    // merge has a duplicate to drop.
    for (int i = 0; i <= kHistoryPage; ++i)
        page.push_back(historyMessage(i));
    const Json answer = { { "items", page } };

    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Puts back the 1,000 rows outside the timing; otherwise the second run would find the
        // page already merged.
        screen->setAllDataList(Status::fromItems(listed));
        screen->tableView()->layoutIfNeeded();
        // Starts at the top, so the new rows go in front of the ones on view and the place has to
        // be kept.
        screen->tableView()->setContentOffset({ 0, 0 }, false);
        state.ResumeTiming();
        const auto start = BenchClock::now();
        // The anchor is h20, the first listed row.
        screen->onPage(ChatRoomHistoryViewController::kOlder, "h" + std::to_string(kHistoryPage), answer, false);
        screen->tableView()->layoutIfNeeded();
        // The sum stops before the check below, so the reported mean covers the merge and layout
        // alone.
        total += benchMsSince(start);
        // Expects 1,020 rows: 1,021 would mean the anchor was listed twice, 1,000 that nothing was
        // added.
        if (screen->dataList().size() != static_cast<std::size_t>(kHistoryListed + kHistoryPage))
            benchFailed("history older page", "the page was not merged once");
    }
    // Leaves the shared stack at its empty root for whichever benchmark comes next.
    s.stack->popToRootViewController(false);
    const double ms = state.iterations() ? total / static_cast<double>(state.iterations()) : 0;
    reportGoal("history: older page of 20 merged and laid out in front of 1,000 listed", ms, 5, "ms");
}

void historySearchHits(benchmark::State& state)
{
    // Called for its set-up, the sign-in and the registered cell interface; the returned screen is
    // not needed.
    historyScreen();
    Json elements = Json::array();
    // The padding grows in steps of six, from 0 to 36 letters: i = 8 gives 8 % 7 * 6 = 6. Texts of
    // differing length keep the measured rows from being all alike.
    for (int i = 0; i < kSearchHits; ++i)
        elements.push_back({ { "id", "m" + std::to_string(i) }, { "createAt", std::to_string(kHistoryStartMs + i * 60000) },
            { "content", "第" + std::to_string(i) + "条：周报里的<em>会议</em>安排和<em>预算</em>，" + std::string(i % 7 * 6, 'x') },
            { "sourceId", "9002" }, { "sourceType", "2" }, { "targetId", "g1" }, { "targetType", "1" } });
    auto table = std::make_shared<platform::TableView>(platform::MainScreen::bounds());
    // One row filled again and again, as a table reuses its rows.
    auto cell = ChatMessageHistoryCellTableViewCell::cellWithTableView(*table, nullptr);
    if (!cell)
        benchFailed("history search", "no row from the interface file");
    double total = 0;
    for (auto _ : state) {
        const auto start = BenchClock::now();
        std::vector<std::shared_ptr<ChatMsgSearchResult>> hits;
        hits.reserve(elements.size());
        // Parsing is inside the timed span, as the goal counts reading the hits as well as
        // measuring and linking them.
        for (const auto& element : elements)
            hits.push_back(ChatMsgSearchResult::chatMsgSearchRrsultWithDic(element));
        double height = 0;
        for (const auto& hit : hits) {
            height += ChatMessageHistoryCellTableViewCell::cellHeighWithChatMsgSearchRsult(*hit);
            cell->setChatMsgResult(hit);
        }
        total += benchMsSince(start);
        // Uses the summed height, so the compiler cannot drop the sum as unused.
        benchmark::DoNotOptimize(height);
    }
    const double ms = state.iterations() ? total / static_cast<double>(state.iterations()) : 0;
    reportGoal("history search: 1,000 hits read, measured and linked", ms, 50, "ms");
}

} // namespace

BENCHMARK(historyOlderPage)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(historySearchHits)->Unit(benchmark::kMillisecond)->Iterations(10);
