/*
 * Gives tests an MQTT peer that subscribes to topics, passes messages to a handler and publishes.
 * start() connects and then blocks while the library's network thread runs the callbacks, which
 * count the grants and wake it. The connection state and counters are shared with that thread
 * under mutex_. After a lost connection the library reconnects and onConnect() subscribes again.
 */
#include "support/BrokerClient.h"

#include <chrono>

#include <mosquitto.h>

namespace testsupport {

namespace {

constexpr int kBrokerClientKeepAlive = 30;
constexpr auto kBrokerClientSubscribeTimeout = std::chrono::seconds(10);

void initMosquittoOnce()
{
    // A static local is initialised once even when several threads arrive together.
    static const int ready = mosquitto_lib_init();
    (void)ready;
}

} // namespace

BrokerClient::BrokerClient(std::string clientId)
    : clientId_(std::move(clientId))
{
}

BrokerClient::~BrokerClient()
{
    if (!client_)
        return;
    // The order matters: the disconnect lets the network thread finish, the stop waits for it
    // without force, and only then may the client it uses be destroyed.
    mosquitto_disconnect(client_);
    mosquitto_loop_stop(client_, false);
    mosquitto_destroy(client_);
}

bool BrokerClient::start(const std::string& host, int port, std::vector<std::string> topics, Handler handler,
    std::string& error)
{
    initMosquittoOnce();
    // Set before the network thread starts, because the callbacks read both members without the
    // lock.
    topics_ = std::move(topics);
    handler_ = std::move(handler);
    client_ = mosquitto_new(clientId_.c_str(), true, this);
    if (!client_) {
        error = "cannot create an MQTT client";
        return false;
    }
    mosquitto_connect_callback_set(client_, &BrokerClient::onConnect);
    mosquitto_disconnect_callback_set(client_, &BrokerClient::onDisconnect);
    mosquitto_subscribe_callback_set(client_, &BrokerClient::onSubscribe);
    mosquitto_message_callback_set(client_, &BrokerClient::onMessage);
    mosquitto_reconnect_delay_set(client_, 1, 2, false);
    int rc = mosquitto_connect(client_, host.c_str(), port, kBrokerClientKeepAlive);
    if (rc == MOSQ_ERR_SUCCESS)
        rc = mosquitto_loop_start(client_);
    if (rc != MOSQ_ERR_SUCCESS) {
        error = std::string("cannot connect to the broker: ") + mosquitto_strerror(rc);
        return false;
    }
    std::unique_lock lock(mutex_);
    const std::size_t wanted = topics_.size();
    // Grants are counted per topic, so two topics need two. A refused connection ends the wait
    // early, and an empty list does not wait.
    if (!subscribedChanged_.wait_for(lock, kBrokerClientSubscribeTimeout,
            [&] { return grants_ >= wanted || connectCode_ > 0; })) {
        error = "the broker did not grant the subscription in time";
        return false;
    }
    if (grants_ < wanted) {
        error = std::string("the broker refused the connection: ") + mosquitto_connack_string(connectCode_);
        return false;
    }
    return true;
}

bool BrokerClient::publish(const std::string& topic, const std::string& payload)
{
    if (!client_)
        return false;
    // With QoS 0, success means that the library took the message, not that the broker received
    // it.
    return mosquitto_publish(client_, nullptr, topic.c_str(), static_cast<int>(payload.size()), payload.data(), 0,
               false)
        == MOSQ_ERR_SUCCESS;
}

bool BrokerClient::isConnected() const
{
    std::lock_guard lock(mutex_);
    return connected_;
}

bool BrokerClient::isListening() const
{
    std::lock_guard lock(mutex_);
    // grants_ still holds the grants from before a reconnect, so only the newer count tells
    // whether this connection has its topics.
    return connected_ && grantsSinceConnect_ >= topics_.size();
}

void BrokerClient::onConnect(mosquitto* client, void* self, int code)
{
    auto* peer = static_cast<BrokerClient*>(self);
    if (code == 0) {
        {
            std::lock_guard lock(peer->mutex_);
            peer->connected_ = true;
            peer->grantsSinceConnect_ = 0;
        }
        // Again after each reconnect: the session is a clean one.
        for (const auto& topic : peer->topics_)
            mosquitto_subscribe(client, nullptr, topic.c_str(), 0);
        return;
    }
    std::lock_guard lock(peer->mutex_);
    peer->connectCode_ = code;
    peer->subscribedChanged_.notify_all();
}

void BrokerClient::onDisconnect(mosquitto*, void* self, int)
{
    auto* peer = static_cast<BrokerClient*>(self);
    std::lock_guard lock(peer->mutex_);
    peer->connected_ = false;
}

void BrokerClient::onSubscribe(mosquitto*, void* self, int, int, const int*)
{
    auto* peer = static_cast<BrokerClient*>(self);
    std::lock_guard lock(peer->mutex_);
    ++peer->grants_;
    ++peer->grantsSinceConnect_;
    peer->subscribedChanged_.notify_all();
}

void BrokerClient::onMessage(mosquitto*, void* self, const mosquitto_message* message)
{
    auto* peer = static_cast<BrokerClient*>(self);
    const std::string payload(static_cast<const char*>(message->payload),
        message->payloadlen > 0 ? static_cast<std::size_t>(message->payloadlen) : 0);
    // Called on the network thread without mutex_, so the handler may ask isConnected() without a
    // deadlock.
    if (peer->handler_)
        peer->handler_(message->topic ? message->topic : "", payload);
}

} // namespace testsupport
