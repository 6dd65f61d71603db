#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/devices/Location.h"
#include "platform/graphics/Color.h"
#include "platform/ui/View.h"

namespace platform {

class Image;

struct MapCoordinateSpan {
    double latitudeDelta = 0;
    double longitudeDelta = 0;
};
struct MapCoordinateRegion {
    CLLocationCoordinate2D center {};
    MapCoordinateSpan span {};
};
// The region of `latitudinalMetres` by `longitudinalMetres` around the centre.
MapCoordinateRegion mapRegionMakeWithDistance(CLLocationCoordinate2D center, double latitudinalMetres,
                                              double longitudinalMetres);

// A marked point (the three kits' point annotations).
class MapPointAnnotation {
public:
    virtual ~MapPointAnnotation() = default;
    CLLocationCoordinate2D coordinate {};
    std::string title;
    std::string subtitle;
};

// The view that shows a marker; a pin by default, the image when one is set.
class MapAnnotationView : public View {
public:
    MapAnnotationView(std::shared_ptr<MapPointAnnotation> annotation, std::string reuseIdentifier);

    std::shared_ptr<MapPointAnnotation> annotation() const { return annotation_.lock(); }
    void setAnnotation(const std::shared_ptr<MapPointAnnotation>& annotation) { annotation_ = annotation; }
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    std::shared_ptr<Image> image() const { return image_; }
    // The picture gives the view its size, as a marker's picture does on the
    // phone: a round dot stays round.
    void setImage(std::shared_ptr<Image> image);

    bool canShowCallout = false;
    bool draggable = false;
    bool animatesDrop = false;
    bool enabled = true;
    int pinColor = 0;  // 0 red
    Point calloutOffset {};
    Point centerOffset {};

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected, bool animated);

    void drawContent(Canvas& canvas) const override;

private:
    std::weak_ptr<MapPointAnnotation> annotation_;
    std::string reuseIdentifier_;
    std::shared_ptr<Image> image_;
    bool selected_ = false;
};

// A circle on the map and how it is drawn.
class MapCircle {
public:
    static std::shared_ptr<MapCircle> circleWithCenterCoordinate(CLLocationCoordinate2D center, double radius);
    CLLocationCoordinate2D coordinate {};
    double radius = 0;
};
class MapCircleRenderer {
public:
    explicit MapCircleRenderer(std::shared_ptr<MapCircle> circle) : circle(std::move(circle)) { }
    std::shared_ptr<MapCircle> circle;
    double lineWidth = 1;
    Color strokeColor {};
    Color fillColor {};
};

// A map over a plain background: it keeps the markers, circles, region and
// zoom the app gives it, places marker views at their points and draws the
// circles, so that tests read what the map shows and a PNG shows it too.
// Coordinates are in the vendor's own datum. Main thread only.
class SimulatedMapView : public View {
public:
    SimulatedMapView(Rect frame, std::string vendorName);

    // The delegate's answers.
    std::function<std::shared_ptr<MapAnnotationView>(SimulatedMapView&, const std::shared_ptr<MapPointAnnotation>&)>
        viewForAnnotation;
    std::function<std::shared_ptr<MapCircleRenderer>(SimulatedMapView&, const std::shared_ptr<MapCircle>&)>
        rendererForOverlay;

    void addAnnotation(const std::shared_ptr<MapPointAnnotation>& annotation);
    void removeAnnotation(const std::shared_ptr<MapPointAnnotation>& annotation);
    void removeAnnotations(const std::vector<std::shared_ptr<MapPointAnnotation>>& annotations);
    const std::vector<std::shared_ptr<MapPointAnnotation>>& annotations() const { return annotations_; }
    // The view shown for a marker (nullptr when the delegate gave none).
    std::shared_ptr<MapAnnotationView> viewForAnnotationOf(const std::shared_ptr<MapPointAnnotation>& annotation) const;
    std::shared_ptr<MapAnnotationView> dequeueReusableAnnotationView(const std::string& identifier);
    void selectAnnotation(const std::shared_ptr<MapPointAnnotation>& annotation, bool animated);
    // What a tap beside a selected marker does: its view is no longer
    // selected, and didDeselectAnnotation hears of it. Nothing for a marker
    // that is not selected.
    void deselectAnnotation(const std::shared_ptr<MapPointAnnotation>& annotation, bool animated);
    std::function<void(SimulatedMapView&, const std::shared_ptr<MapPointAnnotation>&)> didDeselectAnnotation;

    void addOverlay(const std::shared_ptr<MapCircle>& overlay);
    void removeOverlay(const std::shared_ptr<MapCircle>& overlay);
    const std::vector<std::shared_ptr<MapCircle>>& overlays() const { return overlays_; }

    MapCoordinateRegion region() const { return region_; }
    void setRegion(MapCoordinateRegion region, bool animated);
    MapCoordinateRegion regionThatFits(MapCoordinateRegion region) const;
    void setCenterCoordinate(CLLocationCoordinate2D center, bool animated);
    double zoomLevel() const { return zoomLevel_; }
    void setZoomLevel(double level);
    // Regions set so far (for tests: animated or not is not kept).
    int regionChanges() const { return regionChanges_; }

    bool showsUserLocation = false;
    bool showsScale = true;
    bool showsCompass = true;
    int userTrackingMode = 0;
    Size logoSize() const { return { 60, 20 }; }
    // The vendor's logo is the map's own image view, as in the kits; an app
    // that removes it removes the logo. Until a centre is set it sits at the
    // bottom-left corner.
    Point logoCenter() const;
    void setLogoCenter(Point center);
    const std::string& vendorName() const { return vendorName_; }

    // Where a coordinate lies in the view, by the current region.
    Point pointForCoordinate(CLLocationCoordinate2D coordinate) const;

    void layoutSubviews() override;
    void drawContent(Canvas& canvas) const override;

private:
    std::string vendorName_;
    std::shared_ptr<View> logoView_;
    std::optional<Point> logoCenter_;
    std::vector<std::shared_ptr<MapPointAnnotation>> annotations_;
    std::map<const MapPointAnnotation*, std::shared_ptr<MapAnnotationView>> views_;
    std::map<std::string, std::vector<std::shared_ptr<MapAnnotationView>>> reusable_;
    std::vector<std::shared_ptr<MapCircle>> overlays_;
    std::map<const MapCircle*, std::shared_ptr<MapCircleRenderer>> renderers_;
    MapCoordinateRegion region_ { { 39.915, 116.404 }, { 0.05, 0.05 } };
    double zoomLevel_ = 12;
    int regionChanges_ = 0;
};

// The AMap kit's map (GCJ-02), Baidu's (BD-09) and the system's (WGS-84).
class MAMapView : public SimulatedMapView {
public:
    explicit MAMapView(Rect frame = {}) : SimulatedMapView(frame, "高德地图") { }
};
class BMKMapView : public SimulatedMapView {
public:
    explicit BMKMapView(Rect frame = {}) : SimulatedMapView(frame, "百度地图") { }
};
class MKMapView : public SimulatedMapView {
public:
    explicit MKMapView(Rect frame = {}) : SimulatedMapView(frame, "地图") { }
};

using MAPointAnnotation = MapPointAnnotation;
using BMKPointAnnotation = MapPointAnnotation;
using MKPointAnnotation = MapPointAnnotation;
using MAAnnotationView = MapAnnotationView;
using MACircle = MapCircle;
using MACircleRenderer = MapCircleRenderer;

} // namespace platform
