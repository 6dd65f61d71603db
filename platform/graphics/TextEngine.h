#pragma once
// Internal to the drawing layer: the Pango side of fonts and text layout.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include <pango/pangocairo.h>

#include "platform/graphics/Font.h"

namespace platform {

// Pango's font maps and contexts are not safe to share between threads, so
// every thread that measures or draws gets its own, created on first use and
// kept for the thread's life with its font descriptions. All layouts use
// unhinted metrics: a text measures the same at every screen scale and on
// every thread, and draws exactly where it was measured.
class TextEngine {
public:
    static PangoContext* context();
    // Called on a thread that has not laid out text yet: work for a worker
    // that builds this thread's font map and context ahead, with `warm` run
    // on the worker in between as if it were this thread (the fonts it
    // measures with are loaded into them). The thread takes them at its
    // first use; if the worker has not started by then, the thread builds
    // its own and the work does nothing; if it is part way, the thread waits
    // for the rest. Empty when the thread has its own already.
    static std::function<void()> preparationForThisThread(std::function<void()> warm);
    // Owned by the thread's cache; valid for the thread's life.
    static const PangoFontDescription* fontDescription(const Font& font);
    // The face Pango picks first for the font's description in this thread's
    // context (the one every character it covers is drawn with). Owned by the
    // thread's cache; nothing when no font could be loaded.
    static PangoFont* loadedFont(const Font& font);
    // A fresh layout in the thread's context, with hyphen insertion off (the
    // product's platform never adds hyphens when it breaks a word).
    static PangoLayout* newLayout();
    // A layout reused by measurement on this thread, reset to plain settings.
    static PangoLayout* scratchLayout();

    // Invalid UTF-8 (and NUL bytes, which Pango rejects) become U+FFFD.
    // Returns true when the input was already valid and nothing changed.
    static bool sanitize(std::string_view in, std::string& out, std::size_t* utf16Length = nullptr);
    static std::size_t utf16Length(std::string_view validUtf8);

    // Pango reshapes the rest of a word each time it wraps one wider than
    // the line, so a long run without a break (a pasted key, a hostile
    // "aaaa…") costs the square of its length: seconds for 100k characters.
    // Pango shapes each item on its own and starts a new item at every
    // attribute boundary: this puts a no-op attribute on every other stretch
    // of each long run of simple characters (letters, digits and punctuation
    // of the Latin, Greek and Cyrillic blocks, which shape one by one), so
    // that no item is long. Byte offsets are relative to `validUtf8`, plus
    // `offset`. Kerning across a cut is lost, in a run far wider than any
    // line and so wrapped between characters anyway.
    static void cutLongRuns(PangoAttrList* list, std::string_view validUtf8, std::size_t offset = 0);
    // Whether the text holds such a run (the sizing shortcut leaves those
    // texts to a layout, so both agree).
    static bool hasLongRun(std::string_view validUtf8);

    static double toPoints(int pangoUnits) { return pangoUnits / double(PANGO_SCALE); }
    static int toPango(double points);
    // Clamps a font size to what Pango renders sensibly.
    static double usableSize(double size);
};

} // namespace platform
