// Draws the app's bundle images from the name lists:
//   quorbel_generate_bundle_images --out DIR [--sheet FILE.png] LIST.txt...
// writes DIR/<name>@2x.png and DIR/<name>@3x.png for every listed name, removes
// pictures of names no longer listed, and writes DIR/bundle-images.txt
// ("name width height" in points, one a line). A name whose line says
// "stretchable" also gets DIR/<name>.slicing, the insets it stretches
// between; one whose line says "animated" also gets DIR/<name>@2x.gif, a
// spinner of eight frames in the picture's ink. --sheet also draws every
// picture at @2x on one contact sheet with its name, to look at.
#include "IconPainter.h"
#include "ImageNameList.h"

#include <cairo.h>
#include <gif_lib.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace bundleimages;

namespace {

// A spinner as an animated GIF: eight dots round a circle, the brightest one
// moving on a step each frame. Pixels are the ink blended over white in
// sixteen levels; what is nearly clear is the transparent colour 0.
bool writeSpinnerGif(const IconLook& look, double width, double height, int scale, const fs::path& path)
{
    // At least one pixel each way: a side of 0.2 points at scale 2 rounds to 0, and is raised to
    // 1.
    const int w = std::max(1, static_cast<int>(std::lround(width * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(height * scale)));
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.string().c_str(), false, &error);
    if (!gif)
        return false;
    GifColorType colors[16];
    for (int i = 0; i < 16; ++i) {
        // Entry 0 is plain white and entry 15 the full ink. With a red of 0.2, entry 5 gets 170 +
        // 17 = 187 and entry 15 gets 51.
        const double a = i / 15.0;
        colors[i].Red = static_cast<GifByteType>(std::lround(255 * (1 - a) + 255 * look.ink.r * a));
        colors[i].Green = static_cast<GifByteType>(std::lround(255 * (1 - a) + 255 * look.ink.g * a));
        colors[i].Blue = static_cast<GifByteType>(std::lround(255 * (1 - a) + 255 * look.ink.b * a));
    }
    ColorMapObject* map = GifMakeMapObject(16, colors);
    // From here on `ok` guards each write, so the first failure skips the rest and still reaches
    // the clean-up at the end.
    bool ok = map && EGifPutScreenDesc(gif, w, h, 4, 0, map) != GIF_ERROR;
    // Repeat for ever (the NETSCAPE2.0 block).
    unsigned char loop[] = { 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0' };
    // The 1 marks the loop block; the two bytes after it are the repeat count, low byte first,
    // where 0 means without end.
    unsigned char forever[] = { 1, 0, 0 };
    // The loop extension has to stand after the screen descriptor and before the first frame.
    ok = ok && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) != GIF_ERROR
        && EGifPutExtensionBlock(gif, sizeof loop, loop) != GIF_ERROR
        && EGifPutExtensionBlock(gif, sizeof forever, forever) != GIF_ERROR
        && EGifPutExtensionTrailer(gif) != GIF_ERROR;
    std::vector<GifPixelType> row(static_cast<std::size_t>(w));
    for (int frame = 0; ok && frame < 8; ++frame) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(surface);
        // The dots stay inside the picture: for a side of 40 pixels the centres lie 14.4 out and a
        // dot reaches 4 further, 18.4 of the 20 there are.
        const double cx = w / 2.0, cy = h / 2.0, radius = std::min(w, h) * 0.36, dot = std::min(w, h) * 0.1;
        for (int i = 0; i < 8; ++i) {
            // Dot 0 is at the top; y grows downwards, so higher numbers go clockwise.
            const double angle = i * M_PI / 4 - M_PI / 2;
            // How many frames ago the bright spot was on this dot. In frame 0, dot 0 has age 0 and
            // is opaque, dot 7 has age 1 (alpha 0.875) and dot 1 has age 7 (alpha 0.125).
            const int age = (frame - i + 8) % 8;
            // Black will do, as only the alpha is read back below; the ink comes in through the
            // colour map.
            cairo_set_source_rgba(cr, 0, 0, 0, 1.0 - age / 8.0);
            cairo_arc(cr, cx + radius * std::cos(angle), cy + radius * std::sin(angle), dot, 0, 2 * M_PI);
            cairo_fill(cr);
        }
        cairo_destroy(cr);
        // Cairo must finish its drawing before the pixels are read directly.
        cairo_surface_flush(surface);
        // Each frame stays for 10 hundredths of a second, so a turn takes 0.8 s. Clearing to the
        // background matters because index 0 is transparent: a dot's soft edge that fades to
        // nothing would otherwise keep showing the brighter pixel of the frame before.
        GraphicsControlBlock control { DISPOSE_BACKGROUND, false, 10, 0 };
        GifByteType extension[4];
        const std::size_t length = EGifGCBToExtension(&control, extension);
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) != GIF_ERROR
            && EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) != GIF_ERROR;
        const unsigned char* data = cairo_image_surface_get_data(surface);
        // Rows are stepped by cairo's stride, in bytes, which may be longer than the pixels of a
        // row.
        const int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; ok && y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const auto* pixel = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride) + x;
                const int alpha = static_cast<int>(*pixel >> 24);
                // Alpha to colour index: below 24 is transparent, 32 (the faintest dot) gives 2,
                // and 255 gives 15.
                row[static_cast<std::size_t>(x)] = static_cast<GifPixelType>(alpha < 24 ? 0 : std::max(1, (alpha * 15 + 127) / 255));
            }
            ok = EGifPutLine(gif, row.data(), w) != GIF_ERROR;
        }
        cairo_surface_destroy(surface);
    }
    GifFreeMapObject(map);
    // Closing runs even after a failure, since it frees the encoder and its file. It also writes
    // the end of the GIF, so its own failure counts too.
    const bool closed = EGifCloseFile(gif, &error) != GIF_ERROR;
    return ok && closed;
}

// One listed picture, its size in points. `atTwo` is set only when a contact sheet is wanted;
// main() frees it, and copies of this struct share the pointer.
struct Drawn {
    std::string name;
    double width = 0;
    double height = 0;
    cairo_surface_t* atTwo = nullptr;
};

bool writePng(cairo_surface_t* surface, const fs::path& path)
{
    return cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

// Needs `atTwo` set in every entry, and leaves those surfaces to the caller. A sheet that cannot
// be written is reported here but does not change the exit status.
void drawSheet(const std::vector<Drawn>& drawn, const std::string& path)
{
    constexpr int kCell = 150, kBox = 132, kCaption = 30, kColumns = 12;
    // Rounded up: 12 pictures take one row, 13 take two. An empty list still gets one row, so the
    // sheet has a height.
    const int rows = std::max<int>(1, (static_cast<int>(drawn.size()) + kColumns - 1) / kColumns);
    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kCell * kColumns, (kCell + kCaption) * rows);
    cairo_t* cr = cairo_create(sheet);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("WenQuanYi Micro Hei 8");
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_width(layout, (kCell - 6) * PANGO_SCALE);
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_MIDDLE);
    pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
    for (size_t i = 0; i < drawn.size(); ++i) {
        // Picture 13 goes to column 1 of row 1, at x 150 and y 180: a row is the cell and its
        // caption.
        const double x = static_cast<double>(i % kColumns) * kCell, y = static_cast<double>(i / kColumns) * (kCell + kCaption);
        // A mid grey ground shows white, grey and coloured pictures alike.
        cairo_rectangle(cr, x + 4, y + 4, kCell - 8, kCell - 8);
        cairo_set_source_rgb(cr, 0.80, 0.83, 0.87);
        cairo_fill(cr);
        cairo_surface_t* image = drawn[i].atTwo;
        const double iw = cairo_image_surface_get_width(image), ih = cairo_image_surface_get_height(image);
        // Only ever shrinks: a picture 200 pixels wide is scaled by 0.66 to fill the box, one of
        // 40 stays as it is.
        const double fit = std::min(1.0, kBox / std::max(iw, ih));
        cairo_save(cr);
        // Moved before it is scaled, so the centring offset counts in sheet pixels.
        cairo_translate(cr, x + (kCell - iw * fit) / 2, y + (kCell - ih * fit) / 2);
        cairo_scale(cr, fit, fit);
        cairo_set_source_surface(cr, image, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        char size[48];
        std::snprintf(size, sizeof size, " %gx%g", drawn[i].width, drawn[i].height);
        pango_layout_set_text(layout, (drawn[i].name + size).c_str(), -1);
        cairo_set_source_rgb(cr, 0.2, 0.2, 0.25);
        cairo_move_to(cr, x + 3, y + kCell);
        pango_cairo_show_layout(cr, layout);
    }
    g_object_unref(layout);
    cairo_destroy(cr);
    if (!writePng(sheet, path))
        std::fprintf(stderr, "cannot write the contact sheet %s\n", path.c_str());
    cairo_surface_destroy(sheet);
}

} // namespace

// Reads every list, draws each entry's files, clears out stale ones, then writes the sheet and the
// manifest. Returns 2 for a missing --out and 1 for a bad list or a failed write; a failed picture
// does not stop the others, so one run reports them all.
int main(int argc, char** argv)
{
    std::string out, sheet;
    std::vector<std::string> lists;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if ((arg == "--out" || arg == "--sheet") && i + 1 < argc)
            (arg == "--out" ? out : sheet) = argv[++i];
        else
            lists.push_back(arg);
    }
    if (out.empty()) {
        std::fprintf(stderr, "usage: %s --out DIR [--sheet FILE.png] LIST.txt...\n", argv[0]);
        return 2;
    }

    ImageNameList names;
    for (const auto& list : lists)
        names.read(list);
    for (const auto& error : names.errors())
        std::fprintf(stderr, "%s\n", error.c_str());
    // Stops before the directory is touched: with a list only partly read, the clean-up below
    // would remove pictures that are still wanted.
    if (!names.errors().empty())
        return 1;

    std::error_code ec;
    fs::create_directories(out, ec);
    // Bare file names, as the clean-up compares them; whatever picture, slicing or GIF file is not
    // in here gets removed.
    std::set<std::string> written;
    std::vector<Drawn> drawn;
    bool failed = false;
    for (const auto& entry : names.entries()) {
        IconLook look = lookOf(entry);
        Drawn d { entry.name, look.width, look.height, nullptr };
        for (int scale : { 2, 3 }) {
            std::string file = entry.name + "@" + std::to_string(scale) + "x.png";
            cairo_surface_t* surface = paintIcon(look, look.width, look.height, scale);
            if (!writePng(surface, fs::path(out) / file)) {
                std::fprintf(stderr, "%s: cannot write %s\n", entry.origin.c_str(), file.c_str());
                failed = true;
            }
            // Noted even when the write failed, so the clean-up leaves files of listed names
            // alone.
            written.insert(file);
            // The @2x surface passes to `drawn` if a sheet will need it; otherwise it is freed at
            // once, like the @3x one.
            if (scale == 2 && !sheet.empty())
                d.atTwo = surface;
            else
                cairo_surface_destroy(surface);
        }
        drawn.push_back(d);
        // A bubble or panel the app stretches: the corners stay as drawn,
        // as a sliced asset's do. "<name>.slicing" holds the insets in
        // points: top left bottom right.
        if (std::find(entry.hints.begin(), entry.hints.end(), "stretchable") != entry.hints.end()) {
            // Leaves two points of the shorter side to stretch: 40 by 30 gives insets of 14. Tiny
            // pictures get 0 rather than a negative inset.
            const double corner = std::max(0.0, std::min(look.width, look.height) / 2 - 1);
            const std::string file = entry.name + ".slicing";
            std::ofstream slicing(fs::path(out) / file, std::ios::binary | std::ios::trunc);
            slicing << corner << ' ' << corner << ' ' << corner << ' ' << corner << '\n';
            // Closed before the check, so that an error in flushing the last bytes is seen.
            slicing.close();
            if (!slicing) {
                std::fprintf(stderr, "%s: cannot write %s\n", entry.origin.c_str(), file.c_str());
                failed = true;
            }
            written.insert(file);
        }
        if (std::find(entry.hints.begin(), entry.hints.end(), "animated") != entry.hints.end()) {
            const std::string file = entry.name + "@2x.gif";
            if (!writeSpinnerGif(look, look.width, look.height, 2, fs::path(out) / file)) {
                std::fprintf(stderr, "%s: cannot write %s\n", entry.origin.c_str(), file.c_str());
                failed = true;
            }
            written.insert(file);
        }
    }
    // Pictures of names no longer listed would still answer the app.
    for (const auto& file : fs::directory_iterator(out, ec))
        if ((file.path().extension() == ".png" || file.path().extension() == ".slicing"
             || file.path().extension() == ".gif")
            && !written.count(file.path().filename().string()))
            fs::remove(file.path(), ec);

    // Drawn after the clean-up, which would remove a sheet kept in the same directory, as its name
    // is not in `written`.
    if (!sheet.empty())
        drawSheet(drawn, sheet);
    for (auto& d : drawn)
        if (d.atTwo)
            cairo_surface_destroy(d.atTwo);

    // One line for each entry, in the order of the lists, including those whose pictures failed;
    // the exit status tells of the failure.
    std::ofstream manifest(fs::path(out) / "bundle-images.txt", std::ios::binary | std::ios::trunc);
    for (const auto& d : drawn)
        manifest << d.name << ' ' << d.width << ' ' << d.height << '\n';
    manifest.close();
    if (!manifest || failed)
        return 1;
    return 0;
}
