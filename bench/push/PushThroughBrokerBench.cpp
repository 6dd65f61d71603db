// Pushed chat messages stored per second when a publisher on loopback sends
// them through a real broker to the app (MQTT client, worker thread, hand-over
// to main, push dispatch, the store on "mqtt_queue"), against the store's own
// push path (the same hand-over onto "mqtt_queue") fed directly in the same
// run. Goal: the MQTT road keeps 0.8 of the store's rate or more. A batch
// that does not arrive whole stops the program: no rate is reported from a
// broken side.
#include "BenchGoal.h"

#include "OAAppDelegate.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/mqtt/MosquittoClient.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/RunLoop.h"
#include "store/LocalCache.h"
#include "support/Broker.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"

#include <benchmark/benchmark.h>
#include <mosquitto.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using platform::RunLoop;

constexpr int kBatch = 1000;
constexpr std::int64_t kStartMs = 1772452800000;
constexpr const char* kUserTopic = "u/1001";
constexpr const char* kWhat = "pushed messages stored per second";

// Messages and seconds of each side, over every run of it: the store's side
// runs before and after the broker's, so that the table's growth weighs on
// both alike.
struct Side {
    std::int64_t messages = 0;
    double seconds = 0;
    double rate() const { return seconds > 0 ? static_cast<double>(messages) / seconds : 0; }
};
Side brokerSide;
Side storeSide;

std::shared_ptr<OAAppDelegate> delegate;
mosquitto* publisher = nullptr;
std::int64_t nextMessage = 0;

Json pushedMessage(std::int64_t n)
{
    char uuid[40];
    std::snprintf(uuid, sizeof uuid, "6F9619FF-8B86-D011-B42D-%012lld", static_cast<long long>(n));
    return { { "id", "p" + std::to_string(n) }, { "uuid", uuid }, { "createdAt", std::to_string(kStartMs + n) },
        { "contentType", "0" }, { "content", R"({"text":"今天下午三点开会"})" }, { "sourceId", "2001" },
        { "sourceType", "2" }, { "targetId", "g" + std::to_string(n % 50) }, { "targetType", "1" } };
}

// Turns the main loop until the message is stored, looking at most every
// millisecond so the look-ups do not crowd the database queue.
void waitUntilStored(std::int64_t n, const char* side)
{
    auto& store = LocalCache::instance();
    const std::string id = "p" + std::to_string(n);
    auto nextLook = Clock::now();
    const bool stored = RunLoop::main().runUntil([&] {
        if (Clock::now() < nextLook)
            return false;
        nextLook = Clock::now() + std::chrono::milliseconds(1);
        return store.isMsgExist(id);
    }, 60);
    if (!stored)
        benchFailed(kWhat, std::string(side) + ": message " + id + " was not stored");
}

void throughBroker(benchmark::State& state)
{
    std::vector<std::string> payloads;
    std::int64_t messages = 0;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        payloads.clear();
        const std::int64_t first = nextMessage;
        for (int i = 0; i < kBatch; ++i)
            payloads.push_back(Json { { "action", "messages/add" }, { "content", pushedMessage(nextMessage++) } }.dump());
        state.ResumeTiming();
        const auto start = Clock::now();
        for (const auto& p : payloads)
            mosquitto_publish(publisher, nullptr, kUserTopic, static_cast<int>(p.size()), p.data(), 0, false);
        waitUntilStored(first + kBatch - 1, "through the broker");
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        messages += kBatch;
    }
    brokerSide.messages += messages;
    brokerSide.seconds += seconds;
    state.SetItemsProcessed(messages);
}

void storeDirectly(benchmark::State& state)
{
    auto& store = LocalCache::instance();
    std::vector<Json> contents;
    std::int64_t messages = 0;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        contents.clear();
        const std::int64_t first = nextMessage;
        for (int i = 0; i < kBatch; ++i)
            contents.push_back(pushedMessage(nextMessage++));
        state.ResumeTiming();
        const auto start = Clock::now();
        for (const auto& c : contents)
            store.receivePushMsg(c);
        waitUntilStored(first + kBatch - 1, "the store's push path");
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        messages += kBatch;
    }
    storeSide.messages += messages;
    storeSide.seconds += seconds;
    state.SetItemsProcessed(messages);
}

} // namespace

BENCHMARK(storeDirectly)->UseRealTime()->MinTime(2.0);
BENCHMARK(throughBroker)->UseRealTime()->MinTime(2.0);
BENCHMARK(storeDirectly)->UseRealTime()->MinTime(2.0);

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    RunLoop::main().bindToCurrentThread();
    testsupport::TempHome home;
    testsupport::Broker broker;
    if (!broker.isRunning())
        benchFailed(kWhat, "the broker did not start: " + broker.error());
    testsupport::FakeRestService service;
    service.on("POST", "/api/messages/sync", testsupport::FakeRestReply::json({ { "status", "0" }, { "data",
        { { "chat", { { "changes", Json::array() }, { "version", "c1" } } },
            { "message", { { "changes", Json::array() }, { "version", "v1" } } } } } }));
    platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
    QZUser::currentUser().setUserId(std::string("1001"));
    QZUser::currentUser().setOrganizationId(std::string("2002"));
    QZUser::saveMySetting({ { "api", { { "baseUri", service.url("/api/") } } },
        { "file", { { "baseUri", service.url("/files/") } } },
        { "mqtt", { { "host", broker.host() }, { "port", std::to_string(broker.port()) } } } });
    auto& store = LocalCache::instance();
    if (!store.openCommonDB() || !store.openIMDB())
        benchFailed(kWhat, "the chat store did not open");

    delegate = OAAppDelegate::create();
    delegate->mqtt_init();
    delegate->setBIsLogined(true);
    delegate->makeMqttConnect();
    if (!RunLoop::main().runUntil([] { return delegate->isMqttSubscribed(); }, 10))
        benchFailed(kWhat, "the app did not subscribe its topic");

    mosquitto_lib_init();
    publisher = mosquitto_new("bench-publisher", true, nullptr);
    std::atomic<bool> up = false;
    mosquitto_user_data_set(publisher, &up);
    mosquitto_connect_callback_set(publisher, [](mosquitto*, void* flag, int rc) {
        *static_cast<std::atomic<bool>*>(flag) = rc == 0;
    });
    if (mosquitto_connect(publisher, broker.host().c_str(), broker.port(), 60) != MOSQ_ERR_SUCCESS
        || mosquitto_loop_start(publisher) != MOSQ_ERR_SUCCESS
        || !RunLoop::main().runUntil([&] { return up.load(); }, 10))
        benchFailed(kWhat, "the publisher did not connect");

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    mosquitto_disconnect(publisher);
    mosquitto_loop_stop(publisher, false);
    mosquitto_destroy(publisher);
    delegate.reset();
    store.closeDB();

    if (brokerSide.rate() > 0 && storeSide.rate() > 0) {
        std::printf("%s: through the broker %.0f, the store's push path %.0f\n", kWhat, brokerSide.rate(),
            storeSide.rate());
        reportGoal("pushed messages stored, through the broker to the store's own push path",
            brokerSide.rate() / storeSide.rate(), 0.8, "", GoalKind::AtLeast);
    }
    return 0;
}
