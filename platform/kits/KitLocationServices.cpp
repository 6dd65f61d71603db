/*
 * Passes the fixes and failures of a device location manager on to the handlers of two map kits,
 * shifting the coordinates to GCJ-02 for AMap and to BD-09 for Baidu. Starting a service copies
 * its distanceFilter to the manager, so a changed value counts from the next start.
 */
#include "platform/kits/KitLocationServices.h"

#include "platform/kits/ChinaDatum.h"

namespace platform {

AMapLocationManager::AMapLocationManager()
    : manager_(CLLocationManager::create())
{
    manager_->didUpdateLocations = [this](const std::vector<CLLocation>& locations) {
        for (CLLocation location : locations) {
            location.coordinate = datum::wgs84ToGcj02(location.coordinate);
            if (didUpdateLocation)
                didUpdateLocation(location);
        }
    };
    manager_->didFailWithError = [this](int code) {
        if (didFailWithError)
            didFailWithError(code);
    };
}

void AMapLocationManager::startUpdatingLocation()
{
    manager_->setDistanceFilter(distanceFilter);
    manager_->startUpdatingLocation();
}

void AMapLocationManager::stopUpdatingLocation()
{
    manager_->stopUpdatingLocation();
}

AMapLocationServices& AMapLocationServices::sharedServices()
{
    // The object is not deleted, so the reference stays usable even while other statics are
    // destroyed at exit.
    static auto* services = new AMapLocationServices();
    return *services;
}

BMKLocationService::BMKLocationService()
    : manager_(CLLocationManager::create())
{
    manager_->didUpdateLocations = [this](const std::vector<CLLocation>& locations) {
        if (locations.empty())
            return;
        // A batch of three fixes gives one callback with the last of them, whereas the AMap
        // manager reports all three in turn.
        CLLocation location = locations.back();
        location.coordinate = datum::gcj02ToBd09(datum::wgs84ToGcj02(location.coordinate));
        // The fix is stored before the callback, which has no argument: its handler reads
        // userLocation().
        userLocation_ = location;
        if (didUpdateBMKUserLocation)
            didUpdateBMKUserLocation();
    };
    manager_->didFailWithError = [this](int code) {
        if (didFailToLocateUserWithError)
            didFailToLocateUserWithError(code);
    };
}

void BMKLocationService::startUserLocationService()
{
    manager_->setDistanceFilter(distanceFilter);
    manager_->startUpdatingLocation();
}

void BMKLocationService::stopUserLocationService()
{
    manager_->stopUpdatingLocation();
}

} // namespace platform
