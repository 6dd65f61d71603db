#pragma once
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The device's network interfaces as the system's captive-network service
// lists them, each with the current network's information when it reports
// any. The stand-in has none until a test or the console sets them. Main
// thread.
class WiFiInfo {
public:
    struct Interface {
        std::string name;                // "en0"
        bool supported = true;           // listed among the supported interfaces
        std::optional<std::string> ssid; // none: no current network information
    };

    static WiFiInfo& shared();

    const std::vector<Interface>& interfaces() const { return interfaces_; }
    void setInterfaces(std::vector<Interface> interfaces) { interfaces_ = std::move(interfaces); }

private:
    std::vector<Interface> interfaces_;
};

} // namespace platform
