#include "platform/graphics/Canvas.h"

#include <cairo/cairo.h>

namespace platform {

void Path::moveTo(Point) { }
void Path::lineTo(Point) { }
void Path::curveTo(Point, Point, Point) { }
void Path::arc(Point, double, double, double, bool) { }
void Path::addRect(const Rect&) { }
void Path::addRoundedRect(const Rect&, double) { }
void Path::addEllipse(const Rect&) { }
void Path::close() { }

Canvas::Canvas(Size points, double scale) : size_(points), scale_(scale) { }
Canvas::Canvas(const Image& image) : size_(image.size()), scale_(image.scale()) { }
Canvas::~Canvas() { }
void Canvas::save() { }
void Canvas::restore() { }
void Canvas::translate(double, double) { }
void Canvas::scale(double, double) { }
void Canvas::setAlpha(double a) { alpha_ = a; }
double Canvas::alpha() const { return alpha_; }
void Canvas::clipRect(const Rect&) { }
void Canvas::clipRoundedRect(const Rect&, double) { }
void Canvas::clipPath(const Path&, bool) { }
void Canvas::clear(Color) { }
void Canvas::fillRect(const Rect&, Color) { }
void Canvas::strokeRect(const Rect&, Color, double) { }
void Canvas::fillRoundedRect(const Rect&, double, Color) { }
void Canvas::strokeRoundedRect(const Rect&, double, Color, double) { }
void Canvas::fillEllipse(const Rect&, Color) { }
void Canvas::fillPath(const Path&, Color, bool) { }
void Canvas::strokePath(const Path&, Color, double, const std::vector<double>&) { }
void Canvas::drawLine(Point, Point, Color, double) { }
void Canvas::drawImage(const Image&, const Rect&) { }
void Canvas::drawText(std::string_view, const Rect&, const Font&, Color, TextAlignment, int, LineBreakMode) { }
void Canvas::drawAttributed(const AttributedString&, const Rect&, int, LineBreakMode, const PlaceholderPainter&) { }
void Canvas::drawLayout(const TextLayout&, Point, const PlaceholderPainter&) { }
std::shared_ptr<Image> Canvas::makeImage() const { return Image::create(1, 1, scale_); }
bool Canvas::writePng(const std::string&) const { return false; }
void Canvas::replay(const Path&) { }
void Canvas::setColor(Color) { }
void Canvas::paintCurrent(bool, bool) { }

} // namespace platform
