#include "platform/devices/AudioFile.h"

#include <sndfile.h>

#include <cstdio>

namespace platform {

AudioStatus AudioFile::open(const std::string& path, std::unique_ptr<AudioFile>& file)
{
    file.reset();
    if (path.empty() || path.find('\0') != std::string::npos)
        return kAudioFileNotFoundError;
    if (FILE* probe = std::fopen(path.c_str(), "rb"))
        std::fclose(probe);
    else
        return kAudioFileNotFoundError;
    SF_INFO info {};
    SNDFILE* handle = sf_open(path.c_str(), SFM_READ, &info);
    if (!handle)
        return kAudioFileInvalidFileError;
    if (info.channels <= 0 || info.samplerate <= 0) {
        sf_close(handle);
        return kAudioFileInvalidFileError;
    }
    // Float files come out at full 16-bit scale rather than clipped.
    sf_command(handle, SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_TRUE);
    std::unique_ptr<AudioFile> opened(new AudioFile);
    opened->handle_ = handle;
    opened->format_ = AudioStreamDescription::linearPcm16(info.samplerate, static_cast<std::uint32_t>(info.channels));
    opened->frames_ = info.frames >= 0 && info.frames != SF_COUNT_MAX ? info.frames : 0;
    file = std::move(opened);
    return kAudioNoError;
}

AudioFile::~AudioFile()
{
    if (handle_)
        sf_close(static_cast<SNDFILE*>(handle_));
}

double AudioFile::estimatedDuration() const
{
    return static_cast<double>(frames_) / format_.sampleRate;
}

AudioStatus AudioFile::readPackets(std::int64_t startPacket, std::uint32_t& packets, void* out, std::uint32_t& bytes)
{
    bytes = 0;
    if (startPacket < 0 || !out) {
        packets = 0;
        return kAudioQueueInvalidParameterError;
    }
    auto* handle = static_cast<SNDFILE*>(handle_);
    if (startPacket != position_) {
        if (sf_seek(handle, startPacket, SEEK_SET) < 0) {
            // Beyond the end: nothing more to read.
            packets = 0;
            return kAudioNoError;
        }
        position_ = startPacket;
    }
    sf_count_t read = sf_readf_short(handle, static_cast<short*>(out), packets);
    if (read < 0)
        read = 0;
    position_ += read;
    packets = static_cast<std::uint32_t>(read);
    bytes = packets * format_.bytesPerPacket;
    return kAudioNoError;
}

} // namespace platform
