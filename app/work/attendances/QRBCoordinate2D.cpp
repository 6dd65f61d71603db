/*
 * Moves points between the three datums, using the Baidu and AMap kits and the WGS-84 functions of
 * LocationConvert. fromCoordinate works out all three forms at once and stores them, while the
 * static converters take one point and use GCJ-02 as the step in between. coordinateForType and
 * both distance methods start from the stored GCJ-02 form, so that is the form that must be right.
 */
#include "work/attendances/QRBCoordinate2D.h"

#include <nlohmann/json.hpp>

#include "platform/kits/MapKitConversions.h"
#include "work/attendances/LocationConvert.h"

using platform::CLLocationCoordinate2D;

namespace {

// The kit answers with a dictionary, which has to be decoded into a coordinate. The type names the
// datum of the input: Common for GCJ-02, GPS for WGS-84.
CLLocationCoordinate2D baiduFrom(CLLocationCoordinate2D coordinate, platform::BMKCoordType type)
{
    return platform::BMKCoorDictionaryDecode(platform::BMKConvertBaiduCoorFrom(coordinate, type));
}

} // namespace

QRBCoordinate2D QRBCoordinate2D::fromCoordinate(CLLocationCoordinate2D coordinate, int type)
{
    QRBCoordinate2D result;
    switch (type) {
    case LocationSourceBaidu:
        result.baidu_ = coordinate;
        result.gaode_ = platform::AMapCoordinateConvert(coordinate, platform::AMapCoordinateType::Baidu);
        // Goes straight from Baidu to WGS-84, not through gaode_, so it may differ slightly from
        // coordinateForType(LocationSourceIOS).
        result.ios_ = bd09ToWgs84(coordinate);
        break;
    case LocationSourceGaode:
        result.baidu_ = baiduFrom(coordinate, platform::BMKCoordType::Common);
        result.gaode_ = coordinate;
        result.ios_ = gcj02ToWgs84(coordinate);
        break;
    case LocationSourceIOS:
        result.baidu_ = baiduFrom(coordinate, platform::BMKCoordType::GPS);
        result.gaode_ = platform::AMapCoordinateConvert(coordinate, platform::AMapCoordinateType::GPS);
        result.ios_ = coordinate;
        break;
    default:
        break;
    }
    return result;
}

CLLocationCoordinate2D QRBCoordinate2D::coordinateForType(int type) const
{
    // Converts afresh instead of returning baidu_ or ios_. A point given as Baidu and asked for as
    // Baidu has therefore made a round trip and may not match its input exactly.
    return convertLocationFromGaode(gaode_, type);
}

double QRBCoordinate2D::distanceBetweenCoordinate(const QRBCoordinate2D& a, const QRBCoordinate2D& b)
{
    return platform::distanceBetweenCoordinates(a.gaode_, b.gaode_);
}

double QRBCoordinate2D::distanceBetweenCoordinate(CLLocationCoordinate2D a, int typeA, CLLocationCoordinate2D b,
                                                  int typeB)
{
    return distanceBetweenCoordinate(fromCoordinate(a, typeA), fromCoordinate(b, typeB));
}

CLLocationCoordinate2D QRBCoordinate2D::convertLocation(CLLocationCoordinate2D coordinate, int fromType, int toType)
{
    // Equal types skip the round trip and its rounding. Otherwise 0 to 2 runs from Baidu to GCJ-02
    // and then to WGS-84.
    if (fromType == toType)
        return coordinate;
    return convertLocationFromGaode(convertLocationToGaode(coordinate, fromType), toType);
}

CLLocationCoordinate2D QRBCoordinate2D::convertLocationToGaode(CLLocationCoordinate2D coordinate, int type)
{
    const auto kitType = gaodeTypeFromQRBType(type);
    // No kit type means the point is already GCJ-02 or its code is unknown; both come back
    // unchanged, whereas fromCoordinate gives (0, 0) for an unknown code.
    if (!kitType)
        return coordinate;
    return platform::AMapCoordinateConvert(coordinate, static_cast<platform::AMapCoordinateType>(*kitType));
}

CLLocationCoordinate2D QRBCoordinate2D::convertLocationFromGaode(CLLocationCoordinate2D coordinate, int toType)
{
    switch (toType) {
    case LocationSourceBaidu:
        return baiduFrom(coordinate, platform::BMKCoordType::Common);
    case LocationSourceIOS:
        return gcj02ToWgs84(coordinate);
    // Covers AMap, which needs no change, and unknown codes, which keep the GCJ-02 form.
    default:
        return coordinate;
    }
}

std::optional<int> QRBCoordinate2D::gaodeTypeFromQRBType(int type)
{
    switch (type) {
    case LocationSourceBaidu:
        return static_cast<int>(platform::AMapCoordinateType::Baidu);
    case LocationSourceIOS:
        return static_cast<int>(platform::AMapCoordinateType::GPS);
    default:
        return std::nullopt;
    }
}
