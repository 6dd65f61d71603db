/*
 * Exercises scripted place search and reverse geocoding without a network. Tests register places
 * through static calls, send requests from a search object, and advance a virtual clock so that
 * the run loop delivers the callbacks; the keyword test instead asks for its answer directly and
 * needs no clock. Places are laid out in metres around one WGS-84 centre, while requests carry
 * that centre in GCJ-02. Places, failure and delay are set on the class, not on an object, so the
 * fixture resets them around each test.
 */
#include "platform/kits/AMapSearchAPI.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/kits/ChinaDatum.h"
#include "support/TestHome.h"

using platform::AMapSearchAPI;
using platform::CLLocationCoordinate2D;

namespace {

constexpr CLLocationCoordinate2D kCentreWgs { 39.9900, 116.4800 };

// A place `north` metres north and `east` metres east of the centre.
platform::AMapScriptedPlace amapPlaceAt(const std::string& name, double north, double east, std::string address = "")
{
    // Roughly the length of one degree of latitude. A degree of longitude shrinks by the cosine of
    // the latitude, to about 85,300 m at 39.99, so 300 m east adds about 0.0035 degrees.
    const double metresPerDegree = 111320.0;
    platform::AMapScriptedPlace place;
    place.name = name;
    place.type = "商务住宅";
    // The default address contains the name, so a keyword found in the name is found in the
    // address too. Pass an address to tell the two apart.
    place.address = address.empty() ? name + "地址" : address;
    place.wgs84 = { kCentreWgs.latitude + north / metresPerDegree,
                    kCentreWgs.longitude + east / (metresPerDegree * std::cos(kCentreWgs.latitude * M_PI / 180)) };
    place.component = { "北京市", "北京市", "朝阳区", "望京街道", { "阜通东大街", "6号" } };
    return place;
}

platform::AMapGeoPoint amapCentreGcj()
{
    // The two datums differ by hundreds of metres in Beijing, so sending the raw WGS-84 centre
    // would move the search circle and break the distances expected below.
    const auto gcj = platform::datum::wgs84ToGcj02(kCentreWgs);
    return { gcj.latitude, gcj.longitude };
}

class AMapSearchAPITest : public ::testing::Test {
protected:
    void SetUp() override { AMapSearchAPI::resetForTesting(); }
    void TearDown() override { AMapSearchAPI::resetForTesting(); }

    testsupport::VirtualClock clock;
};

} // namespace

TEST_F(AMapSearchAPITest, AroundSearchPagesThePlacesInsideTheCircleNearestFirst)
{
    // Added farthest first, from 350 m for 楼0 down to 5 m for 楼69, so returning places in
    // insertion order would fail the test.
    for (int i = 0; i < 70; ++i)
        AMapSearchAPI::addPlace(amapPlaceAt("楼" + std::to_string(i), 5.0 * (70 - i), 0));
    AMapSearchAPI::addPlace(amapPlaceAt("远处", 900, 0));

    AMapSearchAPI search;
    std::vector<platform::AMapPOISearchResponse> replies;
    search.onPOISearchDone = [&](const auto& request, const auto& response) {
        // Replies must arrive in the order the pages were requested.
        EXPECT_EQ(request.page, static_cast<int>(replies.size()) + 1);
        replies.push_back(response);
    };
    for (int page = 1; page <= 3; ++page) {
        platform::AMapPOIAroundSearchRequest request;
        request.location = amapCentreGcj();
        request.radius = 500;
        request.page = page;
        request.offset = 30;
        search.AMapPOIAroundSearch(request);
    }
    EXPECT_TRUE(replies.empty()) << "answers come on a later turn";
    clock.advance(0);
    ASSERT_EQ(replies.size(), 3u);
    const std::size_t sizes[] = { 30, 30, 10 };
    // Carried across pages, so the order is also checked where one page ends and the next begins.
    int last = -1;
    for (std::size_t p = 0; p < 3; ++p) {
        // The count is the total number of matches, not the page size; the place at 900 m is left
        // out.
        EXPECT_EQ(replies[p].count, 70);
        ASSERT_EQ(replies[p].pois.size(), sizes[p]);
        for (const auto& poi : replies[p].pois) {
            EXPECT_GE(poi.distance, last);
            EXPECT_LE(poi.distance, 500);
            last = poi.distance;
        }
    }
    EXPECT_EQ(replies[0].pois[0].name, "楼69");
    EXPECT_NEAR(replies[0].pois[0].distance, 5, 1);
}

TEST_F(AMapSearchAPITest, KeywordsNarrowTheAroundSearch)
{
    AMapSearchAPI::addPlace(amapPlaceAt("星巴克咖啡", 100, 0));
    // Nearer than both cafés, so it would come first if the keyword did not filter it out.
    AMapSearchAPI::addPlace(amapPlaceAt("招商银行", 50, 0));
    AMapSearchAPI::addPlace(amapPlaceAt("瑞幸咖啡", 0, 300, "望京SOHO塔3"));
    platform::AMapPOIAroundSearchRequest request;
    request.location = amapCentreGcj();
    request.radius = 500;
    request.offset = 30;
    request.keywords = "咖啡";
    auto response = AMapSearchAPI::answerAround(request);
    ASSERT_EQ(response.pois.size(), 2u);
    EXPECT_EQ(response.pois[0].name, "星巴克咖啡");
    // Words separated by a space must both match, but may do so in different fields: here 咖啡 is in
    // the name and SOHO only in the address.
    request.keywords = "咖啡 SOHO";
    response = AMapSearchAPI::answerAround(request);
    ASSERT_EQ(response.pois.size(), 1u);
    EXPECT_EQ(response.pois[0].name, "瑞幸咖啡");
}

TEST_F(AMapSearchAPITest, ReverseGeocodingNamesTheNearestPlacesAddress)
{
    AMapSearchAPI::addPlace(amapPlaceAt("望京SOHO", 40, 0));
    AMapSearchAPI search;
    std::optional<platform::AMapReGeocode> named;
    std::optional<int> failed;
    search.onReGeocodeSearchDone = [&](const auto&, const auto& result) { named = result; };
    search.didFailWithError = [&](int code) { failed = code; };
    platform::AMapReGeocodeSearchRequest request;
    request.location = amapCentreGcj();
    request.radius = 200;
    search.AMapReGoecodeSearch(request);
    clock.advance(0);
    ASSERT_TRUE(named);
    EXPECT_EQ(named->addressComponent.township, "望京街道");
    EXPECT_EQ(named->addressComponent.streetNumber.street, "阜通东大街");
    // Province and city are both 北京市, and the formatted address shows it once.
    EXPECT_EQ(named->formattedAddress, "北京市朝阳区望京街道阜通东大街6号");

    // About a thousand kilometres from the only place, so nothing lies within the 200 m radius.
    request.location = { 31.23, 121.47 };
    search.AMapReGoecodeSearch(request);
    clock.advance(0);
    EXPECT_EQ(failed, AMapSearchAPI::kAMapSearchErrorNoResult);
}

TEST_F(AMapSearchAPITest, FailuresAndDelaysAreScripted)
{
    AMapSearchAPI::addPlace(amapPlaceAt("望京SOHO", 40, 0));
    AMapSearchAPI::setFailure(AMapSearchAPI::kAMapSearchErrorNotConnectedToInternet);
    AMapSearchAPI search;
    std::vector<int> failures;
    int answers = 0;
    search.didFailWithError = [&](int code) { failures.push_back(code); };
    search.onPOISearchDone = [&](const auto&, const auto&) { ++answers; };
    platform::AMapPOIAroundSearchRequest request;
    request.location = amapCentreGcj();
    search.AMapPOIAroundSearch(request);
    clock.advance(0);
    EXPECT_EQ(failures, std::vector<int> { AMapSearchAPI::kAMapSearchErrorNotConnectedToInternet });

    AMapSearchAPI::setFailure(std::nullopt);
    AMapSearchAPI::setReplyDelay(2);
    search.AMapPOIAroundSearch(request);
    clock.advance(1.9);
    EXPECT_EQ(answers, 0);
    // 1.9 + 0.2 passes the 2 second delay, while the first step stopped just short of it.
    clock.advance(0.2);
    EXPECT_EQ(answers, 1);

    // An object gone before its answer hears nothing.
    auto gone = std::make_unique<AMapSearchAPI>();
    gone->onPOISearchDone = [&](const auto&, const auto&) { ++answers; };
    gone->AMapPOIAroundSearch(request);
    gone.reset();
    // Runs past the 2 second delay still in force, so a reply to the destroyed object would have
    // raised the count to 2.
    clock.advance(3);
    EXPECT_EQ(answers, 1);
}
