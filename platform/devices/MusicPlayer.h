#pragma once
#include <vector>

namespace platform {

// The application's music player, of which the app only sets the volume (to
// duck other music under a ring). Every volume set is recorded. Main thread.
class MusicPlayer {
public:
    static MusicPlayer& applicationMusicPlayer();

    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;

    float volume() const { return volume_; }
    void setVolume(float volume);
    const std::vector<float>& volumeHistory() const { return history_; }
    // Tests: full volume, no history.
    void reset();

private:
    MusicPlayer() = default;
    float volume_ = 1.0f;
    std::vector<float> history_;
};

} // namespace platform
