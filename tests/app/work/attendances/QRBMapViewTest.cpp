/*
 * Tests the map under the punch clock, partly alone on a plain screen and partly inside the real
 * one. A fix from the selected source passes a one-second throttle, is converted to GCJ-02 for
 * drawing and is handed to the location block in the source's own datum. Selectors 0, 1 and 2
 * stand for Baidu, AMap and the system. Fixes and added markers arrive on a later turn, so tests
 * advance the clock by 0.01 s before looking, and by more than a second when another fix has to
 * pass the throttle.
 */
#include "AttendanceScreenFixture.h"

#include <algorithm>

#include "platform/foundation/Device.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/ImageView.h"
#include "work/attendances/QRBMapAnnotationView.h"

class QRBMapViewTest : public AttendanceScreenFixture {
protected:
    // A map on a plain screen of the window, its positions recorded.
    std::shared_ptr<QRBMapView> makeMap()
    {
        auto holder = std::make_shared<platform::ViewController>();
        navigation->pushViewController(holder, false);
        driver->settle();
        auto map = QRBMapView::create(holder->view()->bounds());
        holder->view()->addSubview(map);
        map->setLocationBlock([this](int source, platform::CLLocationCoordinate2D coordinate) {
            received.push_back({ source, coordinate });
        });
        return map;
    }
    struct Received {
        int source;
        platform::CLLocationCoordinate2D coordinate;
    };
    std::vector<Received> received;
};

TEST_F(QRBMapViewTest, EachSourceHandsOverItsOwnDatumAndTheMapDrawsGcj02)
{
    // One physical point in three datums, derived step by step from the WGS-84 position; the cases
    // below expect exactly these values back.
    const auto wgs = bd09ToWgs84({ kOfficeLat, kOfficeLon });
    const auto gcj = wgs84ToGcj02(wgs);
    const auto bd = gcj02ToBd09(gcj);
    auto map = makeMap();
    map->reset();
    EXPECT_TRUE(map->isWaiting());
    EXPECT_EQ(map->waitingText(), "百度地图正在获取附近信息");
    clock.advance(0.01);
    EXPECT_FALSE(map->isWaiting());
    struct Case {
        int source;
        platform::CLLocationCoordinate2D handed;
    };
    for (const auto& c : { Case { 0, bd }, Case { 1, gcj }, Case { 2, wgs } }) {
        // More than a second since the last accepted fix. Without the pause the throttle would
        // drop the one that follows the switch.
        clock.advance(1.1);
        received.clear();
        map->didSwitch2Map(c.source);
        clock.advance(0.01);
        ASSERT_EQ(received.size(), 1u) << c.source;
        EXPECT_EQ(received[0].source, c.source);
        EXPECT_NEAR(received[0].coordinate.latitude, c.handed.latitude, 1e-9) << c.source;
        EXPECT_NEAR(received[0].coordinate.longitude, c.handed.longitude, 1e-9) << c.source;
        ASSERT_TRUE(map->currentGaodeLocation());
        // The drawn position is in GCJ-02 for all three sources, although the value handed over
        // differs in each case.
        EXPECT_NEAR(map->currentGaodeLocation()->coordinate.latitude, gcj.latitude, 1e-6);
        ASSERT_TRUE(map->userLocationAnnotation());
        EXPECT_EQ(map->userLocationAnnotation()->title, "当前位置");
    }
    // A sender that is none of the three picks Baidu.
    map->didSwitch2Map(7);
    EXPECT_EQ(map->mapSelector(), 0);
}

TEST_F(QRBMapViewTest, UpdatesWithinASecondOfTheLastAreDropped)
{
    auto map = makeMap();
    map->reset();
    clock.advance(0.01);
    ASSERT_EQ(received.size(), 1u);
    const auto move = [&](double lat) {
        const auto wgs = bd09ToWgs84({ lat, kOfficeLon });
        platform::LocationServices::shared().setPosition(wgs.latitude, wgs.longitude, 10);
    };
    // The first fix came at 0.01 s. The next, at about 0.41 s, is dropped, and the one at about
    // 1.12 s is accepted. That also shows the throttle counts from the last accepted fix: counted
    // from the dropped one, only 0.71 s would have passed.
    clock.advance(0.4);
    move(kOfficeLat + 0.001);
    clock.advance(0.01);
    EXPECT_EQ(received.size(), 1u);
    clock.advance(0.7);
    move(kOfficeLat + 0.002);
    clock.advance(0.01);
    EXPECT_EQ(received.size(), 2u);
}

TEST_F(QRBMapViewTest, MapsKeepTheirOwnClocksForThrottleAndFailureAlerts)
{
    auto first = makeMap();
    auto second = makeMap();
    first->reset();
    // Both maps ask for a fix at the same instant, so a throttle shared between them would let
    // through just one.
    second->reset();
    clock.advance(0.01);
    // Both maps got the fix: neither's throttle dropped the other's.
    EXPECT_EQ(received.size(), 2u);

    // One map's failure does not silence the other's warning; twice from
    // the same map within half a second warns once.
    first->showFailedMessageIfNeeded();
    first->showFailedMessageIfNeeded();
    second->showFailedMessageIfNeeded();
    driver->settle();
    int alerts = 0;
    while (auto alert = driver->visibleAlert()) {
        EXPECT_EQ(alert->title(), QRBMapView::kWarningTitle);
        ASSERT_TRUE(driver->answerAlert("取消"));
        driver->settle();
        // The limit ends the test if an answered warning keeps coming back, instead of letting the
        // loop run on.
        ASSERT_LT(++alerts, 5);
    }
    // Three calls give two alerts: the first map's second call falls within half a second of its
    // first, while the other map keeps its own time.
    EXPECT_EQ(alerts, 2);
}

TEST_F(QRBMapViewTest, ResetsAndOverlaysNeverPileUp)
{
    auto map = makeMap();
    // The system's source with permission not yet asked: each start of it
    // asks (twice), which shows how often locating restarts.
    platform::LocationServices::shared().setAuthorizationStatus(platform::CLAuthorizationStatus::NotDetermined);
    map->setMapSelector(2);
    for (int i = 0; i < 3; ++i)
        map->reset();
    clock.advance(0.01);
    auto& services = platform::LocationServices::shared();
    // Taken after the resets, since they ask for permission themselves and only the requests
    // caused by the notification are to be counted.
    const int asked = services.authorizationRequestCount();
    // One reachability change restarts locating once, however often reset.
    platform::NotificationCenter::defaultCenter().post(platform::kReachabilityChangedNotification);
    // One restart asks twice. If each of the three resets had left its own observer behind, the
    // difference would be 6.
    EXPECT_EQ(services.authorizationRequestCount() - asked, 2);

    // Added twice with the same place, so the second call has to replace the first marker and
    // circle.
    for (int i = 0; i < 2; ++i)
        map->addOverlayWithLocation({ kOfficeLat, kOfficeLon }, 0, platform::Color::rgb(244, 66, 54),
                                    platform::Color::rgb(244, 66, 54, 0.1), 300, nullptr);
    std::size_t workPlaces = 0;
    for (const auto& annotation : map->mapView()->annotations())
        workPlaces += std::dynamic_pointer_cast<QRBPointAnnotation>(annotation) != nullptr;
    EXPECT_EQ(workPlaces, 1u);
    EXPECT_EQ(map->mapView()->overlays().size(), 1u);
    // The work place is drawn in GCJ-02.
    EXPECT_NEAR(map->circleOverlay()->coordinate.latitude, bd09ToGcj02({ kOfficeLat, kOfficeLon }).latitude, 1e-5);
}

TEST_F(QRBMapViewTest, WorkPlaceMarkerShowsItsBubbleWhileSelected)
{
    auto annotation = std::make_shared<QRBPointAnnotation>();
    auto shared = std::make_shared<QRBMapAnnotationView>(annotation, "QRBMapAnnotationView");
    QRBMapAnnotationView& marker = *shared;
    marker.calloutOffset = { 0, -5 };
    // The bubble is not built until the marker is first selected.
    EXPECT_FALSE(marker.calloutView());
    marker.setSelected(true, false);
    auto bubble = marker.calloutView();
    ASSERT_TRUE(bubble);
    EXPECT_EQ(bubble->superview().get(), &marker);
    marker.setSelected(true, false);
    // Selecting an already selected marker must not build a second bubble over the first.
    EXPECT_EQ(marker.calloutView(), bubble);
    // A tap in the bubble counts as a tap on the marker.
    const auto inBubble = marker.convertPointFrom({ 27, 5 }, bubble.get());
    EXPECT_TRUE(marker.pointInside(inBubble));
    marker.setSelected(false, false);
    EXPECT_FALSE(bubble->superview());
    EXPECT_FALSE(marker.pointInside(inBubble));
    marker.setSelected(true, false);
    // Deselecting takes the bubble off the marker but keeps the object, which the next selection
    // puts back.
    EXPECT_EQ(marker.calloutView(), bubble);
}

TEST_F(QRBMapViewTest, PermissionWarningOffersTheSettingsFromSystem8On)
{
    struct Case {
        const char* version;
        std::vector<std::string> buttons;
    };
    // Version 7.0 gets a plain confirmation and 7.1 already offers the settings. 10.3.3 catches a
    // comparison as text, in which "10" would sort before "7".
    const Case cases[] = { { "7.0", { "确定" } }, { "7.1", { "取消", "去设置" } }, { "10.3.3", { "取消", "去设置" } } };
    for (const auto& c : cases) {
        platform::Device::current().setSystemVersion(c.version);
        QRBMapView::showLocationAuthorizeWarning();
        driver->settle();
        auto alert = driver->visibleAlert();
        ASSERT_TRUE(alert) << c.version;
        EXPECT_NE(alert->message().find("系统设置->隐私->定位服务->"), std::string::npos);
        std::vector<std::string> titles;
        for (const auto& action : alert->actions())
            titles.push_back(action->title());
        EXPECT_EQ(titles, c.buttons) << c.version;
        // The first button closes the alert in every case and is not the one that leads to the
        // settings, so the loop can go on.
        driver->answerAlert(c.buttons.front());
        driver->settle();
    }
    platform::Device::current().setSystemVersion("10.3.3");
}

TEST_F(QRBMapViewTest, TheSwitchPanelChangesTheSourceAndMarksTheChosenOne)
{
    attendance.setDay(dayOpenedAgo(600));
    open();
    auto map = screen->mapView();
    ASSERT_TRUE(driver->tap("QRBMapView.switch"));
    driver->settle();
    ASSERT_TRUE(map->mapSwitchView());
    // Only the border marks the choice: the source in use, Baidu at first, has width 1.5 and the
    // others should have none.
    EXPECT_EQ(map->choiceButton(0)->borderWidth(), 1.5);
    EXPECT_EQ(map->choiceButton(1)->borderWidth(), 0);
    ASSERT_TRUE(driver->tap("高德地图"));
    driver->settle();
    EXPECT_FALSE(map->mapSwitchView());
    EXPECT_EQ(map->mapSelector(), 1);
    EXPECT_EQ(map->waitingText(), "高德地图正在获取附近信息");
    // The switch changes the selector at once, but the screen learns of the new source with the
    // next accepted fix, which has to clear the throttle first.
    clock.advance(1.1);
    driver->settle();
    EXPECT_EQ(screen->currentMapType(), LocationSourceGaode);
    // The punch then sends the AMap position in Baidu's datum, and it lies
    // inside the area.
    tapPunch();
    EXPECT_EQ(attendance.requestsTo("punch/do"), 1);

    ASSERT_TRUE(driver->tap("QRBMapView.faq"));
    driver->settle();
    ASSERT_TRUE(map->faqView());
    map->dismissFAQView();
    EXPECT_FALSE(map->faqView());
}

TEST_F(QRBMapViewTest, ShowsNoVendorLogoAndMarksFoundPlacesOnTheNextTurn)
{
    const auto imageViewsOf = [](platform::View& view) {
        int count = 0;
        for (const auto& child : view.subviews())
            count += std::dynamic_pointer_cast<platform::ImageView>(child) != nullptr;
        return count;
    };
    // The kit's map carries its logo as a picture; the punch clock's has none.
    platform::MAMapView plain({ 0, 0, 320, 400 });
    // Serves as the control: the helper does find the logo on an unchanged map, so the 0 below
    // means it is gone and not merely overlooked.
    EXPECT_EQ(imageViewsOf(plain), 1);
    auto map = makeMap();
    map->reset();
    clock.advance(0.01);
    EXPECT_EQ(imageViewsOf(*map->mapView()), 0);

    platform::AMapPOI place;
    place.name = "望京SOHO";
    place.address = "阜通东大街6号";
    place.location = { 39.9960, 116.4810 };
    auto marker = map->addPointAnnotation(place);
    ASSERT_TRUE(marker);
    // Bound by reference, so the same variable shows the list before and after the turn; a copy
    // would stay without the marker.
    const auto& shown = map->mapView()->annotations();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), marker), 0);
    clock.advance(0.01);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), marker), 1);
    EXPECT_EQ(marker->title, "望京SOHO");
    EXPECT_EQ(marker->subtitle, "阜通东大街6号");
    EXPECT_DOUBLE_EQ(marker->coordinate.latitude, 39.9960);
    EXPECT_DOUBLE_EQ(marker->coordinate.longitude, 116.4810);
    auto view = map->mapView()->viewForAnnotationOf(marker);
    ASSERT_TRUE(view);
    // A found place uses the kit's standard marker with its standard callout, unlike the work
    // place, whose marker view draws its own bubble.
    EXPECT_EQ(view->reuseIdentifier(), "MAAnnotationView");
    EXPECT_TRUE(view->canShowCallout);
}
