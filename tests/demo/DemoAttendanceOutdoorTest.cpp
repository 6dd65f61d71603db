/*
 * Reads and writes outdoor work records through apiRequest as the signed-in demo account. The call
 * helper waits for the completion, so a request reads like a plain function, and listed uses it to
 * reduce a filtered list to its ids. One test checks the records the demo world starts with, their
 * order and their places; the other sends a record, finds it, reads it and deletes it. The ids
 * expected are written out, so changes to the demo world's records show up here.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>

#include "SDK/NetClient/RequestFunctions.h"
#include "demo/DemoSignedInTest.h"
#include "platform/devices/LocateCommand.h"
#include "work/attendances/MapCommonPOI.h"
#include "work/attendances/OutdoorMapVendor.h"
#include "work/attendances/OutdoorRequests.h"
#include "work/attendances/QRBCoordinate2D.h"

namespace demooutdoortest {

using testsupport::runUntil;

// The demo's field work, as the signed-in demo account (王小明, 1001) reads
// and writes it through the app's request function.
class DemoAttendanceOutdoorTest : public demotest::SignedInDemoTest {
protected:
    struct Reply {
        // A flag of its own, since a finished request may bring neither data nor message; it is
        // set in the same assignment as the rest.
        bool done = false;
        Json data;
        std::optional<std::string> message;
    };
    Reply call(const std::string& path, ApiRequestMethod method, const Json& params = Json::object())
    {
        Reply reply;
        apiRequest(service->baseUrl() + path, method, params,
            [&](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>&) {
                reply = { true, data, message };
            });
        EXPECT_TRUE(runUntil([&] { return reply.done; })) << path;
        return reply;
    }
    std::vector<std::string> listed(const char* type)
    {
        const auto reply = call("outdoor/my", ApiRequestMethod::GET, { { "type", type }, { "limit", "25" }, { "offset", "0" } });
        // The message is dereferenced only when the check fails, which is exactly when there is
        // one.
        EXPECT_FALSE(reply.message) << *reply.message;
        // Keeps the reply's order, so callers can test the sorting and take front as the newest
        // record.
        std::vector<std::string> ids;
        for (const auto& item : reply.data.value("items", Json::array()))
            ids.push_back(item.value("id", std::string()));
        return ids;
    }
};

TEST_F(DemoAttendanceOutdoorTest, EachListFilterShowsItsRecordsNewestFirst)
{
    struct Case {
        const char* type;
        std::vector<std::string> ids;
    };
    // Whole vectors are compared, so a wrong order fails as surely as a missing id. Filters 1, 2
    // and 4 share out the five records of filter 0 as two, two and one, with none in two lists.
    const Case cases[] = {
        { "0", { "5001", "5002", "5003", "5004", "5005" } },
        { "1", { "5001", "5005" } },
        { "2", { "5002", "5004" } },
        { "4", { "5003" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(listed(c.type), c.ids) << c.type;
    // The field work's places lie around where the phone starts, each read
    // in the datum its vendor names.
    for (const auto* id : { "5001", "5002", "5003", "5004", "5005" }) {
        const auto detail = call(std::string("outdoor/") + id, ApiRequestMethod::GET);
        ASSERT_FALSE(detail.message) << id;
        const auto at = parseCoordinateText(detail.data.value("coordinate", std::string()));
        ASSERT_TRUE(at) << id;
        // The vendor arrives as text, and atoi turns a missing or non-numeric one into 0.
        const int vendor = std::atoi(detail.data.value("mapServiceVendor", std::string()).c_str());
        const auto source = locationSourceForVendor(vendor);
        ASSERT_TRUE(source) << id;
        // Each point is passed with its own source, because the same figures mark different spots
        // in different datums.
        const double metres = QRBCoordinate2D::distanceBetweenCoordinate(*at, *source,
            { platform::kStartingFixLatitude, platform::kStartingFixLongitude }, LocationSourceIOS);
        EXPECT_LT(metres, 2500) << id;
    }
    const auto signin = call("attendances/7001", ApiRequestMethod::GET);
    ASSERT_FALSE(signin.message);
    EXPECT_EQ(signin.data.value("poi", std::string()), "国贸大厦");
    EXPECT_TRUE(parseCoordinateText(signin.data.value("coordinate", std::string())));
    EXPECT_EQ(call("outdoorConfig/getConfig", ApiRequestMethod::GET).data.value("accessToPicture", std::string()), "0");
}

TEST_F(DemoAttendanceOutdoorTest, ASentRecordIsListedReadAndDeletedByItsAuthorOnly)
{
    MapCommonPOI place;
    place.poiTitle = "国贸商城";
    place.poiAddress = "北京市朝阳区建国门外大街1号";
    place.province = "北京市";
    place.city = "北京市";
    place.district = "朝阳区";
    place.poiCoordinate = { platform::kStartingFixLatitude, platform::kStartingFixLongitude };
    place.mapServiceVendor = 3;
    Json body { { "content", "到店巡检" }, { "attachments", Json::array() } };
    addOutdoorBodyKeys(body, place, "国贸 门店", { { "1002" }, { "1003" }, {}, {} }, false);
    // Copied after addOutdoorBodyKeys has filled the body, so the two requests differ only in
    // reportToIds and the refusal can be put down to the empty list.
    auto refused = body;
    refused["reportToIds"] = Json::array();
    EXPECT_EQ(call("outdoor", ApiRequestMethod::POST, refused).message, "请选择汇报对象");

    const auto sent = call("outdoor", ApiRequestMethod::POST, body);
    ASSERT_FALSE(sent.message) << *sent.message;
    const std::string id = sent.data.value("id", std::string());
    ASSERT_FALSE(id.empty());
    // The new record must lead both the full list and filter 1, ahead of the 5001 that headed them
    // before.
    EXPECT_EQ(listed("0").front(), id);
    EXPECT_EQ(listed("1").front(), id);
    const auto read = call("outdoor/" + id, ApiRequestMethod::GET);
    EXPECT_EQ(read.data.value("mapServiceVendor", std::string()), "3");
    EXPECT_EQ(read.data.value("title", std::string()), "国贸 门店");

    // Another's record stays; the author's own goes, once.
    EXPECT_TRUE(call("outdoor/5002", ApiRequestMethod::DELETE).message);
    EXPECT_FALSE(call("outdoor/" + id, ApiRequestMethod::DELETE).message);
    EXPECT_TRUE(call("outdoor/" + id, ApiRequestMethod::DELETE).message);
    const auto all = listed("0");
    // The list confirms what the replies claimed: the deleted id is gone, and the refused delete
    // left 5002 in place exactly once.
    EXPECT_EQ(std::count(all.begin(), all.end(), id), 0);
    EXPECT_EQ(std::count(all.begin(), all.end(), "5002"), 1);
}

} // namespace demooutdoortest
