/*
 * Stands in for a map kit's view: it keeps markers, circles and a region, and turns coordinates
 * into view points by simple linear scaling. Adding a marker or a circle asks the app's callback
 * once for its view or renderer, so the callbacks must be set before anything is added. Layout
 * then places the marker views and the logo, while drawing paints the grid and the circles, both
 * through pointForCoordinate(). Views of removed markers go to a pool by reuse identifier, from
 * which the app can take them again.
 */
#include "platform/kits/SimulatedMapView.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"

namespace platform {

namespace {

constexpr double kMetresPerDegree = 111194.9;

// The vendor's name where the kits draw their logo picture.
class MapLogoView : public ImageView {
public:
    explicit MapLogoView(std::string name)
        : ImageView(Rect { 0, 0, 60, 20 }), name_(std::move(name))
    {
        setBackgroundColor({ 0, 0, 0, 0 });
    }
    void drawContent(Canvas& canvas) const override
    {
        canvas.drawText(name_, bounds(), Font::systemFont(11), Color::rgb(120, 120, 120), TextAlignment::Center);
    }

private:
    std::string name_;
};

// A degree of longitude shrinks with the cosine of the latitude: at 60 degrees it is half of one
// at the equator, about 55,597 metres. The floor of one metre keeps divisions by it finite at the
// poles.
double metresPerDegreeOfLongitude(double latitude)
{
    return std::max(1.0, kMetresPerDegree * std::cos(latitude * 3.141592653589793 / 180.0));
}

} // namespace

// For example, 1000 by 1000 metres at latitude 60 gives spans of about 0.0090 degrees of latitude
// and 0.0180 of longitude.
MapCoordinateRegion mapRegionMakeWithDistance(CLLocationCoordinate2D center, double latitudinalMetres,
                                              double longitudinalMetres)
{
    return { center, { latitudinalMetres / kMetresPerDegree, longitudinalMetres / metresPerDegreeOfLongitude(center.latitude) } };
}

MapAnnotationView::MapAnnotationView(std::shared_ptr<MapPointAnnotation> annotation, std::string reuseIdentifier)
    : View({ 0, 0, 24, 32 }), annotation_(annotation), reuseIdentifier_(std::move(reuseIdentifier))
{
    setBackgroundColor({ 0, 0, 0, 0 });
}

// A null image brings the pin back and leaves the frame as it is; an image without an area is kept
// but does not resize the view. Otherwise the origin stays and only the size changes, so the
// marker's foot is at its point again after the map's next layout.
void MapAnnotationView::setImage(std::shared_ptr<Image> image)
{
    image_ = std::move(image);
    if (!image_)
        return;
    const Size size = image_->size();
    if (size.width > 0 && size.height > 0) {
        Rect f = frame();
        f.size = size;
        setFrame(f);
    }
}

void MapAnnotationView::setSelected(bool selected, bool)
{
    selected_ = selected;
}

void MapAnnotationView::drawContent(Canvas& canvas) const
{
    const Rect b = bounds();
    if (image_) {
        canvas.drawImage(*image_, b);
        return;
    }
    // A pin: a round head over a point.
    const Color color = pinColor == 0 ? Color::rgb(230, 60, 50) : Color::rgb(60, 160, 80);
    // In the default 24 by 32 view r is 8: the head fills the square from (4, 2) to (20, 18), and
    // the point runs from y = 12.8, inside the head, down to (12, 32). That bottom centre is the
    // spot layoutSubviews() puts on the coordinate.
    const double r = std::min(b.size.width, b.size.height) / 3;
    Path pin;
    pin.moveTo({ b.size.width / 2, b.size.height });
    pin.lineTo({ b.size.width / 2 - r * 0.6, r * 1.6 });
    pin.lineTo({ b.size.width / 2 + r * 0.6, r * 1.6 });
    pin.close();
    canvas.fillPath(pin, color);
    canvas.fillEllipse({ b.size.width / 2 - r, 2, 2 * r, 2 * r }, color);
    canvas.fillEllipse({ b.size.width / 2 - r / 3, 2 + r * 2 / 3, r * 2 / 3, r * 2 / 3 }, Color::rgb(255, 255, 255));
}

std::shared_ptr<MapCircle> MapCircle::circleWithCenterCoordinate(CLLocationCoordinate2D center, double radius)
{
    auto circle = std::make_shared<MapCircle>();
    circle->coordinate = center;
    circle->radius = radius;
    return circle;
}

SimulatedMapView::SimulatedMapView(Rect frame, std::string vendorName)
    : View(frame), vendorName_(std::move(vendorName))
{
    setBackgroundColor(Color::rgb(240, 237, 229));
    // Markers outside the region are still laid out, at points beyond the bounds, so they have to
    // be clipped.
    setClipsToBounds(true);
    logoView_ = std::make_shared<MapLogoView>(vendorName_);
    addSubview(logoView_);
}

// The default is worked out from the current height at each call, so it follows a resize: in a
// view 300 high it is (30, 290). A centre that was set stays put.
Point SimulatedMapView::logoCenter() const
{
    const Size logo = logoSize();
    return logoCenter_.value_or(Point { logo.width / 2, bounds().size.height - logo.height / 2 });
}

void SimulatedMapView::setLogoCenter(Point center)
{
    logoCenter_ = center;
    setNeedsLayout();
}

// Null and already added markers are ignored. The marker is listed before the callback runs, so
// the callback finds it in annotations(). Without a view it stays listed but nothing is shown for
// it.
void SimulatedMapView::addAnnotation(const std::shared_ptr<MapPointAnnotation>& annotation)
{
    if (!annotation || std::find(annotations_.begin(), annotations_.end(), annotation) != annotations_.end())
        return;
    annotations_.push_back(annotation);
    std::shared_ptr<MapAnnotationView> view = viewForAnnotation ? viewForAnnotation(*this, annotation) : nullptr;
    if (view) {
        // A view from the reuse pool still points to its former marker, and layout takes the
        // position from this link.
        view->setAnnotation(annotation);
        views_[annotation.get()] = view;
        addSubview(view);
    }
    setNeedsLayout();
}

void SimulatedMapView::removeAnnotation(const std::shared_ptr<MapPointAnnotation>& annotation)
{
    auto it = std::find(annotations_.begin(), annotations_.end(), annotation);
    if (it == annotations_.end())
        return;
    annotations_.erase(it);
    if (auto view = views_.find(annotation.get()); view != views_.end()) {
        view->second->removeFromSuperview();
        // Views with an empty identifier are not pooled and are dropped here.
        if (!view->second->reuseIdentifier().empty())
            reusable_[view->second->reuseIdentifier()].push_back(view->second);
        views_.erase(view);
    }
}

void SimulatedMapView::removeAnnotations(const std::vector<std::shared_ptr<MapPointAnnotation>>& annotations)
{
    // Works on a copy because a caller may pass annotations() itself, which each removal changes.
    for (const auto& annotation : std::vector<std::shared_ptr<MapPointAnnotation>>(annotations))
        removeAnnotation(annotation);
}

std::shared_ptr<MapAnnotationView> SimulatedMapView::viewForAnnotationOf(
    const std::shared_ptr<MapPointAnnotation>& annotation) const
{
    auto it = views_.find(annotation.get());
    return it == views_.end() ? nullptr : it->second;
}

// Hands out the view pooled last and takes it off the pool, so two markers cannot share it.
// Returns null when there is none, and the app then makes its own.
std::shared_ptr<MapAnnotationView> SimulatedMapView::dequeueReusableAnnotationView(const std::string& identifier)
{
    auto it = reusable_.find(identifier);
    if (it == reusable_.end() || it->second.empty())
        return nullptr;
    auto view = it->second.back();
    it->second.pop_back();
    return view;
}

// Visits every view, so selecting one marker deselects the others, without a call to
// didDeselectAnnotation. A null marker, or one without a view, clears the selection.
void SimulatedMapView::selectAnnotation(const std::shared_ptr<MapPointAnnotation>& annotation, bool animated)
{
    for (auto& [key, view] : views_)
        view->setSelected(key == annotation.get(), animated);
}

void SimulatedMapView::deselectAnnotation(const std::shared_ptr<MapPointAnnotation>& annotation, bool animated)
{
    if (!annotation)
        return;
    const auto it = views_.find(annotation.get());
    if (it == views_.end() || !it->second->isSelected())
        return;
    // The flag is cleared before the callback, so the callback sees the new state and a repeated
    // deselect from within it does nothing.
    it->second->setSelected(false, animated);
    if (didDeselectAnnotation)
        didDeselectAnnotation(*this, annotation);
}

// A circle without a renderer stays in overlays() but is skipped when drawing.
void SimulatedMapView::addOverlay(const std::shared_ptr<MapCircle>& overlay)
{
    if (!overlay || std::find(overlays_.begin(), overlays_.end(), overlay) != overlays_.end())
        return;
    overlays_.push_back(overlay);
    if (auto renderer = rendererForOverlay ? rendererForOverlay(*this, overlay) : nullptr)
        renderers_[overlay.get()] = renderer;
}

void SimulatedMapView::removeOverlay(const std::shared_ptr<MapCircle>& overlay)
{
    auto it = std::find(overlays_.begin(), overlays_.end(), overlay);
    if (it == overlays_.end())
        return;
    overlays_.erase(it);
    // The map is keyed by address, so an entry left behind could be picked up by a later circle at
    // the same address.
    renderers_.erase(overlay.get());
}

void SimulatedMapView::setRegion(MapCoordinateRegion region, bool)
{
    region_ = regionThatFits(region);
    ++regionChanges_;
    setNeedsLayout();
}

MapCoordinateRegion SimulatedMapView::regionThatFits(MapCoordinateRegion region) const
{
    // The simulation shows whatever it is asked to show.
    return region;
}

// Moves the map but keeps its span, and does not count in regionChanges().
void SimulatedMapView::setCenterCoordinate(CLLocationCoordinate2D center, bool)
{
    region_.center = center;
    setNeedsLayout();
}

// Levels are held to 3 to 20, so 25 becomes 20. The zoom is stored by itself and does not alter
// the region or where markers lie.
void SimulatedMapView::setZoomLevel(double level)
{
    zoomLevel_ = std::clamp(level, 3.0, 20.0);
}

Point SimulatedMapView::pointForCoordinate(CLLocationCoordinate2D coordinate) const
{
    const Size size = bounds().size;
    const double latSpan = region_.span.latitudeDelta > 0 ? region_.span.latitudeDelta : 0.01;
    const double lonSpan = region_.span.longitudeDelta > 0 ? region_.span.longitudeDelta : 0.01;
    return { size.width / 2 + (coordinate.longitude - region_.center.longitude) / lonSpan * size.width,
             size.height / 2 - (coordinate.latitude - region_.center.latitude) / latSpan * size.height };
}

void SimulatedMapView::layoutSubviews()
{
    View::layoutSubviews();
    const Size logo = logoSize();
    const Point logoAt = logoCenter();
    logoView_->setFrame({ logoAt.x - logo.width / 2, logoAt.y - logo.height / 2, logo.width, logo.height });
    for (auto& [annotation, view] : views_) {
        (void)annotation;
        auto marked = view->annotation();
        if (!marked)
            continue;
        const Point at = pointForCoordinate(marked->coordinate);
        const Size size = view->bounds().size;
        // The bottom centre of the view sits on the point, shifted by centerOffset: a 24 by 32
        // view for (100, 200) with no offset gets its origin at (88, 168).
        view->setFrame({ at.x - size.width / 2 + view->centerOffset.x, at.y - size.height + view->centerOffset.y,
                         size.width, size.height });
    }
}

void SimulatedMapView::drawContent(Canvas& canvas) const
{
    const Size size = bounds().size;
    // Streets: a faint grid, so that a PNG reads as a map.
    const Color street = Color::rgb(255, 255, 255);
    // The grid depends on the view's size alone, so it does not move with the region.
    for (double x = 40; x < size.width; x += 80)
        canvas.fillRect({ x, 0, 6, size.height }, street);
    for (double y = 60; y < size.height; y += 110)
        canvas.fillRect({ 0, y, size.width, 6 }, street);
    for (const auto& overlay : overlays_) {
        auto it = renderers_.find(overlay.get());
        if (it == renderers_.end())
            continue;
        const auto& renderer = *it->second;
        const Point centre = pointForCoordinate(overlay->coordinate);
        // The fallback must match the one in pointForCoordinate(), or circles and markers would
        // differ in scale.
        const double latSpan = region_.span.latitudeDelta > 0 ? region_.span.latitudeDelta : 0.01;
        // Both axes use the vertical scale, so the circle stays round whatever the spans: 500
        // metres at a span of 0.05 in a view 800 high is a radius of about 72.
        const double radius = overlay->radius / kMetresPerDegree / latSpan * size.height;
        const Rect box { centre.x - radius, centre.y - radius, 2 * radius, 2 * radius };
        Path circle;
        circle.addEllipse(box);
        canvas.fillPath(circle, renderer.fillColor);
        canvas.strokePath(circle, renderer.strokeColor, renderer.lineWidth);
    }
}

} // namespace platform
