// (b) The rankings at the length of a large organisation: a page of 30 more
// when the list already holds 10,000 rows costs what the second page costs
// (goal: within 1.5 times), and a frame of scrolling through it stays under
// 16 ms. Pages come from the fake service over loopback; the timings are the
// main thread's own processor time (the reply's wait is nobody's work). Every
// ranked person is in the directory, so each row shown looks up its
// department there.
#include "CrmRankingBench.h"

#include "BenchGoal.h"
#include "BenchTime.h"
#include "BenchTiming.h"
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "contacts/QZContactDoc.h"
#include "crm/statistics/CrmStatisticsDic.h"
#include "crm/statistics/ranking/CrmRankingViewController.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/CrmRoutes.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

constexpr int kRows = 10000;
constexpr int kDepartments = 400;

std::string rankedId(int i)
{
    return std::to_string(100000 + i);
}

// Everyone the ranking lists, in departments two levels below the
// organisation, as the directory holds them after a synchronisation.
void loadDirectory()
{
    Json items = Json::array();
    std::vector<Json> members(kDepartments, Json::array());
    for (int i = 0; i < kRows + 30; ++i) {
        items.push_back({ { "id", rankedId(i) }, { "type", "1" }, { "status", "1" }, { "fullname", "员工" + std::to_string(i + 1) } });
        members[static_cast<std::size_t>(i % kDepartments)].push_back(rankedId(i));
    }
    for (int d = 0; d < kDepartments; ++d)
        items.push_back({ { "id", "rd" + std::to_string(d) }, { "type", "3" }, { "status", "1" },
            { "fullname", "销售" + std::to_string(d / 20 + 1) + "部" + std::to_string(d % 20 + 1) + "组" },
            { "parentId", d < 20 ? std::string("2002") : "rd" + std::to_string(d / 20) },
            { "userIds", members[static_cast<std::size_t>(d)] } });
    auto& doc = QZContactDoc::instance();
    doc.openContactDoc();
    doc.waitForMerges();
    doc.mergeContacts(items, false);
    doc.waitForMerges();
    if (QZContactDoc::instance().getUserSmallestDepartments(rankedId(kRows - 1)).empty())
        benchFailed("the ranking", "the directory does not hold the ranked people");
}

// A page of the ranking at the body's offset, out of kRows people.
testsupport::FakeRestReply rankingPage(const testsupport::CrmRoutes::Sent& request)
{
    const Json body = request.body();
    const int offset = body.value("offset", 0);
    const int limit = body.value("limit", 30);
    Json rows = Json::array();
    for (int i = offset; i < kRows + 30 && i < offset + limit; ++i)
        rows.push_back({ { "rating", i + 1 }, { "count", kRows + 30 - i }, { "principalId", rankedId(i) },
            { "principalIdInfo", { { "fullname", "员工" + std::to_string(i + 1) }, { "avatar", "" } } } });
    return testsupport::CrmRoutes::success({ { "ratingItemList", rows } });
}

} // namespace

void runRankingGoals()
{
    testsupport::FakeRestService service;
    testsupport::CrmRoutes crm { service };
    crm.answer("POST", CrmStatisticsDic::kCommentRankingPath, rankingPage);
    platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
    QZUser::resetForTesting();
    ServerEnvironment::instance().reset();
    QZUser::saveMySetting({ { "api", { { "baseUri", service.url("/api/") } } },
                            { "file", { { "baseUri", service.url("/files/") } } },
                            { "mqtt", { { "host", "127.0.0.1" } } } });
    QZClient::instance().setAccessToken("T1");
    QZUser::currentUser().setUserId(std::string("100000"));
    QZUser::currentUser().setOrganizationId(std::string("2002"));
    loadDirectory();

    auto window = std::make_shared<platform::Window>();
    auto navigation = platform::NavigationController::create(std::make_shared<platform::ViewController>());
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    auto screen = std::make_shared<CrmRankingViewController>();
    screen->setMode(2);
    navigation->pushViewController(screen, false);
    platform::testing::ScreenDriver driver(window);
    driver.settle();
    if (!testsupport::runUntil([&] { return screen->rankingList().size() == 30; }, 20))
        benchFailed("the ranking", "the first page did not arrive");
    auto table = screen->tableView();

    // One more page: the end of the table reached, the page landed, shown.
    auto nextPage = [&] {
        const std::size_t before = screen->rankingList().size();
        table->layoutIfNeeded();
        table->setContentOffset(table->maximumContentOffset());
        if (!testsupport::runUntil([&] { return screen->rankingList().size() > before; }, 20))
            benchFailed("the ranking", "a page did not arrive at " + std::to_string(before) + " rows");
        driver.settle();
        platform::ViewRenderer::render(*window);
    };
    auto timedPage = [&] {
        const double start = benchThreadCpuMs();
        nextPage();
        return benchThreadCpuMs() - start;
    };
    std::vector<double> seconds;
    for (int run = 0; run < 5; ++run) {
        screen->refreshData();
        if (!testsupport::runUntil([&] { return !screen->isLoading(); }, 20))
            benchFailed("the ranking", "the first page did not arrive again");
        seconds.push_back(timedPage());
    }
    // The five timed pages take the list past 10,000 rows.
    while (screen->rankingList().size() + 5 * 30 < kRows)
        nextPage();
    std::vector<double> laters;
    for (int run = 0; run < 5; ++run)
        laters.push_back(timedPage());
    if (screen->rankingList().size() < kRows)
        benchFailed("the ranking", "the list holds " + std::to_string(screen->rankingList().size()) + " rows");
    reportGoal("the ranking: a page more at 10,000 rows, times the second page", benchMedian(laters) / benchMedian(seconds),
        1.5, "x");

    // Scrolling: a frame per 1/60 s moving 40 points through the long list.
    double y = 0;
    const double frame = medianThreadMs([&] {
        y += 40;
        table->setContentOffset({ 0, y });
        platform::ViewRenderer::render(*window);
    }, 31);
    reportGoal("the ranking: a scrolling frame through 10,000 rows", frame, 16, "ms");
}
