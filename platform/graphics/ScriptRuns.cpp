/*
 * Cuts a UTF-8 text into stretches of one script and records where each ends. A single pass walks
 * the characters, with a fixed stack of open brackets that carries over from one run to the next.
 * The character that ends a run is not consumed: the next run reads it again, so the stack must
 * still hold its bracket at that point.
 */
#include "platform/graphics/ScriptRuns.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace platform {

namespace {

// Pango's paired punctuation: each opening character, then its closing one.
constexpr char32_t kPairs[] = { 0x0028, 0x0029, 0x003c, 0x003e, 0x005b, 0x005d, 0x007b, 0x007d, 0x00ab, 0x00bb,
    0x0f3a, 0x0f3b, 0x0f3c, 0x0f3d, 0x169b, 0x169c, 0x2018, 0x2019, 0x201c, 0x201d, 0x2039, 0x203a, 0x2045, 0x2046,
    0x207d, 0x207e, 0x208d, 0x208e, 0x27e6, 0x27e7, 0x27e8, 0x27e9, 0x27ea, 0x27eb, 0x27ec, 0x27ed, 0x27ee, 0x27ef,
    0x2983, 0x2984, 0x2985, 0x2986, 0x2987, 0x2988, 0x2989, 0x298a, 0x298b, 0x298c, 0x298d, 0x298e, 0x298f, 0x2990,
    0x2991, 0x2992, 0x2993, 0x2994, 0x2995, 0x2996, 0x2997, 0x2998, 0x29fc, 0x29fd, 0x2e02, 0x2e03, 0x2e04, 0x2e05,
    0x2e09, 0x2e0a, 0x2e0c, 0x2e0d, 0x2e1c, 0x2e1d, 0x2e20, 0x2e21, 0x2e22, 0x2e23, 0x2e24, 0x2e25, 0x2e26, 0x2e27,
    0x2e28, 0x2e29, 0x3008, 0x3009, 0x300a, 0x300b, 0x300c, 0x300d, 0x300e, 0x300f, 0x3010, 0x3011, 0x3014, 0x3015,
    0x3016, 0x3017, 0x3018, 0x3019, 0x301a, 0x301b, 0xfe59, 0xfe5a, 0xfe5b, 0xfe5c, 0xfe5d, 0xfe5e, 0xff08, 0xff09,
    0xff3b, 0xff3d, 0xff5b, 0xff5d, 0xff5f, 0xff60, 0xff62, 0xff63 };

// Deeper nesting empties the stack, as in Pango.
constexpr int kStackDepth = 128;

// The binary search needs kPairs in ascending order. Openings sit at even positions, so '(' gives
// 0 and ')' gives 1, and clearing the low bit of an index finds its opening bracket. Anything else
// gives -1.
int pairIndex(char32_t c)
{
    const char32_t* end = std::end(kPairs);
    const char32_t* it = std::lower_bound(std::begin(kPairs), end, c);
    return it != end && *it == c ? int(it - std::begin(kPairs)) : -1;
}

bool isReal(GUnicodeScript script)
{
    return script > G_UNICODE_SCRIPT_INHERITED && script != G_UNICODE_SCRIPT_UNKNOWN;
}

bool sameScript(GUnicodeScript a, GUnicodeScript b) { return !isReal(a) || !isReal(b) || a == b; }

bool isOpening(int index) { return (index & 1) == 0; }

struct Bracket {
    int pair = 0;
    GUnicodeScript script = G_UNICODE_SCRIPT_COMMON;
};

} // namespace

void scriptRuns(std::string_view text, std::vector<ScriptRun>& runs)
{
    runs.clear();
    std::array<Bracket, kStackDepth> stack;
    int top = -1;
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* runEnd = begin;
    while (runEnd < end) {
        // Stack entries above startTop were opened in this run and may still lack a real script.
        int startTop = top;
        GUnicodeScript script = G_UNICODE_SCRIPT_COMMON;
        for (; runEnd < end; runEnd = g_utf8_next_char(runEnd)) {
            gunichar c = g_utf8_get_char(runEnd);
            GUnicodeScript sc = g_unichar_get_script(c);
            int pair = sc == G_UNICODE_SCRIPT_COMMON ? pairIndex(c) : -1;
            // An opening bracket remembers the run's script; a closing one
            // takes the script of its opening one, dropping any unclosed
            // brackets above it.
            if (pair >= 0) {
                if (isOpening(pair)) {
                    if (top == kStackDepth - 1)
                        top = -1;
                    ++top;
                    stack[std::size_t(top)] = { pair, script };
                } else if (top >= 0) {
                    int opening = pair & ~1;
                    while (top >= 0 && stack[std::size_t(top)].pair != opening)
                        --top;
                    startTop = std::min(startTop, top);
                    if (top >= 0)
                        sc = stack[std::size_t(top)].script;
                }
            }
            // Must come before the pop below. In "a(б)" the ')' takes Latin from its '(' and ends
            // the Cyrillic run; the next run finds that '(' still on the stack. The runs end at
            // bytes 2, 4 and 5.
            if (!sameScript(script, sc))
                break;
            if (!isReal(script) && isReal(sc)) {
                script = sc;
                // Brackets opened before the run knew its script get it now.
                while (startTop < top)
                    stack[std::size_t(++startTop)].script = script;
            }
            // The closing bracket has joined the run, so its opening one can go. startTop follows
            // top down, or a bracket opened later in this run would miss its script.
            if (pair >= 0 && !isOpening(pair) && top >= 0) {
                --top;
                startTop = std::min(startTop, top);
            }
        }
        // A run without a real script stays common.
        runs.push_back({ std::size_t(runEnd - begin), PangoScript(script) });
    }
}

} // namespace platform
