/*
 * Stores attributed text as UTF-8 with runs counted in UTF-16 units, lays it out with Pango, and
 * answers questions about size, lines and positions. measureText tries a cache for short texts,
 * then PlainTextMeasurer, then the thread's scratch layout; attributed texts and those longer than
 * a block go through TextLayout. TextLayout gives each block its own Pango layout and gathers the
 * visible lines in one list, which the queries and drawing walk. Callers count in UTF-16 units and
 * Pango in bytes from a block's start, so the range and point queries convert between them.
 */
#include "platform/graphics/TextLayout.h"

#include <cmath>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <unordered_map>

#include "platform/graphics/LineStartRules.h"
#include "platform/graphics/PlainTextMeasurer.h"
#include "platform/graphics/TextEngine.h"

namespace platform {

namespace {

constexpr std::string_view kPlaceholderUtf8 = "\xEF\xBF\xBC";

// A lead byte of F0 or more starts a four-byte character, which lies above U+FFFF and takes two
// UTF-16 units.
bool isHighSurrogateStart(unsigned char leadByte) { return leadByte >= 0xF0; }

// Byte offset of a UTF-16 index in valid UTF-8. An index in the middle of a
// surrogate pair moves to the character's end when `forward`, else to its start.
std::size_t byteOffsetOf(std::string_view s, std::size_t unit, bool forward)
{
    std::size_t units = 0, i = 0;
    while (i < s.size() && units < unit) {
        auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        std::size_t w = isHighSurrogateStart(c) ? 2 : 1;
        // For unit 2 of "a😀b", in the middle of the pair, this stops at byte 1; with `forward` the
        // walk goes on to byte 5.
        if (units + w > unit && !forward)
            break;
        units += w;
        i += n;
    }
    return std::min(i, s.size());
}

// Clamps a UTF-16 range to the text and moves boundaries that fall inside a
// surrogate pair so that the half character is left out.
std::pair<std::size_t, std::size_t> snapRange(std::string_view s, std::size_t length, std::size_t location,
    std::size_t count)
{
    std::size_t start = std::min(location, length);
    // Compared by subtraction because location + count could overflow; a huge count simply means
    // up to the end.
    std::size_t end = count > length - start ? length : start + count;
    std::size_t startByte = byteOffsetOf(s, start, true);
    // A range inside one surrogate pair has its start moved forward and its end back, past each
    // other. The max turns that into an empty range.
    std::size_t endByte = std::max(startByte, byteOffsetOf(s, end, false));
    return { startByte, endByte };
}

// The remaining modes give no ellipsis; applyLimits then just leaves out the lines past the cap.
PangoEllipsizeMode ellipsizeFor(LineBreakMode mode)
{
    switch (mode) {
    case LineBreakMode::TruncatingHead:
        return PANGO_ELLIPSIZE_START;
    case LineBreakMode::TruncatingMiddle:
        return PANGO_ELLIPSIZE_MIDDLE;
    case LineBreakMode::TruncatingTail:
        return PANGO_ELLIPSIZE_END;
    default:
        return PANGO_ELLIPSIZE_NONE;
    }
}

// Pango has no justified alignment: it is left alignment with the justify flag set. Both are
// written each time, so nothing remains from an earlier setting.
void setAlignment(PangoLayout* layout, TextAlignment alignment)
{
    pango_layout_set_justify(layout, alignment == TextAlignment::Justified);
    switch (alignment) {
    case TextAlignment::Center:
        pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
        break;
    case TextAlignment::Right:
        pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT);
        break;
    default:
        pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);
        break;
    }
}

// Maps 0..1 to Pango's 16-bit colour range, so 0.5 becomes 32768. NaN and infinities become 0
// before the clamp, which would let NaN through.
guint16 channel(double v) { return guint16(std::lround(std::clamp(std::isfinite(v) ? v : 0.0, 0.0, 1.0) * 65535)); }

// The list takes ownership of the attribute, so callers must not free it or insert it twice.
void insert(PangoAttrList* list, PangoAttribute* attr, std::size_t start, std::size_t end)
{
    attr->start_index = guint(start);
    attr->end_index = guint(end);
    pango_attr_list_insert(list, attr);
}

// The longest text whose lines keep closing punctuation off their start
// (LineStartRules.h): one layout block.
constexpr std::size_t kPunctuationRulesMaxBytes = 16 * 1024;

// Pango attributes for the runs of an attributed text that fall in the byte
// window [windowStart, windowEnd), relative to the window; byte offsets come
// from walking the text once alongside the runs.
PangoAttrList* attributesFor(const AttributedString& text, std::size_t windowStart, std::size_t windowEnd)
{
    // The caller owns the returned list and releases it once the layout holds its own reference.
    PangoAttrList* list = pango_attr_list_new();
    pango_attr_list_insert(list, pango_attr_insert_hyphens_new(FALSE));
    std::string_view s = text.text();
    std::size_t byte = 0, unit = 0;
    for (const auto& run : text.runs()) {
        std::size_t runStart = byte;
        std::size_t end = run.location + run.length;
        // Walks through this run even when it lies before the window, because the next run's byte
        // offset starts where this one stops.
        while (byte < s.size() && unit < end) {
            auto c = static_cast<unsigned char>(s[byte]);
            byte += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            unit += isHighSurrogateStart(c) ? 2 : 1;
        }
        byte = std::min(byte, s.size());
        if (runStart >= windowEnd)
            break;
        if (byte <= windowStart)
            continue;
        // Clips the run to the window and makes it relative: bytes 10 to 50 seen through a window
        // starting at 30 become 0 to 20.
        std::size_t start = std::max(runStart, windowStart) - windowStart;
        std::size_t stop = std::min(byte, windowEnd) - windowStart;
        const auto& a = run.attributes;
        insert(list, pango_attr_font_desc_new(TextEngine::fontDescription(a.font)), start, stop);
        insert(list, pango_attr_foreground_new(channel(a.color.r), channel(a.color.g), channel(a.color.b)), start, stop);
        // Pango reads an alpha of 0 as not set and would draw the text opaque, so fully clear text
        // gets 1, the smallest value that counts.
        if (a.color.a < 1)
            insert(list, pango_attr_foreground_alpha_new(std::max<guint16>(1, channel(a.color.a))), start, stop);
        if (a.underline)
            insert(list, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), start, stop);
        if (a.strikethrough)
            insert(list, pango_attr_strikethrough_new(TRUE), start, stop);
        if (!a.background.isClear()) {
            const auto& b = a.background;
            insert(list, pango_attr_background_new(channel(b.r), channel(b.g), channel(b.b)), start, stop);
            if (b.a < 1)
                insert(list, pango_attr_background_alpha_new(std::max<guint16>(1, channel(b.a))), start, stop);
        }
        if (run.placeholder) {
            const auto& p = *run.placeholder;
            double w = std::isfinite(p.size.width) ? std::max(0.0, p.size.width) : 0;
            double h = std::isfinite(p.size.height) ? std::max(0.0, p.size.height) : 0;
            double d = std::isfinite(p.descent) ? std::clamp(p.descent, 0.0, h) : 0;
            // Pango's y grows downwards from the baseline, so the top is negative. A height of 20
            // with a descent of 4 starts at -16 and reaches 4 below the baseline.
            PangoRectangle box { 0, -TextEngine::toPango(h - d), TextEngine::toPango(w), TextEngine::toPango(h) };
            insert(list, pango_attr_shape_new(&box, &box), start, stop);
        }
    }
    TextEngine::cutLongRuns(list, s.substr(windowStart, windowEnd - windowStart));
    // A text longer than one block (a document pasted whole) keeps Pango's
    // own breaks: Pango walks from the block's start for every break
    // attribute, and a megabyte of short clauses took minutes to lay out.
    // Anything shorter is measured without a layout or in one block, so both
    // ways of sizing a text still agree.
    if (s.size() <= kPunctuationRulesMaxBytes)
        forbidBreaksThatSplitPunctuation(list, s.substr(windowStart, windowEnd - windowStart));
    return list;
}

// A layout takes one spacing, so the largest finite one among the runs applies to the whole text.
// Negative values count as 0, and the cap keeps the value well within Pango's integer units.
double lineSpacingOf(const AttributedString& text)
{
    double spacing = 0;
    for (const auto& run : text.runs()) {
        if (std::isfinite(run.attributes.lineSpacing))
            spacing = std::max(spacing, run.attributes.lineSpacing);
    }
    return std::min(spacing, 10000.0);
}

struct LineBox {
    Rect rect;
    double baseline = 0;
    PangoLayoutLine* line = nullptr; // owned by its layout
};

// Reads the first `count` lines in the layout's own coordinates. The line pointers hold only until
// the layout is changed or freed.
std::vector<LineBox> lineBoxes(PangoLayout* layout, int count)
{
    std::vector<LineBox> boxes;
    if (count <= 0)
        return boxes;
    boxes.reserve(count);
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    do {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        LineBox box;
        box.rect = Rect(TextEngine::toPoints(logical.x), TextEngine::toPoints(logical.y),
            TextEngine::toPoints(logical.width), TextEngine::toPoints(logical.height));
        box.baseline = TextEngine::toPoints(pango_layout_iter_get_baseline(iter));
        box.line = pango_layout_iter_get_line_readonly(iter);
        boxes.push_back(box);
    } while (int(boxes.size()) < count && pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    return boxes;
}

Size sizeOf(const std::vector<LineBox>& boxes)
{
    if (boxes.empty())
        return {};
    double width = 0;
    for (const auto& b : boxes)
        width = std::max(width, b.rect.width());
    // The height runs from 0, or from the first line's top if that is above 0, to the bottom of
    // the last line: a top at -2 and a bottom at 38 give 40.
    return { width, boxes.back().rect.maxY() - std::min(0.0, boxes.front().rect.y()) };
}

// visibleLines counts the leading lines to use. The layout itself can hold more when lines are cut
// without an ellipsis.
struct Limits {
    int visibleLines = 0;
    bool truncated = false;
};

// Wrapping, the line cap and truncation, applied to a layout that already
// holds its text. Pango caps lines per paragraph only, so the cap over the
// whole text is a height: the first maxLines lines' height, with Pango's
// ellipsis on the last of them for the truncating modes.
Limits applyLimits(PangoLayout* layout, double maxWidth, int maxLines, LineBreakMode mode)
{
    bool bounded = std::isfinite(maxWidth) && maxWidth > 0;
    if (bounded) {
        pango_layout_set_width(layout, std::max(1, TextEngine::toPango(maxWidth)));
        // Word wrapping still breaks inside a word that is wider than the line on its own.
        pango_layout_set_wrap(layout, mode == LineBreakMode::CharWrap ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
    } else {
        pango_layout_set_width(layout, -1);
    }
    Limits limits;
    // Asking for the count makes Pango lay the text out, so the width and wrap mode must be set by
    // now.
    int count = pango_layout_get_line_count(layout);
    limits.visibleLines = count;
    if (maxLines <= 0 || count <= maxLines)
        return limits;
    limits.truncated = true;
    limits.visibleLines = maxLines;
    PangoEllipsizeMode ellipsize = ellipsizeFor(mode);
    if (bounded && ellipsize != PANGO_ELLIPSIZE_NONE) {
        // Measured before the ellipsis is turned on: that makes Pango lay the text out again, and
        // the height needed is that of the plain lines.
        auto boxes = lineBoxes(layout, maxLines);
        pango_layout_set_ellipsize(layout, ellipsize);
        pango_layout_set_height(layout, std::max(1, TextEngine::toPango(boxes.back().rect.maxY())));
        // The new layout can have fewer lines than the cap, and callers must not read past them.
        limits.visibleLines = std::min(maxLines, pango_layout_get_line_count(layout));
    }
    return limits;
}

} // namespace

// MARK: AttributedString

AttributedString::AttributedString(std::string_view text, const TextAttributes& attributes)
{
    append(text, attributes);
}

// Plain text comes in through here, so text_ stays valid UTF-8. The byte walks in this class rely
// on that and do not check again.
void AttributedString::append(std::string_view text, const TextAttributes& attributes)
{
    std::string clean;
    std::size_t units = 0;
    TextEngine::sanitize(text, clean, &units);
    appendRun(clean, units, attributes, std::nullopt);
}

void AttributedString::append(const AttributedString& other)
{
    // Appending to runs_ while looping over it would invalidate the loop, so a text added to
    // itself is copied first.
    if (&other == this) {
        AttributedString copy = other;
        append(copy);
        return;
    }
    for (const auto& run : other.runs_) {
        std::size_t start = byteOffsetOf(other.text_, run.location, false);
        std::size_t end = byteOffsetOf(other.text_, run.location + run.length, false);
        appendRun(std::string_view(other.text_).substr(start, end - start), run.length, run.attributes, run.placeholder);
    }
}

// The image is stood for by one character of three bytes and one UTF-16 unit. The run's
// placeholder field, not the character, is what marks it.
void AttributedString::appendPlaceholder(Size size, std::string tag, double descent, const TextAttributes& attributes,
    std::shared_ptr<const Image> image)
{
    appendRun(kPlaceholderUtf8, 1, attributes, Placeholder { size, std::move(tag), descent, std::move(image) });
}

// Keeps the runs in order, without gaps and never empty: a new run starts at the old length_. Text
// with the same attributes extends the last run, but a placeholder always gets a run of its own.
void AttributedString::appendRun(std::string_view validUtf8, std::size_t units, const TextAttributes& attributes,
    std::optional<Placeholder> placeholder)
{
    if (units == 0)
        return;
    text_.append(validUtf8);
    if (!placeholder && !runs_.empty() && !runs_.back().placeholder && runs_.back().attributes == attributes) {
        runs_.back().length += units;
    } else {
        runs_.push_back(Run { length_, units, attributes, std::move(placeholder) });
    }
    length_ += units;
}

// The runs are in order, so the first one ending past the index contains it. An index at or past
// the end gives default attributes.
TextAttributes AttributedString::attributesAt(std::size_t index) const
{
    for (const auto& run : runs_) {
        if (index < run.location + run.length)
            return run.attributes;
    }
    return {};
}

// Cuts the run holding `index` in two, so a run of 10 units cut at 4 leaves 4 and 6. An index
// already on a boundary changes nothing.
void AttributedString::splitAt(std::size_t index)
{
    for (std::size_t i = 0; i < runs_.size(); ++i) {
        Run& run = runs_[i];
        if (index > run.location && index < run.location + run.length) {
            Run tail = run;
            tail.location = index;
            tail.length = run.location + run.length - index;
            run.length = index - run.location;
            // The insertion can move the vector's storage and leave `run` dangling, so both
            // lengths are set before it and the loop ends right after.
            runs_.insert(runs_.begin() + std::ptrdiff_t(i) + 1, std::move(tail));
            return;
        }
    }
}

// Joins neighbours that have become equal, which undoes splits that turned out not to matter.
// Placeholders stay apart even when their attributes match.
void AttributedString::mergeRuns()
{
    std::vector<Run> merged;
    merged.reserve(runs_.size());
    for (auto& run : runs_) {
        if (!merged.empty() && !run.placeholder && !merged.back().placeholder
            && merged.back().attributes == run.attributes) {
            merged.back().length += run.length;
        } else {
            merged.push_back(std::move(run));
        }
    }
    runs_ = std::move(merged);
}

void AttributedString::addAttributes(std::size_t location, std::size_t length,
    const std::function<void(TextAttributes&)>& change)
{
    if (!change)
        return;
    auto [startByte, endByte] = snapRange(text_, length_, location, length);
    if (startByte >= endByte)
        return;
    // The units are counted again from the snapped bytes, since an edge inside a surrogate pair
    // has moved.
    std::size_t start = TextEngine::utf16Length(std::string_view(text_).substr(0, startByte));
    std::size_t end = start + TextEngine::utf16Length(std::string_view(text_).substr(startByte, endByte - startByte));
    // After both cuts each run lies wholly inside or outside the range, so the loop below can
    // change whole runs.
    splitAt(start);
    splitAt(end);
    for (auto& run : runs_) {
        if (run.location >= start && run.location + run.length <= end)
            change(run.attributes);
    }
    mergeRuns();
}

void AttributedString::setAttributes(std::size_t location, std::size_t length, const TextAttributes& attributes)
{
    addAttributes(location, length, [&](TextAttributes& a) { a = attributes; });
}

AttributedString AttributedString::substring(std::size_t location, std::size_t length) const
{
    AttributedString result;
    auto [startByte, endByte] = snapRange(text_, length_, location, length);
    if (startByte >= endByte)
        return result;
    std::size_t start = TextEngine::utf16Length(std::string_view(text_).substr(0, startByte));
    std::size_t end = start + TextEngine::utf16Length(std::string_view(text_).substr(startByte, endByte - startByte));
    result.text_ = text_.substr(startByte, endByte - startByte);
    result.length_ = end - start;
    for (const auto& run : runs_) {
        std::size_t s = std::max(run.location, start), e = std::min(run.location + run.length, end);
        // Offsets are rebased to the new text: a run of units 5 to 12 in a substring starting at 8
        // becomes 0 to 4.
        if (s < e)
            result.runs_.push_back(Run { s - start, e - s, run.attributes, run.placeholder });
    }
    return result;
}

// MARK: Blocks

namespace {

// Pango's layout time grows with the square of the text's length once a text
// holds many paragraphs (a megabyte takes many seconds), so long texts are
// laid out in blocks of about this many bytes, split between paragraphs where
// possible. Chat-length texts are one block.
constexpr std::size_t kBlockBytes = kPunctuationRulesMaxBytes;

// Bytes from start to end are laid out, and the next block begins at next. For a split at "\r\n",
// end is before the '\r' and next is after the '\n'.
struct BlockSpan {
    std::size_t start = 0;
    std::size_t end = 0; // excludes the paragraph separator the split consumed
    std::size_t next = 0;
};

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::vector<BlockSpan> splitIntoBlocks(std::string_view s)
{
    std::vector<BlockSpan> blocks;
    std::size_t start = 0;
    // A rest of exactly kBlockBytes stays whole, so a text up to that size is one block.
    while (s.size() - start > kBlockBytes) {
        std::size_t limit = start + kBlockBytes;
        std::size_t end = std::string_view::npos, next = 0;
        // The last paragraph break in the second half of the window.
        std::size_t nl = s.rfind('\n', limit);
        std::size_t cr = s.rfind('\r', limit);
        std::size_t brk = nl == std::string_view::npos ? cr : cr == std::string_view::npos ? nl : std::max(nl, cr);
        // An earlier break would make a small block. Requiring the second half means each such
        // split moves on by at least 8192 bytes, and it rules out a break before this block.
        if (brk != std::string_view::npos && brk >= start + kBlockBytes / 2) {
            end = brk;
            next = brk + 1;
            // A "\r\n" pair is one separator and goes whole, whichever half was found. If its '\n'
            // were left behind, the next block would begin with an extra empty line.
            if (s[brk] == '\n' && brk > start && s[brk - 1] == '\r')
                end = brk - 1;
            else if (s[brk] == '\r' && next < s.size() && s[next] == '\n')
                ++next;
        } else {
            // One very long paragraph: split after a space near the limit, or
            // at any character boundary; the line there ends a little early.
            std::size_t space = s.rfind(' ', limit);
            // A space is taken when it is within 1024 bytes of the limit, and it stays at the end
            // of this block; otherwise the cut is at the limit itself.
            end = (space != std::string_view::npos && space + 1024 >= limit && space > start) ? space + 1 : limit;
            // Moves back to the first byte of a character, so neither block holds part of one.
            while (end > start + 1 && isContinuation(s[end]))
                --end;
            next = end;
        }
        blocks.push_back({ start, end, next });
        start = next;
    }
    // The rest, or the whole of a short text. There is always at least one span, even for an empty
    // string.
    blocks.push_back({ start, s.size(), s.size() });
    return blocks;
}

} // namespace

// MARK: Measurement

namespace {

// Cells measure the same texts again on every reload and reuse, so each thread
// remembers recent results for short texts. Sizing a chat line takes some
// microseconds (tens when it needs Pango's layout); a hit costs a hash lookup.
struct MeasureKey {
    std::string text;
    double size = 0;
    // 0 stands for unbounded. NaN must not get in here: it is not equal to itself, so such an
    // entry could never be found again.
    double width = 0;
    int maxLines = 0;
    bool bold = false;
    LineBreakMode mode = LineBreakMode::WordWrap;
    bool operator==(const MeasureKey&) const = default;
};

struct MeasureKeyHash {
    std::size_t operator()(const MeasureKey& k) const
    {
        std::size_t h = std::hash<std::string>()(k.text);
        auto mix = [&](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
        mix(std::hash<double>()(k.size));
        mix(std::hash<double>()(k.width));
        // Packs three small fields into one number. A clash costs a comparison and no more, since
        // equality checks each field.
        mix(std::hash<int>()(k.maxLines * 8 + int(k.mode) * 2 + int(k.bold)));
        return h;
    }
};

// Together these bound the cached text to 512 * 16384 bytes, 8 MiB, for each thread.
constexpr std::size_t kCachedTextBytes = 512;
constexpr std::size_t kCacheEntries = 16384;

std::unordered_map<MeasureKey, Size, MeasureKeyHash>& measureCache()
{
    thread_local std::unordered_map<MeasureKey, Size, MeasureKeyHash> cache;
    return cache;
}

Size measureUncached(const std::string& clean, const Font& font, double maxWidth, int maxLines, LineBreakMode mode)
{
    // A text longer than a block is measured by TextLayout itself, so its size comes from the same
    // blocks as when it is shown.
    if (clean.size() > kBlockBytes) {
        TextAttributes attributes;
        attributes.font = font;
        return TextLayout(AttributedString(clean, attributes), maxWidth, maxLines, mode).size();
    }
    // Most texts cells show are sized without a layout; the rest get one.
    if (auto size = PlainTextMeasurer::measure(clean, font, maxWidth, maxLines, mode))
        return *size;
    PangoLayout* layout = TextEngine::scratchLayout();
    pango_layout_set_font_description(layout, TextEngine::fontDescription(font));
    // The layout's list is the thread's shared one without hyphens. Adding this text's attributes
    // to it directly would carry them over to later texts, so a copy is changed instead.
    PangoAttrList* attrs = pango_attr_list_copy(pango_layout_get_attributes(layout));
    if (TextEngine::hasLongRun(clean))
        TextEngine::cutLongRuns(attrs, clean);
    forbidBreaksThatSplitPunctuation(attrs, clean);
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
    pango_layout_set_text(layout, clean.data(), int(clean.size()));
    Limits limits = applyLimits(layout, maxWidth, maxLines, mode);
    Size size = sizeOf(lineBoxes(layout, limits.visibleLines));
    // The thread keeps this layout, so it is emptied to let go of the text and its lines. The size
    // has been taken by then.
    pango_layout_set_text(layout, "", 0);
    return size;
}

} // namespace

Size measureText(std::string_view text, const Font& font, double maxWidth, int maxLines, LineBreakMode mode)
{
    if (text.empty())
        return {};
    std::string clean;
    TextEngine::sanitize(text, clean);
    // Long texts skip the cache, where their keys would take much memory and be slow to hash.
    if (clean.size() > kCachedTextBytes)
        return measureUncached(clean, font, maxWidth, maxLines, mode);
    // Widths at or below zero, and NaN, all mean unbounded.
    double width = std::isfinite(maxWidth) && maxWidth > 0 ? maxWidth : 0;
    // The values are brought to one form, so requests with the same result share an entry: a size
    // of 5000 and one of 2000, or a line cap of -1 and 0.
    MeasureKey key { std::move(clean), TextEngine::usableSize(font.pointSize()), width, std::max(0, maxLines),
        font.isBold(), mode };
    auto& cache = measureCache();
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    // `clean` was moved into the key, so the text is read from there.
    Size size = measureUncached(key.text, font, width, maxLines, mode);
    // A full cache is emptied whole, so hits need no record of which entries are oldest.
    if (cache.size() >= kCacheEntries)
        cache.clear();
    cache.emplace(std::move(key), size);
    return size;
}

Size measureAttributed(const AttributedString& text, double maxWidth, int maxLines, LineBreakMode mode)
{
    if (text.empty())
        return {};
    TextLayout layout(text, maxWidth, maxLines, mode);
    return layout.size();
}

// MARK: TextLayout

struct TextLayout::Impl {
    // Holds one reference to its layout, released by ~Impl. `y` is where the block's top sits in
    // the whole text.
    struct Block {
        PangoLayout* layout = nullptr;
        std::size_t byteStart = 0;
        double y = 0;
    };
    struct Line {
        LineBox box; // in the layout's coordinates
        int block = 0;
        std::size_t byteStart = 0; // in the whole text
        std::size_t byteLength = 0;
    };

    std::vector<Block> blocks;
    std::vector<Line> lines;
    bool truncated = false;
    // Gives the UTF-16 index of the character each byte belongs to, with one more entry for the
    // text's end. The queries look positions up here instead of walking the text again.
    std::vector<std::uint32_t> byteToUnit; // size bytes + 1

    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl()
    {
        for (auto& b : blocks)
            g_object_unref(b.layout);
    }

    // Bytes past the end give the total length. The table must have been filled, which the
    // constructor does before anything else.
    std::size_t unitAt(std::size_t byte) const { return byteToUnit[std::min(byte, byteToUnit.size() - 1)]; }
};

TextLayout::TextLayout(const AttributedString& text, double maxWidth, int maxLines, LineBreakMode mode,
    TextAlignment alignment)
    : text_(text), impl_(std::make_unique<Impl>())
{
    const std::string& s = text_.text();
    impl_->byteToUnit.assign(s.size() + 1, 0);
    std::uint32_t unit = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        if ((c & 0xC0) != 0x80) {
            impl_->byteToUnit[i] = unit;
            unit += isHighSurrogateStart(c) ? 2 : 1;
        } else {
            // A continuation byte takes the index of its lead byte. Valid text cannot start with
            // one, so i is at least 1 here.
            impl_->byteToUnit[i] = impl_->byteToUnit[i - 1];
        }
    }
    impl_->byteToUnit[s.size()] = unit;
    if (text_.empty())
        return;

    const auto& first = text_.runs().front().attributes;
    double spacing = lineSpacingOf(text_);
    TextAlignment effective = alignment == TextAlignment::Natural ? first.alignment : alignment;
    std::vector<BlockSpan> spans = splitIntoBlocks(s);
    double y = 0;
    for (std::size_t k = 0; k < spans.size(); ++k) {
        int remaining = maxLines > 0 ? maxLines - int(impl_->lines.size()) : 0;
        // Has to stop here, because applyLimits reads a cap of 0 as no cap. With 5 lines allowed
        // and 3 used, the next block gets 2; with none left, the text counts as truncated.
        if (maxLines > 0 && remaining <= 0) {
            impl_->truncated = true;
            break;
        }
        const BlockSpan& span = spans[k];
        PangoLayout* layout = TextEngine::newLayout();
        pango_layout_set_font_description(layout, TextEngine::fontDescription(first.font));
        // The offsets are relative to the block, matching the slice of text given to the layout
        // below.
        PangoAttrList* attrs = attributesFor(text_, span.start, span.end);
        pango_layout_set_attributes(layout, attrs);
        pango_attr_list_unref(attrs);
        pango_layout_set_spacing(layout, TextEngine::toPango(spacing));
        setAlignment(layout, effective);
        pango_layout_set_text(layout, s.data() + span.start, int(span.end - span.start));
        // Counts and measures lines, so it comes after the text, font, attributes and spacing are
        // in place.
        Limits limits = applyLimits(layout, maxWidth, remaining, mode);
        impl_->truncated = impl_->truncated || limits.truncated;
        int blockIndex = int(impl_->blocks.size());
        impl_->blocks.push_back({ layout, span.start, y });
        for (LineBox box : lineBoxes(layout, limits.visibleLines)) {
            // Moves the line from its layout's coordinates to those of the whole text.
            box.rect = box.rect.offsetBy(0, y);
            box.baseline += y;
            // Pango gives the start within the block, so the block's own start is added.
            impl_->lines.push_back({ box, blockIndex, span.start + std::size_t(box.line->start_index),
                std::size_t(box.line->length) });
        }
        // The next block begins one line spacing below, so the seam between blocks looks like any
        // other gap between lines.
        if (!impl_->lines.empty())
            y = impl_->lines.back().box.rect.maxY() + spacing;
    }
}

TextLayout::TextLayout(std::string_view text, const Font& font, double maxWidth, int maxLines, LineBreakMode mode,
    TextAlignment alignment)
    : TextLayout(AttributedString(text, TextAttributes { font }), maxWidth, maxLines, mode, alignment)
{
}

// Defined here because destroying impl_ needs the complete Impl.
TextLayout::~TextLayout() = default;

Size TextLayout::size() const
{
    std::vector<LineBox> boxes;
    boxes.reserve(impl_->lines.size());
    for (const auto& line : impl_->lines)
        boxes.push_back(line.box);
    return sizeOf(boxes);
}

int TextLayout::lineCount() const { return int(impl_->lines.size()); }

std::vector<Rect> TextLayout::lineRects() const
{
    std::vector<Rect> rects;
    rects.reserve(impl_->lines.size());
    for (const auto& line : impl_->lines)
        rects.push_back(line.box.rect);
    return rects;
}

double TextLayout::baseline(int line) const
{
    if (line < 0 || line >= lineCount())
        return 0;
    return impl_->lines[line].box.baseline;
}

std::pair<std::size_t, std::size_t> TextLayout::lineRange(int line) const
{
    if (line < 0 || line >= lineCount())
        return { 0, 0 };
    const auto& l = impl_->lines[line];
    std::size_t start = impl_->unitAt(l.byteStart);
    // Both ends are converted and then subtracted, because a line's byte length is not its length
    // in units.
    return { start, impl_->unitAt(l.byteStart + l.byteLength) - start };
}

bool TextLayout::isTruncated() const { return impl_->truncated; }

std::optional<std::size_t> TextLayout::characterIndexAt(Point point) const
{
    if (!std::isfinite(point.x) || !std::isfinite(point.y))
        return std::nullopt;
    for (const auto& line : impl_->lines) {
        const Rect& r = line.box.rect;
        // The bottom edge belongs to the next line. A point in the spacing between two lines
        // matches neither and gives nothing.
        if (point.y < r.minY() || point.y >= r.maxY())
            continue;
        const auto& block = impl_->blocks[line.block];
        int index = 0, trailing = 0;
        // The block's offset is taken off y, since the layout knows only its own coordinates. A
        // point beside the line's text is not inside and gives nothing.
        bool inside = pango_layout_xy_to_index(block.layout, TextEngine::toPango(point.x),
            TextEngine::toPango(point.y - block.y), &index, &trailing);
        if (!inside)
            return std::nullopt;
        // `trailing` is not used: either half of a character gives that character's index.
        return impl_->unitAt(block.byteStart + std::size_t(std::max(0, index)));
    }
    return std::nullopt;
}

std::vector<Rect> TextLayout::rectsForRange(std::size_t location, std::size_t length) const
{
    std::vector<Rect> rects;
    auto [startByte, endByte] = snapRange(text_.text(), text_.length(), location, length);
    if (startByte >= endByte)
        return rects;
    for (const auto& line : impl_->lines) {
        std::size_t s = std::max(startByte, line.byteStart);
        std::size_t e = std::min(endByte, line.byteStart + line.byteLength);
        // Skips lines the range does not touch, so each touched line gives at most one rectangle.
        if (s >= e)
            continue;
        std::size_t base = impl_->blocks[line.block].byteStart;
        int* ranges = nullptr;
        int n = 0;
        // Returns n pairs of left and right edges measured from the layout's left edge, in an
        // array the caller frees. Text of mixed direction can give several pairs.
        pango_layout_line_get_x_ranges(line.box.line, int(s - base), int(e - base), &ranges, &n);
        if (n > 0) {
            int x0 = ranges[0], x1 = ranges[1];
            for (int k = 1; k < n; ++k) {
                // The pairs are joined into one span, which can also cover characters between them
                // that are outside the range.
                x0 = std::min(x0, ranges[2 * k]);
                x1 = std::max(x1, ranges[2 * k + 1]);
            }
            const Rect& r = line.box.rect;
            rects.emplace_back(TextEngine::toPoints(x0), r.y(), TextEngine::toPoints(x1 - x0), r.height());
        }
        g_free(ranges);
    }
    return rects;
}

std::vector<TextLayout::PlaceholderBox> TextLayout::placeholders() const
{
    std::vector<PlaceholderBox> result;
    const std::string& s = text_.text();
    for (const auto& line : impl_->lines) {
        std::size_t base = impl_->blocks[line.block].byteStart;
        // Glyph items follow each other from left to right, so adding up the widths gives each
        // glyph's left edge.
        double x = line.box.rect.x();
        for (GSList* node = line.box.line->runs; node; node = node->next) {
            auto* run = static_cast<PangoGlyphItem*>(node->data);
            PangoGlyphString* glyphs = run->glyphs;
            // The ellipsis run reuses the attributes of the text it replaces.
            bool isEllipsis = run->item->analysis.flags & PANGO_ANALYSIS_FLAG_IS_ELLIPSIS;
            for (int g = 0; g < glyphs->num_glyphs; ++g) {
                double w = TextEngine::toPoints(glyphs->glyphs[g].geometry.width);
                // The item's offset and the cluster's offset within it give a byte in the block;
                // `base` makes it one in the whole text.
                std::size_t byte = base + std::size_t(run->item->offset + glyphs->log_clusters[g]);
                if (!isEllipsis && byte + 3 <= s.size() && s.compare(byte, 3, kPlaceholderUtf8) == 0) {
                    std::size_t unit = impl_->unitAt(byte);
                    // The character alone proves nothing, as ordinary text may contain it. Only a
                    // run that starts here and carries a placeholder counts.
                    for (const auto& r : text_.runs()) {
                        if (r.location == unit && r.placeholder) {
                            const auto& p = *r.placeholder;
                            double h = std::isfinite(p.size.height) ? std::max(0.0, p.size.height) : 0;
                            double d = std::isfinite(p.descent) ? std::clamp(p.descent, 0.0, h) : 0;
                            // Uses the same limits on height and descent as attributesFor, so the
                            // box matches the space reserved. With a baseline at 30, a height of
                            // 20 and a descent of 4, the top is at 14.
                            result.push_back({ unit, p.tag, Rect(x, line.box.baseline - (h - d), w, h) });
                            break;
                        }
                        if (r.location > unit)
                            break;
                    }
                }
                x += w;
            }
        }
    }
    return result;
}

void TextLayout::showLines(_cairo* cr, Point origin) const
{
    for (const auto& line : impl_->lines) {
        // Pango draws a line from the left end of its baseline, not from its top corner. Lines
        // past the cap are not in the list and so are not drawn.
        cairo_move_to(cr, origin.x + line.box.rect.x(), origin.y + line.box.baseline);
        pango_cairo_show_layout_line(cr, line.box.line);
    }
}

} // namespace platform
