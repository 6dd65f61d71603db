/*
 * Wraps one broker client: start hands arriving payloads on as parsed JSON, and publish sends text
 * the other way.
 */
#include "DemoPush.h"

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "platform/foundation/JsonParse.h"
#include "support/BrokerClient.h"

DemoPush::DemoPush() = default;

// Defined here because destroying client_ needs the full BrokerClient type, which the header only
// declares.
DemoPush::~DemoPush() = default;

bool DemoPush::start(const std::string& host, int port, std::vector<std::string> topics, Handler handler, std::string& error)
{
    client_ = std::make_unique<testsupport::BrokerClient>("quorbel-demo-service-" + std::to_string(::getpid()));
    return client_->start(host, port, std::move(topics),
        [handler = std::move(handler)](const std::string& topic, const std::string& payload) {
            if (handler)
                handler(topic, platform::parseJson(payload));
        },
        error);
}

bool DemoPush::publish(const std::string& topic, const std::string& payload)
{
    // Before start there is no client, so this gives false.
    return client_ && client_->publish(topic, payload);
}
