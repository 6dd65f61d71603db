#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/devices/LocationServices.h"

namespace platform {

// The system's location manager over the simulated position: once started
// it reports the current fix (on the next turn of the main loop) and every
// later change that moves farther than the distance filter; it fails with
// kCLErrorDenied when location services are off or the app is not
// authorised. Positions are WGS-84. Main thread only; callbacks come on the
// next turn of the main loop, never from inside the call that caused them.
class CLLocationManager : public std::enable_shared_from_this<CLLocationManager> {
public:
    static std::shared_ptr<CLLocationManager> create();
    ~CLLocationManager();
    CLLocationManager(const CLLocationManager&) = delete;
    CLLocationManager& operator=(const CLLocationManager&) = delete;

    // What the delegate is told.
    std::function<void(const std::vector<CLLocation>& locations)> didUpdateLocations;
    std::function<void(int errorCode)> didFailWithError;

    static bool locationServicesEnabled();
    static CLAuthorizationStatus authorizationStatus();
    void requestAlwaysAuthorization();
    void requestWhenInUseAuthorization();

    // Metres; kCLLocationAccuracyBest is -1.
    double desiredAccuracy() const { return desiredAccuracy_; }
    void setDesiredAccuracy(double metres) { desiredAccuracy_ = metres; }
    // Metres between reports; kCLDistanceFilterNone (-1) reports every change.
    double distanceFilter() const { return distanceFilter_; }
    void setDistanceFilter(double metres) { distanceFilter_ = metres; }

    void startUpdatingLocation();
    void stopUpdatingLocation();
    bool isUpdating() const { return updating_; }
    // The last fix reported, or nothing.
    std::optional<CLLocation> location() const { return location_; }

    static constexpr double kCLLocationAccuracyBest = -1;
    static constexpr double kCLLocationAccuracyNearestTenMeters = 10;
    static constexpr double kCLDistanceFilterNone = -1;

private:
    CLLocationManager() = default;
    void deliverCurrent(bool first);

    double desiredAccuracy_ = kCLLocationAccuracyBest;
    double distanceFilter_ = kCLDistanceFilterNone;
    bool updating_ = false;
    std::optional<CLLocation> location_;
    LocationServices::ObserverId observer_ = 0;
};

} // namespace platform
