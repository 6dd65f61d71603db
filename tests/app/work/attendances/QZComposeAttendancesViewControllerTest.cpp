/*
 * Drives the field-work check-in composer against canned REST replies and a clock that the tests
 * move themselves. open() presents a composer on a fixed place and waits until it has asked for
 * the organisation's config, fill() sets the recipient and the customer, and send() taps and waits
 * until sending is over. The tests then look at the recorded POST requests, the message box or
 * alert, the tip on screen, or the composer's own answers. The config and the refresh counter
 * belong to the fixture, so a test that goes through open() has to change the config first.
 */
#include "../FeedFixture.h"

#include "contacts/Contact.h"
#include "media/QRBMetaImage.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/TextField.h"
#include "work/attendances/LocationMapViewController.h"
#include "work/attendances/QZComposeAttendancesViewController.h"

using testsupport::FakeRestRequest;
using testsupport::runUntil;

namespace {

// The body and photo tests compare with these values, so a change here has to be made there too.
// The numbers come back as text: vendor 1 as "1", and 39.9 and 116.4 with six decimals.
MapCommonPOI outdoorPlace()
{
    MapCommonPOI place;
    place.poiTitle = "望京SOHO";
    place.poiAddress = "北京市朝阳区阜通东大街6号";
    place.province = "北京市";
    place.city = "北京市";
    place.district = "朝阳区";
    place.mapServiceVendor = 1;
    place.poiCoordinate = { 39.9, 116.4 };
    return place;
}

class QZComposeAttendancesTest : public FeedFixture {
protected:
    void SetUp() override
    {
        FeedFixture::SetUp();
        // The tap state is reset through the class, not through a composer, so it would otherwise
        // carry over from one test to the next.
        QZComposeBaseViewController::resetSendTapForTesting();
        // The config is read when the request arrives, not when the route is set, so assigning the
        // field before open() is enough.
        service.on("GET", "/api/outdoorConfig/getConfig", [this](const FakeRestRequest&) { return ok(config); });
        service.on("POST", "/api/outdoor", ok(Json { { "id", "o9" } }));
    }
    void open()
    {
        composer = QZComposeAttendancesViewController::create(outdoorPlace());
        composer->OnRefresh = [this] { ++refreshed; };
        navigation->presentViewController(platform::NavigationController::create(composer), false);
        driver->settle();
        // A failed ASSERT returns from open() alone, and the test that called it runs on. It also
        // needs the helper to return void.
        ASSERT_TRUE(runUntil([&] {
            driver->settle();
            return !requestsTo("GET", "/api/outdoorConfig/getConfig").empty();
        }));
        // This step has to stay shorter than the receipt tip's delay, as the tip test expects no
        // tip right after open().
        clock.advance(0.1);
        driver->settle();
    }
    void fill(const std::string& customer, bool withReportTo = true)
    {
        // With false the recipients stay as they were, so a test that needs none has to clear them
        // itself.
        if (withReportTo)
            composer->setReportTo({ Contact::fromDict(Json { { "id", "1002" }, { "fullname", "李娜" } }) });
        composer->customerNameTextField()->setText(customer);
    }
    std::size_t posts() const { return requestsTo("POST", "/api/outdoor").size(); }
    void send()
    {
        // Keeps sends at least a second apart on the clock, since the test of the checks sends
        // three times from one composer.
        clock.advance(1);
        composer->tapOutdoorSend();
        // Waits for the sending flag and not for a POST, because a send stopped by a check posts
        // nothing.
        runUntil([&] {
            driver->settle();
            return !composer->isSending();
        });
    }

    Json config = Json { { "accessToPicture", "0" } };
    int refreshed = 0;
    std::shared_ptr<QZComposeAttendancesViewController> composer;
};

} // namespace

TEST_F(QZComposeAttendancesTest, EachCheckStopsTheSendWithItsMessage)
{
    open();
    EXPECT_EQ(composer->title(), "外勤");
    EXPECT_EQ(composer->poiTitleLabel()->text(), "望京SOHO");
    struct Case {
        bool reportTo;
        const char* customer;
        const char* message;
    };
    // The first case has a customer and no recipient, the other two a recipient and no usable
    // title. Three spaces count as an empty title.
    const Case cases[] = {
        { false, "华北客户", "请选择汇报对象" },
        { true, "", "请填写标题" },
        { true, "   ", "请填写标题" },
    };
    for (const auto& c : cases) {
        composer->setReportTo({});
        fill(c.customer, c.reportTo);
        send();
        EXPECT_EQ(boxText(), c.message) << c.customer;
        // The last two cases expect the same text, so a box left open would let the third pass on
        // the second one's message.
        AlertBox::removeBoxes();
    }
    EXPECT_EQ(posts(), 0u);
}

TEST_F(QZComposeAttendancesTest, APlaceOlderThanFifteenMinutesIsNotSent)
{
    open();
    fill("华北客户");
    // With the 0.1 from open(), the clock is now at least kFreshnessSeconds + 0.1 past the
    // composer's creation, beyond the limit and not on it.
    clock.advance(QZComposeAttendancesViewController::kFreshnessSeconds);
    driver->settle();
    EXPECT_FALSE(composer->isPlaceFresh());
    composer->tapOutdoorSend();
    driver->settle();
    auto alert = driver->visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), QZComposeAttendancesViewController::kStaleMessage);
    ASSERT_TRUE(driver->answerAlert("取消"));
    EXPECT_EQ(posts(), 0u);

    // Choosing the place again makes it fresh for another 15 minutes.
    MapCommonPOI moved = outdoorPlace();
    moved.poiTitle = "望京SOHO塔2";
    composer->takeNewPlace(moved);
    EXPECT_TRUE(composer->isPlaceFresh());
    EXPECT_EQ(composer->poiTitleLabel()->text(), "望京SOHO塔2");
}

TEST_F(QZComposeAttendancesTest, TheCheckInBodyCarriesTheOutdoorKeys)
{
    open();
    fill("华北客户");
    // The second and third lists both end up in groupScope, in this order: d1, then g7. The people
    // go to userScope alone.
    composer->setScope({ Contact::fromDict(Json { { "id", "1004" }, { "fullname", "王五" } }) },
                       { Contact::fromDict(Json { { "id", "d1" }, { "fullname", "销售部" } }) },
                       { Contact::fromDict(Json { { "id", "g7" }, { "fullname", "外勤群" } }) });
    send();
    ASSERT_EQ(posts(), 1u);
    // A body that is not JSON becomes an empty object, so each key below fails under its own name.
    const auto body = requestsTo("POST", "/api/outdoor").front().json().value_or(Json::object());
    // The values are compared with their JSON types. The ids are real arrays, while the coordinate
    // is one string that holds an array's text, latitude first.
    const std::pair<const char*, Json> expected[] = {
        { "title", "华北客户" },
        { "reportToIds", Json::array({ "1002" }) },
        { "userScope", Json::array({ "1004" }) },
        { "groupScope", Json::array({ "d1", "g7" }) },
        { "place", "北京市朝阳区阜通东大街6号" },
        { "poi", "望京SOHO" },
        { "province", "北京市" },
        { "city", "北京市" },
        { "district", "朝阳区" },
        { "mapServiceVendor", "1" },
        { "coordinate", R"(["39.900000","116.400000"])" },
        { "receiptRequired", "0" },
    };
    for (const auto& [key, value] : expected)
        EXPECT_EQ(body.value(key, Json()), value) << key;
    EXPECT_FALSE(body.contains("vote"));
    EXPECT_EQ(refreshed, 1);
}

TEST_F(QZComposeAttendancesTest, CameraOnlyWhenTheOrganisationSaysOne)
{
    struct Case {
        Json data;
        bool camera;
    };
    // Only the text "1" asks for the camera. The last case answers with null data, which has to
    // count as no.
    const Case cases[] = {
        { Json { { "accessToPicture", "1" } }, true },
        { Json { { "accessToPicture", "0" } }, false },
        { Json(), false },
    };
    for (const auto& c : cases) {
        config = c.data;
        service.on("GET", "/api/outdoorConfig/getConfig", ok(config));
        // Requests of the earlier cases stay on record, so the wait below looks for a higher count
        // and not for a first request.
        const auto before = requestsTo("GET", "/api/outdoorConfig/getConfig").size();
        composer = QZComposeAttendancesViewController::create(outdoorPlace());
        navigation->pushViewController(composer, false);
        ASSERT_TRUE(runUntil([&] {
            driver->settle();
            return requestsTo("GET", "/api/outdoorConfig/getConfig").size() > before;
        }));
        // A recorded request does not mean that its reply has reached the composer, so the flag
        // gets some time to change.
        runUntil([&] {
            driver->settle();
            return composer->requiresCameraPhotos() == c.camera;
        }, 2);
        EXPECT_EQ(composer->requiresCameraPhotos(), c.camera) << c.data.dump();
        navigation->popViewController(false);
        driver->settle();
    }
}

TEST_F(QZComposeAttendancesTest, APhotoCarriesHowWhenAndWhereItWasTaken)
{
    open();
    QZUser::currentUser().setFullname(std::string("张三"));
    // The time goes in as seconds and is expected as milliseconds in text: 1772442000.0 becomes
    // "1772442000000". The image is given no place, so the district has to come from the
    // composer's.
    QRBMetaImage camera(nullptr, 1772442000.0, 1);
    const auto meta = composer->extraFileMetaForMetaImage(camera);
    EXPECT_EQ(meta.value("locationShot", ""), "1");
    EXPECT_EQ(meta.value("userName", ""), "张三");
    EXPECT_EQ(meta.value("shotTime", ""), "1772442000000");
    EXPECT_EQ(meta.value("district", ""), "朝阳区");
}

TEST_F(QZComposeAttendancesTest, TheReceiptTipShowsOnceAtTheSwitchAndNeverOverAnotherScreen)
{
    const std::string tipText = QZComposeAttendancesViewController::kReceiptTip;
    // Left before the tip's moment: no tip now, none on coming back.
    open();
    composer->navigationController()->pushViewController(std::make_shared<platform::ViewController>(), false);
    clock.advance(1);
    driver->settle();
    EXPECT_FALSE(driver->findTextContaining(tipText));
    composer->navigationController()->popViewController(false);
    clock.advance(1);
    driver->settle();
    EXPECT_FALSE(driver->findTextContaining(tipText));
    // A tip that was missed does not count as seen: the next composer still shows it.
    navigation->dismissViewController(false);
    driver->settle();

    // Shown once the screen has been up a moment, above the receipt switch.
    open();
    EXPECT_FALSE(driver->findTextContaining(tipText)) << "not before its moment";
    clock.advance(QZComposeAttendancesViewController::kReceiptTipDelay);
    driver->settle();
    auto tip = driver->findTextContaining(tipText);
    ASSERT_TRUE(tip) << driver->dump();
    auto receiptSwitch = composer->customInputAccessoryView()->receiptBackgroundView();
    ASSERT_TRUE(receiptSwitch);
    // The two views have different parents, so both rectangles are taken to window coordinates
    // first. The tip's text may reach at most one point below the top of the switch.
    const auto at = receiptSwitch->convertRect(receiptSwitch->bounds(), window.get());
    const auto bubble = tip->convertRect(tip->bounds(), window.get());
    EXPECT_LE(bubble.maxY(), at.minY() + 1);
    EXPECT_LT(bubble.minX(), at.maxX());
    ASSERT_TRUE(driver->tapAt({ 40, 200 }));
    driver->settle();
    EXPECT_FALSE(driver->findTextContaining(tipText));
    navigation->dismissViewController(false);
    driver->settle();

    // Seen: not again.
    open();
    clock.advance(1);
    driver->settle();
    EXPECT_FALSE(driver->findTextContaining(tipText));
}
