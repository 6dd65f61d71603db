/*
 * Decodes a GIF into full-size pictures, one for each frame, and picks the one to show at a given
 * time. giflib pulls bytes from memory through a callback, and each frame's colour indexes are
 * painted over a canvas that carries over from frame to frame. The canvas is copied into a Cairo
 * surface, and only then is the frame's disposal applied, to prepare the canvas for the next one.
 * Pictures and their times are appended together, so the two lists share their indexes and the
 * duration is the sum of the times.
 */
#include "platform/graphics/AnimatedImage.h"

#include <cairo.h>
#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace platform {

namespace {

// The read position giflib carries in `UserData`. It views the bytes without owning them, and
// `offset` never passes their end.
struct GifReader {
    std::string_view bytes;
    std::size_t offset = 0;
};

// Gives fewer bytes than wanted at the end of the data, which giflib takes as a failed read. That
// is how a truncated file ends the decoding loop.
int readGifBytes(GifFileType* gif, GifByteType* out, int wanted)
{
    auto* reader = static_cast<GifReader*>(gif->UserData);
    if (wanted <= 0)
        return 0;
    const std::size_t left = reader->bytes.size() - reader->offset;
    const std::size_t n = std::min<std::size_t>(left, static_cast<std::size_t>(wanted));
    std::memcpy(out, reader->bytes.data() + reader->offset, n);
    reader->offset += n;
    return static_cast<int>(n);
}

// Lets `unique_ptr` close the decoder on every return path. The close error is dropped, as the
// frames are already copied out by then.
struct GifFileCloser {
    void operator()(GifFileType* gif) const
    {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

double gifScaleOfPath(const std::string& path)
{
    if (path.find("@3x.") != std::string::npos)
        return 3;
    if (path.find("@2x.") != std::string::npos)
        return 2;
    return 1;
}

} // namespace

// Once the first frame is stored, bad data or a reached limit only ends the loop, and the frames
// so far are returned.
std::shared_ptr<AnimatedImage> AnimatedImage::fromGifData(std::string_view bytes, double scale)
{
    if (bytes.size() < 6 || bytes.substr(0, 3) != "GIF")
        return nullptr;
    GifReader reader { bytes, 0 };
    int error = 0;
    // Declared after `reader`, so it is closed first, while `UserData` still points at a living
    // object.
    std::unique_ptr<GifFileType, GifFileCloser> gif(DGifOpen(&reader, readGifBytes, &error));
    if (!gif)
        return nullptr;
    const int width = gif->SWidth;
    const int height = gif->SHeight;
    if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide
        || static_cast<long long>(width) * height > kMaxBitmapPixels)
        return nullptr;

    auto result = std::shared_ptr<AnimatedImage>(new AnimatedImage());
    // The picture as composed so far: opaque pixels or fully clear ones, so
    // the same words are premultiplied ARGB as well.
    std::vector<std::uint32_t> canvas(static_cast<std::size_t>(width) * height, 0);
    // The canvas as it was before a frame that asks to be undone.
    std::vector<std::uint32_t> saved;
    std::vector<GifPixelType> raster;
    long long totalPixels = 0;
    // Holds the delay, disposal and transparent index for the next image. The extension that sets
    // them comes before the image they belong to.
    GraphicsControlBlock control { DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR };
    // Records are read one at a time, so that a frame's size is checked
    // before its pixels are read, and a truncated file keeps the frames whole
    // before the damage.
    while (result->frames_.size() < kMaxFrames) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR || type == TERMINATE_RECORD_TYPE)
            break;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR)
                break;
            // `block[0]` is the length of the data that follows it, so the fields are read only
            // when four bytes are there.
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
                DGifExtensionToGCB(block[0], block + 1, &control);
            bool failed = false;
            // The remaining sub-blocks must be read up to the null one, or the next record would
            // be looked for in the middle of this extension.
            while (block) {
                if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) {
                    failed = true;
                    break;
                }
            }
            if (failed)
                break;
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE)
            continue;
        if (DGifGetImageDesc(gif.get()) == GIF_ERROR)
            break;
        const GifImageDesc& desc = gif->Image;
        const int left = desc.Left, top = desc.Top, fw = desc.Width, fh = desc.Height;
        if (fw <= 0 || fh <= 0 || fw > kMaxBitmapSide || fh > kMaxBitmapSide
            || static_cast<long long>(fw) * fh > kMaxBitmapPixels)
            break;
        raster.assign(static_cast<std::size_t>(fw) * fh, 0);
        bool complete = true;
        if (desc.Interlace) {
            // Interlaced rows arrive in four passes. For a height of 10 they are 0, 8, then 4,
            // then 2, 6, then 1, 3, 5, 7, 9. Each is stored at its final place, so the painting
            // below needs no second case.
            static const int offsets[] = { 0, 4, 2, 1 };
            static const int steps[] = { 8, 8, 4, 2 };
            for (int pass = 0; pass < 4 && complete; ++pass)
                for (int y = offsets[pass]; y < fh && complete; y += steps[pass])
                    complete = DGifGetLine(gif.get(), &raster[static_cast<std::size_t>(y) * fw], fw) != GIF_ERROR;
        } else {
            for (int y = 0; y < fh && complete; ++y)
                complete = DGifGetLine(gif.get(), &raster[static_cast<std::size_t>(y) * fw], fw) != GIF_ERROR;
        }
        if (!complete)
            break;
        // A frame's own colour table goes before the file's shared one.
        const ColorMapObject* colors = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
        if (!colors)
            break;
        // Must be taken before this frame is painted, as it is what the canvas goes back to
        // afterwards.
        if (control.DisposalMode == DISPOSE_PREVIOUS)
            saved = canvas;
        for (int y = 0; y < fh; ++y) {
            // A frame may reach past the canvas, and the part outside is skipped.
            const int cy = top + y;
            if (cy < 0 || cy >= height)
                continue;
            for (int x = 0; x < fw; ++x) {
                const int cx = left + x;
                if (cx < 0 || cx >= width)
                    continue;
                const int index = raster[static_cast<std::size_t>(y) * fw + x];
                // Skipped pixels keep what earlier frames left there. Without transparency the
                // index is -1, which matches no pixel.
                if (index == control.TransparentColor || index >= colors->ColorCount)
                    continue;
                const GifColorType c = colors->Colors[index];
                canvas[static_cast<std::size_t>(cy) * width + cx] =
                    0xFF000000u | (std::uint32_t(c.Red) << 16) | (std::uint32_t(c.Green) << 8) | c.Blue;
            }
        }
        // Counts the whole canvas for each frame, since that is what gets stored: a 10 x 10 change
        // on a 1000 x 1000 canvas adds 1,000,000.
        totalPixels += static_cast<long long>(width) * height;
        if (totalPixels > kMaxTotalPixels)
            break;
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(surface);
            break;
        }
        cairo_surface_flush(surface);
        unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        // Copied row by row, because Cairo chooses the stride and it need not equal four bytes
        // times the width.
        for (int y = 0; y < height; ++y)
            std::memcpy(data + static_cast<std::size_t>(y) * stride, &canvas[static_cast<std::size_t>(y) * width],
                        static_cast<std::size_t>(width) * 4);
        cairo_surface_mark_dirty(surface);
        auto image = Image::adoptSurface(surface, scale > 0 ? scale : 1);
        if (!image)
            break;
        result->frames_.push_back(std::move(image));
        // The delay is in hundredths of a second: 5 gives 0.05 s and 2 gives 0.02 s, both kept,
        // while 0 and 1 fall below the minimum and become 0.1 s.
        double seconds = control.DelayTime / 100.0;
        if (seconds < kMinimumFrameSeconds)
            seconds = kDefaultFrameSeconds;
        result->frameSeconds_.push_back(seconds);
        result->duration_ += seconds;
        // What the next frame starts from.
        if (control.DisposalMode == DISPOSE_BACKGROUND) {
            // Clears just the frame's own rect, cut to the canvas, and to transparent rather than
            // to the file's background colour.
            for (int y = std::max(0, top); y < std::min(height, top + fh); ++y)
                for (int x = std::max(0, left); x < std::min(width, left + fw); ++x)
                    canvas[static_cast<std::size_t>(y) * width + x] = 0;
        } else if (control.DisposalMode == DISPOSE_PREVIOUS && saved.size() == canvas.size()) {
            canvas = saved;
        }
        // The settings hold for one image. Kept on, they would give a following frame without its
        // own extension this one's delay and transparency.
        control = GraphicsControlBlock { DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR };
    }
    if (result->frames_.empty())
        return nullptr;
    return result;
}

std::shared_ptr<AnimatedImage> AnimatedImage::fromGifFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return nullptr;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return fromGifData(bytes, gifScaleOfPath(path));
}

const std::shared_ptr<Image>& AnimatedImage::frameAt(double elapsedSeconds) const
{
    // Static, so that the returned reference stays valid when there is no frame to refer to.
    static const std::shared_ptr<Image> none;
    if (frames_.empty())
        return none;
    if (duration_ <= 0 || !std::isfinite(elapsedSeconds) || elapsedSeconds < 0)
        return frames_.front();
    // With frames of 0.1, 0.2 and 0.1 s, an elapsed 0.95 s leaves 0.15. Less the first frame's 0.1
    // that is 0.05, which is under 0.2, so the second frame shows.
    double t = std::fmod(elapsedSeconds, duration_);
    for (std::size_t i = 0; i < frames_.size(); ++i) {
        if (t < frameSeconds_[i])
            return frames_[i];
        t -= frameSeconds_[i];
    }
    // Reached only when rounding in the subtractions leaves a little time past the last frame.
    return frames_.back();
}

} // namespace platform
