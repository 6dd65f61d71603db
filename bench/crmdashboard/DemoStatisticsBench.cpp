/*
 * Times the demo service's statistics routes on a large CRM against one plain pass over the same
 * records. Routes calls the route table directly and hands back the checked data of the reply.
 * fillWorld must run first: it tops the loaded world up to fixed sizes, writing customers,
 * contacts and follow-ups into the CRM under its mutex and making contracts and payments through
 * the routes. The measuring loop then sets each route against plainPass and reports the ratio of
 * their times.
 */
#include "DemoStatisticsBench.h"

#include "BenchGoal.h"
#include "BenchTime.h"
#include "BenchTiming.h"

#include "DemoCrmCustomers.h"
#include "DemoCrmStatistics.h"
#include "DemoRoutes.h"
#include "DemoWorld.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kCustomers = 10000, kContacts = 20000, kFollowUps = 10000, kContracts = 2000;
const char* const kOwners[] = { "1001", "1002", "1003", "1004", "1005" };
// The viewer is also kOwners[0], so fill rounds with i % 5 == 0 make records the viewer owns, such
// as customer 5000000.
constexpr const char* kViewer = "1001";

struct Routes {
    DemoWorld& world;
    DemoRouteTable table;
    // Takes world as its first argument, so it must stay declared after it. The endpoints are
    // empty and the two callbacks drop what they are given.
    DemoServiceHooks hooks { world, [] { return DemoWorld::Endpoints {}; }, [](const std::string&) {},
        [](const std::vector<DemoWorld::Push>&) {} };

    explicit Routes(DemoWorld& w) : world(w)
    {
        for (const auto& subsystem : demoSubsystems())
            subsystem.addRoutes(table, hooks);
    }

    // The route's answer to the viewer's body; its data, checked.
    Json call(const std::string& method, const std::string& path, const Json& body) const
    {
        std::vector<std::string> segments;
        bool known = false;
        const auto* route = table.find(method, path, segments, known);
        if (!route)
            benchFailed("the demo statistics", "no route " + path);
        testsupport::FakeRestRequest request;
        request.method = method;
        request.path = path;
        request.body = body.dump();
        const auto reply = route->answer(DemoCall { request, segments, kViewer, body });
        // With exceptions off, text that isn't JSON gives a discarded value instead of throwing.
        // It isn't an object, so the next test catches it; is_object() has to come before value(),
        // which throws on anything else.
        const Json parsed = Json::parse(reply.body, nullptr, false);
        if (reply.status != 200 || !parsed.is_object() || parsed.value("status", "") != "0")
            benchFailed("the demo statistics", path + " answered " + reply.body.substr(0, 200));
        return parsed.value("data", Json());
    }
};

std::int64_t nowMs() { return static_cast<std::int64_t>(std::time(nullptr)) * 1000; }

// Spread over the twelve months before now.
std::int64_t someTimeBefore(std::size_t i) { return nowMs() - static_cast<std::int64_t>((i * 7919) % 360 + 1) * 86400000; }

// Fills the CRM's customers, contacts and follow-ups up to the sizes, and
// signs the contracts (each with one payment) through the sales routes.
void fillWorld(DemoWorld& world, const Routes& routes)
{
    const auto crm = world.crmCustomers();
    if (!crm)
        benchFailed("the demo statistics", "the world has no CRM");
    std::int64_t ownCustomer = 0;
    {
        std::lock_guard lock(crm->mutex);
        // The map's size ends the loop, not i, so records the world came with count towards the
        // total: with 40 there and no id in common, i runs from 0 to 9959. An id already taken is
        // overwritten, and the loop goes one round further.
        for (std::size_t i = 0; crm->customers.size() < kCustomers; ++i) {
            DemoCrmCustomers::Customer c;
            c.id = 5000000 + static_cast<std::int64_t>(i);
            c.owner = kOwners[i % 5];
            // someTimeBefore steps back through the days, since 7919 % 360 is 359: i = 0 gives 1
            // day ago, i = 1 gives 360, i = 2 gives 359. So 360 values of i in a row cover 360
            // different days.
            c.json = { { "id", c.id }, { "name", "客户" + std::to_string(i) }, { "createdAt", someTimeBefore(i) } };
            crm->customers[c.id] = c;
        }
        for (std::size_t i = 0; crm->contacts.size() < kContacts; ++i) {
            DemoCrmCustomers::Contact c;
            c.id = 6000000 + static_cast<std::int64_t>(i);
            c.owner = kOwners[i % 5];
            c.customerId = 5000000 + static_cast<std::int64_t>(i % kCustomers);
            c.json = { { "name", "联系人" + std::to_string(i) } };
            c.updatedMs = someTimeBefore(i + 3);
            crm->contacts[c.id] = c;
        }
        for (std::size_t i = 0; crm->followUps.size() < kFollowUps; ++i) {
            DemoCrmCustomers::FollowUp f;
            f.id = 7000000 + static_cast<std::int64_t>(i);
            f.customerId = 5000000 + static_cast<std::int64_t>(i % kCustomers);
            f.from = kOwners[i % 5];
            f.content = "回访";
            f.createdMs = someTimeBefore(i + 5);
            crm->followUps.push_back(f);
        }
        ownCustomer = 5000000;  // the viewer's own (kOwners[0])
    }
    // The mutex is free again here, so the routes don't run while this thread holds it. Counting
    // starts at the number of contracts already there, and a world with 2000 or more gets none.
    for (std::size_t i = demoCrmContractFigures().contracts.size(); i < kContracts; ++i) {
        const std::string at = std::to_string(someTimeBefore(i + 11));
        const Json id = routes.call("POST", "contract/create",
            { { "name", "合同" + std::to_string(i) }, { "customerId", ownCustomer }, { "totalAmount", 10000 + (i % 97) * 101.25 },
                { "signedDate", at }, { "signedPerson", kOwners[i % 5] }, { "payType", 0 } });
        // This needs the id the first call returned, so the order is fixed. Sharing one date puts
        // the payment in its contract's month, and its 2000 to 2126 stay below the least contract
        // total, 10000.
        routes.call("POST", "contract/record/create",
            { { "contractId", id }, { "stage", 1 }, { "paidAmount", 2000 + (i % 13) * 10.5 }, { "paidDate", at } });
    }
}

// One plain pass over the records: each one's owner and month read, and
// counted in its month.
std::int64_t plainPass(DemoWorld& world)
{
    std::array<std::int64_t, 12> months {};
    auto count = [&months](std::int64_t ms) {
        const std::time_t s = static_cast<std::time_t>(ms / 1000);
        std::tm t {};
        gmtime_r(&s, &t);
        ++months[static_cast<std::size_t>(t.tm_mon)];
    };
    std::size_t owners = 0;
    {
        const auto crm = world.crmCustomers();
        std::lock_guard lock(crm->mutex);
        for (const auto& [id, c] : crm->customers) {
            owners += c.owner.size();
            // A customer's date sits in its JSON, so it costs a key lookup; a missing one counts
            // as 0, January 1970.
            count(c.json.value("createdAt", std::int64_t(0)));
        }
        for (const auto& [id, c] : crm->contacts) {
            owners += c.owner.size();
            count(c.updatedMs);
        }
        for (const auto& f : crm->followUps) {
            owners += f.from.size();
            count(f.createdMs);
        }
    }
    const auto contracts = demoCrmContractFigures();
    for (const auto& list : { &contracts.contracts, &contracts.payments })
        for (const auto& c : *list) {
            owners += c.owner.size();
            count(c.ms);
        }
    std::int64_t sum = static_cast<std::int64_t>(owners);
    for (const auto n : months)
        sum += n;
    return sum;
}

// The first instant (GMT, milliseconds) of this year, or of this month.
std::int64_t startOfThis(bool month)
{
    const std::time_t now = std::time(nullptr);
    std::tm t {};
    gmtime_r(&now, &t);
    std::tm first {};
    first.tm_year = t.tm_year;
    first.tm_mon = month ? t.tm_mon : 0;
    first.tm_mday = 1;
    // Fields left at zero mean midnight, and timegm reads them as GMT whatever the machine's zone.
    // On 15 August 2024 this gives 1 August for the month and 1 January, 1704067200000, for the
    // year.
    return static_cast<std::int64_t>(timegm(&first)) * 1000;
}

} // namespace

void measureDemoStatisticsRoutes()
{
    std::string error;
    auto world = DemoWorld::load(QUORBEL_DEMO_WORLD, error);
    if (!world)
        benchFailed("the demo statistics", error);
    Routes routes(*world);
    fillWorld(*world, routes);
    const std::int64_t yearMs = startOfThis(false), monthMs = startOfThis(true);
    const Json curve = { { "scope", Json::array() }, { "year", static_cast<double>(yearMs) } };
    const Json ranking = { { "scope", Json::array() }, { "month", monthMs }, { "offset", 0 }, { "limit", 30 } };
    struct Case {
        const char* path;
        Json body;
    } cases[] = {
        { "customer/search/union/curve", curve },
        { "followup/search/curve", curve },
        { "customer/search/curve", curve },
        { "contact/search/curve", curve },
        { "customer/search/rating", ranking },
        { "contact/search/rating", ranking },
        { "customer/search/owned/rating", ranking },
        { "followup/search/type/rating", ranking },
        { "contract/statics/curve/amount", curve },
        { "contract/statics/curve/subterm/amount", curve },
        { "contract/statics/rating/amount", ranking },
        { "contract/statics/rating/subterm/amount", ranking },
        { "opportunity/web/statics/subordinate", { { "scope", Json::array() } } },
        { "customer/statics", Json::object() },
    };
    std::int64_t sink = 0;
    for (const auto& c : cases) {
        // The route's time includes writing the body as text and parsing the reply, both done in
        // call().
        const BenchRatio r = medianThreadRatio([&] { sink += static_cast<std::int64_t>(routes.call("POST", c.path, c.body).size()); },
            [&] { sink += plainPass(*world); }, 7);
        std::printf("demo statistics: %s answered in %.3f ms; one plain pass over %zu customers, %zu contacts, %zu "
                    "follow-ups and %zu contracts %.3f ms; load %s\n",
            c.path, r.workMs, kCustomers, kContacts, kFollowUps, kContracts, r.yardstickMs, benchLoadAverage().c_str());
        reportGoal(std::string("the demo's ") + c.path + " over the records, times one plain pass over them", r.ratio, 3, "x");
    }
    // Printing under a condition on sink keeps the results of both sides in use, so the compiler
    // can't drop the work.
    if (sink == 42)
        std::printf(" \n");
}
