// REST round trips per second through the app's transport (request started on
// main, reply handed back on the main loop) against a bare libcurl easy handle
// that reuses its connection, both talking to the same in-process service.
// The ratio shows what the transfer thread and the hop back to main cost. A
// round trip that fails on either side stops the program: no rate is
// reported from a broken side.
#include "BenchGoal.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <csignal>
#include <cstdio>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

using platform::HttpClient;
using platform::HttpMethod;
using platform::HttpRequest;
using platform::HttpResponse;
using platform::RunLoop;
using testsupport::FakeRestReply;
using testsupport::FakeRestService;

namespace {

FakeRestService* service = nullptr;
const Json kParameters = { { "page", "1" }, { "size", "20" } };

void transportRoundTrip(benchmark::State& state)
{
    auto& client = HttpClient::shared();
    const std::string url = service->url("/api/tasks?lang=utf8");
    for (auto _ : state) {
        bool done = false;
        int status = 0;
        client.send(HttpRequest::json(HttpMethod::get, url, kParameters), [&](const HttpResponse& r) {
            status = r.statusCode;
            done = true;
        });
        RunLoop::main().runUntil([&] { return done; }, 10);
        if (status != 200)
            benchFailed("REST round trips", done ? "the transport's round trip answered " + std::to_string(status)
                                                 : std::string("the transport's round trip did not finish"));
    }
    state.SetItemsProcessed(state.iterations());
}

size_t collect(char* data, size_t size, size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

void plainCurlRoundTrip(benchmark::State& state)
{
    const std::string url = service->url("/api/tasks?lang=utf8&page=1&size=20");
    std::string body;
    CURL* easy = curl_easy_init();
    if (!easy)
        benchFailed("REST round trips", "curl_easy_init failed");
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    for (auto _ : state) {
        body.clear();
        long status = 0;
        CURLcode code = curl_easy_perform(easy);
        if (code == CURLE_OK)
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        if (status != 200)
            benchFailed("REST round trips", code != CURLE_OK
                    ? std::string("plain libcurl failed: ") + curl_easy_strerror(code)
                    : "plain libcurl's round trip answered " + std::to_string(status));
        // Parse like the transport's caller would, so both sides do the same work.
        Json reply = Json::parse(body, nullptr, false);
        if (reply.is_discarded())
            benchFailed("REST round trips", "plain libcurl's reply is not JSON");
        benchmark::DoNotOptimize(reply);
    }
    curl_easy_cleanup(easy);
    state.SetItemsProcessed(state.iterations());
}

// Adds up round trips and real time per benchmark over all repetitions.
class RateReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            auto& total = totals_[run.run_name.function_name];
            total.first += static_cast<double>(run.iterations);
            total.second += run.real_accumulated_time;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    double rate(const std::string& name) const
    {
        auto it = totals_.find(name);
        return it == totals_.end() || it->second.second <= 0 ? 0 : it->second.first / it->second.second;
    }

private:
    std::map<std::string, std::pair<double, double>> totals_;  // round trips, seconds
};

} // namespace

BENCHMARK(transportRoundTrip)->UseRealTime()->MinTime(1.0);
BENCHMARK(plainCurlRoundTrip)->UseRealTime()->MinTime(1.0);

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    RunLoop::main().bindToCurrentThread();
    testsupport::TempHome home;
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
        benchFailed("REST round trips", "curl_global_init failed");
    FakeRestService fake;
    service = &fake;
    fake.on("GET", "/api/tasks", FakeRestReply::json({ { "status", "0" }, { "message", "" },
        { "data", { { "list", Json::array({ { { "id", "1" }, { "title", "周报" } }, { { "id", "2" }, { "title", "预算" } } }) } } } }));

    benchmark::Initialize(&argc, argv);
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double transport = reporter.rate("transportRoundTrip");
    const double plain = reporter.rate("plainCurlRoundTrip");
    // No goal is set for this ratio: it is printed for comparison only.
    if (transport > 0 && plain > 0) {
        std::printf("REST round trips per second: transport %.0f, plain libcurl %.0f, ratio transport/plain %.2f\n",
                    transport, plain, transport / plain);
    }
    return 0;
}
