#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/Image.h"

namespace platform {

// An animated picture: its frames, each shown for its own time, composed as
// the file's disposal rules say. Decoded once; the frames never change.
class AnimatedImage {
public:
    // Most frames a GIF may give; the file's later frames are left out.
    static constexpr std::size_t kMaxFrames = 512;
    // The pixels of all frames together stay under the bitmap limit.
    static constexpr long long kMaxTotalPixels = kMaxBitmapPixels;
    // A frame asking for no time (or less than this) is shown this long, as
    // browsers do.
    static constexpr double kMinimumFrameSeconds = 0.02;
    static constexpr double kDefaultFrameSeconds = 0.1;

    // A GIF; nullptr for data that is no GIF, truncated before the first
    // frame, or larger than the limits.
    static std::shared_ptr<AnimatedImage> fromGifData(std::string_view bytes, double scale = 1);
    // Reads the file; "@2x"/"@3x" before the extension sets the scale.
    static std::shared_ptr<AnimatedImage> fromGifFile(const std::string& path);

    const std::vector<std::shared_ptr<Image>>& frames() const { return frames_; }
    const std::vector<double>& frameSeconds() const { return frameSeconds_; }
    double duration() const { return duration_; }
    Size size() const { return frames_.empty() ? Size {} : frames_.front()->size(); }
    // The frame shown `elapsed` seconds after the animation started (it
    // repeats).
    const std::shared_ptr<Image>& frameAt(double elapsedSeconds) const;

private:
    std::vector<std::shared_ptr<Image>> frames_;
    std::vector<double> frameSeconds_;
    double duration_ = 0;
};

} // namespace platform
