/*
 * Lets the user pick a place near the device: it locates the device through one of three sources,
 * lists the places around it and hands on the chosen one. startLocation starts a source, and its
 * fix ends in acceptFix, which moves the map and sends the searches. Answers are matched to their
 * requests through pending_ and pendingReGeocode_, and paging_ decides whether a page still
 * counts. The places land in gaodePoiList_, where SelectPoi marks the row that ok converts and
 * delivers. Keyword results keep a list of their own until chooseSearchResult moves one across. A
 * headless picker takes the same path without lists, buttons or alerts.
 */
#include "work/attendances/LocationMapViewController.h"

#include <algorithm>
#include <cstdio>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/QRBSkinManager.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "platform/devices/CLLocationManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Reachability.h"
#include "platform/graphics/Image.h"
#include "platform/kits/KitLocationServices.h"
#include "platform/kits/SimulatedMapView.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "work/attendances/OutdoorMapVendor.h"
#include "work/attendances/QRBPOITableViewCell.h"
#include "work/attendances/QZComposeAttendancesViewController.h"
#include "work/attendances/SwitchMapViewController.h"

using namespace platform;

namespace {

// One value for the whole process, returned by reference so that callers can assign through it. It
// lets the switch sheet open on the last choice.
int& sharedLastChosenSource()
{
    static int source = 0;
    return source;
}

// The process-wide stopwatch the fixes of AMap and the system are spaced by.
double& pickerLastReading()
{
    // The start value lies far before any ordinary clock reading, so the first event is not taken
    // for one that follows another too closely.
    static double last = -1e9;
    return last;
}

const char* pickerWaitingText(int selector)
{
    // Null for an unknown selector tells handleSwitchMapWithSel to leave the icon, the progress
    // text and mapSelector_ as they are.
    switch (selector) {
    case 0: return "百度地图正在获取附近信息";
    case 1: return "高德地图正在获取附近信息";
    case 2: return "苹果地图正在获取附近信息";
    default: return nullptr;
    }
}

AMapGeoPoint pickerGeoPoint(CLLocationCoordinate2D coordinate)
{
    return { coordinate.latitude, coordinate.longitude };
}

bool samePickerPoint(AMapGeoPoint a, AMapGeoPoint b)
{
    // Compared exactly, without a tolerance: this recognises a request's own point coming back,
    // and a point that was recalculated, however slightly, counts as another.
    return a.latitude == b.latitude && a.longitude == b.longitude;
}

} // namespace

std::shared_ptr<LocationMapViewController> LocationMapViewController::create()
{
    return std::shared_ptr<LocationMapViewController>(new LocationMapViewController());
}

LocationMapViewController::LocationMapViewController() = default;

LocationMapViewController::~LocationMapViewController()
{
    cancelHelpTimer();
    // The observer is registered under this object's address, so the entry has to go before that
    // address can belong to another object.
    NotificationCenter::defaultCenter().removeObserver(this);
}

std::shared_ptr<LocationMapViewController> LocationMapViewController::self()
{
    // Needs an owning shared_ptr, so it cannot be used in the constructor or the destructor.
    return std::static_pointer_cast<LocationMapViewController>(shared_from_this());
}

int LocationMapViewController::lastChosenSource()
{
    return sharedLastChosenSource();
}

void LocationMapViewController::resetStopwatchForTesting()
{
    pickerLastReading() = -1e9;
}

// Builds the map first because setUpButtons puts its buttons on it, then the lists and buttons of
// a visible picker, and last starts the Baidu source.
void LocationMapViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    view()->setBackgroundColor(Color::rgb(238, 240, 246));
    if (!isHeadless() && !Reachability::shared().isReachable())
        presentAlert("无网络连接", "你的设备尚未联网，位置定位功能需要联网才能使用!", { { "确定", nullptr } });

    mapView_ = std::make_shared<MAMapView>();
    mapView_->setAccessibilityIdentifier("LocationMap.map");
    // The chosen place shows as a plain pin, without a bubble.
    mapView_->viewForAnnotation = [](SimulatedMapView& map, const std::shared_ptr<MapPointAnnotation>& annotation)
        -> std::shared_ptr<MapAnnotationView> {
        auto pin = map.dequeueReusableAnnotationView(kMarkerReuseIdentifier);
        if (!pin)
            pin = std::make_shared<MapAnnotationView>(annotation, kMarkerReuseIdentifier);
        // Set on reused and new pins alike, so a pin looks the same wherever it came from.
        pin->canShowCallout = false;
        pin->draggable = false;
        pin->animatesDrop = false;
        pin->enabled = true;
        return pin;
    };
    // The chosen place keeps its pin selected: one the user deselects is
    // selected again.
    mapView_->didDeselectAnnotation = [](SimulatedMapView& map, const std::shared_ptr<MapPointAnnotation>& annotation) {
        map.selectAnnotation(annotation, false);
    };
    // A visible picker wires its search in viewWillAppear; a headless one is wired here, so that
    // it does not depend on ever appearing.
    if (!isHeadless())
        view()->addSubview(mapView_);
    else
        wireDelegates();

    // The picker owns its navigation item and through it the button and this handler, so a strong
    // pointer here would keep the picker alive for good.
    std::weak_ptr<LocationMapViewController> weak = self();
    navigationItem().setLeftBarButtonItem(std::make_shared<BarButtonItem>("取消", BarButtonItemStyle::Plain,
        [weak](BarButtonItem&) {
            if (weak.lock())
                popOrDismissTop(true);
        }));
    setTitle(kTitle);
    if (!isHeadless()) {
        setUpLists();
        setUpButtons();
        showProgress(kLocatingText);
    }
    // Comes after setUpButtons so that the switch button can take its icon, and replaces the
    // locating text shown just above with the one for Baidu.
    handleSwitchMapWithSel(LocationSourceBaidu);
    // A headless picker serves a page, not the user: what the user chose in
    // a visible picker stays as it was.
    if (!isHeadless())
        sharedLastChosenSource() = 0;
    // -1 says that no row is chosen yet: viewWillAppear then selects nothing, and SelectPoi turns
    // it into row 0 when the first places arrive.
    selectedRow_ = -1;
}

// Both tables use this object as data source and delegate, and the callbacks tell them apart by
// address. The results table is added last and hidden, so that it covers the map and the places
// once shown.
void LocationMapViewController::setUpLists()
{
    searchBar_ = std::make_shared<SearchBar>();
    searchBar_->setPlaceholder("搜索附近地点");
    searchBar_->setBarTintColor(Color::rgb(244, 246, 248));
    searchBar_->setDelegate(std::static_pointer_cast<SearchBarDelegate>(self()));
    view()->addSubview(searchBar_);

    tableView_ = std::make_shared<TableView>();
    tableView_->setAccessibilityIdentifier("LocationMap.places");
    tableView_->setBackgroundColor(Color::rgb(238, 240, 246));
    tableView_->setDataSource(std::static_pointer_cast<TableViewDataSource>(self()));
    tableView_->setDelegate(std::static_pointer_cast<TableViewDelegate>(self()));
    footerLabel_ = std::make_shared<Label>(Rect { 0, 0, 320, 44 });
    footerLabel_->setTextAlignment(TextAlignment::Center);
    footerLabel_->setTextColor(Color::rgb(153, 153, 153));
    tableView_->setTableFooterView(footerLabel_);
    view()->addSubview(tableView_);

    searchTableView_ = std::make_shared<TableView>();
    searchTableView_->setAccessibilityIdentifier("LocationMap.results");
    searchTableView_->setBackgroundColor(Color::rgb(238, 240, 246));
    searchTableView_->setShowsVerticalScrollIndicator(false);
    searchTableView_->setDataSource(std::static_pointer_cast<TableViewDataSource>(self()));
    searchTableView_->setDelegate(std::static_pointer_cast<TableViewDelegate>(self()));
    searchTableView_->setHidden(true);
    view()->addSubview(searchTableView_);
}

void LocationMapViewController::setUpButtons()
{
    std::weak_ptr<LocationMapViewController> weak = self();
    // make takes its surroundings by reference, which is fine as it is called only within this
    // method. The tap handler outlives the method and therefore copies weak and act.
    auto make = [&](const char* id, const char* label, const char* image, std::function<void(LocationMapViewController&)> act) {
        auto button = std::make_shared<Button>(Rect { 0, 0, 44, 44 });
        button->setAccessibilityIdentifier(id);
        button->setAccessibilityLabel(label);
        if (image) {
            button->setImage(bundleImage(image));
            // The pressed look follows from the name: faq_button takes faq_button_selected.
            button->setImage(bundleImage(std::string(image) + "_selected"), ControlState::Highlighted);
        }
        button->addTarget(ControlEvent::TouchUpInside, [weak, act](Control&) {
            if (auto self = weak.lock())
                act(*self);
        });
        mapView_->addSubview(button);
        return button;
    };
    // Gets no image here, since setSwitchImages chooses one for the current source.
    switchBtn_ = make("LocationMap.switch", "切换地图", nullptr, [](auto& s) { s.switchButtonAction(); });
    faqBtn_ = make("LocationMap.faq", "定位帮助", "faq_button", [](auto& s) { s.showFAQTip(); });
    locationBtn_ = make("LocationMap.locate", "重新定位", "location_button", [](auto& s) { s.locationAction(); });
}

void LocationMapViewController::viewDidLayoutSubviews()
{
    QZViewController::viewDidLayoutSubviews();
    const Size size = view()->bounds().size;
    if (searchBar_)
        searchBar_->setFrame({ 0, 0, size.width, kSearchBarHeight });
    if (mapView_)
        mapView_->setFrame({ 0, kSearchBarHeight, size.width, kMapHeight });
    // The places start below the search bar and the map. On a view too short for both, the height
    // stops at 0 instead of going negative.
    const double listTop = kSearchBarHeight + kMapHeight;
    if (tableView_)
        tableView_->setFrame({ 0, listTop, size.width, std::max(0.0, size.height - listTop) });
    // Starts right under the search bar, so the results lie over the map as well as the places.
    if (searchTableView_)
        searchTableView_->setFrame({ 0, kSearchBarHeight, size.width, std::max(0.0, size.height - kSearchBarHeight) });
    // One check stands for all three buttons, because setUpButtons makes them together.
    if (switchBtn_) {
        // The frames are in the map's coordinates, since the buttons are its subviews. On a width
        // of 375 this button starts at x 314 and ends 17 short of the right edge.
        switchBtn_->setFrame({ size.width - 17 - 44, kMapHeight - 17 - 44, 44, 44 });
        locationBtn_->setFrame({ 17, kMapHeight - 17 - 44, 44, 44 });
        // Sits 54 above the switch button: its own height of 44 and a gap of 10.
        faqBtn_->setFrame({ size.width - 17 - 44, kMapHeight - 17 - 44 - 54, 44, 44 });
        for (const auto& button : { switchBtn_, faqBtn_, locationBtn_ })
            mapView_->bringSubviewToFront(button.get());
    }
    // The help overlay took its size from the bounds at the time it was opened, so a rotation or
    // resize has to be passed on to it.
    if (faqView_ && faqView_->superview()) {
        faqView_->setFrame(view()->bounds());
        view()->bringSubviewToFront(faqView_.get());
    }
}

// May run again and again: it keeps an existing search object and sets the handlers anew.
// viewWillAppear relies on that, because viewWillDisappear takes the handlers away.
void LocationMapViewController::wireDelegates()
{
    std::weak_ptr<LocationMapViewController> weak = self();
    AMapLocationServices::sharedServices().setApiKey(QRBSkinManager::shareInstance().gaodeMapAPIKey());
    if (!search_)
        search_ = std::make_unique<AMapSearchAPI>();
    search_->onPOISearchDone = [weak](const AMapPOIAroundSearchRequest& request, const AMapPOISearchResponse& response) {
        if (auto self = weak.lock())
            self->onPlaces(request, response);
    };
    search_->onReGeocodeSearchDone = [weak](const AMapReGeocodeSearchRequest& request, const AMapReGeocode& result) {
        if (auto self = weak.lock())
            self->onReGeocode(request, result);
    };
    // A failed search is left to the help panel that follows.
    search_->didFailWithError = nullptr;
}

void LocationMapViewController::viewWillAppear(bool animated)
{
    QZViewController::viewWillAppear(animated);
    wireDelegates();
    // Called for its side effects: it creates the manager and, in a visible picker, checks the
    // location service and asks for permission at each appearance.
    systemManager();
    // Guards against a second registration if the view appears twice without disappearing between.
    if (!observing_) {
        observing_ = true;
        std::weak_ptr<LocationMapViewController> weak = self();
        NotificationCenter::defaultCenter().addObserver(this, kReachabilityChangedNotification,
            [weak](const Notification&) {
                auto self = weak.lock();
                // The notification also comes when the network is lost; only a network that is
                // back restarts the current source.
                if (self && Reachability::shared().isReachable())
                    self->startLocation(self->mapSelector_);
            });
    }
    // On the way back from a pushed screen the pin and the confirm button are gone, removed by
    // viewWillDisappear, and selecting the row again restores both.
    if (selectedRow_ >= 0)
        SelectPoi(selectedRow_);
}

void LocationMapViewController::viewWillDisappear(bool animated)
{
    QZViewController::viewWillDisappear(animated);
    removeMarkers();
    // Without handlers, answers that arrive while the picker is hidden are dropped. The search
    // object itself stays for wireDelegates to reuse.
    if (search_) {
        search_->onPOISearchDone = nullptr;
        search_->onReGeocodeSearchDone = nullptr;
    }
    isInput_ = false;
    navigationItem().setRightBarButtonItem(nullptr);
    NotificationCenter::defaultCenter().removeObserver(this);
    observing_ = false;
}

// --- Sources ---

void LocationMapViewController::handleSwitchMapWithSel(int selector)
{
    // The reset comes before the start, so that nothing of the old source's list or searches is
    // left when the new fix arrives.
    resetConfiguration();
    // The wait for the help panel counts from this start; the first places to arrive cancel it.
    restartHelpTimer();
    // An unknown selector gets no further than this, and startLocation ignores it too, so
    // mapSelector_ holds only 0, 1 or 2 from here.
    if (auto text = pickerWaitingText(selector)) {
        if (!isHeadless())
            showProgress(text);
        setSwitchImages(selector);
        mapSelector_ = selector;
    }
    startLocation(selector);
}

void LocationMapViewController::setSwitchImages(int selector)
{
    if (!switchBtn_)
        return;
    // Indexed by the selector, so the order must stay Baidu, AMap, system. The caller passes only
    // selectors that have a waiting text, which keeps the index within 0 to 2.
    static constexpr const char* kIcons[3] = { "baidu_switch_icon", "amap_switch_icon", "iOS_switch_icon" };
    switchBtn_->setImage(bundleImage(kIcons[selector]));
    switchBtn_->setImage(bundleImage(std::string(kIcons[selector]) + "_selected"), ControlState::Highlighted);
}

CLLocationManager& LocationMapViewController::systemManager()
{
    // Created once and kept, while the service and permission checks below run at each call.
    if (!cllocationManager_) {
        cllocationManager_ = CLLocationManager::create();
        std::weak_ptr<LocationMapViewController> weak = self();
        cllocationManager_->didUpdateLocations = [weak](const std::vector<CLLocation>& locations) {
            if (auto self = weak.lock())
                self->onSystemFix(locations);
        };
        cllocationManager_->didFailWithError = [weak](int) {
            if (auto self = weak.lock())
                self->onSourceFailure(LocationSourceIOS);
        };
    }
    // A headless picker neither asks for permission nor warns: it works with whatever has been
    // granted already.
    if (!isHeadless()) {
        if (!CLLocationManager::locationServicesEnabled())
            presentAlert("提示", "请打开定位服务", { { "Ok", nullptr } });
        const auto status = CLLocationManager::authorizationStatus();
        if (status == CLAuthorizationStatus::NotDetermined || status == CLAuthorizationStatus::Restricted) {
            cllocationManager_->requestAlwaysAuthorization();
            cllocationManager_->requestWhenInUseAuthorization();
        }
    }
    return *cllocationManager_;
}

// Each source's manager is made at first use and kept, so its handlers are set once. They hold the
// picker weakly because the picker owns the managers. An unknown selector starts nothing.
void LocationMapViewController::startLocation(int selector)
{
    std::weak_ptr<LocationMapViewController> weak = self();
    switch (selector) {
    case LocationSourceIOS: {
        auto& manager = systemManager();
        manager.setDesiredAccuracy(CLLocationManager::kCLLocationAccuracyNearestTenMeters);
        manager.setDistanceFilter(10);
        manager.startUpdatingLocation();
        break;
    }
    case LocationSourceGaode:
        AMapLocationServices::sharedServices().setApiKey(QRBSkinManager::shareInstance().gaodeMapAPIKey());
        if (!amapLocManager_) {
            amapLocManager_ = std::make_unique<AMapLocationManager>();
            amapLocManager_->didUpdateLocation = [weak](const CLLocation& location) {
                if (auto self = weak.lock())
                    self->onAMapFix(location);
            };
            amapLocManager_->didFailWithError = [weak](int) {
                if (auto self = weak.lock())
                    self->onSourceFailure(LocationSourceGaode);
            };
        }
        amapLocManager_->desiredAccuracy = CLLocationManager::kCLLocationAccuracyBest;
        amapLocManager_->startUpdatingLocation();
        break;
    case LocationSourceBaidu:
        if (!bmkLocationService_) {
            bmkLocationService_ = std::make_unique<BMKLocationService>();
            bmkLocationService_->didUpdateBMKUserLocation = [weak] {
                if (auto self = weak.lock())
                    self->onBaiduFix();
            };
            bmkLocationService_->didFailToLocateUserWithError = [weak](int) {
                if (auto self = weak.lock())
                    self->onSourceFailure(LocationSourceBaidu);
            };
        }
        bmkLocationService_->startUserLocationService();
        break;
    default:
        break;
    }
}

// Does more than ask: each call records the time, so it may be called only once per event. AMap
// fixes and the failures of all three sources share the one reading.
bool LocationMapViewController::isTooSoonAfterLastReading()
{
    const double now = RunLoop::main().now();
    // A clock set back (a new day on the phone's clock) starts afresh.
    const bool tooSoon = now >= pickerLastReading() && now - pickerLastReading() <= kFixSpacing;
    // Moves on even when the event is refused, so a stream of events with gaps no longer than
    // kFixSpacing stays refused until a longer pause.
    pickerLastReading() = now;
    return tooSoon;
}

void LocationMapViewController::acceptFix(CLLocationCoordinate2D coordinate, int source, bool centreOnGaode)
{
    // The coordinate arrives in the system of its source and is stored with that source, so
    // gaodeCoordinate can convert it whenever the map or a search needs it.
    currentLocationCoorinate2D_ = QRBCoordinate2D::fromCoordinate(coordinate, source);
    // Opens paging and keyword search, which both need a centre.
    hasFix_ = true;
    // AMap's own fix is used as it stands; those of Baidu and the system are converted first,
    // since the map and the place search are AMap's.
    const auto g = centreOnGaode ? currentLocationCoorinate2D_.gaodeCoordinate() : coordinate;
    mapView_->setRegion(mapRegionMakeWithDistance(g, kSearchRadius, kSearchRadius), true);
    searchPOIWithLocation(pickerGeoPoint(g), 1, LocationPlacePaging::kPageSize, {});
}

void LocationMapViewController::onBaiduFix()
{
    // The callback carries no position, so it is read from the service, which may have none.
    auto fix = bmkLocationService_ ? bmkLocationService_->userLocation() : std::nullopt;
    if (!fix)
        return;
    // The caller's block gets the fix as Baidu gave it, before any conversion.
    if (BaiduLocationBlock)
        BaiduLocationBlock(fix->coordinate);
    bmkLocationService_->stopUserLocationService();
    acceptFix(fix->coordinate, LocationSourceBaidu, true);
}

void LocationMapViewController::onAMapFix(const CLLocation& location)
{
    // A refused fix returns before the manager is stopped, so updates go on and a later one can
    // still be taken.
    if (isTooSoonAfterLastReading())
        return;
    amapLocManager_->stopUpdatingLocation();
    if (!CLLocationCoordinate2DIsValid(location.coordinate))
        return;
    // Recorded even when an earlier fix is already in use: it then moves the centre for later
    // pages and keyword searches but leaves the map and the list alone.
    currentLocationCoorinate2D_ = QRBCoordinate2D::fromCoordinate(location.coordinate, LocationSourceGaode);
    hasFix_ = true;
    if (isInput_)
        return;
    // Stays set until resetConfiguration or viewWillDisappear clears it, so one start leads to one
    // list.
    isInput_ = true;
    acceptFix(location.coordinate, LocationSourceGaode, false);
}

void LocationMapViewController::onSystemFix(const std::vector<CLLocation>& locations)
{
    if (cllocationManager_)
        cllocationManager_->stopUpdatingLocation();
    if (locations.empty() || isInput_)
        return;
    isInput_ = true;
    acceptFix(locations.front().coordinate, LocationSourceIOS, true);
}

void LocationMapViewController::onSourceFailure(int source)
{
    // Failures that follow each other closely raise one alert, not a pile of them.
    if (isTooSoonAfterLastReading() || isHeadless())
        return;
    std::weak_ptr<LocationMapViewController> weak = self();
    // Leaves by dismissing the whole navigation controller. A button with a null action only
    // closes the alert, so choosing to continue restarts nothing here.
    auto leave = [weak] {
        auto self = weak.lock();
        if (!self)
            return;
        if (auto navigation = self->navigationController())
            navigation->dismissViewController(true);
    };
    const std::string app = QRBSkinManager::shareInstance().appName();
    // With the service on, the failure lies in the app's permission or the network, and the user
    // may carry on. With it off, the only button leaves.
    if (CLLocationManager::locationServicesEnabled()) {
        // Indexed by source, in the same order as the waiting texts.
        static constexpr const char* kTitles[3] = { "百度定位失败", "高德定位失败", "苹果定位失败" };
        const char* where = source == LocationSourceGaode ? "定位服务" : "位置服务";
        char message[512];
        // Bounded by the buffer: a very long app name, which appears twice, cuts the text short
        // instead of overrunning it.
        std::snprintf(message, sizeof message,
                      "获取你的位置失败，请确保已经在\"系统设置->隐私->%s->%s\"中允许%s使用位置服务，并且你处于良好的网络环境下，是否继续？",
                      where, app.c_str(), app.c_str());
        presentAlert(kTitles[source], message, { { "退出", leave }, { "继续定位", nullptr } });
    } else {
        presentAlert("定位服务未开启",
                     "请进入【设置】-【隐私】-【定位服务】中开启定位服务，并允许" + app
                         + "使用定位服务。以便你获得更准确的位置服务。",
                     { { "确定", leave } });
    }
}

void LocationMapViewController::locationAction()
{
    setFooterLoading(true);
    // Clears isInput_ among the rest; while that is set, AMap and system fixes would not reach the
    // map or the list.
    resetConfiguration();
    selectedRow_ = -1;
    startLocation(mapSelector_);
}

void LocationMapViewController::switchButtonAction()
{
    std::weak_ptr<LocationMapViewController> weak = self();
    SwitchMapViewController::showSwitchMapWithSel(sharedLastChosenSource(), [weak](int selector) {
        auto self = weak.lock();
        if (!self)
            return;
        sharedLastChosenSource() = selector;
        // Row 0 lets the head of the new source's list be selected as soon as it arrives.
        self->selectedRow_ = 0;
        self->handleSwitchMapWithSel(selector);
    });
}

// Returns the picker to the state before a fix. The last fix and selectedRow_ stay; callers that
// want another row set it themselves.
void LocationMapViewController::resetConfiguration()
{
    gaodePoiList_.clear();
    hasCurrentEntry_ = false;
    // Searches already sent cannot be recalled, but without an entry here their answers find no
    // match and are dropped.
    pending_.clear();
    pendingReGeocode_.reset();
    navigationItem().setRightBarButtonItem(nullptr);
    isInput_ = false;
    removeMarkers();
    setFooterLoading(true);
    if (tableView_)
        tableView_->reloadData();
}

void LocationMapViewController::removeMarkers()
{
    if (!mapView_)
        return;
    // Works on a copy, because removing changes the map's own list while it would still be read;
    // the same holds for the overlays.
    mapView_->removeAnnotations(std::vector<std::shared_ptr<MapPointAnnotation>>(mapView_->annotations()));
    for (const auto& overlay : std::vector<std::shared_ptr<MapCircle>>(mapView_->overlays()))
        mapView_->removeOverlay(overlay);
    marker_.reset();
}

// --- Help ---

void LocationMapViewController::restartHelpTimer()
{
    // Cancelling first keeps at most one help timer on its way.
    cancelHelpTimer();
    std::weak_ptr<LocationMapViewController> weak = self();
    faqTimer_ = RunLoop::main().schedule(kHelpDelay, [weak] {
        auto self = weak.lock();
        if (!self)
            return;
        // The timer has fired, so its id is cleared before anything else could try to cancel it.
        self->faqTimer_ = 0;
        self->showFAQTip();
    });
}

void LocationMapViewController::cancelHelpTimer()
{
    if (faqTimer_)
        RunLoop::main().cancel(faqTimer_);
    faqTimer_ = 0;
}

void LocationMapViewController::showFAQTip()
{
    if (isHeadless())
        return;
    // The timer and the help button can both lead here, so a panel already open is replaced and
    // not covered by a second one.
    dismissFAQView();
    std::weak_ptr<LocationMapViewController> weak = self();
    faqView_ = std::make_shared<Control>(view()->bounds());
    faqView_->setAccessibilityIdentifier("LocationMap.help");
    faqView_->setBackgroundColor(Color::clear());
    const Size size = view()->bounds().size;
    // Centred vertically: on a height of 600 the card runs from 180 to 420, with 24 left free on
    // each side.
    auto card = std::make_shared<View>(Rect { 24, size.height / 2 - 120, size.width - 48, 240 });
    card->setBackgroundColor(Color::whiteColor());
    card->setCornerRadius(8);
    auto title = std::make_shared<Label>(Rect { 16, 16, card->bounds().size.width - 32, 22 });
    title->setText("定位不准或定位失败？");
    title->setTextAlignment(TextAlignment::Center);
    card->addSubview(title);
    auto text = std::make_shared<Label>(Rect { 16, 46, card->bounds().size.width - 32, 130 });
    text->setNumberOfLines(0);
    text->setTextColor(Color::rgb(102, 102, 102));
    text->setText("1. 请确认手机已联网，并在系统设置中允许" + QRBSkinManager::shareInstance().appName()
                  + "使用位置服务。\n2. 点击地图右下角的按钮，换一种定位方式再试。\n3. 在室内时，走到窗边或室外定位更准确。");
    card->addSubview(text);
    auto close = std::make_shared<Button>(Rect { 16, 190, card->bounds().size.width - 32, 36 });
    close->setTitle("我知道了");
    close->setTitleColor(Color::rgb(0, 128, 255));
    close->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
        if (auto self = weak.lock())
            self->dismissFAQView();
    });
    card->addSubview(close);
    faqView_->addSubview(card);
    view()->addSubview(faqView_);
    // The animation holds the overlay itself, since closing the panel resets faqView_ and would
    // leave nothing to fade.
    auto overlay = faqView_;
    View::animate(0.25, [overlay] { overlay->setBackgroundColor(Color::black().withAlpha(0.44)); });
}

void LocationMapViewController::dismissFAQView()
{
    if (faqView_)
        faqView_->removeFromSuperview();
    faqView_.reset();
}

bool LocationMapViewController::isFAQShown() const
{
    // Having the object is not enough: it must also still be attached to a view.
    return faqView_ && faqView_->superview();
}

// --- Places ---

void LocationMapViewController::searchPOIWithLocation(AMapGeoPoint location, int page, int offset,
                                                      const std::string& keyword)
{
    // A fix can arrive before the view has ever appeared, when no search object exists yet.
    if (!search_)
        wireDelegates();
    AMapPOIAroundSearchRequest request;
    request.location = location;
    request.radius = static_cast<int>(kSearchRadius);
    request.requireExtension = true;
    request.requireSubPOIs = true;
    request.page = page;
    // Carries the page size, not a position: the callers pass kPageSize, and page alone says which
    // part is wanted.
    request.offset = offset;
    request.keywords = keyword;
    const bool keywordSearch = !keyword.empty();
    LocationPlacePaging::Request ticket;
    // Page 1 opens a new series in paging_. Later pages are sent by scrollViewDidScroll and
    // requestAmapSearchPoiWithKeyword, which bring tickets of their own.
    if (keywordSearch)
        ticket = page == 1 ? paging_.startKeyword(keyword) : LocationPlacePaging::Request {};
    else if (page == 1)
        ticket = paging_.startAround();
    // Entered before the search is sent, so that even an immediate answer finds its entry.
    pending_.push_back({ request, ticket, keywordSearch });
    search_->AMapPOIAroundSearch(request);
    // Only the first page around a fix also asks for the fix's own address; further pages and
    // keywords have no use for it.
    if (page == 1 && !keywordSearch) {
        AMapReGeocodeSearchRequest regeo;
        regeo.location = location;
        regeo.radius = static_cast<int>(kReGeocodeRadius);
        regeo.requireExtension = true;
        pendingReGeocode_ = { location, ticket.ticket };
        search_->AMapReGoecodeSearch(regeo);
    }
}

void LocationMapViewController::onPlaces(const AMapPOIAroundSearchRequest& request,
                                         const AMapPOISearchResponse& response)
{
    // An answer brings back its request but no ticket, so page, keyword and point together find
    // the entry. Of two equal requests the older is taken first.
    auto it = std::find_if(pending_.begin(), pending_.end(), [&](const PendingSearch& p) {
        return p.request.page == request.page && p.request.keywords == request.keywords
            && samePickerPoint(p.request.location, request.location);
    });
    if (it == pending_.end())
        return;
    // Copied, because the erase makes the iterator invalid.
    const auto entry = *it;
    pending_.erase(it);
    if (entry.keyword)
        onKeywordPlaces(entry.ticket, response);
    else
        onAroundPlaces(entry.ticket, response);
}

void LocationMapViewController::onAroundPlaces(const LocationPlacePaging::Request& ticket,
                                               const AMapPOISearchResponse& response)
{
    const int count = static_cast<int>(response.pois.size());
    // Judged by the full count, before places without an address are left out; otherwise a full
    // page could look like the last one.
    if (!paging_.acceptAround(ticket, count))
        return;
    // A full page suggests that more will follow; a shorter one ends the list.
    setFooterLoading(count >= LocationPlacePaging::kPageSize);
    // An empty answer leaves the help timer running, so the user still gets the help panel.
    if (count == 0)
        return;
    cancelHelpTimer();
    // Page 1 replaces the list. If the fix's address came first, it sits in row 0, and cutting the
    // list to one entry keeps it.
    if (ticket.page == 1) {
        if (hasCurrentEntry_ && !gaodePoiList_.empty())
            gaodePoiList_.resize(1);
        else
            gaodePoiList_.clear();
    }
    std::vector<AMapPOI> places;
    for (const auto& poi : response.pois)
        if (!poi.address.empty())
            places.push_back(poi);
    // Sorts only the new page, so rows already on screen do not move. Being stable, it leaves
    // places at equal distance in the order they came.
    std::stable_sort(places.begin(), places.end(), [](const AMapPOI& a, const AMapPOI& b) { return a.distance < b.distance; });
    gaodePoiList_.insert(gaodePoiList_.end(), places.begin(), places.end());
    if (tableView_)
        tableView_->reloadData();
    // SelectPoi fits the row to the list: -1 becomes 0, and row 5 of a list of three becomes 2.
    SelectPoi(selectedRow_);
    hideProgress();
}

void LocationMapViewController::onReGeocode(const AMapReGeocodeSearchRequest& request, const AMapReGeocode& result)
{
    // Only the naming of the fix on screen: one for an earlier fix would put
    // a place the user has left at the head of the list.
    if (!pendingReGeocode_ || !samePickerPoint(pendingReGeocode_->first, request.location))
        return;
    pendingReGeocode_.reset();
    // Kept for ok, which takes the province, city and district from it.
    addressComponent_ = result.addressComponent;
    const auto& c = result.addressComponent;
    AMapPOI current;
    current.name = std::string(kCurrentPlacePrefix) + c.township + c.streetNumber.street + c.streetNumber.number;
    current.address = result.formattedAddress;
    // The entry stands for the fix itself, so it takes the point that was asked about.
    current.location = request.location;
    // Goes to the head whether or not the places have arrived. hasCurrentEntry_ then tells
    // onAroundPlaces to spare it.
    gaodePoiList_.insert(gaodePoiList_.begin(), current);
    hasCurrentEntry_ = true;
    // The current place becomes the choice, even if a nearby place was selected before its address
    // arrived.
    selectedRow_ = 0;
    SelectPoi(0);
    if (tableView_)
        tableView_->reloadData();
}

void LocationMapViewController::setFooterLoading(bool loading)
{
    if (footerLabel_)
        footerLabel_->setText(loading ? kLoadingMoreText : kNoMoreText);
}

std::string LocationMapViewController::footerText() const
{
    return footerLabel_ ? footerLabel_->text() : std::string();
}

void LocationMapViewController::scrollViewDidScroll(ScrollView& scrollView)
{
    // Both tables report here, but the results load their pages at the end of a drag. hasFix_ also
    // vouches for search_, since the first fix goes through acceptFix, whose search creates it.
    if (&scrollView != tableView_.get() || !hasFix_)
        return;
    // paging_ decides from the scroll position whether a further page is due, and gives the page
    // number and its ticket.
    auto next = paging_.nextAroundPage(scrollView.contentOffset().y, scrollView.contentSize().height,
                                       scrollView.bounds().size.height);
    if (!next)
        return;
    AMapPOIAroundSearchRequest request;
    request.location = pickerGeoPoint(currentLocationCoorinate2D_.gaodeCoordinate());
    request.radius = static_cast<int>(kSearchRadius);
    request.requireExtension = true;
    request.requireSubPOIs = true;
    request.page = next->page;
    request.offset = LocationPlacePaging::kPageSize;
    // Sent directly and not through searchPOIWithLocation, which hands out tickets for page 1
    // only.
    pending_.push_back({ request, *next, false });
    search_->AMapPOIAroundSearch(request);
}

void LocationMapViewController::scrollViewDidEndDragging(ScrollView& scrollView, bool)
{
    if (&scrollView != searchTableView_.get())
        return;
    // The next page needs a pull of 200 past the end: with 1000 of content in a height of 600, the
    // list rests at 400 and loads from 600 on.
    const double end = scrollView.contentSize().height - scrollView.bounds().size.height + 200;
    if (scrollView.contentOffset().y >= end)
        requestAmapSearchPoiWithKeyword(std::nullopt);
}

// --- Keyword search ---

void LocationMapViewController::searchBarTextDidBeginEditing(SearchBar& bar)
{
    if (noResultImageView_)
        noResultImageView_->setHidden(true);
    // The old results go as soon as the user edits, before any new search is sent.
    searchPoiList_.clear();
    bar.setShowsCancelButton(true, true);
}

void LocationMapViewController::searchBarSearchButtonClicked(SearchBar& bar)
{
    if (noResultImageView_)
        noResultImageView_->setHidden(true);
    const auto text = bar.text();
    // An empty text sends no search, yet the results table still opens, with its blank row.
    if (!text.empty())
        requestAmapSearchPoiWithKeyword(text);
    searchActive_ = true;
    if (searchTableView_) {
        searchTableView_->setHidden(false);
        view()->bringSubviewToFront(searchTableView_.get());
        searchTableView_->reloadData();
    }
    if (tableView_)
        tableView_->reloadData();
}

void LocationMapViewController::searchBarCancelButtonClicked(SearchBar&)
{
    cancelSearch();
}

// Serves the cancel button and chooseSearchResult alike. The found places stay in searchPoiList_;
// only their table is hidden.
void LocationMapViewController::cancelSearch()
{
    if (noResultImageView_)
        noResultImageView_->setHidden(true);
    searchActive_ = false;
    if (searchTableView_)
        searchTableView_->setHidden(true);
    if (searchBar_) {
        searchBar_->setShowsCancelButton(false, true);
        searchBar_->resignFirstResponder();
    }
    // Also shows the list that chooseSearchResult has just replaced.
    if (tableView_)
        tableView_->reloadData();
}

// A non-empty keyword starts a new search; none, or an empty one, asks for the next page of the
// current one. Without a fix there is no centre, and nothing is sent.
void LocationMapViewController::requestAmapSearchPoiWithKeyword(const std::optional<std::string>& keyword)
{
    if (!hasFix_)
        return;
    const auto centre = pickerGeoPoint(currentLocationCoorinate2D_.gaodeCoordinate());
    if (keyword && !keyword->empty()) {
        // A new keyword: what is still on its way for an older one is void.
        searchPoiList_.clear();
        searchPOIWithLocation(centre, 1, LocationPlacePaging::kPageSize, *keyword);
        return;
    }
    auto next = paging_.nextKeywordPage();
    if (!next)
        return;
    AMapPOIAroundSearchRequest request;
    request.location = centre;
    request.radius = static_cast<int>(kSearchRadius);
    request.requireExtension = true;
    request.requireSubPOIs = true;
    request.page = next->page;
    request.offset = LocationPlacePaging::kPageSize;
    // Taken from paging_ and not from the search bar, whose text may have changed since the first
    // page.
    request.keywords = paging_.keyword();
    pending_.push_back({ request, *next, true });
    search_->AMapPOIAroundSearch(request);
}

void LocationMapViewController::onKeywordPlaces(const LocationPlacePaging::Request& ticket,
                                                const AMapPOISearchResponse& response)
{
    // An answer to an earlier keyword carries an old ticket and is refused here, so it cannot mix
    // with the new results.
    if (!paging_.acceptKeyword(ticket, static_cast<int>(response.pois.size())))
        return;
    // Made at the first accepted answer and kept. Without a results table, as in a headless
    // picker, there is nowhere to put it.
    if (!noResultImageView_ && searchTableView_) {
        auto image = bundleImage(kNoPoiResultImage);
        const Size size = image ? image->size() : Size { 120, 120 };
        noResultImageView_ = std::make_shared<ImageView>(image);
        noResultImageView_->setAccessibilityIdentifier("LocationMap.noResult");
        // Centred in the table: an image 120 wide in a width of 375 starts at 127.5.
        noResultImageView_->setFrame({ (searchTableView_->bounds().size.width - size.width) / 2, 150, size.width, size.height });
        noResultImageView_->setHidden(true);
        searchTableView_->addSubview(noResultImageView_);
    }
    if (ticket.page == 1)
        searchPoiList_.clear();
    cancelHelpTimer();
    const auto centre = currentLocationCoorinate2D_.gaodeCoordinate();
    std::vector<AMapPOI> places;
    for (const auto& poi : response.pois) {
        const CLLocationCoordinate2D at { poi.location.latitude, poi.location.longitude };
        // A place must pass both tests, the distance the service reports and the one measured here
        // from the fix, each up to and including kSearchRadius.
        if (!poi.address.empty() && poi.distance <= kSearchRadius
            && distanceBetweenCoordinates(centre, at) <= kSearchRadius)
            places.push_back(poi);
    }
    std::stable_sort(places.begin(), places.end(), [](const AMapPOI& a, const AMapPOI& b) { return a.distance < b.distance; });
    searchPoiList_.insert(searchPoiList_.end(), places.begin(), places.end());
    if (searchTableView_)
        searchTableView_->reloadData();
    // Goes by the whole list, not this page: an empty later page does not bring the picture up
    // over results already found.
    if (noResultImageView_)
        noResultImageView_->setHidden(!searchPoiList_.empty());
}

void LocationMapViewController::chooseSearchResult(int row)
{
    // With no results the table still has one blank row, and a tap on it ends here.
    if (row < 0 || row >= static_cast<int>(searchPoiList_.size()))
        return;
    // The chosen result becomes the only place in the main list. Clearing hasCurrentEntry_ keeps a
    // later page 1 from sparing it as the current place.
    gaodePoiList_ = { searchPoiList_[static_cast<std::size_t>(row)] };
    hasCurrentEntry_ = false;
    cancelSearch();
    if (footerLabel_)
        footerLabel_->setText({});
    selectedRow_ = 0;
    SelectPoi(0);
}

// --- Choice ---

void LocationMapViewController::SelectPoi(int index)
{
    // With nothing to choose from, selectedRow_ stays as it is and no confirm button appears.
    if (gaodePoiList_.empty())
        return;
    const int last = static_cast<int>(gaodePoiList_.size()) - 1;
    // Every index is brought into the list, so callers may pass a remembered row that is out of
    // range.
    selectedRow_ = std::clamp(index, 0, last);
    const auto& place = gaodePoiList_[static_cast<std::size_t>(selectedRow_)];
    // A headless picker has no pin to show, but the row above is recorded all the same, so ok
    // works for it too.
    if (mapView_ && !isHeadless()) {
        removeMarkers();
        marker_ = std::make_shared<MapPointAnnotation>();
        marker_->coordinate = { place.location.latitude, place.location.longitude };
        marker_->title = place.name;
        marker_->subtitle = place.address;
        mapView_->addAnnotation(marker_);
        // Held weakly, so the delayed selection keeps neither the map nor the pin alive; if either
        // is gone by then, it does nothing.
        std::weak_ptr<SimulatedMapView> map = mapView_;
        std::weak_ptr<MapPointAnnotation> marker = marker_;
        RunLoop::main().schedule(kMarkerSelectDelay, [map, marker] {
            auto shown = map.lock();
            auto chosen = marker.lock();
            if (shown && chosen)
                shown->selectAnnotation(chosen, true);
        });
        mapView_->setCenterCoordinate(marker_->coordinate, true);
    }
    if (tableView_) {
        // The reload redraws the checkmarks, which follow selectedRow_. The row is selected
        // afterwards, because a reload drops a table's selection.
        tableView_->reloadData();
        tableView_->selectRow(IndexPath { 0, selectedRow_ }, false, TableViewScrollPosition::None);
    }
    setRightButton();
}

void LocationMapViewController::setRightButton()
{
    if (isHeadless())
        return;
    std::weak_ptr<LocationMapViewController> weak = self();
    // The title tells what ok will do: with getLocationBlock set it confirms and closes, otherwise
    // it leads on to the composer.
    navigationItem().setRightBarButtonItem(std::make_shared<BarButtonItem>(
        getLocationBlock ? "确定" : "下一步", BarButtonItemStyle::Plain, [weak](BarButtonItem&) {
            if (auto self = weak.lock())
                self->ok();
        }));
}

void LocationMapViewController::ok()
{
    // selectedRow_ can outlive its list: after a switch of source it is 0 while the list is still
    // empty.
    if (selectedRow_ < 0 || selectedRow_ >= static_cast<int>(gaodePoiList_.size()))
        return;
    const auto& place = gaodePoiList_[static_cast<std::size_t>(selectedRow_)];
    // The places come from AMap's search whatever the source, so the coordinate is handed over in
    // the form that belongs to mapSelector_. Without a result the picker stays open.
    auto handed = placeCoordinateForSource({ place.location.latitude, place.location.longitude }, mapSelector_);
    if (!handed)
        return;
    MapCommonPOI poi;
    // These three come from the address of the fix; title, address and coordinate below come from
    // the chosen place.
    poi.province = addressComponent_.province;
    poi.city = addressComponent_.city;
    poi.district = addressComponent_.district;
    poi.poiTitle = MapCommonPOI::titleFromPlaceName(place.name);
    poi.poiAddress = place.address;
    poi.poiCoordinate = handed->coordinate;
    poi.mapServiceVendor = handed->mapServiceVendor;
    if (getLocationBlock) {
        // The block gets the place before the picker closes, and the composer is not opened in
        // this case.
        getLocationBlock(poi);
        popOrDismissTop(true);
        return;
    }
    auto composer = QZComposeAttendancesViewController::create(poi);
    std::weak_ptr<LocationMapViewController> weak = self();
    // Passes the composer's refresh on to whoever opened the picker. OnRefresh is looked up when
    // it fires, so one set later still counts.
    composer->OnRefresh = [weak] {
        auto self = weak.lock();
        if (self && self->OnRefresh)
            self->OnRefresh();
    };
    if (auto navigation = navigationController())
        navigation->pushViewController(composer, true);
}

// --- Lists ---

int LocationMapViewController::numberOfRows(TableView& table, int)
{
    // At least one row, even without results: cellForRow fills it with a blank cell and
    // heightForRow makes it 1 high.
    if (&table == searchTableView_.get())
        return std::max<int>(1, static_cast<int>(searchPoiList_.size()));
    return static_cast<int>(gaodePoiList_.size());
}

std::shared_ptr<TableViewCell> LocationMapViewController::cellForRow(TableView& table, const IndexPath& indexPath)
{
    const bool results = &table == searchTableView_.get();
    const auto& list = results ? searchPoiList_ : gaodePoiList_;
    if (results && list.empty()) {
        auto blank = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "blank");
        blank->setSelectionStyle(TableViewCellSelectionStyle::None);
        return blank;
    }
    auto cell = std::dynamic_pointer_cast<QRBPOITableViewCell>(table.dequeueReusableCell(QRBPOITableViewCell::kReuseIdentifier));
    if (!cell)
        cell = std::make_shared<QRBPOITableViewCell>();
    // The table may ask with a row count from before the list got shorter; the cell is then left
    // unfilled instead of reading past the end.
    if (indexPath.row < static_cast<int>(list.size()))
        cell->setupCellWithAMapPOI(list[static_cast<std::size_t>(indexPath.row)]);
    // selectedRow_ counts rows of the main list, so the results never show a checkmark.
    cell->setAccessoryType(!results && indexPath.row == selectedRow_ ? TableViewCellAccessoryType::Checkmark
                                                                     : TableViewCellAccessoryType::None);
    return cell;
}

std::optional<double> LocationMapViewController::heightForRow(TableView& table, const IndexPath&)
{
    if (&table == searchTableView_.get() && searchPoiList_.empty())
        return 1.0;
    return QRBPOITableViewCell::kRowHeight;
}

void LocationMapViewController::didSelectRow(TableView& table, const IndexPath& indexPath)
{
    // A result replaces the main list and closes the search; a row of the main list only moves the
    // choice.
    if (&table == searchTableView_.get()) {
        chooseSearchResult(indexPath.row);
        return;
    }
    selectedRow_ = indexPath.row;
    SelectPoi(indexPath.row);
}

// --- Feedback ---

void LocationMapViewController::showProgress(const std::string& text)
{
    if (isHeadless())
        return;
    // An earlier indicator is taken down first, so progressShown_ stands for exactly one on the
    // view.
    if (progressShown_)
        hideHudInView(view());
    showHudInView(view(), text);
    progressShown_ = true;
}

void LocationMapViewController::hideProgress()
{
    // Runs after each page of places, but only the first call after showProgress has something to
    // hide.
    if (!progressShown_)
        return;
    hideHudInView(view());
    progressShown_ = false;
}

void LocationMapViewController::presentAlert(const std::string& title, const std::string& message,
                                             std::vector<std::pair<std::string, std::function<void()>>> buttons)
{
    // A headless picker serves a page in the background: whatever goes wrong
    // there is the page's to report, not a box over the user's screen.
    if (isHeadless())
        return;
    auto alert = AlertController::create(title, message, AlertControllerStyle::Alert);
    // The action is copied into the handler, because buttons is gone by the time the user taps.
    for (auto& [text, action] : buttons)
        alert->addAction(AlertAction::create(text, AlertActionStyle::Default, [action = action](AlertAction&) {
            if (action)
                action();
        }));
    // On the next turn: while the view loads or appears the picker is not on
    // screen yet and has nothing to present from. An alert already up goes
    // first; this one waits for it, as the system's alerts queue.
    auto show = std::make_shared<std::function<void()>>();
    *show = [alert, weakShow = std::weak_ptr<std::function<void()>>(show)] {
        // The function refers to itself only weakly, since a strong pointer would form a cycle and
        // never be freed. The posted task and each retry hold it strongly, so it lives until it
        // has presented the alert or given up.
        auto top = topMostViewController();
        // With no controller to present from, the alert is dropped and not tried again.
        if (!top)
            return;
        if (std::dynamic_pointer_cast<AlertController>(top)) {
            if (auto again = weakShow.lock())
                RunLoop::main().schedule(kAlertRetry, [again] { (*again)(); });
            return;
        }
        top->presentViewController(alert, true);
    };
    RunLoop::main().post([show] { (*show)(); });
}
