#pragma once
#include <memory>
#include <string>

#include "media/sound/SoundDescription.h"

// One opened sound file, ready to be played by the AudioPlayer.
class AudioSound {
public:
    AudioSound() = default;
    AudioSound(const AudioSound&) = delete;
    AudioSound& operator=(const AudioSound&) = delete;

    // The file of that name in the app's resources; nothing when it cannot
    // be opened.
    static std::shared_ptr<AudioSound> initWithSoundFile(const std::string& name);

    bool loadSoundFile(const std::string& name);
    bool loadSoundByPath(const std::string& path);

    SoundDescription& description() { return soundDescription_; }
    const SoundDescription& description() const { return soundDescription_; }
    double duration() const { return mSoundDuration_; }

private:
    SoundDescription soundDescription_;
    double mSoundDuration_ = 0;
};
