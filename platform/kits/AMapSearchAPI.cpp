/*
 * Answers around searches and reverse geocoding from one scripted list of places shared by the
 * whole process. Places are kept in WGS-84 and turned into GCJ-02 before a distance is taken, so
 * requests and replies stay in the same datum. A search works out its answer at the moment of the
 * call and passes it to deliver, which runs the callback on a later turn of the main loop. The
 * static setters change the world for every instance at once.
 */
#include "platform/kits/AMapSearchAPI.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/foundation/RunLoop.h"
#include "platform/kits/ChinaDatum.h"

namespace platform {

namespace {

struct AMapSearchWorld {
    std::vector<AMapScriptedPlace> places;
    std::optional<int> failure;
    double delay = 0;
};

AMapSearchWorld& amapSearchWorld()
{
    // Made on first use and never deleted, so a call made while other statics are being destroyed
    // still finds it.
    static auto* world = new AMapSearchWorld();
    return *world;
}

CLLocationCoordinate2D amapGcj(const AMapScriptedPlace& place)
{
    return datum::wgs84ToGcj02(place.wgs84);
}

// Every keyword (split at blanks and "|") must appear in the name, the
// address or the type.
bool amapMatchesKeywords(const AMapScriptedPlace& place, const std::string& keywords)
{
    // For "tea|shop" the first word is bytes 0 to 2, then at becomes 4 and "shop" runs to the end.
    // A string that is empty or holds only separators tests no word and matches every place. The
    // comparison is by bytes, so case counts.
    std::size_t at = 0;
    while (at < keywords.size()) {
        auto end = keywords.find_first_of(" |", at);
        if (end == std::string::npos)
            end = keywords.size();
        if (end > at) {
            const auto word = keywords.substr(at, end - at);
            if (place.name.find(word) == std::string::npos && place.address.find(word) == std::string::npos
                && place.type.find(word) == std::string::npos)
                return false;
        }
        at = end + 1;
    }
    return true;
}

} // namespace

AMapSearchAPI::AMapSearchAPI() : alive_(std::make_shared<bool>(true)) { }

AMapSearchAPI::~AMapSearchAPI()
{
    *alive_ = false;
}

AMapPOISearchResponse AMapSearchAPI::answerAround(const AMapPOIAroundSearchRequest& request)
{
    const CLLocationCoordinate2D centre { request.location.latitude, request.location.longitude };
    struct Found {
        // Points into the world's list, which does not change during this call; the uid below is
        // worked out from it.
        const AMapScriptedPlace* place;
        CLLocationCoordinate2D gcj;
        double distance;
    };
    std::vector<Found> found;
    const auto& places = amapSearchWorld().places;
    found.reserve(places.size());
    for (const auto& place : places) {
        const auto gcj = amapGcj(place);
        const double distance = distanceBetweenCoordinates(centre, gcj);
        // A place exactly on the radius counts. The negated form also leaves out a distance that
        // is NaN.
        if (!(distance <= request.radius) || !amapMatchesKeywords(place, request.keywords))
            continue;
        found.push_back({ &place, gcj, distance });
    }
    // Stable, so places at equal distance keep the order they were added in and stay on the same
    // page from one request to the next.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.distance < b.distance; });

    AMapPOISearchResponse response;
    response.count = static_cast<int>(found.size());
    const int offset = std::max(1, request.offset);
    // Page 2 with offset 20 starts at index 20 and ends at 39 or at the last place found. Page and
    // offset below 1 count as 1; a page past the end gives no places, though count still holds the
    // total.
    const long first = static_cast<long>(std::max(1, request.page) - 1) * offset;
    for (long i = first; i < first + offset && i < static_cast<long>(found.size()); ++i) {
        const auto& f = found[static_cast<std::size_t>(i)];
        // The number is the place's index in the world's list, so the third place added is "B02"
        // in every search until the list is cleared.
        response.pois.push_back({ "B0" + std::to_string(f.place - places.data()), f.place->name, f.place->type,
                                  f.place->address, { f.gcj.latitude, f.gcj.longitude },
                                  static_cast<int>(std::lround(f.distance)) });
    }
    return response;
}

std::optional<AMapReGeocode> AMapSearchAPI::answerReGeocode(const AMapReGeocodeSearchRequest& request)
{
    const CLLocationCoordinate2D centre { request.location.latitude, request.location.longitude };
    const AMapScriptedPlace* nearest = nullptr;
    // Starting at the reach rules out places farther away. With <= a place exactly at the reach is
    // taken, and of two equally near places the one added later wins.
    double best = kReGeocodeReachMetres;
    for (const auto& place : amapSearchWorld().places) {
        const double distance = distanceBetweenCoordinates(centre, amapGcj(place));
        if (distance <= best) {
            best = distance;
            nearest = &place;
        }
    }
    if (!nearest)
        return std::nullopt;
    const auto& c = nearest->component;
    AMapReGeocode answer;
    answer.addressComponent = c;
    // A city with the same name as its province is written once: province and city "Beijing" with
    // district "Haidian" give "BeijingHaidian...".
    answer.formattedAddress = c.province + (c.city == c.province ? std::string() : c.city) + c.district + c.township
        + c.streetNumber.street + c.streetNumber.number;
    return answer;
}

void AMapSearchAPI::deliver(std::function<void()> answer)
{
    // The answers capture a bare this, so they may run only while the object lives. The weak
    // pointer does not prolong the flag's life: after destruction lock gives null and the answer
    // is dropped.
    std::weak_ptr<bool> alive = alive_;
    auto guarded = [alive, answer = std::move(answer)] {
        auto flag = alive.lock();
        if (flag && *flag)
            answer();
    };
    const double delay = amapSearchWorld().delay;
    if (delay > 0)
        RunLoop::main().schedule(delay, std::move(guarded));
    else
        RunLoop::main().post(std::move(guarded));
}

void AMapSearchAPI::AMapPOIAroundSearch(const AMapPOIAroundSearchRequest& request)
{
    ++requestCount_;
    if (auto failure = amapSearchWorld().failure) {
        // The code is copied here, so clearing the failure later does not change a reply already
        // on its way.
        deliver([this, code = *failure] {
            if (didFailWithError)
                didFailWithError(code);
        });
        return;
    }
    // Places added or removed before the reply do not affect it, but onPOISearchDone is looked up
    // when the reply runs and may be set after the call.
    deliver([this, request, response = answerAround(request)] {
        if (onPOISearchDone)
            onPOISearchDone(request, response);
    });
}

void AMapSearchAPI::AMapReGoecodeSearch(const AMapReGeocodeSearchRequest& request)
{
    ++requestCount_;
    auto failure = amapSearchWorld().failure;
    auto answer = failure ? std::nullopt : answerReGeocode(request);
    // No answer means either a scripted failure or no place in reach; the first reports its own
    // code, the second kAMapSearchErrorNoResult.
    deliver([this, request, answer, code = failure.value_or(kAMapSearchErrorNoResult)] {
        if (answer) {
            if (onReGeocodeSearchDone)
                onReGeocodeSearchDone(request, *answer);
        } else if (didFailWithError) {
            didFailWithError(code);
        }
    });
}

void AMapSearchAPI::addPlace(AMapScriptedPlace place)
{
    amapSearchWorld().places.push_back(std::move(place));
}

void AMapSearchAPI::removeAllPlaces()
{
    amapSearchWorld().places.clear();
}

std::size_t AMapSearchAPI::placeCount()
{
    return amapSearchWorld().places.size();
}

void AMapSearchAPI::setFailure(std::optional<int> errorCode)
{
    amapSearchWorld().failure = errorCode;
}

void AMapSearchAPI::setReplyDelay(double seconds)
{
    amapSearchWorld().delay = seconds;
}

void AMapSearchAPI::resetForTesting()
{
    // Replies already scheduled are not cancelled and still carry the answers worked out for them.
    amapSearchWorld() = AMapSearchWorld();
}

} // namespace platform
