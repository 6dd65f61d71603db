/*
 * Encodes tiny GIFs in memory with giflib and checks what AnimatedImage::fromGifData makes of
 * them. The frames are described as GifFrame values, gifOf turns them into the bytes of a GIF, and
 * the tests read colours and times back from the decoded frames. They cover composing, disposal,
 * frame timing, and input that is no GIF or is cut short.
 */
#include "platform/graphics/AnimatedImage.h"

#include <gif_lib.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using platform::AnimatedImage;

// One frame as gifOf writes it, placed at left, top on the GIF's screen. The pixels must hold
// width * height entries, because gifOf reads them row by row without checking the size.
struct GifFrame {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<GifPixelType> pixels;  // width * height palette indexes
    int delayHundredths = 10;
    int disposal = DISPOSAL_UNSPECIFIED;
    int transparent = NO_TRANSPARENT_COLOR;
};

// The output callback for giflib: UserData is the string given to EGifOpen, and returning the full
// length reports that all bytes were written.
int appendBytes(GifFileType* gif, const GifByteType* bytes, int length)
{
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
    return length;
}

// A GIF of a 4-colour palette (black, red, green, blue) written by the
// library's own encoder.
std::string gifOf(int width, int height, const std::vector<GifFrame>& frames)
{
    std::string out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, appendBytes, &error);
    GifColorType colors[4] = { { 0, 0, 0 }, { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 } };
    // giflib accepts only a power of two as the number of colours; 4 colours need the 2 bits given
    // to EGifPutScreenDesc below.
    ColorMapObject* map = GifMakeMapObject(4, colors);
    // Graphics control extensions belong to GIF89, and the version goes out with the screen
    // descriptor, so it has to be chosen before that.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, width, height, 2, 0, map);
    for (const auto& f : frames) {
        GraphicsControlBlock control { f.disposal, false, f.delayHundredths, f.transparent };
        GifByteType extension[4];
        const auto length = EGifGCBToExtension(&control, extension);
        // The control block applies to the image that follows it, so it is written before the
        // image descriptor.
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension);
        EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, false, nullptr);
        // EGifPutLine takes a pointer to mutable pixels while f is const, hence the copy.
        auto pixels = f.pixels;
        for (int y = 0; y < f.height; ++y)
            EGifPutLine(gif, pixels.data() + y * f.width, f.width);
    }
    EGifCloseFile(gif, &error);
    // The encoder keeps its own copy of the colour map, so the one made here is still ours to
    // free.
    GifFreeMapObject(map);
    return out;
}

GifFrame filled(int width, int height, GifPixelType index, int delay = 10)
{
    GifFrame f;
    f.width = width;
    f.height = height;
    f.pixels.assign(static_cast<std::size_t>(width * height), index);
    f.delayHundredths = delay;
    return f;
}

TEST(AnimatedImageTest, DecodesFramesWithTheirTimesAndComposesThem)
{
    GifFrame corner = filled(1, 1, 2, 20);  // a green dot over the red picture
    corner.left = 1;
    corner.top = 1;
    GifFrame see = filled(2, 2, 0, 0);      // no time: shown for the usual tenth
    see.transparent = 0;                    // all clear: the picture before shows through
    const auto gif = AnimatedImage::fromGifData(gifOf(2, 2, { filled(2, 2, 1, 10), corner, see }), 2);
    ASSERT_TRUE(gif);
    ASSERT_EQ(gif->frames().size(), 3u);
    // Two pixels at a scale of 2 make a width of 1 point.
    EXPECT_EQ(gif->size().width, 1);
    EXPECT_EQ(gif->frameSeconds(), (std::vector<double> { 0.1, 0.2, 0.1 }));
    EXPECT_DOUBLE_EQ(gif->duration(), 0.4);
    const auto red = platform::Color::rgb(255, 0, 0);
    const auto green = platform::Color::rgb(0, 255, 0);
    EXPECT_EQ(gif->frames()[0]->colorAt(1, 1), red);
    EXPECT_EQ(gif->frames()[1]->colorAt(1, 1), green);
    EXPECT_EQ(gif->frames()[1]->colorAt(0, 0), red);
    EXPECT_EQ(gif->frames()[2]->colorAt(1, 1), green);

    // With times of 0.1, 0.2 and 0.1 the frames start at 0, 0.1 and 0.3. A time of 0.45 is 0.05
    // into the second round, so it falls in the first frame.
    EXPECT_EQ(gif->frameAt(0), gif->frames()[0]);
    EXPECT_EQ(gif->frameAt(0.15), gif->frames()[1]);
    EXPECT_EQ(gif->frameAt(0.35), gif->frames()[2]);
    EXPECT_EQ(gif->frameAt(0.45), gif->frames()[0]);  // it repeats
    EXPECT_EQ(gif->frameAt(-1), gif->frames()[0]);
}

TEST(AnimatedImageTest, FollowsTheDisposalOfEachFrame)
{
    GifFrame dot = filled(1, 1, 3);
    dot.disposal = DISPOSE_BACKGROUND;  // cleared after it was shown
    GifFrame back = filled(1, 1, 2);
    back.left = 1;
    back.disposal = DISPOSE_PREVIOUS;   // the picture before it comes back
    // Blue at x 0 is cleared before the second frame, which therefore shows only green at x 1.
    // That green is undone before the third frame, which leaves x 1 clear again.
    const auto gif = AnimatedImage::fromGifData(gifOf(2, 1, { dot, back, filled(1, 1, 1) }));
    ASSERT_TRUE(gif);
    ASSERT_EQ(gif->frames().size(), 3u);
    EXPECT_EQ(gif->frames()[0]->colorAt(0, 0), platform::Color::rgb(0, 0, 255));
    EXPECT_EQ(gif->frames()[1]->colorAt(0, 0).a, 0);
    EXPECT_EQ(gif->frames()[1]->colorAt(1, 0), platform::Color::rgb(0, 255, 0));
    EXPECT_EQ(gif->frames()[2]->colorAt(1, 0).a, 0);
}

TEST(AnimatedImageTest, RefusesWhatIsNoGifAndKeepsTheWholeFramesOfADamagedOne)
{
    const std::string good = gifOf(3, 3, { filled(3, 3, 1), filled(3, 3, 2), filled(3, 3, 3) });
    std::string hugeScreen = good;
    // Bytes 6 to 9 follow the six-byte signature and hold the screen's width and height, two bytes
    // each, so both become 65535.
    hugeScreen[6] = hugeScreen[7] = hugeScreen[8] = hugeScreen[9] = static_cast<char>(0xFF);
    std::string hugeFrame = gifOf(3, 3, { filled(3, 3, 1) });
    const struct {
        const char* name;
        std::string bytes;
    } refused[] = {
        { "nothing", "" },
        { "a PNG", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, '\0') },
        { "a header only", good.substr(0, 13) },
        { "a screen past the bitmap limit", hugeScreen },
    };
    for (const auto& c : refused)
        EXPECT_FALSE(AnimatedImage::fromGifData(c.bytes)) << c.name;

    // Cut inside the last frame: the two frames before it stay.
    const auto cut = AnimatedImage::fromGifData(good.substr(0, good.size() - 6));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->frames().size(), 2u);
}

} // namespace
