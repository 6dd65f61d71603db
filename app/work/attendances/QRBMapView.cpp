/*
 * Shows the user's position and a work place on an AMap map, taking positions from one of three
 * location services at a time. A service's callback passes the throttle, is converted to GCJ-02
 * where needed, then goes through setCurrentGaodeLocation, which informs the owner, and
 * updateUserLocation, which redraws the marker. Switching source runs through
 * handleSwitchMapWithSel, which clears old markers, records the selector and calls startLocation.
 * Methods that alter the picture note it in changedWhole_ or changedRects_, which
 * takeChangedRegions collects and clears. Callbacks hold weak pointers, so the view must be owned
 * by a shared_ptr before they are set up.
 */
#include "work/attendances/QRBMapView.h"

#include <cstdio>
#include <cstdlib>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/QRBSkinManager.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UrlOpener.h"
#include "platform/ui/AlertController.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "work/attendances/LocationConvert.h"
#include "work/attendances/QRBMapAnnotationView.h"

using namespace platform;

namespace {

constexpr const char* kUserLocationTitle = "当前位置";

// The default branch serves source 2; handleSwitchMapWithSel asks for a text only when the
// selector is 0 to 2.
const char* waitingTextFor(int selector)
{
    switch (selector) {
    case 0:
        return "百度地图正在获取附近信息";
    case 1:
        return "高德地图正在获取附近信息";
    default:
        return "苹果地图正在获取附近信息";
    }
}

// Shows a modal alert over the topmost view controller; with none on screen the alert is dropped
// silently. A button may carry a null function, in which case a tap runs nothing.
void presentAlert(const std::string& title, const std::string& message,
                  const std::vector<std::pair<std::string, std::function<void()>>>& buttons)
{
    auto top = topMostViewController();
    if (!top)
        return;
    auto alert = AlertController::create(title, message, AlertControllerStyle::Alert);
    // The function is copied into the handler because the caller's button list is a temporary that
    // is gone by the time the user taps.
    for (const auto& button : buttons)
        alert->addAction(AlertAction::create(button.first, AlertActionStyle::Default, [action = button.second](AlertAction&) {
            // Calling an empty std::function throws, so plain confirm buttons, which pass nullptr,
            // need this test.
            if (action)
                action();
        }));
    top->presentViewController(alert, true);
}

} // namespace

// Taps are wired here rather than in the constructor, because a weak pointer to the view can be
// had only once a shared_ptr owns it. The constructor is private, which is why make_shared cannot
// be used.
std::shared_ptr<QRBMapView> QRBMapView::create(Rect frame)
{
    auto map = std::shared_ptr<QRBMapView>(new QRBMapView(frame));
    std::weak_ptr<QRBMapView> weak = map;
    map->mapSwitchButton_->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
        if (auto self = weak.lock())
            self->showSwitchMap();
    });
    map->faqButton_->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
        if (auto self = weak.lock())
            self->showFAQ();
    });
    return map;
}

QRBMapView::QRBMapView(Rect frame)
    : View(frame)
{
    setBackgroundColor(Color::rgb(240, 237, 229));
    mapSwitchButton_ = std::make_shared<Button>();
    mapSwitchButton_->setAccessibilityIdentifier("QRBMapView.switch");
    mapSwitchButton_->setAccessibilityLabel("切换地图");
    mapSwitchButton_->setBackgroundColor(Color::rgb(255, 255, 255));
    // Half of the 36-point side given in layoutSubviews, which makes the button a circle.
    mapSwitchButton_->setCornerRadius(18);
    faqButton_ = std::make_shared<Button>();
    faqButton_->setAccessibilityIdentifier("QRBMapView.faq");
    faqButton_->setAccessibilityLabel("定位帮助");
    faqButton_->setTitle("?");
    faqButton_->setTitleColor(Color::rgb(102, 102, 102));
    faqButton_->setBackgroundColor(Color::rgb(255, 255, 255));
    faqButton_->setCornerRadius(18);
    addSubview(mapSwitchButton_);
    addSubview(faqButton_);
    // Must follow the creation of mapSwitchButton_, whose icon it sets. No choice buttons exist
    // yet, so the highlighting step does nothing.
    setMapSelector(0);
}

// Gives null for a code outside 0 to 2, and also while the switch panel is closed, since
// dismissing it clears the array.
std::shared_ptr<Button> QRBMapView::choiceButton(int selector) const
{
    return selector >= 0 && selector <= 2 ? choiceButtons_[selector] : nullptr;
}

namespace {

// A panel over the owning screen, its background darkening in 0.25 s.
std::shared_ptr<View> panelOver(View& map)
{
    // The panel goes on the owning controller's view so that it covers the whole screen; a map
    // without a controller hosts the panel itself. Callers cast the result back to Button to hook
    // the tap that closes it, so the type made here must stay a Button.
    auto owner = viewControllerOfView(map);
    auto host = owner ? owner->view() : map.sharedFromThis();
    auto panel = std::make_shared<Button>(host->bounds());
    panel->setBackgroundColor({ 0, 0, 0, 0 });
    host->addSubview(panel);
    View::animate(0.25, [panel] { panel->setBackgroundColor(Color::rgb(0, 0, 0, 0.44)); });
    return panel;
}

} // namespace

void QRBMapView::showSwitchMap()
{
    changedWhole_ = true;
    // An open panel is removed first, so repeated taps leave one panel rather than a stack. It
    // also empties choiceButtons_ before the loop below fills it again.
    dismissMapSwictchView();
    mapSwitchView_ = panelOver(*this);
    mapSwitchView_->setAccessibilityIdentifier("QRBMapView.switchPanel");
    std::weak_ptr<QRBMapView> weak = std::static_pointer_cast<QRBMapView>(sharedFromThis());
    std::static_pointer_cast<Button>(mapSwitchView_)->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
        if (auto self = weak.lock())
            self->dismissMapSwictchView();
    });
    const Size size = mapSwitchView_->bounds().size;
    auto card = std::make_shared<View>(Rect { 30, size.height / 2 - 90, size.width - 60, 180 });
    card->setBackgroundColor(Color::rgb(255, 255, 255));
    card->setCornerRadius(8);
    auto title = std::make_shared<Label>(Rect { 0, 12, card->bounds().size.width, 22 });
    title->setText("选择定位方式");
    title->setTextAlignment(TextAlignment::Center);
    card->addSubview(title);
    static constexpr const char* kNames[3] = { "百度地图", "高德地图", "苹果地图" };
    // Three equal columns inside 20-point side margins, with each button inset by 6 on both sides.
    // On a panel 375 wide the card is 315 and a column about 91.7, so the buttons are about 79.7
    // wide and start near 26, 117.7 and 209.3.
    const double each = (card->bounds().size.width - 40) / 3;
    for (int i = 0; i < 3; ++i) {
        auto choice = std::make_shared<Button>(Rect { 20 + each * i + 6, 60, each - 12, 90 });
        choice->setTitle(kNames[i]);
        choice->setTitleColor(Color::rgb(51, 51, 51));
        choice->addTarget(ControlEvent::TouchUpInside, [weak, i](Control&) {
            if (auto self = weak.lock())
                self->didSwitch2Map(i);
        });
        choiceButtons_[i] = choice;
        card->addSubview(choice);
    }
    mapSwitchView_->addSubview(card);
    // Has to come after the loop, as it puts the border on whichever new button matches
    // mapSelector_.
    updateMapSwitchButton();
}

void QRBMapView::showFAQ()
{
    changedWhole_ = true;
    dismissFAQView();
    faqView_ = panelOver(*this);
    faqView_->setAccessibilityIdentifier("QRBMapView.faqPanel");
    std::weak_ptr<QRBMapView> weak = std::static_pointer_cast<QRBMapView>(sharedFromThis());
    std::static_pointer_cast<Button>(faqView_)->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
        if (auto self = weak.lock())
            self->dismissFAQView();
    });
    const Size size = faqView_->bounds().size;
    auto card = std::make_shared<View>(Rect { 30, size.height / 2 - 100, size.width - 60, 200 });
    card->setBackgroundColor(Color::rgb(255, 255, 255));
    card->setCornerRadius(8);
    auto text = std::make_shared<Label>(Rect { 18, 16, card->bounds().size.width - 36, 168 });
    // Zero lifts the line limit, so the help text can wrap over as many lines as it needs.
    text->setNumberOfLines(0);
    text->setFont(Font::systemFont(14));
    text->setTextColor(Color::rgb(51, 51, 51));
    text->setText("定位不准？\n\n1. 请在系统设置里允许定位服务，并打开 Wi-Fi。\n2. 在室内时可走到窗边或室外再试。\n"
                  "3. 点右下角的地图图标，可换用百度、高德或苹果的定位。");
    card->addSubview(text);
    faqView_->addSubview(card);
}

// Works with no panel open too. The choice buttons are released with the panel, which makes
// updateMapSwitchButton skip them until it is shown again.
void QRBMapView::dismissMapSwictchView()
{
    changedWhole_ = true;
    if (mapSwitchView_)
        mapSwitchView_->removeFromSuperview();
    mapSwitchView_.reset();
    for (auto& button : choiceButtons_)
        button.reset();
}

void QRBMapView::dismissFAQView()
{
    changedWhole_ = true;
    if (faqView_)
        faqView_->removeFromSuperview();
    faqView_.reset();
}

// Marks the current source with a blue border and strips it from the others. Called on every
// selector change, so it must cope with a closed panel, when the three entries are null.
void QRBMapView::updateMapSwitchButton()
{
    for (int i = 0; i < 3; ++i) {
        auto& button = choiceButtons_[i];
        if (!button)
            continue;
        if (i == mapSelector_) {
            button->setBorderColor({ 0, 0.502, 1.0, 1.0 });
            button->setBorderWidth(1.5);
            button->setCornerRadius(5);
        } else {
            button->setCornerRadius(0);
            button->setBorderWidth(0);
        }
    }
}

// Late callbacks find their weak pointer expired, but the services would not be told to stop by
// that. Each one is tested first because it is created on demand and may not exist.
QRBMapView::~QRBMapView()
{
    if (reachabilityObserver_)
        NotificationCenter::defaultCenter().removeObserver(*reachabilityObserver_);
    if (bmkLocationService_)
        bmkLocationService_->stopUserLocationService();
    if (amapLocManager_)
        amapLocManager_->stopUpdatingLocation();
    if (cllocationManager_)
        cllocationManager_->stopUpdatingLocation();
}

// Creates the map on first use and returns the same one afterwards. It needs sharedFromThis, so it
// cannot be called from the constructor.
std::shared_ptr<MAMapView> QRBMapView::mapView()
{
    if (!mapView_) {
        mapView_ = std::make_shared<MAMapView>(bounds());
        mapView_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
        std::weak_ptr<QRBMapView> weak = std::static_pointer_cast<QRBMapView>(sharedFromThis());
        mapView_->viewForAnnotation = [weak](SimulatedMapView& map, const std::shared_ptr<MapPointAnnotation>& annotation)
            -> std::shared_ptr<MapAnnotationView> {
            auto self = weak.lock();
            if (!self)
                return nullptr;
            // The work-place marker has a ready-made view with its portrait, built by
            // addOverlayWithLocation. Other markers, the user's position and search results alike,
            // share the reusable pool and the same picture.
            if (std::dynamic_pointer_cast<QRBPointAnnotation>(annotation))
                return self->circleOverlayAnnotationView_;
            auto view = map.dequeueReusableAnnotationView("MAAnnotationView");
            if (!view)
                view = std::make_shared<MapAnnotationView>(annotation, "MAAnnotationView");
            view->canShowCallout = true;
            view->draggable = false;
            view->enabled = true;
            view->setImage(bundleImage("map_current_user_location"));
            return view;
        };
        mapView_->rendererForOverlay = [weak](SimulatedMapView&, const std::shared_ptr<MapCircle>& overlay)
            -> std::shared_ptr<MapCircleRenderer> {
            auto self = weak.lock();
            // Only the current work-place circle has a renderer; another overlay gets null.
            return self && overlay == self->circleOverlay_ ? self->circleOverlayRender_ : nullptr;
        };
        // The punch clock shows no vendor logo: the kit's first picture is it.
        for (const auto& view : mapView_->subviews()) {
            if (std::dynamic_pointer_cast<ImageView>(view)) {
                view->removeFromSuperview();
                // The loop must end here, as the removal may change the list being walked.
                break;
            }
        }
        // Index 0 puts the map beneath the two round buttons, which were added in the constructor.
        insertSubview(mapView_, 0);
    }
    return mapView_;
}

void QRBMapView::reset()
{
    commonInit();
}

void QRBMapView::commonInit()
{
    auto map = mapView();
    map->showsUserLocation = false;
    map->showsScale = false;
    map->userTrackingMode = 0;
    // One observation for the view's life, however often it is reset:
    // a change of network then restarts locating once.
    if (!reachabilityObserver_) {
        std::weak_ptr<QRBMapView> weak = std::static_pointer_cast<QRBMapView>(sharedFromThis());
        reachabilityObserver_ = NotificationCenter::defaultCenter().addObserver(this, kReachabilityChangedNotification,
            [weak](const Notification&) {
                auto self = weak.lock();
                // Reads mapSelector_ when the network changes, not when the observer was added, so
                // the source chosen last is the one restarted.
                if (self && Reachability::shared().isReachable())
                    self->startLocation(self->mapSelector_);
            });
    }
    // Comes after the observer is registered: when there is no network now, the observer starts
    // locating once it returns.
    if (!checkNetworkIfAvailable())
        return;
    showWaiting("正在定位");
    handleSwitchMapWithSel(mapSelector_);
}

// Records the source and shows its icon, without starting or stopping any service;
// handleSwitchMapWithSel does that. A code outside 0 to 2 is stored as well, but clears the icons
// instead of indexing past the table.
void QRBMapView::setMapSelector(int selector)
{
    changedWhole_ = true;
    mapSelector_ = selector;
    static constexpr const char* kIcons[3][2] = { { "baidu_switch_icon", "baidu_switch_icon_selected" },
        { "amap_switch_icon", "amap_switch_icon_selected" }, { "iOS_switch_icon", "iOS_switch_icon_selected" } };
    const bool known = selector >= 0 && selector <= 2;
    mapSwitchButton_->setImage(known ? bundleImage(kIcons[selector][0]) : nullptr);
    mapSwitchButton_->setImage(known ? bundleImage(kIcons[selector][1]) : nullptr, ControlState::Highlighted);
    updateMapSwitchButton();
}

void QRBMapView::didSwitch2Map(int selector)
{
    // Anything other than 1 or 2 falls back to Baidu, so 7 or -1 becomes 0.
    const int code = selector == 1 || selector == 2 ? selector : 0;
    setMapSelector(code);
    handleSwitchMapWithSel(code);
    dismissMapSwictchView();
}

// Restarts locating with the given source. The selector is stored before startLocation because
// setCurrentGaodeLocation picks the coordinate it reports by mapSelector_, not by the service that
// delivered it.
void QRBMapView::handleSwitchMapWithSel(int selector)
{
    // On the first run the indicator put up by commonInit stays until showWaiting replaces it.
    if (switchedBefore_)
        hideWaiting();
    switchedBefore_ = true;
    resetConfiguration();
    if (selector >= 0 && selector <= 2) {
        showWaiting(waitingTextFor(selector));
        setMapSelector(selector);
    }
    // Recentres on the last known position, if there is one, without waiting for the new source to
    // answer.
    updateMapRegion();
    startLocation(selector);
}

// Creates the system manager once, but checks the location switch and the permission on every
// call. Since startLocation also comes here to stop this manager for sources 0 and 1, those checks
// run for all three sources.
CLLocationManager& QRBMapView::systemManager()
{
    if (!cllocationManager_) {
        cllocationManager_ = CLLocationManager::create();
        cllocationManager_->setDesiredAccuracy(CLLocationManager::kCLLocationAccuracyNearestTenMeters);
        std::weak_ptr<QRBMapView> weak = std::static_pointer_cast<QRBMapView>(sharedFromThis());
        cllocationManager_->didUpdateLocations = [weak](const std::vector<CLLocation>& locations) {
            auto self = weak.lock();
            if (!self || self->throttle(2) || locations.empty())
                return;
            CLLocation location = locations.front();
            // The system reports WGS-84 while the map draws GCJ-02. Just this copy is converted;
            // the manager's own location stays raw for the owner's callback.
            location.coordinate = wgs84ToGcj02(location.coordinate);
            self->setCurrentGaodeLocation(location);
            self->updateUserLocation();
        };
        cllocationManager_->didFailWithError = [weak](int) {
            if (auto self = weak.lock())
                self->showFailedMessageIfNeeded();
        };
    }
    if (!CLLocationManager::locationServicesEnabled())
        showLocationAuthorizeWarning();
    const auto status = CLLocationManager::authorizationStatus();
    if (status == CLAuthorizationStatus::NotDetermined || status == CLAuthorizationStatus::Restricted) {
        cllocationManager_->requestAlwaysAuthorization();
        cllocationManager_->requestWhenInUseAuthorization();
    }
    return *cllocationManager_;
}

// Stops the other two sources before starting the chosen one, so that a single service feeds the
// map. Services are kept between switches and their callbacks are set once, at creation. An
// unknown selector changes nothing.
void QRBMapView::startLocation(int selector)
{
    std::weak_ptr<QRBMapView> weak = std::static_pointer_cast<QRBMapView>(sharedFromThis());
    auto stopAMap = [this] {
        if (amapLocManager_)
            amapLocManager_->stopUpdatingLocation();
    };
    auto stopBaidu = [this] {
        if (bmkLocationService_)
            bmkLocationService_->stopUserLocationService();
    };
    switch (selector) {
    case 0:
        stopAMap();
        systemManager().stopUpdatingLocation();
        if (!bmkLocationService_) {
            bmkLocationService_ = std::make_unique<BMKLocationService>();
            bmkLocationService_->didUpdateBMKUserLocation = [weak] {
                auto self = weak.lock();
                if (!self || self->throttle(0) || !self->bmkLocationService_->userLocation())
                    return;
                // Taken as a copy, so that converting it leaves the service's BD-09 position as it
                // was; setCurrentGaodeLocation hands that one to the owner.
                CLLocation location = *self->bmkLocationService_->userLocation();
                location.coordinate = bd09ToGcj02(location.coordinate);
                self->setCurrentGaodeLocation(location);
                self->updateUserLocation();
            };
            bmkLocationService_->didFailToLocateUserWithError = [weak](int) {
                if (auto self = weak.lock())
                    self->showFailedMessageIfNeeded();
            };
        }
        bmkLocationService_->startUserLocationService();
        break;
    case 1:
        systemManager().stopUpdatingLocation();
        stopBaidu();
        if (!amapLocManager_) {
            amapLocManager_ = std::make_unique<AMapLocationManager>();
            // Set once, together with the manager's creation and before the first start.
            AMapLocationServices::sharedServices().setApiKey(QRBSkinManager::shareInstance().gaodeMapAPIKey());
            amapLocManager_->didUpdateLocation = [weak](const CLLocation& location) {
                auto self = weak.lock();
                if (!self || self->throttle(1))
                    return;
                // AMap positions are already in GCJ-02, so there is no conversion here, unlike in
                // the other two callbacks.
                self->setCurrentGaodeLocation(location);
                self->updateUserLocation();
            };
            amapLocManager_->didFailWithError = [weak](int) {
                if (auto self = weak.lock())
                    self->showFailedMessageIfNeeded();
            };
        }
        amapLocManager_->startUpdatingLocation();
        break;
    case 2:
        stopAMap();
        stopBaidu();
        systemManager().startUpdatingLocation();
        break;
    default:
        break;
    }
}

// Returns true when the update should be dropped. Dropped updates do not move the stored time:
// after one accepted at 10.0 s, 10.6 is dropped and 11.0 is accepted. The stored times start at
// -1e9, so a source's first update passes. The source indexes a three-entry array and must be 0 to
// 2.
bool QRBMapView::throttle(int source)
{
    const double now = RunLoop::main().now();
    if (now - lastAccepted_[source] < kThrottleSeconds)
        return true;
    lastAccepted_[source] = now;
    return false;
}

// Expects a GCJ-02 position. An invalid coordinate is ignored: the last position stays, the
// indicator remains and the owner is not called.
void QRBMapView::setCurrentGaodeLocation(const CLLocation& location)
{
    if (!CLLocationCoordinate2DIsValid(location.coordinate))
        return;
    // Read before the assignment below. The region is set for the first position alone, so later
    // ones do not pull back a map the user has moved.
    const bool first = !currentGaodeLocation_;
    currentGaodeLocation_ = location;
    if (first)
        updateMapRegion();
    hideWaiting();
    if (!locationBlock_)
        return;
    switch (mapSelector_) {
    case 0:
        // The owner gets the service's own BD-09 coordinate, not the converted argument. The
        // system case below does the same with WGS-84.
        if (bmkLocationService_ && bmkLocationService_->userLocation())
            locationBlock_(0, bmkLocationService_->userLocation()->coordinate);
        break;
    case 1:
        locationBlock_(1, location.coordinate);
        break;
    case 2:
        if (cllocationManager_ && cllocationManager_->location())
            locationBlock_(2, cllocationManager_->location()->coordinate);
        break;
    default:
        break;
    }
}

// Replaces the marker with a new one instead of moving it. The old rectangle has to be taken
// before the removal, while its view is still in a window.
void QRBMapView::updateUserLocation()
{
    auto map = mapView();
    if (userLocationAnnotation_) {
        // Where the marker was must be drawn again, without it.
        if (auto shown = map->viewForAnnotationOf(userLocationAnnotation_); shown && shown->window())
            changedRects_.push_back(shown->convertRect(shown->bounds(), nullptr));
        map->removeAnnotation(userLocationAnnotation_);
    }
    userLocationAnnotation_ = std::make_shared<MapPointAnnotation>();
    userLocationAnnotation_->coordinate = currentGaodeLocation_ ? currentGaodeLocation_->coordinate
                                                                : CLLocationCoordinate2D { 0, 0 };
    userLocationAnnotation_->title = kUserLocationTitle;
    map->addAnnotation(userLocationAnnotation_);
}

// Clears the map for a change of source, keeping the work-place marker and its circle. Markers
// added by addPointAnnotation go as well.
void QRBMapView::resetConfiguration()
{
    changedWhole_ = true;
    auto map = mapView();
    std::vector<std::shared_ptr<MapPointAnnotation>> markers;
    // Collected first and removed together afterwards, so the map's list does not change during
    // the walk. The overlay loop below walks a copy for the same reason.
    for (const auto& annotation : map->annotations())
        if (annotation != circleOverlayAnnotation_)
            markers.push_back(annotation);
    map->removeAnnotations(markers);
    for (const auto& overlay : std::vector<std::shared_ptr<MapCircle>>(map->overlays()))
        if (overlay != circleOverlay_)
            map->removeOverlay(overlay);
    // Forgets the removed marker, so that updateUserLocation does not try to take it off the map a
    // second time.
    if (userLocationAnnotation_ && std::find(markers.begin(), markers.end(), userLocationAnnotation_) != markers.end())
        userLocationAnnotation_.reset();
}

void QRBMapView::updateMapRegion()
{
    // The screen's card covers the map's upper part: the user's position
    // shows below the middle, between the card and the punch button.
    if (currentGaodeLocation_)
        resetMapRegion(currentGaodeLocation_->coordinate, 500, kUserOffset);
}

// Shows a square area of the given metres, shifted by a fraction of its height. A negative offset
// moves the centre north, which puts the position below the middle: with 500 m and -0.15 the
// centre lies about 75 m north of it.
void QRBMapView::resetMapRegion(CLLocationCoordinate2D centre, double metres, double offset)
{
    changedWhole_ = true;
    // This first region serves to turn metres into degrees of latitude; the one shown is built
    // again around the shifted centre.
    auto region = mapRegionMakeWithDistance(centre, metres, metres);
    centre.latitude -= offset * region.span.latitudeDelta;
    mapView()->setRegion(mapRegionMakeWithDistance(centre, metres, metres), true);
}

// Replaces any earlier work place. The coordinate's datum follows mapType: 2 is converted from
// GPS, 0 from Baidu, and any other value is taken as GCJ-02 already. The radius is in metres.
void QRBMapView::addOverlayWithLocation(CLLocationCoordinate2D coordinate, int mapType, Color strokeColor,
                                       Color fillColor, double radius, std::shared_ptr<Image> icon)
{
    changedWhole_ = true;
    auto map = mapView();
    if (circleOverlayAnnotation_)
        map->removeAnnotation(circleOverlayAnnotation_);
    if (mapType == 2)
        coordinate = AMapCoordinateConvert(coordinate, AMapCoordinateType::GPS);
    else if (mapType == 0)
        coordinate = AMapCoordinateConvert(coordinate, AMapCoordinateType::Baidu);
    circleOverlayAnnotation_ = std::make_shared<QRBPointAnnotation>();
    circleOverlayAnnotation_->coordinate = coordinate;
    // Stored before the marker is added, because viewForAnnotation answers with this member. The
    // circle's renderer below is likewise ready before addOverlay.
    circleOverlayAnnotationView_ = std::make_shared<QRBMapAnnotationView>(circleOverlayAnnotation_, "QRBMapAnnotationView");
    circleOverlayAnnotationView_->canShowCallout = false;
    circleOverlayAnnotationView_->draggable = true;
    circleOverlayAnnotationView_->calloutOffset = { 0, -5 };
    circleOverlayAnnotationView_->setPortrait(std::move(icon));
    circleOverlayAnnotationView_->setName("");
    map->addAnnotation(circleOverlayAnnotation_);

    if (circleOverlay_)
        map->removeOverlay(circleOverlay_);
    circleOverlay_ = MapCircle::circleWithCenterCoordinate(coordinate, radius);
    circleOverlayRender_ = std::make_shared<MapCircleRenderer>(circleOverlay_);
    circleOverlayRender_->lineWidth = 1;
    circleOverlayRender_->strokeColor = strokeColor;
    circleOverlayRender_->fillColor = fillColor;
    map->addOverlay(circleOverlay_);
}

// The returned marker is the same object that later joins the map, so a caller may hold it before
// it is visible. If the view is gone by the next turn, the marker is not added.
std::shared_ptr<MapPointAnnotation> QRBMapView::addPointAnnotation(const AMapPOI& place)
{
    auto marker = std::make_shared<MapPointAnnotation>();
    marker->coordinate = { place.location.latitude, place.location.longitude };
    marker->title = place.name;
    marker->subtitle = place.address;
    // Search replies may come while the map is being set up: the marker
    // joins it on the next turn of the main loop.
    std::weak_ptr<QRBMapView> weak = std::static_pointer_cast<QRBMapView>(sharedFromThis());
    DispatchQueue::main().async([weak, marker] {
        if (auto self = weak.lock())
            self->mapView()->addAnnotation(marker);
    });
    return marker;
}

void QRBMapView::layoutSubviews()
{
    View::layoutSubviews();
    // A layout pass at an unchanged size does not by itself ask for a full redraw.
    if (!(bounds().size == laidOutSize_)) {
        laidOutSize_ = bounds().size;
        changedWhole_ = true;
    }
    auto map = mapView();
    map->setFrame(bounds());
    const Size logo = map->logoSize();
    // Puts the logo flush in the bottom right corner, since the centre lies half its size in from
    // both edges.
    map->setLogoCenter({ map->bounds().size.width - logo.width / 2, map->bounds().size.height - logo.height / 2 });
    map->showsCompass = false;
    const Size size = bounds().size;
    // Both buttons end 16 points from the right edge and stand 8 apart. In a view of 375 x 600 the
    // switch button is at (323, 491) and the help button above it at (323, 447).
    mapSwitchButton_->setFrame({ size.width - 52, size.height - 109, 36, 36 });
    faqButton_->setFrame({ size.width - 52, size.height - 153, 36, 36 });
    bringSubviewToFront(faqButton_.get());
    bringSubviewToFront(mapSwitchButton_.get());
}

// Returns whether the network is reachable, and tells the user with an alert when it is not.
bool QRBMapView::checkNetworkIfAvailable()
{
    if (Reachability::shared().isReachable())
        return true;
    presentAlert("无网络连接", "你的设备尚未联网，位置定位功能需要联网才能使用!", { { "确定", nullptr } });
    return false;
}

void QRBMapView::showFailedMessageIfNeeded()
{
    // This view's own stopwatch: another map's failure never hides this one's.
    const double now = RunLoop::main().now();
    const bool due = !lastFailureAlert_ || now - *lastFailureAlert_ > kFailureAlertSpacing;
    // The time moves on even when the alert is held back, so a run of close failures shows one
    // alert. With failures at 0, 0.4, 0.8 and 1.4 s, the first and the last show it.
    lastFailureAlert_ = now;
    if (!due)
        return;
    showLocationAuthorizeWarning();
    hideWaiting();
}

void QRBMapView::showLocationAuthorizeWarning()
{
    const std::string app = QRBSkinManager::shareInstance().appName();
    char message[512];
    // The app's name goes in twice; snprintf cuts a text that would exceed the buffer instead of
    // writing past it.
    std::snprintf(message, sizeof message,
                  "获取你的位置失败，请确保已经在\"系统设置->隐私->定位服务->%s\"中允许%s使用位置服务，并且你处于良好的网络环境下。",
                  app.c_str(), app.c_str());
    // Systems up to 7.0 have no settings page an app can open.
    const double version = std::atof(Device::current().systemVersion().c_str());
    if (version <= 7.0)
        presentAlert(kWarningTitle, message, { { "确定", nullptr } });
    else
        presentAlert(kWarningTitle, message,
                     { { "取消", nullptr }, { "去设置", [] { UrlOpener::shared().openURL("app-settings:"); } } });
}

void QRBMapView::showWaiting(const std::string& text)
{
    changedWhole_ = true;
    waiting_ = true;
    waitingText_ = text;
    // An indicator already showing is taken down first, so that the new text replaces it rather
    // than lying on top.
    hideHudInView(sharedFromThis());
    showHudInView(sharedFromThis(), text);
}

void QRBMapView::hideWaiting()
{
    // setCurrentGaodeLocation calls this for each valid position. Returning early keeps those
    // calls from setting changedWhole_, which would turn every marker update into a full redraw.
    if (!waiting_)
        return;
    changedWhole_ = true;
    waiting_ = false;
    hideHudInView(sharedFromThis());
}

// Reading clears the record, so a second call reports only what is new, plus the marker's present
// place. Rectangles are appended to the caller's list, which is not emptied, and are added even
// when the result is true.
bool QRBMapView::takeChangedRegions(std::vector<Rect>& regions)
{
    bool whole = changedWhole_;
    changedWhole_ = false;
    regions.insert(regions.end(), changedRects_.begin(), changedRects_.end());
    changedRects_.clear();
    if (userLocationAnnotation_ && mapView_) {
        auto shown = mapView_->viewForAnnotationOf(userLocationAnnotation_);
        if (shown && shown->window())
            regions.push_back(shown->convertRect(shown->bounds(), nullptr));
    }
    // A map that has moved shows every street anew.
    if (mapView_ && mapView_->regionChanges() != seenRegionChanges_) {
        // Remembering the count makes one move of the map cause one full redraw, not one on each
        // later call.
        seenRegionChanges_ = mapView_->regionChanges();
        whole = true;
    }
    return whole;
}
