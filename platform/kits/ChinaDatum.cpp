/*
 * Converts coordinates between WGS-84, GCJ-02 and BD-09 by formula, keeping no state. wgs84ToGcj02
 * adds an offset that the two transform functions give in metres and the ellipsoid constants turn
 * into degrees; gcj02ToWgs84 reuses it to undo that offset. The Baidu pair starts from or ends in
 * GCJ-02, so going between WGS-84 and BD-09 takes two calls.
 */
#include "platform/kits/ChinaDatum.h"

#include <cmath>

namespace platform::datum {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kXPi = kPi * 3000.0 / 180.0;
// Krasovsky 1940, as GCJ-02 is defined on it.
constexpr double kA = 6378245.0;
constexpr double kEE = 0.006693421622965943;
// This is kA * (1 - kEE) worked out beforehand; the three constants have to change together.
constexpr double kAOneMinusEE = 6335552.717000426;

} // namespace

bool outOfChina(double latitude, double longitude)
{
    return latitude < 0.8293 || longitude < 72.004 || longitude > 137.8347 || latitude > 55.8271;
}

double transformLat(double x, double y)
{
    double result = -100.0 + 2.0 * x + 3.0 * y + 0.2 * y * y + 0.1 * x * y + 0.2 * std::sqrt(std::fabs(x));
    result += (20.0 * std::sin(6.0 * x * kPi) + 20.0 * std::sin(2.0 * x * kPi)) * 2.0 / 3.0;
    result += (20.0 * std::sin(y * kPi) + 40.0 * std::sin(y / 3.0 * kPi)) * 2.0 / 3.0;
    result += (160.0 * std::sin(y / 12.0 * kPi) + 320.0 * std::sin(y * kPi / 30.0)) * 2.0 / 3.0;
    return result;
}

double transformLon(double x, double y)
{
    double result = 300.0 + x + 2.0 * y + 0.1 * x * x + 0.1 * x * y + 0.1 * std::sqrt(std::fabs(x));
    result += (20.0 * std::sin(6.0 * x * kPi) + 20.0 * std::sin(2.0 * x * kPi)) * 2.0 / 3.0;
    result += (20.0 * std::sin(x * kPi) + 40.0 * std::sin(x / 3.0 * kPi)) * 2.0 / 3.0;
    result += (150.0 * std::sin(x / 12.0 * kPi) + 300.0 * std::sin(x / 30.0 * kPi)) * 2.0 / 3.0;
    return result;
}

CLLocationCoordinate2D wgs84ToGcj02(CLLocationCoordinate2D c)
{
    if (outOfChina(c.latitude, c.longitude))
        return c;
    double dLat = transformLat(c.longitude - 105.0, c.latitude - 35.0);
    double dLon = transformLon(c.longitude - 105.0, c.latitude - 35.0);
    const double radLat = c.latitude / 180.0 * kPi;
    double magic = std::sin(radLat);
    magic = 1 - kEE * magic * magic;
    const double sqrtMagic = std::sqrt(magic);
    // The divisor is the length of a degree along the meridian, times 180: with magic at 1 a
    // degree is about 110576 m. The longitude line uses the other radius of curvature and
    // cos(radLat), as degrees of longitude shrink towards the pole.
    dLat = (dLat * 180.0) / ((kAOneMinusEE / (magic * sqrtMagic)) * kPi);
    dLon = (dLon * 180.0) / (kA / sqrtMagic * std::cos(radLat) * kPi);
    return { c.latitude + dLat, c.longitude + dLon };
}

CLLocationCoordinate2D gcj02ToWgs84(CLLocationCoordinate2D c)
{
    const CLLocationCoordinate2D g = wgs84ToGcj02(c);
    // This is c - (g - c), the offset being taken at c itself: for c = 30.002 and g = 30.004 the
    // result is 30.000. Outside the rectangle g equals c, so c comes back unchanged.
    return { 2 * c.latitude - g.latitude, 2 * c.longitude - g.longitude };
}

CLLocationCoordinate2D gcj02ToBd09(CLLocationCoordinate2D c)
{
    const double x = c.longitude;
    const double y = c.latitude;
    const double z = std::sqrt(x * x + y * y) + 0.00002 * std::sin(y * kXPi);
    const double theta = std::atan2(y, x) + 0.000003 * std::cos(x * kXPi);
    return { z * std::sin(theta) + 0.006, z * std::cos(theta) + 0.0065 };
}

CLLocationCoordinate2D bd09ToGcj02(CLLocationCoordinate2D c)
{
    const double x = c.longitude - 0.0065;
    const double y = c.latitude - 0.006;
    // The constant shift has to come off before the polar step, the reverse of the order in
    // gcj02ToBd09.
    const double z = std::sqrt(x * x + y * y) - 0.00002 * std::sin(y * kXPi);
    const double theta = std::atan2(y, x) - 0.000003 * std::cos(x * kXPi);
    return { z * std::sin(theta), z * std::cos(theta) };
}

} // namespace platform::datum
