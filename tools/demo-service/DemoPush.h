#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"

namespace testsupport {
class BrokerClient;
}

// The demo service's own client of its broker (the tests' server-side
// client): it listens on the topic the app publishes its chat messages to,
// and publishes what the server pushes to the users' topics. It runs on a
// thread of its own, which also reconnects after a drop.
class DemoPush {
public:
    // Called on the client's thread with each payload that arrives on a
    // listened topic, read as JSON (discarded when it is none).
    using Handler = std::function<void(const std::string& topic, const Json& payload)>;

    DemoPush();
    ~DemoPush();
    DemoPush(const DemoPush&) = delete;
    DemoPush& operator=(const DemoPush&) = delete;

    // Connects and subscribes the topics; returns once the broker granted
    // them. False with a reason when it could not.
    bool start(const std::string& host, int port, std::vector<std::string> topics, Handler handler, std::string& error);
    // Publishes the text at QoS 0; false when not connected.
    bool publish(const std::string& topic, const std::string& payload);

private:
    std::unique_ptr<testsupport::BrokerClient> client_;
};
