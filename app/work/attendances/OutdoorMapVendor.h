#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/devices/Location.h"
#include "platform/foundation/Json.h"

// Two numberings of the same three vendors meet in field work and must never
// be mixed: a LocationSource (0 Baidu, 1 AMap, 2 the system) names where the
// picker reads the position, a record's "mapServiceVendor" (1 Baidu, 2 AMap,
// 3 the system, and 4 that older servers wrote for AMap) names the datum of
// the coordinate it stores. Every crossing goes through these functions.

// 1, 2 or 3 for the sources 0, 1 and 2; nothing for any other code.
std::optional<int> mapServiceVendorForSource(int source);

// The source whose datum a stored vendor code names (4 reads like 2);
// nothing for any other code.
std::optional<int> locationSourceForVendor(int mapServiceVendor);

// Which of the sign-in place viewers shows a record of a vendor code.
enum class SignLocationViewerKind { None, Baidu, Gaode, System };
SignLocationViewerKind signLocationViewerKindForVendor(int mapServiceVendor);

// The vendor code as the service expects it in a body: "1" to "4", "" for any
// other code.
std::string mapServiceVendorText(int mapServiceVendor);

// A place the AMap search found (GCJ-02) as handed back from a picker whose
// source is `source`: the coordinate moved into that source's datum and the
// vendor code that names it. Nothing for an unknown source, so a record never
// carries a coordinate whose datum nobody can tell.
struct VendorCoordinate {
    platform::CLLocationCoordinate2D coordinate {};
    int mapServiceVendor = 0;
};
std::optional<VendorCoordinate> placeCoordinateForSource(platform::CLLocationCoordinate2D gaodePlace, int source);

// Degrees written as "%f" would (six decimals) but always with "." whatever
// the process's locale.
std::string formatDegrees(double degrees);

// The record's "coordinate": the JSON text of a two-element array of texts,
// latitude then longitude.
std::string coordinateText(platform::CLLocationCoordinate2D coordinate);

// Reads a record's "coordinate" as the service sends it: a JSON array of
// latitude and longitude, as texts or numbers, with single quotes allowed in
// place of double ones. An unreadable text, an element that is no number, a
// value that is not finite or a position outside the globe gives nothing, so
// no map opens on a made-up place.
std::optional<platform::CLLocationCoordinate2D> parseCoordinateText(std::string_view text);

// Where a sign-in or an outdoor record was made, as its detail reply tells:
// the place's name ("poi") and address ("place"), the vendor code (a number
// or its text) and the coordinate when it can be read.
struct SignedPlace {
    std::string poiTitle;
    std::string poiAddress;
    int mapServiceVendor = 0;
    std::optional<platform::CLLocationCoordinate2D> coordinate;
};
SignedPlace readSignedPlace(const Json& detail);
