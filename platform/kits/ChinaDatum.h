#pragma once
#include "platform/devices/Location.h"

// The published transforms between the three datums the map kits of China
// use: WGS-84 (satellite fixes, the system map), GCJ-02 (the national datum,
// AMap) and BD-09 (Baidu's own on top of GCJ-02). Pure functions.
namespace platform::datum {

// Outside the rectangle in which the GCJ-02 offset applies (a point on a
// bound is inside).
bool outOfChina(double latitude, double longitude);
// The offset functions of GCJ-02; x = longitude - 105, y = latitude - 35.
double transformLat(double x, double y);
double transformLon(double x, double y);

CLLocationCoordinate2D wgs84ToGcj02(CLLocationCoordinate2D coordinate);
// One step of the inverse: a residual of a few centimetres remains.
CLLocationCoordinate2D gcj02ToWgs84(CLLocationCoordinate2D coordinate);
CLLocationCoordinate2D gcj02ToBd09(CLLocationCoordinate2D coordinate);
CLLocationCoordinate2D bd09ToGcj02(CLLocationCoordinate2D coordinate);

} // namespace platform::datum
