/*
 * Keeps the audio session's state in one guarded Fields value inside a single process-wide object.
 * Setters and getters go through fields_, so the session is bookkeeping only and makes no audio
 * calls.
 */
#include "platform/devices/AudioSession.h"

namespace platform {

AudioSession& AudioSession::shared()
{
    static AudioSession session;
    return session;
}

void AudioSession::initialize()
{
    fields_.set(&Fields::initialized, true);
}

bool AudioSession::isInitialized() const
{
    return fields_.get(&Fields::initialized);
}

void AudioSession::setActive(bool active)
{
    fields_.set(&Fields::active, active);
}

void AudioSession::setActive(bool active, bool notifyOthersOnDeactivation)
{
    fields_.withLock([&](Fields& f) {
        // Only the step from active to inactive records the flag. Activating, or deactivating a
        // session that is already inactive, leaves the earlier answer. Test and write share one
        // lock, so active cannot change between them.
        if (f.active && !active)
            f.notifiedOthers = notifyOthersOnDeactivation;
        f.active = active;
    });
}

bool AudioSession::didNotifyOthersOnDeactivation() const
{
    return fields_.get(&Fields::notifiedOthers);
}

bool AudioSession::isActive() const
{
    return fields_.get(&Fields::active);
}

void AudioSession::setCategory(Category category)
{
    fields_.set(&Fields::category, category);
}

AudioSession::Category AudioSession::category() const
{
    return fields_.get(&Fields::category);
}

std::uint32_t AudioSession::currentHardwareInputNumberChannels() const
{
    return fields_.get(&Fields::inputChannels);
}

void AudioSession::setHardwareInputNumberChannels(std::uint32_t channels)
{
    fields_.set(&Fields::inputChannels, channels);
}

void AudioSession::reset()
{
    fields_.set(Fields {});
}

} // namespace platform
