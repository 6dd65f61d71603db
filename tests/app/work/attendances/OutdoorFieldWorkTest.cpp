/*
 * Checks the plain functions and value types behind outdoor check-ins, with no screen or service
 * involved. Vendor codes and map sources translate into each other, coordinates are written to and
 * read from a text form, and the request helpers turn ids, places and receivers into paths and
 * body keys. The attendance model is read from JSON in the same spirit: the odd inputs pin what
 * malformed data turns into. The tests share no state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "contacts/Contact.h"
#include "work/attendances/OutdoorMapVendor.h"
#include "work/attendances/OutdoorRequests.h"
#include "work/attendances/QRBCoordinate2D.h"
#include "work/attendances/QZAttendance.h"

using platform::CLLocationCoordinate2D;

TEST(OutdoorMapVendor, ASourceHandsBackItsOwnDatumWithTheVendorCodeThatNamesIt)
{
    // One place found by the AMap search, handed back by a picker on each
    // source: the coordinate must be in that source's datum and the code
    // must be the source plus one, never the source itself.
    const CLLocationCoordinate2D place { 39.915, 116.404 };
    // The figures are declared to be in AMap's datum, so the AMap row expects them back unchanged
    // and the other two expectations are converted from them.
    const auto point = QRBCoordinate2D::fromCoordinate(place, LocationSourceGaode);
    struct Case {
        int source;
        int vendor;
        CLLocationCoordinate2D expected;
    };
    const Case cases[] = {
        { LocationSourceBaidu, 1, point.baiduCoordinate() },
        { LocationSourceGaode, 2, place },
        { LocationSourceIOS, 3, point.iosCoordinate() },
    };
    for (const auto& c : cases) {
        auto handed = placeCoordinateForSource(place, c.source);
        ASSERT_TRUE(handed) << c.source;
        EXPECT_EQ(handed->mapServiceVendor, c.vendor) << c.source;
        EXPECT_NEAR(handed->coordinate.latitude, c.expected.latitude, 1e-9) << c.source;
        EXPECT_NEAR(handed->coordinate.longitude, c.expected.longitude, 1e-9) << c.source;
        EXPECT_EQ(locationSourceForVendor(c.vendor), c.source);
    }
    // Guards the table itself: if the conversions returned their input, all three rows would agree
    // and a wrong datum would pass unnoticed.
    EXPECT_NE(point.baiduCoordinate().latitude, place.latitude);
    EXPECT_NE(point.iosCoordinate().latitude, place.latitude);
    // 3 is a vendor code but not a source, which catches a mix-up of the two numberings.
    for (int unknown : { -1, 3, 4, 1000 })
        EXPECT_FALSE(placeCoordinateForSource(place, unknown)) << unknown;
}

TEST(OutdoorMapVendor, AStoredVendorCodeChoosesItsViewerAndItsBodyText)
{
    struct Case {
        int vendor;
        SignLocationViewerKind viewer;
        const char* text;
    };
    // Code 4 shares the viewer of 2 but keeps its own text, so a stored 4 is sent back as 4. Codes
    // outside 1 to 4 give no viewer and an empty text.
    const Case cases[] = {
        { 1, SignLocationViewerKind::Baidu, "1" },
        { 2, SignLocationViewerKind::Gaode, "2" },
        { 3, SignLocationViewerKind::System, "3" },
        { 4, SignLocationViewerKind::Gaode, "4" },
        { 0, SignLocationViewerKind::None, "" },
        { 5, SignLocationViewerKind::None, "" },
        { -2, SignLocationViewerKind::None, "" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(signLocationViewerKindForVendor(c.vendor), c.viewer) << c.vendor;
        EXPECT_EQ(mapServiceVendorText(c.vendor), c.text) << c.vendor;
    }
}

TEST(OutdoorMapVendor, ReadsACoordinateTextOnlyWhenItNamesAPlaceOnTheGlobe)
{
    struct Case {
        const char* text;
        bool readable;
        double latitude = 0;
        double longitude = 0;
    };
    // A readable text is an array that starts with two numbers, bare or quoted either way; a third
    // entry is ignored. The limits are inclusive: 90 and -180 pass, 90.5 and 180.01 do not.
    // Trailing letters, nan, inf, empty texts and null are refused rather than read as 0, and
    // 1e400 is more than a double can hold.
    const Case cases[] = {
        { R"(["39.900000","116.400000"])", true, 39.9, 116.4 },
        { "['39.9','116.4']", true, 39.9, 116.4 },
        { "[39.9, 116.4]", true, 39.9, 116.4 },
        { "[-33.86, 151.2, 12]", true, -33.86, 151.2 },
        { R"(["90","-180"])", true, 90, -180 },
        { "", false },
        { "39.9,116.4", false },
        { "[39.9]", false },
        { "['39.9', '116.4'", false },
        { "{\"lat\":39.9}", false },
        { R"(["north","116.4"])", false },
        { R"(["39.9abc","116.4"])", false },
        { R"(["nan","116.4"])", false },
        { R"(["39.9","inf"])", false },
        { R"(["",""])", false },
        { "[null, 116.4]", false },
        { R"(["90.5","116.4"])", false },
        { R"(["39.9","180.01"])", false },
        { "[1e400, 1]", false },
    };
    for (const auto& c : cases) {
        auto read = parseCoordinateText(c.text);
        ASSERT_EQ(read.has_value(), c.readable) << c.text;
        if (!read)
            continue;
        EXPECT_DOUBLE_EQ(read->latitude, c.latitude) << c.text;
        EXPECT_DOUBLE_EQ(read->longitude, c.longitude) << c.text;
    }
}

TEST(OutdoorMapVendor, WritesACoordinateAsTextsOfSixDecimalsWithAPoint)
{
    EXPECT_EQ(coordinateText({ 39.9, 116.4 }), R"(["39.900000","116.400000"])");
    // Rounding to six decimals keeps the minus sign on a value that becomes zero, and carries
    // -179.9999996 to -180.000000, which the reader still accepts as the limit.
    EXPECT_EQ(coordinateText({ -0.0000004, -179.9999996 }), R"(["-0.000000","-180.000000"])");
    EXPECT_EQ(formatDegrees(22.5431234567), "22.543123");
    auto back = parseCoordinateText(coordinateText({ 31.2304, 121.4737 }));
    ASSERT_TRUE(back);
    EXPECT_DOUBLE_EQ(back->latitude, 31.2304);
    EXPECT_DOUBLE_EQ(back->longitude, 121.4737);
}

TEST(OutdoorRequests, IdsGoIntoPathsAndQueriesEncoded)
{
    EXPECT_EQ(outdoorRecordPath("5001"), "outdoor/5001");
    // An id stays one path segment: its slashes and question mark are encoded, so it can neither
    // lead to another path nor start a query.
    EXPECT_EQ(outdoorRecordPath("../users/7?x=1"), "outdoor/..%2Fusers%2F7%3Fx%3D1");
    EXPECT_EQ(attendanceRecordPath("a b#c"), "attendances/a%20b%23c");
    EXPECT_EQ(commentsWithLogPath("106", "5001"), "comments/list/withLog?objectId=5001&objectType=106");
    // The ampersand inside the id becomes %26, so what follows it remains part of objectId and
    // objectType stays 102.
    EXPECT_EQ(commentsWithLogPath("102", "1&objectType=101"),
              "comments/list/withLog?objectId=1%26objectType%3D101&objectType=102");
}

TEST(OutdoorRequests, TheCheckInBodyCarriesThePlaceReceiversAndReceipt)
{
    MapCommonPOI place;
    place.poiTitle = "望京SOHO";
    place.poiAddress = "北京市朝阳区望京街10号";
    place.province = "北京市";
    place.city = "北京市";
    place.district = "朝阳区";
    place.mapServiceVendor = 1;
    place.poiCoordinate = { 39.9, 116.4 };
    // The four lists end up in three body keys: the last two are joined in order into groupScope,
    // d1 before g7.
    OutdoorReceivers receivers { { "1002" }, { "1004", "1005" }, { "d1" }, { "g7" } };
    // The title already in the body must give way to the customer's name, while content is not
    // written by the call and must survive it.
    Json body { { "content", "拜访客户" }, { "title", "base title" } };
    addOutdoorBodyKeys(body, place, "华北客户", receivers, true);

    const std::pair<const char*, Json> expected[] = {
        { "title", "华北客户" },
        { "content", "拜访客户" },
        { "reportToIds", Json::array({ "1002" }) },
        { "userScope", Json::array({ "1004", "1005" }) },
        { "groupScope", Json::array({ "d1", "g7" }) },
        { "place", "北京市朝阳区望京街10号" },
        { "poi", "望京SOHO" },
        { "province", "北京市" },
        { "city", "北京市" },
        { "district", "朝阳区" },
        { "mapServiceVendor", "1" },
        { "coordinate", R"(["39.900000","116.400000"])" },
        { "receiptRequired", "1" },
    };
    for (const auto& [key, value] : expected)
        EXPECT_EQ(body.value(key, Json()), value) << key;
    // Catches stray keys, which the loop over the expected ones would miss: 2 were there before,
    // 11 are new, 13 in all.
    EXPECT_EQ(body.size(), std::size(expected));

    place.mapServiceVendor = 0;
    // Runs on the body already filled, so it also shows that old values are replaced: no receivers
    // must write an empty array instead of leaving d1 and g7 behind.
    addOutdoorBodyKeys(body, place, "", {}, false);
    EXPECT_EQ(body["mapServiceVendor"], "");
    EXPECT_EQ(body["receiptRequired"], "0");
    EXPECT_EQ(body["groupScope"], Json::array());
}

TEST(OutdoorRequests, APhotoCarriesHowWhenAndWhereItWasTaken)
{
    MapCommonPOI place;
    place.province = "广东省";
    place.city = "深圳市";
    place.district = "南山区";
    struct Case {
        int sourceType;
        const char* locationShot;
    };
    for (auto c : { Case { 1, "1" }, Case { 0, "0" }, Case { 404, "0" }, Case { 2, "0" } }) {
        // The time is given in seconds and sent as milliseconds in a text. The fraction is dropped
        // before scaling, so 1700000000.4 ends in 000 and not in 400.
        auto meta = outdoorPhotoMeta(c.sourceType, "张伟", 1700000000.4, place);
        EXPECT_EQ(meta["locationShot"], c.locationShot) << c.sourceType;
        EXPECT_EQ(meta["userName"], "张伟");
        EXPECT_EQ(meta["shotTime"], "1700000000000");
        EXPECT_EQ(meta["province"], "广东省");
        EXPECT_EQ(meta["city"], "深圳市");
        EXPECT_EQ(meta["district"], "南山区");
    }
}

TEST(OutdoorRequests, OnlyTheTextOneAsksForCameraPhotos)
{
    EXPECT_TRUE(outdoorRequiresCamera(Json { { "accessToPicture", "1" } }));
    // The number 1 does not count as the text "1", and data that is null or an array is answered
    // with false instead of an exception.
    for (const auto& data : { Json { { "accessToPicture", "0" } }, Json { { "accessToPicture", 1 } }, Json::object(),
                              Json(), Json::array({ "1" }) })
        EXPECT_FALSE(outdoorRequiresCamera(data)) << data.dump();
}

TEST(OutdoorRequests, TheListFiltersSendTheirOwnTypes)
{
    const char* names[] = { "全部外勤", "我发出的", "我接收的", "抄送我的" };
    const char* types[] = { "0", "1", "2", "4" };
    for (std::size_t i = 0; i < kOutdoorListFilters.size(); ++i) {
        EXPECT_STREQ(kOutdoorListFilters[i].name, names[i]);
        EXPECT_STREQ(kOutdoorListFilters[i].type, types[i]);
    }
}

TEST(QZAttendance, TakesTextsOnlyAndAlwaysHasAnAuthor)
{
    QZAttendance full(Json {
        { "type", "1" },
        { "id", "5001" },
        { "place", "北京市朝阳区" },
        { "createdAt", "1700000000000" },
        { "title", "华北客户" },
        { "createdByIdInfo", { { "id", "1001" }, { "fullname", "张伟" } } },
    });
    EXPECT_EQ(full.type(), "1");
    EXPECT_EQ(full.attendanceId(), "5001");
    EXPECT_EQ(full.place(), "北京市朝阳区");
    EXPECT_EQ(full.time(), "1700000000000");
    EXPECT_EQ(full.customerName(), "华北客户");
    ASSERT_TRUE(full.createdByUser());
    EXPECT_EQ(full.createdByUser()->fullname(), "张伟");

    // A number where a text is expected reads as absent and is not converted. An author that is no
    // object still yields a user, with an empty name.
    QZAttendance odd(Json { { "id", 5001 }, { "place", nullptr }, { "createdByIdInfo", "张伟" } });
    EXPECT_FALSE(odd.attendanceId());
    EXPECT_FALSE(odd.place());
    ASSERT_TRUE(odd.createdByUser());
    EXPECT_EQ(odd.createdByUser()->fullname(), "");

    QZAttendance notADict(Json::array({ 1, 2 }));
    EXPECT_FALSE(notADict.attendanceId());
    EXPECT_TRUE(notADict.createdByUser());
}
