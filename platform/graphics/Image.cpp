#include "platform/graphics/Image.h"

#include <cairo/cairo.h>

namespace platform {

Image::Image(cairo_surface_t* surface, double scale) : surface_(surface), scale_(scale)
{
    pixelWidth_ = cairo_image_surface_get_width(surface);
    pixelHeight_ = cairo_image_surface_get_height(surface);
}
Image::~Image() { cairo_surface_destroy(surface_); }
std::shared_ptr<Image> Image::adoptSurface(cairo_surface_t* surface, double scale)
{
    return std::shared_ptr<Image>(new Image(surface, scale));
}
std::shared_ptr<Image> Image::create(int w, int h, double scale)
{
    return adoptSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(w, 1), std::max(h, 1)), scale > 0 ? scale : 1);
}
std::shared_ptr<Image> Image::solid(Size, Color, double scale) { return create(1, 1, scale); }
std::shared_ptr<Image> Image::fromData(std::string_view, double) { return nullptr; }
std::shared_ptr<Image> Image::fromFile(const std::string&) { return nullptr; }
std::string Image::pngData() const { return {}; }
std::string Image::jpegData(double) const { return {}; }
bool Image::writePng(const std::string&) const { return false; }
std::shared_ptr<Image> Image::scaledTo(Size) const { return nullptr; }
std::shared_ptr<Image> Image::croppedTo(Rect) const { return nullptr; }
Color Image::colorAt(int, int) const { return Color::clear(); }

} // namespace platform
