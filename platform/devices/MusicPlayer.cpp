/*
 * Clamps each volume to 0 through 1 before storing and recording it, so 1.5 enters the history as
 * 1.0.
 */
#include "platform/devices/MusicPlayer.h"

#include <algorithm>

namespace platform {

MusicPlayer& MusicPlayer::applicationMusicPlayer()
{
    static MusicPlayer player;
    return player;
}

void MusicPlayer::setVolume(float volume)
{
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    history_.push_back(volume_);
}

void MusicPlayer::reset()
{
    volume_ = 1.0f;
    history_.clear();
}

} // namespace platform
