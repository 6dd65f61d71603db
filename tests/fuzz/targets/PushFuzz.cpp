// Pushed payloads as the broker hands them over (a topic line, then the
// payload bytes): read as the MQTT client reads them, then dispatched by the
// application delegate into the store, the hooks and the notification centre;
// the same bytes as a remote notification's payload. The store's databases
// stay closed (each open costs a key derivation): its writes are refused
// after the message was read.
#include "FuzzTarget.h"

#include <nlohmann/json.hpp>

#include "OAAppDelegate.h"
#include "PushDispatchTable.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/mqtt/MQTTMessage.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/JsonParse.h"

namespace {

OAAppDelegate& pushDelegate()
{
    static const std::shared_ptr<OAAppDelegate> delegate = [] {
        QZUser::currentUser().setUserId(std::string("1001"));
        QZUser::currentUser().setOrganizationId(std::string("2002"));
        auto d = OAAppDelegate::create();
        d->mqtt_init();
        d->setBIsLogined(true);
        return d;
    }();
    return *delegate;
}

void fuzzPush(std::string_view data)
{
    OAAppDelegate& delegate = pushDelegate();
    const auto lines = fuzzLines(data, 2);
    const std::string_view payload = lines[1];

    if (auto message = MQTTMessage::fromPayload(payload)) {
        const std::string action = message->dictionary()["action"].get<std::string>();
        const std::string joined = action.find('/') == std::string::npos
            ? message->mainKey()
            : message->mainKey() + "/" + message->subKey();
        fuzzCheck(joined == action, "main and sub key give back the action");
        PushDispatchTable::shared().dispatch(delegate, message->dictionary(), message->mainKey(), message->subKey());
        // Let the store writes it queued finish before the next input.
        delegate.mqttQueue()->sync([] { });
    }

    const Json remote = platform::parseJson(payload);
    if (!remote.is_discarded()) {
        delegate.applicationDidReceiveRemoteNotification(OAAppDelegate::ApplicationState::Inactive, remote);
        delegate.handleAPNSNotification(remote);
    }
}

[[maybe_unused]] const bool registeredPush = registerFuzzTarget("push", fuzzPush);

} // namespace
