#pragma once
#include <functional>
#include <memory>
#include <optional>

#include "platform/devices/CLLocationManager.h"

namespace platform {

// The AMap kit's location manager: the device's fixes in GCJ-02, one per
// update, or a failure code (kCLErrorDenied without permission).
class AMapLocationManager {
public:
    AMapLocationManager();
    std::function<void(const CLLocation& location)> didUpdateLocation;
    std::function<void(int errorCode)> didFailWithError;

    double desiredAccuracy = CLLocationManager::kCLLocationAccuracyBest;
    double distanceFilter = CLLocationManager::kCLDistanceFilterNone;
    void startUpdatingLocation();
    void stopUpdatingLocation();
    bool isUpdating() const { return manager_->isUpdating(); }

private:
    std::shared_ptr<CLLocationManager> manager_;
};

// The AMap kit's service settings (the key given at start).
class AMapLocationServices {
public:
    static AMapLocationServices& sharedServices();
    const std::string& apiKey() const { return apiKey_; }
    void setApiKey(std::string key) { apiKey_ = std::move(key); }

private:
    std::string apiKey_;
};

// Baidu's location service: the device's fixes in BD-09 as its user
// location, or a failure code.
class BMKLocationService {
public:
    BMKLocationService();
    std::function<void()> didUpdateBMKUserLocation;
    std::function<void(int errorCode)> didFailToLocateUserWithError;

    double distanceFilter = CLLocationManager::kCLDistanceFilterNone;
    void startUserLocationService();
    void stopUserLocationService();
    bool isUpdating() const { return manager_->isUpdating(); }
    // The last fix in BD-09 (nothing before the first).
    std::optional<CLLocation> userLocation() const { return userLocation_; }

private:
    std::shared_ptr<CLLocationManager> manager_;
    std::optional<CLLocation> userLocation_;
};

} // namespace platform
