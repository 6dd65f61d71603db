// The attendance summary page in the real web engine: the demo service's
// page asks the app's bridge for the position, and the attendance container
// answers it with the phone's position in Baidu's datum.
#include "DemoWebPageTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/devices/LocateCommand.h"
#include "platform/devices/LocationServices.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/WKWebView.h"
#include "work/attendances/QRBAttendanceH5WebViewController.h"
#include "work/attendances/QRBKaoqinManager.h"
#include "work/attendances/QRBKaoqinViewController.h"

using namespace platform;

namespace {

struct NoSource : QRBKaoqinLocationSource {
    CLLocationCoordinate2D currentLocation() const override { return kCLLocationCoordinate2DInvalid; }
    int currentMapType() const override { return 0; }
};

class AttendanceSummaryPageTest : public demoweb::SignedInWebPageTest {
protected:
    void SetUp() override
    {
        LocationServices::shared().resetForTesting();
        LocationServices::shared().setPosition(kStartingFixLatitude, kStartingFixLongitude, 10);
        ASSERT_NO_FATAL_FAILURE(demoweb::SignedInWebPageTest::SetUp());
    }
    void TearDown() override
    {
        demoweb::SignedInWebPageTest::TearDown();
        LocationServices::shared().resetForTesting();
    }
};

TEST_F(AttendanceSummaryPageTest, ThePageShowsThePositionTheBridgeAnswers)
{
    // A session of the attendance service, as the punch clock makes it.
    auto source = std::make_shared<NoSource>();
    auto manager = QRBKaoqinManager::managerWithLocationSource(source);
    bool loaded = false;
    manager->requestCurrentCheckinThenDo([&](const auto&, const auto&, const auto&, const auto&) { loaded = true; });
    ASSERT_TRUE(testsupport::runUntil([&] { return loaded; }));
    ASSERT_FALSE(manager->access_token().empty()) << console.str();

    auto page = std::make_shared<QRBAttendanceH5WebViewController>();
    page->setUrl(QRBKaoqinViewController::summaryPageBase() + "summary.html?identity=mine&access_token="
                 + manager->access_token() + "&company_id=" + manager->company_id());
    page->setTrustedPageBase(QRBKaoqinViewController::summaryPageBase());
    page->setShouldHideNavigationBar(true);
    auto navigation = NavigationController::create(std::make_shared<ViewController>());
    window->setRootViewController(navigation);
    driver.settle();
    navigation->pushViewController(page, false);
    driver.settle();
    auto web = page->webView();
    ASSERT_TRUE(testsupport::runUntil([&] { return web->title() == "我的考勤" && !web->isLoading(); },
        testsupport::scaled(20)));
    ASSERT_TRUE(web->usesEngine());

    // The page asks at once (no position yet: it is told to wait) and again
    // every 3 s; the container locates every 3 s. The page names the place
    // by the work place of the demo world and how far it is.
    // Both lines in one reading: an answer may land between two.
    std::string shown, near;
    ASSERT_TRUE(testsupport::runUntil([&] {
        const std::string both = static_cast<WebView&>(*web).stringByEvaluatingJavaScriptFromString(
            "document.getElementById('where').textContent+'\\n'+document.getElementById('near').textContent");
        const auto split = both.find('\n');
        shown = both.substr(0, split);
        near = split == std::string::npos ? std::string() : both.substr(split + 1);
        return page->hasLocationInfo() && !near.empty();
    }, testsupport::scaled(30))) << shown;
    constexpr double kRadians = 3.141592653589793 / 180.0, kPlaceLatitude = 39.9158, kPlaceLongitude = 116.4658;
    const double dLat = (kPlaceLatitude - page->latitude()) * kRadians;
    const double dLon = (kPlaceLongitude - page->longitude()) * kRadians * std::cos((page->latitude() + kPlaceLatitude) / 2 * kRadians);
    const long metres = std::lround(6371008.8 * std::sqrt(dLat * dLat + dLon * dLon));
    ASSERT_LT(metres, 300) << "the phone starts inside the work place's circle";
    EXPECT_EQ(shown, "国贸大厦附近");
    EXPECT_EQ(near, "在考勤范围内，距国贸大厦约 " + std::to_string(metres) + " 米");
}

} // namespace
