/*
 * Translates between the picker's source codes and the vendor codes kept in records, and between
 * coordinates and their JSON text. On the way out, placeCoordinateForSource pairs a moved
 * coordinate with the vendor that names its datum, and coordinateText writes it. On the way back,
 * readSignedPlace collects a detail reply and leaves the coordinate to parseCoordinateText. No
 * state is held here, and a code outside the known range gives an empty optional, an empty text or
 * None.
 */
#include "work/attendances/OutdoorMapVendor.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "work/attendances/QRBCoordinate2D.h"

std::optional<int> mapServiceVendorForSource(int source)
{
    if (source < LocationSourceBaidu || source > LocationSourceIOS)
        return std::nullopt;
    // Relies on the sources running from 0 in the vendors' order, so reordering the enum breaks
    // it. The way back is not an exact inverse: vendor 4 reads as source 1, which comes out here
    // as vendor 2.
    return source + 1;
}

std::optional<int> locationSourceForVendor(int mapServiceVendor)
{
    switch (mapServiceVendor) {
    case 1: return LocationSourceBaidu;
    case 2:
    case 4: return LocationSourceGaode;
    case 3: return LocationSourceIOS;
    default: return std::nullopt;
    }
}

SignLocationViewerKind signLocationViewerKindForVendor(int mapServiceVendor)
{
    // -1 equals no source, so an unknown vendor lands in the default case.
    switch (locationSourceForVendor(mapServiceVendor).value_or(-1)) {
    case LocationSourceBaidu: return SignLocationViewerKind::Baidu;
    case LocationSourceGaode: return SignLocationViewerKind::Gaode;
    case LocationSourceIOS: return SignLocationViewerKind::System;
    default: return SignLocationViewerKind::None;
    }
}

std::string mapServiceVendorText(int mapServiceVendor)
{
    // 4 is passed on as "4", not folded into "2", so a record keeps the code it came with.
    if (mapServiceVendor < 1 || mapServiceVendor > 4)
        return {};
    return std::to_string(mapServiceVendor);
}

std::optional<VendorCoordinate> placeCoordinateForSource(platform::CLLocationCoordinate2D gaodePlace, int source)
{
    auto vendor = mapServiceVendorForSource(source);
    if (!vendor)
        return std::nullopt;
    // For source 0 the result is the Baidu form with vendor 1; for source 1 the point comes back
    // unchanged with vendor 2.
    auto point = QRBCoordinate2D::fromCoordinate(gaodePlace, LocationSourceGaode);
    return VendorCoordinate { point.coordinateForType(source), *vendor };
}

std::string formatDegrees(double degrees)
{
    // A real position needs at most 11 characters, as in "-116.400000"; a huge value that
    // overflows the buffer falls back to the zero text.
    char text[64];
    auto [end, error] = std::to_chars(text, text + sizeof text, degrees, std::chars_format::fixed, 6);
    if (error != std::errc())
        return "0.000000";
    return std::string(text, end);
}

std::string coordinateText(platform::CLLocationCoordinate2D coordinate)
{
    // 39.9 and 116.4 give ["39.900000","116.400000"].
    return Json::array({ formatDegrees(coordinate.latitude), formatDegrees(coordinate.longitude) }).dump();
}

namespace {

std::optional<double> outdoorDegreesFromJson(const Json& value)
{
    if (value.is_number())
        return value.get<double>();
    if (!value.is_string())
        return std::nullopt;
    const auto& text = value.get_ref<const std::string&>();
    double number = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars takes no leading plus, so "+39.9" is read from the 3 on.
    if (first != last && *first == '+')
        ++first;
    auto [end, error] = std::from_chars(first, last, number);
    // The whole text must be used up: "39.9N" stops before the N and is refused.
    if (error != std::errc() || end != last || first == last)
        return std::nullopt;
    return number;
}

} // namespace

std::optional<platform::CLLocationCoordinate2D> parseCoordinateText(std::string_view text)
{
    std::string quoted(text);
    for (auto& c : quoted)
        if (c == '\'')
            c = '"';
    // With exceptions off, bad JSON gives a discarded value, which the array check below turns
    // away.
    auto array = Json::parse(quoted, nullptr, false);
    if (!array.is_array() || array.size() < 2)
        return std::nullopt;
    auto latitude = outdoorDegreesFromJson(array[0]);
    auto longitude = outdoorDegreesFromJson(array[1]);
    // from_chars also accepts "nan" and "inf", and NaN would slip through the range check because
    // its comparisons are false.
    if (!latitude || !longitude || !std::isfinite(*latitude) || !std::isfinite(*longitude))
        return std::nullopt;
    if (std::fabs(*latitude) > 90 || std::fabs(*longitude) > 180)
        return std::nullopt;
    return platform::CLLocationCoordinate2D { *latitude, *longitude };
}

SignedPlace readSignedPlace(const Json& detail)
{
    SignedPlace place;
    if (!detail.is_object())
        return place;
    const auto text = [&](const char* key) {
        auto it = detail.find(key);
        return it != detail.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    place.poiTitle = text("poi");
    place.poiAddress = text("place");
    if (auto it = detail.find("mapServiceVendor"); it != detail.end()) {
        // A text without a leading number becomes 0 through atoi, the same as a missing key, and 0
        // opens no viewer.
        if (it->is_number_integer())
            place.mapServiceVendor = it->get<int>();
        else if (it->is_string())
            place.mapServiceVendor = std::atoi(it->get_ref<const std::string&>().c_str());
    }
    if (auto it = detail.find("coordinate"); it != detail.end() && it->is_string())
        place.coordinate = parseCoordinateText(it->get_ref<const std::string&>());
    return place;
}
