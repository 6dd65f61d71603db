// Opening a member's page in an organisation of 50,000 members and 2,000
// departments: the page made, loaded, laid out and shown on a navigation
// stack (personal rows with the member's departments, the header, the
// cached first page of recent work), the directory warm. Goal: under 30 ms.
#include "BenchGoal.h"

#include "SDK/NetClient/QZUser.h"
#include "contacts/MemberScreens.h"
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZContactDetails1ViewController.h"
#include "contacts/QZContactDoc.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "store/LocalCache.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

// Builds a synthetic organisation as directory JSON, merges it once into the shared contact
// directory, then times opening one member's page after another. The user, organisation and
// offline state are set before the directory opens, and the merge is waited for, so no timed
// lookup meets a half-filled directory. Between timings the page is popped and the main run loop
// drained. The median of the wall times is compared with the goal.
constexpr int kPageMembers = 50000;
constexpr int kPageDepartments = 2000;
constexpr double kOpenPageGoalMs = 30;

// Members in two departments each, departments five levels deep.
Json memberPageOrganisation()
{
    Json items = Json::array();
    std::vector<Json> members(kPageDepartments, Json::array());
    for (int i = 0; i < kPageMembers; ++i) {
        const std::string id = "mp" + std::to_string(i);
        items.push_back({ { "id", id }, { "type", "1" }, { "status", "1" }, { "fullname", "成员" + std::to_string(i) },
            { "mobile", "138" + std::to_string(10000000 + i) }, { "phone", "010-" + std::to_string(60000000 + i) },
            { "email", id + "@example.com" }, { "jobTitle", "工程师" }, { "joinedAt", "1700049600000" },
            { "birthday", "631152000000" }, { "qq", std::to_string(10000 + i) }, { "introduction", "负责客户端开发" },
            { "roles", Json::array({ "4" }) } });
        members[static_cast<std::size_t>(i % kPageDepartments)].push_back(id);
        // This department differs from the first for every i, since i * 7 + 3 - i is odd and 2,000
        // is even: member 1 goes to 1 and 10. As 7 shares no factor with 2,000, each department
        // gets 25 members from either line, 50 in all.
        members[static_cast<std::size_t>((i * 7 + 3) % kPageDepartments)].push_back(id);
    }
    // Departments come last because each copies its finished member list. Dividing by 5 gives the
    // parent: 1999 sits under 399, then 79, 15 and 3, which hangs from organisation 2002.
    for (int d = 0; d < kPageDepartments; ++d)
        items.push_back({ { "id", "mpd" + std::to_string(d) }, { "type", "3" }, { "fullname", "部门" + std::to_string(d) },
            { "parentId", d < 10 ? std::string("2002") : "mpd" + std::to_string(d / 5) }, { "userIds", members[static_cast<std::size_t>(d)] } });
    return items;
}

void BM_OpenMemberPage(benchmark::State& state)
{
    auto& doc = QZContactDoc::instance();
    QZUser::currentUser().setUserId(std::string("mp0"));
    QZUser::currentUser().setOrganizationId(std::string("2002"));
    // Offline: the page's request completes at once and sends nothing.
    platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
    doc.openContactDoc();
    doc.waitForMerges();
    doc.mergeContacts(memberPageOrganisation(), false);
    doc.waitForMerges();
    registerMemberScreens();

    auto window = std::make_shared<platform::Window>(platform::Rect(0, 0, 320, 568));
    auto navigation = platform::NavigationController::create(std::make_shared<platform::ViewController>());
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    std::vector<double> times;
    int member = 1;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto page = QZContactDetails1ViewController::initWithUser(doc.getUserWithId("mp" + std::to_string(member)));
        navigation->pushViewController(page, false);
        window->layoutIfNeeded();
        benchmark::DoNotOptimize(page->personalInfoData().size());
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        state.PauseTiming();
        navigation->popViewController(false);
        // Work left queued by the closed page runs here, untimed, not in the next page's figure;
        // 100 turns bound the loop if work keeps queueing more.
        for (int turn = 0; turn < 100 && platform::RunLoop::main().runOnce(0); ++turn) { }
        // Jumps between scattered members: 1, 48, 1505, 46672. None repeats within the 50
        // iterations, so each timing opens a different member.
        member = (member * 31 + 17) % kPageMembers;
        state.ResumeTiming();
    }
    std::sort(times.begin(), times.end());
    // Fifty timings give index 25, the upper of the two middle values.
    const double median = times.empty() ? 0 : times[times.size() / 2];
    reportGoal("opening a member page (50,000 members, 2,000 departments), median", median, kOpenPageGoalMs, "ms");
    window->setRootViewController(nullptr);
}
// The fixed count stops the library from calling the function again with growing counts, which
// would repeat the merge and the goal line.
BENCHMARK(BM_OpenMemberPage)->Iterations(50)->Unit(benchmark::kMillisecond);

} // namespace
