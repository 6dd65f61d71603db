/*
 * Converts points between WGS-84, GCJ-02 and BD-09 through the kits' datum functions. GCJ-02 is
 * the middle step: conversions between WGS-84 and BD-09 pass through it in both directions. The
 * struct versions unpack their point into the latitude and longitude versions, which call the
 * kits.
 */
#include "work/attendances/LocationConvert.h"

#include <cmath>

#include "platform/kits/ChinaDatum.h"

using platform::CLLocationCoordinate2D;
namespace datum = platform::datum;

// The kits and the app move points with the same published formulas: they
// live once, with the kits.

bool outOfChina(double latitude, double longitude)
{
    return datum::outOfChina(latitude, longitude);
}

double transformLat(double x, double y)
{
    return datum::transformLat(x, y);
}

double transformLon(double x, double y)
{
    return datum::transformLon(x, y);
}

CLLocationCoordinate2D gcj02Encrypt(double latitude, double longitude)
{
    return datum::wgs84ToGcj02({ latitude, longitude });
}

CLLocationCoordinate2D gcj02Decrypt(double latitude, double longitude)
{
    return datum::gcj02ToWgs84({ latitude, longitude });
}

// Expects a GCJ-02 point; a WGS-84 one has to go through gcj02Encrypt first, as wgs84ToBd09 does.
CLLocationCoordinate2D bd09Encrypt(double latitude, double longitude)
{
    return datum::gcj02ToBd09({ latitude, longitude });
}

CLLocationCoordinate2D bd09Decrypt(double latitude, double longitude)
{
    return datum::bd09ToGcj02({ latitude, longitude });
}

CLLocationCoordinate2D wgs84ToGcj02(CLLocationCoordinate2D c)
{
    return gcj02Encrypt(c.latitude, c.longitude);
}

CLLocationCoordinate2D gcj02ToWgs84(CLLocationCoordinate2D c)
{
    return gcj02Decrypt(c.latitude, c.longitude);
}

CLLocationCoordinate2D gcj02ToBd09(CLLocationCoordinate2D c)
{
    return bd09Encrypt(c.latitude, c.longitude);
}

CLLocationCoordinate2D bd09ToGcj02(CLLocationCoordinate2D c)
{
    return bd09Decrypt(c.latitude, c.longitude);
}

CLLocationCoordinate2D wgs84ToBd09(CLLocationCoordinate2D c)
{
    return gcj02ToBd09(wgs84ToGcj02(c));
}

CLLocationCoordinate2D bd09ToWgs84(CLLocationCoordinate2D c)
{
    return gcj02ToWgs84(bd09ToGcj02(c));
}

// Cuts to three decimals towards zero: 39.9087 becomes 39.908, and -39.9087 becomes -39.908, not
// -39.909.
CLLocationCoordinate2D precision100mFloor(CLLocationCoordinate2D c)
{
    return { std::trunc(c.latitude * 1000.0) / 1000.0, std::trunc(c.longitude * 1000.0) / 1000.0 };
}

platform::CLLocation locationFromWgs84ToGcj02(const platform::CLLocation& location)
{
    // Copying first keeps every other field of the fix. The result carries no mark of its datum,
    // so converting it again would shift the point twice.
    platform::CLLocation result = location;
    result.coordinate = wgs84ToGcj02(location.coordinate);
    return result;
}
