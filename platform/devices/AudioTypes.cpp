/*
 * Builds and recognises the 16-bit PCM stream layout and turns status codes into readable text.
 * The builder's output passes the check whenever the rate and channel count are above zero.
 */
#include "platform/devices/AudioTypes.h"

namespace platform {

AudioStreamDescription AudioStreamDescription::linearPcm16(double sampleRate, std::uint32_t channels)
{
    AudioStreamDescription d;
    d.sampleRate = sampleRate;
    d.formatID = kAudioFormatLinearPCM;
    d.formatFlags = kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked;
    // One packet is one frame, so both sizes agree: stereo gives 2 * 2 = 4 bytes.
    d.bytesPerPacket = 2 * channels;
    d.framesPerPacket = 1;
    d.bytesPerFrame = 2 * channels;
    d.channelsPerFrame = channels;
    d.bitsPerChannel = 16;
    return d;
}

bool AudioStreamDescription::isLinearPcm16() const
{
    return formatID == kAudioFormatLinearPCM && (formatFlags & kAudioFormatFlagIsSignedInteger)
        && !(formatFlags & (kAudioFormatFlagIsFloat | kAudioFormatFlagIsBigEndian)) && bitsPerChannel == 16
        && channelsPerFrame > 0 && framesPerPacket == 1 && bytesPerFrame == 2 * channelsPerFrame
        && bytesPerPacket == bytesPerFrame && sampleRate > 0;
}

std::string audioStatusText(AudioStatus status)
{
    auto code = static_cast<std::uint32_t>(status);
    char text[4];
    for (int i = 0; i < 4; ++i) {
        text[i] = static_cast<char>((code >> (24 - 8 * i)) & 0xFF);
        // One unprintable byte makes the whole code decimal: -43 is 0xFFFFFFD5, whose first byte
        // 0xFF already fails.
        if (text[i] < 0x20 || text[i] > 0x7E)
            return std::to_string(status);
    }
    return "'" + std::string(text, 4) + "'";
}

} // namespace platform
