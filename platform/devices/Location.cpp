/*
 * Checks coordinates and measures the great-circle distance between two of them with the haversine
 * formula. The member function on a fix passes only the coordinates on, so altitude and accuracy
 * have no part in the result.
 */
#include "platform/devices/Location.h"

#include <algorithm>
#include <cmath>

namespace platform {

bool CLLocationCoordinate2DIsValid(CLLocationCoordinate2D coordinate)
{
    return std::isfinite(coordinate.latitude) && std::isfinite(coordinate.longitude)
        && std::fabs(coordinate.latitude) <= 90.0 && std::fabs(coordinate.longitude) <= 180.0;
}

double distanceBetweenCoordinates(CLLocationCoordinate2D a, CLLocationCoordinate2D b)
{
    if (!CLLocationCoordinate2DIsValid(a) || !CLLocationCoordinate2DIsValid(b))
        return std::nan("");
    // Metres, so the result is in metres too; one degree of latitude comes to about 111195.
    constexpr double kEarthRadius = 6371008.8;
    constexpr double kRadians = 3.141592653589793 / 180.0;
    const double lat1 = a.latitude * kRadians;
    const double lat2 = b.latitude * kRadians;
    const double dLat = lat2 - lat1;
    // No wrapping is needed at the date line: from 179 to -179 the difference is -358 degrees, and
    // the squared sine of its half equals that for 2 degrees.
    const double dLon = (b.longitude - a.longitude) * kRadians;
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2)
        + std::cos(lat1) * std::cos(lat2) * std::sin(dLon / 2) * std::sin(dLon / 2);
    // Rounding can lift the root just above 1 for opposite points, where asin would give NaN; min
    // keeps it in range.
    return 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

double CLLocation::distanceFromLocation(const CLLocation& other) const
{
    return distanceBetweenCoordinates(coordinate, other.coordinate);
}

} // namespace platform
