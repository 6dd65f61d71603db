#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/devices/Location.h"

namespace platform {

// A point as the AMap search takes and gives it: GCJ-02, degrees.
struct AMapGeoPoint {
    double latitude = 0;
    double longitude = 0;
};

// One named place of a search reply; `distance` is whole metres from the
// search's centre.
struct AMapPOI {
    std::string uid;
    std::string name;
    std::string type;
    std::string address;
    AMapGeoPoint location;
    int distance = 0;
};

struct AMapPOIAroundSearchRequest {
    AMapGeoPoint location;
    int radius = 3000;
    int page = 1;
    int offset = 20;
    std::string keywords;
    bool requireExtension = false;
    bool requireSubPOIs = false;
};

struct AMapPOISearchResponse {
    int count = 0; // places matching the request, over all pages
    std::vector<AMapPOI> pois;
};

struct AMapStreetNumber {
    std::string street;
    std::string number;
};

struct AMapAddressComponent {
    std::string province;
    std::string city;
    std::string district;
    std::string township;
    AMapStreetNumber streetNumber;
};

struct AMapReGeocodeSearchRequest {
    AMapGeoPoint location;
    int radius = 1000;
    bool requireExtension = false;
};

struct AMapReGeocode {
    std::string formattedAddress;
    AMapAddressComponent addressComponent;
};

// A place of the simulated world, given where the device's position is
// given (WGS-84), with the address parts reverse geocoding names.
struct AMapScriptedPlace {
    std::string name;
    std::string type;
    std::string address;
    CLLocationCoordinate2D wgs84 {};
    AMapAddressComponent component;
};

// The AMap search kit over a scripted set of places (tests and the demo add
// them): around searches list the places inside the circle, matching the
// keywords when given, nearest first, page by page; reverse geocoding names
// the nearest place's address parts. Answers come on a later turn of the
// main loop (or after the scripted delay), each with the request it answers.
// Main thread only.
class AMapSearchAPI {
public:
    std::function<void(const AMapPOIAroundSearchRequest&, const AMapPOISearchResponse&)> onPOISearchDone;
    std::function<void(const AMapReGeocodeSearchRequest&, const AMapReGeocode&)> onReGeocodeSearchDone;
    std::function<void(int errorCode)> didFailWithError;

    AMapSearchAPI();
    ~AMapSearchAPI();
    AMapSearchAPI(const AMapSearchAPI&) = delete;
    AMapSearchAPI& operator=(const AMapSearchAPI&) = delete;

    void AMapPOIAroundSearch(const AMapPOIAroundSearchRequest& request);
    void AMapReGoecodeSearch(const AMapReGeocodeSearchRequest& request);
    // Requests sent so far by this object.
    int requestCount() const { return requestCount_; }

    // The answer a request gets now, without waiting (also used by the
    // benchmarks).
    static AMapPOISearchResponse answerAround(const AMapPOIAroundSearchRequest& request);
    static std::optional<AMapReGeocode> answerReGeocode(const AMapReGeocodeSearchRequest& request);

    // --- The scripted world ---
    static void addPlace(AMapScriptedPlace place);
    static void removeAllPlaces();
    static std::size_t placeCount();
    // While set, every request fails with this code.
    static void setFailure(std::optional<int> errorCode);
    // Seconds on the main loop's clock before the next requests are answered
    // (0: the next turn).
    static void setReplyDelay(double seconds);
    // Back to an empty world that answers at once.
    static void resetForTesting();

    static constexpr int kAMapSearchErrorNotConnectedToInternet = 1806;
    // Reverse geocoding found no place in reach.
    static constexpr int kAMapSearchErrorNoResult = 1901;
    static constexpr double kReGeocodeReachMetres = 2000;

private:
    void deliver(std::function<void()> answer);

    int requestCount_ = 0;
    std::shared_ptr<bool> alive_;
};

} // namespace platform
