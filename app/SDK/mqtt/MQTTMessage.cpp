/*
 * Turns MQTT payload text into a message object and builds such text for sending. fromPayload
 * answers unusable input with nothing, and otherwise cuts the action into its two keys with
 * splitAction.
 */
#include "SDK/mqtt/MQTTMessage.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/JsonParse.h"

std::optional<MQTTMessage> MQTTMessage::fromPayload(std::string_view payload)
{
    Json parsed = platform::parseJson(payload);
    if (parsed.is_discarded() || !parsed.is_object())
        return std::nullopt;
    const auto action = parsed.find("action");
    if (action == parsed.end() || !action->is_string() || action->get_ref<const std::string&>().empty())
        return std::nullopt;
    MQTTMessage message;
    // The keys are copied out before parsed is moved away, since action points into it.
    std::tie(message.mainKey_, message.subKey_) = splitAction(action->get_ref<const std::string&>());
    message.dictionary_ = std::make_shared<const Json>(std::move(parsed));
    return message;
}

std::string MQTTMessage::payloadWithAction(const std::string& action, const Json& content)
{
    const bool none = content.is_null() || content.is_discarded();
    return Json { { "action", action }, { "content", none ? Json::object() : content } }.dump();
}

std::pair<std::string, std::string> MQTTMessage::splitAction(std::string_view action)
{
    const auto slash = action.find('/');
    if (slash == std::string_view::npos)
        return { std::string(action), std::string() };
    // An action that ends at its first slash, "tasks/", gives an empty sub key, just as "tasks"
    // does.
    return { std::string(action.substr(0, slash)), std::string(action.substr(slash + 1)) };
}
