/*
 * Pins down the conversions between WGS-84, GCJ-02 and BD-09, and the type that holds one point in
 * all three. The plain functions are checked first, against known figures, at the bounds of China
 * and in round trips. The tests of QRBCoordinate2D then use those functions for their expected
 * values, so a fault in a conversion can show up in both groups.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "work/attendances/LocationConvert.h"
#include "work/attendances/QRBCoordinate2D.h"

using platform::CLLocationCoordinate2D;

namespace {

// The tolerance is in degrees, where 1e-5 of latitude is about 1.1 m. A tolerance of 0 demands
// identical figures.
void expectNear(CLLocationCoordinate2D actual, CLLocationCoordinate2D expected, double tolerance, const char* what)
{
    EXPECT_NEAR(actual.latitude, expected.latitude, tolerance) << what;
    EXPECT_NEAR(actual.longitude, expected.longitude, tolerance) << what;
}

} // namespace

TEST(AttendanceLocationConvert, MovesTheKnownPointOfTheCapitalAsThePublishedTransformsDo)
{
    // The figures every implementation of the published transforms is
    // checked against: (39.915, 116.404) read in each datum.
    struct Case {
        const char* what;
        CLLocationCoordinate2D (*convert)(CLLocationCoordinate2D);
        CLLocationCoordinate2D expected;
    };
    // The expected inverse mirrors the forward step about this point: 2 * 39.915 -
    // 39.91640428150164 = 39.91359571849836. The inverse thus subtracts the offset computed at the
    // point it is given.
    const CLLocationCoordinate2D point { 39.915, 116.404 };
    const Case cases[] = {
        { "wgs84ToGcj02", wgs84ToGcj02, { 39.91640428150164, 116.41024449916938 } },
        { "gcj02ToWgs84", gcj02ToWgs84, { 39.91359571849836, 116.39775550083061 } },
        { "gcj02ToBd09", gcj02ToBd09, { 39.92133699351021, 116.41036949371029 } },
        { "bd09ToGcj02", bd09ToGcj02, { 39.90865673957631, 116.39762729119315 } },
    };
    for (const auto& c : cases)
        expectNear(c.convert(point), c.expected, 1e-9, c.what);
}

// Each bound is tried with a pair of points, the first still inside and the second just beyond.
// The bounds themselves count as inside.
TEST(AttendanceLocationConvert, TheOffsetAppliesInsideTheBoundsOfChinaOnly)
{
    struct Case {
        CLLocationCoordinate2D wgs;
        bool shifted;
    };
    const Case cases[] = {
        { { 0.8293, 110 }, true },     // on the southern bound: inside
        { { 0.8292, 110 }, false },
        { { 30, 72.004 }, true },      // western bound
        { { 30, 72.0039 }, false },
        { { 30, 137.8347 }, true },    // eastern bound
        { { 30, 137.8348 }, false },
        { { 55.8271, 120 }, true },    // northern bound
        { { 55.8272, 120 }, false },
        { { 51.5, -0.12 }, false },    // London
    };
    for (const auto& c : cases) {
        const auto gcj = wgs84ToGcj02(c.wgs);
        // Exact comparison is right here, because a point outside is returned untouched and not
        // merely close to itself.
        const bool moved = gcj.latitude != c.wgs.latitude || gcj.longitude != c.wgs.longitude;
        EXPECT_EQ(moved, c.shifted) << c.wgs.latitude << "," << c.wgs.longitude;
        EXPECT_EQ(outOfChina(c.wgs.latitude, c.wgs.longitude), !c.shifted);
        // The inverse leaves a point outside alone as well.
        if (!c.shifted)
            expectNear(gcj02ToWgs84(c.wgs), c.wgs, 0, "inverse outside");
    }
}

TEST(AttendanceLocationConvert, BaiduStepAppliesEverywhereAndRoundTripsLeaveSmallResiduals)
{
    // London lies outside the bounds, so the GCJ-02 step leaves it alone and the whole difference
    // comes from the Baidu step, about 0.006 in latitude and 0.0065 in longitude.
    const CLLocationCoordinate2D london { 51.5, -0.12 };
    const auto bd = wgs84ToBd09(london);
    EXPECT_NEAR(bd.latitude - london.latitude, 0.006, 0.0005);
    EXPECT_NEAR(bd.longitude - london.longitude, 0.0065, 0.0005);

    const CLLocationCoordinate2D beijing { 39.915, 116.404 };
    // The way back computes its offset at the shifted point instead of the original one, so a
    // small remainder is left.
    const auto back = gcj02ToWgs84(wgs84ToGcj02(beijing));
    // A single step of the inverse: close, never exact.
    EXPECT_NE(back.latitude, beijing.latitude);
    expectNear(back, beijing, 2e-5, "gcj round trip");
    expectNear(bd09ToGcj02(gcj02ToBd09(beijing)), beijing, 2e-5, "bd round trip");
    // Two inverse steps in a row, hence twice the tolerance of the single round trips.
    expectNear(bd09ToWgs84(wgs84ToBd09(beijing)), beijing, 4e-5, "wgs-bd round trip");
}

// Cuts to three decimals. For a negative value this differs from rounding down: -0.0019 becomes
// -0.001, where a floor would give -0.002.
TEST(AttendanceLocationConvert, HundredMetreFloorTruncatesTowardZero)
{
    struct Case {
        CLLocationCoordinate2D in;
        CLLocationCoordinate2D out;
    };
    const Case cases[] = {
        { { 39.91599, -0.0019 }, { 39.915, -0.001 } },
        { { -33.8688, 151.2093 }, { -33.868, 151.209 } },
        { { 0.0009, 0 }, { 0, 0 } },
    };
    for (const auto& c : cases)
        expectNear(precision100mFloor(c.in), c.out, 1e-12, "floor");
}

// Only the position changes datum; altitude, accuracies and time have to come through as they
// were.
TEST(AttendanceLocationConvert, LocationKeepsItsFiguresWhenMovedIntoGcj02)
{
    platform::CLLocation fix;
    fix.coordinate = { 39.915, 116.404 };
    fix.altitude = 44;
    fix.horizontalAccuracy = 12;
    fix.verticalAccuracy = 8;
    fix.timestamp = 1000;
    const auto moved = locationFromWgs84ToGcj02(fix);
    expectNear(moved.coordinate, wgs84ToGcj02(fix.coordinate), 0, "coordinate");
    EXPECT_EQ(moved.altitude, 44);
    EXPECT_EQ(moved.horizontalAccuracy, 12);
    EXPECT_EQ(moved.verticalAccuracy, 8);
    EXPECT_EQ(moved.timestamp, 1000);
}

TEST(AttendanceCoordinate2D, HoldsOnePointInTheThreeDatums)
{
    const CLLocationCoordinate2D wgs { 39.915, 116.404 };
    const auto gcj = wgs84ToGcj02(wgs);
    const auto bd = gcj02ToBd09(gcj);
    struct Case {
        CLLocationCoordinate2D given;
        int type;
    };
    const Case cases[] = { { bd, LocationSourceBaidu }, { gcj, LocationSourceGaode }, { wgs, LocationSourceIOS } };
    // Each round starts from another datum and must reach the same three points. The tolerance is
    // needed because a start from BD-09 or GCJ-02 goes through the inexact inverse.
    for (const auto& c : cases) {
        const auto point = QRBCoordinate2D::fromCoordinate(c.given, c.type);
        expectNear(point.baiduCoordinate(), bd, 4e-5, "baidu");
        expectNear(point.gaodeCoordinate(), gcj, 4e-5, "gaode");
        expectNear(point.iosCoordinate(), wgs, 4e-5, "ios");
        // The same place read by two sources is the same place.
        EXPECT_LT(QRBCoordinate2D::distanceBetweenCoordinate(c.given, c.type, wgs, LocationSourceIOS), 5.0);
    }
    // An unknown source gives (0, 0) three times.
    const auto unknown = QRBCoordinate2D::fromCoordinate(wgs, 3);
    expectNear(unknown.baiduCoordinate(), { 0, 0 }, 0, "unknown");
    expectNear(unknown.gaodeCoordinate(), { 0, 0 }, 0, "unknown");
    expectNear(unknown.iosCoordinate(), { 0, 0 }, 0, "unknown");
}

// An empty result means that there is no source type to give to the kit, either because the point
// is already in AMap's datum or because the code is unknown. The conversions below then return
// their input.
TEST(AttendanceCoordinate2D, ConversionsNeverHandTheKitAMadeUpSourceType)
{
    EXPECT_EQ(QRBCoordinate2D::gaodeTypeFromQRBType(LocationSourceBaidu), 0);
    EXPECT_EQ(QRBCoordinate2D::gaodeTypeFromQRBType(LocationSourceIOS), 6);
    EXPECT_EQ(QRBCoordinate2D::gaodeTypeFromQRBType(LocationSourceGaode), std::nullopt);
    EXPECT_EQ(QRBCoordinate2D::gaodeTypeFromQRBType(9), std::nullopt);

    const CLLocationCoordinate2D p { 39.915, 116.404 };
    // Equal codes: the input, whatever the code.
    expectNear(QRBCoordinate2D::convertLocation(p, 7, 7), p, 0, "equal codes");
    // AMap (or an unknown code) into AMap: unchanged.
    expectNear(QRBCoordinate2D::convertLocationToGaode(p, LocationSourceGaode), p, 0, "gaode");
    expectNear(QRBCoordinate2D::convertLocationToGaode(p, 9), p, 0, "unknown");
    expectNear(QRBCoordinate2D::convertLocationFromGaode(p, 9), p, 0, "unknown target");
    expectNear(QRBCoordinate2D::convertLocation(p, LocationSourceGaode, LocationSourceBaidu), gcj02ToBd09(p), 1e-12,
               "gaode to baidu");
    // Asked for Baidu, the point starts again from its GCJ-02 form.
    const auto point = QRBCoordinate2D::fromCoordinate(p, LocationSourceGaode);
    expectNear(point.coordinateForType(LocationSourceBaidu), gcj02ToBd09(p), 1e-12, "for baidu");
}

// NaN equals nothing, itself included, so only isnan can check for it. Any "distance < limit" test
// is false for it, so an invalid point never counts as near.
TEST(AttendanceCoordinate2D, DistanceToAnInvalidPointIsNoNumber)
{
    EXPECT_TRUE(std::isnan(QRBCoordinate2D::distanceBetweenCoordinate(platform::kCLLocationCoordinate2DInvalid,
        LocationSourceIOS, { 39.9, 116.4 }, LocationSourceBaidu)));
}
