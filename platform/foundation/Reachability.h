#pragma once
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

constexpr const char* kReachabilityChangedNotification = "kReachabilityChangedNotification";

enum class NetworkStatus { NotReachable = 0, ReachableViaWiFi = 1, ReachableViaWWAN = 2 };

// Whether the machine has a network. The real check asks the kernel for an
// interface other than loopback that is up and has an address; such a link
// counts as Wi-Fi (a desktop has no cellular radio). Tests replace the answer
// with setOverride().
//
// Changes are posted as kReachabilityChangedNotification (object: this
// Reachability) through the default NotificationCenter on the main thread.
// A change of the override posts at once (synchronously when made on the main
// thread, otherwise queued to it), whether or not the notifier runs; the real
// check is polled by a repeating timer on the main run loop only while the
// notifier is started.
class Reachability {
public:
    static constexpr double kPollIntervalSeconds = 2.0;

    // The one reachability of the internet connection.
    static Reachability& shared();

    Reachability(const Reachability&) = delete;
    Reachability& operator=(const Reachability&) = delete;

    // Any thread.
    NetworkStatus status() const;
    bool isReachable() const { return status() != NetworkStatus::NotReachable; }
    bool isReachableViaWiFi() const { return status() == NetworkStatus::ReachableViaWiFi; }
    bool isReachableViaWWAN() const { return status() == NetworkStatus::ReachableViaWWAN; }

    // Replaces the real check (nothing goes back to it).
    void setOverride(std::optional<NetworkStatus> status);

    // Names of the interfaces whose "up" flag is set, one entry per address
    // (a name can occur several times); empty when they cannot be listed.
    std::vector<std::string> upInterfaceNames() const;
    // Replaces that list (a phone's "pdp_ip0" cellular link, for example);
    // nothing goes back to the real one.
    void setInterfaceNamesOverride(std::optional<std::vector<std::string>> names);

    // Main thread: starts/stops polling the real check.
    void startNotifier();
    void stopNotifier();
    bool isNotifierRunning() const;

private:
    Reachability();
    static NetworkStatus realStatus();
    // Posts when the status differs from the last one reported.
    void checkForChange();

    mutable std::mutex m_;
    mutable NetworkStatus cachedStatus_ = NetworkStatus::NotReachable;
    mutable std::optional<std::chrono::steady_clock::time_point> cachedAt_;
    std::optional<NetworkStatus> override_;
    std::optional<std::vector<std::string>> interfacesOverride_;
    NetworkStatus lastReported_ = NetworkStatus::NotReachable;
    std::uint64_t pollTimer_ = 0;
};

} // namespace platform
