#pragma once
#include "platform/devices/Location.h"

// Where the punch clock reads the device's position: the latest position
// (the platform's invalid coordinate while none is known) and the source
// code naming its datum (0 Baidu BD-09, 1 AMap GCJ-02, 2 system WGS-84).
class QRBKaoqinLocationSource {
public:
    virtual ~QRBKaoqinLocationSource() = default;
    virtual platform::CLLocationCoordinate2D currentLocation() const = 0;
    virtual int currentMapType() const = 0;
};
