#include "DemoPush.h"

#include <chrono>
#include <unistd.h>

#include <mosquitto.h>
#include <nlohmann/json.hpp>

#include "platform/foundation/JsonParse.h"

namespace {

constexpr int kKeepAliveSeconds = 30;
constexpr auto kSubscribeTimeout = std::chrono::seconds(10);

void initLibraryOnce()
{
    static const int ready = mosquitto_lib_init();
    (void)ready;
}

} // namespace

DemoPush::DemoPush() = default;

DemoPush::~DemoPush()
{
    if (!client_)
        return;
    mosquitto_disconnect(client_);
    mosquitto_loop_stop(client_, false);
    mosquitto_destroy(client_);
}

bool DemoPush::start(const std::string& host, int port, const std::string& topic, Handler handler, std::string& error)
{
    initLibraryOnce();
    topic_ = topic;
    handler_ = std::move(handler);
    const std::string id = "quorbel-demo-service-" + std::to_string(::getpid());
    client_ = mosquitto_new(id.c_str(), true, this);
    if (!client_) {
        error = "cannot create an MQTT client";
        return false;
    }
    mosquitto_connect_callback_set(client_, &DemoPush::onConnect);
    mosquitto_subscribe_callback_set(client_, &DemoPush::onSubscribe);
    mosquitto_message_callback_set(client_, &DemoPush::onMessage);
    int rc = mosquitto_connect(client_, host.c_str(), port, kKeepAliveSeconds);
    if (rc == MOSQ_ERR_SUCCESS)
        rc = mosquitto_loop_start(client_);
    if (rc != MOSQ_ERR_SUCCESS) {
        error = std::string("cannot connect to the broker: ") + mosquitto_strerror(rc);
        return false;
    }
    std::unique_lock lock(mutex_);
    if (!subscribedChanged_.wait_for(lock, kSubscribeTimeout, [&] { return subscribed_ || connectCode_ > 0; })) {
        error = "the broker did not grant the subscription in time";
        return false;
    }
    if (!subscribed_) {
        error = std::string("the broker refused the connection: ") + mosquitto_connack_string(connectCode_);
        return false;
    }
    return true;
}

bool DemoPush::publish(const std::string& topic, const std::string& payload)
{
    if (!client_)
        return false;
    return mosquitto_publish(client_, nullptr, topic.c_str(), static_cast<int>(payload.size()), payload.data(), 0,
               false)
        == MOSQ_ERR_SUCCESS;
}

void DemoPush::onConnect(mosquitto* client, void* self, int code)
{
    auto* push = static_cast<DemoPush*>(self);
    if (code == 0) {
        // Again after each reconnect: the session is a clean one.
        mosquitto_subscribe(client, nullptr, push->topic_.c_str(), 0);
        return;
    }
    std::lock_guard lock(push->mutex_);
    push->connectCode_ = code;
    push->subscribedChanged_.notify_all();
}

void DemoPush::onSubscribe(mosquitto*, void* self, int, int, const int*)
{
    auto* push = static_cast<DemoPush*>(self);
    std::lock_guard lock(push->mutex_);
    push->subscribed_ = true;
    push->subscribedChanged_.notify_all();
}

void DemoPush::onMessage(mosquitto*, void* self, const mosquitto_message* message)
{
    auto* push = static_cast<DemoPush*>(self);
    const std::string_view text(static_cast<const char*>(message->payload),
        message->payloadlen > 0 ? static_cast<std::size_t>(message->payloadlen) : 0);
    if (push->handler_)
        push->handler_(platform::parseJson(text));
}
