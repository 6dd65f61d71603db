/*
 * Reads a punching place from JSON, decides whether it is complete enough to measure against, and
 * compares two places by exact value.
 */
#include "work/attendances/QRBKaoqinLocation.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"

std::shared_ptr<QRBKaoqinLocation> QRBKaoqinLocation::fromDict(const Json& dict)
{
    // An empty dictionary still yields an object, with kNotGiven in its fields, so a non-null
    // result has yet to pass qrb_isValid.
    if (!dict.is_object())
        return nullptr;
    return std::make_shared<QRBKaoqinLocation>(
        platform::CLLocationCoordinate2D { jsonDoubleAtPath(dict, "latitude", kNotGiven),
                                           jsonDoubleAtPath(dict, "longitude", kNotGiven) },
        jsonDoubleAtPath(dict, "allow_distance", kNotGiven));
}

bool QRBKaoqinLocation::qrb_isValid(const std::shared_ptr<QRBKaoqinLocation>& location)
{
    if (!location)
        return false;
    const auto c = location->location_;
    // kNotGiven is itself finite, so std::isfinite alone would accept it; a radius of 0 is valid.
    const double r = location->allowedRadius_;
    return c.latitude != kNotGiven && c.longitude != kNotGiven && r != kNotGiven && std::isfinite(r) && r >= 0
        && platform::CLLocationCoordinate2DIsValid(c);
}

bool QRBKaoqinLocation::operator==(const QRBKaoqinLocation& other) const
{
    return location_.latitude == other.location_.latitude && location_.longitude == other.location_.longitude
        && allowedRadius_ == other.allowedRadius_;
}
