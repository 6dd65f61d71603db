#pragma once
#include "SDK/NetClient/QZUser.h"
#include "platform/foundation/Reachability.h"
#include "support/FakeRestService.h"

// Points the client's API and file addresses at the fake service (the broker
// at loopback) and lets requests out.
inline void useFakeServer(testsupport::FakeRestService& service)
{
    platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
    QZUser::saveMySetting({ { "api", { { "baseUri", service.url("/api/") } } },
                            { "file", { { "baseUri", service.url("/files/") } } },
                            { "mqtt", { { "host", "127.0.0.1" } } } });
}
