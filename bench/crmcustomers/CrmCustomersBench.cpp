// A page of the customer list as the app reads it: 20 customers, each with
// 50 custom fields (definitions and values), from the reply's text to
// customer records whose status, source, category and level are named from
// the customer dictionary, against parsing the same text into JSON alone.
// Goal: at most 3 times the parse.
#include "BenchGoal.h"
#include "BenchTime.h"
#include "BenchTiming.h"
#include "CrmCustomerListBench.h"
#include "crm/foundation/CrmJsonMembers.h"
#include "crm/customers/CrmCustomer.h"
#include "support/CrmCustomerWorld.h"
#include "support/TestHome.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kPage = 20;
constexpr std::size_t kFields = 50;
// A page takes well under a millisecond: each timing is of a batch.
constexpr int kBatch = 40;
constexpr int kRuns = 31;

const std::string& pageText()
{
    static const std::string text = testsupport::CrmCustomerWorld::listReplyText(kPage, kFields, 1000);
    return text;
}

std::size_t parseOnly()
{
    const Json reply = Json::parse(pageText());
    return reply["data"]["items"].size();
}

// Records as the customer list makes them, with the names of their codes.
std::size_t readPage()
{
    const Json reply = Json::parse(pageText());
    std::vector<std::shared_ptr<CrmCustomer>> customers;
    for (const auto& item : crmArrayAtPath(reply, "data/items"))
        if (item.is_object())
            customers.push_back(std::make_shared<CrmCustomer>(item));
    std::size_t named = 0;
    for (const auto& c : customers)
        named += !c->statusName().empty() && !c->levelName().empty() ? c->customFieldValues().size() : 0;
    return named;
}

void ParseCustomerPage(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(parseOnly());
}

void ReadCustomerPage(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(readPage());
}

} // namespace

BENCHMARK(ParseCustomerPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReadCustomerPage)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    testsupport::TempHome home;
    // The dictionary as the customer dictionary holds it once loaded.
    const Json dictionary = testsupport::CrmCustomerWorld::dictionary();
    CrmCustomer::dictionaryHook() = [dictionary] { return dictionary; };
    pageText();
    if (readPage() != kPage * kFields)
        benchFailed("a page of 20 customers", "not every customer was named and read whole");
    // Each side a batch of pages, taken in turn: a run's ratio compares two
    // batches under the same load of the machine.
    const BenchRatio page = medianThreadRatio(
        [] {
            for (int b = 0; b < kBatch; ++b)
                benchmark::DoNotOptimize(readPage());
        },
        [] {
            for (int b = 0; b < kBatch; ++b)
                benchmark::DoNotOptimize(parseOnly());
        },
        kRuns);
    std::printf("a page of 20 customers: named records %.3f ms, parsing %.3f ms (medians of %d runs of %d pages); load %s\n",
        page.workMs / kBatch, page.yardstickMs / kBatch, kRuns, kBatch, benchLoadAverage().c_str());
    reportGoal("a page of 20 customers with 50 custom fields to named records, times parsing the same text", page.ratio,
               3, "x");
    measureCustomerLists();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CrmCustomer::dictionaryHook() = nullptr;
    return 0;
}
