#include "platform/ui/Label.h"

#include "platform/graphics/Canvas.h"
#include "platform/ui/TextSupport.h"

#include <algorithm>
#include <cmath>

namespace platform {

Label::Label(Rect frame)
    : View(frame)
{
    setUserInteractionEnabled(false);
    setOpaque(false);
}

Label::~Label() = default;

void Label::setText(std::string text)
{
    text_ = std::move(text);
    attributed_.reset();
    textChanged();
}

void Label::setAttributedText(std::optional<AttributedString> text)
{
    attributed_ = std::move(text);
    text_ = attributed_ ? attributed_->text() : std::string();
    textChanged();
}

void Label::setFont(Font font)
{
    font_ = std::move(font);
    textChanged();
}

void Label::setNumberOfLines(int lines)
{
    numberOfLines_ = std::max(0, lines);
    textChanged();
}

void Label::setLineBreakMode(LineBreakMode mode)
{
    lineBreakMode_ = mode;
    textChanged();
}

void Label::setPreferredMaxLayoutWidth(double width)
{
    preferredMaxLayoutWidth_ = width;
    textChanged();
}

void Label::setAdjustsFontSizeToFitWidth(bool on)
{
    adjustsFontSize_ = on;
    setNeedsDisplay();
}

void Label::setMinimumScaleFactor(double factor)
{
    minimumScaleFactor_ = std::clamp(std::isfinite(factor) ? factor : 0.0, 0.0, 1.0);
    setNeedsDisplay();
}

void Label::setLineSpacing(double points)
{
    lineSpacing_ = std::isfinite(points) ? std::clamp(points, 0.0, 10000.0) : 0;
    textChanged();
    setNeedsDisplay();
}

AttributedString Label::spacedText(Color color) const
{
    TextAttributes attributes;
    attributes.font = font_;
    attributes.color = color;
    attributes.lineSpacing = lineSpacing_;
    attributes.alignment = alignment_;
    return AttributedString(text_, attributes);
}

Font Label::drawnFont() const
{
    const Rect b = bounds();
    // Shrinking to fit is for plain lines at the font's own leading.
    if (!adjustsFontSize_ || attributed_ || lineSpacing_ > 0 || text_.empty() || b.width() <= 0)
        return font_;
    // The text fits when one line is no wider than the bounds, or when
    // several wrap within the allowed lines and the bounds' height. A text
    // with more characters than could show at a size is not laid out at all,
    // so a huge text costs no more than a short one.
    auto fits = [&](const Font& font) {
        const int lines = numberOfLines_ > 0 ? numberOfLines_
                                             : int(std::floor(b.height() / std::max(1.0, font.lineHeight()))) + 1;
        if (uitext::visiblePrefix(text_, b.width(), lines, font.pointSize()).size() < text_.size())
            return false;
        if (numberOfLines_ == 1)
            return measureText(text_, font, 0, 1, lineBreakMode_).width <= b.width();
        const Size all = measureText(text_, font, b.width(), 0, LineBreakMode::WordWrap);
        if (numberOfLines_ > 0
            && all.height > measureText(text_, font, b.width(), numberOfLines_, LineBreakMode::WordWrap).height)
            return false;
        return all.height <= b.height();
    };
    if (fits(font_))
        return font_;
    // Every size tried costs the text engine a font of its own the first
    // time the process meets it, so the search starts where the text's
    // natural width says it should fit and walks a tenth-of-a-point grid
    // from there: usually two sizes, never more than a halving search.
    const double size = font_.pointSize();
    const double smallest = std::max(1.0, size * minimumScaleFactor_);
    const int lowest = int(std::ceil(smallest * 10 - 1e-6));
    const int highest = int(std::ceil(size * 10 - 1e-6)) - 1;
    // Nothing that long shows even at the smallest size: no layout at all.
    const double smallestLineHeight = font_.lineHeight() * smallest / size * 0.9;
    const int smallestLines = numberOfLines_ > 0 ? numberOfLines_
                                                 : int(std::floor(b.height() / std::max(1.0, smallestLineHeight))) + 1;
    if (highest < lowest || uitext::visiblePrefix(text_, b.width(), smallestLines, smallest).size() < text_.size())
        return font_.withSize(smallest);
    auto fitsAt = [&](int tenths) { return fits(font_.withSize(tenths / 10.0)); };
    const double natural = std::max(1.0, measureText(text_, font_, 0, 1, lineBreakMode_).width);
    // One line holds the whole text when it is no wider than the bounds; k
    // lines hold about k widths' worth but need k line heights.
    double guess = size * b.width() / natural;
    if (numberOfLines_ != 1) {
        const double lineHeight = std::max(1.0, font_.lineHeight());
        const int most = numberOfLines_ > 0 ? numberOfLines_ : 64;
        guess = 0;
        for (int k = 1; k <= most; ++k)
            guess = std::max(guess, std::min(size * k * b.width() / natural, size * b.height() / (k * lineHeight)));
    }
    int good = -1, bad = -1;
    const int start = std::clamp(int(std::floor(guess * 10)), lowest, highest);
    if (fitsAt(start)) {
        good = start;
        for (int step = 1; good < highest; step *= 2) {
            const int next = std::min(highest, good + step);
            if (!fitsAt(next)) {
                bad = next;
                break;
            }
            good = next;
        }
        if (bad < 0)
            return font_.withSize(good / 10.0);
    } else {
        bad = start;
        for (int step = 1; bad > lowest; step *= 2) {
            const int next = std::max(lowest, bad - step);
            if (fitsAt(next)) {
                good = next;
                break;
            }
            bad = next;
        }
        if (good < 0)
            return font_.withSize(smallest);
    }
    while (bad - good > 1) {
        const int middle = (good + bad) / 2;
        (fitsAt(middle) ? good : bad) = middle;
    }
    return font_.withSize(good / 10.0);
}

void Label::textChanged()
{
    invalidateIntrinsicContentSize();
    setNeedsLayout();
}

Size Label::sizeThatFits(Size size) const
{
    if (text_.empty())
        return { 0, 0 };
    // One line never wraps; more lines wrap at the given width.
    double width = numberOfLines_ == 1 ? 0 : std::max(0.0, size.width);
    // With a line limit only the text that fits those lines matters.
    std::string_view text = numberOfLines_ > 1 ? uitext::visiblePrefix(text_, width, numberOfLines_, font_.pointSize()) : text_;
    Size s = attributed_      ? measureAttributed(*attributed_, width, numberOfLines_, lineBreakMode_)
        : lineSpacing_ > 0 ? measureAttributed(spacedText(textColor_), width, numberOfLines_, lineBreakMode_)
                           : measureText(text, font_, width, numberOfLines_, lineBreakMode_);
    return { std::ceil(s.width), std::ceil(s.height) };
}

Size Label::intrinsicContentSize() const
{
    double width = preferredMaxLayoutWidth_ > 0 ? preferredMaxLayoutWidth_ : 0;
    return sizeThatFits({ width, 0 });
}

Rect Label::textRect() const
{
    Rect b = bounds();
    Size s;
    if (attributed_ || lineSpacing_ > 0) {
        s = sizeThatFits({ b.width(), 0 });
    } else if (!text_.empty()) {
        // Only what can show in the bounds decides where the text sits.
        const Font font = drawnFont();
        double lineHeight = std::max(1.0, font.lineHeight());
        int fit = int(std::floor(b.height() / lineHeight)) + 1;
        int lines = numberOfLines_ > 0 ? std::min(numberOfLines_, fit) : fit;
        std::string_view t = uitext::visiblePrefix(text_, b.width(), lines, font.pointSize());
        s = measureText(t, font, numberOfLines_ == 1 ? 0 : b.width(), numberOfLines_, lineBreakMode_);
        s.height = std::ceil(s.height);
    }
    double h = std::min(s.height, b.height());
    return Rect(0, std::max(0.0, (b.height() - h) / 2), b.width(), h);
}

void Label::drawContent(Canvas& canvas) const
{
    if (text_.empty())
        return;
    Rect r = textRect();
    int lines = numberOfLines_;
    if (attributed_) {
        canvas.drawAttributed(*attributed_, r, lines, lineBreakMode_);
        return;
    }
    Color color = highlighted_ ? highlightedTextColor_ : textColor_;
    if (!enabled_)
        color = color.withAlpha(color.a * 0.5);
    if (lineSpacing_ > 0) {
        canvas.drawAttributed(spacedText(color), r, lines, lineBreakMode_);
        return;
    }
    // Lines below the bounds never show; do not lay them out.
    const Font font = drawnFont();
    double lineHeight = std::max(1.0, font.lineHeight());
    int fit = int(std::floor(r.height() / lineHeight)) + 1;
    std::string_view text = uitext::visiblePrefix(text_, r.width(), lines > 0 ? std::min(lines, fit) : fit, font.pointSize());
    if (!textShadowColor_.isClear())
        canvas.drawText(text, r.offsetBy(0, -1), font, textShadowColor_, alignment_, lines, lineBreakMode_);
    canvas.drawText(text, r, font, color, alignment_, lines, lineBreakMode_);
}

void Label::describe(std::string& line) const
{
    if (!text_.empty())
        line += " text=" + uitext::quoted(text_);
    View::describe(line);
}

} // namespace platform
