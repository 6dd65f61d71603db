/*
 * Maps the source types of the two map kits onto the datum functions. The Baidu conversion returns
 * its result as a dictionary of texts, x for longitude and y for latitude, which the decoder reads
 * back.
 */
#include "platform/kits/MapKitConversions.h"

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "platform/kits/ChinaDatum.h"

namespace platform {

namespace {

std::string exactText(double value)
{
    char text[40];
    // Seventeen significant digits bring a double back exactly when it is read again.
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

bool readExact(const Json& dictionary, const char* key, double& out)
{
    if (!dictionary.is_object() || !dictionary.contains(key) || !dictionary[key].is_string())
        return false;
    const std::string& text = dictionary[key].get_ref<const std::string&>();
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    // strtod stops at the first character it cannot use, so "12.5a" leaves end on 'a' and is
    // refused. Empty text leaves end on the terminator too and needs its own test.
    return !text.empty() && end && *end == '\0';
}

} // namespace

CLLocationCoordinate2D AMapCoordinateConvert(CLLocationCoordinate2D coordinate, AMapCoordinateType type)
{
    switch (type) {
    case AMapCoordinateType::Baidu:
        return datum::bd09ToGcj02(coordinate);
    case AMapCoordinateType::GPS:
        return datum::wgs84ToGcj02(coordinate);
    default:
        return coordinate;
    }
}

Json BMKConvertBaiduCoorFrom(CLLocationCoordinate2D coordinate, BMKCoordType type)
{
    const CLLocationCoordinate2D gcj = type == BMKCoordType::GPS ? datum::wgs84ToGcj02(coordinate) : coordinate;
    const CLLocationCoordinate2D bd = datum::gcj02ToBd09(gcj);
    return Json { { "x", exactText(bd.longitude) }, { "y", exactText(bd.latitude) } };
}

CLLocationCoordinate2D BMKCoorDictionaryDecode(const Json& dictionary)
{
    CLLocationCoordinate2D result;
    if (!readExact(dictionary, "y", result.latitude) || !readExact(dictionary, "x", result.longitude))
        return kCLLocationCoordinate2DInvalid;
    return result;
}

} // namespace platform
