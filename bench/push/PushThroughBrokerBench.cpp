// Pushed chat messages stored per second when a publisher on loopback sends
// them through a real broker to the app (MQTT client, worker thread, hand-over
// to main, push dispatch, the store on "mqtt_queue"), against the store's own
// push path (the same hand-over onto "mqtt_queue") fed directly in the same
// run, batch by batch. Goal: the MQTT road keeps 0.8 of the store's rate or
// more. A batch that does not arrive whole stops the program: no rate is
// reported from a broken side.
#include "BenchGoal.h"

#include "OAAppDelegate.h"
#include "PushDispatchTable.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/mqtt/MosquittoClient.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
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

constexpr int kBatch = 250;
constexpr std::int64_t kStartMs = 1772452800000;
constexpr const char* kUserTopic = "u/1001";
constexpr const char* kWhat = "pushed messages stored per second";
const std::string kMarker = R"({"action":"tasks/todo/status/update","content":{}})";

// Messages and seconds of each side, over every run of it.
struct Side {
    std::int64_t messages = 0;
    double seconds = 0;
    double rate() const { return seconds > 0 ? static_cast<double>(messages) / seconds : 0; }
};
Side brokerSide;
Side storeSide;
// The broker's side up to the moment the last message of each batch was
// handed to "mqtt_queue": what MQTT itself can carry, for comparison.
Side handedOver;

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

// Once every message of the batch has been handed to "mqtt_queue": waits for
// the queue to work them off and checks that the batch's last one is there.
void finishBatch(std::int64_t last, const char* side)
{
    delegate->mqttQueue()->sync([] { });
    if (!LocalCache::instance().isMsgExist("p" + std::to_string(last)))
        benchFailed(kWhat, std::string(side) + ": message p" + std::to_string(last) + " was not stored");
}

// One batch through the broker: published, then awaited until it is stored.
void brokerBatch()
{
    std::vector<std::string> payloads;
    const std::int64_t first = nextMessage;
    for (int i = 0; i < kBatch; ++i)
        payloads.push_back(Json { { "action", "messages/add" }, { "content", pushedMessage(nextMessage++) } }.dump());
    const auto start = Clock::now();
    for (const auto& p : payloads)
        mosquitto_publish(publisher, nullptr, kUserTopic, static_cast<int>(p.size()), p.data(), 0, false);
    // Pushes arrive in order: once this notice is dispatched, so is the batch.
    bool marked = false;
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(&marked,
        kActivityBackLogRefreshKey, [&marked](const platform::Notification&) { marked = true; });
    mosquitto_publish(publisher, nullptr, kUserTopic, static_cast<int>(kMarker.size()), kMarker.data(), 0, false);
    const bool arrived = RunLoop::main().runUntil([&] { return marked; }, 60);
    handedOver.messages += kBatch;
    handedOver.seconds += std::chrono::duration<double>(Clock::now() - start).count();
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    if (!arrived)
        benchFailed(kWhat, "through the broker: the batch did not arrive");
    finishBatch(first + kBatch - 1, "through the broker");
    brokerSide.seconds += std::chrono::duration<double>(Clock::now() - start).count();
    brokerSide.messages += kBatch;
}

// One batch handed to the store's push path directly.
void storeBatch()
{
    auto& store = LocalCache::instance();
    std::vector<Json> contents;
    const std::int64_t first = nextMessage;
    for (int i = 0; i < kBatch; ++i)
        contents.push_back(pushedMessage(nextMessage++));
    const auto start = Clock::now();
    for (const auto& c : contents)
        store.receivePushMsg(c);
    finishBatch(first + kBatch - 1, "the store's push path");
    storeSide.seconds += std::chrono::duration<double>(Clock::now() - start).count();
    storeSide.messages += kBatch;
}

// The two sides take turns batch by batch, the order swapped every time: an
// insert costs more as the table grows, so each side must meet the same
// table sizes (and the same moods of the disk and the machine) as the other.
void pushedMessagesStored(benchmark::State& state)
{
    bool brokerFirst = false;
    for (auto _ : state) {
        if (brokerFirst) {
            brokerBatch();
            storeBatch();
        } else {
            storeBatch();
            brokerBatch();
        }
        brokerFirst = !brokerFirst;
    }
    state.SetItemsProcessed(state.iterations() * 2 * kBatch);
}

} // namespace

BENCHMARK(pushedMessagesStored)->UseRealTime()->MinTime(18.0);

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
        std::printf("%s: through the broker %.0f, the store's push path %.0f; handed over by MQTT %.0f\n", kWhat,
            brokerSide.rate(), storeSide.rate(), handedOver.rate());
        reportGoal("pushed messages stored, through the broker to the store's own push path",
            brokerSide.rate() / storeSide.rate(), 0.8, "", GoalKind::AtLeast);
    }
    return 0;
}
