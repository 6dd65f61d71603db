#pragma once
#include <memory>

#include "platform/devices/Location.h"
#include "platform/foundation/Json.h"

// The place a day allows punching from: a centre in BD-09 and a radius in
// metres. A value the service did not give holds kNotGiven.
class QRBKaoqinLocation {
public:
    static constexpr double kNotGiven = 3.4028234663852886e38;

    QRBKaoqinLocation() = default;
    QRBKaoqinLocation(platform::CLLocationCoordinate2D location, double allowedRadius)
        : location_(location), allowedRadius_(allowedRadius) { }

    // Reads "latitude", "longitude" and "allow_distance"; nullptr for
    // anything but a dictionary.
    static std::shared_ptr<QRBKaoqinLocation> fromDict(const Json& dict);
    // A place that can judge a position: all three values given and finite,
    // the centre a valid coordinate, the radius not negative.
    static bool qrb_isValid(const std::shared_ptr<QRBKaoqinLocation>& location);

    platform::CLLocationCoordinate2D location() const { return location_; }
    double allowedRadius() const { return allowedRadius_; }

    bool operator==(const QRBKaoqinLocation& other) const;

private:
    platform::CLLocationCoordinate2D location_ { kNotGiven, kNotGiven };
    double allowedRadius_ = kNotGiven;
};
