// The contacts tab over an organisation of 50,000 users and 2,000
// departments: its rebuild on "ContactChangedNotify" (the sectioned list, the
// index titles, the table's reload and the visible rows laid out), against
// the goal of 50 ms.
#include "BenchGoal.h"
#include "BenchTime.h"

#include "SDK/NetClient/QZUser.h"
#include "contacts/ContactsScreens.h"
#include "contacts/QZContactBookViewController.h"
#include "contacts/QZContactDoc.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>

namespace {

constexpr int kTabUsers = 50000;
constexpr int kTabDepartments = 2000;
constexpr double kTabRebuildGoalMs = 50;
constexpr const char* kTabOrg = "2002";

Json tabOrganisation()
{
    static const char* const kSurnames[] = { "张", "王", "李", "赵", "刘", "陈", "杨", "黄", "周", "吴", "欧阳" };
    static const char* const kGiven[] = { "伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋", "勇" };
    // A fixed seed gives the same names and memberships in every run, so figures can be compared.
    std::mt19937 random(11);
    Json items = Json::array();
    std::vector<Json> members(static_cast<std::size_t>(kTabDepartments), Json::array());
    for (int i = 0; i < kTabUsers; ++i) {
        const std::string id = "u" + std::to_string(i);
        // Eleven surnames and eleven given names make 121 full names, so about 413 users share
        // each one.
        std::string name = kSurnames[random() % std::size(kSurnames)];
        name += kGiven[random() % std::size(kGiven)];
        items.push_back({ { "id", id }, { "type", "1" }, { "status", "1" }, { "fullname", name },
            { "jobTitle", "工程师" }, { "mobile", "138" + std::to_string(10000000 + i) } });
        // Each user joins exactly one department, 25 to a department on average.
        members[random() % members.size()].push_back(id);
    }
    // Departments 0 to 9 sit under the organisation and the others under d / 5, so d1999 goes up
    // through d399, d79, d15 and d3. A parent's number is always lower than its child's, which
    // rules out cycles.
    for (int d = 0; d < kTabDepartments; ++d)
        items.push_back({ { "id", "d" + std::to_string(d) }, { "type", "3" }, { "status", "1" },
            { "fullname", "部门" + std::to_string(d) },
            { "parentId", d < 10 ? std::string(kTabOrg) : "d" + std::to_string(d / 5) },
            { "userIds", members[static_cast<std::size_t>(d)] } });
    return items;
}

void BM_ContactsTabRebuild(benchmark::State& state)
{
    auto& me = QZUser::currentUser();
    // u0 is the first generated user, so the signed-in user belongs to the organisation. Both ids
    // are set before the document is opened.
    me.setUserId(std::string("u0"));
    me.setOrganizationId(std::string(kTabOrg));
    auto& doc = QZContactDoc::instance();
    doc.closeContactDoc();
    doc.openContactDoc();
    doc.waitForMerges();
    doc.mergeContacts(tabOrganisation(), true);
    doc.waitForMerges();
    // Runs what the merge left on the main loop now, before the tab exists, to keep it out of the
    // timed runs.
    while (platform::RunLoop::main().runOnce()) { }

    registerContactsScreens();
    auto window = std::make_shared<platform::Window>();
    auto tab = QZContactBookViewController::create();
    auto navigation = platform::NavigationController::create(tab);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    // Likewise for work queued while the tab was first shown.
    while (platform::RunLoop::main().runOnce()) { }
    auto table = tab->tableView();

    double med = 0;

    BenchRuns medRuns;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // The main loop is not run inside the timed span, so the figure covers what happens during
        // the post itself and the layout after it.
        platform::NotificationCenter::defaultCenter().post(QZContactDoc::kContactChangedNotify, nullptr);
        table->layoutIfNeeded();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(table->visibleCells().size());
        med = medRuns.add(ms);
        // Manual time is given in seconds, hence the division.
        state.SetIterationTime(ms / 1000);
    }
    // A list missing members would rebuild faster, so the figure counts only with all 50,000
    // present.
    if (tab->memberCount() != std::size_t(kTabUsers))
        benchFailed("contacts tab rebuild", "the tab does not list every member");
    reportGoal("contacts tab rebuild on ContactChangedNotify (50,000 members, 2,000 departments)", med,
        kTabRebuildGoalMs, "ms");
    // Takes the tab out of the window before the document it lists is closed.
    window->setRootViewController(nullptr);
    doc.closeContactDoc();
    doc.waitForMerges();
}
BENCHMARK(BM_ContactsTabRebuild)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
