// Animated pictures from outside: the GIF decoder with its frame composition,
// and the frame lookup the image views use.
#include "FuzzTarget.h"

#include "platform/graphics/AnimatedImage.h"

namespace {

void fuzzGif(std::string_view data)
{
    const auto gif = platform::AnimatedImage::fromGifData(data, 2);
    if (!gif)
        return;
    fuzzCheck(!gif->frames().empty(), "a decoded GIF has a frame");
    fuzzCheck(gif->frames().size() == gif->frameSeconds().size(), "every frame has its time");
    fuzzCheck(gif->frames().size() <= platform::AnimatedImage::kMaxFrames, "frames stay under the limit");
    for (const auto& frame : gif->frames()) {
        fuzzCheck(frame && frame->pixelWidth() == gif->frames().front()->pixelWidth(), "frames share the screen's size");
        frame->colorAt(0, 0);
        frame->colorAt(frame->pixelWidth() - 1, frame->pixelHeight() - 1);
    }
    fuzzCheck(gif->frameAt(gif->duration() * 2.5) != nullptr, "a time past the end finds a frame");
}

[[maybe_unused]] const bool registeredGif = registerFuzzTarget("gif", fuzzGif);

} // namespace
