#pragma once
#include <cstdint>
#include <functional>

namespace platform {

using SystemSoundID = std::uint32_t;
// The phone's vibration.
constexpr SystemSoundID kSystemSoundIDVibrate = 4095;

// System sounds, played headless: a sound "plays" for a fixed time on the
// main loop's clock, then the completion added for it (if any) is called.
// Plays are counted for tests. Main thread.
class SystemSound {
public:
    static constexpr double kPlaySeconds = 0.4;

    static void play(SystemSoundID sound);
    // One completion per sound; adding replaces the earlier one.
    static void addCompletion(SystemSoundID sound, std::function<void(SystemSoundID)> completion);
    static void removeCompletion(SystemSoundID sound);
    static bool hasCompletion(SystemSoundID sound);
    static int playCount(SystemSoundID sound);
    // Tests: no completions, no counts.
    static void reset();
};

} // namespace platform
