/*
 * Opens the sign-in and outdoor details the way the app does and checks the place, the comments
 * and the map reached from them. An object type code is turned into a screen name, the registry
 * builds that screen with the id, and the pushed detail loads its record from the fake service.
 * Replies therefore have to be set up before a detail is opened. Two further tests fill table rows
 * directly, without the fixture.
 */
#include "../FeedFixture.h"

#include "SDK/categories/StringDateDisplay.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "shell/ObjectTypeRouter.h"
#include "work/attendances/AttendanceDetailViewController.h"
#include "work/attendances/AttendanceScreens.h"
#include "work/attendances/OutDoorDetailVC.h"
#include "work/attendances/QZAttendance.h"
#include "work/attendances/QZPoiTableViewCell.h"
#include "work/attendances/QZSendAttendanceTableViewCell.h"
#include "work/attendances/SignLocationViewers.h"

using testsupport::runUntil;

namespace {

class AttendanceDetailViewControllerTest : public FeedFixture {
protected:
    void SetUp() override
    {
        FeedFixture::SetUp();
        registerAttendanceScreens();
        service.on("GET", "/api/comments/list/withLog", ok(Json::array()));
    }
    void TearDown() override
    {
        // The registry outlives the test: later tests find it as they expect.
        for (const char* name : { "QRBKaoqinViewController", "QZMyAttendanceViewController", "OutDoorDetailVC",
                                  "AttendanceDetailViewController", "ViewGeoViewController", "ViewGaodeViewController",
                                  "ViewMKMapViewController" })
            ScreenFactoryRegistry::unregisterFactory(name);
        FeedFixture::TearDown();
    }
    // A null vendor or coordinate leaves the key out of the record altogether. The coordinate is a
    // text that contains a list, not a JSON array.
    static Json signin(const Json& vendor, const Json& coordinate)
    {
        Json r { { "id", "7001" },
                 { "poi", "望京SOHO" },
                 { "place", "北京市朝阳区阜通东大街6号" },
                 { "content", "到达" },
                 { "createdAt", "1772442000000" },
                 { "createdByIdInfo", { { "id", "u1" }, { "fullname", "张三" } } } };
        if (!vendor.is_null())
            r["mapServiceVendor"] = vendor;
        if (!coordinate.is_null())
            r["coordinate"] = coordinate;
        return r;
    }
    // Opened as the router opens it; each case its own id, since the
    // detail shows a stored copy first.
    std::shared_ptr<AttendanceDetailViewController> open(const Json& reply, const std::string& id)
    {
        service.on("GET", "/api/attendances/" + id, ok(reply));
        auto detail = std::dynamic_pointer_cast<AttendanceDetailViewController>(openObjectType("102", id));
        // ASSERT_TRUE cannot be used in a function that returns a value, so a failure is recorded
        // here and null is returned for the caller to stop on.
        EXPECT_TRUE(detail);
        if (!detail)
            return nullptr;
        navigation->pushViewController(detail, false);
        // The place title shows that the record has arrived, and callers read the other fields
        // right after this.
        EXPECT_TRUE(runUntil([&] { return detail->poiTitle() == "望京SOHO"; }));
        return detail;
    }
    // Gives null for a code that has no route.
    static std::shared_ptr<platform::ViewController> openObjectType(const std::string& code, const std::string& id)
    {
        auto route = routeForObjectType(code);
        if (!route)
            return nullptr;
        return ScreenFactoryRegistry::make<std::string>(route->screen, id);
    }
};

} // namespace

TEST_F(AttendanceDetailViewControllerTest, TheRouterOpensTheSignInWithItsPlaceAndComments)
{
    auto detail = open(signin("1", "['39.9','116.4']"), "7001");
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->title(), "签到详情");
    EXPECT_EQ(detail->objectType(), "102");
    EXPECT_EQ(detail->objectId(), "7001");
    EXPECT_EQ(detail->poiAddress(), "北京市朝阳区阜通东大街6号");
    ASSERT_TRUE(detail->hasLocation());
    // The text lists the latitude first: "39.9" is the latitude and "116.4" the longitude.
    EXPECT_DOUBLE_EQ(detail->location().latitude, 39.9);
    EXPECT_DOUBLE_EQ(detail->location().longitude, 116.4);
    // The comments are asked for by a request of their own. Without this wait, front() could be
    // called on an empty list.
    ASSERT_TRUE(runUntil([&] { return !requestsTo("GET", "/api/comments/list/withLog").empty(); }));
    const auto comments = requestsTo("GET", "/api/comments/list/withLog").front();
    EXPECT_EQ(comments.queryValue("objectType"), "102");
    EXPECT_EQ(comments.queryValue("objectId"), "7001");
    // The author may keep it as a favourite but not delete it through
    // another kind's path.
    EXPECT_EQ(detail->moreMenuTitles(), std::vector<std::string> { "收藏" });
    EXPECT_TRUE(requestsTo("DELETE", "/api/reports/7001").empty());
}

TEST_F(AttendanceDetailViewControllerTest, AnIdWithASlashStaysOneSegment)
{
    // The fake service matches the decoded path, in which an encoded slash and a plain one look
    // alike. Only rawPath, checked at the end, shows that the id was sent as "a%2Fb".
    service.on("GET", "/api/attendances/a/b", ok(signin("1", "['39.9','116.4']")));
    auto detail = AttendanceDetailViewController::create("a/b");
    navigation->pushViewController(detail, false);
    ASSERT_TRUE(runUntil([&] { return detail->poiTitle() == "望京SOHO"; }));
    const auto asked = requestsTo("GET", "/api/attendances/a/b");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked.front().rawPath.find("/attendances/a%2Fb"), std::string::npos) << asked.front().rawPath;
}

// Both details: a tap on the recorded place opens the viewer of the vendor
// that recorded it (4 like 2); an unknown vendor or an unreadable
// coordinate opens nothing.
TEST_F(AttendanceDetailViewControllerTest, TappingThePlaceOpensTheMapOfItsVendorOrNone)
{
    // The vendor is Json so that a case can give it as text, as a number or not at all. A null
    // viewer means that the tap must leave the detail on top.
    struct Case {
        const char* code;
        Json vendor;
        Json coordinate;
        const char* viewer;
    };
    const Case cases[] = {
        { "102", "1", "['39.9','116.4']", "百度" },
        { "102", "4", "['39.9','116.4']", "高德" },
        { "102", 3, "[\"39.9\",\"116.4\"]", "系统" },
        { "102", "9", "['39.9','116.4']", nullptr },
        { "102", "2", "['north','116.4']", nullptr },
        { "106", "2", "['39.9','116.4']", "高德" },
        { "106", "1", "['39.9','116.4']", "百度" },
        { "106", nullptr, "['39.9','116.4']", nullptr },
    };
    // Each case gets an id of its own, from 8001 on, so that none is shown the stored copy of
    // another.
    int next = 8000;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + c.vendor.dump() + " " + c.coordinate.dump());
        const std::string id = std::to_string(++next);
        Json record = signin(c.vendor, c.coordinate);
        // The two kinds load from different paths: 102 from attendances, 106 from outdoor.
        service.on("GET", std::string(c.code) == "102" ? "/api/attendances/" + id : "/api/outdoor/" + id, ok(record));
        auto detail = openObjectType(c.code, id);
        ASSERT_TRUE(detail);
        navigation->pushViewController(detail, false);
        ASSERT_TRUE(runUntil([&] {
            // The text can be found only once the record is in and the screen is laid out, so
            // every try settles the driver first. Title and address stand in one text, parted by a
            // line break.
            driver->settle();
            return driver->findText("望京SOHO\n北京市朝阳区阜通东大街6号") != nullptr;
        }));
        ASSERT_TRUE(driver->tap("QZWorkStatusDetail.place"));
        // Lets the viewer finish opening before the top screen is read.
        clock.advance(1);
        auto top = navigation->topViewController();
        if (!c.viewer)
            EXPECT_EQ(top, detail);
        else if (std::string(c.viewer) == "百度")
            EXPECT_TRUE(std::dynamic_pointer_cast<ViewGeoViewController>(top));
        else if (std::string(c.viewer) == "高德")
            EXPECT_TRUE(std::dynamic_pointer_cast<ViewGaodeViewController>(top));
        else
            EXPECT_TRUE(std::dynamic_pointer_cast<ViewMKMapViewController>(top));
        // Drops the detail and any viewer, so that the next case starts from the root again.
        navigation->popToRootViewController(false);
        clock.advance(1);
    }
}

TEST(QZPoiTableViewCellTest, ShowsTitleDetailAndTheCheckMarkOnlyWhenChecked)
{
    auto row = std::make_shared<QZPoiTableViewCell>();
    auto& cell = *row;
    cell.setTitle("望京SOHO");
    cell.setDetail("阜通东大街6号");
    EXPECT_EQ(cell.titleLabel()->text(), "望京SOHO");
    EXPECT_EQ(cell.detailLabel()->text(), "阜通东大街6号");
    EXPECT_FALSE(cell.isChecked());
    // Goes on, off and on again, so that both hiding a shown mark and showing a hidden one are
    // covered.
    for (bool checked : { true, false, true }) {
        cell.setIsChecked(checked);
        EXPECT_EQ(cell.checkImageView()->isHidden(), !checked);
    }
    EXPECT_TRUE(cell.checkImageView()->image());
}

TEST(QZSendAttendanceTableViewCellTest, ShowsWhenTheCustomerAndThePlaceOnceAndHandsTheRecordOn)
{
    const Json item { { "id", "5001" }, { "title", "华贸中心 周总" }, { "place", "北京市朝阳区建国路79号" },
                      { "createdAt", "1772442000000" } };
    auto record = std::make_shared<QZAttendance>(item);
    auto cell = std::make_shared<QZSendAttendanceTableViewCell>();
    cell->setAttendance(record);
    EXPECT_EQ(cell->customerLabel->text(), "华贸中心 周总");
    EXPECT_EQ(cell->placeLabel->text(), "北京市朝阳区建国路79号");
    // The expected text comes from the same formatter, which keeps the check independent of the
    // time zone. The next check rules out that both are merely empty.
    EXPECT_EQ(cell->timeLabel->text(), formatedDateStringStyle7("1772442000000"));
    EXPECT_FALSE(cell->timeLabel->text().empty());
    // The same record again leaves the row as it is.
    cell->placeLabel->setText("");
    cell->setAttendance(record);
    EXPECT_EQ(cell->placeLabel->text(), "");
    std::shared_ptr<QZAttendance> handed;
    cell->iconClick = [&](const std::shared_ptr<QZAttendance>& r) { handed = r; };
    cell->iconButtonClick();
    // Compares pointers: the handler must get the very record the row was given, not a copy.
    EXPECT_EQ(handed, record);
}
