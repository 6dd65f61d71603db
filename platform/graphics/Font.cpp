#include "platform/graphics/Font.h"

namespace platform {

Font::Font(std::string name, double size, bool bold) : name_(std::move(name)), size_(size), bold_(bold) { }
Font Font::systemFont(double size) { return Font(".SFUIText", size, false); }
Font Font::boldSystemFont(double size) { return Font(".SFUIText-Semibold", size, true); }
Font Font::named(const std::string& name, double size)
{
    bool bold = name.find("Bold") != std::string::npos || name.find("Medium") != std::string::npos
        || name.find("Semibold") != std::string::npos;
    return Font(name, size, bold);
}
Font Font::withSize(double size) const { return Font(name_, size, bold_); }
double Font::ascender() const { return size_ * 16 / 17; }
double Font::descender() const { return -size_ * 5 / 17; }
double Font::lineHeight() const { return ascender() - descender(); }

} // namespace platform
