#pragma once
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

#include "platform/foundation/Json.h"

struct mosquitto;
struct mosquitto_message;

// The demo service's own client of its broker: it listens on the topic the
// app publishes its chat messages to, and publishes what the server pushes to
// the users' topics. libmosquitto runs it on a thread of its own, which also
// reconnects after a drop.
class DemoPush {
public:
    // Called on the client's thread with each payload that arrives on the
    // listened topic, read as JSON (discarded when it is none).
    using Handler = std::function<void(const Json& payload)>;

    DemoPush();
    ~DemoPush();
    DemoPush(const DemoPush&) = delete;
    DemoPush& operator=(const DemoPush&) = delete;

    // Connects and subscribes `topic`; returns once the broker granted the
    // subscription. False with a reason when it could not.
    bool start(const std::string& host, int port, const std::string& topic, Handler handler, std::string& error);
    // Publishes the text at QoS 0; false when not connected.
    bool publish(const std::string& topic, const std::string& payload);

private:
    static void onConnect(mosquitto*, void* self, int code);
    static void onSubscribe(mosquitto*, void* self, int mid, int count, const int* granted);
    static void onMessage(mosquitto*, void* self, const mosquitto_message* message);

    mosquitto* client_ = nullptr;
    std::string topic_;
    Handler handler_;
    std::mutex mutex_;
    std::condition_variable subscribedChanged_;
    bool subscribed_ = false;
    int connectCode_ = -1;
};
