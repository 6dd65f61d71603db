#include "platform/graphics/Font.h"

#include <map>
#include <mutex>

#include "platform/graphics/TextEngine.h"
#include "platform/graphics/TextLayout.h"

namespace platform {

namespace {

constexpr const char* kSystemName = ".SFUIText";
constexpr const char* kBoldSystemName = ".SFUIText-Semibold";

struct Metrics {
    double ascent = 0;
    double descent = 0;
};

// Metrics depend only on weight and size; labels ask for them on every
// layout pass, so they are computed once per process.
Metrics metricsFor(const Font& font)
{
    static std::mutex mutex;
    static std::map<std::pair<bool, double>, Metrics> cache;
    double size = TextEngine::usableSize(font.pointSize());
    auto key = std::make_pair(font.isBold(), size);
    {
        std::lock_guard lock(mutex);
        auto it = cache.find(key);
        if (it != cache.end())
            return it->second;
    }
    Metrics m;
    // The line box of a laid-out line is what labels size to, so take the
    // metrics from one rather than from the font's nominal values.
    PangoLayout* layout = TextEngine::scratchLayout();
    pango_layout_set_font_description(layout, TextEngine::fontDescription(font));
    pango_layout_set_text(layout, "X", 1);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    double baseline = TextEngine::toPoints(pango_layout_get_baseline(layout));
    m.ascent = baseline;
    m.descent = TextEngine::toPoints(logical.height) - baseline;
    pango_layout_set_text(layout, "", 0);
    std::lock_guard lock(mutex);
    cache.emplace(key, m);
    return m;
}

} // namespace

Font::Font(std::string name, double size, bool bold) : name_(std::move(name)), size_(size), bold_(bold) { }

Font Font::systemFont(double size) { return Font(kSystemName, size, false); }

Font Font::boldSystemFont(double size) { return Font(kBoldSystemName, size, true); }

Font Font::named(const std::string& name, double size)
{
    bool bold = name.find("Bold") != std::string::npos || name.find("Medium") != std::string::npos
        || name.find("Semibold") != std::string::npos;
    return Font(name, size, bold);
}

Font Font::withSize(double size) const { return Font(name_, size, bold_); }

double Font::ascender() const { return metricsFor(*this).ascent; }

double Font::descender() const { return -metricsFor(*this).descent; }

double Font::lineHeight() const
{
    Metrics m = metricsFor(*this);
    return m.ascent + m.descent;
}

std::function<void()> fontPreparationForThisThread(std::vector<Font> fonts, std::string sample)
{
    return TextEngine::preparationForThisThread([fonts = std::move(fonts), sample = std::move(sample)] {
        for (const auto& font : fonts) {
            font.lineHeight();
            measureText(sample, font, 0);
        }
    });
}

} // namespace platform
