#include "platform/ui/Label.h"

#include "platform/graphics/Canvas.h"
#include "platform/ui/TextSupport.h"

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
    Size s = attributed_ ? measureAttributed(*attributed_, width, numberOfLines_, lineBreakMode_)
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
    if (attributed_) {
        s = sizeThatFits({ b.width(), 0 });
    } else if (!text_.empty()) {
        // Only what can show in the bounds decides where the text sits.
        double lineHeight = std::max(1.0, font_.lineHeight());
        int fit = int(std::floor(b.height() / lineHeight)) + 1;
        int lines = numberOfLines_ > 0 ? std::min(numberOfLines_, fit) : fit;
        std::string_view t = uitext::visiblePrefix(text_, b.width(), lines, font_.pointSize());
        s = measureText(t, font_, numberOfLines_ == 1 ? 0 : b.width(), numberOfLines_, lineBreakMode_);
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
    // Lines below the bounds never show; do not lay them out.
    double lineHeight = std::max(1.0, font_.lineHeight());
    int fit = int(std::floor(r.height() / lineHeight)) + 1;
    std::string_view text = uitext::visiblePrefix(text_, r.width(), lines > 0 ? std::min(lines, fit) : fit, font_.pointSize());
    Color color = highlighted_ ? highlightedTextColor_ : textColor_;
    if (!enabled_)
        color = color.withAlpha(color.a * 0.5);
    if (!textShadowColor_.isClear())
        canvas.drawText(text, r.offsetBy(0, -1), font_, textShadowColor_, alignment_, lines, lineBreakMode_);
    canvas.drawText(text, r, font_, color, alignment_, lines, lineBreakMode_);
}

void Label::describe(std::string& line) const
{
    if (!text_.empty())
        line += " text=" + uitext::quoted(text_);
    View::describe(line);
}

} // namespace platform
