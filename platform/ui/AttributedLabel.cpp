/*
 * Draws attributed text with tappable links, which are kept beside the text as ranges with a
 * style. Setting a text drops the links, so addLinks has to come after it. Drawing merges the link
 * styles into a copy made by styledText, while hit testing uses the plain text; both place it
 * through layoutInBounds, so taps land where the text was drawn. A touch picks activeLink_ when it
 * begins, may lose it while moving, and reports it through onSelectLink when it ends.
 */
#include "platform/ui/AttributedLabel.h"

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/AttributedStringCursor.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace platform {

namespace {

constexpr Color kDefaultLinkColor = Color::rgb(0, 0, 238);

// The smallest line of the text: enough lines of it to fill a height are
// the most that can ever show there.
double smallestLineHeight(const AttributedString& text, const Font& fallback)
{
    double least = fallback.lineHeight();
    for (const auto& run : text.runs()) {
        if (!run.placeholder)
            least = std::min(least, run.attributes.font.lineHeight());
    }
    // layoutInBounds divides by this, so it never goes below 1.
    return std::max(1.0, least);
}

// Font and spacing stay untouched, which lets hit testing lay out the text without link styles. A
// missing colour or a clear background leaves the text's own, but the underline is always
// replaced.
void applyLinkStyle(TextAttributes& a, const LinkStyle& style)
{
    if (style.color)
        a.color = *style.color;
    a.underline = style.underline;
    if (!style.background.isClear())
        a.background = style.background;
}

} // namespace

AttributedLabel::AttributedLabel(Rect frame)
    : Label(frame)
{
    AttributedLabel::commonInit();
}

AttributedLabel::~AttributedLabel() = default;

void AttributedLabel::commonInit()
{
    // Unlike a plain label it takes touches: its links are tapped.
    setUserInteractionEnabled(true);
    dropLinks();
    linkStyle_ = { kDefaultLinkColor, true, Color::clear() };
    activeLinkStyle_ = { Color::rgb(255, 0, 0), true, Color::clear() };
    inactiveLinkStyle_ = { Color::white(0.5), false, Color::clear() };
}

void AttributedLabel::setText(std::string text)
{
    setTextApplyingLabelAttributes(AttributedString(text));
}

void AttributedLabel::setAttributedText(std::optional<AttributedString> text)
{
    // The old ranges belong to the old text and could reach past the end of the new one.
    dropLinks();
    Label::setAttributedText(std::move(text));
}

// Overwrites font, colour, alignment and line spacing over the whole text; its other attributes,
// such as underline and background, stay.
void AttributedLabel::setTextApplyingLabelAttributes(AttributedString text)
{
    TextAttributes label;
    label.font = font();
    label.color = textColor();
    label.alignment = textAlignment();
    label.lineSpacing = lineSpacing();
    // The multiple is turned into extra spacing: 1.5 at a line height of 20 asks for 10, and the
    // larger of that and the label's own spacing wins. A multiple of 1 or less, or one that is not
    // finite, adds nothing.
    if (lineHeightMultiple_ > 1 && std::isfinite(lineHeightMultiple_))
        label.lineSpacing = std::max(label.lineSpacing, (lineHeightMultiple_ - 1) * font().lineHeight());
    text.addAttributes(0, text.length(), [&label](TextAttributes& a) {
        a.font = label.font;
        a.color = label.color;
        a.alignment = label.alignment;
        a.lineSpacing = label.lineSpacing;
    });
    setAttributedText(std::move(text));
}

void AttributedLabel::dropLinks()
{
    links_.clear();
    activeLink_.reset();
}

void AttributedLabel::addLinks(const std::vector<TextCheckingResult>& results, const LinkStyle& style)
{
    const std::size_t length = attributedText() ? attributedText()->length() : 0;
    for (const auto& result : results) {
        // Ranges are cut to the text: in a text of length 10, location 8 with length 5 becomes 8
        // with 2, while location 12 ends up empty and is skipped. Subtracting from the length
        // avoids overflow in location plus length.
        Utf16Range range = result.range;
        range.location = std::min(range.location, length);
        range.length = std::min(range.length, length - range.location);
        if (range.length == 0)
            continue;
        Link link { result, style };
        // The stored result carries the cut range, and that is what onSelectLink receives.
        link.result.range = range;
        links_.push_back(std::move(link));
    }
}

// The pointer leads into links_, so it is good only until the links change.
const AttributedLabel::Link* AttributedLabel::activeLink() const
{
    if (!activeLink_ || *activeLink_ >= links_.size())
        return nullptr;
    return &links_[*activeLink_];
}

void AttributedLabel::setTextInsets(EdgeInsets insets)
{
    textInsets_ = insets;
    invalidateIntrinsicContentSize();
    setNeedsLayout();
}

AttributedString AttributedLabel::styledText() const
{
    if (!attributedText())
        return {};
    const AttributedString& base = *attributedText();
    if (links_.empty())
        return base;
    // One pass over the text between the links' edges, however many links
    // there are; where links overlap, the later one's style wins.
    struct Edge {
        std::size_t at;
        bool starts;
        std::size_t link;
    };
    std::vector<Edge> edges;
    edges.reserve(links_.size() * 2);
    for (std::size_t i = 0; i < links_.size(); ++i) {
        edges.push_back({ links_[i].result.range.location, true, i });
        edges.push_back({ links_[i].result.range.end(), false, i });
    }
    // Position alone is enough to sort by: edges at the same place are handled together before
    // more text is copied, and no stored link is empty, so none starts and ends at one place.
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.at < b.at; });
    AttributedString out;
    AttributedStringCursor cursor(base);
    // Ordered by link index, so styles are applied in the order of adding.
    std::set<std::size_t> active;
    auto styleOf = [this](std::size_t i) -> const LinkStyle& {
        // A disabled label shows every link as inactive, even one being touched.
        return !isEnabled() ? inactiveLinkStyle_ : activeLink_ == i ? activeLinkStyle_ : links_[i].style;
    };
    // Links over 2 to 6 and 4 to 8 cut a text of length 10 into 0-2 plain, 2-4 first link, 4-6
    // both, 6-8 second link; the rest is copied plain after the loop.
    for (std::size_t e = 0; e < edges.size();) {
        std::size_t at = edges[e].at;
        if (active.empty())
            cursor.copyTo(out, at);
        else
            cursor.copyTo(out, at, [&](TextAttributes& a) {
                for (std::size_t i : active)
                    applyLinkStyle(a, styleOf(i));
            });
        for (; e < edges.size() && edges[e].at == at; ++e) {
            if (edges[e].starts)
                active.insert(edges[e].link);
            else
                active.erase(edges[e].link);
        }
    }
    cursor.copyTo(out, base.length());
    return out;
}

// Returns the layout with its origin in the label. Callers add the origin to draw and subtract it
// from a touch.
std::pair<std::unique_ptr<TextLayout>, Point> AttributedLabel::layoutInBounds(const AttributedString& text) const
{
    Rect area = bounds().inset(textInsets_);
    // Lines below the bounds never show: leave them out of the layout.
    double fit = std::floor(std::max(0.0, area.height()) / smallestLineHeight(text, font())) + 1;
    // An area 50 high with lines of 20 gives 3, so a line that shows only in part is kept. The cap
    // comes before the cast because converting a double too large for int is undefined.
    int fitLines = int(std::min(fit, 1e6));
    int maxLines = numberOfLines() > 0 ? std::min(numberOfLines(), fitLines) : fitLines;
    auto layout = std::make_unique<TextLayout>(text, std::max(0.0, area.width()), maxLines, lineBreakMode());
    // Centred vertically in what the insets leave, as a plain label is.
    double free = area.height() - layout->size().height;
    // Text taller than the area starts at its top instead of moving above it.
    Point origin { area.x(), area.y() + std::max(0.0, free / 2) };
    return { std::move(layout), origin };
}

std::optional<std::size_t> AttributedLabel::linkIndexAtPoint(Point point) const
{
    if (links_.empty() || !attributedText())
        return std::nullopt;
    auto [layout, origin] = layoutInBounds(*attributedText());
    auto index = layout->characterIndexAt({ point.x - origin.x, point.y - origin.y });
    if (!index)
        return std::nullopt;
    // Ranges are half open: a link at 4 with length 3 answers for 4, 5 and 6. Where links overlap,
    // the one added first takes the tap.
    for (std::size_t i = 0; i < links_.size(); ++i) {
        const Utf16Range& r = links_[i].result.range;
        if (*index >= r.location && *index < r.end())
            return i;
    }
    return std::nullopt;
}

std::vector<Rect> AttributedLabel::rectsForRange(Utf16Range range) const
{
    if (!attributedText())
        return {};
    auto [layout, origin] = layoutInBounds(*attributedText());
    std::vector<Rect> rects = layout->rectsForRange(range.location, range.length);
    for (auto& r : rects)
        r = r.offsetBy(origin.x, origin.y);
    return rects;
}

Size AttributedLabel::sizeThatFits(Size size) const
{
    if (!attributedText() || attributedText()->empty())
        return { 0, 0 };
    // The text takes the width given; the insets come on top of it.
    double width = numberOfLines() == 1 ? 0 : std::max(0.0, size.width);
    const AttributedString& text = *attributedText();
    // Most texts are one font throughout: the plain measurer sizes those
    // exactly as the layout would, without laying them out.
    const auto& runs = text.runs();
    // A placeholder, a second font or any line spacing sends the text to the attributed measurer
    // instead.
    const bool plain = std::all_of(runs.begin(), runs.end(), [&runs](const AttributedString::Run& run) {
        return !run.placeholder && run.attributes.font == runs.front().attributes.font && run.attributes.lineSpacing == 0;
    });
    Size s = plain ? measureText(text.text(), runs.front().attributes.font, width, numberOfLines(), lineBreakMode())
                   : measureAttributed(text, width, numberOfLines(), lineBreakMode());
    // Rounded up, since a label cut to a fraction less than its text could wrap or truncate it:
    // 100.2 becomes 101.
    return { std::ceil(s.width) + textInsets_.left + textInsets_.right,
        std::ceil(s.height) + textInsets_.top + textInsets_.bottom };
}

void AttributedLabel::drawContent(Canvas& canvas) const
{
    if (!attributedText() || attributedText()->empty())
        return;
    AttributedString text = styledText();
    auto [layout, origin] = layoutInBounds(text);
    canvas.drawLayout(*layout, origin);
    for (const auto& box : layout->placeholders()) {
        // An image belongs to the run that starts at the box's index. Runs come in order of
        // location, so the search ends once one starts beyond it.
        for (const auto& run : text.runs()) {
            if (run.location == box.index && run.placeholder && run.placeholder->image) {
                canvas.drawImage(*run.placeholder->image, box.rect.offsetBy(origin.x, origin.y));
                break;
            }
            if (run.location > box.index)
                break;
        }
    }
    drawFrame(canvas, *layout, origin);
}

// Draws nothing here. drawContent calls it last, with the layout and origin just used, so anything
// drawn here lies over text and images.
void AttributedLabel::drawFrame(Canvas&, const TextLayout&, Point) const { }

void AttributedLabel::touchesBegan(const std::vector<Touch>& touches)
{
    activeLink_.reset();
    if (!touches.empty())
        activeLink_ = linkIndexAtPoint(touches.front().locationIn(this));
    // A touch that begins on a link is kept from the base class; one that begins elsewhere is
    // passed on.
    if (!activeLink_)
        Label::touchesBegan(touches);
}

void AttributedLabel::touchesMoved(const std::vector<Touch>& touches)
{
    if (activeLink_) {
        // Sliding off the link lets it go; coming back does not take it again.
        if (touches.empty() || linkIndexAtPoint(touches.front().locationIn(this)) != activeLink_)
            activeLink_.reset();
        return;
    }
    Label::touchesMoved(touches);
}

void AttributedLabel::touchesEnded(const std::vector<Touch>& touches)
{
    const Link* link = activeLink();
    if (!link) {
        Label::touchesEnded(touches);
        return;
    }
    // The result is copied and the link let go before the callback runs, because the callback may
    // set a new text, which empties links_ and leaves the pointer dangling.
    TextCheckingResult result = link->result;
    activeLink_.reset();
    if (onSelectLink)
        onSelectLink(*this, result);
}

void AttributedLabel::touchesCancelled(const std::vector<Touch>& touches)
{
    // Remembered before the reset, since the base class is told only of touches that held no link.
    bool hadLink = activeLink_.has_value();
    activeLink_.reset();
    if (!hadLink)
        Label::touchesCancelled(touches);
}

} // namespace platform
