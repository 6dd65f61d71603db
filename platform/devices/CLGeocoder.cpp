/*
 * Answers a location with the nearest entry of a process-wide list of places. The search runs
 * during the call, and only the answer waits for the main loop.
 */
#include "platform/devices/CLGeocoder.h"

#include "platform/foundation/RunLoop.h"

namespace platform {

namespace {

std::vector<CLPlacemark>& gazetteer()
{
    static auto* places = new std::vector<CLPlacemark>();
    return *places;
}

} // namespace

void CLGeocoder::reverseGeocodeLocation(const CLLocation& location, Completion completion)
{
    const CLPlacemark* nearest = nullptr;
    double best = kReachMetres;
    for (const auto& place : gazetteer()) {
        const double distance = place.location.distanceFromLocation(location);
        // A place exactly 2000 m away still counts, and of two equally near places the one added
        // later wins.
        if (distance <= best) {
            best = distance;
            nearest = &place;
        }
    }
    // Holds a copy, since the gazetteer may change before the posted answer runs.
    std::vector<CLPlacemark> found;
    if (nearest)
        found.push_back(*nearest);
    RunLoop::main().post([found = std::move(found), completion = std::move(completion)] {
        if (completion)
            completion(found, found.empty() ? kCLErrorGeocodeFoundNoResult : 0);
    });
}

void CLGeocoder::addPlace(CLPlacemark place)
{
    gazetteer().push_back(std::move(place));
}

void CLGeocoder::removeAllPlaces()
{
    gazetteer().clear();
}

} // namespace platform
