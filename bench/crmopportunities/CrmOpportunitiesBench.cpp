// The opportunity screens against the fake service:
//  (b) the opportunity list's search over 500 loaded records: one keystroke,
//      from the text's change to the results laid out, under 2 ms;
//  (c) the opportunity detail holding 200 follow-ups: one frame of scrolling
//      (40 points moved, the header and the floating button following, the
//      window drawn) under 16 ms.
// Figures are medians of the main thread's own processor time.
#include "BenchCrmSignIn.h"
#include "BenchGoal.h"
#include "BenchTime.h"
#include "BenchTiming.h"

#include "crm/customers/CrmCustomer.h"
#include "crm/sales/CrmOpportunity.h"
#include "crm/sales/CrmOpportunityDetailController.h"
#include "crm/sales/CrmOpportunityListViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SearchDisplayController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"
#include "store/LocalCache.h"
#include "support/CrmRoutes.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"

#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using testsupport::CrmRoutes;

constexpr int kRecords = 500;
constexpr int kFollowUps = 200;

// The ids here cover what opportunity() gives out: progress 1 to 3 and level 1 to 2. The text is
// parsed before main starts, so a mistake in it ends the program there.
const Json kDictionary = Json::parse(R"({"progress":[{"id":1,"name":"初步接洽","percentage":10},
    {"id":2,"name":"需求确定","percentage":30},{"id":3,"name":"方案报价","percentage":60}],
    "level":[{"id":1,"name":"重要"},{"id":2,"name":"一般"}]})");

// The fields that vary follow from the id. 45, for example, gives the name 移动办公第45期, customer
// 7005, progress 1 and level 2.
Json opportunity(int id)
{
    static const char* kinds[] = { "移动办公", "考勤升级", "CRM 扩容", "数据中台", "门店巡店" };
    return { { "id", id }, { "name", std::string(kinds[id % 5]) + "第" + std::to_string(id) + "期" },
        { "customerId", 7000 + id % 40 }, { "customerName", "客户" + std::to_string(id % 40) },
        { "expectedAmount", 1000.5 * id }, { "progress", id % 3 + 1 }, { "level", id % 2 + 1 },
        { "ownerInfo", { { "fullname", "王小明" } } }, { "operations", { "OPPORTUNITY_ACCESS", "OPPORTUNITY_DELETE" } } };
}

// A higher id is ten minutes older, so ids in rising order run from newest to oldest: 3 gives
// 1699998200000. The LL literal makes the arithmetic 64-bit, which the milliseconds need.
Json followUp(int id)
{
    return { { "id", id }, { "type", 1 }, { "subId", 9 },
        { "content", "与客户确认了第" + std::to_string(id) + "轮报价，对方希望分两期付款，下周三再谈交付时间。" },
        { "createdById", "501" }, { "createdByIdInfo", { { "fullname", "王小明" } } },
        { "createdAt", (1700000000LL - id * 600) * 1000 }, { "likeCount", id % 3 }, { "replyCount", id % 4 } };
}

// Puts its records straight into the list instead of serving them. It first lets the empty page
// from main's route come in, so that this reply can't land on top of the records later.
void localSearch(platform::Window& window)
{
    const char* what = "the opportunity list's search";
    auto list = std::make_shared<CrmOpportunityListViewController>();
    auto navigation = platform::NavigationController::create(list);
    window.setRootViewController(navigation);
    window.layoutIfNeeded();
    if (!platform::RunLoop::main().runUntil([&] { return !list->isLoading(); }, 30))
        benchFailed(what, "the first page did not arrive");
    CrmOpportunityList records;
    for (int i = 0; i < kRecords; ++i)
        records.push_back(std::make_shared<CrmOpportunity>(opportunity(i + 1)));
    list->showOpps(records, true);
    if (list->opps().size() != std::size_t(kRecords))
        benchFailed(what, "the records were not taken");
    auto display = list->searchDisplay();
    display->setActive(true, false);
    window.layoutIfNeeded();
    // The user types a name a character at a time, then deletes it again.
    const std::vector<std::string> texts = { "移", "移动", "移动办", "移动办公", "移动办公第", "移动办公第1", "移动办公第10",
        "移动办公第1", "移动办公第", "第", "第4", "第45" };
    // Lives outside the lambda, so each run takes the next text. 61 runs go five times through the
    // 12 texts and once more, ending on the first.
    std::size_t next = 0;
    std::size_t found = 0;
    const double keystroke = medianThreadMs([&] {
        // The texts differ widely in hits: 第 is in all 500 names, 第4 in 111 and 第45 in 11, so the
        // runs cover short and long results.
        const auto& text = texts[next++ % texts.size()];
        // As the bar reports a keystroke: the display filters through the
        // screen and reloads its results.
        list->searchBar()->setText(text);
        display->searchBarTextDidChange(*list->searchBar(), text);
        window.layoutIfNeeded();
        found += list->searchOpps().size();
    }, 61);
    if (!found)
        benchFailed(what, "no search found anything");
    // Must come before the search is closed. The last text typed, 移, is in 100 of the names, so
    // rows are expected.
    if (display->searchResultsTableView()->visibleCells().empty())
        benchFailed(what, "no result row was laid out");
    std::printf("%s: one keystroke over %d records %.3f ms; load %s\n", what, kRecords, keystroke, benchLoadAverage().c_str());
    reportGoal("the opportunity list: a search keystroke over 500 records (CPU)", keystroke, 2, "ms");
    display->setActive(false, false);
    window.setRootViewController(nullptr);
}

void detailScrolling(platform::Window& window, CrmRoutes& crm)
{
    const char* what = "the opportunity detail's scrolling";
    crm.route("GET", "opportunity/9/portal", CrmRoutes::success({ { "item", opportunity(9) } }));
    crm.answer("GET", "followup/feed/opportunity/9", [](const CrmRoutes::Sent& sent) {
        const int offset = std::stoi(sent.query.at("offset"));
        Json items = Json::array();
        // Bounded twice: offset 180 gives ids 181 to 200, and offset 200 gives an empty page.
        for (int i = offset; i < offset + 20 && i < kFollowUps; ++i)
            items.push_back(followUp(i + 1));
        return CrmRoutes::success({ { "items", items }, { "operations", { "COMMENT_ENTER" } } });
    });
    auto detail = CrmOpportunityDetailController::controllerWithOpportunity(std::make_shared<CrmOpportunity>(opportunity(9)));
    window.setRootViewController(platform::NavigationController::create(detail));
    window.layoutIfNeeded();
    while (detail->comments().size() < std::size_t(kFollowUps)) {
        const auto before = detail->comments().size();
        // The screen asks for the first page itself, so loadComments is called from the second on.
        if (before)
            detail->loadComments();
        // Waiting for the loading to end as well as for growth keeps the next loadComments from
        // starting while one is under way. With pages of 20 that makes ten rounds.
        if (!platform::RunLoop::main().runUntil([&] { return detail->comments().size() > before && !detail->isLoadingComments(); }, 60))
            benchFailed(what, "a page did not arrive");
    }
    auto table = detail->tableView();
    window.layoutIfNeeded();
    // Draws once before the clock runs, so that first-time costs stay out of the frames.
    platform::ViewRenderer::render(window);
    // A frame per 1/60 s moving 40 points through the timeline.
    double y = -CrmOpportunityDetailController::kContentInsetTop;
    const double frame = medianThreadMs([&] {
        // Each run moves on to a new offset, so no frame repeats the last; 61 of them cover 2440
        // points.
        y += 40;
        table->setContentOffset({ 0, y });
        platform::ViewRenderer::render(window);
    }, 61);
    std::printf("%s: one frame through %d follow-ups %.2f ms; load %s\n", what, kFollowUps, frame, benchLoadAverage().c_str());
    reportGoal("the opportunity detail: a scrolling frame through 200 follow-ups (CPU)", frame, 16, "ms");
    window.setRootViewController(nullptr);
}

} // namespace

int main()
{
    // Without this, writing to a connection the other side has closed would end the process.
    std::signal(SIGPIPE, SIG_IGN);
    testsupport::TempHome home;
    platform::RunLoop::main().bindToCurrentThread();
    testsupport::FakeRestService fake;
    CrmRoutes crm { fake };
    benchSignInCrm(fake);
    if (!LocalCache::instance().openCommonDB())
        benchFailed("the opportunity screens", "the local store did not open");
    crm.route("GET", "opportunity/dict", CrmRoutes::success(kDictionary));
    crm.route("POST", "opportunity/my", CrmRoutes::success({ { "items", Json::array() } }));
    // The dictionary belongs to the class, not to a record, so it is loaded once for both screens.
    // Its route has to be in place before the request.
    CrmOpportunity::reloadDic();
    if (!platform::RunLoop::main().runUntil([] { return !CrmOpportunity::isLoadingDic(); }, 30))
        benchFailed("the opportunity screens", "the dictionary did not arrive");
    auto window = std::make_shared<platform::Window>();
    window->makeKeyAndVisible();
    localSearch(*window);
    detailScrolling(*window, crm);
    // Both measurements take their screen off the window at the end, so the store closes with no
    // screen shown.
    LocalCache::instance().closeDB();
    CrmCache::shared().removeAllMemoryObjects();
    return 0;
}
