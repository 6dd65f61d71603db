// 1,000 REST round trips through apiRequest (URL building, headers, device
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
#include <csignal>
#include <cstdio>
#include <map>

#include <nlohmann/json.hpp>

using platform::HttpClient;
using platform::HttpMethod;
using platform::HttpRequest;
using platform::HttpResponse;
using platform::RunLoop;
using testsupport::FakeRestReply;
using testsupport::FakeRestService;

namespace {

constexpr int kRoundTrips = 1000;
constexpr int kRepetitions = 9;
FakeRestService* service = nullptr;
const Json kParameters = { { "page", "1" }, { "size", "20" } };

void clientRoundTrip(benchmark::State& state)
{
    for (auto _ : state) {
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
}

// The request apiRequest sends, built once, on the bare transport; the reply
// parsed as the client's caller would need it.
void transportRoundTrip(benchmark::State& state)
{
    auto& client = QZClient::instance();
    HttpRequest request = HttpRequest::json(HttpMethod::get, client.requestCompleteURLWithAPI("tasks"),
                                            QZClient::addEssentialParameters(kParameters));
    client.addDefaultHeaderField(request);
    for (auto _ : state) {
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
}

// Keeps the fastest repetition of each benchmark (seconds for all round trips).
class BestTimeReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            auto& best = seconds[run.run_name.function_name];
            best = best > 0 ? std::min(best, run.real_accumulated_time) : run.real_accumulated_time;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, double> seconds;
};

} // namespace

BENCHMARK(transportRoundTrip)->Iterations(kRoundTrips)->Repetitions(kRepetitions)->UseRealTime();
BENCHMARK(clientRoundTrip)->Iterations(kRoundTrips)->Repetitions(kRepetitions)->UseRealTime();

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

    // The two sides take turns, so a busy machine slows both alike.
    std::vector<char*> arguments(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    arguments.insert(arguments.begin() + 1, interleave.data());
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    BestTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double transport = reporter.seconds["transportRoundTrip"];
    const double client = reporter.seconds["clientRoundTrip"];
    if (transport > 0 && client > 0) {
        std::printf("%d round trips (best of %d): transport %.1f ms, apiRequest %.1f ms\n", kRoundTrips, kRepetitions,
                    transport * 1e3, client * 1e3);
        reportGoal("client overhead of apiRequest over the bare transport", (client - transport) / transport * 100, 10,
                   "%");
    }
    return 0;
}
