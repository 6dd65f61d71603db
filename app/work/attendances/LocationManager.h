#pragma once
#include <memory>
#include <optional>

#include "platform/devices/CLLocationManager.h"
#include "platform/foundation/RunLoop.h"

class LocationManager;

// Told how a one-shot fix ended.
class LocationManagerDelegate {
public:
    virtual ~LocationManagerDelegate() = default;
    // Every update, before it is judged.
    virtual void locationManagerDidUpdateLocation(LocationManager&, const platform::CLLocation&) { }
    virtual void locationManagerDidReceiveLocation(LocationManager& manager, const platform::CLLocation& location) = 0;
    virtual void locationManagerDidFail(LocationManager& manager) = 0;
};

// One fix from the system's location service: the first update younger
// than 10 s and more precise than 300 m ends it; after 40 s the best stored
// one (younger than 45 s, within 10 km) is taken, or it fails with an alert
// through the application delegate. A denied error fails without alert.
class LocationManager : public std::enable_shared_from_this<LocationManager> {
public:
    static std::shared_ptr<LocationManager> create(std::shared_ptr<LocationManagerDelegate> delegate);
    ~LocationManager();
    LocationManager(const LocationManager&) = delete;
    LocationManager& operator=(const LocationManager&) = delete;

    void getCurrentLocation();
    void stopUpdateLocation();

    bool isUpdating() const { return isUpdating_; }
    void setIsUpdating(bool updating) { isUpdating_ = updating; }
    std::optional<platform::CLLocation> location() const { return location_; }
    const std::shared_ptr<LocationManagerDelegate>& delegate() const { return delegate_; }

    static constexpr double kTimeoutSeconds = 40;
    static constexpr double kFreshAge = 10;
    static constexpr double kGoodAccuracy = 300;
    static constexpr double kTimeoutAge = 45;
    static constexpr double kTimeoutAccuracy = 10000;
    static constexpr const char* kFailedTitle = "获取位置失败";
    static constexpr const char* kTimeoutMessage = "获取位置操作超时！";

private:
    explicit LocationManager(std::shared_ptr<LocationManagerDelegate> delegate);
    void didUpdate(const platform::CLLocation& location);
    void didFail(int errorCode);
    void locationManagerDidTimeout();
    void cancelTimer();
    static void alert(const std::string& message);

    std::shared_ptr<platform::CLLocationManager> locationManager_;
    std::optional<platform::CLLocation> location_;
    platform::RunLoop::TimerId timer_ = 0;
    std::shared_ptr<LocationManagerDelegate> delegate_;
    bool isUpdating_ = false;
};
