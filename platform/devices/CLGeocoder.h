#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/devices/Location.h"

namespace platform {

// A place as reverse geocoding names it.
struct CLPlacemark {
    std::string name;
    std::string thoroughfare;
    std::string administrativeArea;  // province
    std::string locality;            // city
    std::string subLocality;         // district
    CLLocation location;
};

// Reverse geocoding over a gazetteer the simulation keeps (tests and the
// demo add places): a location is named by the nearest place within 2 km.
// The answer comes on a later turn of the main loop. Main thread only.
class CLGeocoder {
public:
    using Completion = std::function<void(const std::vector<CLPlacemark>& placemarks, int errorCode)>;

    void reverseGeocodeLocation(const CLLocation& location, Completion completion);

    static void addPlace(CLPlacemark place);
    static void removeAllPlaces();

    static constexpr double kReachMetres = 2000;
    static constexpr int kCLErrorGeocodeFoundNoResult = 8;
};

} // namespace platform
