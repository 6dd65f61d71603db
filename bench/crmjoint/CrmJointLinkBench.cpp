// Linking contacts to a customer that has 2,000 of them, against the fake
// service: the customer's contacts screen reads the whole set page by page
// (ten pages of 200) and sends it with the new ids, against the raw union of
// the id lists (the same ten reply texts parsed and their ids put together
// with the new ones in a set, written as the update's body). Goal: at most
// 3 times. Both in the main thread's processor time, where the replies are
// read and the set is made; the service answers on its own thread.
#include "BenchCrmSignIn.h"
#include "BenchGoal.h"
#include "BenchRuns.h"
#include "BenchTiming.h"

#include "crm/customers/CrmContact.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/customers/CrmCustomerContactsController.h"
#include "crm/foundation/CrmCache.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "support/CrmRoutes.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using testsupport::CrmRoutes;

constexpr std::int64_t kContacts = 2000;
constexpr std::int64_t kPage = 200;
constexpr std::int64_t kCustomerId = 7;
constexpr int kRuns = 9;

Json contactJson(std::int64_t id)
{
    return { { "id", id }, { "name", "联系人" + std::to_string(id) }, { "title", "采购专员" },
             { "phone", "1390000" + std::to_string(id) }, { "customerId", kCustomerId }, { "customerName", "华东精密" },
             { "owner", "501" } };
}

// The feed's reply text for a page, as the service sends it.
std::string pageText(std::int64_t offset)
{
    Json items = Json::array();
    for (std::int64_t id = offset + 1; id <= std::min(kContacts, offset + kPage); ++id)
        items.push_back(contactJson(id));
    return Json { { "status", "0" }, { "data", { { "items", items }, { "operations", { "CONTACT_ACCESS", "CONTACT_CREATE" } } } } }
        .dump();
}

std::map<std::int64_t, std::shared_ptr<CrmContact>> chosenContacts()
{
    std::map<std::int64_t, std::shared_ptr<CrmContact>> chosen;
    for (std::int64_t id : { 5, 3001, 3002, 3003 }) {
        auto contact = std::make_shared<CrmContact>();
        contact->setContactId(id);
        chosen[id] = contact;
    }
    return chosen;
}

// The yardstick: the ten texts parsed, their ids and the new ones united,
// the body written.
std::size_t rawUnion(const std::vector<std::string>& pages)
{
    std::set<std::int64_t> ids;
    for (const auto& text : pages)
        for (const auto& item : Json::parse(text)["data"]["items"])
            ids.insert(item["id"].get<std::int64_t>());
    for (const auto& [id, contact] : chosenContacts())
        ids.insert(id);
    const Json body { { "customerId", kCustomerId }, { "contactIds", std::vector<std::int64_t>(ids.begin(), ids.end()) } };
    return body.dump().size();
}

} // namespace

int main()
{
    std::signal(SIGPIPE, SIG_IGN);
    testsupport::TempHome home;
    platform::RunLoop::main().bindToCurrentThread();
    testsupport::FakeRestService fake;
    CrmRoutes crm { fake };
    benchSignInCrm(fake);

    std::vector<std::string> pages;
    for (std::int64_t offset = 0; offset < kContacts; offset += kPage)
        pages.push_back(pageText(offset));
    const std::string path = "contact/feed/customer/" + std::to_string(kCustomerId);
    crm.answer("GET", path, [&pages](const CrmRoutes::Sent& request) {
        const auto offset = request.query.count("offset") ? std::stoll(request.query.at("offset")) : 0;
        const auto index = std::size_t(offset / kPage);
        const Json reply = index < pages.size() ? Json::parse(pages[index]) : Json { { "data", { { "items", Json::array() } } } };
        return CrmRoutes::success(reply["data"]);
    });
    std::atomic<int> updates { 0 };
    std::atomic<std::size_t> sentIds { 0 };
    crm.answer("POST", "customer/contacts/update", [&](const CrmRoutes::Sent& request) {
        sentIds = request.body().value("contactIds", Json::array()).size();
        ++updates;
        return CrmRoutes::success(Json::object());
    });

    auto window = std::make_shared<platform::Window>();
    window->makeKeyAndVisible();
    auto screen = CrmCustomerContactsController::controllerForCustomer(
        CrmCustomer(Json { { "id", kCustomerId }, { "name", "华东精密" } }));
    window->setRootViewController(platform::NavigationController::create(screen));
    window->layoutIfNeeded();
    if (!testsupport::runUntil([&] { return screen->contacts().size() == std::size_t(kPage); }, 30))
        benchFailed("linking on 2,000 contacts", "the list never loaded");

    BenchRuns link, wall;
    for (int run = 0; run < kRuns; ++run) {
        const int before = updates;
        const double cpu0 = benchThreadCpuMs();
        const auto start = BenchClock::now();
        screen->chooseContactEnding(chosenContacts());
        if (!testsupport::runUntil([&] { return updates > before; }, 30))
            benchFailed("linking on 2,000 contacts", "no update was sent");
        link.add(benchThreadCpuMs() - cpu0);
        wall.add(benchMsSince(start));
        // The reload the change asks for, outside the timing.
        testsupport::runUntil([&] { return !screen->isChanging(); }, 30);
        testsupport::runUntil([] { return false; }, 0.05);
    }
    if (sentIds != std::size_t(kContacts + 3))
        benchFailed("linking on 2,000 contacts", "the update did not hold the whole set and the new ids");
    const double yardstick = medianThreadMs([&] { rawUnion(pages); }, kRuns);
    std::printf("linking on %lld contacts: CPU %.2f ms (wall %.2f ms); raw union of the id lists %.2f ms; load %s\n",
        static_cast<long long>(kContacts), link.median(), wall.median(), yardstick, benchLoadAverage().c_str());
    reportGoal("linking on a customer with 2,000 contacts, times the raw union of the id lists (CPU)",
        link.median() / yardstick, 3, "x");
    window->setRootViewController(nullptr);
    CrmCache::shared().removeAllMemoryObjects();
    return 0;
}
