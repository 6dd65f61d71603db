#pragma once
#include <mutex>
#include <optional>
#include <string>

namespace platform {

// Facts about the phone the app believes it runs on. The defaults describe a
// 4.7-inch iPhone; tests set other values to take other code paths (a tablet,
// an older system).
class Device {
public:
    static Device& current();

    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    std::string model() const;          // "iPhone" (or "iPad")
    std::string systemName() const;     // "iOS"
    std::string systemVersion() const;  // "10.3.3"
    std::string name() const;           // the owner's name for the device
    std::string hardwareModel() const;  // "iPhone9,1"
    // The identifier this vendor's apps share on the device (a UUID text as
    // the system gives it); nothing when the system has none yet.
    std::optional<std::string> identifierForVendor() const;

    void setModel(std::string model);
    void setSystemName(std::string name);
    void setSystemVersion(std::string version);
    void setName(std::string name);
    void setHardwareModel(std::string model);
    void setIdentifierForVendor(std::optional<std::string> identifier);

private:
    Device() = default;

    mutable std::mutex m_;
    std::string model_ = "iPhone";
    std::string systemName_ = "iOS";
    std::string systemVersion_ = "10.3.3";
    std::string name_ = "iPhone";
    std::string hardwareModel_ = "iPhone9,1";
    std::optional<std::string> identifierForVendor_ = "5c1f3e2a-8b4d-4f6e-9a7c-0d2b4e6f8a1c";
};

} // namespace platform
