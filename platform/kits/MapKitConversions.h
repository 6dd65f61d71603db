#pragma once
#include "platform/devices/Location.h"
#include "platform/foundation/Json.h"

// The two map vendors' coordinate conversions, as their kits offer them.
namespace platform {

// AMap: into GCJ-02 from the source type given.
enum class AMapCoordinateType : int { Baidu = 0, MapBar = 1, MapABC = 2, SoSoMap = 3, AliYun = 4, Google = 5, GPS = 6 };
// Types other than Baidu and GPS are GCJ-02 already and come back unchanged.
CLLocationCoordinate2D AMapCoordinateConvert(CLLocationCoordinate2D coordinate, AMapCoordinateType type);

// Baidu: into BD-09 from GPS (WGS-84, 0) or "common" (GCJ-02, 1) as the kit's
// encoded dictionary, which BMKCoorDictionaryDecode reads back.
enum class BMKCoordType : int { GPS = 0, Common = 1 };
Json BMKConvertBaiduCoorFrom(CLLocationCoordinate2D coordinate, BMKCoordType type);
// The invalid coordinate for a dictionary the kit did not make.
CLLocationCoordinate2D BMKCoorDictionaryDecode(const Json& dictionary);

} // namespace platform
