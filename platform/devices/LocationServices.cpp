/*
 * Holds the simulated position, the service switch and the authorisation in one shared object and
 * tells observers when they change. Observers get no arguments: they are only woken, and read the
 * new state back through currentFix() and the other getters. An authorisation request is merely
 * recorded here; the status moves when it is answered.
 */
#include "platform/devices/LocationServices.h"

#include <cmath>
#include <vector>

#include "platform/foundation/RunLoop.h"

namespace platform {

LocationServices& LocationServices::shared()
{
    // Allocated once and never deleted, so it can still be used while other static objects are
    // being destroyed.
    static LocationServices* services = new LocationServices();
    return *services;
}

void LocationServices::setPosition(double latitude, double longitude, double horizontalAccuracy, double ageSeconds)
{
    CLLocation fix;
    fix.coordinate = { latitude, longitude };
    fix.horizontalAccuracy = horizontalAccuracy;
    fix.verticalAccuracy = horizontalAccuracy;
    position_ = fix;
    age_ = ageSeconds;
    notify();
}

void LocationServices::turnOff()
{
    position_.reset();
    notify();
}

std::optional<CLLocation> LocationServices::currentFix() const
{
    if (!position_ || held_)
        return std::nullopt;
    CLLocation fix = *position_;
    // The time is worked out at each read, not when the position was set: with the clock at 1000
    // and an age of 30 the fix says 970, and later reads say correspondingly more.
    fix.timestamp = RunLoop::main().now() - age_;
    return fix;
}

LocationServices::ObserverId LocationServices::addObserver(std::function<void()> observer)
{
    const ObserverId id = nextObserver_++;
    observers_[id] = std::move(observer);
    return id;
}

void LocationServices::removeObserver(ObserverId id)
{
    observers_.erase(id);
}

void LocationServices::setHeld(bool held)
{
    if (held_ == held)
        return;
    held_ = held;
    notify();
}

void LocationServices::setFailure(std::optional<int> errorCode)
{
    failure_ = errorCode;
    notify();
}

void LocationServices::setLocationServicesEnabled(bool enabled)
{
    servicesEnabled_ = enabled;
    notify();
}

void LocationServices::setAuthorizationStatus(CLAuthorizationStatus status)
{
    status_ = status;
    notify();
}

void LocationServices::requestAuthorization(bool always)
{
    // Counted before the check, so requests that have no effect show up in
    // authorizationRequestCount() too.
    ++requestCount_;
    if (status_ != CLAuthorizationStatus::NotDetermined || pendingRequest_)
        return;
    pendingRequest_ = true;
    pendingAlways_ = always;
}

void LocationServices::answerAuthorizationRequest(CLAuthorizationStatus status)
{
    if (!pendingRequest_)
        return;
    // Cleared before the status is set, because that call notifies observers and they should find
    // no request pending.
    pendingRequest_ = false;
    setAuthorizationStatus(status);
}

// Observers are dropped without being told. The id counter runs on, so an id from before the reset
// cannot remove an observer added after it.
void LocationServices::resetForTesting()
{
    position_.reset();
    age_ = 0;
    held_ = false;
    failure_.reset();
    servicesEnabled_ = true;
    status_ = CLAuthorizationStatus::AuthorizedWhenInUse;
    pendingRequest_ = false;
    pendingAlways_ = false;
    requestCount_ = 0;
    observers_.clear();
}

void LocationServices::notify()
{
    // An observer may remove itself (or others) while told.
    std::vector<ObserverId> ids;
    for (const auto& [id, observer] : observers_)
        ids.push_back(id);
    for (ObserverId id : ids) {
        auto it = observers_.find(id);
        if (it != observers_.end() && it->second) {
            // The copy keeps the function alive while it runs, even if it removes its own entry
            // from the map. The ids were gathered beforehand, so an observer added during the
            // round waits for the next change.
            auto observer = it->second;
            observer();
        }
    }
}

} // namespace platform
