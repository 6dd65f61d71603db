#include "platform/graphics/TextLayout.h"

namespace platform {

AttributedString::AttributedString(std::string_view text, const TextAttributes& attributes) { append(text, attributes); }
void AttributedString::append(std::string_view, const TextAttributes&) { }
void AttributedString::append(const AttributedString&) { }
void AttributedString::appendPlaceholder(Size, std::string, double, const TextAttributes&) { }
TextAttributes AttributedString::attributesAt(std::size_t) const { return {}; }
void AttributedString::addAttributes(std::size_t, std::size_t, const std::function<void(TextAttributes&)>&) { }
void AttributedString::setAttributes(std::size_t, std::size_t, const TextAttributes&) { }
AttributedString AttributedString::substring(std::size_t, std::size_t) const { return {}; }

Size measureText(std::string_view, const Font&, double, int, LineBreakMode) { return {}; }
Size measureAttributed(const AttributedString&, double, int, LineBreakMode) { return {}; }

struct TextLayout::Impl { };
TextLayout::TextLayout(const AttributedString& text, double, int, LineBreakMode, TextAlignment) : text_(text) { }
TextLayout::TextLayout(std::string_view text, const Font& font, double, int, LineBreakMode, TextAlignment)
    : text_(text, TextAttributes { font })
{
}
TextLayout::~TextLayout() = default;
Size TextLayout::size() const { return {}; }
int TextLayout::lineCount() const { return 0; }
std::vector<Rect> TextLayout::lineRects() const { return {}; }
double TextLayout::baseline(int) const { return 0; }
std::pair<std::size_t, std::size_t> TextLayout::lineRange(int) const { return {}; }
bool TextLayout::isTruncated() const { return false; }
std::optional<std::size_t> TextLayout::characterIndexAt(Point) const { return {}; }
std::vector<Rect> TextLayout::rectsForRange(std::size_t, std::size_t) const { return {}; }
std::vector<TextLayout::PlaceholderBox> TextLayout::placeholders() const { return {}; }

} // namespace platform
