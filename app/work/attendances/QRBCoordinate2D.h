#pragma once
#include <optional>

#include "platform/devices/Location.h"

// Where a position came from, which also names its datum: 0 Baidu (BD-09),
// 1 AMap (GCJ-02), 2 the system's location service (WGS-84).
enum LocationSource : int { LocationSourceBaidu = 0, LocationSourceGaode = 1, LocationSourceIOS = 2 };

// One point held in the three datums at once. Distances are measured between
// the GCJ-02 forms.
class QRBCoordinate2D {
public:
    QRBCoordinate2D() = default;
    // The point given in the datum of `type`; for an unknown type all three
    // are (0, 0).
    static QRBCoordinate2D fromCoordinate(platform::CLLocationCoordinate2D coordinate, int type);

    platform::CLLocationCoordinate2D gaodeCoordinate() const { return gaode_; }
    platform::CLLocationCoordinate2D baiduCoordinate() const { return baidu_; }
    platform::CLLocationCoordinate2D iosCoordinate() const { return ios_; }
    // The GCJ-02 form moved into the datum of `type`.
    platform::CLLocationCoordinate2D coordinateForType(int type) const;

    // Metres; NaN when a point is not a valid coordinate.
    static double distanceBetweenCoordinate(const QRBCoordinate2D& a, const QRBCoordinate2D& b);
    static double distanceBetweenCoordinate(platform::CLLocationCoordinate2D a, int typeA,
                                            platform::CLLocationCoordinate2D b, int typeB);

    static platform::CLLocationCoordinate2D convertLocation(platform::CLLocationCoordinate2D coordinate, int fromType,
                                                            int toType);
    static platform::CLLocationCoordinate2D convertLocationToGaode(platform::CLLocationCoordinate2D coordinate,
                                                                   int type);
    static platform::CLLocationCoordinate2D convertLocationFromGaode(platform::CLLocationCoordinate2D coordinate,
                                                                     int toType);
    // The AMap kit's source type for a source: 0 for Baidu, 6 for the system;
    // nothing for AMap itself (already GCJ-02) or an unknown code, so that no
    // made-up type ever reaches the kit.
    static std::optional<int> gaodeTypeFromQRBType(int type);

private:
    platform::CLLocationCoordinate2D gaode_ {};
    platform::CLLocationCoordinate2D baidu_ {};
    platform::CLLocationCoordinate2D ios_ {};
};
