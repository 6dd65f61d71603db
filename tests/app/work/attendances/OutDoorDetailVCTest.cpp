/*
 * Opens the outdoor record detail against a faked service and checks what it shows and where its
 * place leads. The fixture answers the comment list with an empty array, record() builds the
 * reply, and open() registers it, pushes the screen and waits until the place name has appeared.
 * The tests then read labels, sent requests or the navigation stack; the table tests pop to the
 * root after each row so that the next one starts from there.
 */
#include "../FeedFixture.h"

#include "work/attendances/OutDoorDetailVC.h"
#include "work/attendances/SignLocationViewers.h"

using testsupport::FakeRestRequest;
using testsupport::runUntil;

namespace {

class OutDoorDetailVCTest : public FeedFixture {
protected:
    void SetUp() override
    {
        FeedFixture::SetUp();
        // The detail asks for its comments by itself once opened, so this reply has to be in place
        // before a test pushes the screen.
        service.on("GET", "/api/comments/list/withLog", ok(Json::array()));
    }
    Json record(const Json& vendor, const Json& coordinate) const
    {
        Json r { { "id", "5001" },
                 { "title", "华北客户" },
                 { "poi", "望京SOHO" },
                 { "place", "北京市朝阳区阜通东大街6号" },
                 { "content", "拜访" },
                 { "createdAt", "1772442000000" },
                 { "createdByIdInfo", { { "id", "u2" }, { "fullname", "李娜" } } },
                 { "scopeInfo", Json::array({ { { "id", "u3" }, { "fullname", "王芳" }, { "type", "1" } } }) } };
        // A null argument leaves the key out altogether, so a null in a table below means a record
        // without that field, not one holding a JSON null.
        if (!vendor.is_null())
            r["mapServiceVendor"] = vendor;
        if (!coordinate.is_null())
            r["coordinate"] = coordinate;
        return r;
    }
    // Each case its own record: the detail shows a stored copy first.
    std::shared_ptr<OutDoorDetailVC> open(const Json& reply, const std::string& id = "5001")
    {
        // The reply must be registered before the push, since opening the screen is what sends the
        // request.
        service.on("GET", "/api/outdoor/" + id, ok(reply));
        auto detail = OutDoorDetailVC::create(id);
        navigation->pushViewController(detail, false);
        // The loop turns while waiting; a settle would spin the first load's
        // progress indicator.
        EXPECT_TRUE(runUntil([&] { return detail->poiTitle() == "望京SOHO"; }));
        return detail;
    }
};

} // namespace

TEST_F(OutDoorDetailVCTest, ShowsTheRecordAndAsksForItsComments)
{
    auto detail = open(record("2", "['39.9','116.4']"));
    EXPECT_EQ(detail->title(), "外勤详情");
    // Nobody has commented yet; the people copied are named as such.
    EXPECT_EQ(detail->noCommentCell()->textLabel()->text(), "还没有人回复");
    EXPECT_EQ(detail->viewerToLabel()->text(), "抄送: 王芳");
    EXPECT_EQ(detail->objectType(), "106");
    EXPECT_EQ(detail->deleteApi(), "outdoor");
    EXPECT_EQ(detail->outdoorTitle(), "华北客户");
    EXPECT_EQ(detail->poiAddress(), "北京市朝阳区阜通东大街6号");
    ASSERT_TRUE(detail->hasLocation());
    EXPECT_DOUBLE_EQ(detail->location().latitude, 39.9);
    EXPECT_DOUBLE_EQ(detail->location().longitude, 116.4);
    // The comments are a request of their own and may not have been sent yet when the place name
    // shows. The front() below needs a list that is not empty.
    ASSERT_TRUE(runUntil([&] { return !requestsTo("GET", "/api/comments/list/withLog").empty(); }));
    const auto comments = requestsTo("GET", "/api/comments/list/withLog").front();
    EXPECT_EQ(comments.queryValue("objectType"), "106");
    EXPECT_EQ(comments.queryValue("objectId"), "5001");
}

TEST_F(OutDoorDetailVCTest, ThePlaceOpensOnTheMapOfItsVendorOrNone)
{
    struct Case {
        Json vendor;
        Json coordinate;
        const char* viewer;
    };
    // Vendor 1 opens Baidu's map, 2 and 4 AMap's, and 3 the system's, here sent as a number
    // instead of a text. The other rows must open nothing: an unknown or absent vendor, a latitude
    // that is a word, 95, which lies beyond 90, and no coordinate at all.
    const Case cases[] = {
        { "1", "['39.9','116.4']", "百度" },
        { "2", "[\"39.9\",\"116.4\"]", "高德" },
        { "4", "['39.9','116.4']", "高德" },
        { 3, "['39.9','116.4']", "系统" },
        { "5", "['39.9','116.4']", nullptr },
        { nullptr, "['39.9','116.4']", nullptr },
        { "2", "['north','116.4']", nullptr },
        { "2", "['95','116.4']", nullptr },
        { "2", nullptr, nullptr },
    };
    // Counting up gives each row its own path and record, 6001 for the first and 6009 for the
    // last.
    int next = 6000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vendor.dump() + " " + c.coordinate.dump());
        auto detail = open(record(c.vendor, c.coordinate), std::to_string(++next));
        detail->openLocation();
        // Gives a push time to finish before the top of the stack is read.
        clock.advance(1);
        auto top = navigation->topViewController();
        if (!c.viewer) {
            EXPECT_EQ(top, detail);
        } else if (std::string(c.viewer) == "百度") {
            EXPECT_TRUE(std::dynamic_pointer_cast<ViewGeoViewController>(top));
        } else if (std::string(c.viewer) == "高德") {
            EXPECT_TRUE(std::dynamic_pointer_cast<ViewGaodeViewController>(top));
        } else {
            EXPECT_TRUE(std::dynamic_pointer_cast<ViewMKMapViewController>(top));
        }
        navigation->popToRootViewController(false);
        clock.advance(1);
    }
}

TEST_F(OutDoorDetailVCTest, TheCustomerRowShowsTheNameAfterItsCaptionAsTallAsItNeeds)
{
    struct Case {
        Json title;
        bool named;
    };
    const Case cases[] = {
        { "华北客户", true },
        { "北京朝阳区望京街道华北大区重点客户（第二季度续约，需要总经理亲自拜访并确认合同细节）", true },
        { "", false },
        { nullptr, false },
    };
    int next = 7000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title.dump());
        Json r = record("2", "['39.9','116.4']");
        // A title left out and an empty title are separate inputs that must end in the same plain
        // row.
        if (c.title.is_null())
            r.erase("title");
        else
            r["title"] = c.title;
        auto detail = open(r, std::to_string(++next));
        clock.advance(1);
        auto row = detail->customerRow();
        auto label = detail->customerLabel();
        ASSERT_TRUE(row->window()) << "the row is in the detail";
        if (c.named) {
            EXPECT_EQ(label->text(), std::string(OutDoorDetailVC::kCustomerIndent) + c.title.get<std::string>());
            // The row is as tall as the name wrapped to the fixed width, plus 3 points. The 5000
            // is only a generous height limit, so that the long name is measured in full.
            EXPECT_DOUBLE_EQ(row->frame().height(),
                label->sizeThatFits({ OutDoorDetailVC::kCustomerWidth, 5000 }).height + 3);
            EXPECT_TRUE(driver->isShown(OutDoorDetailVC::kCustomerCaption));
            // The customer is the record's title: not shown twice.
            EXPECT_EQ(driver->findTextContaining(c.title.get<std::string>()), label);
        } else {
            EXPECT_EQ(label->text(), " ");
            EXPECT_EQ(row->frame().height(), OutDoorDetailVC::kCustomerRowHeight);
            EXPECT_FALSE(driver->isShown(OutDoorDetailVC::kCustomerCaption));
        }
        navigation->popToRootViewController(false);
        clock.advance(1);
    }
}
