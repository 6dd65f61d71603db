#pragma once
#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/View.h"

#include <optional>

namespace platform {

// Read-only text, measured and drawn through the graphics layer. Plain text
// uses the label's font, colour and alignment; an attributed text carries its
// own. Text shows centred vertically in the bounds, as on the phone.
class Label : public View {
public:
    explicit Label(Rect frame = {});
    ~Label() override;

    const std::string& text() const { return text_; }
    void setText(std::string text);
    // Set: the attributed text wins over text/font/colour; text() follows it.
    const std::optional<AttributedString>& attributedText() const { return attributed_; }
    void setAttributedText(std::optional<AttributedString> text);
    const Font& font() const { return font_; }
    void setFont(Font font);
    Color textColor() const { return textColor_; }
    void setTextColor(Color color) { textColor_ = color; }
    Color highlightedTextColor() const { return highlightedTextColor_; }
    void setHighlightedTextColor(Color color) { highlightedTextColor_ = color; }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool on) { highlighted_ = on; }
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment) { alignment_ = alignment; }
    // 0 = as many as needed.
    int numberOfLines() const { return numberOfLines_; }
    void setNumberOfLines(int lines);
    LineBreakMode lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(LineBreakMode mode);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    double preferredMaxLayoutWidth() const { return preferredMaxLayoutWidth_; }
    void setPreferredMaxLayoutWidth(double width);
    // On: plain text that does not fit the bounds in its lines is drawn in
    // the largest smaller size that fits, down to the minimum scale factor
    // of the font (0: as small as it takes, one point at least).
    bool adjustsFontSizeToFitWidth() const { return adjustsFontSize_; }
    void setAdjustsFontSizeToFitWidth(bool on);
    double minimumScaleFactor() const { return minimumScaleFactor_; }
    void setMinimumScaleFactor(double factor);
    // The font the text is drawn in: the label's own, or the shrunken one.
    Font drawnFont() const;
    // Extra points between the lines of a paragraph (0: the font's own
    // leading). Plain text takes it at once; an attributed text carries its
    // own, which AttributedLabel builds from this when given a text.
    double lineSpacing() const { return lineSpacing_; }
    void setLineSpacing(double points);
    Color shadowColor() const { return textShadowColor_; }
    void setTextShadowColor(Color color) { textShadowColor_ = color; }

    // The text's size in at most size.width (multi-line) as whole points.
    Size sizeThatFits(Size size) const override;
    Size intrinsicContentSize() const override;
    // Where the text sits inside the bounds.
    Rect textRect() const;

    void drawContent(Canvas& canvas) const override;

protected:
    void describe(std::string& line) const override;

private:
    void textChanged();
    // The plain text as drawn with the line spacing, in the given colour.
    AttributedString spacedText(Color color) const;

    std::string text_;
    std::optional<AttributedString> attributed_;
    Font font_ = Font::systemFont(17);
    Color textColor_ = Color::black();
    Color highlightedTextColor_ = Color::black();
    Color textShadowColor_ = Color::clear();
    TextAlignment alignment_ = TextAlignment::Natural;
    int numberOfLines_ = 1;
    LineBreakMode lineBreakMode_ = LineBreakMode::TruncatingTail;
    double preferredMaxLayoutWidth_ = 0;
    bool highlighted_ = false;
    bool enabled_ = true;
    bool adjustsFontSize_ = false;
    double minimumScaleFactor_ = 0;
    double lineSpacing_ = 0;
};

} // namespace platform
