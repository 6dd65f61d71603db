#pragma once
#include <functional>
#include <memory>
#include <string>

#include "baseViewController/QZViewController.h"
#include "platform/devices/Location.h"
#include "platform/ui/TableViewCell.h"

namespace platform {
class Button;
class ImageView;
class Label;
class SimulatedMapView;
class MapPointAnnotation;
class NavigationController;
}

// A bubble with a place name, an address and an arrow; a tap reports
// through `click`.
class GeoBubbleView : public platform::View {
public:
    GeoBubbleView();
    std::shared_ptr<platform::Label> nameLabel;
    std::shared_ptr<platform::Label> addressLabel;
    std::shared_ptr<platform::View> arrowView;
    std::string name;
    std::string address;
    std::function<void()> click;

    // Fills the labels and fits the width: the longer text plus 45, at most
    // the screen's width - 65 plus 45.
    void update();
    void onClick();
};

// A row with a map button and an address.
class SignMapCell : public platform::TableViewCell {
public:
    SignMapCell();
    std::shared_ptr<platform::Button> btnMap;
    std::shared_ptr<platform::Label> labelAddress;
    void layoutSubviews() override;
};

// One recorded sign-in place on a vendor's map, with its pin. The
// coordinate is in the vendor's datum; the viewer never converts it.
class SignLocationViewer : public QZViewController {
public:
    static constexpr const char* kTitle = "签到位置";

    platform::CLLocationCoordinate2D location {};
    std::string poiTitle;
    std::string poiAddress;

    std::shared_ptr<platform::SimulatedMapView> mapView() const { return mapView_; }
    // The pins on the map (one, however often the screen comes back).
    std::size_t pinCount() const;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

protected:
    virtual std::shared_ptr<platform::SimulatedMapView> makeMap() = 0;
    virtual void showRegion() = 0;

    std::shared_ptr<platform::SimulatedMapView> mapView_;
    std::shared_ptr<platform::MapPointAnnotation> pin_;
};

// Baidu's map.
class ViewGeoViewController : public SignLocationViewer {
protected:
    std::shared_ptr<platform::SimulatedMapView> makeMap() override;
    void showRegion() override;
};
// AMap's map.
class ViewGaodeViewController : public SignLocationViewer {
protected:
    std::shared_ptr<platform::SimulatedMapView> makeMap() override;
    void showRegion() override;
};
// The system's map.
class ViewMKMapViewController : public SignLocationViewer {
protected:
    std::shared_ptr<platform::SimulatedMapView> makeMap() override;
    void showRegion() override;
};

// The viewer a record's "mapServiceVendor" calls for (1 Baidu, 2 and 4 AMap,
// 3 the system), filled and pushed on the stack; nothing for another value.
std::shared_ptr<SignLocationViewer> openSignLocationViewer(int mapServiceVendor,
    platform::CLLocationCoordinate2D location, const std::string& poiTitle, const std::string& poiAddress,
    const std::shared_ptr<platform::NavigationController>& navigation);
