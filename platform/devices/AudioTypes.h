#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// A status of the audio calls: 0 for success, otherwise a code that usually
// reads as four characters ('fmt?').
using AudioStatus = std::int32_t;

constexpr std::uint32_t fourCharCode(const char (&text)[5])
{
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) << 24)
        | (static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 16)
        | (static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 8)
        | static_cast<std::uint32_t>(static_cast<unsigned char>(text[3]));
}

constexpr AudioStatus kAudioNoError = 0;
constexpr AudioStatus kAudioFormatUnsupportedDataFormatError = static_cast<AudioStatus>(fourCharCode("fmt?"));
constexpr AudioStatus kAudioFileUnspecifiedError = static_cast<AudioStatus>(fourCharCode("wht?"));
constexpr AudioStatus kAudioFileInvalidFileError = static_cast<AudioStatus>(fourCharCode("dta?"));
constexpr AudioStatus kAudioFileNotFoundError = -43;
constexpr AudioStatus kAudioQueueInvalidBufferError = -66687;
constexpr AudioStatus kAudioQueueInvalidParameterError = -66676;
constexpr AudioStatus kAudioQueueBufferTooSmallError = -66686;

constexpr std::uint32_t kAudioFormatLinearPCM = fourCharCode("lpcm");
constexpr std::uint32_t kAudioFormatFlagIsFloat = 1u << 0;
constexpr std::uint32_t kAudioFormatFlagIsBigEndian = 1u << 1;
constexpr std::uint32_t kAudioFormatFlagIsSignedInteger = 1u << 2;
constexpr std::uint32_t kAudioFormatFlagIsPacked = 1u << 3;

// How a stream's bytes are laid out.
struct AudioStreamDescription {
    double sampleRate = 0;
    std::uint32_t formatID = 0;
    std::uint32_t formatFlags = 0;
    std::uint32_t bytesPerPacket = 0;
    std::uint32_t framesPerPacket = 0;
    std::uint32_t bytesPerFrame = 0;
    std::uint32_t channelsPerFrame = 0;
    std::uint32_t bitsPerChannel = 0;
    std::uint32_t reserved = 0;

    // Interleaved 16-bit signed linear PCM, what the microphone gives and
    // audio files are read as.
    static AudioStreamDescription linearPcm16(double sampleRate, std::uint32_t channels);
    bool isLinearPcm16() const;
};

// One packet of a format whose packets differ in size (16 bytes each).
struct AudioStreamPacketDescription {
    std::int64_t startOffset = 0;
    std::uint32_t variableFramesInPacket = 0;
    std::uint32_t dataByteSize = 0;
};

// A buffer of an audio queue. The queue that allocated it owns it until the
// queue is disposed of; callers hold it by plain pointer in between.
struct AudioQueueBuffer {
    std::uint32_t audioDataBytesCapacity = 0;
    std::vector<std::uint8_t> audioData;  // audioDataBytesCapacity bytes
    std::uint32_t audioDataByteSize = 0;  // bytes filled
};

// "'fmt?'" when all four bytes of the code are printable, the decimal number
// otherwise.
std::string audioStatusText(AudioStatus status);

} // namespace platform
