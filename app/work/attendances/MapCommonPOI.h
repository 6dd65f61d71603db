#pragma once
#include <string>

#include "platform/devices/Location.h"

// A place the user picked, whichever map vendor found it. mapServiceVendor
// names the datum of poiCoordinate: 1 Baidu (BD-09), 2 AMap (GCJ-02),
// 3 the system (WGS-84); it is the LocationSource code plus one. A value
// copies as a whole.
struct MapCommonPOI {
    std::string poiTitle;
    std::string poiAddress;
    int mapServiceVendor = 0;
    std::string province;
    std::string city;
    std::string district;
    platform::CLLocationCoordinate2D poiCoordinate {};

    // The name of a place-search result as shown: without "当前位置：".
    static std::string titleFromPlaceName(std::string name);
};
