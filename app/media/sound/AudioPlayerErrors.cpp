/*
 * Logs failures only and returns true for them, so a caller's if branch is the error path.
 */
#include "media/sound/AudioPlayerErrors.h"

#include "platform/foundation/Log.h"

bool audioPlayerCheck(platform::AudioStatus status, const char* what)
{
    if (status == platform::kAudioNoError)
        return false;
    platform::Log::error("AudioPlayer", "Error: {} ({})", what, platform::audioStatusText(status));
    return true;
}
