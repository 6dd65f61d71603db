#pragma once
#include "platform/foundation/Utf16.h"
#include "platform/ui/Label.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class TextLayout;

// A range of a text found to mean something. Correction results carry what
// the range stands for in replacementString; the others keep the matched text
// there too, so a tap handler always has a text to work with.
struct TextCheckingResult {
    enum class Type : std::uint64_t {
        Link = 1ull << 5,
        Correction = 1ull << 9,
        PhoneNumber = 1ull << 11,
    };
    Type type = Type::Link;
    Utf16Range range;
    std::string replacementString;

    bool operator==(const TextCheckingResult&) const = default;
};

// How links draw over the text's own attributes: a colour left unset keeps
// the text's colour; a clear background draws none.
struct LinkStyle {
    std::optional<Color> color;
    bool underline = false;
    Color background = Color::clear();

    bool operator==(const LinkStyle&) const = default;
};

// A label whose attributed text carries links: ranges drawn in a link style
// that the user can tap. The link under the finger while it is down is the
// active link and draws in the active style; lifting the finger on it reports
// the link through onSelectLink. Inline pictures of the text (placeholders
// carrying an image) are drawn in their boxes. Main thread only.
//
// Giving the label a text drops its links and its active link; whoever adds
// links adds them after the text.
class AttributedLabel : public Label {
public:
    struct Link {
        TextCheckingResult result;
        LinkStyle style;
    };

    explicit AttributedLabel(Rect frame = {});
    ~AttributedLabel() override;

    // Back to the label's first state: taking touches, no links, no active
    // link, the default link styles (blue underlined, red while touched, grey
    // while disabled).
    // Subclasses extend it and call it again to restyle.
    virtual void commonInit();

    // --- Text ---
    // A plain text in the label's font, colour and alignment.
    void setText(std::string text);
    // Shown with the attributes it carries.
    void setAttributedText(std::optional<AttributedString> text);
    // The label's font, colour, alignment and line spacing (the larger of
    // lineSpacing() and what the line-height multiple adds) laid over every
    // run first; placeholders keep their boxes. The spacing is taken here:
    // set it before the text.
    void setTextApplyingLabelAttributes(AttributedString text);

    // --- Links ---
    const std::vector<Link>& links() const { return links_; }
    // Ranges are clamped to the shown text; an empty range adds nothing.
    void addLinks(const std::vector<TextCheckingResult>& results, const LinkStyle& style);
    void addLink(const TextCheckingResult& result, const LinkStyle& style) { addLinks({ result }, style); }
    const LinkStyle& linkStyle() const { return linkStyle_; }
    void setLinkStyle(LinkStyle style) { linkStyle_ = std::move(style); }
    const LinkStyle& activeLinkStyle() const { return activeLinkStyle_; }
    void setActiveLinkStyle(LinkStyle style) { activeLinkStyle_ = std::move(style); }
    // Used instead of the link's own style while the label is disabled.
    const LinkStyle& inactiveLinkStyle() const { return inactiveLinkStyle_; }
    void setInactiveLinkStyle(LinkStyle style) { inactiveLinkStyle_ = std::move(style); }
    // The link under the finger; nothing while no finger is down on one.
    const Link* activeLink() const;
    void setActiveLink(std::optional<std::size_t> index) { activeLink_ = index; }
    // The link whose characters are under a point of the label's bounds.
    std::optional<std::size_t> linkIndexAtPoint(Point point) const;
    // Where the characters of a range of the shown text are, in the label's
    // bounds: one rectangle per line they are on.
    std::vector<Rect> rectsForRange(Utf16Range range) const;

    // Reported when a touch that began on a link ends on it.
    std::function<void(AttributedLabel&, const TextCheckingResult&)> onSelectLink;

    // --- Layout ---
    EdgeInsets textInsets() const { return textInsets_; }
    void setTextInsets(EdgeInsets insets);
    double lineHeightMultiple() const { return lineHeightMultiple_; }
    void setLineHeightMultiple(double multiple) { lineHeightMultiple_ = multiple; }

    Size sizeThatFits(Size size) const override;
    void drawContent(Canvas& canvas) const override;

    void touchesBegan(const std::vector<Touch>& touches) override;
    void touchesMoved(const std::vector<Touch>& touches) override;
    void touchesEnded(const std::vector<Touch>& touches) override;
    void touchesCancelled(const std::vector<Touch>& touches) override;

protected:
    // Runs after the text of a draw is shown, with the layout drawn and the
    // point its top-left corner sits at in the label.
    virtual void drawFrame(Canvas& canvas, const TextLayout& layout, Point origin) const;

private:
    // The text laid out as it shows in the current bounds, and where the
    // layout's top-left corner sits.
    std::pair<std::unique_ptr<TextLayout>, Point> layoutInBounds(const AttributedString& text) const;
    AttributedString styledText() const;
    void dropLinks();

    std::vector<Link> links_;
    std::optional<std::size_t> activeLink_;
    LinkStyle linkStyle_;
    LinkStyle activeLinkStyle_;
    LinkStyle inactiveLinkStyle_;
    EdgeInsets textInsets_;
    double lineHeightMultiple_ = 1;
};

} // namespace platform
