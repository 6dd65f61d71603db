/*
 * These tests drive LocationMapViewController as a user would, with taps and alert answers on a
 * simulated window, and read its lists, callbacks and pin. The usual path is to script places,
 * present the picker, let the fix and the search reply arrive through settleFix, then act and
 * check. Places, network state and reply delays live in process-wide objects and must be set
 * before the step that uses them. The last chosen map source is also static, so it carries over
 * from one picker to the next, and several tests depend on that.
 */
#include "LocationPickerFixture.h"

#include <algorithm>

#include "platform/kits/SimulatedMapView.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationItem.h"
#include "work/attendances/LocationConvert.h"
#include "work/attendances/QRBCoordinate2D.h"
#include "work/attendances/QZComposeAttendancesViewController.h"

using platform::CLLocationCoordinate2D;

// Switching to another source and presenting a second picker shows that the stored choice does not
// decide the opening source, and that opening a visible picker sets it back to Baidu.
TEST_F(LocationPickerFixture, OpensLocatingWithBaiduWhateverWasUsedLast)
{
    addPlacesNorth(5, 20, 10);
    present();
    ASSERT_TRUE(driver->tap("LocationMap.switch"));
    ASSERT_TRUE(driver->tap("苹果地图"));
    EXPECT_EQ(picker->mapSelector(), LocationSourceIOS);
    EXPECT_EQ(LocationMapViewController::lastChosenSource(), LocationSourceIOS);
    // The first picker has to be off the stack before the same navigation controller can present
    // the second.
    picker->dismissViewController(false);
    driver->settle();

    present();
    EXPECT_EQ(picker->mapSelector(), LocationSourceBaidu);
    EXPECT_EQ(LocationMapViewController::lastChosenSource(), LocationSourceBaidu);
    EXPECT_EQ(picker->title(), "签到位置");
}

TEST_F(LocationPickerFixture, ListsTheCurrentPlaceFirstThenPagesOfThirtyNearestFirst)
{
    // The nearest place is 30 m away and the others follow 8 m apart, so the last lies at 30 + 44
    // * 8 = 382 m.
    addPlacesNorth(45, 30, 8);
    platform::AMapScriptedPlace nameless;
    nameless.name = "无地址";
    // 0.0001 degrees of latitude is about 11 m, nearer than the first building at 30 m. Were this
    // place kept, it would take row 1 and the check for 大厦1 would fail.
    nameless.wgs84 = { kHereWgs.latitude + 0.0001, kHereWgs.longitude };
    nameless.component = { "北京市", "北京市", "朝阳区", "望京街道", { "阜通东大街", "6号" } };
    platform::AMapSearchAPI::addPlace(nameless);
    present();
    settleFix();
    const auto& places = picker->gaodePoiList();
    // Row 0 is the current place, which leaves 29 search results: a page of thirty less the place
    // without an address.
    ASSERT_EQ(places.size(), 30u) << "the place without an address is left out";
    EXPECT_EQ(places[0].name, "当前位置：望京街道阜通东大街6号");
    EXPECT_EQ(places[0].address, "北京市朝阳区望京街道阜通东大街6号");
    // Starts by comparing rows 1 and 2, because row 0 is the current place and stands outside the
    // ordering by distance.
    for (std::size_t i = 2; i < places.size(); ++i)
        EXPECT_LE(places[i - 1].distance, places[i].distance);
    EXPECT_EQ(places[1].name, "大厦1");
    EXPECT_EQ(picker->selectedRow(), 0);
    EXPECT_EQ(picker->footerText(), "加载中...");
    EXPECT_FALSE(driver->isShown("百度地图正在获取附近信息"));
    ASSERT_TRUE(picker->navigationItem().rightBarButtonItem());
    EXPECT_EQ(picker->navigationItem().rightBarButtonItem()->title(), "下一步");

    // Scrolling to the end, within half a point, asks for page 2 once.
    auto table = picker->tableView();
    // The content height used below depends on the rows being laid out first.
    table->layoutIfNeeded();
    const double end = table->contentSize().height - table->bounds().size.height;
    ASSERT_GT(end, 0);
    const int before = picker->search()->requestCount();
    // The first offset stops 0.25 points short of the end and triggers the request. The second
    // goes 3 points past it while the clock stands still, so page 2 is still awaited and must not
    // be asked for again.
    table->setContentOffset({ 0, end - 0.25 });
    table->setContentOffset({ 0, end + 3 });
    EXPECT_EQ(picker->search()->requestCount(), before + 1);
    clock.advance(0.1);
    driver->settle();
    // The current place and the 45 places with an address; page 2 brought the last 16.
    EXPECT_EQ(picker->gaodePoiList().size(), 46u);
    EXPECT_EQ(picker->footerText(), "暂无更多");
    // The rows of page 2 made the content taller, so the end has to be worked out again from a
    // fresh layout.
    table->layoutIfNeeded();
    table->setContentOffset({ 0, table->contentSize().height - table->bounds().size.height });
    EXPECT_EQ(picker->search()->requestCount(), before + 1) << "a short page was the last";
}

TEST_F(LocationPickerFixture, WithoutAFixTheHelpPanelComesAfterFifteenSeconds)
{
    // SetUp has already placed the device, so the position must be withdrawn before the picker
    // opens.
    platform::LocationServices::shared().turnOff();
    present();
    EXPECT_TRUE(driver->isShown("百度地图正在获取附近信息"));
    // The two steps bracket the delay: no panel at 14 s, the panel at 15.1 s.
    clock.advance(14);
    driver->settle();
    EXPECT_FALSE(picker->isFAQShown());
    clock.advance(1.1);
    driver->settle();
    EXPECT_TRUE(picker->isFAQShown());
    ASSERT_TRUE(driver->tap("我知道了"));
    EXPECT_FALSE(picker->isFAQShown());
}

TEST_F(LocationPickerFixture, WithoutNetworkItSaysSoAndStillLocates)
{
    addPlacesNorth(3, 20, 10);
    // Set before present, since the alert is expected as soon as the picker has opened. TearDown
    // lifts the override.
    platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
    present();
    auto alert = driver->visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "无网络连接");
    EXPECT_EQ(alert->message(), "你的设备尚未联网，位置定位功能需要联网才能使用!");
    ASSERT_TRUE(driver->answerAlert("确定"));
    // The alert is a notice and does not stop the picker: after it is answered, the fix and the
    // places still arrive.
    settleFix();
    EXPECT_FALSE(picker->gaodePoiList().empty());
}

TEST_F(LocationPickerFixture, ServicesOffAndAFailedSourceRaiseTheirAlerts)
{
    struct Case {
        bool servicesOn;
        std::vector<std::string> titles;
    };
    // With services on there is just the source's failure alert. With services off a general
    // notice comes as well, and the failure alert has another title and another first button.
    const Case cases[] = {
        { true, { "百度定位失败" } },
        { false, { "提示", "定位服务未开启" } },
    };
    for (const auto& c : cases) {
        platform::LocationServices::shared().setLocationServicesEnabled(c.servicesOn);
        platform::LocationServices::shared().setFailure(1);
        present();
        clock.advance(1.1);
        driver->settle();
        std::vector<std::string> titles;
        // Answers the alerts one after another as they surface. The bound of 4 ends the loop even
        // if an alert keeps coming back, and the title comparison then fails.
        for (int i = 0; i < 4 && driver->visibleAlert(); ++i) {
            auto alert = driver->visibleAlert();
            titles.push_back(alert->title());
            if (alert->title() == "提示") {
                EXPECT_EQ(alert->message(), "请打开定位服务");
                ASSERT_TRUE(driver->answerAlert("Ok"));
            } else {
                EXPECT_NE(alert->message().find(QRBSkinManager::shareInstance().appName()), std::string::npos);
                ASSERT_TRUE(driver->answerAlert(c.servicesOn ? "退出" : "确定"));
            }
            driver->settle();
        }
        // Both lists are sorted because the order in which the two alerts appear is not part of
        // what is checked.
        std::sort(titles.begin(), titles.end());
        auto expected = c.titles;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(titles, expected);
        EXPECT_FALSE(navigation->presentedViewController()) << "the failure's first button leaves the picker";
        clock.advance(1);
    }
}

// A headless picker has its view loaded but is not presented. It should deliver one fix through
// BaiduLocationBlock and leave alerts, the help panel, the authorization count and the stored
// source alone.
TEST_F(LocationPickerFixture, HeadlessItHandsOnTheRawBaiduFixAndNothingElse)
{
    addPlacesNorth(3, 20, 10);
    // What the user chose in a visible picker.
    present();
    ASSERT_TRUE(driver->tap("LocationMap.switch"));
    ASSERT_TRUE(driver->tap("高德地图"));
    picker->dismissViewController(false);
    driver->settle();
    // Gaode differs from the Baidu source a visible picker opens with, so the check at the end can
    // tell whether the headless one overwrote the choice.
    ASSERT_EQ(LocationMapViewController::lastChosenSource(), LocationSourceGaode);

    // A visible picker raises an alert in this state, which gives the absence of one below its
    // meaning.
    platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
    const int requestsBefore = platform::LocationServices::shared().authorizationRequestCount();
    std::vector<CLLocationCoordinate2D> fixes;
    auto headless = LocationMapViewController::create();
    headless->BaiduLocationBlock = [&](CLLocationCoordinate2D c) { fixes.push_back(c); };
    headless->loadViewIfNeeded();
    driver->settle();
    EXPECT_FALSE(driver->visibleAlert()) << "a headless picker raises no alert";
    clock.advance(1.1);
    driver->settle();
    ASSERT_EQ(fixes.size(), 1u);
    // Baidu coordinates are BD-09, reached from the device's WGS-84 fix by way of GCJ-02. The
    // block must receive the device's own position, not that of a place nearby.
    const auto expected = platform::datum::gcj02ToBd09(platform::datum::wgs84ToGcj02(kHereWgs));
    EXPECT_NEAR(fixes[0].latitude, expected.latitude, 1e-9);
    EXPECT_NEAR(fixes[0].longitude, expected.longitude, 1e-9);
    // Goes past the moment at which a visible picker without a fix would show its help panel.
    clock.advance(LocationMapViewController::kHelpDelay + 1);
    driver->settle();
    EXPECT_FALSE(driver->visibleAlert());
    EXPECT_FALSE(headless->isFAQShown());
    EXPECT_EQ(LocationMapViewController::lastChosenSource(), LocationSourceGaode);
    EXPECT_EQ(platform::LocationServices::shared().authorizationRequestCount(), requestsBefore);
}

TEST_F(LocationPickerFixture, HandsBackThePlaceInTheDatumOfTheSourceOnScreen)
{
    addPlace("望京SOHO", 60, 0);
    struct Case {
        const char* menu;
        int source;
        int vendor;
    };
    // A null menu leaves the picker on the Baidu source it opens with; the other rows switch
    // through the menu first.
    const Case cases[] = {
        { nullptr, LocationSourceBaidu, 1 },
        { "高德地图", LocationSourceGaode, 2 },
        { "苹果地图", LocationSourceIOS, 3 },
    };
    for (const auto& c : cases) {
        std::optional<MapCommonPOI> handed;
        // The block is set before presentation. It also changes the last button from 下一步 to 确定,
        // and tapping that hands the place back instead of opening the composer.
        present([&](LocationMapViewController& p) { p.getLocationBlock = [&](const MapCommonPOI& poi) { handed = poi; }; });
        if (c.menu) {
            ASSERT_TRUE(driver->tap("LocationMap.switch"));
            ASSERT_TRUE(driver->tap(c.menu));
        }
        settleFix();
        ASSERT_EQ(picker->mapSelector(), c.source);
        ASSERT_GE(picker->gaodePoiList().size(), 2u) << c.source;
        ASSERT_TRUE(driver->tap("望京SOHO"));
        ASSERT_EQ(picker->navigationItem().rightBarButtonItem()->title(), "确定");
        // Read before the tap on 确定, which closes the picker. The list holds GCJ-02 coordinates
        // whichever source is on screen, so the expected value is converted from Gaode's datum to
        // that of the row's source.
        const auto gcj = picker->gaodePoiList()[static_cast<std::size_t>(picker->selectedRow())].location;
        ASSERT_TRUE(driver->tap("确定"));
        ASSERT_TRUE(handed) << c.source;
        EXPECT_EQ(handed->poiTitle, "望京SOHO");
        EXPECT_EQ(handed->mapServiceVendor, c.vendor);
        EXPECT_EQ(handed->district, "朝阳区");
        const auto want = QRBCoordinate2D::fromCoordinate({ gcj.latitude, gcj.longitude }, LocationSourceGaode)
                              .coordinateForType(c.source);
        EXPECT_NEAR(handed->poiCoordinate.latitude, want.latitude, 1e-9);
        EXPECT_NEAR(handed->poiCoordinate.longitude, want.longitude, 1e-9);
        driver->settle();
        EXPECT_FALSE(navigation->presentedViewController());
        clock.advance(1);
    }
}

TEST_F(LocationPickerFixture, TheCurrentPlaceIsHandedBackWithoutItsPrefix)
{
    addPlace("望京SOHO", 60, 0);
    std::optional<MapCommonPOI> handed;
    present([&](LocationMapViewController& p) { p.getLocationBlock = [&](const MapCommonPOI& poi) { handed = poi; }; });
    settleFix();
    // Row 0 is selected without a tap, so ok() hands back the current place. Its list name carries
    // the prefix 当前位置：, which the title must not.
    ASSERT_EQ(picker->selectedRow(), 0);
    picker->ok();
    ASSERT_TRUE(handed);
    EXPECT_EQ(handed->poiTitle, "望京街道阜通东大街6号");
}

TEST_F(LocationPickerFixture, KeywordSearchKeepsInsideTheCircleAndTheNewestKeyword)
{
    // Among the three names with 咖啡, those at 100 m and 450 m lie inside the circle and the one at
    // 700 m outside. The bank is near but matches just the older keyword.
    addPlace("星巴克咖啡", 100, 0);
    addPlace("瑞幸咖啡", 0, 450);
    addPlace("远方咖啡", 700, 0);
    addPlace("招商银行", 50, 0);
    present();
    settleFix();

    // The older keyword's reply comes last: it must not replace the newer.
    platform::AMapSearchAPI::setReplyDelay(2);
    picker->searchBar()->setText("银行");
    picker->searchBarSearchButtonClicked(*picker->searchBar());
    platform::AMapSearchAPI::setReplyDelay(0.5);
    picker->searchBar()->setText("咖啡");
    picker->searchBarSearchButtonClicked(*picker->searchBar());
    // Passes both replies: the one for 咖啡 is due after 0.5 s and the one for 银行 after 2 s. If the
    // late one were taken, the list would hold 招商银行.
    clock.advance(3);
    driver->settle();
    ASSERT_EQ(picker->searchPoiList().size(), 2u);
    EXPECT_EQ(picker->searchPoiList()[0].name, "星巴克咖啡");
    EXPECT_EQ(picker->searchPoiList()[1].name, "瑞幸咖啡");

    ASSERT_TRUE(driver->tap("瑞幸咖啡"));
    EXPECT_FALSE(picker->isSearchActive());
    // Choosing a result ends the search and replaces the nearby list with that one place, already
    // selected.
    ASSERT_EQ(picker->gaodePoiList().size(), 1u);
    EXPECT_EQ(picker->gaodePoiList()[0].name, "瑞幸咖啡");
    EXPECT_EQ(picker->selectedRow(), 0);

    platform::AMapSearchAPI::setReplyDelay(0);
    // No scripted place has this keyword in its name or address, so the reply is empty and the
    // picture for no results must show.
    picker->searchBar()->setText("书店");
    picker->searchBarSearchButtonClicked(*picker->searchBar());
    clock.advance(0.1);
    driver->settle();
    EXPECT_TRUE(picker->searchPoiList().empty());
    ASSERT_TRUE(picker->noResultImageView());
    EXPECT_FALSE(picker->noResultImageView()->isHidden());
}

TEST_F(LocationPickerFixture, NextOpensTheComposerOnTheChosenPlace)
{
    addPlace("望京SOHO", 60, 0);
    int refreshed = 0;
    // No getLocationBlock is set here, so the button reads 下一步 and pushes the composer onto the
    // picker's own navigation stack.
    present([&](LocationMapViewController& p) { p.OnRefresh = [&] { ++refreshed; }; });
    settleFix();
    ASSERT_TRUE(driver->tap("望京SOHO"));
    ASSERT_TRUE(driver->tap("下一步"));
    driver->settle();
    // The cast gives null if another controller is on top, and the assertion then stops the test
    // before it is used.
    auto composer = std::dynamic_pointer_cast<QZComposeAttendancesViewController>(
        picker->navigationController()->topViewController());
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->mapPOI().poiTitle, "望京SOHO");
    EXPECT_EQ(composer->mapPOI().mapServiceVendor, 1);
    // The picker passes its OnRefresh on to the composer, so calling the composer's copy must
    // reach the counter once.
    composer->OnRefresh();
    EXPECT_EQ(refreshed, 1);
}

TEST_F(LocationPickerFixture, TheChosenPlaceShowsAsAPinSelectedHalfASecondLater)
{
    addPlace("望京SOHO", 60, 0);
    present();
    settleFix();
    auto marker = picker->marker();
    ASSERT_TRUE(marker);
    auto pin = picker->mapView()->viewForAnnotationOf(marker);
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->reuseIdentifier(), LocationMapViewController::kMarkerReuseIdentifier);
    EXPECT_FALSE(pin->canShowCallout);
    EXPECT_FALSE(pin->draggable);
    // The pin is selected by a delayed step, so the clock is moved just past the delay before
    // looking.
    clock.advance(LocationMapViewController::kMarkerSelectDelay + 0.01);
    EXPECT_TRUE(pin->isSelected());

    // Deselected by the user, the pin is selected again.
    picker->mapView()->deselectAnnotation(marker, true);
    EXPECT_TRUE(pin->isSelected());
}
