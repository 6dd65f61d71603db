#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

#include "platform/devices/Location.h"

namespace platform {

// The app's location authorisation, as the system numbers it.
enum class CLAuthorizationStatus : int {
    NotDetermined = 0,
    Restricted = 1,
    Denied = 2,
    AuthorizedAlways = 3,
    AuthorizedWhenInUse = 4,
};

// The phone's one position, played by a simulation: tests (and the console's
// "locate" command) set where the device is, in WGS-84, with its accuracy,
// or switch the fix off. Every location source of the platform and the kits
// reads it, each turning it into its own datum. Also the system's switch for
// location services and the app's authorisation, with the authorisation
// request that a test answers as the user would.
//
// Main thread only.
class LocationServices {
public:
    static LocationServices& shared();

    LocationServices(const LocationServices&) = delete;
    LocationServices& operator=(const LocationServices&) = delete;

    // --- The simulated position (WGS-84) ---
    // The accuracy as the system would give it (negative: a fix without a
    // usable position). A fix `ageSeconds` old is one the system had cached.
    void setPosition(double latitude, double longitude, double horizontalAccuracy = 5, double ageSeconds = 0);
    void turnOff();
    // The fix as the device reads it now (timestamp: the main loop's clock);
    // nothing while off or held.
    std::optional<CLLocation> currentFix() const;
    // While held the device is still searching: the position may be moved but
    // no fix is given until release, which hands over the latest one. Lets a
    // screen be seen in its locating state.
    void setHeld(bool held);
    bool held() const { return held_; }

    // Called on every change of the position (set or off).
    using ObserverId = std::uint64_t;
    ObserverId addObserver(std::function<void()> observer);
    void removeObserver(ObserverId id);

    // While set, the system cannot fix the position and says why (an error
    // code of the location domain, kCLErrorLocationUnknown for example).
    void setFailure(std::optional<int> errorCode);
    std::optional<int> failure() const { return failure_; }

    // --- Switch and authorisation ---
    bool locationServicesEnabled() const { return servicesEnabled_; }
    void setLocationServicesEnabled(bool enabled);
    CLAuthorizationStatus authorizationStatus() const { return status_; }
    void setAuthorizationStatus(CLAuthorizationStatus status);
    // The app asked the user (only while not determined): the request stays
    // pending until answerAuthorizationRequest().
    void requestAuthorization(bool always);
    bool hasPendingAuthorizationRequest() const { return pendingRequest_; }
    bool pendingRequestIsForAlways() const { return pendingAlways_; }
    void answerAuthorizationRequest(CLAuthorizationStatus status);
    // Requests made since the start (or the last reset).
    int authorizationRequestCount() const { return requestCount_; }

    // Back to a fresh device: services on, authorised when in use, no fix.
    void resetForTesting();

private:
    LocationServices() = default;
    void notify();

    std::optional<CLLocation> position_;
    double age_ = 0;
    bool held_ = false;
    std::optional<int> failure_;
    bool servicesEnabled_ = true;
    CLAuthorizationStatus status_ = CLAuthorizationStatus::AuthorizedWhenInUse;
    bool pendingRequest_ = false;
    bool pendingAlways_ = false;
    int requestCount_ = 0;
    ObserverId nextObserver_ = 1;
    std::map<ObserverId, std::function<void()>> observers_;
};

} // namespace platform
