// The push channel's connection: when to connect, disconnect and reconnect,
// with which client id and topic, and what a granted subscription starts.
#include "OAAppDelegate.h"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "SDK/NetClient/AppShellHook.h"
#include "SDK/categories/DeviceIdentifier.h"
#include "SDK/categories/PerformBlockAfterDelay.h"
#include "SDK/mqtt/MQTTMessage.h"
#include "SDK/mqtt/MosquittoClient.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/UserDefaults.h"
#include "store/ChatStoreHook.h"
#include "store/LocalCache.h"

namespace {

// Under another key the stored id would no longer be found, and getDeviceUUID would make a new
// one.
constexpr const char* kDeviceUuidKey = "morvane_oa_dev_uuid";
// The longest client id that an MQTT 3.1 broker is bound to accept.
constexpr std::size_t kClientIdLength = 23;
constexpr const char* kMqttQueueLabel = "mqtt_queue";

// The stored form is a UUID without its four hyphens, 36 - 4 = 32 characters, in upper case.
// Anything else, including nothing stored, makes getDeviceUUID start over.
bool isStoredDeviceUuid(const std::string& text)
{
    return text.size() == 32 && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    });
}

} // namespace

std::string OAAppDelegate::getDeviceUUID()
{
    auto& defaults = platform::UserDefaults::standard();
    std::string uuid = defaults.stringForKey(kDeviceUuidKey).value_or("");
    if (!isStoredDeviceUuid(uuid)) {
        uuid = getUniqueStrByUUID();
        uuid.erase(std::remove(uuid.begin(), uuid.end(), '-'), uuid.end());
        // Without the upper case the stored text would fail isStoredDeviceUuid at the next launch,
        // and the device would get a new client id each time.
        std::transform(uuid.begin(), uuid.end(), uuid.begin(),
            [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        defaults.setString(uuid, kDeviceUuidKey);
        defaults.synchronize();
    }
    // Keeps the tail: of 32 characters the first 9 are dropped and 23 remain. A text shorter than
    // 23 would make the subtraction wrap around.
    return uuid.substr(uuid.size() - kClientIdLength);
}

void OAAppDelegate::mqtt_init()
{
    // A second call must not replace a client and queue that are already in use. Nothing connects
    // here; that starts with makeMqttConnect.
    if (mosquittoClient_)
        return;
    auto& environment = ServerEnvironment::instance();
    mosquittoClient_ = MosquittoClient::create();
    mosquittoClient_->setDelegate(weak_from_this());
    mosquittoClient_->setUsername(environment.MQTT_USERNAME());
    mosquittoClient_->setPassword(environment.MQTT_PASSWORD());
    mosquittoClient_->setHost(environment.MQTT_SERVER());
    mosquittoClient_->setPort(static_cast<std::uint16_t>(environment.MQTT_PORT()));

    mqttQueue_ = platform::DispatchQueue::createSerial(kMqttQueueLabel);
    std::weak_ptr<OAAppDelegate> weak = weak_from_this();
    AppShellHook::shared().makeMqttConnect = [weak] {
        if (auto self = weak.lock())
            self->makeMqttConnect();
    };
    auto& chatStore = ChatStoreHook::shared();
    // The chat store gets the same serial queue that processChatMsg writes on, so work put there
    // from both sides runs one piece at a time, in order.
    chatStore.mqttQueue = mqttQueue_;
    // Captures the flag and not the delegate, so it can be asked from another thread and after the
    // delegate is gone.
    chatStore.isMqttSubscribed = [subscribed = bMqttSubscribed_] { return subscribed->load(); };
}

void OAAppDelegate::makeMqttConnect()
{
    std::weak_ptr<OAAppDelegate> weak = weak_from_this();
    // The delayed step holds the delegate weakly and does nothing if it has gone by then.
    platform::RunLoop::main().schedule(connectKey(), kMqttConnectDelay, [weak] {
        if (auto self = weak.lock())
            self->_makeMqttConnect();
    });
}

void OAAppDelegate::_makeMqttConnect()
{
    auto& loop = platform::RunLoop::main();
    // Without this, each call would leave one more repeating check running.
    if (mqttConnectionTimer_)
        loop.cancel(mqttConnectionTimer_);
    std::weak_ptr<OAAppDelegate> weak = weak_from_this();
    mqttConnectionTimer_ = loop.scheduleRepeating(kMqttCheckInterval, [weak] {
        if (auto self = weak.lock())
            self->checkMqttConnection();
    });
    // Checks at once instead of leaving the first attempt to the timer.
    checkMqttConnection();
}

void OAAppDelegate::checkMqttConnection()
{
    const int network = static_cast<int>(platform::Reachability::shared().status());
    // The timer may still fire after a session ends; the login flag keeps it from connecting
    // again.
    if (!bIsLogined_ || !mosquittoClient_)
        return;
    // Messages that no acknowledgement reached in 300 s are failed while the
    // app runs, not only when it opens or comes back to the foreground.
    LocalCache::instance()._updateMsgSyncingStatus();
    auto& environment = ServerEnvironment::instance();
    auto& client = *mosquittoClient_;
    // The port is narrowed just as for setPort. Compared at full width, an oversized value would
    // differ from the client's port at every check and force endless reconnects.
    const bool settingsChanged = environment.MQTT_SERVER() != client.host()
        || static_cast<std::uint16_t>(environment.MQTT_PORT()) != client.port();
    // A broker that took the connection but never answered it.
    const bool stuck = client.isConnecting()
        && platform::RunLoop::main().now() - mqttConnectStartedAt_ >= kMqttCheckInterval;
    // One reason is enough to reconnect: no connection, a stuck attempt, another network state or
    // new broker settings. A change from Wi-Fi to mobile data counts even if the client still
    // believes it is connected.
    if (!client.isUnconnect() && !stuck && network == netStatusOnMqttConnect_ && !settingsChanged) {
        // The connection stays: a push it lost on the way is fetched by a
        // catch-up once the chat has been quiet for a while.
        if (client.isConnected())
            LocalCache::instance().catchUpIfQuiet();
        return;
    }
    // Remembered before connecting, or the next check would see the same change again and drop the
    // new connection.
    netStatusOnMqttConnect_ = network;
    // Lets didSubscribe treat the first acknowledgement on the new connection as the first again.
    nSubscribed_ = 0;
    *bMqttSubscribed_ = false;
    mqtt_connect();
}

void OAAppDelegate::mqtt_connect()
{
    if (!mosquittoClient_)
        return;
    auto& environment = ServerEnvironment::instance();
    auto& client = *mosquittoClient_;
    client.disconnect();
    const std::string host = environment.MQTT_SERVER();
    if (!MosquittoClient::isHostNameOrAddress(host)) {
        // The host comes from a server reply: never hand the library anything
        // but a name or an address (nor log it: it may carry an account).
        if (refusedHost_ != host)
            platform::Log::warning("mqtt", "broker host refused: not a host name or address");
        // The periodic check comes back here while the host stays bad; remembering it limits the
        // warning to one per refused host.
        refusedHost_ = host;
        return;
    }
    refusedHost_.clear();
    client.setNMqttStatus(MosquittoClient::kConnecting);
    // With a clean session the broker keeps no subscriptions from earlier connections, so the
    // user's topic is requested anew each time.
    client.setCleanSession(true);
    client.setHost(host);
    client.setPort(static_cast<std::uint16_t>(environment.MQTT_PORT()));
    clientID_ = getDeviceUUID();
    client.setClientId(clientID_);
    client.setLogPriorities(kMqttLogPriorities, kMqttLogDestinations);
    client.connect();
    // checkMqttConnection measures from here whether an attempt has hung for a whole check
    // interval.
    mqttConnectStartedAt_ = platform::RunLoop::main().now();
    subscribedTopics_.clear();
    // The user's own topic, "u/42" for user id 42. The user must therefore be set before a
    // connection is made.
    mqtt_subscribe("u/" + QZUser::currentUser().userId());
}

void OAAppDelegate::mqtt_subscribe(const std::string& topic)
{
    if (!platform::RunLoop::isMainThread()) {
        // The topic map is changed on the main thread. The caller waits for that, which keeps the
        // captured this valid, but it must not hold anything the main thread is waiting for.
        performBlockOnMainThreadWaitUntilDone([this, topic] { mqtt_subscribe(topic); }, true);
        return;
    }
    if (!mosquittoClient_)
        return;
    subscribedTopics_[topic] = 1;
    mosquittoClient_->subscribe(topic);
}

void OAAppDelegate::mqtt_unsubscribe(const std::string& topic)
{
    if (!platform::RunLoop::isMainThread()) {
        performBlockOnMainThreadWaitUntilDone([this, topic] { mqtt_unsubscribe(topic); }, true);
        return;
    }
    if (!mosquittoClient_ || !subscribedTopics_.count(topic))
        return;
    mosquittoClient_->unsubscribe(topic);
    subscribedTopics_.erase(topic);
}

void OAAppDelegate::mqtt_unsubscribe_all()
{
    // Goes to the client directly, because mqtt_unsubscribe erases from the map this loop is
    // walking.
    if (mosquittoClient_)
        for (const auto& entry : subscribedTopics_)
            mosquittoClient_->unsubscribe(entry.first);
    subscribedTopics_.clear();
}

void OAAppDelegate::mqtt_disconnect()
{
    // The timer goes first: left running, its next check would find the client unconnected and,
    // with the user still logged in, connect again.
    if (mqttConnectionTimer_) {
        platform::RunLoop::main().cancel(mqttConnectionTimer_);
        mqttConnectionTimer_ = 0;
    }
    if (mosquittoClient_)
        mosquittoClient_->disconnect();
}

void OAAppDelegate::sendMQTTMessageWithTopic(const std::string& topic, const std::string& action, const Json& content)
{
    if (!mosquittoClient_ || !mosquittoClient_->isConnected()) {
        // A message sent while offline is dropped, not kept for later; the call merely asks for a
        // new connection.
        makeMqttConnect();
        return;
    }
    if (topic.empty())
        return;
    mosquittoClient_->publishString(MQTTMessage::payloadWithAction(action, content), topic);
}

void OAAppDelegate::onMqttSubscribeSuccess()
{
    chatChannelSubscribed();
    LocalCache::instance().onMqttSubscribed();
}

// --- The client's events ---

void OAAppDelegate::didConnect(unsigned code)
{
    // A refusal is just logged here; further attempts are left to the periodic check.
    if (code != 0)
        platform::Log::info("mqtt", "the broker refused the connection (code {})", code);
}

void OAAppDelegate::didDisconnect()
{
    *bMqttSubscribed_ = false;
    chatChannelLost();
    LocalCache::instance().notifyPullStatus(1);
}

void OAAppDelegate::didFindConnectionDead()
{
    // The path to the broker died without a reset, so the 15 s check would
    // find nothing amiss until the library gave up on its own; a new
    // connection may find a path that works.
    makeMqttConnect();
}

void OAAppDelegate::didSubscribe(unsigned, const std::optional<std::vector<int>>&)
{
    // The counter goes from 0 to 1 on the first acknowledgement and starts the chat work once;
    // later ones on the same connection, for further topics, stop here.
    if (nSubscribed_++ != 0)
        return;
    *bMqttSubscribed_ = true;
    onMqttSubscribeSuccess();
}
