#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/foundation/Json.h"

// The payload of every publish, sent and received: the UTF-8 text of one JSON
// object {"action": "<main key>/<sub key>", "content": {...}}, without a
// terminating zero byte.
class MQTTMessage {
public:
    // A received payload: nothing unless it is UTF-8 JSON of an object whose
    // "action" is a non-empty text.
    static std::optional<MQTTMessage> fromPayload(std::string_view payload);
    // The text a sender publishes; an absent or null content becomes {}.
    static std::string payloadWithAction(const std::string& action, const Json& content);
    // Splits at the first "/" only: "tasks/todo/status/update" gives
    // ("tasks", "todo/status/update"); without "/" the sub key is "".
    static std::pair<std::string, std::string> splitAction(std::string_view action);

    // The whole parsed object.
    const Json& dictionary() const { return *dictionary_; }
    const std::string& mainKey() const { return mainKey_; }
    const std::string& subKey() const { return subKey_; }

private:
    MQTTMessage() = default;

    std::shared_ptr<const Json> dictionary_;
    std::string mainKey_;
    std::string subKey_;
};
