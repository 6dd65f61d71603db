/*
 * Shows a recorded sign-in place on one of three maps, and holds a bubble and a row for places.
 * openSignLocationViewer picks the viewer for the vendor, fills in the place and pushes it. The
 * base class then runs the screen: viewDidLoad takes the map from the subclass's makeMap,
 * viewWillAppear has showRegion frame the place, and viewDidAppear adds the pin.
 */
#include "work/attendances/SignLocationViewers.h"

#include <algorithm>

#include "baseViewController/NavigationAddition.h"
#include "platform/foundation/Screen.h"
#include "work/attendances/OutdoorMapVendor.h"
#include "platform/kits/SimulatedMapView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"

using namespace platform;

GeoBubbleView::GeoBubbleView()
    : View({ 0, 0, 200, 56 })
{
    setBackgroundColor(Color::rgb(255, 255, 255));
    setCornerRadius(6);
    nameLabel = std::make_shared<Label>(Rect { 10, 6, 150, 22 });
    nameLabel->setFont(Font::boldSystemFont(15));
    addressLabel = std::make_shared<Label>(Rect { 10, 28, 150, 20 });
    addressLabel->setFont(Font::systemFont(12));
    addressLabel->setTextColor(Color::rgb(120, 120, 120));
    // The arrow starts at y 56, just under the bubble's own 56 high bounds, so clipping the bubble
    // to its bounds would cut it off.
    arrowView = std::make_shared<View>(Rect { 0, 56, 12, 8 });
    arrowView->setBackgroundColor(Color::rgb(255, 255, 255));
    for (const auto& v : std::initializer_list<std::shared_ptr<View>> { nameLabel, addressLabel, arrowView })
        addSubview(v);
}

void GeoBubbleView::update()
{
    nameLabel->setText(name);
    addressLabel->setText(address);
    const double limit = Screen::main().width() - 65;
    const double nameWidth = nameLabel->sizeThatFits({ limit, nameLabel->bounds().size.height }).width;
    const double addressWidth = addressLabel->sizeThatFits({ limit, addressLabel->bounds().size.height }).width;
    Rect f = frame();
    // On a screen 375 wide the limit is 310: texts of 120 and 180 give 180 + 45 = 225, and a text
    // of 400 is held to 310 + 45 = 355.
    f.size.width = std::min(limit, std::max(nameWidth, addressWidth)) + 45;
    setFrame(f);
    // The width has just changed, so the arrow is centred anew: 112.5 for a bubble of 225. Its
    // height stays.
    Point arrow = arrowView->center();
    arrow.x = f.size.width / 2;
    arrowView->setCenter(arrow);
}

void GeoBubbleView::onClick()
{
    if (click)
        click();
}

SignMapCell::SignMapCell()
    : TableViewCell(TableViewCellStyle::Default, "SignMapCell")
{
    btnMap = std::make_shared<Button>();
    labelAddress = std::make_shared<Label>();
    labelAddress->setFont(Font::systemFont(14));
    contentView()->addSubview(btnMap);
    contentView()->addSubview(labelAddress);
}

void SignMapCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    const Size size = contentView()->bounds().size;
    btnMap->setFrame({ 12, (size.height - 30) / 2, 30, 30 });
    // 50 clears the button, which ends at 42; taking off 62 leaves 12 free on the right.
    labelAddress->setFrame({ 50, 0, size.width - 62, size.height });
}

std::size_t SignLocationViewer::pinCount() const
{
    // Before viewDidLoad there is no map, which counts as no pins.
    return mapView_ ? mapView_->annotations().size() : 0;
}

void SignLocationViewer::viewDidLoad()
{
    QZViewController::viewDidLoad();
    setTitle(kTitle);
    attachBackButton(*this);
    // The map has to exist from here on: showRegion and viewDidAppear use mapView_ without a
    // check.
    mapView_ = makeMap();
    mapView_->setFrame(view()->bounds());
    mapView_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    mapView_->viewForAnnotation = [](SimulatedMapView& map, const std::shared_ptr<MapPointAnnotation>& annotation) {
        auto pin = map.dequeueReusableAnnotationView("customReuseIndetifier");
        if (!pin)
            pin = std::make_shared<MapAnnotationView>(annotation, "customReuseIndetifier");
        // Set on reused and new pins alike. Without canShowCallout, selecting the pin would not
        // open the bubble with title and address.
        pin->canShowCallout = true;
        pin->draggable = false;
        pin->animatesDrop = true;
        pin->enabled = true;
        pin->pinColor = 0;
        return pin;
    };
    view()->addSubview(mapView_);
}

void SignLocationViewer::viewWillAppear(bool animated)
{
    QZViewController::viewWillAppear(animated);
    // Runs at each appearance, so coming back to the screen frames the place again even if the
    // user had moved the map.
    showRegion();
}

void SignLocationViewer::viewDidAppear(bool animated)
{
    QZViewController::viewDidAppear(animated);
    // Coming back from a pushed screen shows the same pin, not another.
    if (pin_)
        return;
    // The place is read once, here; changing location or the texts afterwards does not move or
    // rename the pin.
    pin_ = std::make_shared<MapPointAnnotation>();
    pin_->coordinate = location;
    pin_->title = "签到位置:" + poiTitle;
    pin_->subtitle = poiAddress;
    mapView_->addAnnotation(pin_);
    mapView_->selectAnnotation(pin_, true);
}

void SignLocationViewer::viewWillDisappear(bool animated)
{
    QZViewController::viewWillDisappear(animated);
}

std::shared_ptr<SimulatedMapView> ViewGeoViewController::makeMap()
{
    auto map = std::make_shared<BMKMapView>();
    map->setZoomLevel(14);
    return map;
}

void ViewGeoViewController::showRegion()
{
    // 500 by 500 metres around the place.
    mapView_->setRegion(mapRegionMakeWithDistance(location, 500, 500), true);
}

std::shared_ptr<SimulatedMapView> ViewGaodeViewController::makeMap()
{
    return std::make_shared<MAMapView>();
}

void ViewGaodeViewController::showRegion()
{
    mapView_->setZoomLevel(14);
    mapView_->setRegion(mapRegionMakeWithDistance(location, 500, 500), true);
    // Comes last, so the place ends up in the middle whatever the zoom and region calls did to the
    // centre.
    mapView_->setCenterCoordinate(location, true);
}

std::shared_ptr<SimulatedMapView> ViewMKMapViewController::makeMap()
{
    return std::make_shared<MKMapView>();
}

void ViewMKMapViewController::showRegion()
{
    // The span is in degrees, not metres: 0.03 of latitude is about 3.3 km, a wider view than the
    // 500 m of the other two maps.
    mapView_->setRegion({ location, { 0.03, 0.03 } }, true);
}

std::shared_ptr<SignLocationViewer> openSignLocationViewer(int mapServiceVendor, CLLocationCoordinate2D location,
    const std::string& poiTitle, const std::string& poiAddress, const std::shared_ptr<NavigationController>& navigation)
{
    std::shared_ptr<SignLocationViewer> viewer;
    switch (signLocationViewerKindForVendor(mapServiceVendor)) {
    case SignLocationViewerKind::Baidu:
        viewer = std::make_shared<ViewGeoViewController>();
        break;
    case SignLocationViewerKind::Gaode:
        viewer = std::make_shared<ViewGaodeViewController>();
        break;
    case SignLocationViewerKind::System:
        viewer = std::make_shared<ViewMKMapViewController>();
        break;
    case SignLocationViewerKind::None:
        return nullptr;
    }
    // Filled before the push, because the appearance methods read these fields.
    viewer->location = location;
    viewer->poiTitle = poiTitle;
    viewer->poiAddress = poiAddress;
    // Without a navigation controller the viewer is still returned, and showing it is up to the
    // caller.
    if (navigation)
        navigation->pushViewController(viewer, true);
    return viewer;
}
