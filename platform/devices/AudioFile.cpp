/*
 * Reads sound files through libsndfile, whose functions are bound at run time into one table that
 * all AudioFile objects share. open() checks the path and the header and builds the object, which
 * then owns the library's handle until its destructor closes it. readPackets() keeps track of the
 * handle's position, so that reads in sequence need no seek.
 */
#include "platform/devices/AudioFile.h"

#include "platform/foundation/SharedLibrary.h"

#include <sndfile.h>

#include <cstdio>

namespace platform {

namespace {

// libsndfile and its codecs' libraries are opened at the first file played,
// not by the loader at every launch.
struct Sndfile {
    decltype(&sf_open) open = nullptr;
    decltype(&sf_close) close = nullptr;
    decltype(&sf_command) command = nullptr;
    decltype(&sf_seek) seek = nullptr;
    decltype(&sf_readf_short) readfShort = nullptr;
};

const Sndfile& sndfile()
{
    // The initializer of a function-local static runs once, even when several threads make the
    // first call together.
    static const Sndfile* functions = [] {
        static SharedLibrary library("libsndfile.so.1");
        auto* f = new Sndfile;
        library.bind(f->open, "sf_open");
        library.bind(f->close, "sf_close");
        library.bind(f->command, "sf_command");
        library.bind(f->seek, "sf_seek");
        library.bind(f->readfShort, "sf_readf_short");
        return f;
    }();
    return *functions;
}

} // namespace

AudioStatus AudioFile::open(const std::string& path, std::unique_ptr<AudioFile>& file)
{
    file.reset();
    // c_str() would end at an embedded NUL and open a different, shorter path.
    if (path.empty() || path.find('\0') != std::string::npos)
        return kAudioFileNotFoundError;
    // The probe tells a file that cannot be opened from one that opens but is not sound; sf_open
    // alone gives a null handle for both.
    if (FILE* probe = std::fopen(path.c_str(), "rb"))
        std::fclose(probe);
    else
        return kAudioFileNotFoundError;
    SF_INFO info {};
    SNDFILE* handle = sndfile().open(path.c_str(), SFM_READ, &info);
    if (!handle)
        return kAudioFileInvalidFileError;
    // A zero rate would make estimatedDuration() divide by zero. No AudioFile owns the handle yet,
    // so it is closed by hand.
    if (info.channels <= 0 || info.samplerate <= 0) {
        sndfile().close(handle);
        return kAudioFileInvalidFileError;
    }
    // Float files come out at full 16-bit scale rather than clipped.
    sndfile().command(handle, SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_TRUE);
    std::unique_ptr<AudioFile> opened(new AudioFile);
    opened->handle_ = handle;
    opened->format_ = AudioStreamDescription::linearPcm16(info.samplerate, static_cast<std::uint32_t>(info.channels));
    // A negative count or SF_COUNT_MAX is no usable length and becomes 0, which makes the
    // estimated duration 0 too. readPackets() doesn't consult this count, so such a file can still
    // be read.
    opened->frames_ = info.frames >= 0 && info.frames != SF_COUNT_MAX ? info.frames : 0;
    file = std::move(opened);
    return kAudioNoError;
}

AudioFile::~AudioFile()
{
    if (handle_)
        sndfile().close(static_cast<SNDFILE*>(handle_));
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
    // Reading on from where the last call ended skips the seek. `position_` changes only after a
    // seek succeeds, so a failed one leaves the record as it was.
    if (startPacket != position_) {
        if (sndfile().seek(handle, startPacket, SEEK_SET) < 0) {
            // Beyond the end: nothing more to read.
            packets = 0;
            return kAudioNoError;
        }
        position_ = startPacket;
    }
    // The count is in frames, not samples: 1000 packets of a stereo file put 2000 shorts into
    // `out`.
    sf_count_t read = sndfile().readfShort(handle, static_cast<short*>(out), packets);
    if (read < 0)
        read = 0;
    position_ += read;
    packets = static_cast<std::uint32_t>(read);
    bytes = packets * format_.bytesPerPacket;
    return kAudioNoError;
}

} // namespace platform
