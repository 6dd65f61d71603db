/*
 * Imitates system sounds with a count and a timer. Playing counts at once and schedules a lookup
 * on the main loop; when the time is up, the completion registered then is called. Both maps are
 * shared without a lock, so calls belong on the main thread.
 */
#include "platform/devices/SystemSound.h"

#include <map>

#include "platform/foundation/RunLoop.h"

namespace platform {

namespace {

struct SystemSounds {
    std::map<SystemSoundID, std::function<void(SystemSoundID)>> completions;
    std::map<SystemSoundID, int> plays;
};

SystemSounds& systemSounds()
{
    static SystemSounds sounds;
    return sounds;
}

} // namespace

// Overlapping plays each have their own timer, so two quick plays call the completion twice. A
// completion added after the start but before the end is called too.
void SystemSound::play(SystemSoundID sound)
{
    ++systemSounds().plays[sound];
    RunLoop::main().schedule(kPlaySeconds, [sound] {
        // The completion of that moment: one removed meanwhile is not called.
        const auto it = systemSounds().completions.find(sound);
        if (it == systemSounds().completions.end())
            return;
        // Called through a copy, so the completion may remove or replace itself while it runs.
        auto completion = it->second;
        completion(sound);
    });
}

void SystemSound::addCompletion(SystemSoundID sound, std::function<void(SystemSoundID)> completion)
{
    systemSounds().completions[sound] = std::move(completion);
}

void SystemSound::removeCompletion(SystemSoundID sound) { systemSounds().completions.erase(sound); }

bool SystemSound::hasCompletion(SystemSoundID sound) { return systemSounds().completions.count(sound) > 0; }

int SystemSound::playCount(SystemSoundID sound)
{
    // Looked up with find, since indexing would add a zero entry for a sound that was never
    // played.
    const auto it = systemSounds().plays.find(sound);
    return it == systemSounds().plays.end() ? 0 : it->second;
}

// Timers already running are not cancelled; they find no completion when they end, unless one was
// added again.
void SystemSound::reset()
{
    systemSounds().completions.clear();
    systemSounds().plays.clear();
}

} // namespace platform
