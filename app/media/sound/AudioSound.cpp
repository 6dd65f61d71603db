/*
 * Opens a sound file and works out how AudioPlayer should read it: buffer size, packets per read
 * and whether packets need descriptions. The results go into the SoundDescription that the
 * player's refill then advances.
 */
#include "media/sound/AudioSound.h"

#include "media/sound/AudioPlayerErrors.h"
#include "platform/foundation/Bundle.h"

#include <algorithm>

using namespace platform;

std::shared_ptr<AudioSound> AudioSound::initWithSoundFile(const std::string& name)
{
    auto sound = std::make_shared<AudioSound>();
    if (!sound->loadSoundFile(name))
        return nullptr;
    return sound;
}

bool AudioSound::loadSoundFile(const std::string& name)
{
    return loadSoundByPath(Bundle::main().resourcePath() + "/" + name);
}

bool AudioSound::loadSoundByPath(const std::string& path)
{
    std::unique_ptr<AudioFile> file;
    if (audioPlayerCheck(AudioFile::open(path, file), "AudioFileOpenURL failed"))
        return false;
    SoundDescription& d = soundDescription_;
    d.dataFormat = file->dataFormat();
    mSoundDuration_ = file->estimatedDuration();
    std::uint32_t maxPacketSize = file->packetSizeUpperBound();
    // Loading still succeeds here, but numPacketsToRead becomes 0, so refill gets no packets and
    // ends the item at once.
    if (maxPacketSize == 0)
        audioPlayerCheck(kAudioFileInvalidFileError, "Couldn't get file's max packet size");

    // About 0.01 s of packets, kept between 16 KB and 64 KB unless a single
    // packet is larger.
    constexpr double kMaxBufferSize = 0x10000;
    constexpr double kMinBufferSize = 0x4000;
    double size;
    // For 44100 Hz, 1152 frames a packet and packets up to 1441 bytes this gives about 552 bytes,
    // which is raised to 16384 and holds 11 whole packets.
    if (d.dataFormat.framesPerPacket)
        size = d.dataFormat.sampleRate / d.dataFormat.framesPerPacket * 0.01 * maxPacketSize;
    else
        size = std::max(kMaxBufferSize, static_cast<double>(maxPacketSize));
    if (size > kMaxBufferSize && size > maxPacketSize)
        size = kMaxBufferSize;
    else if (size < kMinBufferSize)
        size = kMinBufferSize;
    d.bufferByteSize = static_cast<std::uint32_t>(size);
    d.numPacketsToRead = maxPacketSize ? d.bufferByteSize / maxPacketSize : 0;
    // Packets of constant size need no descriptions, and refill passes null for an empty list.
    if (d.dataFormat.bytesPerPacket && d.dataFormat.framesPerPacket)
        d.packetDescs.clear();
    else
        d.packetDescs.resize(d.numPacketsToRead);
    d.playbackFile = std::move(file);
    d.packetPosition = 0;
    d.isDone = false;
    return true;
}
