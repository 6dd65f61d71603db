#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"

// What the MQTT client tells its owner, always on the main thread. Every
// operation is optional.
class MosquittoClientDeligate {
public:
    virtual ~MosquittoClientDeligate() = default;

    // The broker's connection answer: 0 accepted, 1 to 5 refused.
    virtual void didConnect(unsigned /*code*/) { }
    // The connection was closed by the broker or the network (never after an
    // explicit disconnect).
    virtual void didDisconnect() { }
    // Right after didDisconnect, when the connection was closed because the
    // broker answered nothing within the keep-alive's grace: the path to it
    // died, and a new connection may find another.
    virtual void didFindConnectionDead() { }
    // A publish went out; the identifier given with it, when one was.
    virtual void didPublish(unsigned /*messageId*/, const std::optional<std::string>& /*uuid*/) { }
    // A payload arrived on a subscribed topic: the whole object and its
    // action split into main and sub key.
    virtual void didReceiveMessage(const Json& /*message*/, const std::string& /*mainKey*/,
        const std::string& /*subKey*/) { }
    // The broker granted a subscription; the granted levels are not handed on.
    virtual void didSubscribe(unsigned /*messageId*/, const std::optional<std::vector<int>>& /*grantedQos*/) { }
    virtual void didUnsubscribe(unsigned /*messageId*/) { }
};
