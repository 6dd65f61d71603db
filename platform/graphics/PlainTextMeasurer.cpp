#include "platform/graphics/PlainTextMeasurer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include <hb-ot.h>
#include <hb.h>
#include <unicode/uchar.h>

#include "platform/graphics/LineStartRules.h"
#include "platform/graphics/PairLineBreaks.h"
#include "platform/graphics/ScriptRuns.h"
#include "platform/graphics/TextEngine.h"
#include "platform/graphics/TextLayout.h"

namespace platform {

namespace {

// Longer texts are laid out in blocks by the caller.
constexpr std::size_t kMaxTextBytes = 16 * 1024;
// Kerned words longer than this (long URLs) are shaped each time, not kept.
constexpr std::size_t kMaxCachedWordBytes = 96;
constexpr std::size_t kMaxWordsPerFont = 8192;
constexpr std::size_t kMaxFonts = 32;

// What a BMP character is to this path, kept per font in 32 bits: the low two
// bits are its kind, the rest the advance of a character that never kerns (or
// the script of one that may).
enum Kind : std::uint32_t { kUnknown = 0, kAlone = 1, kKerning = 2, kUnsupported = 3 };

constexpr std::int32_t kMaxAdvance = (1 << 29) - 1;

std::uint32_t pack(Kind kind, std::int32_t advance = 0) { return std::uint32_t(advance) << 2 | kind; }
Kind kindOf(std::uint32_t v) { return Kind(v & 3); }
std::int32_t advanceOf(std::uint32_t v) { return std::int32_t(v >> 2); }

// Runs of characters that may kern with each other, as shaped before, shared
// by every thread: open addressing over the runs' hashes, each slot pointing
// at one record that keeps the run's key, advances and kerns side by side. A
// lookup reads two places in memory, where a map of strings to vectors chased
// five: cells look words up for every text they size.
class WordCache {
public:
    // Copies a kept run's advances (per character, as shaped in the run) and
    // kerns (how much each advance owes to the next character: its advance in
    // the run minus its advance alone) out; false when the run is not kept.
    bool find(std::size_t hash, std::string_view key, std::size_t count, std::int32_t* advances,
        std::int32_t* kerns) const
    {
        std::shared_lock lock(mutex_);
        const std::int32_t* record = locate(hash, key, count);
        if (!record)
            return false;
        const std::int32_t* values = record + 2 + (key.size() + 3) / 4;
        std::copy(values, values + count, advances);
        std::copy(values + count, values + 2 * count, kerns);
        return true;
    }

    void keep(std::size_t hash, std::string_view key, std::size_t count, const std::int32_t* advances,
        const std::int32_t* kerns)
    {
        std::unique_lock lock(mutex_);
        if (locate(hash, key, count))
            return; // another thread was first
        if (words_ >= kMaxWordsPerFont) {
            slots_.assign(kFirstSlots, Slot {});
            records_.clear();
            words_ = 0;
        } else if (2 * (words_ + 1) > slots_.size()) {
            grow();
        }
        std::size_t at = records_.size();
        std::size_t keyInts = (key.size() + 3) / 4;
        records_.resize(at + 2 + keyInts + 2 * count, 0);
        records_[at] = std::int32_t(key.size());
        records_[at + 1] = std::int32_t(count);
        std::memcpy(&records_[at + 2], key.data(), key.size());
        std::copy(advances, advances + count, records_.begin() + std::ptrdiff_t(at + 2 + keyInts));
        std::copy(kerns, kerns + count, records_.begin() + std::ptrdiff_t(at + 2 + keyInts + count));
        place({ hash, std::uint32_t(at + 1) });
        ++words_;
    }

private:
    struct Slot {
        std::size_t hash = 0;
        std::uint32_t record = 0; // 1 + its index in records_; 0 for a free slot
    };

    // Powers of two, at most half full. Most fonts keep a handful of words
    // or none: a table of the largest size would cost every font met a
    // quarter of a megabyte of fresh pages before it sized anything.
    static constexpr std::size_t kFirstSlots = 64;
    static constexpr std::size_t kMostSlots = 2 * kMaxWordsPerFont;

    void place(Slot slot)
    {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = slot.hash & mask;
        while (slots_[i].record != 0)
            i = (i + 1) & mask;
        slots_[i] = slot;
    }

    void grow()
    {
        std::vector<Slot> old(std::min(kMostSlots, 2 * slots_.size()));
        old.swap(slots_);
        for (const Slot& slot : old) {
            if (slot.record != 0)
                place(slot);
        }
    }

    // A record: the key's length in bytes, the run's count of characters, the
    // key (padded to whole ints), the advances, the kerns.
    const std::int32_t* locate(std::size_t hash, std::string_view key, std::size_t count) const
    {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask; slots_[i].record != 0; i = (i + 1) & mask) {
            if (slots_[i].hash != hash)
                continue;
            const std::int32_t* record = &records_[slots_[i].record - 1];
            if (std::size_t(record[0]) == key.size() && std::size_t(record[1]) == count
                && std::memcmp(record + 2, key.data(), key.size()) == 0)
                return record;
        }
        return nullptr;
    }

    mutable std::shared_mutex mutex_;
    std::vector<Slot> slots_ = std::vector<Slot>(kFirstSlots);
    std::vector<std::int32_t> records_;
    std::size_t words_ = 0;
};

// Characters whose shaping cannot depend on their neighbours or change how
// Pango splits the text into items: left to right, one code point per
// grapheme, no controls or marks, not drawn as emoji, in a script Pango
// neither tailors nor shapes specially.
bool isPlainCharacter(char32_t c)
{
    if (c >= 0x10000)
        return false;
    switch (u_charType(UChar32(c))) {
    case U_UNASSIGNED:
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_NON_SPACING_MARK:
    case U_ENCLOSING_MARK:
    case U_COMBINING_SPACING_MARK:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
        return false;
    default:
        break;
    }
    switch (u_charDirection(UChar32(c))) {
    case U_LEFT_TO_RIGHT:
    case U_EUROPEAN_NUMBER:
    case U_EUROPEAN_NUMBER_SEPARATOR:
    case U_EUROPEAN_NUMBER_TERMINATOR:
    case U_COMMON_NUMBER_SEPARATOR:
    case U_WHITE_SPACE_NEUTRAL:
    case U_OTHER_NEUTRAL:
        break;
    default:
        return false;
    }
    if (u_hasBinaryProperty(UChar32(c), UCHAR_EMOJI_PRESENTATION)
        || u_hasBinaryProperty(UChar32(c), UCHAR_EMOJI_MODIFIER)
        || u_hasBinaryProperty(UChar32(c), UCHAR_REGIONAL_INDICATOR))
        return false;
    switch (u_getIntPropertyValue(UChar32(c), UCHAR_GRAPHEME_CLUSTER_BREAK)) {
    case U_GCB_OTHER:
    case U_GCB_LV:
    case U_GCB_LVT:
        break;
    default:
        return false;
    }
    switch (g_unichar_get_script(gunichar(c))) {
    case G_UNICODE_SCRIPT_COMMON:
    case G_UNICODE_SCRIPT_LATIN:
    case G_UNICODE_SCRIPT_GREEK:
    case G_UNICODE_SCRIPT_CYRILLIC:
    case G_UNICODE_SCRIPT_HAN:
    case G_UNICODE_SCRIPT_HIRAGANA:
    case G_UNICODE_SCRIPT_KATAKANA:
    case G_UNICODE_SCRIPT_HANGUL:
    case G_UNICODE_SCRIPT_BOPOMOFO:
        return true;
    default:
        return false;
    }
}

// Per-character advances of a text shaped as one Pango item; false when a
// cluster holds more than one character or Pango had to draw a missing glyph.
bool shape(PangoFont* font, PangoScript script, PangoLanguage* language, std::string_view text,
    std::vector<std::int32_t>& advances)
{
    thread_local std::vector<int> charAt;
    charAt.assign(text.size(), -1);
    int count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            charAt[i] = count++;
    }
    advances.assign(std::size_t(count), 0);
    thread_local std::vector<char> seen;
    seen.assign(std::size_t(count), 0);

    PangoAnalysis analysis {};
    analysis.font = font;
    analysis.level = 0;
    analysis.gravity = PANGO_GRAVITY_SOUTH;
    analysis.script = guint8(script);
    analysis.language = language;
    PangoGlyphString* glyphs = pango_glyph_string_new();
    pango_shape_full(text.data(), int(text.size()), text.data(), int(text.size()), &analysis, glyphs);
    bool ok = true;
    for (int g = 0; g < glyphs->num_glyphs && ok; ++g) {
        int cluster = glyphs->log_clusters[g];
        const PangoGlyphInfo& info = glyphs->glyphs[g];
        if (cluster < 0 || std::size_t(cluster) >= text.size() || charAt[std::size_t(cluster)] < 0
            || (info.glyph & PANGO_GLYPH_UNKNOWN_FLAG) || info.glyph == PANGO_GLYPH_EMPTY) {
            ok = false;
            break;
        }
        int index = charAt[std::size_t(cluster)];
        advances[std::size_t(index)] += info.geometry.width;
        seen[std::size_t(index)] = 1;
    }
    pango_glyph_string_free(glyphs);
    if (!ok)
        return false;
    for (int i = 0; i < count; ++i) {
        if (!seen[std::size_t(i)] || advances[std::size_t(i)] < 0 || advances[std::size_t(i)] > kMaxAdvance)
            return false;
    }
    return true;
}

// The language Pango's itemizer gives a run of the script (the context's
// language never changes, so each thread works it out once per script).
PangoLanguage* derivedLanguage(PangoScript script)
{
    thread_local std::array<PangoLanguage*, 256> derived {};
    auto index = std::size_t(script) & 0xFF;
    if (derived[index])
        return derived[index];
    PangoLanguage* language = pango_context_get_language(TextEngine::context());
    if (!language || !pango_language_includes_script(language, script)) {
        PangoLanguage* sample = pango_script_get_sample_language(script);
        language = sample ? sample : pango_language_from_string("xx");
    }
    derived[index] = language;
    return language;
}

// Glyphs named by any substitution or positioning rule of a face; every other
// glyph is shaped the same whatever stands next to it. Independent of the
// size, so worked out once per weight (every weight is one face of the family).
struct FaceKerning {
    std::vector<bool> glyphs;
    bool all = false; // the face shapes whole runs some other way

    bool mayKern(hb_codepoint_t glyph) const { return all || (glyph < glyphs.size() && glyphs[glyph]); }
};

std::shared_ptr<const FaceKerning> faceKerning(bool bold, hb_face_t* face)
{
    static std::mutex mutex;
    static std::map<bool, std::shared_ptr<const FaceKerning>> faces;
    {
        std::lock_guard lock(mutex);
        if (auto it = faces.find(bold); it != faces.end())
            return it->second;
    }
    auto kerning = std::make_shared<FaceKerning>();
    for (hb_tag_t tag : { HB_TAG('k', 'e', 'r', 'n'), HB_TAG('k', 'e', 'r', 'x'), HB_TAG('m', 'o', 'r', 'x'),
             HB_TAG('m', 'o', 'r', 't'), HB_TAG('t', 'r', 'a', 'k') }) {
        hb_blob_t* blob = hb_face_reference_table(face, tag);
        kerning->all = kerning->all || hb_blob_get_length(blob) > 0;
        hb_blob_destroy(blob);
    }
    hb_set_t* glyphs = hb_set_create();
    for (hb_tag_t table : { HB_OT_TAG_GSUB, HB_OT_TAG_GPOS }) {
        unsigned count = hb_ot_layout_table_get_lookup_count(face, table);
        for (unsigned i = 0; i < count; ++i)
            hb_ot_layout_lookup_collect_glyphs(face, table, i, glyphs, glyphs, glyphs, glyphs);
    }
    kerning->glyphs.assign(hb_face_get_glyph_count(face), false);
    for (hb_codepoint_t g = HB_SET_VALUE_INVALID; hb_set_next(glyphs, &g);) {
        if (g < kerning->glyphs.size())
            kerning->glyphs[g] = true;
    }
    hb_set_destroy(glyphs);

    // Class-based pair rules give one shared value to every glyph they do not
    // list. Check, in the face's own units, that this value is nothing: a
    // kerning character followed by an unlisted one keeps its advance.
    hb_font_t* font = hb_font_create(face);
    char32_t plain = 0;
    for (char32_t c : { U'\u4E00', U'\u3042', U'\uAC00' }) {
        hb_codepoint_t g;
        if (hb_font_get_nominal_glyph(font, c, &g) && !kerning->mayKern(g)) {
            plain = c;
            break;
        }
    }
    kerning->all = kerning->all || plain == 0;
    hb_buffer_t* buffer = hb_buffer_create();
    for (char32_t c = 0x20; c < 0x10000 && !kerning->all; ++c) {
        hb_codepoint_t g;
        if (!hb_font_get_nominal_glyph(font, c, &g) || !kerning->mayKern(g) || !isPlainCharacter(c))
            continue;
        hb_buffer_clear_contents(buffer);
        hb_buffer_set_content_type(buffer, HB_BUFFER_CONTENT_TYPE_UNICODE);
        hb_buffer_add(buffer, c, 0);
        hb_buffer_add(buffer, plain, 1);
        hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
        hb_buffer_set_script(buffer, HB_SCRIPT_LATIN);
        hb_shape(font, buffer, nullptr, 0);
        unsigned count = 0;
        hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
        if (count != 2 || positions[0].x_advance != hb_font_get_glyph_h_advance(font, g))
            kerning->all = true;
    }
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);

    std::lock_guard lock(mutex);
    return faces.emplace(bold, std::move(kerning)).first->second;
}

// What one font (weight and size) needs here, shared by every thread.
class FontData {
public:
    static std::shared_ptr<FontData> forFont(const Font& font);

    explicit FontData(const Font& font);
    ~FontData()
    {
        for (auto& page : pages_)
            delete page.load();
    }
    FontData(const FontData&) = delete;
    FontData& operator=(const FontData&) = delete;

    bool usable() const { return usable_; }
    std::int32_t lineHeight() const { return lineHeight_; }
    std::int32_t emptyLineHeight() const { return emptyLineHeight_; }

    // Packed kind of the character, worked out on first sight with the
    // calling thread's copy of the font.
    std::uint32_t kindOf(char32_t c, PangoFont* font);

    WordCache& words() { return words_; }

private:
    using Page = std::array<std::atomic<std::uint32_t>, 256>;

    std::uint32_t classify(char32_t c, PangoFont* font) const;

    bool usable_ = false;
    std::int32_t lineHeight_ = 0;
    std::int32_t emptyLineHeight_ = 0;
    std::shared_ptr<const FaceKerning> kerning_;
    std::array<std::atomic<Page*>, 256> pages_ {};
    WordCache words_;
};

std::shared_ptr<FontData> FontData::forFont(const Font& font)
{
    using Key = std::pair<bool, double>;
    Key key { font.isBold(), TextEngine::usableSize(font.pointSize()) };
    thread_local Key lastKey;
    thread_local std::shared_ptr<FontData> last;
    if (last && lastKey == key)
        return last;

    static std::mutex mutex;
    static std::map<Key, std::shared_ptr<FontData>> fonts;
    std::shared_ptr<FontData> data;
    {
        std::lock_guard lock(mutex);
        auto it = fonts.find(key);
        if (it != fonts.end())
            data = it->second;
    }
    if (!data) {
        data = std::make_shared<FontData>(font);
        std::lock_guard lock(mutex);
        if (fonts.size() >= kMaxFonts)
            fonts.clear(); // those in use live on with their users
        auto [it, inserted] = fonts.emplace(key, data);
        data = it->second;
    }
    lastKey = key;
    last = data;
    return data;
}

FontData::FontData(const Font& font)
{
    PangoFont* pangoFont = TextEngine::loadedFont(font);
    if (!pangoFont)
        return;

    // Line boxes as the layout makes them: one with text, one empty.
    PangoLayout* layout = TextEngine::newLayout();
    pango_layout_set_font_description(layout, TextEngine::fontDescription(font));
    pango_layout_set_text(layout, "X\n", 2);
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(iter, nullptr, &logical);
    lineHeight_ = logical.height;
    bool second = pango_layout_iter_next_line(iter);
    pango_layout_iter_get_line_extents(iter, nullptr, &logical);
    emptyLineHeight_ = logical.height;
    pango_layout_iter_free(iter);
    g_object_unref(layout);
    if (!second || lineHeight_ <= 0 || emptyLineHeight_ <= 0)
        return;

    hb_font_t* hbFont = pango_font_get_hb_font(pangoFont);
    if (!hbFont)
        return;
    kerning_ = faceKerning(font.isBold(), hb_font_get_face(hbFont));
    usable_ = true;
}

std::uint32_t FontData::kindOf(char32_t c, PangoFont* font)
{
    if (c >= 0x10000)
        return pack(kUnsupported);
    std::atomic<Page*>& slot = pages_[c >> 8];
    Page* page = slot.load(std::memory_order_acquire);
    if (!page) {
        auto* fresh = new Page();
        if (slot.compare_exchange_strong(page, fresh, std::memory_order_acq_rel))
            page = fresh;
        else
            delete fresh;
    }
    std::atomic<std::uint32_t>& entry = (*page)[c & 0xFF];
    std::uint32_t v = entry.load(std::memory_order_relaxed);
    if (v == kUnknown) {
        v = classify(c, font);
        entry.store(v, std::memory_order_relaxed);
    }
    return v;
}

std::uint32_t FontData::classify(char32_t c, PangoFont* font) const
{
    if (!isPlainCharacter(c) || !pango_font_has_char(font, gunichar(c)))
        return pack(kUnsupported);
    hb_codepoint_t glyph;
    if (!hb_font_get_nominal_glyph(pango_font_get_hb_font(font), c, &glyph))
        return pack(kUnsupported);
    if (kerning_->mayKern(glyph)) {
        // Pango also splits items where upright and sideways characters meet;
        // kerning characters that might stand upright are left to it.
        if (u_getIntPropertyValue(UChar32(c), UCHAR_VERTICAL_ORIENTATION) != U_VO_ROTATED)
            return pack(kUnsupported);
        return pack(kKerning, std::int32_t(g_unichar_get_script(gunichar(c))));
    }
    char utf8[8];
    int length = g_unichar_to_utf8(gunichar(c), utf8);
    std::vector<std::int32_t> advances;
    auto script = PangoScript(g_unichar_get_script(gunichar(c)));
    if (!shape(font, script, derivedLanguage(script), std::string_view(utf8, std::size_t(length)), advances))
        return pack(kUnsupported);
    return pack(kAlone, advances[0]);
}

void wordKey(std::string& key, PangoScript script, PangoLanguage* language, std::string_view text)
{
    key.assign(text);
    key.push_back('\0');
    key.append(reinterpret_cast<const char*>(&script), sizeof script);
    key.append(reinterpret_cast<const char*>(&language), sizeof language);
}

// The advances and kerns of a kerning run of `count` characters shaped in its
// item's script and language, from the font's cache when it has been seen
// before; false when the font cannot shape it plainly.
bool wordFor(FontData& data, PangoFont* font, PangoScript script, PangoLanguage* language, std::string_view text,
    std::size_t count, std::int32_t* advances, std::int32_t* kerns)
{
    thread_local std::string key; // also used by the nested calls below
    bool cacheable = text.size() <= kMaxCachedWordBytes;
    std::size_t hash = 0;
    if (cacheable) {
        wordKey(key, script, language, text);
        hash = std::hash<std::string_view>()(key);
        if (data.words().find(hash, key, count, advances, kerns))
            return true;
    }
    std::vector<std::int32_t> shaped;
    if (!shape(font, script, language, text, shaped) || shaped.size() != count)
        return false;
    std::copy(shaped.begin(), shaped.end(), advances);
    std::fill(kerns, kerns + count, 0);
    if (count > 1) {
        std::size_t start = 0;
        for (std::size_t i = 0; i + 1 < count; ++i) {
            std::size_t end = start + 1;
            while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
                ++end;
            std::int32_t alone = 0, none = 0;
            if (!wordFor(data, font, script, language, text.substr(start, end - start), 1, &alone, &none))
                return false;
            kerns[i] = advances[i] - alone;
            start = end;
        }
    }
    if (cacheable) {
        wordKey(key, script, language, text);
        data.words().keep(hash, key, count, advances, kerns);
    }
    return true;
}

struct Lines {
    int maxLines = 0;
    int count = 0;
    std::int64_t height = 0;
    std::int64_t width = 0;
    bool capped = false; // more lines than maxLines

    // False once the cap is reached: the rest is not shown.
    bool add(std::int64_t lineWidth, std::int32_t lineHeight)
    {
        if (maxLines > 0 && count >= maxLines) {
            capped = true;
            return false;
        }
        ++count;
        height += lineHeight;
        width = std::max(width, lineWidth);
        return true;
    }
};

struct Scratch {
    std::vector<std::size_t> starts; // byte offset of each character, then the end
    std::vector<std::uint32_t> kinds;
    std::vector<std::int32_t> advances;
    std::vector<std::int32_t> kerns;
    std::vector<std::int64_t> prefix;
    std::vector<PangoLogAttr> attrs;
    std::vector<ScriptRun> runs;
    std::vector<char32_t> chars;
};

enum class Outcome { Done, Stop, Unsupported };

// One paragraph (text without its delimiter), laid out as Pango does with the
// layout's width in Pango units (negative: unbounded).
Outcome layParagraph(std::string_view text, std::size_t delimiterBytes, bool lastParagraph, FontData& data,
    PangoFont* font, int width, bool charWrap, Lines& lines, Scratch& s)
{
    if (text.empty())
        return lines.add(0, data.emptyLineHeight()) ? Outcome::Done : Outcome::Stop;

    s.starts.clear();
    s.kinds.clear();
    s.chars.clear();
    bool anyKerning = false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size();) {
        // Valid UTF-8 without characters beyond the BMP (those are unsupported).
        unsigned char b = bytes[i];
        char32_t c;
        std::size_t length;
        if (b < 0x80) {
            c = b;
            length = 1;
        } else if (b < 0xE0) {
            c = char32_t(b & 0x1F) << 6 | (bytes[i + 1] & 0x3F);
            length = 2;
        } else if (b < 0xF0) {
            c = char32_t(b & 0x0F) << 12 | char32_t(bytes[i + 1] & 0x3F) << 6 | (bytes[i + 2] & 0x3F);
            length = 3;
        } else {
            return Outcome::Unsupported;
        }
        std::uint32_t kind = data.kindOf(c, font);
        if (kindOf(kind) == kUnsupported)
            return Outcome::Unsupported;
        anyKerning = anyKerning || kindOf(kind) == kKerning;
        s.starts.push_back(i);
        s.kinds.push_back(kind);
        s.chars.push_back(c);
        i += length;
    }
    s.starts.push_back(text.size());
    std::size_t n = s.kinds.size();
    s.advances.assign(n, 0);
    s.kerns.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i)
        s.advances[i] = advanceOf(s.kinds[i]);

    // Shapes the kerning characters [i, j) as one word of the script.
    auto placeWord = [&](std::size_t i, std::size_t j, PangoScript script) {
        PangoLanguage* language = derivedLanguage(script);
        // Pango tailors Latin breaks for Catalan only; leave that to it.
        if (script == PANGO_SCRIPT_LATIN && g_ascii_strncasecmp(pango_language_to_string(language), "ca-", 3) == 0)
            return false;
        return wordFor(data, font, script, language, text.substr(s.starts[i], s.starts[j] - s.starts[i]), j - i,
            &s.advances[i], &s.kerns[i]);
    };
    auto isKerning = [&](std::size_t i) { return kindOf(s.kinds[i]) == kKerning; };
    auto scriptOf = [&](std::size_t i) { return PangoScript(advanceOf(s.kinds[i])); };

    if (anyKerning) {
        // A word of one script, without common characters (digits,
        // punctuation), lies inside one of Pango's items of that script.
        bool simple = true;
        for (std::size_t i = 0; i < n && simple; ++i) {
            if (isKerning(i)) {
                simple = scriptOf(i) != PANGO_SCRIPT_COMMON
                    && (i == 0 || !isKerning(i - 1) || scriptOf(i - 1) == scriptOf(i));
            }
        }
        if (simple) {
            for (std::size_t i = 0; i < n;) {
                if (!isKerning(i)) {
                    ++i;
                    continue;
                }
                std::size_t j = i;
                while (j < n && isKerning(j))
                    ++j;
                if (!placeWord(i, j, scriptOf(i)))
                    return Outcome::Unsupported;
                i = j;
            }
        } else {
            // Otherwise words end where Pango's items do: at script changes.
            scriptRuns(text, s.runs);
            std::size_t i = 0;
            for (const ScriptRun& run : s.runs) {
                while (i < n && s.starts[i] < run.end) {
                    if (!isKerning(i)) {
                        ++i;
                        continue;
                    }
                    std::size_t j = i;
                    while (j < n && s.starts[j] < run.end && isKerning(j))
                        ++j;
                    if (!placeWord(i, j, run.script))
                        return Outcome::Unsupported;
                    i = j;
                }
            }
        }
    }

    s.prefix.assign(n + 1, 0);
    for (std::size_t i = 0; i < n; ++i)
        s.prefix[i + 1] = s.prefix[i] + s.advances[i];
    const auto& P = s.prefix;
    if (width < 0 || P[n] <= width)
        return lines.add(P[n], data.lineHeight()) ? Outcome::Done : Outcome::Stop;

    // Every character must fit a line on its own, as Pango then never has to
    // place one that overflows.
    std::int64_t slack = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (s.advances[i] - s.kerns[i] > width || s.advances[i] - s.kerns[i] < 0)
            return Outcome::Unsupported;
        slack = std::max<std::int64_t>(slack, std::abs(s.kerns[i]));
    }

    // Break opportunities as the layout finds them: over the paragraph and its
    // delimiter, which is where the paragraph's end may not break.
    std::size_t delimiterChars = delimiterBytes == 2 ? 2 : delimiterBytes;
    s.attrs.assign(n + delimiterChars + 1, PangoLogAttr {});
    if (!pairLineBreaks(s.chars.data(), n, s.attrs.data()))
        pango_default_break(text.data(), int(text.size() + delimiterBytes), nullptr, s.attrs.data(), int(s.attrs.size()));
    clearBreaksThatSplitPunctuation(s.chars.data(), n, s.attrs.data());
    // Before a paragraph's delimiter only character wrapping may break (and so
    // leave out a trailing space); words that fall back to characters may not.
    auto canBreak = [&](std::size_t p, bool chars) {
        if (p == n)
            return lastParagraph || (charWrap && s.attrs[p].is_char_break);
        return bool(chars ? s.attrs[p].is_char_break : s.attrs[p].is_line_break);
    };
    // Width of characters [a, b) as a run of their own: the last one alone.
    auto runWidth = [&](std::size_t a, std::size_t b) { return P[b] - P[a] - s.kerns[b - 1]; };
    // A break after a space does not count the space.
    auto extra = [&](std::size_t p) -> std::int64_t { return s.attrs[p - 1].is_white ? -s.advances[p - 1] : 0; };
    auto lastFitting = [&](std::size_t start, bool chars) -> std::size_t {
        std::size_t best = 0;
        for (std::size_t p = start + 1; p <= n; ++p) {
            if (P[p - 1] - P[start] > width + slack)
                break;
            if (canBreak(p, chars) && runWidth(start, p) + extra(p) <= width)
                best = p;
        }
        return best;
    };

    std::size_t start = 0;
    while (true) {
        std::int64_t rest = runWidth(start, n) + (canBreak(n, charWrap) ? extra(n) : 0);
        if (rest <= width)
            return lines.add(runWidth(start, n), data.lineHeight()) ? Outcome::Done : Outcome::Stop;
        std::size_t end = lastFitting(start, charWrap);
        if (end == 0 && !charWrap)
            end = lastFitting(start, true); // a word wider than the line breaks between characters
        if (end == 0) {
            // Pango lets a line overflow rather than split what keeps
            // together; its overflow is left to it.
            if (start + 1 < n && !s.attrs[start + 1].is_char_break)
                return Outcome::Unsupported;
            end = start + 1;
        }
        // A wrapped line does not show the space it ends with.
        std::int64_t shown = s.attrs[end - 1].is_white ? P[end - 1] - P[start] : runWidth(start, end);
        if (!lines.add(shown, data.lineHeight()))
            return Outcome::Stop;
        start = end;
    }
}

} // namespace

std::optional<Size> PlainTextMeasurer::measure(std::string_view text, const Font& font, double maxWidth, int maxLines,
    LineBreakMode mode)
{
    if (text.empty())
        return Size {};
    // A long unbroken run is laid out in pieces (TextEngine::cutLongRuns):
    // the layout sizes it, so that both agree.
    if (text.size() > kMaxTextBytes || TextEngine::hasLongRun(text))
        return std::nullopt;
    bool bounded = std::isfinite(maxWidth) && maxWidth > 0;
    int width = bounded ? std::max(1, TextEngine::toPango(maxWidth)) : -1;
    bool truncating = bounded
        && (mode == LineBreakMode::TruncatingHead || mode == LineBreakMode::TruncatingMiddle
            || mode == LineBreakMode::TruncatingTail);

    std::shared_ptr<FontData> data = FontData::forFont(font);
    PangoFont* pangoFont = TextEngine::loadedFont(font);
    if (!data->usable() || !pangoFont)
        return std::nullopt;

    thread_local Scratch scratch;
    Lines lines;
    lines.maxLines = std::max(0, maxLines);
    std::size_t pos = 0;
    while (true) {
        std::size_t end = pos;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r')
            ++end;
        std::size_t delimiter = 0;
        if (end < text.size())
            delimiter = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1;
        bool last = end == text.size();
        Outcome outcome = layParagraph(text.substr(pos, end - pos), delimiter, last, *data, pangoFont, width,
            mode == LineBreakMode::CharWrap, lines, scratch);
        if (outcome == Outcome::Unsupported)
            return std::nullopt;
        if (outcome == Outcome::Stop || last)
            break;
        pos = end + delimiter;
    }
    // The layout shortens the last shown line with an ellipsis: left to it.
    if (lines.capped && truncating)
        return std::nullopt;
    return Size { double(lines.width) / PANGO_SCALE, double(lines.height) / PANGO_SCALE };
}

} // namespace platform
