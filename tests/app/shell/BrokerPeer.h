#pragma once
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <mosquitto.h>
#include <nlohmann/json.hpp>

#include "support/Broker.h"

using Json = nlohmann::json;

// The server's side of the push channel in the shell's tests: a plain
// libmosquitto client on its own network thread that publishes pushes and
// records what the app publishes. Optionally it answers every chat message
// the way the server does, with "messages/ack" on the sender's topic.
class BrokerPeer {
public:
    explicit BrokerPeer(const testsupport::Broker& broker, std::string clientId = "server-peer")
    {
        mosquitto_lib_init();
        mosq_ = mosquitto_new(clientId.c_str(), true, this);
        mosquitto_connect_callback_set(mosq_, [](mosquitto* m, void* self, int rc) {
            auto& peer = *static_cast<BrokerPeer*>(self);
            // At the first connect and after the broker came back: every topic.
            std::lock_guard lock(peer.lock_);
            peer.connected_ = rc == 0;
            for (const auto& topic : peer.topics_)
                mosquitto_subscribe(m, nullptr, topic.c_str(), 0);
        });
        mosquitto_disconnect_callback_set(mosq_, [](mosquitto*, void* self, int) {
            static_cast<BrokerPeer*>(self)->connected_ = false;
        });
        mosquitto_subscribe_callback_set(mosq_, [](mosquitto*, void* self, int, int, const int*) {
            ++static_cast<BrokerPeer*>(self)->subscriptions_;
        });
        mosquitto_message_callback_set(mosq_, [](mosquitto*, void* self, const mosquitto_message* m) {
            static_cast<BrokerPeer*>(self)->received(m);
        });
        mosquitto_connect(mosq_, broker.host().c_str(), broker.port(), 30);
        mosquitto_loop_start(mosq_);
    }
    ~BrokerPeer()
    {
        mosquitto_disconnect(mosq_);
        mosquitto_loop_stop(mosq_, false);
        mosquitto_destroy(mosq_);
    }
    BrokerPeer(const BrokerPeer&) = delete;
    BrokerPeer& operator=(const BrokerPeer&) = delete;

    bool isConnected() const { return connected_; }
    // Subscribes; subscriptions() counts the grants.
    void subscribe(const std::string& topic)
    {
        bool now = false;
        {
            std::lock_guard lock(lock_);
            topics_.push_back(topic);
            now = connected_;
        }
        if (now)
            mosquitto_subscribe(mosq_, nullptr, topic.c_str(), 0);
    }
    int subscriptions() const { return subscriptions_; }

    void publish(const std::string& topic, const std::string& payload)
    {
        mosquitto_publish(mosq_, nullptr, topic.c_str(), static_cast<int>(payload.size()), payload.data(), 0, false);
    }
    void push(const std::string& topic, const std::string& action, const Json& content)
    {
        publish(topic, Json { { "action", action }, { "content", content } }.dump());
    }

    // Every "messages/add" received from now on is answered on the user's
    // topic with its uuid, the server id "s-<uuid>" and a creation time.
    void answerChatMessagesOn(const std::string& userTopic)
    {
        std::lock_guard lock(lock_);
        ackTopic_ = userTopic;
    }

    // Payloads received so far, in order, with their topics.
    std::vector<std::pair<std::string, std::string>> payloads() const
    {
        std::lock_guard lock(lock_);
        return payloads_;
    }
    std::size_t payloadCount() const
    {
        std::lock_guard lock(lock_);
        return payloads_.size();
    }

private:
    void received(const mosquitto_message* m)
    {
        std::string payload(static_cast<const char*>(m->payload), static_cast<std::size_t>(m->payloadlen));
        std::string ackTopic;
        {
            std::lock_guard lock(lock_);
            payloads_.emplace_back(m->topic, payload);
            ackTopic = ackTopic_;
        }
        const Json message = Json::parse(payload, nullptr, false);
        if (ackTopic.empty() || !message.is_object() || message.value("action", "") != "messages/add")
            return;
        const std::string uuid = message["content"].value("uuid", "");
        push(ackTopic, "messages/ack", { { "uuid", uuid }, { "id", "s-" + uuid }, { "createdAt", 1772452900000 } });
    }

    mosquitto* mosq_ = nullptr;
    std::atomic<bool> connected_ = false;
    std::atomic<int> subscriptions_ = 0;
    mutable std::mutex lock_;
    std::string ackTopic_;
    std::vector<std::string> topics_;
    std::vector<std::pair<std::string, std::string>> payloads_;
};
