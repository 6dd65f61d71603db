/*
 * Wraps an address greedily: the cleaned text is cut into pieces, and each piece joins the current
 * line while the measured sum still fits. A piece that does not fit starts a new line, and one too
 * wide even alone is cut by binary search and closed with an ellipsis. Joined again, the pieces
 * give the whole text.
 */
#include "platform/graphics/AddressLines.h"

#include <cmath>
#include <vector>

#include "platform/graphics/TextEngine.h"
#include "platform/graphics/TextLayout.h"

namespace platform {

namespace {

std::size_t characterLength(unsigned char lead) { return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }

// The address cut where a line may break: after each "@" and after the last
// "/" of a run of them, and before each ".".
std::vector<std::string_view> piecesOf(std::string_view s)
{
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.size(); i += characterLength(static_cast<unsigned char>(s[i]))) {
        bool before = s[i] == '.' && i > start;
        bool after = (s[i] == '@' || (s[i] == '/' && (i + 1 == s.size() || s[i + 1] != '/'))) && i + 1 < s.size();
        if (before) {
            pieces.push_back(s.substr(start, i - start));
            start = i;
        }
        if (after) {
            pieces.push_back(s.substr(start, i + 1 - start));
            start = i + 1;
        }
    }
    if (start < s.size())
        pieces.push_back(s.substr(start));
    return pieces;
}

double widthOf(std::string_view text, const Font& font) { return measureText(text, font, 0, 1).width; }

// The longest start of the piece that fits with "…" after it.
std::string shortened(std::string_view piece, const Font& font, double width)
{
    std::vector<std::size_t> ends;
    for (std::size_t i = 0; i < piece.size(); i += characterLength(static_cast<unsigned char>(piece[i])))
        ends.push_back(i);
    // `ends[k]` is the byte length of the first k characters. Zero characters is taken to fit
    // unmeasured, so a very narrow width still gives "…".
    std::size_t low = 0, high = ends.size(); // characters kept: low fits, high does not
    while (high - low > 1) {
        std::size_t mid = (low + high) / 2;
        if (widthOf(std::string(piece.substr(0, ends[mid])) + "…", font) <= width)
            low = mid;
        else
            high = mid;
    }
    return std::string(piece.substr(0, low < ends.size() ? ends[low] : piece.size())) + "…";
}

} // namespace

std::string addressLines(std::string_view address, const Font& font, double width)
{
    std::string clean;
    TextEngine::sanitize(address, clean);
    // Text that fits whole skips the cutting.
    if (!std::isfinite(width) || width <= 0 || widthOf(clean, font) <= width)
        return clean;
    std::string out, line;
    auto flush = [&] {
        if (line.empty())
            return;
        if (!out.empty())
            out += '\n';
        out += line;
        line.clear();
    };
    for (std::string_view piece : piecesOf(clean)) {
        if (!line.empty() && widthOf(line + std::string(piece), font) <= width) {
            line += piece;
            continue;
        }
        flush();
        if (widthOf(piece, font) <= width) {
            line = std::string(piece);
        } else {
            // Flushed at once, so that nothing is appended after the "…".
            line = shortened(piece, font, width);
            flush();
        }
    }
    flush();
    return out;
}

} // namespace platform
