/*
 * Keeps two pieces of process-wide state, the sound source and the recording permission, each
 * behind its own lock because callers may be on different threads. Setters replace the state under
 * the lock; read() and the permission answer take what they need and then call foreign code with
 * the lock released.
 */
#include "platform/devices/Microphone.h"

#include "platform/foundation/Guarded.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <functional>
#include <thread>

namespace platform {

namespace {
Guarded<std::shared_ptr<const Microphone::Source>>& microphoneSource()
{
    static Guarded<std::shared_ptr<const Microphone::Source>> source;
    return source;
}

struct MicrophonePermissionState {
    Microphone::Permission permission = Microphone::Permission::Undetermined;
    bool userAnswer = true;
};

Guarded<MicrophonePermissionState>& microphonePermission()
{
    static Guarded<MicrophonePermissionState> state;
    return state;
}
}

Microphone::Permission Microphone::recordPermission()
{
    return microphonePermission().get(&MicrophonePermissionState::permission);
}

void Microphone::requestRecordPermission(std::function<void(bool granted)> response)
{
    // Checking and settling happen in one locked step, so simultaneous first requests all get the
    // same answer. Once settled, a later setUserAnswer() changes nothing until the permission is
    // undetermined again.
    const bool granted = microphonePermission().withLock([](MicrophonePermissionState& s) {
        if (s.permission == Permission::Undetermined)
            s.permission = s.userAnswer ? Permission::Granted : Permission::Denied;
        return s.permission == Permission::Granted;
    });
    // Without a response the permission has still been settled above; there is just nobody to
    // tell.
    if (!response)
        return;
    // The system answers on a queue of its own, whoever asked.
    std::thread([response = std::move(response), granted] { response(granted); }).detach();
}

void Microphone::setUserAnswer(bool grant)
{
    microphonePermission().set(&MicrophonePermissionState::userAnswer, grant);
}

void Microphone::setRecordPermission(Permission permission)
{
    microphonePermission().set(&MicrophonePermissionState::permission, permission);
}

void Microphone::resetRecordPermission()
{
    microphonePermission().set(MicrophonePermissionState {});
}

void Microphone::setSource(Source source)
{
    // Held through a shared pointer so that a read() in progress keeps its source alive when
    // another is set. An empty function becomes a null pointer, which read() takes as the quiet
    // room.
    microphoneSource().set(source ? std::make_shared<const Source>(std::move(source)) : nullptr);
}

std::size_t Microphone::read(std::int16_t* samples, std::size_t count, double sampleRate)
{
    // Called outside the lock: a source may take as long as its sound lasts.
    if (auto source = microphoneSource().get())
        return (*source)(samples, count, sampleRate);
    std::fill(samples, samples + count, std::int16_t { 0 });
    // Sleeping for the length of the block paces the silence: 1600 samples at 16000 take 0.1
    // seconds. A rate of zero or less skips the wait and the division.
    if (sampleRate > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(static_cast<double>(count) / sampleRate));
    return count;
}

} // namespace platform
