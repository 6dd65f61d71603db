#pragma once
#include <cstdint>

namespace platform {

// A point on the earth in degrees, latitude first. Which datum it is in
// (WGS-84, GCJ-02, BD-09) is for the caller to know: the type does not say.
struct CLLocationCoordinate2D {
    double latitude = 0;
    double longitude = 0;
};

// The platform's "no position" value.
inline constexpr CLLocationCoordinate2D kCLLocationCoordinate2DInvalid { -180.0, -180.0 };

// Finite, latitude within ±90 and longitude within ±180.
bool CLLocationCoordinate2DIsValid(CLLocationCoordinate2D coordinate);

// One fix: where, how sure, and when (seconds since 1970 on the main loop's
// clock). A negative accuracy means the fix gives no such figure.
struct CLLocation {
    CLLocationCoordinate2D coordinate = kCLLocationCoordinate2DInvalid;
    double altitude = 0;
    double horizontalAccuracy = -1;
    double verticalAccuracy = -1;
    double timestamp = 0;

    // Metres along the surface of a sphere of the earth's mean radius; NaN
    // when either coordinate is not valid.
    double distanceFromLocation(const CLLocation& other) const;
};

double distanceBetweenCoordinates(CLLocationCoordinate2D a, CLLocationCoordinate2D b);

// The error domain's codes the app reads.
inline constexpr int kCLErrorLocationUnknown = 0;
inline constexpr int kCLErrorDenied = 1;

} // namespace platform
