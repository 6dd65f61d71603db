/*
 * Races the system's stream of fixes against a timer on the main run loop and tells a delegate how
 * it ended. getCurrentLocation starts both; a good fix in didUpdate, locationManagerDidTimeout or
 * didFail ends the request, stopping the updates and clearing the timer. location_ carries the
 * latest update from didUpdate to the timeout, which judges it by looser limits. The callbacks
 * hold the object weakly and the handlers call shared_from_this, so it has to live in a
 * shared_ptr, as create arranges.
 */
#include "work/attendances/LocationManager.h"

#include <cmath>
#include <string>

#include "OAAppDelegate.h"

namespace {

// A fix whose accuracy the system did not give (negative) says nothing of
// where the device is.
bool preciseWithin(const platform::CLLocation& location, double limit)
{
    // The limit itself is excluded: with a limit of 300, an accuracy of 299 passes and 300 does
    // not.
    return location.horizontalAccuracy >= 0 && location.horizontalAccuracy < limit;
}

double ageOf(const platform::CLLocation& location)
{
    // The absolute value counts a timestamp ahead of the clock as equally old: one 12 s in the
    // future gives 12 and misses the 10 s limit.
    return std::fabs(platform::RunLoop::main().now() - location.timestamp);
}

std::string errorDescription(int code)
{
    return "操作无法完成。(kCLErrorDomain错误" + std::to_string(code) + "。)";
}

} // namespace

std::shared_ptr<LocationManager> LocationManager::create(std::shared_ptr<LocationManagerDelegate> delegate)
{
    // The callbacks are wired here and not in the constructor, because a weak pointer to the
    // object exists only once a shared_ptr owns it.
    auto manager = std::shared_ptr<LocationManager>(new LocationManager(std::move(delegate)));
    std::weak_ptr<LocationManager> weak = manager;
    manager->locationManager_->didUpdateLocations = [weak](const std::vector<platform::CLLocation>& locations) {
        if (auto self = weak.lock(); self && !locations.empty())
            self->didUpdate(locations.back());
    };
    manager->locationManager_->didFailWithError = [weak](int code) {
        if (auto self = weak.lock())
            self->didFail(code);
    };
    return manager;
}

LocationManager::LocationManager(std::shared_ptr<LocationManagerDelegate> delegate)
    : locationManager_(platform::CLLocationManager::create()), delegate_(std::move(delegate))
{
}

LocationManager::~LocationManager()
{
    cancelTimer();
}

void LocationManager::getCurrentLocation()
{
    locationManager_->startUpdatingLocation();
    isUpdating_ = true;
    // A repeated call drops the earlier timeout, so the 40 s count from the latest call.
    cancelTimer();
    std::weak_ptr<LocationManager> weak = weak_from_this();
    timer_ = platform::RunLoop::main().schedule(kTimeoutSeconds, [weak] {
        if (auto self = weak.lock())
            self->locationManagerDidTimeout();
    });
}

void LocationManager::stopUpdateLocation()
{
    locationManager_->stopUpdatingLocation();
    cancelTimer();
    location_.reset();
    isUpdating_ = false;
}

void LocationManager::didUpdate(const platform::CLLocation& location)
{
    // The delegate may end this manager while told: keep it alive.
    auto self = shared_from_this();
    auto delegate = delegate_;
    if (delegate)
        delegate->locationManagerDidUpdateLocation(*this, location);
    // Stored whatever its quality, replacing the one before, so the timeout judges the most recent
    // update.
    location_ = location;
    if (ageOf(location) < kFreshAge && preciseWithin(location, kGoodAccuracy)) {
        cancelTimer();
        locationManager_->stopUpdatingLocation();
        if (delegate)
            delegate->locationManagerDidReceiveLocation(*this, location);
        isUpdating_ = false;
    }
}

void LocationManager::locationManagerDidTimeout()
{
    auto self = shared_from_this();
    auto delegate = delegate_;
    // The timer has just fired, so its id is forgotten and not cancelled.
    timer_ = 0;
    locationManager_->stopUpdatingLocation();
    // Copied out first, because location_ is already empty when the delegate is told.
    const auto stored = location_;
    location_.reset();
    if (stored && preciseWithin(*stored, kTimeoutAccuracy) && ageOf(*stored) < kTimeoutAge) {
        if (delegate)
            delegate->locationManagerDidReceiveLocation(*this, *stored);
    } else {
        alert(kTimeoutMessage);
        if (delegate)
            delegate->locationManagerDidFail(*this);
    }
    isUpdating_ = false;
}

void LocationManager::didFail(int errorCode)
{
    auto self = shared_from_this();
    auto delegate = delegate_;
    locationManager_->stopUpdatingLocation();
    // A user who said no knows it; anything else is worth telling.
    if (errorCode != platform::kCLErrorDenied)
        alert(errorDescription(errorCode));
    cancelTimer();
    location_.reset();
    if (delegate)
        delegate->locationManagerDidFail(*this);
    isUpdating_ = false;
}

void LocationManager::cancelTimer()
{
    if (timer_)
        platform::RunLoop::main().cancel(timer_);
    timer_ = 0;
}

void LocationManager::alert(const std::string& message)
{
    if (auto appDelegate = OAAppDelegate::currentAppDelegate())
        appDelegate->alert(kFailedTitle, message);
}
