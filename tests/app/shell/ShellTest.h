#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "OAAppDelegate.h"
#include "PushHooks.h"
#include "SDK/NetClient/AppShellHook.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "SDK/mqtt/MosquittoClient.h"
#include "app/shell/BrokerPeer.h"
#include "chat/Status.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/RunLoop.h"
#include "store/ChatStoreHook.h"
#include "store/LocalCache.h"
#include "support/Broker.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

namespace shelltest {

constexpr const char* kMe = "1001";
constexpr const char* kMyTopic = "u/1001";
constexpr std::int64_t kNoon = 1772452800000;

// A chat message as the server pushes it.
inline Json chatMessage(const std::string& id, const std::string& uuid, const std::string& chatId,
    const std::string& sender, std::int64_t createdMs)
{
    return { { "id", id }, { "uuid", uuid }, { "createdAt", std::to_string(createdMs) }, { "contentType", "0" },
        { "content", R"({"text":"收到"})" }, { "sourceId", sender }, { "sourceType", "2" }, { "targetId", chatId },
        { "targetType", "1" } };
}

// The login setting pointing the API at the fake service and MQTT at a broker.
inline Json loginSetting(const testsupport::FakeRestService& service, const std::string& host, int port)
{
    return { { "api", { { "baseUri", service.url("/api/") } } }, { "file", { { "baseUri", service.url("/files/") } } },
        { "mqtt", { { "host", host }, { "port", std::to_string(port) }, { "topic", "messages/add" } } } };
}

// User 1001 signed in, with the chat store open, the API at a fake service
// and the broker of the login setting a real one; the application delegate
// with its MQTT client set up, on a virtual clock.
class ShellTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(broker.isRunning()) << broker.error();
        platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
        service.on("POST", "/api/messages/sync", testsupport::FakeRestReply::json({ { "status", "0" }, { "data",
            { { "chat", { { "changes", Json::array() }, { "version", "c1" } } },
                { "message", { { "changes", Json::array() }, { "version", "v1" } } } } } }));
        QZUser::currentUser().setUserId(std::string(kMe));
        QZUser::currentUser().setOrganizationId(std::string("2002"));
        QZUser::saveMySetting(loginSetting(service, broker.host(), broker.port()));
        ASSERT_TRUE(store.openCommonDB() && store.openIMDB());
        delegate = OAAppDelegate::create();
        delegate->mqtt_init();
        delegate->setBIsLogined(true);
    }
    void TearDown() override
    {
        delegate.reset();
        // Pushes still on "mqtt_queue", and what they sent to main.
        if (auto queue = ChatStoreHook::shared().mqttQueue) {
            bool drained = false;
            queue->async([&drained] { platform::RunLoop::main().post([&drained] { drained = true; }); });
            testsupport::runUntil([&] { return drained; });
        }
        testsupport::runUntil([&] { return store._nPullStatus() != 1; });
        store.closeDB();
        auto& chat = ChatStoreHook::shared();
        chat.onReceiveMsgACK = nullptr;
        chat.mqttQueue = nullptr;
        auto& hooks = PushHooks::shared();
        hooks.backIfChatDeleted = nullptr;
        hooks.setTabFeature = nullptr;
        hooks.synchronizeContact = nullptr;
        hooks.refreshCrmCustomerDict = nullptr;
        hooks.getEventWithID = nullptr;
        AppShellHook::shared().makeMqttConnect = nullptr;
    }

    // Asks for a connection and waits for the subscription of the user's topic.
    void connect()
    {
        delegate->makeMqttConnect();
        clock.advance(OAAppDelegate::kMqttConnectDelay);
        ASSERT_TRUE(testsupport::runUntil([&] { return delegate->isMqttSubscribed(); }));
    }
    MosquittoClient& client() { return *delegate->getMosquittoClient(); }

    std::size_t requestsTo(const std::string& path) const
    {
        std::size_t n = 0;
        for (const auto& r : service.requests())
            n += r.path == path;
        return n;
    }

    testsupport::Broker broker;
    testsupport::FakeRestService service;
    testsupport::VirtualClock clock;
    LocalCache& store = LocalCache::instance();
    std::shared_ptr<OAAppDelegate> delegate;
};

} // namespace shelltest
