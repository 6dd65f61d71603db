#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"

struct _cairo;

namespace platform {

class Image;

// Wrapping and truncation. WordWrap breaks between words (and between any two
// Chinese characters), falling back to characters for a word wider than the
// line; CharWrap breaks between any characters. Clip and the truncating modes
// wrap like WordWrap and differ only on the last line that maxLines (or the
// drawing rectangle's height) leaves visible: clipped, or shortened with "…".
enum class LineBreakMode { WordWrap, CharWrap, Clip, TruncatingHead, TruncatingTail, TruncatingMiddle };

// Natural is Left for the texts this product shows.
enum class TextAlignment { Left, Center, Right, Justified, Natural };

struct TextAttributes {
    Font font;
    Color color = Color::black();
    bool underline = false;
    Color background = Color::clear(); // drawn behind the glyphs of the run
    double lineSpacing = 0;            // extra points between lines of the paragraph
    TextAlignment alignment = TextAlignment::Natural;
    bool strikethrough = false;        // one line through the middle of the glyphs

    bool operator==(const TextAttributes&) const = default;
};

// Text with attributes over ranges, indexed in UTF-16 units as the product's
// ranges are. Invalid UTF-8 is replaced by U+FFFD on the way in, so text() is
// always valid UTF-8. A copyable value.
class AttributedString {
public:
    // One object replacement character (U+FFFC) that takes the space of an
    // inline image: `size.height - descent` above the baseline, `descent` below.
    struct Placeholder {
        Size size;
        std::string tag;
        double descent = 0;
        std::shared_ptr<const Image> image; // an attachment's picture, drawn by the view showing the text
        bool operator==(const Placeholder&) const = default;
    };
    struct Run {
        std::size_t location = 0; // UTF-16 units
        std::size_t length = 0;
        TextAttributes attributes;
        std::optional<Placeholder> placeholder; // set on one-character image runs
    };
    static constexpr char16_t kPlaceholderCharacter = 0xFFFC;

    AttributedString() = default;
    explicit AttributedString(std::string_view text, const TextAttributes& attributes = {});

    void append(std::string_view text, const TextAttributes& attributes);
    void append(const AttributedString& other);
    void appendPlaceholder(Size size, std::string tag, double descent = 0, const TextAttributes& attributes = {},
        std::shared_ptr<const Image> image = nullptr);

    const std::string& text() const { return text_; }
    std::size_t length() const { return length_; } // UTF-16 units
    bool empty() const { return length_ == 0; }
    const std::vector<Run>& runs() const { return runs_; }

    // Attributes of the character at a UTF-16 index (defaults past the end).
    TextAttributes attributesAt(std::size_t index) const;
    // Changes the attributes of every character in the range (clamped to the
    // text; a boundary inside a surrogate pair moves past the whole character).
    void addAttributes(std::size_t location, std::size_t length, const std::function<void(TextAttributes&)>& change);
    void setAttributes(std::size_t location, std::size_t length, const TextAttributes& attributes);
    // The characters of the range with their attributes and placeholders.
    AttributedString substring(std::size_t location, std::size_t length) const;

private:
    void appendRun(std::string_view validUtf8, std::size_t units, const TextAttributes& attributes,
        std::optional<Placeholder> placeholder);
    void splitAt(std::size_t index);
    void mergeRuns();

    std::string text_;
    std::size_t length_ = 0;
    std::vector<Run> runs_; // ordered, contiguous, covering the whole text
};

// Size a text takes when laid out at most maxWidth wide (<= 0: one unbounded
// line per paragraph) and at most maxLines lines (0: unlimited). Widths and
// heights are exact (not rounded); an empty text measures {0, 0}. Safe from
// any thread.
Size measureText(std::string_view text, const Font& font, double maxWidth, int maxLines = 0,
    LineBreakMode mode = LineBreakMode::WordWrap);
Size measureAttributed(const AttributedString& text, double maxWidth, int maxLines = 0,
    LineBreakMode mode = LineBreakMode::WordWrap);

class Canvas;

// One laid-out text, for hit-testing and drawing the same lines the user
// sees. Coordinates are points relative to the layout's top-left corner; with a
// positive width, alignment places lines within that width. Not copyable; use
// from one thread at a time.
class TextLayout {
public:
    struct PlaceholderBox {
        std::size_t index = 0; // UTF-16 index of the placeholder character
        std::string tag;
        Rect rect;
    };

    TextLayout(const AttributedString& text, double maxWidth, int maxLines = 0,
        LineBreakMode mode = LineBreakMode::WordWrap, TextAlignment alignment = TextAlignment::Natural);
    TextLayout(std::string_view text, const Font& font, double maxWidth, int maxLines = 0,
        LineBreakMode mode = LineBreakMode::WordWrap, TextAlignment alignment = TextAlignment::Natural);
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    const AttributedString& attributedText() const { return text_; }
    Size size() const; // same as measureAttributed with the same arguments
    int lineCount() const;
    std::vector<Rect> lineRects() const;
    double baseline(int line) const; // y of the line's baseline; 0 for a bad line
    // UTF-16 range [location, location + length) shown on the line.
    std::pair<std::size_t, std::size_t> lineRange(int line) const;
    // Characters hidden by maxLines or truncation: the text continues past what is shown.
    bool isTruncated() const;

    // UTF-16 index of the character whose box holds the point; nothing when
    // the point is outside every line or past a line's end.
    std::optional<std::size_t> characterIndexAt(Point point) const;
    // One rectangle per line touched by the UTF-16 range.
    std::vector<Rect> rectsForRange(std::size_t location, std::size_t length) const;
    // Rectangles of the placeholders on the visible lines (not those cut off or
    // replaced by a truncation ellipsis).
    std::vector<PlaceholderBox> placeholders() const;

private:
    friend class Canvas;
    struct Impl;
    void showLines(_cairo* cr, Point origin) const;

    AttributedString text_;
    std::unique_ptr<Impl> impl_;
};

} // namespace platform
