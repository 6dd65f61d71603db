// 9,000 REST round trips through apiRequest (URL building, headers, device
// id, envelope reading, session guard) against the same requests sent on the
// bare transport, both to the same in-process service in the same run. The
// difference is what the client adds; it should stay under 10 %.
#include "BenchGoal.h"

#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <vector>

#include <nlohmann/json.hpp>

using platform::HttpClient;
using platform::HttpMethod;
using platform::HttpRequest;
using platform::HttpResponse;
using platform::RunLoop;
using testsupport::FakeRestReply;
using testsupport::FakeRestService;

namespace {

constexpr int kRoundTrips = 9000;
FakeRestService* service = nullptr;
const Json kParameters = { { "page", "1" }, { "size", "20" } };

// One round trip through apiRequest.
void clientRoundTrip()
{
    bool done = false;
    std::optional<std::string> status;
    apiRequest("tasks", ApiRequestMethod::GET, kParameters,
               [&](const Json& data, const std::optional<std::string>&, const std::optional<std::string>& s) {
                   benchmark::DoNotOptimize(data);
                   status = s;
                   done = true;
               });
    RunLoop::main().runUntil([&] { return done; }, 10);
    if (status != "0")
        benchFailed("client round trips", "a request through apiRequest failed");
}

// The same request on the bare transport, the reply parsed as the client's
// caller would need it.
void transportRoundTrip(const HttpRequest& request)
{
    bool done = false;
    int statusCode = 0;
    HttpClient::shared().send(request, [&](const HttpResponse& response) {
        benchmark::DoNotOptimize(response.json());
        statusCode = response.statusCode;
        done = true;
    });
    RunLoop::main().runUntil([&] { return done; }, 10);
    if (statusCode != 200)
        benchFailed("client round trips", "a request on the bare transport failed");
}

// Every round trip's seconds, per side.
std::vector<double> transportSeconds;
std::vector<double> clientSeconds;

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The two sides take turns round trip by round trip, the order swapped each
// time, and each is judged by its median round trip: a request costs about
// 100 us, the client's share a few of them, and whole blocks of one side run
// after the other's (or their sums) swing by more than that whenever the
// shared machine is busy for a moment.
void roundTrips(benchmark::State& state)
{
    auto& client = QZClient::instance();
    // The request apiRequest sends, built once.
    HttpRequest request = HttpRequest::json(HttpMethod::get, client.requestCompleteURLWithAPI("tasks"),
                                            QZClient::addEssentialParameters(kParameters));
    client.addDefaultHeaderField(request);
    using Clock = std::chrono::steady_clock;
    bool clientFirst = false;
    for (auto _ : state) {
        for (int side = 0; side < 2; ++side) {
            const bool throughClient = (side == 0) == clientFirst;
            const auto start = Clock::now();
            if (throughClient)
                clientRoundTrip();
            else
                transportRoundTrip(request);
            (throughClient ? clientSeconds : transportSeconds)
                .push_back(std::chrono::duration<double>(Clock::now() - start).count());
        }
        clientFirst = !clientFirst;
    }
}

} // namespace

BENCHMARK(roundTrips)->Iterations(kRoundTrips)->UseRealTime();

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    RunLoop::main().bindToCurrentThread();
    testsupport::TempHome home;
    FakeRestService fake;
    service = &fake;
    fake.on("GET", "/api/tasks", FakeRestReply::json({ { "status", "0" }, { "message", "" },
        { "data", { { "list", Json::array({ { { "id", "1" }, { "title", "周报" } }, { { "id", "2" }, { "title", "预算" } } }) } } } }));

    platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
    platform::UserDefaults::standard().setString("DEV-BENCH", "deviceId");
    QZUser::saveMySetting({ { "api", { { "baseUri", fake.url("/api/") } } },
                            { "file", { { "baseUri", fake.url("/files/") } } },
                            { "mqtt", { { "host", "127.0.0.1" } } } });
    QZClient::instance().setAgentString("morvaneOA;bench");
    QZClient::instance().setAccessToken("BENCH-TOKEN");

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const double transport = median(transportSeconds);
    const double client = median(clientSeconds);
    if (transport > 0 && client > 0) {
        std::printf("%d round trips a side, median: transport %.1f us, apiRequest %.1f us\n", kRoundTrips,
                    transport * 1e6, client * 1e6);
        reportGoal("client overhead of apiRequest over the bare transport", (client - transport) / transport * 100, 10,
                   "%");
    }
    return 0;
}
