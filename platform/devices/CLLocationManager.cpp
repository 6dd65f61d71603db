/*
 * Reports the simulated position to its callbacks. Starting registers an observer with the shared
 * LocationServices, and each start or change posts a task that ends in deliverCurrent, which
 * decides between an error, a fix and silence. Tasks hold the manager weakly and recheck updating_
 * when they run.
 */
#include "platform/devices/CLLocationManager.h"

#include "platform/foundation/RunLoop.h"

namespace platform {

namespace {

bool isAuthorised(CLAuthorizationStatus status)
{
    return status == CLAuthorizationStatus::AuthorizedAlways || status == CLAuthorizationStatus::AuthorizedWhenInUse;
}

} // namespace

std::shared_ptr<CLLocationManager> CLLocationManager::create()
{
    return std::shared_ptr<CLLocationManager>(new CLLocationManager());
}

CLLocationManager::~CLLocationManager()
{
    if (observer_)
        LocationServices::shared().removeObserver(observer_);
}

bool CLLocationManager::locationServicesEnabled()
{
    return LocationServices::shared().locationServicesEnabled();
}

CLAuthorizationStatus CLLocationManager::authorizationStatus()
{
    return LocationServices::shared().authorizationStatus();
}

void CLLocationManager::requestAlwaysAuthorization()
{
    LocationServices::shared().requestAuthorization(true);
}

void CLLocationManager::requestWhenInUseAuthorization()
{
    LocationServices::shared().requestAuthorization(false);
}

void CLLocationManager::startUpdatingLocation()
{
    // A strong pointer in the observer would keep the manager alive, and its destructor, which
    // removes the observer, would not run.
    std::weak_ptr<CLLocationManager> weak = weak_from_this();
    if (updating_) {
        // Asked again while running: the system reports the fix it has.
        RunLoop::main().post([weak] {
            if (auto manager = weak.lock(); manager && manager->updating_)
                manager->deliverCurrent(false);
        });
        return;
    }
    updating_ = true;
    observer_ = LocationServices::shared().addObserver([weak] {
        auto self = weak.lock();
        if (!self)
            return;
        RunLoop::main().post([weak] {
            if (auto manager = weak.lock(); manager && manager->updating_)
                manager->deliverCurrent(false);
        });
    });
    RunLoop::main().post([weak] {
        if (auto manager = weak.lock(); manager && manager->updating_)
            manager->deliverCurrent(true);
    });
}

void CLLocationManager::stopUpdatingLocation()
{
    // Tasks already posted test this flag when they run, so clearing it silences them unless
    // updating starts again first.
    updating_ = false;
    if (observer_)
        LocationServices::shared().removeObserver(observer_);
    // Zero means no observer, which keeps the destructor from removing it a second time.
    observer_ = 0;
}

void CLLocationManager::deliverCurrent(bool first)
{
    const auto& services = LocationServices::shared();
    if (!services.locationServicesEnabled() || !isAuthorised(services.authorizationStatus())) {
        // The system says so once per start, and again when the user takes
        // the permission away while it runs.
        if (first || location_) {
            // With the fix forgotten, further changes stay silent while permission is missing,
            // because neither first nor location_ holds.
            location_.reset();
            if (didFailWithError)
                didFailWithError(kCLErrorDenied);
        }
        return;
    }
    if (auto failure = services.failure()) {
        if (didFailWithError)
            didFailWithError(*failure);
        return;
    }
    auto fix = services.currentFix();
    if (!fix)
        return;
    // Distance is measured from the last reported fix, so small steps add up. With a filter of 10,
    // a 6 m move is dropped, and another 6 m the same way makes 12 and is reported.
    if (!first && location_ && distanceFilter_ > 0 && fix->distanceFromLocation(*location_) < distanceFilter_)
        return;
    // Stored before the callback so that location() already gives the new fix inside it.
    location_ = fix;
    if (didUpdateLocations)
        didUpdateLocations({ *fix });
}

} // namespace platform
