#pragma once
#include <string>
#include <vector>

#include "platform/devices/AudioTypes.h"

namespace platform {

// Where output queues play to. There is no sound hardware: the speaker keeps
// what was played (the most recent few minutes) so that tests and tools can
// look at it, and takes as long as the sound lasts unless told to hurry.
class Speaker {
public:
    // One buffer as it was played.
    struct Played {
        AudioStreamDescription format;
        std::string bytes;
        float volume = 1;
    };

    static std::vector<Played> played();
    static void clearPlayed();
    // 1 plays in real time (the default), 4 four times as fast, 0 without
    // waiting at all.
    static void setSpeed(double speed);
    static double speed();

    // The output queues' side.
    static double secondsToPlay(const AudioStreamDescription& format, std::uint32_t bytes);
    static void keep(const AudioStreamDescription& format, const std::uint8_t* bytes, std::uint32_t size, float volume);
};

} // namespace platform
