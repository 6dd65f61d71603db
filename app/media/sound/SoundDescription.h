#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/devices/AudioFile.h"
#include "platform/devices/AudioTypes.h"

// How far one sound file has played, and how it is read.
struct SoundDescription {
    std::unique_ptr<platform::AudioFile> playbackFile;
    std::uint32_t bufferByteSize = 0;
    std::int64_t packetPosition = 0;
    std::uint32_t numPacketsToRead = 0;
    // Only for formats whose packets vary in size; empty otherwise.
    std::vector<platform::AudioStreamPacketDescription> packetDescs;
    platform::AudioStreamDescription dataFormat;
    bool isDone = false;
};
