#pragma once
// The desktop's secret service (org.freedesktop.secrets on the session bus),
// reached through libsecret. Items carry the app's home folder, the service
// and the account, so that two installations of the app (and two test homes)
// never see each other's items. Passwords are never logged.
#include <optional>
#include <string>

namespace platform::secretservice {

// Whether a secret service runs on the session bus at this address now. It is
// asked without starting one: a service that would have to be started (and
// unlocked) counts as none.
bool isRunning(const std::string& busAddress);

// Makes the calls below use the session bus as it is now, and never end the
// process when that bus goes away.
void connect();
// Lets go of the service and the bus.
void disconnect();

bool store(const std::string& home, const std::string& service, const std::string& account, const std::string& password);
// The outer value is absent when the service could not be asked; the inner
// one when it holds no such item.
std::optional<std::optional<std::string>> lookup(const std::string& home, const std::string& service,
    const std::string& account);
bool clear(const std::string& home, const std::string& service, const std::string& account);

} // namespace platform::secretservice
