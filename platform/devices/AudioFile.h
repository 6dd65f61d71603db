#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/devices/AudioTypes.h"

namespace platform {

// A sound file opened for reading (WAV, AIFF, FLAC, Ogg, MP3 …), given out as
// interleaved 16-bit linear PCM in the file's rate and channels: one frame a
// packet, no magic cookie.
class AudioFile {
public:
    static AudioStatus open(const std::string& path, std::unique_ptr<AudioFile>& file);
    ~AudioFile();
    AudioFile(const AudioFile&) = delete;
    AudioFile& operator=(const AudioFile&) = delete;

    const AudioStreamDescription& dataFormat() const { return format_; }
    double estimatedDuration() const;
    std::uint32_t packetSizeUpperBound() const { return format_.bytesPerPacket; }
    std::int64_t packetCount() const { return frames_; }
    // Empty: linear PCM needs none.
    const std::string& magicCookie() const { return magicCookie_; }

    // Reads up to `packets` packets from `startPacket` into `out`, which has
    // room for them; `packets` becomes the number read (0 at the end) and
    // `bytes` their size. Not for two threads at once.
    AudioStatus readPackets(std::int64_t startPacket, std::uint32_t& packets, void* out, std::uint32_t& bytes);

private:
    AudioFile() = default;

    void* handle_ = nullptr;  // SNDFILE*
    AudioStreamDescription format_;
    std::int64_t frames_ = 0;
    std::int64_t position_ = 0;
    std::string magicCookie_;
};

} // namespace platform
