/*
 * Keeps a Pango font map, context, font caches and reusable layout for each thread, and turns
 * text, sizes and lengths into what Pango accepts. The font and layout functions reach Pango's
 * objects through state(), which prefers a lent state, then the thread's own, made or collected at
 * first use. One slot behind a mutex passes a state built on a worker to the thread that asked for
 * it. The text helpers keep no state; apart from sanitize they walk UTF-8 without checking it, so
 * sanitize has to come first.
 */
#include "platform/graphics/TextEngine.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

namespace {

constexpr double kMinFontSize = 0.5;
constexpr double kMaxFontSize = 2000;

struct ThreadState {
    PangoFontMap* fontMap = nullptr;
    PangoContext* context = nullptr;
    PangoLayout* scratch = nullptr;
    PangoAttrList* noHyphens = nullptr;
    // Both maps are keyed by bold and the usable size, so two sizes that clamp to the same value
    // share an entry. The state owns what they hold.
    std::map<std::pair<bool, double>, PangoFontDescription*> descriptions;
    std::map<std::pair<bool, double>, PangoFont*> fonts;

    ThreadState()
    {
        fontMap = pango_cairo_font_map_new();
        context = pango_font_map_create_context(fontMap);
        cairo_font_options_t* options = cairo_font_options_create();
        // Hinted metrics and rounded positions would snap advances to whole pixels, and a text's
        // width would then depend on the scale it is drawn at.
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(context, options);
        cairo_font_options_destroy(options);
        pango_context_set_round_glyph_positions(context, FALSE);
        noHyphens = pango_attr_list_new();
        pango_attr_list_insert(noHyphens, pango_attr_insert_hyphens_new(FALSE));
    }
    ~ThreadState()
    {
        // A font that failed to load is kept as null, hence the check. The fonts and the scratch
        // layout go before the context and map they came from.
        for (auto& [key, font] : fonts) {
            if (font)
                g_object_unref(font);
        }
        for (auto& [key, desc] : descriptions)
            pango_font_description_free(desc);
        if (scratch)
            g_object_unref(scratch);
        pango_attr_list_unref(noHyphens);
        g_object_unref(context);
        g_object_unref(fontMap);
    }
    ThreadState(const ThreadState&) = delete;
    ThreadState& operator=(const ThreadState&) = delete;
};

// A thread's state built ahead on another thread, for the thread that asked
// for it to take at its first use. One at a time.
struct Preparation {
    // Announced when a thread asks, Building once the worker starts, Ready when the state is
    // stored. It returns to None when the owner takes the state or decides to build its own.
    enum class Stage { None, Announced, Building, Ready };
    std::mutex mutex;
    std::condition_variable built;
    Stage stage = Stage::None;
    // Goes up with each request, so work handed out for an earlier one can tell that it is out of
    // date.
    std::uint64_t ticket = 0;
    std::thread::id owner;
    std::unique_ptr<ThreadState> ready;
};

Preparation& preparation()
{
    // Never destroyed: a worker may still be building while the process ends.
    static auto* shared = new Preparation;
    return *shared;
}

// The thread's own state, and the one a worker is building for another
// thread, which stands in for it while the worker loads the fonts into it.
thread_local std::unique_ptr<ThreadState> own;
// Not an owner: it points at a state held by the work function running on this thread.
thread_local ThreadState* lent = nullptr;

std::unique_ptr<ThreadState> preparedOrNew()
{
    auto& p = preparation();
    std::unique_lock lock(p.mutex);
    if (p.stage != Preparation::Stage::None && p.owner == std::this_thread::get_id()) {
        if (p.stage == Preparation::Stage::Announced) {
            // Its worker has not started: building here is sooner, and the
            // worker finds nothing left to do.
            p.stage = Preparation::Stage::None;
        } else {
            // Part built already: the rest takes less than all of it.
            p.built.wait(lock, [&p] { return p.stage != Preparation::Stage::Building; });
            if (p.stage == Preparation::Stage::Ready) {
                p.stage = Preparation::Stage::None;
                return std::move(p.ready);
            }
        }
    }
    // Building a state can take long, so the slot is unlocked first and other threads can use it
    // meanwhile.
    lock.unlock();
    return std::make_unique<ThreadState>();
}

ThreadState& state()
{
    // Checked first, so that a worker which has a state of its own still loads fonts into the one
    // it is building.
    if (lent)
        return *lent;
    if (!own)
        own = preparedOrNew();
    return *own;
}

} // namespace

PangoContext* TextEngine::context() { return state().context; }

// Also returns empty work while some state is being built, as there is one slot. A request not yet
// started, or a finished state nobody took, is replaced instead.
std::function<void()> TextEngine::preparationForThisThread(std::function<void()> warm)
{
    if (own || lent)
        return {};
    auto& p = preparation();
    // Declared before the lock so that it is destroyed after it: freeing a replaced state then
    // happens with the mutex released.
    std::unique_ptr<ThreadState> untaken;
    std::lock_guard lock(p.mutex);
    if (p.stage == Preparation::Stage::Building)
        return {};
    untaken = std::move(p.ready);
    p.stage = Preparation::Stage::Announced;
    p.owner = std::this_thread::get_id();
    const auto ticket = ++p.ticket;
    return [ticket, warm = std::move(warm)] {
        auto& p = preparation();
        {
            std::lock_guard lock(p.mutex);
            // Stops the work when the owner has already built its own state, when a later request
            // holds the slot, or when this function is run a second time.
            if (p.ticket != ticket || p.stage != Preparation::Stage::Announced)
                return;
            p.stage = Preparation::Stage::Building;
        }
        // Runs without the mutex. The Building stage keeps other requests from replacing the slot
        // in the meantime.
        auto prepared = std::make_unique<ThreadState>();
        ThreadState* const before = lent;
        lent = prepared.get();
        if (warm)
            warm();
        lent = before;
        {
            // The stage changes under the mutex, so an owner about to wait cannot miss it.
            std::lock_guard lock(p.mutex);
            p.ready = std::move(prepared);
            p.stage = Preparation::Stage::Ready;
        }
        p.built.notify_all();
    };
}

double TextEngine::usableSize(double size)
{
    if (!std::isfinite(size) || size <= 0)
        return Font::kDefaultSize;
    return std::clamp(size, kMinFontSize, kMaxFontSize);
}

const PangoFontDescription* TextEngine::fontDescription(const Font& font)
{
    auto& s = state();
    double size = usableSize(font.pointSize());
    auto key = std::make_pair(font.isBold(), size);
    auto it = s.descriptions.find(key);
    if (it != s.descriptions.end())
        return it->second;
    PangoFontDescription* desc = pango_font_description_new();
    // Pango keeps this pointer without copying the name, so the name must outlive the description.
    pango_font_description_set_family_static(desc, Font::kFamily);
    pango_font_description_set_weight(desc, font.isBold() ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    // An absolute size is not scaled by the screen's resolution: 12 becomes 12 * 1024 = 12288
    // Pango units.
    pango_font_description_set_absolute_size(desc, size * PANGO_SCALE);
    s.descriptions.emplace(key, desc);
    return desc;
}

PangoFont* TextEngine::loadedFont(const Font& font)
{
    auto& s = state();
    auto key = std::make_pair(font.isBold(), usableSize(font.pointSize()));
    auto it = s.fonts.find(key);
    if (it != s.fonts.end())
        return it->second;
    PangoFont* loaded = pango_context_load_font(s.context, fontDescription(font));
    // A null result is stored too, so a font that cannot be loaded is not tried again at each
    // call.
    s.fonts.emplace(key, loaded);
    return loaded;
}

// The caller owns the returned reference and must release it.
PangoLayout* TextEngine::newLayout()
{
    PangoLayout* layout = pango_layout_new(context());
    pango_layout_set_attributes(layout, state().noHyphens);
    return layout;
}

// The thread's state keeps ownership, and the next call resets the same layout, so two uses must
// not overlap. The text, font description and wrap mode are left from the last use; the caller
// sets those it needs.
PangoLayout* TextEngine::scratchLayout()
{
    auto& s = state();
    if (!s.scratch)
        s.scratch = pango_layout_new(s.context);
    PangoLayout* layout = s.scratch;
    pango_layout_set_attributes(layout, s.noHyphens);
    pango_layout_set_width(layout, -1);
    pango_layout_set_height(layout, -1);
    pango_layout_set_spacing(layout, 0);
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_NONE);
    pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);
    pango_layout_set_justify(layout, FALSE);
    return layout;
}

namespace {

constexpr std::size_t kLongRunChars = 256;
constexpr std::size_t kRunPieceChars = 64;

// A space is not simple and so ends a run. The Cyrillic range skips 0x483 to 0x489, which are
// combining marks that attach to the letter before them.
bool isSimpleCharacter(char32_t c)
{
    if (c >= 0x21 && c <= 0x7E)
        return true;
    if (c >= 0xA1 && c <= 0x24F)
        return c != 0xAD; // the soft hyphen is a break
    return (c >= 0x370 && c <= 0x3FF) || (c >= 0x400 && c <= 0x482) || (c >= 0x48A && c <= 0x52F);
}

// Calls `onRun(starts, endByte)` for each run of at least kLongRunChars
// simple characters, with the byte offset of each of its characters.
template <typename OnRun>
void forEachLongRun(std::string_view s, OnRun&& onRun)
{
    std::vector<std::size_t> starts;
    auto endRun = [&](std::size_t end) {
        if (starts.size() >= kLongRunChars)
            onRun(starts, end);
        starts.clear();
    };
    std::size_t i = 0;
    while (i < s.size()) {
        auto c0 = static_cast<unsigned char>(s[i]);
        // The bytes D0 96 give (0x10 << 6) | 0x16 = 0x416. Longer sequences give 0, which is not
        // simple and ends the run.
        std::size_t n = std::min<std::size_t>(c0 < 0x80 ? 1 : c0 < 0xE0 ? 2 : c0 < 0xF0 ? 3 : 4, s.size() - i);
        // Only one- and two-byte characters can be simple.
        char32_t c = c0 < 0x80 ? c0 : n == 2 ? char32_t(((c0 & 0x1F) << 6) | (s[i + 1] & 0x3F)) : 0;
        if (isSimpleCharacter(c))
            starts.push_back(i);
        else
            endRun(i);
        i += n;
    }
    // A run that reaches the end of the text has no character after it to close it.
    endRun(s.size());
}

} // namespace

void TextEngine::cutLongRuns(PangoAttrList* list, std::string_view validUtf8, std::size_t offset)
{
    forEachLongRun(validUtf8, [&](const std::vector<std::size_t>& starts, std::size_t end) {
        // A run of 350 characters gets attributes on 64 to 128, 192 to 256 and 320 to 350. The
        // bare stretches between them become items of their own.
        for (std::size_t k = kRunPieceChars; k < starts.size(); k += 2 * kRunPieceChars) {
            PangoAttribute* attr = pango_attr_fallback_new(TRUE);
            attr->start_index = guint(offset + starts[k]);
            attr->end_index = guint(offset + (k + kRunPieceChars < starts.size() ? starts[k + kRunPieceChars] : end));
            pango_attr_list_insert(list, attr);
        }
    });
}

// Must use the same characters and threshold as forEachLongRun, or a text would be measured one
// way and cut another.
bool TextEngine::hasLongRun(std::string_view validUtf8)
{
    // Asked of every text a cell sizes: counts without keeping offsets.
    std::size_t run = 0;
    for (std::size_t i = 0; i < validUtf8.size();) {
        auto c0 = static_cast<unsigned char>(validUtf8[i]);
        std::size_t n = std::min<std::size_t>(c0 < 0x80 ? 1 : c0 < 0xE0 ? 2 : c0 < 0xF0 ? 3 : 4, validUtf8.size() - i);
        char32_t c = c0 < 0x80 ? c0 : n == 2 ? char32_t(((c0 & 0x1F) << 6) | (validUtf8[i + 1] & 0x3F)) : 0;
        run = isSimpleCharacter(c) ? run + 1 : 0;
        if (run >= kLongRunChars)
            return true;
        i += n;
    }
    return false;
}

// NaN and minus infinity give 0, plus infinity the upper limit. Stopping at half of INT_MAX leaves
// room to add two such values without overflow. 12.5 points become 12800 units.
int TextEngine::toPango(double points)
{
    if (!std::isfinite(points))
        return points > 0 ? INT_MAX / 2 : 0;
    double units = points * PANGO_SCALE;
    if (units >= INT_MAX / 2)
        return INT_MAX / 2;
    if (units <= -INT_MAX / 2)
        return -INT_MAX / 2;
    return int(std::lround(units));
}

namespace {

// Length of the valid UTF-8 sequence at p (1..4), or 0 when it is not valid.
// NUL counts as invalid: Pango refuses text that contains it.
inline int validSequence(const unsigned char* p, const unsigned char* end, char32_t* cp)
{
    unsigned char c = p[0];
    if (c < 0x80) {
        *cp = c;
        return c == 0 ? 0 : 1;
    }
    int n;
    char32_t v;
    // C0 and C1 could only start overlong forms, and bytes above F4 only values past U+10FFFF, so
    // they are refused as lead bytes.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        v = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        v = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        v = c & 0x07;
    } else {
        return 0;
    }
    if (end - p < n)
        return 0;
    for (int i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        v = (v << 6) | (p[i] & 0x3F);
    }
    // Refuses overlong forms (E0 80 80 decodes to 0), values past Unicode's end, and surrogates
    // (ED A0 80 decodes to 0xD800).
    if ((n == 3 && v < 0x800) || (n == 4 && (v < 0x10000 || v > 0x10FFFF)) || (v >= 0xD800 && v <= 0xDFFF))
        return 0;
    *cp = v;
    return n;
}

} // namespace

// Copies valid stretches whole and puts U+FFFD between them: 'a', E2 82, 'b' becomes three
// characters and 3 units. The units count the output, not the input. `in` must not view `out`,
// which is cleared before the input is read.
bool TextEngine::sanitize(std::string_view in, std::string& out, std::size_t* utf16Length)
{
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    const auto* end = p + in.size();
    std::size_t units = 0;
    bool clean = true;
    // Start of the valid bytes not yet copied to the output.
    const auto* cleanStart = p;
    out.clear();
    while (p < end) {
        char32_t cp;
        int n = validSequence(p, end, &cp);
        if (n > 0) {
            units += cp >= 0x10000 ? 2 : 1;
            p += n;
            continue;
        }
        if (clean) {
            out.reserve(in.size() + 16);
            clean = false;
        }
        out.append(reinterpret_cast<const char*>(cleanStart), p - cleanStart);
        out.append("\xEF\xBF\xBD");
        ++units;
        ++p;
        // Skip the continuation bytes of the broken sequence: one U+FFFD per fault.
        while (p < end && (*p & 0xC0) == 0x80)
            ++p;
        cleanStart = p;
    }
    if (!clean)
        out.append(reinterpret_cast<const char*>(cleanStart), end - cleanStart);
    else
        out.assign(in.data(), in.size());
    if (utf16Length)
        *utf16Length = units;
    return clean;
}

std::size_t TextEngine::utf16Length(std::string_view s)
{
    std::size_t units = 0;
    // Counts lead bytes and skips continuation bytes. A lead byte of F0 or more starts a character
    // that takes a surrogate pair, hence 2.
    for (unsigned char c : s) {
        if ((c & 0xC0) != 0x80)
            units += c >= 0xF0 ? 2 : 1;
    }
    return units;
}

} // namespace platform

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig leaks a few bytes while parsing its configuration the first time
// Pango starts it; nothing of ours is involved, so sanitized builds ignore it.
// Weak, so that another part of the program may define the list instead.
extern "C" __attribute__((weak, visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
#endif
