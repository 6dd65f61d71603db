/*
 * Checks two map kits' coordinate conversions against the datum functions they have to agree with.
 * One reference point is carried from WGS-84 to GCJ-02 and on to BD-09, and each conversion is
 * compared with the matching stage. The Baidu kit's dictionary is also fed malformed input, which
 * has to decode to an invalid coordinate.
 */
#include "platform/kits/MapKitConversions.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/kits/ChinaDatum.h"

using platform::CLLocationCoordinate2D;

TEST(MapKitConversions, EachKitConvertsFromTheSourceTypeItIsGiven)
{
    const CLLocationCoordinate2D wgs { 39.915, 116.404 };
    const auto gcj = platform::datum::wgs84ToGcj02(wgs);
    const auto bd = platform::datum::gcj02ToBd09(gcj);

    const auto fromGps = platform::AMapCoordinateConvert(wgs, platform::AMapCoordinateType::GPS);
    EXPECT_EQ(fromGps.latitude, gcj.latitude);
    // The way back from BD-09 gets a tolerance of 1e-5 degrees, roughly a metre, where the forward
    // steps must match exactly.
    const auto fromBaidu = platform::AMapCoordinateConvert(bd, platform::AMapCoordinateType::Baidu);
    EXPECT_NEAR(fromBaidu.latitude, gcj.latitude, 1e-5);
    EXPECT_NEAR(fromBaidu.longitude, gcj.longitude, 1e-5);
    // A Google coordinate is taken as GCJ-02 already and passes through untouched.
    const auto unchanged = platform::AMapCoordinateConvert(gcj, platform::AMapCoordinateType::Google);
    EXPECT_EQ(unchanged.longitude, gcj.longitude);

    // The Baidu kit's dictionary gives the exact figures back.
    for (auto type : { platform::BMKCoordType::GPS, platform::BMKCoordType::Common }) {
        // GPS input needs both steps and Common input only the last, so each type gets its own
        // starting point and both must land on bd.
        const auto decoded = platform::BMKCoorDictionaryDecode(
            platform::BMKConvertBaiduCoorFrom(type == platform::BMKCoordType::GPS ? wgs : gcj, type));
        EXPECT_EQ(decoded.latitude, bd.latitude);
        EXPECT_EQ(decoded.longitude, bd.longitude);
    }
}

TEST(MapKitConversions, ADictionaryTheKitDidNotMakeDecodesAsNoCoordinate)
{
    // Both members must be present and be strings that are numbers to the end: plain numbers are
    // refused, and so is "1a".
    for (const Json& bad : { Json(nullptr), Json::object(), Json { { "x", "1" } }, Json { { "x", 1 }, { "y", 2 } },
                             Json { { "x", "1a" }, { "y", "2" } } }) {
        const auto decoded = platform::BMKCoorDictionaryDecode(bad);
        EXPECT_FALSE(platform::CLLocationCoordinate2DIsValid(decoded)) << bad.dump();
    }
}
