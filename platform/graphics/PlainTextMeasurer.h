#pragma once
// Internal to the drawing layer: sizing plain text without a Pango layout.
#include <optional>
#include <string_view>

#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"

namespace platform {

enum class LineBreakMode;

// Cells size thousands of texts they have never seen (a chat page, a feed
// refresh), and a full Pango layout reshapes a paragraph at every place it
// might wrap. This sizes a plain text the way that layout does — the same
// break opportunities (Pango's own), the same greedy line filling, the same
// trailing-space rules — from the advances of its characters and kerned words,
// each shaped once per font and kept in caches shared by all threads.
//
// It answers only where its sums are exactly the layout's: every character
// drawn by the font's own face, left to right, one character per cluster, no
// tab, no mark, no emoji, and the face's kerning and substitutions confined to
// characters it can tell apart. Anything else — and a cut that needs an
// ellipsis — gets nothing back, and the caller lays the text out.
class PlainTextMeasurer {
public:
    // validUtf8 must be valid UTF-8 without NUL (as TextEngine::sanitize gives).
    static std::optional<Size> measure(std::string_view validUtf8, const Font& font, double maxWidth,
        int maxLines, LineBreakMode mode);
};

} // namespace platform
