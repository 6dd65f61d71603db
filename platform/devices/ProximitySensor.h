#pragma once

namespace platform {

// Posted on the main thread when the proximity state changes while
// monitoring is on.
constexpr const char* kProximityStateDidChangeNotification = "UIDeviceProximityStateDidChangeNotification";

// The sensor beside the earpiece: whether the phone is held to the ear.
// It reports only while monitoring is on; there is no sensor here, so a test
// (or the console) says where the phone is. Main thread.
class ProximitySensor {
public:
    static ProximitySensor& shared();
    ProximitySensor(const ProximitySensor&) = delete;
    ProximitySensor& operator=(const ProximitySensor&) = delete;

    void setProximityMonitoringEnabled(bool enabled);
    bool isProximityMonitoringEnabled() const { return monitoring_; }
    // True while something is close (the ear); always false while monitoring is off.
    bool proximityState() const { return monitoring_ && near_; }

    // --- Test hook ---
    // The phone comes to (true) or leaves (false) the ear; posts the change
    // when monitoring is on and the state changed.
    void simulateProximity(bool near);

private:
    ProximitySensor() = default;

    bool monitoring_ = false;
    bool near_ = false;
};

} // namespace platform
